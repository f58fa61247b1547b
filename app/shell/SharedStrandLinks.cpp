#include "app/shell/SharedStrandLinks.h"

#include <vector>

namespace {

constexpr size_t MaxLinkLength = 4096;
constexpr size_t MaxSlugLength = 128;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding of one path component; none for a broken escape.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out += char(high * 16 + low);
        i += 2;
    }
    return out;
}

bool acceptableSlug(const std::string& slug) {
    if (slug.empty() || slug.size() > MaxSlugLength) return false;
    for (char c : slug) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> strandSlugFromLink(std::string_view link) {
    if (link.size() > MaxLinkLength) return std::nullopt;
    constexpr std::string_view prefix = "veloran://";
    if (link.substr(0, prefix.size()) != prefix) return std::nullopt;
    std::string_view rest = link.substr(prefix.size());
    // The query and the fragment are not part of the path.
    rest = rest.substr(0, rest.find_first_of("?#"));
    const size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    if (host != "strands" || slash == std::string_view::npos) return std::nullopt;
    // The path's components after the leading "/": empty ones (doubled slashes) do not count.
    std::string_view path = rest.substr(slash);
    size_t start = 0;
    while (start < path.size() && path[start] == '/') ++start;
    const std::string_view component = path.substr(start, path.find('/', start) - start);
    if (component.empty()) return std::nullopt;
    auto slug = percentDecoded(component);
    if (!slug || !acceptableSlug(*slug)) return std::nullopt;
    return slug;
}
