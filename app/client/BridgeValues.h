#pragma once
// Reading what the bridge hands over: its texts (UTF-8, repaired where ill-formed), its record
// arrays and its id arrays, each converted into front-end values and released exactly once in the
// operation that received it. Nothing here keeps a pointer into bridge memory.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bridgevalues {

// A copy of the UTF-8 text in which every ill-formed sequence becomes U+FFFD; null gives "".
std::string text(const char* utf8);
// Null gives absent.
std::optional<std::string> optionalText(const char* utf8);
// Null or the empty text give absent.
std::optional<std::string> nonEmptyText(const char* utf8);
// The non-null entries 0..count-1 of a text array, in order; a null array or a count below 1
// gives [].
std::vector<std::string> textList(const char* const* texts, long long count);

// A count cut to 0..capacity, so that nothing is read past a fixed array.
inline size_t clampCount(long long count, size_t capacity) {
    if (count <= 0) return 0;
    return static_cast<size_t>(count) < capacity ? static_cast<size_t>(count) : capacity;
}

// Integers cross the bridge as 32-bit values; one that does not fit becomes the nearest that does.
inline int narrow(int64_t value) { return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX)); }

// A flag given as a one-byte boolean: its lowest bit.
template <class Byte>
bool lowestBit(Byte value) {
    return (static_cast<unsigned>(value) & 1u) != 0;
}

// A text the bridge returned: converted (null gives absent), then released with vlr_free_string.
std::optional<std::string> takeText(char* returned);
// An id array the bridge returned: its non-null entries in order; the array is released with
// vlr_free_string_array.
std::vector<std::string> takeIds(char** ids, int count);

// A record array the bridge returned: every record converted in order into room reserved for the
// count, then the array released once with its release function. A null array gives [] and
// releases nothing; an array with a count below 1 is released without reading a record.
template <class Mirror, class Record, class Convert, class Release>
std::vector<Mirror> takeList(Record* records, int count, Convert convert, Release release) {
    std::vector<Mirror> list;
    if (!records) return list;
    if (count > 0) {
        list.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) list.push_back(convert(records[i]));
    }
    release(records, count);
    return list;
}

// Calls a list function of the bridge (given the count to fill) and takes its list.
template <class Mirror, class Get, class Convert, class Release>
std::vector<Mirror> readList(Get get, Convert convert, Release release) {
    int count = 0;
    auto* records = get(&count);
    return takeList<Mirror>(records, count, convert, release);
}

// A list function of the bridge made into mirrors with the mirror's converter.
template <class Mirror, class Get, class Release>
std::vector<Mirror> listOf(Get get, Release release) {
    return readList<Mirror>(
        get, [](const auto& record) { return Mirror::fromRecord(record); }, release);
}

}  // namespace bridgevalues
