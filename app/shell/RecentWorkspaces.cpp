#include "app/shell/RecentWorkspaces.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/design/DSSupport.h"
#include "platform/kit/ofLog.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Defaults.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
const char* const Module = "RecentWorkspacesService";
// Seconds from 1970-01-01 to 2001-01-01, the stored dates' origin.
constexpr double ReferenceDateOffset = 978307200.0;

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

std::string upper(std::string text) {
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
    entry.id = upper(entry.id);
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

bool isOpenableWorkspaceFile(const std::string& path) {
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

ShellRecentWorkspacesService::ShellRecentWorkspacesService() {
    const auto& defaults = ui::UserDefaults::standard();
    // A value that is not the stored text (absent, or of another kind) gives an empty list.
    if (!defaults.has(Key)) return;
    const auto stored = defaults.jsonForKey(Key);
    if (!stored) return;
    const json value = json::parse(*stored, nullptr, false);
    if (!value.is_string()) return;
    workspaces_.set(decode(value.get<std::string>()));
}

std::shared_ptr<ShellRecentWorkspacesService> ShellRecentWorkspacesService::installShared() {
    auto service = std::make_shared<ShellRecentWorkspacesService>();
    RecentWorkspacesService::install(service);
    return service;
}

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

void ShellRecentWorkspacesService::save() { ui::UserDefaults::standard().setString(Key, encode(*workspaces_)); }

std::optional<std::string> ShellRecentWorkspacesService::makeBookmark(const std::string& path) {
    std::error_code error;
    const fs::path canonical = fs::canonical(path, error);
    if (error) {
        ofLogError(Module) << "failed to create bookmark for " << path << ": " << error.message();
        return std::nullopt;
    }
    return canonical.string();
}

void ShellRecentWorkspacesService::addRecentWorkspace(const std::string& path) {
    const std::string name = fs::path(path).filename().replace_extension().string();
    auto bookmark = makeBookmark(path);
    // Paths are compared byte for byte: on Linux two spellings of a name are two files.
    if (std::any_of(workspaces_->begin(), workspaces_->end(), [&](const RecentWorkspace& w) { return w.path == path; }))
        workspaces_.modify([&](auto& list) { std::erase_if(list, [&](const RecentWorkspace& w) { return w.path == path; }); });
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() - ReferenceDateOffset;
    workspaces_.modify([&](auto& list) {
        list.insert(list.begin(), RecentWorkspace{upper(makeRandomUuid()), name, path, std::move(bookmark), now});
    });
    if (workspaces_->size() > MaxEntries) workspaces_.modify([](auto& list) { list.resize(MaxEntries); });
    save();
}

std::string ShellRecentWorkspacesService::resolveURL(const RecentWorkspace& entry) {
    if (!entry.bookmarkData) return entry.path;
    const std::string& bookmarked = *entry.bookmarkData;
    std::error_code error;
    const fs::path resolved = bookmarked.empty() || bookmarked[0] != '/' ? fs::path() : fs::canonical(bookmarked, error);
    if (resolved.empty() || error) {
        ofLogError(Module) << "failed to resolve bookmark: "
                           << (error ? error.message() : std::string("not an absolute path"));
        return entry.path;
    }
    if (resolved.string() != bookmarked) {  // stale: refresh the entry's bookmark when it is still listed
        if (auto fresh = makeBookmark(resolved.string())) {
            auto it = std::find_if(workspaces_->begin(), workspaces_->end(),
                                   [&](const RecentWorkspace& w) { return w.id == entry.id; });
            if (it != workspaces_->end()) {
                const size_t index = size_t(it - workspaces_->begin());
                workspaces_.modify([&](auto& list) { list[index].bookmarkData = *fresh; });
                save();
            }
        }
    }
    return resolved.string();
}

void ShellRecentWorkspacesService::removeRecentWorkspace(const RecentWorkspace& entry) {
    auto list = *workspaces_;
    std::erase_if(list, [&](const RecentWorkspace& w) { return w.id == entry.id; });
    workspaces_.set(std::move(list));
    save();
}

void ShellRecentWorkspacesService::clearRecentWorkspaces() {
    workspaces_.set({});
    save();
}

void ShellRecentWorkspacesService::openRecent(const RecentWorkspace& entry,
                                              const std::function<void(const std::string&)>& load) {
    const std::string path = resolveURL(entry);
    if (isOpenableWorkspaceFile(path))
        load(path);
    else
        removeRecentWorkspace(entry);
}

std::vector<ShellRecentWorkspacesService::MenuItem> ShellRecentWorkspacesService::menuItems() const {
    std::vector<MenuItem> items;
    if (workspaces_->empty()) {
        items.push_back({"No Recent Workspaces", false, std::nullopt, false});
        return items;
    }
    for (const auto& w : *workspaces_) items.push_back({w.name, isOpenableWorkspaceFile(w.path), w, false});
    items.push_back({"Clear Menu", true, std::nullopt, true});
    return items;
}

void ShellRecentWorkspacesService::drawMenuItems(const std::function<void(const std::string&)>& load) {
    std::optional<MenuItem> picked;
    if (ImGui::IsWindowAppearing() || openMenu_.empty()) openMenu_ = menuItems();
    const auto items = openMenu_;
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        if (item.separatorBefore) ImGui::Separator();
        ImGui::PushID(int(i));
        const bool chosen = ImGui::MenuItem(item.title.c_str(), nullptr, false, item.enabled);
        ImGui::PopID();
        ui::setNextControlId(item.entry ? "openRecent." + std::to_string(i) : std::string("openRecent.clear"));
        ds::recordControl(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), item.title, item.enabled);
        if (chosen) picked = item;
    }
    // Acted on after drawing: opening or clearing changes the list drawn above.
    if (!picked) return;
    openMenu_.clear();  // a pick closes the menu
    if (picked->entry)
        openRecent(*picked->entry, load);
    else if (picked->enabled)
        clearRecentWorkspaces();
}
