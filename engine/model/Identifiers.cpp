#include "engine/model/Identifiers.h"

#include <iostream>
#include <random>
#include <sstream>

int randomByte() {
    // A generator per call: no state is shared, so ids can be made on any thread without a lock.
    std::random_device device;
    std::mt19937 engine(device());
    std::uniform_int_distribution<int> distribution(0, 255);
    return distribution(engine);
}

std::string randomHexBytes(int count) {
    std::string result;
    if (count > 0) result.reserve(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; ++i) {
        std::stringstream stream;
        stream << std::hex << randomByte();
        std::string digits = stream.str();
        if (digits.size() < 2) digits.insert(0, "0");
        result += digits;
    }
    return result;
}

std::string generateUUID() {
    std::stringstream stream;
    stream << randomHexBytes(4) << "-" << randomHexBytes(2) << "-" << randomHexBytes(2) << "-" << randomHexBytes(2)
           << "-" << randomHexBytes(6);
    return stream.str();
}

void writeLogLine(const std::string& line) {
    std::cout << line << '\n';
    std::cout.flush();
}
