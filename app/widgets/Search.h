#pragma once
// The one search of the browsers and sidebars: a name matches when it contains the search text,
// compared without regard to case (Unicode simple case folding over UTF-8; bytes that are not
// UTF-8 compare as they are). The text is not trimmed; an empty text matches every name.
#include <string>
#include <string_view>

bool nameMatches(std::string_view name, std::string_view search);
// The text case-folded, as nameMatches compares it (UTF-8 in, UTF-8 out).
std::string foldCase(std::string_view text);
