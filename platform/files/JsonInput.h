#pragma once
// The one way the program reads JSON that comes from outside it: configuration and workspace files,
// strand files and strand documents fetched from the community service, the clip library's and the
// community service's replies, the bookmarks store, the front end's stored defaults.
// Arrays and objects nested deeper than MaxJsonDepth are refused while the text is parsed, so no
// later step (copying, comparing, writing out, the loaders themselves) recurses deeply on them.
#include <iosfwd>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

constexpr int MaxJsonDepth = 512;

enum class JsonInputStatus { ok, invalid, tooDeep };

// Parses the whole text into `document`. On failure `document` is a discarded value and `error`
// (when given) says why; a document nested too deep is also logged (module "JSON") with `origin`,
// which names it (a path, or what the text is).
JsonInputStatus parseJsonInput(std::string_view text, nlohmann::json& document, const std::string& origin,
                               std::string* error = nullptr);
JsonInputStatus parseJsonInput(std::istream& in, nlohmann::json& document, const std::string& origin,
                               std::string* error = nullptr);
// Parses the first JSON value of the text and leaves whatever follows it unread (strand files are
// read this way), with the same bound on nesting.
JsonInputStatus parseFirstJsonValue(std::string_view text, nlohmann::json& document, const std::string& origin,
                                    std::string* error = nullptr);
