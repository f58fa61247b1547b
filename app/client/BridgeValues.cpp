/*
 * Copies C strings from the bridge into std::string and repairs ill-formed UTF-8 on the way. Every
 * reader here goes through text(), which walks the bytes and asks wellFormedLength at each
 * position whether to copy a sequence or put in one replacement. The take functions finish their
 * copy before they release the bridge's memory, so their results do not point into it.
 */
#include "app/client/BridgeValues.h"

#include <cstdint>
#include <cstring>

#include "engine/runtime/bridge/veloran_bridge.h"

namespace bridgevalues {

namespace {

constexpr char Replacement[] = "\xEF\xBF\xBD";

// The length of the well-formed sequence at s (0 when none), or, through `consumed`, how many
// bytes form the longest prefix that could still have been well-formed (at least 1): those become
// one U+FFFD.
size_t wellFormedLength(const unsigned char* s, size_t available, size_t* consumed) {
    const unsigned char lead = s[0];
    *consumed = 1;
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // C0 and C1 could only start overlong forms, so no branch takes them.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    // E2 82 41 fails at i = 2 with consumed at 2: text() writes one U+FFFD for the two bytes and
    // goes on at 41, the letter A.
    for (size_t i = 1; i < length; ++i) {
        if (i >= available) return 0;
        const unsigned char c = s[i];
        const bool fits = i == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
        if (!fits) return 0;
        *consumed = i + 1;
    }
    return length;
}

}  // namespace

std::string text(const char* utf8) {
    if (!utf8) return {};
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    const size_t size = std::strlen(utf8);
    std::string out;
    // Only a first guess: one bad byte grows into the three bytes of U+FFFD.
    out.reserve(size);
    for (size_t i = 0; i < size;) {
        size_t consumed = 1;
        if (const size_t length = wellFormedLength(s + i, size - i, &consumed)) {
            out.append(utf8 + i, length);
            i += length;
        } else {
            out.append(Replacement);
            i += consumed;
        }
    }
    return out;
}

std::optional<std::string> optionalText(const char* utf8) {
    if (!utf8) return std::nullopt;
    return text(utf8);
}

std::optional<std::string> nonEmptyText(const char* utf8) {
    if (!utf8 || !*utf8) return std::nullopt;
    return text(utf8);
}

std::vector<std::string> textList(const char* const* texts, long long count) {
    std::vector<std::string> list;
    if (!texts || count <= 0) return list;
    list.reserve(static_cast<size_t>(count));
    for (long long i = 0; i < count; ++i)
        if (texts[i]) list.push_back(text(texts[i]));
    return list;
}

std::optional<std::string> takeText(char* returned) {
    std::optional<std::string> result = optionalText(returned);
    vlr_free_string(returned);
    return result;
}

std::vector<std::string> takeIds(char** ids, int count) {
    std::vector<std::string> list = textList(ids, count);
    // The count goes back as it came, though the list is shorter where entries were null.
    vlr_free_string_array(ids, count);
    return list;
}

}  // namespace bridgevalues
