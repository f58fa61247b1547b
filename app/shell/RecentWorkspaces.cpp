/*
 * Keeps the recently used workspaces in workspaces_, mirrors them to the user defaults and runs
 * the menu that reopens them. The constructor fills the list from the stored text; each later
 * change edits workspaces_ first and then calls save(), which writes the whole list again. The
 * menu draws from openMenu_, a snapshot of menuItems(), so the list may change without shifting
 * the items on screen. A pick goes to openRecent, which turns the entry into a path through
 * resolveURL and then loads it or drops the entry.
 */
#include "app/shell/RecentWorkspaces.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/design/DSSupport.h"
#include "platform/kit/ofLog.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Defaults.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {
const char* const Module = "RecentWorkspacesService";
// Seconds from 1970-01-01 to 2001-01-01, the stored dates' origin.
constexpr double ReferenceDateOffset = 978307200.0;
}  // namespace

// The error_code overload answers false for a missing or unreachable file where the plain one
// could throw.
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
    // The text is JSON twice over: this parse unwraps a JSON string, and decode() parses the array
    // inside it. With exceptions off, bad input gives a discarded value, which is_string() turns
    // down.
    const json value = json::parse(*stored, nullptr, false);
    if (!value.is_string()) return;
    workspaces_.set(decode(value.get<std::string>()));
}

std::shared_ptr<ShellRecentWorkspacesService> ShellRecentWorkspacesService::installShared() {
    auto service = std::make_shared<ShellRecentWorkspacesService>();
    RecentWorkspacesService::install(service);
    return service;
}

void ShellRecentWorkspacesService::save() { ui::UserDefaults::standard().setString(Key, encode(*workspaces_)); }

std::optional<std::string> ShellRecentWorkspacesService::makeBookmark(const std::string& path) {
    std::error_code error;
    // canonical() needs the file to exist, so a path that is gone gets no bookmark.
    const fs::path canonical = fs::canonical(path, error);
    if (error) {
        ofLogError(Module) << "failed to create bookmark for " << path << ": " << error.message();
        return std::nullopt;
    }
    return canonical.string();
}

// A path already listed moves to the front as a new entry with a new id. Without a bookmark the
// entry is still added, and resolveURL then uses its path.
void ShellRecentWorkspacesService::addRecentWorkspace(const std::string& path) {
    // Only the last extension goes: "/a/set.v2.json" is listed as "set.v2".
    const std::string name = fs::path(path).filename().replace_extension().string();
    auto bookmark = makeBookmark(path);
    // Paths are compared byte for byte: on Linux two spellings of a name are two files.
    if (std::any_of(workspaces_->begin(), workspaces_->end(), [&](const RecentWorkspace& w) { return w.path == path; }))
        workspaces_.modify([&](auto& list) { std::erase_if(list, [&](const RecentWorkspace& w) { return w.path == path; }); });
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() - ReferenceDateOffset;
    workspaces_.modify([&](auto& list) {
        std::string id = makeRandomUuid();
        std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        list.insert(list.begin(), RecentWorkspace{std::move(id), name, path, std::move(bookmark), now});
    });
    // The new entry is at the front, so the cut takes the oldest: an eleventh path makes 11
    // entries and the last one goes.
    if (workspaces_->size() > MaxEntries) workspaces_.modify([](auto& list) { list.resize(MaxEntries); });
    save();
}

std::string ShellRecentWorkspacesService::resolveURL(const RecentWorkspace& entry) {
    if (!entry.bookmarkData) return entry.path;
    const std::string& bookmarked = *entry.bookmarkData;
    std::error_code error;
    // A bookmark that is not absolute is never looked up, so `error` stays clear and the log below
    // can tell the two failures apart.
    const fs::path resolved = bookmarked.empty() || bookmarked[0] != '/' ? fs::path() : fs::canonical(bookmarked, error);
    if (resolved.empty() || error) {
        ofLogError(Module) << "failed to resolve bookmark: "
                           << (error ? error.message() : std::string("not an absolute path"));
        return entry.path;
    }
    if (resolved.string() != bookmarked) {  // stale: refresh the entry's bookmark when it is still listed
        if (auto fresh = makeBookmark(resolved.string())) {
            // `entry` may be a copy from an open menu, so the listed one is found by id and may be
            // gone by now.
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
    // Erasing from a copy keeps `entry` intact during the comparison even when it refers to an
    // element of workspaces_.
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
    // Judged by the stored path alone; the bookmark is resolved only on a pick, so building the
    // menu changes nothing.
    for (const auto& w : *workspaces_) items.push_back({w.name, isOpenableWorkspaceFile(w.path), w, false});
    items.push_back({"Clear Menu", true, std::nullopt, true});
    return items;
}

void ShellRecentWorkspacesService::drawMenuItems(const std::function<void(const std::string&)>& load) {
    std::optional<MenuItem> picked;
    // menuItems() returns at least one item, so an empty openMenu_ means that no snapshot has been
    // taken since the last pick.
    if (ImGui::IsWindowAppearing() || openMenu_.empty()) openMenu_ = menuItems();
    const auto items = openMenu_;
    for (size_t i = 0; i < items.size(); ++i) {
        const MenuItem& item = items[i];
        if (item.separatorBefore) ImGui::Separator();
        // Two workspaces may share a name; the index keeps their ImGui ids apart.
        ImGui::PushID(int(i));
        // A workspace's name is its file's: of any length.
        const std::string title = ds::fittedText(ImGui::GetFont(), item.title, ds::MenuTitleWidth);
        const bool chosen = ImGui::MenuItem(title.c_str(), nullptr, false, item.enabled);
        ImGui::PopID();
        ui::setNextControlId(item.entry ? "openRecent." + std::to_string(i) : std::string("openRecent.clear"));
        ds::recordControl(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), title, item.enabled);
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
