/*
 * Parses a JSON file into one function-local document that readers get by reference. The table is
 * replaced only after the whole text has parsed. No lock guards it, so loading must not overlap
 * reading.
 */
#include "engine/runtime/StringsTable.h"

#include <cstring>

#include <nlohmann/json.hpp>

#include "platform/files/Files.h"
#include "platform/kit/ofUtils.h"

namespace {

constexpr const char* StringsPath = "misc/strings.json";

nlohmann::json& table() {
    static nlohmann::json document;  // null until loaded
    return document;
}

}  // namespace

bool loadStringsTable(std::string* error) {
    const std::string path = ofToDataPath(StringsPath, true);
    std::string text;
    int readError = 0;
    if (!platformfiles::readRegularFile(path, text, &readError)) {
        if (error) *error = path + ": the file cannot be opened (" + std::strerror(readError) + ")";
        return false;
    }
    try {
        // The flags make a syntax error throw and leave comments unaccepted, so a // in the file
        // fails the load.
        nlohmann::json document = nlohmann::json::parse(text, nullptr, true, false);
        table() = std::move(document);
        return true;
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = path + ": " + e.what();
        return false;
    }
}

const nlohmann::json& stringsTable() { return table(); }
