#pragma once
// Bookmarks of paths that the engine opened, kept in the application's preferences so that a file
// or folder stays reachable from one launch to the next. A bookmark is the canonical path of the
// location at the time it was made; making one fails for a path that does not exist.
#include <map>
#include <memory>
#include <mutex>
#include <string>

class BookmarkService {
public:
    static BookmarkService* getInstance();

    // The stored bookmark of the path, made and stored first when there is none; empty when none
    // could be made.
    std::shared_ptr<std::string> bookmarkDataForPath(const std::string& path);
    void startAccessingPath(const std::string& path);
    void stopAccessingPath(const std::string& path);

    // The preferences file that holds the bookmarks, keyed by path.
    static std::string storePath();

private:
    BookmarkService() = default;
    // Resolves the path's bookmark for access; prints what failed and returns "" then.
    std::string resolveForAccess(const std::string& path, const char* missingMessage);
    void loadStoreLocked(const std::string& file);

    std::mutex mutex_;
    std::string loadedFrom_;
    std::map<std::string, std::string> store_;
};
