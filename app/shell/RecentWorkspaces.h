#pragma once
// The recent workspaces: the files the user opened or saved under a new name, newest first, at
// most 10, kept in the user defaults under "veloran.recentWorkspaces" as the text of a compact
// JSON array, one object per entry: "id" (upper-case UUID text), "name", "path", "bookmarkData"
// (standard base64 of the bookmark; left out when there is none) and "lastOpened" (seconds since
// 2001-01-01 00:00:00 UTC). A bookmark's bytes are the file's canonical path. The stored list is
// read entry by entry: an entry that cannot be read is logged and skipped, and the first ten that
// can are kept.
// Only regular files are offered and opened (a FIFO or a device at a stored path would block the
// load). Main thread.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/client/EditorServices.h"
#include "app/client/Published.h"

using RecentWorkspace = RecentWorkspacesService::RecentWorkspace;

// True when the path names a regular file (after links): what Open Recent offers and opens.
bool isOpenableWorkspaceFile(const std::string& path);

class ShellRecentWorkspacesService : public RecentWorkspacesService {
public:
    // Loads the stored list.
    ShellRecentWorkspacesService();
    // Creates the service and installs it as RecentWorkspacesService::shared().
    static std::shared_ptr<ShellRecentWorkspacesService> installShared();

    const Published<std::vector<RecentWorkspace>>& workspaces() const { return workspaces_; }
    std::vector<RecentWorkspace> recentWorkspaces() const override { return *workspaces_; }

    void addRecentWorkspace(const std::string& path) override;
    // The path to open for the entry: its bookmark's when that still resolves (a stale bookmark
    // is refreshed in the list), else its stored path. Never fails.
    std::string resolveURL(const RecentWorkspace& entry);
    void removeRecentWorkspace(const RecentWorkspace& entry);
    void clearRecentWorkspaces();

    // What Open Recent does with a picked entry: loads it when its file is a regular file,
    // else removes the entry.
    void openRecent(const RecentWorkspace& entry, const std::function<void(const std::string& path)>& load);

    // The Open Recent menu: one item per entry (disabled when its file is missing or not a
    // regular file), then "Clear Menu"; a disabled "No Recent Workspaces" when the list is empty.
    struct MenuItem {
        std::string title;
        bool enabled = false;
        std::optional<RecentWorkspace> entry;  // none: "Clear Menu" or the empty note
        bool separatorBefore = false;
    };
    std::vector<MenuItem> menuItems() const;
    // Draws menuItems() inside an open ImGui menu or popup (each recorded in the control table as
    // "openRecent.<index>" and "openRecent.clear"); a picked entry goes through openRecent. As a
    // menu does, it lists what was there when it opened: a file that goes while it is open stays
    // offered, and picking it removes the entry.
    void drawMenuItems(const std::function<void(const std::string& path)>& load);

    // The stored text of a list, and the list of a stored text (bad entries skipped, each
    // logged, and at most MaxEntries kept; a text that is no JSON array gives an empty list).
    static std::string encode(const std::vector<RecentWorkspace>& list);
    static std::vector<RecentWorkspace> decode(const std::string& text);

    static constexpr const char* Key = "veloran.recentWorkspaces";
    static constexpr size_t MaxEntries = 10;

private:
    void save();
    static std::optional<std::string> makeBookmark(const std::string& path);

    Published<std::vector<RecentWorkspace>> workspaces_;
    std::vector<MenuItem> openMenu_;
};
