#pragma once
// Random identifiers, printf-style formatting into a std::string, and plain diagnostic lines on
// the standard output. Each thread draws from a generator of its own, so any thread may use them.
#include <string>

// A fresh 36-character id: 8-4-4-4-12 lower-case hex digits joined by "-", all 16 bytes random.
std::string generateUUID();
// `count` random bytes as 2 * count lower-case hex digits; 0 gives "".
std::string randomHexBytes(int count);
// One random value, uniform over 0..255.
int randomByte();

// printf-style formatting, checked by the compiler against the arguments (pass std::string
// arguments as .c_str()); throws std::runtime_error("Error during formatting.") when the format
// cannot be rendered.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes one line and flushes standard output.
void writeLogLine(const std::string& line);

// Formats like formatString and writes the text as one flushed line on the standard output.
void logFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
