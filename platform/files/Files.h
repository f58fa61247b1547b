#pragma once
// File-system helpers of the platform: the application's container folder, atomic file writes,
// unpredictable temporary files, canonical-path bookmarks and path checks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platformfiles {

// The container's Data folder: "$XDG_DATA_HOME/veloran" (an absolute XDG_DATA_HOME only), else
// "$HOME/.local/share/veloran", with the home directory from the user database when HOME is unset.
std::string containerDataPath();
// The application's preferences folder: "$XDG_CONFIG_HOME/veloran", else "$HOME/.config/veloran".
std::string preferencesFolderPath();
// The application's cache folder: "$XDG_CACHE_HOME/veloran", else "$HOME/.cache/veloran".
std::string cacheFolderPath();

// Writes the bytes to a new temporary file in the folder of `path` (mkstemp), flushes it to disk,
// and renames it over `path`, so readers see the old file or the new one, never a part of one.
// An existing file keeps its permission bits; a new one gets 0644. On failure the old file is
// untouched, the temporary file is removed and `error` (when given) names the failing step. After
// a save, stale temporary files of earlier saves of that file are removed (removeStaleTemporaryFilesOf).
// `errorNumber` (when given) gets the failing step's system error number (0 when there is none).
bool writeFileAtomically(const std::string& path, std::string_view data, std::string* error = nullptr,
                         int* errorNumber = nullptr);
// Tests: from now on the atomic writes of files in `folder` (the folder itself, not below it) fail at
// their write step with the error number, as on a full (ENOSPC) or read-only (EROFS) disk, until
// it is called again for that folder with 0. Any thread.
void failWritesInFolderForTesting(const std::string& folder, int errorNumber);

// Reads the whole file into `text` when `path` names a regular file (through links). Anything
// else is refused without blocking: a folder with EISDIR, a FIFO, socket or device with EINVAL,
// a file of more than `maxBytes` bytes with EFBIG (before it is read). `errorNumber` (when given)
// gets the reason as a system error number.
bool readRegularFile(const std::string& path, std::string& text, int* errorNumber = nullptr,
                     uint64_t maxBytes = UINT64_MAX);

// Removes the temporary files that writeFileAtomically left in the folder when a save was cut
// short (a crash, a power cut): regular files of this user named as its temporary files are
// (".<name>.veloran-XXXXXX", or ".<name>.XXXXXX" as earlier versions named them: for the
// application's own folders), last changed at least `minimumAge` seconds ago (so a save in
// progress elsewhere keeps its file). Returns the paths removed.
std::vector<std::string> removeStaleTemporaryFiles(const std::string& folder, int minimumAge = 60);
// The same for the temporary files of the one file at `path` (".<name>.veloran-XXXXXX" beside
// it), in any folder: no other program's file has that name. writeFileAtomically runs it after
// each save.
std::vector<std::string> removeStaleTemporaryFilesOf(const std::string& path, int minimumAge = 60);
// Creates an empty file (mode 0600) beside `path`, named as its temporary files are; nothing on
// failure.
std::optional<std::string> createTemporaryFileFor(const std::string& path);

// Renames `from` to `to` unless something exists at `to` (then fails with "File exists"), in one
// step where the file system allows it.
bool renameNoReplace(const std::string& from, const std::string& to, std::string* error = nullptr);

// "<path><tag><local time as yyyyMMdd-HHmmss>", with "-<n>" added while that name is taken: the
// name a file set aside for the user gets (config.json.unreadable-20261219-120501).
std::string stampedSibling(const std::string& path, const std::string& tag);

// Creates an empty file with an unpredictable name "<prefix>XXXXXX<suffix>" in `folder` (mode
// 0600) and returns its path; nothing on failure.
std::optional<std::string> createTemporaryFile(const std::string& folder, const std::string& prefix,
                                               const std::string& suffix = "");

// Bookmarks are canonical absolute paths. Making one fails for a path that does not exist.
std::optional<std::string> createBookmark(const std::string& path);
// Resolves bookmark bytes to the location they name, which must still exist; `error` gets the
// reason when it does not.
std::optional<std::string> resolveBookmark(const std::string& bookmark, std::string* error = nullptr);
// Access to a resolved location: granted when the process may read it.
bool startAccessing(const std::string& resolvedPath);
void stopAccessing(const std::string& resolvedPath);

// The canonical form of an existing path; nothing when it does not exist.
std::optional<std::string> canonicalPath(const std::string& path);
// True when `path` exists and its canonical form lies strictly below the canonical `folder`.
bool isInsideFolder(const std::string& path, const std::string& folder);
// A name usable as one file name: not empty, no "/", no NUL, not "." or "..", no "..".
bool isPlainFileName(std::string_view name);

}  // namespace platformfiles
