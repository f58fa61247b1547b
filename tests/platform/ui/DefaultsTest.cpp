/*
 * Drives UserDefaults against real JSON files, each in a folder emptied beforehand. A setter
 * changes the values in memory at once, and flush() reports whether they reached the disk. The
 * tests therefore often write with one object and read with a second one on the same path, so that
 * the values compared come from the file. Reasons for failed writes arrive through the shared main
 * queue, which a test has to run itself. VELORAN_TEST_ROOT and XDG_CONFIG_HOME must be set
 * beforehand, because the result of getenv goes straight into a path.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/Defaults.h"
#include "platform/ui/MainQueue.h"

namespace fs = std::filesystem;
using ui::UserDefaults;

namespace {

// Two callers passing the same name would delete each other's files, so each test or case needs a
// name of its own.
fs::path freshFolder(const std::string& name) {
    fs::path folder = fs::path(std::getenv("VELORAN_TEST_ROOT")) / "defaults" / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Stream buffer iterators keep whitespace as it stands. A path that cannot be opened gives an
// empty string, not an error.
std::string readAll(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(UserDefaultsTest, StandardFileLivesUnderTheConfigHome) {
    EXPECT_EQ(UserDefaults::standardPath(), fs::path(std::getenv("XDG_CONFIG_HOME")) / "veloran" / "defaults.json");
}

TEST(UserDefaultsTest, MissingKeysAndWrongTypesReadAsTheCallersDefault) {
    UserDefaults defaults(freshFolder("missing") / "defaults.json");
    // The fallbacks here are not the zero values of their types, so a plain false or 0 for a
    // missing key would fail.
    EXPECT_TRUE(defaults.boolForKey("showNodeHints", true));
    EXPECT_DOUBLE_EQ(defaults.doubleForKey("outputWindowFadeDuration", 0.3), 0.3);
    ASSERT_TRUE(defaults.setString("veloran.screenshotFormat", "png"));
    // The key holds the text "png". Converting a non-empty text to true would show up against the
    // fallback of false.
    EXPECT_FALSE(defaults.boolForKey("veloran.screenshotFormat", false));
    EXPECT_FALSE(fs::exists(defaults.file().string() + ".writing"));
}

TEST(UserDefaultsTest, ValuesSurviveAReloadWithOddKeysAndTexts) {
    const fs::path file = freshFolder("reload") / "defaults.json";
    {
        // Nothing flushes in this block, so the reload below finds the values only if they are
        // written by the time the object is gone.
        UserDefaults defaults(file);
        ASSERT_TRUE(defaults.setBool("clearOnDisconnect", false));
        ASSERT_TRUE(defaults.setDouble("outputWindowFadeDuration", 1.25));
        ASSERT_TRUE(defaults.setString("a \"key\" $(rm -rf)", "-text with \"quotes\""));
        ASSERT_TRUE(defaults.setJson("veloran.recentWorkspaces", R"([{"path":"/tmp/a b.json"}])"));
        // Text that does not parse is refused through the return value, and the reload checks that
        // no entry was left under the key.
        EXPECT_FALSE(defaults.setJson("broken", "{not json"));
    }
    UserDefaults reloaded(file);
    EXPECT_FALSE(reloaded.boolForKey("clearOnDisconnect", true));
    EXPECT_DOUBLE_EQ(reloaded.doubleForKey("outputWindowFadeDuration", 0), 1.25);
    EXPECT_EQ(reloaded.stringForKey("a \"key\" $(rm -rf)", ""), "-text with \"quotes\"");
    // The text is compared byte for byte, so the JSON has to come back in the same compact form.
    // An absent value would read as "" and fail.
    EXPECT_EQ(reloaded.jsonForKey("veloran.recentWorkspaces").value_or(""), R"([{"path":"/tmp/a b.json"}])");
    EXPECT_FALSE(reloaded.has("broken"));
}

// Every value forgotten at once, on disk too: each test of a program begins so.
TEST(UserDefaultsTest, RemoveAllLeavesWhatAFirstStartFinds) {
    const fs::path file = freshFolder("remove-all") / "defaults.json";
    {
        UserDefaults defaults(file);
        ASSERT_TRUE(defaults.setBool("veloran_help_autostarted", true));
        ASSERT_TRUE(defaults.setString("veloran.screenshotFormat", "jpeg"));
        defaults.removeAll();
        // Memory is checked before the flush and the file after it, since forgetting in only one
        // of them would let old values return.
        EXPECT_FALSE(defaults.has("veloran_help_autostarted"));
        EXPECT_EQ(defaults.stringForKey("veloran.screenshotFormat", "png"), "png");
        ASSERT_TRUE(defaults.flush());
    }
    UserDefaults reloaded(file);
    EXPECT_FALSE(reloaded.has("veloran_help_autostarted"));
    EXPECT_FALSE(reloaded.has("veloran.screenshotFormat"));
}

TEST(UserDefaultsTest, AnUnreadableFileIsKeptAsideNotOverwritten) {
    // The name labels failures and also names the case's folder. The makers capture nothing, which
    // is what lets the lambdas convert to plain function pointers.
    struct Case {
        const char* name;
        void (*make)(const fs::path& file);
    };
    const Case cases[] = {
        {"garbage", [](const fs::path& f) { std::ofstream(f) << "{\"showNodeHints\": tru"; }},
        {"not an object", [](const fs::path& f) { std::ofstream(f) << "[1, 2]"; }},
        {"dangling symlink", [](const fs::path& f) { fs::create_symlink(f.parent_path() / "nowhere", f); }},
        // Read whole, the value would crash whatever writes it out or copies it.
        {"nested 100,000 deep", [](const fs::path& f) {
             // The brackets balance, so this is well-formed JSON, and its depth alone is what gets
             // it set aside.
             std::ofstream(f) << "{\"stageStripOrder\": " << std::string(100000, '[') << std::string(100000, ']') << "}";
         }},
    };
    for (const Case& c : cases) {
        const fs::path file = freshFolder(c.name) / "defaults.json";
        c.make(file);
        // Looks at the link itself, because following a dangling one finds nothing. It has to come
        // before the constructor, which moves the file away.
        const bool wasLink = fs::is_symlink(fs::symlink_status(file));
        const std::string before = wasLink ? std::string() : readAll(file);
        UserDefaults defaults(file);
        ASSERT_FALSE(defaults.setAside().empty()) << c.name;
        // Stamped with the local time as every file set aside is (config.json's too).
        EXPECT_TRUE(std::regex_match(defaults.setAside().filename().string(),
                                     std::regex(R"(defaults\.json\.unreadable-\d{8}-\d{6}(-\d+)?)")))
            << defaults.setAside();
        EXPECT_TRUE(defaults.boolForKey("showNodeHints", true)) << c.name;
        if (!wasLink) {
            EXPECT_EQ(readAll(defaults.setAside()), before) << c.name;
        }
        ASSERT_TRUE(defaults.setBool("showNodeHints", false)) << c.name;
        // exists() follows links and is false for the dangling one even after it was moved, so
        // is_symlink() covers that case.
        EXPECT_TRUE(fs::exists(defaults.setAside()) || fs::is_symlink(defaults.setAside())) << c.name;
    }
}

TEST(UserDefaultsTest, AFailedWriteKeepsTheOldFileSaysSoAndIsTriedAgainWithTheNextChange) {
    const fs::path file = freshFolder("failed") / "defaults.json";
    UserDefaults defaults(file);
    std::vector<std::string> reported;
    defaults.setWriteFailureHandler([&](const std::string& reason) { reported.push_back(reason); });
    ASSERT_TRUE(defaults.setBool("showNodeHints", false));
    // Puts a good file with showNodeHints false on disk, to be compared after the failed write.
    ASSERT_TRUE(defaults.flush());
    const std::string before = readAll(file);
    // Something that is not a file stands where the new file is written (works as root too).
    fs::create_directories(file.string() + ".writing/blocker");
    // The setter still succeeds because the value is accepted in memory. The failure shows only at
    // flush().
    EXPECT_TRUE(defaults.setBool("showNodeHints", true));
    EXPECT_FALSE(defaults.flush());
    EXPECT_FALSE(defaults.lastError().empty());
    EXPECT_EQ(readAll(file), before);
    EXPECT_TRUE(defaults.boolForKey("showNodeHints", false));  // the session keeps what was chosen
    // The reason reaches the handler on the main queue.
    EXPECT_TRUE(reported.empty());
    // Runs the queued report on this thread. Exactly one is expected, with the same text as
    // lastError().
    ui::MainQueue::shared().runDue();
    EXPECT_EQ(reported, std::vector<std::string>{defaults.lastError()});

    fs::remove_all(file.string() + ".writing");
    // Changing a different key is enough: the reread also finds showNodeHints true, the value
    // whose write failed before.
    EXPECT_TRUE(defaults.setInt("other", 1));
    EXPECT_TRUE(defaults.flush());
    EXPECT_TRUE(defaults.lastError().empty());
    EXPECT_TRUE(UserDefaults(file).boolForKey("showNodeHints", false));
}

TEST(UserDefaultsTest, ABurstOfChangesToALargeFileIsWrittenOffTheCallersThreadInOneGo) {
    const fs::path file = freshFolder("burst") / "defaults.json";
    // A large value (a long recent list, say) that every write carries.
    const std::string large(8 << 20, 'x');
    {
        UserDefaults defaults(file);
        ASSERT_TRUE(defaults.setString("large", large));
        ASSERT_TRUE(defaults.flush());
    }
    UserDefaults defaults(file);
    const auto changedAt = fs::last_write_time(file);
    std::set<fs::file_time_type> versions;
    for (int i = 0; i < 200; ++i) {
        defaults.setDouble("outputWindowFadeDuration", i / 100.0);
        defaults.setBool("showNodeHints", i % 2 == 0);
        // Read back at once, from memory.
        EXPECT_DOUBLE_EQ(defaults.doubleForKey("outputWindowFadeDuration", -1), i / 100.0);
        std::error_code error;
        // Collects the distinct modification times seen while polling. The time from before the
        // loop is left out, and a failed lookup is skipped instead of throwing.
        if (const auto at = fs::last_write_time(file, error); !error && at != changedAt) versions.insert(at);
    }
    ASSERT_TRUE(defaults.flush());
    // Four hundred changes, a handful of writes at most (none while the loop ran, usually).
    EXPECT_LE(versions.size(), 2u);
    UserDefaults reread(file);
    // The last round has i = 199, so the duration is 199 / 100.0 = 1.99 and the flag is 199 % 2 ==
    // 0, which is false.
    EXPECT_DOUBLE_EQ(reread.doubleForKey("outputWindowFadeDuration", -1), 1.99);
    EXPECT_FALSE(reread.boolForKey("showNodeHints", true));
    // Comparing lengths makes a failure print two numbers instead of eight megabytes of text.
    EXPECT_EQ(reread.stringForKey("large", "").size(), large.size());
}
