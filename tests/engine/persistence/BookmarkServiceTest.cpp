// Bookmarks: made once per path and kept in the preferences, refused for missing paths, with the
// messages of each failing step.
#include "engine/persistence/BookmarkService.h"
#include "tests/engine/persistence/PersistenceTestSupport.h"

using namespace persistence_test;

namespace {

// Runs the shared bookmark service against real files in fresh folders and checks what it prints
// as well as the JSON store it leaves on disk. The store maps a path to its canonical path.
// Starting access on a path goes through making or finding that entry and then resolving it, and
// the tests tell the failing step by its message. Both tests use the same service object and
// store, so each works in its own folder to keep their keys apart.
TEST(BookmarkServiceTest, BookmarkIsMadeOnceAndKeptInThePreferences) {
    BookmarkService* bookmarks = BookmarkService::getInstance();
    fs::path folder = freshFolder("bookmarked");
    fs::path file = folder / "clip.mov";
    writeFile(file, "x");

    testing::internal::CaptureStdout();
    bookmarks->startAccessingPath(file.string());
    bookmarks->startAccessingPath(file.string());
    bookmarks->stopAccessingPath(file.string());
    // The empty output covers all three calls, so a second start on a path that already has a
    // bookmark has to succeed as quietly as the first.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    json stored = json::parse(readFile(BookmarkService::storePath()));
    EXPECT_EQ(stored[file.string()], fs::canonical(file).string());

    // The stored bookmark is used even after the path itself changed meaning.
    fs::path link = folder / "link.mov";
    fs::create_symlink(file, link);
    auto data = bookmarks->bookmarkDataForPath(link.string());
    ASSERT_TRUE(data);
    // The data for link.mov is the canonical path of clip.mov, because canonical paths have
    // symbolic links resolved.
    EXPECT_EQ(*data, fs::canonical(file).string());
}

TEST(BookmarkServiceTest, MissingAndVanishedPathsAreReported) {
    BookmarkService* bookmarks = BookmarkService::getInstance();
    fs::path folder = freshFolder("vanish");
    std::string missing = (folder / "missing.json").string();

    EXPECT_FALSE(bookmarks->bookmarkDataForPath(missing));
    testing::internal::CaptureStdout();
    bookmarks->startAccessingPath(missing);
    bookmarks->stopAccessingPath(missing);
    bookmarks->startAccessingPath("");
    // Three calls give two lines: one from the start and one from the stop on the missing path.
    // The empty path prints nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Failed to create or retrieve bookmark for path\nFailed to retrieve bookmark for path\n");
    // Parsing with exceptions off gives a discarded value when the store is absent or empty, and
    // contains() is false on that, so the check also holds when this test runs alone.
    EXPECT_FALSE(json::parse(readFile(BookmarkService::storePath()), nullptr, false).contains(missing));

    fs::path file = folder / "moved.json";
    writeFile(file, "{}");
    ASSERT_TRUE(bookmarks->bookmarkDataForPath(file.string()));
    // The file goes after its bookmark was made, so the start below gets past the lookup and fails
    // while resolving.
    fs::remove(file);
    testing::internal::CaptureStdout();
    bookmarks->startAccessingPath(file.string());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Failed to resolve bookmark data for path: " + file.string() + "\nBookmark Resolution Error\n");
}

}  // namespace
