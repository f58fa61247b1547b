/*
 * File helpers on POSIX calls and std::filesystem: standard folders, atomic replacement, bounded
 * reading, temporary files and path checks. Writing goes from writeFileAtomically, which resolves
 * a link, to replaceFile, which fills a temporary file beside the target, flushes it and renames
 * it into place. Names from temporaryPattern are the ones the removal functions recognise, so the
 * pattern and the name tests must change together. Failures come back as return values with an
 * optional text or errno. The table of injected faults is the state shared between calls, and its
 * mutex guards it.
 */
#include "platform/files/Files.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdio.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace platformfiles {

namespace {

// An unset or empty HOME falls back to the user database, and /tmp is the last resort. sysconf may
// give -1 for no fixed limit, in which case the buffer is 16384 bytes.
std::string homeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return "/tmp";
}

std::string describe(const char* step, int error) { return std::string(step) + ": " + std::strerror(error); }

// The temporary file of an atomic write of "name" is ".name.veloran-XXXXXX" (mkstemp's six
// characters); saves of earlier versions left ".name.XXXXXX".
constexpr std::string_view TemporaryMarker = ".veloran-";
constexpr size_t RandomCharacters = 6;

// mkstemp fills its six places with letters and digits, so any other character rules a name out.
bool isRandomTail(std::string_view tail) {
    if (tail.size() != RandomCharacters) return false;
    for (char c : tail)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

// Our temporary file of an atomic write of the file named `name`.
bool isTemporaryFileOf(std::string_view candidate, std::string_view name) {
    // For "a.txt" the prefix is 1 + 5 + 9 = 15 characters, so ".a.txt.veloran-Ab12Cd" has to be 21
    // long. Testing the length first keeps the substr calls below in range.
    const size_t prefix = 1 + name.size() + TemporaryMarker.size();
    return candidate.size() == prefix + RandomCharacters && candidate[0] == '.' && candidate.substr(1, name.size()) == name &&
           candidate.substr(1 + name.size(), TemporaryMarker.size()) == TemporaryMarker &&
           isRandomTail(candidate.substr(prefix));
}

// A temporary file of an atomic write of any file, in either form.
bool isTemporaryFileName(std::string_view name) {
    const size_t tail = RandomCharacters + 1;  // ".XXXXXX"
    // At least one character of a file name must stand between the leading dot and the
    // seven-character tail.
    if (name.size() <= 1 + tail || name[0] != '.') return false;
    // The last marker is the one that counts, since the file's own name may contain the same text.
    // What lies between the leading dot and the marker is taken as the name and tested in full.
    const size_t marked = name.rfind(TemporaryMarker);
    if (marked != std::string_view::npos && marked > 1 && isTemporaryFileOf(name, name.substr(1, marked - 1))) return true;
    // The older form, such as ".a.txt.Ab12Cd".
    return name[name.size() - tail] == '.' && isRandomTail(name.substr(name.size() - RandomCharacters));
}

std::string temporaryPattern(const std::string& folder, const std::string& name) {
    return folder + "/." + name + std::string(TemporaryMarker) + std::string(RandomCharacters, 'X');
}

// Removes the regular files of the folder, owned by this user and last changed at least
// `minimumAge` seconds ago, whose names the test accepts.
template <class Accept>
std::vector<std::string> removeStale(const std::string& folder, int minimumAge, Accept accept) {
    std::vector<std::string> removed;
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    // The error code overload does not throw: a folder that is missing or cannot be read simply
    // ends the loop.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code entryError;
        // symlink_status looks at the entry itself, so a link is passed over even when it points
        // to a regular file.
        if (!accept(it->path().filename().string()) || it->symlink_status(entryError).type() != fs::file_type::regular)
            continue;
        struct stat info{};
        if (::lstat(it->path().c_str(), &info) != 0 || info.st_uid != ::geteuid()) continue;
        const auto changed = fs::last_write_time(it->path(), entryError);
        // Leaves recent files alone, because another process may be in the middle of the write
        // they belong to.
        if (entryError || now - changed < std::chrono::seconds(minimumAge)) continue;
        // Lists only what this call removed; a file that vanished in the meantime returns false
        // and is left out.
        if (fs::remove(it->path(), entryError)) removed.push_back(it->path().string());
    }
    return removed;
}

bool writeAll(int fd, std::string_view data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        // write may take only part of the data: if 4 of 10 bytes go out, the next round starts at
        // the fifth with 6 left. A call broken off by a signal is repeated.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

std::string folderOf(const std::string& path) {
    std::string folder = fs::path(path).parent_path().string();
    // A bare file name has no parent, so "a.txt" gives "." and the temporary file lands in the
    // current folder.
    return folder.empty() ? "." : folder;
}

// The folders whose writes the tests make fail, and with which error.
std::mutex faultMutex;
std::map<std::string, int>& injectedFaults() {
    static auto* faults = new std::map<std::string, int>();  // lives until the process ends
    return *faults;
}

// Brings different spellings to one key so that setting and looking up a fault agree:
// "/tmp/x/../y/" and "/tmp/y" both become "/tmp/y". The root keeps its slash.
std::string folderKey(const std::string& folder) {
    std::string key = fs::path(folder).lexically_normal().string();
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

int injectedFault(const std::string& folder) {
    std::lock_guard<std::mutex> lock(faultMutex);
    const auto& faults = injectedFaults();
    // The usual case outside tests, which skips normalising the path.
    if (faults.empty()) return 0;
    const auto found = faults.find(folderKey(folder));
    return found == faults.end() ? 0 : found->second;
}

// A rename is recorded in the folder, so the folder needs its own fsync to survive a power loss.
// Errors are not reported, since the new file is already in place by then.
void syncFolder(const std::string& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes through a temporary file in the same folder renamed over `path`.
bool replaceFile(const std::string& path, std::string_view data, std::string* error, int* errorNumber) {
    // Stays 0 for causes that are not system errors, such as a path without a file name.
    int lastError = 0;
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        if (errorNumber) *errorNumber = lastError;
        return false;
    };
    auto failWith = [&](const char* step, int err) {
        lastError = err;
        return fail(describe(step, err));
    };
    std::string folder = folderOf(path);
    std::string name = fs::path(path).filename().string();
    if (name.empty()) return fail("not a file path");

    // The same folder means the same file system, without which rename could not swap the file in
    // one step.
    std::string pattern = temporaryPattern(folder, name);
    // mkostemp writes the name it chose into the pattern, which is why the pattern cannot be
    // const.
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return failWith("create temporary file", errno);
    const std::string temp = pattern;
    // The errno value arrives as an argument, read before close and unlink can overwrite it.
    auto abandon = [&](const char* step, int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        return failWith(step, err);
    };

    struct stat existing{};
    // mkostemp creates the file readable by its owner only. The replacement therefore takes over
    // the permissions of the file it replaces, or 0644 when there is none.
    mode_t mode = (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) ? (existing.st_mode & 07777)
                                                                                      : 0644;
    if (::fchmod(fd, mode) != 0) return abandon("set permissions", errno);
    // Fails at the point where a real write would, with the temporary file already made, so tests
    // also run the clean-up.
    if (const int fault = injectedFault(folder)) return abandon("write", fault);
    if (!writeAll(fd, data)) return abandon("write", errno);
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on an empty or partial file.
    if (::fsync(fd) != 0) return abandon("flush", errno);
    // Does not use abandon, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return failWith("close", err);
    }
    // Until this call the old file is untouched. Readers see either the old content or the new,
    // never a mixture.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return failWith("rename", err);
    }
    syncFolder(folder);
    // Saves of this file cut short by a crash left their temporary files here, in any folder.
    removeStaleTemporaryFilesOf(path);
    return true;
}

// "$<variable>/veloran" when the variable holds an absolute path, else "$HOME/<fallback>/veloran".
std::string xdgFolder(const char* variable, const char* fallback) {
    const char* xdg = std::getenv(variable);
    // A relative value is ignored and the fallback used. Trailing slashes go first, so "/data/"
    // gives "/data/veloran".
    std::string base = (xdg && xdg[0] == '/') ? std::string(xdg) : homeDirectory() + fallback;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + "/veloran";
}

}  // namespace

std::string containerDataPath() { return xdgFolder("XDG_DATA_HOME", "/.local/share"); }

std::string preferencesFolderPath() { return xdgFolder("XDG_CONFIG_HOME", "/.config"); }

std::string cacheFolderPath() { return xdgFolder("XDG_CACHE_HOME", "/.cache"); }

bool writeFileAtomically(const std::string& path, std::string_view data, std::string* error, int* errorNumber) {
    // Cleared first, so a false result with 0 here means that the path was at fault and not a
    // system call.
    if (errorNumber) *errorNumber = 0;
    if (path.empty()) {
        if (error) *error = "empty path";
        return false;
    }
    // A link is kept: the file it points to is the one replaced.
    std::string target = path;
    struct stat link{};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
        if (auto resolved = canonicalPath(path)) target = *resolved;
    return replaceFile(target, data, error, errorNumber);
}

void failWritesInFolderForTesting(const std::string& folder, int errorNumber) {
    std::lock_guard<std::mutex> lock(faultMutex);
    const std::string key = folderKey(folder);
    // Zero lifts the fault for the folder; any other value replaces the one set before.
    if (errorNumber == 0)
        injectedFaults().erase(key);
    else
        injectedFaults()[key] = errorNumber;
}

bool readRegularFile(const std::string& path, std::string& text, int* errorNumber, uint64_t maxBytes) {
    auto fail = [&](int error) {
        if (errorNumber) *errorNumber = error;
        return false;
    };
    // Opening a FIFO without O_NONBLOCK waits for a writer; the check after opening sees what was
    // actually opened.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        // Directories get their own code so that callers can tell them from devices, pipes and
        // sockets, which give EINVAL.
        const int error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return fail(error);
    }
    // Turns away a file that is already too large before reading any of it; one of exactly
    // maxBytes passes.
    if (uint64_t(info.st_size) > maxBytes) {
        ::close(fd);
        return fail(EFBIG);
    }
    std::string data;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            // Saved before close, which may set errno itself.
            const int error = errno;
            ::close(fd);
            return fail(error);
        }
        if (n == 0) break;
        // Checked as it is read: the file may grow after it was looked at.
        if (data.size() + static_cast<size_t>(n) > maxBytes) {
            ::close(fd);
            return fail(EFBIG);
        }
        data.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    // The caller's text changes only here, so a failed read leaves it as it was.
    text = std::move(data);
    return true;
}

std::vector<std::string> removeStaleTemporaryFiles(const std::string& folder, int minimumAge) {
    return removeStale(folder, minimumAge, [](const std::string& name) { return isTemporaryFileName(name); });
}

std::vector<std::string> removeStaleTemporaryFilesOf(const std::string& path, int minimumAge) {
    const std::string name = fs::path(path).filename().string();
    if (name.empty()) return {};
    // Tests against this one name, so leftovers of other files in the folder stay.
    return removeStale(folderOf(path), minimumAge,
                       [&name](const std::string& candidate) { return isTemporaryFileOf(candidate, name); });
}

// Leaves an empty, closed file that belongs to the caller. Its name follows the pattern of the
// atomic writes, so the stale-file removal finds it if it is left behind.
std::optional<std::string> createTemporaryFileFor(const std::string& path) {
    std::string pattern = temporaryPattern(folderOf(path), fs::path(path).filename().string());
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    return pattern;
}

// Only picks a name and creates nothing, so another process can still take it before the caller
// does; renameNoReplace guards that step.
std::string stampedSibling(const std::string& path, const std::string& tag) {
    char stamp[32] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = path + tag + stamp;
    std::string sibling = base;
    std::error_code ec;
    // Looks at the entry itself, so a dangling link counts as taken. The first clash gives the
    // suffix "-1", the next "-2".
    for (int attempt = 1; attempt < 100 && std::filesystem::exists(std::filesystem::symlink_status(sibling, ec)); ++attempt)
        sibling = base + "-" + std::to_string(attempt);
    return sibling;
}

bool renameNoReplace(const std::string& from, const std::string& to, std::string* error) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    int err = errno;
    // Only these codes mean that the call or its flag is not supported. Others, such as EEXIST
    // when the new name is taken, are real failures and go to the caller.
    if (err == EINVAL || err == ENOSYS || err == ENOTSUP) {
        // The file system cannot rename without replacing: link the new name (which fails when it
        // exists), then drop the old one.
        if (::link(from.c_str(), to.c_str()) == 0) {
            ::unlink(from.c_str());
            return true;
        }
        // The link's own failure is the one worth reporting, not the missing support that led
        // here.
        err = errno;
    }
    if (error) *error = std::strerror(err);
    return false;
}

std::optional<std::string> createTemporaryFile(const std::string& folder, const std::string& prefix,
                                               const std::string& suffix) {
    std::string base = folder.empty() ? "." : folder;
    if (base.back() != '/') base += '/';
    std::string pattern = base + prefix + "XXXXXX" + suffix;
    // The six places are not at the end, so mkostemps needs the suffix length to find them: with
    // prefix "a-" and suffix ".wav" it skips 4 characters of "./a-XXXXXX.wav".
    int fd = ::mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    return pattern;
}

// Makes the path absolute and resolves links and dot parts. The file has to exist, so a path to
// something not yet created gives nothing.
std::optional<std::string> canonicalPath(const std::string& path) {
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    fs::path canonical = fs::canonical(path, ec);
    if (ec) return std::nullopt;
    return canonical.string();
}

// A bookmark here is just the canonical path as text, so it does not follow a file that is moved
// later.
std::optional<std::string> createBookmark(const std::string& path) { return canonicalPath(path); }

std::optional<std::string> resolveBookmark(const std::string& bookmark, std::string* error) {
    // Bookmarks come from createBookmark as absolute paths. A relative one would depend on the
    // current folder, and a zero byte would cut the path short in the system calls.
    if (bookmark.empty() || bookmark.find('\0') != std::string::npos || bookmark[0] != '/') {
        if (error) *error = "not a bookmark";
        return std::nullopt;
    }
    std::error_code ec;
    // Resolved again on each use, because links may have changed and the file may be gone; the
    // system's message then becomes the error.
    fs::path canonical = fs::canonical(bookmark, ec);
    if (ec) {
        if (error) *error = ec.message();
        return std::nullopt;
    }
    return canonical.string();
}

bool startAccessing(const std::string& resolvedPath) { return ::access(resolvedPath.c_str(), R_OK) == 0; }

// startAccessing only tests for read permission and acquires nothing, so there is nothing to give
// back.
void stopAccessing(const std::string&) {}

bool isInsideFolder(const std::string& path, const std::string& folder) {
    // Both paths are resolved first, so a link or ".." inside the folder that leads out of it does
    // not count as inside.
    auto file = canonicalPath(path);
    auto root = canonicalPath(folder);
    if (!file || !root) return false;
    std::string prefix = *root;
    // The slash keeps "/a/bc" from passing as inside "/a/b"; the root already ends in one.
    if (prefix.back() != '/') prefix += '/';
    // Strictly longer than the prefix, so the folder is not inside itself.
    return file->size() > prefix.size() && file->compare(0, prefix.size(), prefix) == 0;
}

// Accepts a single path component only. Two dots in a row are refused anywhere, so "a..b" fails as
// well as "..".
bool isPlainFileName(std::string_view name) {
    return !name.empty() && name != "." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos && name.find("..") == std::string_view::npos;
}

}  // namespace platformfiles
