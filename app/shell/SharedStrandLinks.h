#pragma once
// Shared-strand links: veloran://strands/<slug>, with further path components, a query and a
// fragment allowed and ignored. The slug is taken only when, percent-decoded, it is 1 to 128
// letters, digits, "_" or "-"; any other link gives nothing and must be ignored silently.
#include <optional>
#include <string>
#include <string_view>

// The slug a link names, or none when the link is not a shared-strand link or its slug is not
// acceptable.
std::optional<std::string> strandSlugFromLink(std::string_view link);
