#pragma once
// Random identifiers, printf-style formatting into a std::string, and plain diagnostic lines on
// the standard output. No state is shared between calls, so any thread may use them.
#include <cstdio>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

// A fresh 36-character id: 8-4-4-4-12 lower-case hex digits joined by "-", all 16 bytes random.
std::string generateUUID();
// `count` random bytes as 2 * count lower-case hex digits; 0 gives "".
std::string randomHexBytes(int count);
// One random value, uniform over 0..255.
int randomByte();

namespace formatting_detail {
// std::string arguments are passed to printf as their C text; everything else is passed as is.
template <class T>
decltype(auto) arg(T&& value) {
    if constexpr (std::is_same_v<std::decay_t<T>, std::string>)
        return value.c_str();
    else
        return std::forward<T>(value);
}
}  // namespace formatting_detail

// printf-style formatting; throws std::runtime_error("Error during formatting.") when the format
// cannot be rendered.
template <class... Args>
std::string formatString(const std::string& format, Args&&... args) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    int n = std::snprintf(nullptr, 0, format.c_str(), formatting_detail::arg(std::forward<Args>(args))...);
    if (n < 0) throw std::runtime_error("Error during formatting.");
    std::string result(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(result.data(), result.size(), format.c_str(), formatting_detail::arg(std::forward<Args>(args))...);
#pragma GCC diagnostic pop
    result.resize(static_cast<size_t>(n));
    return result;
}

// Writes one line and flushes standard output.
void writeLogLine(const std::string& line);

// Formats like formatString and writes the text as one flushed line on the standard output.
template <class... Args>
void logFormatted(const std::string& format, Args&&... args) {
    writeLogLine(formatString(format, std::forward<Args>(args)...));
}
