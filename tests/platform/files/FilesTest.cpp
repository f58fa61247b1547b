// File helpers of the platform: container folders, atomic writes, unpredictable temporary files,
// renames that never replace, canonical bookmarks and path checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

#include "platform/files/Files.h"

namespace fs = std::filesystem;
using namespace platformfiles;

namespace {

// Read in binary mode, so a NUL byte in the content is compared like any other. A file that can't
// be opened gives an empty string, not an error.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The name is fixed, so leftovers of an earlier run are wiped first; each test needs a name of its
// own, or it would delete another's files.
fs::path freshFolder(const std::string& name) {
    fs::path folder = fs::temp_directory_path() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // The old value is copied at once, because the pointer from getenv may not survive the setenv
    // below. A null value removes the variable for the scope.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // An empty old_ stands for "was not set", so the variable is removed again.
    ~ScopedEnv() { old_.empty() ? unsetenv(name_) : setenv(name_, old_.c_str(), 1); }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* name_;
    std::string old_;
};

TEST(FilesTest, ContainerAndPreferencesFoldersFollowTheXdgVariables) {
    {
        // The trailing slash must not end up doubled in the result. The inner block puts both
        // variables back before the second half sets its own.
        ScopedEnv data("XDG_DATA_HOME", "/srv/data/");
        ScopedEnv config("XDG_CONFIG_HOME", "/srv/config");
        EXPECT_EQ(containerDataPath(), "/srv/data/veloran");
        EXPECT_EQ(preferencesFolderPath(), "/srv/config/veloran");
    }
    ScopedEnv home("HOME", "/home/someone");
    ScopedEnv relative("XDG_DATA_HOME", "relative/path");  // not absolute: ignored
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(containerDataPath(), "/home/someone/.local/share/veloran");
    EXPECT_EQ(preferencesFolderPath(), "/home/someone/.config/veloran");
}

TEST(FilesTest, AtomicWriteReplacesTheFileKeepsItsModeAndLeavesNoTemporaryFile) {
    fs::path folder = freshFolder("atomic");
    fs::path file = folder / "config.json";
    ASSERT_TRUE(writeFileAtomically(file.string(), "first"));
    EXPECT_EQ(readFile(file), "first");
    // A new file gets mode 0644, readable by others, unlike the private 0600 of the temporary
    // files tested further down.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

    chmod(file.c_str(), 0600);
    // The length is given because the literal holds a NUL: 6 + 1 + 4 = 11 bytes. Without it the
    // string would end after "second".
    ASSERT_TRUE(writeFileAtomically(file.string(), std::string("second\0part", 11)));
    EXPECT_EQ(readFile(file), std::string("second\0part", 11));
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);  // no temporary left

    // A link stays a link: the file it points to is replaced.
    fs::create_directories(folder / "real");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the next call looks at it.
    std::ofstream(folder / "real" / "target.json") << "old";
    fs::create_symlink(folder / "real" / "target.json", folder / "linked.json");
    // A rename onto linked.json itself would put a plain file in the link's place, so the write
    // has to follow the link first.
    ASSERT_TRUE(writeFileAtomically((folder / "linked.json").string(), "new"));
    EXPECT_TRUE(fs::is_symlink(folder / "linked.json"));
    EXPECT_EQ(readFile(folder / "real" / "target.json"), "new");

    std::string error;
    // The missing parent folder isn't created. The message names the step that failed, here making
    // the temporary file.
    EXPECT_FALSE(writeFileAtomically((folder / "missing" / "x.json").string(), "x", &error));
    EXPECT_NE(error.find("create temporary file"), std::string::npos) << error;
    // A path ending in a slash has no file name to write to and is refused.
    EXPECT_FALSE(writeFileAtomically(folder.string() + "/", "x", &error));
}

// A full or read-only disk (the tests' injected fault, and a real full file system where this
// process may mount one): the write fails with the system's reason and the old file stays whole.
TEST(FilesTest, AWriteThatFailsForAFullOrReadOnlyDiskKeepsTheOldFileWhole) {
    fs::path folder = freshFolder("full-disk");
    fs::path file = folder / "config.json";
    ASSERT_TRUE(writeFileAtomically(file.string(), "the good one"));
    for (int fault : {ENOSPC, EROFS}) {
        // The folder is given with a trailing slash here and without one when the fault is taken
        // back; both must name the same folder. The second round replaces the first round's fault.
        failWritesInFolderForTesting(folder.string() + "/", fault);
        std::string error;
        int errorNumber = 0;
        EXPECT_FALSE(writeFileAtomically(file.string(), std::string(4096, 'x'), &error, &errorNumber));
        EXPECT_EQ(errorNumber, fault);
        // The message is the failed step followed by the system's text for the error number.
        EXPECT_EQ(error, std::string("write: ") + std::strerror(fault));
        EXPECT_EQ(readFile(file), "the good one");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);  // no temporary left
    }
    // Only that folder's files fail, and only until the fault is taken back.
    EXPECT_TRUE(writeFileAtomically((folder.parent_path() / "elsewhere.json").string(), "x"));
    failWritesInFolderForTesting(folder.string(), 0);
    // Starts at -1 so that the 0 checked below must have been written by the successful call.
    int errorNumber = -1;
    EXPECT_TRUE(writeFileAtomically(file.string(), "next", nullptr, &errorNumber));
    EXPECT_EQ(errorNumber, 0);
    EXPECT_EQ(readFile(file), "next");
    // This file lies outside the folder that freshFolder wipes, so it has to be removed by hand.
    fs::remove(folder.parent_path() / "elsewhere.json");

    // A real full disk: a small memory file system filled up.
    const fs::path disk = freshFolder("tiny-disk");
    // Mounting needs privileges an ordinary run lacks; the test then ends as skipped here, after
    // the injected faults have been checked.
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a file system here";
    const fs::path full = disk / "config.json";
    EXPECT_TRUE(writeFileAtomically(full.string(), "the good one"));
    std::string error;
    // 1 MiB against a disk of 64 KiB: now the kernel itself reports the full disk, and the message
    // must equal the one for the injected fault.
    EXPECT_FALSE(writeFileAtomically(full.string(), std::string(1 << 20, 'x'), &error));
    EXPECT_EQ(error, std::string("write: ") + std::strerror(ENOSPC));
    EXPECT_EQ(readFile(full), "the good one");
    EXPECT_EQ(std::distance(fs::directory_iterator(disk), fs::directory_iterator()), 1);
    ::umount(disk.c_str());
}

TEST(FilesTest, ASaveRemovesTheStaleTemporaryFilesOfItsOwnEarlierSavesAndNothingElse) {
    // A workspace in a folder of the user's own: saves killed half-way left their temporary files.
    fs::path folder = freshFolder("stale-beside-workspace");
    const fs::path workspace = folder / "Show.json";
    // An hour is old enough to count as stale. The file of the same form that keeps its fresh time
    // must survive, as it may belong to a save still running.
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // One file to plant: its name, whether its time is set back to longAgo, and whether saving
    // Show.json should delete it.
    struct Case {
        const char* name;
        bool old;
        bool removed;
    };
    // The form a save removes is a dot, the file's own name, ".veloran-" and six characters. The
    // last two names miss it by one character each: five characters at the end, and no leading
    // dot.
    const Case cases[] = {
        {".Show.json.veloran-Ab12Cd", true, true},
        {".Show.json.veloran-Qw12Er", false, false},  // a save in progress
        {".Show.json.Ab12Cd", true, false},           // another program's name for a temporary file
        {".Other.json.veloran-Ab12Cd", true, false},  // a temporary file of another file
        {".Show.json.veloran-Ab12C", true, false},
        {"Show.json.veloran-Ab12Cd", true, false},
    };
    for (const Case& c : cases) {
        std::ofstream(folder / c.name) << "partial";
        // Set after the content is written, since writing would bring the time back to now.
        if (c.old) fs::last_write_time(folder / c.name, longAgo);
    }
    // Matches in name and age but is a directory, so it must stay.
    fs::create_directories(folder / ".Show.json.veloran-Zz99Zz");
    fs::last_write_time(folder / ".Show.json.veloran-Zz99Zz", longAgo);

    ASSERT_TRUE(writeFileAtomically(workspace.string(), "saved"));
    for (const Case& c : cases) EXPECT_EQ(fs::exists(folder / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_directory(folder / ".Show.json.veloran-Zz99Zz"));
    // The application's own folders are cleaned at start-up of the temporary files of any save,
    // in either form.
    auto removed = removeStaleTemporaryFiles(folder.string());
    // Directories are listed in no fixed order, so the result is sorted before it is compared.
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{(folder / ".Other.json.veloran-Ab12Cd").string(),
                                                 (folder / ".Show.json.Ab12Cd").string()}));

    // A temporary file made for a file is named as its saves' temporary files are.
    const auto made = createTemporaryFileFor(workspace.string());
    ASSERT_TRUE(made);
    EXPECT_EQ(fs::path(*made).filename().string().rfind(".Show.json.veloran-", 0), 0u) << *made;
}

TEST(FilesTest, RegularFilesAreReadUpToALimit) {
    fs::path folder = freshFolder("read-limit");
    std::ofstream(folder / "small.json") << "0123456789";
    std::string text;
    int error = 0;
    // The limit is inclusive: 10 bytes pass with a limit of 10 and fail with 9.
    EXPECT_TRUE(readRegularFile((folder / "small.json").string(), text, &error, 10));
    EXPECT_EQ(text, "0123456789");
    // A known value, to show that a refused read leaves the caller's text alone.
    text = "kept";
    EXPECT_FALSE(readRegularFile((folder / "small.json").string(), text, &error, 9));
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(text, "kept");
    // A sparse file of a gigabyte is refused before a byte of it is read.
    const fs::path large = folder / "large.json";
    std::ofstream(large).close();
    // Growing the file this way writes no data, so the test needs no gigabyte of disk. The size is
    // 1 GiB and the limit below 16 MiB.
    fs::resize_file(large, uintmax_t(1) << 30);
    EXPECT_FALSE(readRegularFile(large.string(), text, &error, uint64_t(16) << 20));
    EXPECT_EQ(error, EFBIG);
}

TEST(FilesTest, TemporaryFilesGetUnpredictableNamesAndPrivateModes) {
    fs::path folder = freshFolder("temporary");
    auto a = createTemporaryFile(folder.string(), "vlr_load_", ".json");
    auto b = createTemporaryFile(folder.string(), "vlr_load_", ".json");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    std::string name = fs::path(*a).filename().string();
    EXPECT_EQ(name.rfind("vlr_load_", 0), 0u);
    // Six characters are put between prefix and suffix: 9 + 6 + 5 = 20. Only the length is
    // compared, as the characters differ from call to call.
    EXPECT_EQ(name.size(), std::string("vlr_load_XXXXXX.json").size());
    EXPECT_EQ(fs::status(*a).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_FALSE(createTemporaryFile((folder / "missing").string(), "x"));
}

// A plain POSIX rename silently replaces its target. The later rename of "a" to "c" also shows
// that the refused one left "a" where it was.
TEST(FilesTest, RenameNeverReplacesAnExistingFile) {
    fs::path folder = freshFolder("rename");
    std::ofstream(folder / "a") << "a";
    std::ofstream(folder / "b") << "b";
    std::string error;
    EXPECT_FALSE(renameNoReplace((folder / "a").string(), (folder / "b").string(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readFile(folder / "b"), "b");
    EXPECT_TRUE(renameNoReplace((folder / "a").string(), (folder / "c").string()));
    EXPECT_EQ(readFile(folder / "c"), "a");
    EXPECT_FALSE(fs::exists(folder / "a"));
}

TEST(FilesTest, BookmarksAreCanonicalPathsOfExistingLocations) {
    fs::path folder = freshFolder("bookmarks");
    std::ofstream(folder / "clip.mov") << "x";
    auto bookmark = createBookmark((folder / "." / "clip.mov").string());
    ASSERT_TRUE(bookmark);
    // Compared with the canonical path because the temporary folder may itself be reached through
    // a link.
    EXPECT_EQ(*bookmark, fs::canonical(folder / "clip.mov").string());
    EXPECT_EQ(resolveBookmark(*bookmark), bookmark);
    EXPECT_TRUE(startAccessing(*bookmark));

    EXPECT_FALSE(createBookmark((folder / "missing.mov").string()));
    EXPECT_FALSE(createBookmark(""));
    // The bookmark is only a path, so it stops resolving once the file is gone.
    fs::remove(folder / "clip.mov");
    std::string error;
    EXPECT_FALSE(resolveBookmark(*bookmark, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(resolveBookmark("relative/path"));
}

TEST(FilesTest, InsideFolderLooksThroughLinksAndParentReferences) {
    fs::path root = freshFolder("inside");
    fs::create_directories(root / "strands");
    fs::create_directories(root / "other");
    std::ofstream(root / "strands" / "a.json") << "{}";
    std::ofstream(root / "other" / "b.json") << "{}";
    fs::create_symlink(root / "other" / "b.json", root / "strands" / "link.json");
    const std::string strands = (root / "strands").string() + "/";
    EXPECT_TRUE(isInsideFolder((root / "strands" / "a.json").string(), strands));
    // This path begins with the folder's own text, so comparing prefixes would accept it; the ".."
    // has to be resolved first.
    EXPECT_FALSE(isInsideFolder((root / "strands" / ".." / "other" / "b.json").string(), strands));
    EXPECT_FALSE(isInsideFolder((root / "strands" / "link.json").string(), strands));
    EXPECT_FALSE(isInsideFolder(strands, strands));
    // A path that doesn't exist counts as outside, so a caller can't use this check for a file it
    // has yet to create.
    EXPECT_FALSE(isInsideFolder((root / "strands" / "missing.json").string(), strands));
}

// A leading dot or a single dot inside is fine, but two dots in a row are refused anywhere, even
// in "a..b".
TEST(FilesTest, PlainFileNames) {
    for (const char* name : {"Glow", "my strand", "a.b", ".hidden"}) EXPECT_TRUE(isPlainFileName(name)) << name;
    // Strings with lengths, not C strings: the name with a NUL is 5 bytes, and as a C string it
    // would end at "nul" and pass as plain.
    for (std::string name : {std::string(), std::string("a/b"), std::string("."), std::string(".."), std::string("a..b"),
                             std::string("nul\0x", 5), std::string("/")})
        EXPECT_FALSE(isPlainFileName(name)) << name;
}

}  // namespace
