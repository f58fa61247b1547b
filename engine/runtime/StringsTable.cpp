#include "engine/runtime/StringsTable.h"

#include <fstream>

#include <nlohmann/json.hpp>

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
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        if (error) *error = path + ": the file cannot be opened";
        return false;
    }
    try {
        nlohmann::json document = nlohmann::json::parse(stream, nullptr, true, false);
        table() = std::move(document);
        return true;
    } catch (const nlohmann::json::exception& e) {
        if (error) *error = path + ": " + e.what();
        return false;
    }
}

const nlohmann::json& stringsTable() { return table(); }
