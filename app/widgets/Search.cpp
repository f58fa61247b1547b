#include "app/widgets/Search.h"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

namespace {

// A locale whose character classes are Unicode's, whatever the process's own locale is.
locale_t unicodeLocale() {
    static const locale_t locale = [] {
        locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        return made ? made : newlocale(LC_CTYPE_MASK, "C", locale_t(0));
    }();
    return locale;
}

// The code point at `at` and its length in bytes; a byte that starts no valid sequence stands for
// itself (as a value above the Unicode range, so it never folds and matches only itself).
uint32_t decode(std::string_view text, size_t at, size_t* length) {
    const auto byte = [&](size_t i) { return uint8_t(text[i]); };
    const uint8_t lead = byte(at);
    *length = 1;
    if (lead < 0x80) return lead;
    int extra = 0;
    uint32_t value = 0;
    if ((lead & 0xE0) == 0xC0) extra = 1, value = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0) extra = 2, value = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0) extra = 3, value = lead & 0x07;
    else return 0x110000u + lead;
    if (at + size_t(extra) >= text.size()) return 0x110000u + lead;
    for (int i = 1; i <= extra; ++i) {
        const uint8_t next = byte(at + i);
        if ((next & 0xC0) != 0x80) return 0x110000u + lead;
        value = (value << 6) | (next & 0x3F);
    }
    static constexpr uint32_t Smallest[] = {0, 0x80, 0x800, 0x10000};
    if (value < Smallest[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0x110000u + lead;
    *length = size_t(extra) + 1;
    return value;
}

uint32_t fold(uint32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c > 0x10FFFF) return c;
    // Simple folding: to upper case and back to lower case, so that letters with several lower
    // forms (final sigma, the long s) meet.
    const locale_t locale = unicodeLocale();
    return uint32_t(towlower_l(towupper_l(wint_t(c), locale), locale));
}

std::u32string folded(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        size_t length = 1;
        out.push_back(fold(decode(text, at, &length)));
        at += length;
    }
    return out;
}

void appendUtf8(std::string& out, uint32_t c) {
    if (c > 0x10FFFF) {
        out.push_back(char(c - 0x110000u));
    } else if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

}  // namespace

std::string foldCase(std::string_view text) {
    std::string out;
    for (uint32_t c : folded(text)) appendUtf8(out, c);
    return out;
}

bool nameMatches(std::string_view name, std::string_view search) {
    if (search.empty()) return true;
    return folded(name).find(folded(search)) != std::u32string::npos;
}
