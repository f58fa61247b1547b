/*
 * Keeps a map from path to bookmark in memory, backed by a JSON file, and uses it to open and
 * close access to paths. Starting and stopping access both resolve the path's bookmark first, and
 * a lookup that finds none makes one and rewrites the whole file. The mutex covers the map and its
 * file; resolving and the access calls run after it is released.
 */
#include "engine/persistence/BookmarkService.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "engine/model/Identifiers.h"
#include "platform/files/JsonInput.h"
#include "platform/files/Files.h"
#include "platform/kit/ofLog.h"

BookmarkService* BookmarkService::getInstance() {
    static BookmarkService* instance = new BookmarkService();
    return instance;
}

std::string BookmarkService::storePath() { return platformfiles::preferencesFolderPath() + "/bookmarks.json"; }

void BookmarkService::loadStoreLocked(const std::string& file) {
    // The file is read once per store path, so later lookups use the map alone. The caller must
    // already hold mutex_, which is not recursive.
    if (loadedFrom_ == file) return;
    loadedFrom_ = file;
    store_.clear();
    // A regular file only: a FIFO in its place would wait for a writer.
    std::string text;
    int error = 0;
    if (!platformfiles::readRegularFile(file, text, &error)) {
        // A missing file is the normal state before the first bookmark is stored, so it is not
        // logged.
        if (error != ENOENT)
            ofLogError("BookmarkService") << "Could not read the bookmarks in " << file << ": " << std::strerror(error);
        return;
    }
    nlohmann::json doc;
    parseJsonInput(text, doc, file);
    // A document that is not an object leaves the store empty, and entries whose value is not a
    // string are skipped.
    if (!doc.is_object()) return;
    for (auto& [key, value] : doc.items())
        if (value.is_string()) store_[key] = value.get<std::string>();
}

std::shared_ptr<std::string> BookmarkService::bookmarkDataForPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string file = storePath();
    loadStoreLocked(file);
    if (auto it = store_.find(path); it != store_.end()) return std::make_shared<std::string>(it->second);

    std::optional<std::string> bookmark = platformfiles::createBookmark(path);
    // A failure is not remembered, so the next call for this path tries again.
    if (!bookmark) return nullptr;
    store_[path] = *bookmark;

    nlohmann::json doc = nlohmann::json::object();
    for (auto& [key, value] : store_) doc[key] = value;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    std::string error;
    // Paths are raw bytes and may not be valid UTF-8, on which dump would throw by default; the
    // replace handler writes a substitute character instead. A failed write is only logged: the
    // bookmark stays in the map and is still returned.
    if (!platformfiles::writeFileAtomically(
            file, doc.dump(4, ' ', false, nlohmann::json::error_handler_t::replace), &error))
        ofLogError("BookmarkService") << "Failed to store bookmarks in " << file << ": " << error;
    return std::make_shared<std::string>(*bookmark);
}

std::string BookmarkService::resolveForAccess(const std::string& path, const char* missingMessage) {
    std::shared_ptr<std::string> bookmark = bookmarkDataForPath(path);
    if (!bookmark || bookmark->empty()) {
        writeLogLine(missingMessage);
        return {};
    }
    std::string error;
    std::optional<std::string> resolved = platformfiles::resolveBookmark(*bookmark, &error);
    if (!resolved) {
        logFormatted("Failed to resolve bookmark data for path: %s", path.c_str());
        logFormatted("Bookmark Resolution Error");
        return {};
    }
    return *resolved;
}

void BookmarkService::startAccessingPath(const std::string& path) {
    if (path.empty()) return;
    std::string resolved = resolveForAccess(path, "Failed to create or retrieve bookmark for path");
    if (resolved.empty()) return;
    if (!platformfiles::startAccessing(resolved))
        logFormatted("Failed to access security-scoped resource for URL: %s", path.c_str());
}

void BookmarkService::stopAccessingPath(const std::string& path) {
    if (path.empty()) return;
    // Access was started on the resolved location, not on the path as given, so the path is
    // resolved again to name the same one.
    std::string resolved = resolveForAccess(path, "Failed to retrieve bookmark for path");
    if (!resolved.empty()) platformfiles::stopAccessing(resolved);
}
