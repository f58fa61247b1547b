#include "engine/model/Identifiers.h"

#include <cstdarg>
#include <cstdio>
#include <iostream>
#include <optional>
#include <random>
#include <stdexcept>

namespace {

// One generator per thread, seeded once from the system's entropy when the thread first needs it:
// no state is shared between threads, and no entropy is read per byte.
std::mt19937& threadGenerator() {
    thread_local std::mt19937 engine = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937(seed);
    }();
    return engine;
}

}  // namespace

int randomByte() {
    std::uniform_int_distribution<int> distribution(0, 255);
    return distribution(threadGenerator());
}

std::string randomHexBytes(int count) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string result;
    if (count <= 0) return result;
    result.reserve(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        const int byte = randomByte();
        result += Digits[byte >> 4];
        result += Digits[byte & 15];
    }
    return result;
}

std::string generateUUID() {
    return randomHexBytes(4) + "-" + randomHexBytes(2) + "-" + randomHexBytes(2) + "-" + randomHexBytes(2) + "-" +
           randomHexBytes(6);
}

void writeLogLine(const std::string& line) {
    std::cout << line << '\n';
    std::cout.flush();
}

namespace {

// The text of a printf-style format and its arguments; nothing when it cannot be rendered.
std::optional<std::string> render(const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (n < 0) return std::nullopt;
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(n));
    return text;
}

std::string renderedOrThrow(std::optional<std::string> text) {
    if (!text) throw std::runtime_error("Error during formatting.");
    return std::move(*text);
}

}  // namespace

// Each ends its argument list before anything is thrown.
std::string formatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::optional<std::string> text = render(format, args);
    va_end(args);
    return renderedOrThrow(std::move(text));
}

void logFormatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::optional<std::string> text = render(format, args);
    va_end(args);
    writeLogLine(renderedOrThrow(std::move(text)));
}
