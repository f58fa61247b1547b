// The stored text of the recent workspaces list and back: a compact JSON array of objects, each
// bookmark as standard base64. Kept apart from the service so that the fuzzers read stored lists
// as the service does without the rest of the front end.
#include "app/shell/RecentWorkspaces.h"

#include <cctype>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/kit/ofLog.h"

using nlohmann::json;

namespace {
const char* const Module = "RecentWorkspacesService";

const char* const Base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64Encode(const std::string& bytes) {
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += Base64Alphabet[(v >> s) & 63];
    }
    if (const size_t rest = bytes.size() - i) {
        unsigned v = (unsigned char)bytes[i] << 16;
        if (rest == 2) v |= (unsigned char)bytes[i + 1] << 8;
        out += Base64Alphabet[(v >> 18) & 63];
        out += Base64Alphabet[(v >> 12) & 63];
        out += rest == 2 ? Base64Alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Standard padded base64; none for anything else.
std::optional<std::string> base64Decode(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string out;
    for (size_t i = 0; i < text.size(); i += 4) {
        unsigned v = 0;
        int pad = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            int digit = 0;
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                ++pad;
            } else if (const char* at = std::strchr(Base64Alphabet, c); at && c && !pad) {
                digit = int(at - Base64Alphabet);
            } else {
                return std::nullopt;
            }
            v = v << 6 | unsigned(digit);
        }
        out += char(v >> 16);
        if (pad < 2) out += char((v >> 8) & 0xFF);
        if (pad < 1) out += char(v & 0xFF);
    }
    return out;
}

bool isUuidText(const std::string& text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit((unsigned char)text[i])) return false;
    }
    return true;
}

std::string upperCase(std::string text) {
    for (char& c : text) c = char(std::toupper((unsigned char)c));
    return text;
}

// One stored object as an entry; none, with the reason, when a required key is missing or of
// the wrong type.
std::optional<RecentWorkspace> decodeEntry(const json& object, std::string& why) {
    if (!object.is_object()) return why = "not an object", std::nullopt;
    RecentWorkspace entry;
    auto text = [&](const char* key, std::string& into) {
        auto it = object.find(key);
        if (it == object.end() || !it->is_string()) return why = std::string("no text \"") + key + "\"", false;
        into = it->get<std::string>();
        return true;
    };
    if (!text("id", entry.id) || !text("name", entry.name) || !text("path", entry.path)) return std::nullopt;
    if (!isUuidText(entry.id)) return why = "\"id\" is not a UUID", std::nullopt;
    entry.id = upperCase(entry.id);
    auto date = object.find("lastOpened");
    if (date == object.end() || !date->is_number()) return why = "no number \"lastOpened\"", std::nullopt;
    entry.lastOpened = date->get<double>();
    if (auto bookmark = object.find("bookmarkData"); bookmark != object.end() && !bookmark->is_null()) {
        auto bytes = bookmark->is_string() ? base64Decode(bookmark->get<std::string>()) : std::nullopt;
        if (!bytes) return why = "\"bookmarkData\" is not base64", std::nullopt;
        entry.bookmarkData = std::move(*bytes);
    }
    return entry;
}
}  // namespace

std::vector<RecentWorkspace> ShellRecentWorkspacesService::decode(const std::string& text) {
    std::vector<RecentWorkspace> list;
    const json array = json::parse(text, nullptr, false);
    if (!array.is_array()) {
        ofLogError(Module) << "failed to decode stored list: not a JSON array";
        return list;
    }
    // The menu shows ten: a longer stored list (written by hand, or by another program) is cut there.
    for (size_t i = 0; i < array.size() && list.size() < MaxEntries; ++i) {
        std::string why;
        if (auto entry = decodeEntry(array[i], why))
            list.push_back(std::move(*entry));
        else
            ofLogError(Module) << "failed to decode stored entry " << i << ": " << why << " (skipped)";
    }
    return list;
}

std::string ShellRecentWorkspacesService::encode(const std::vector<RecentWorkspace>& list) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& w : list) {
        nlohmann::ordered_json object;
        object["id"] = w.id;
        object["name"] = w.name;
        object["path"] = w.path;
        if (w.bookmarkData) object["bookmarkData"] = base64Encode(*w.bookmarkData);
        object["lastOpened"] = w.lastOpened;
        array.push_back(std::move(object));
    }
    // Compact, with "/" written as "\/" as the platform's default JSON encoder does (a "/" occurs
    // only inside strings).
    const std::string compact = array.dump(-1, ' ', false, json::error_handler_t::replace);
    std::string text;
    text.reserve(compact.size());
    for (char c : compact) {
        if (c == '/') text += '\\';
        text += c;
    }
    return text;
}

