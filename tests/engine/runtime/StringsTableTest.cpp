// The strings table: any JSON document loads as it is; a missing, empty or malformed file fails
// with its reason, and the engine start-up then fails cleanly instead of ending the process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/runtime/StringsTable.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "platform/kit/ofUtils.h"

namespace {

namespace fs = std::filesystem;

// A data root of its own holding misc/strings.json with the given text (no file for nullptr).
class StringsTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousRoot = ofGetDataPathRoot();
        root = fs::path(std::getenv("VELORAN_TEST_ROOT")) / ("strings-" + std::to_string(counter++));
        fs::create_directories(root / "misc");
        ofSetDataPathRoot(root.string() + "/");
    }
    void TearDown() override { ofSetDataPathRoot(previousRoot); }
    void write(const char* text) {
        std::ofstream(root / "misc" / "strings.json", std::ios::binary) << text;
    }

    static inline int counter = 0;
    fs::path root;
    std::string previousRoot;
};

TEST_F(StringsTableTest, AnyJsonDocumentLoadsAsItIs) {
    for (const char* text : {R"({"greeting": "Hello", "n": [1, 2]})", "[1, \"two\", null]", "42"}) {
        write(text);
        std::string error;
        ASSERT_TRUE(loadStringsTable(&error)) << text << ": " << error;
        EXPECT_EQ(stringsTable(), nlohmann::json::parse(text));
    }
}

TEST_F(StringsTableTest, MissingEmptyOrMalformedFilesFailWithTheirReasonAndKeepTheTable) {
    write(R"({"kept": true})");
    ASSERT_TRUE(loadStringsTable());
    struct Case {
        const char* text;  // nullptr: no file
        const char* reason;
    };
    for (const Case& c : {Case{nullptr, "cannot be opened"}, Case{"", "parse error"},
                          Case{"{\"a\": 1,}", "parse error"}, Case{"/* note */ {}", "parse error"}}) {
        fs::remove(root / "misc" / "strings.json");
        if (c.text) write(c.text);
        std::string error;
        EXPECT_FALSE(loadStringsTable(&error)) << (c.text ? c.text : "(no file)");
        EXPECT_NE(error.find("strings.json"), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(stringsTable(), nlohmann::json::parse(R"({"kept": true})"));
    }
}

// The start-up runs in a child process of its own, where the engine has not started yet.
TEST(StringsTableDeathTest, ABrokenStringsFileFailsTheStartUpWithoutEndingTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const fs::path root = fs::path(std::getenv("VELORAN_TEST_ROOT")) / "broken-data";
            fs::create_directories(root / "misc");
            for (const char* part : {"shaders", "fonts", "images"}) {
                std::error_code ignored;
                fs::create_directory_symlink(fs::absolute(ofToDataPath(part, true)), root / part, ignored);
            }
            std::ofstream(root / "misc" / "strings.json") << "{ not json";
            const std::string previous = ofGetDataPathRoot();
            ofSetDataPathRoot(root.string() + "/");
            const bool failed = !vlr_initialize();
            // Mended, the same process starts.
            ofSetDataPathRoot(previous);
            const bool started = vlr_initialize();
            std::exit(failed && started ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "Could not load the strings table: .*strings.json.*parse error");
}

// A start-up that fails says why in words for the user, through the bridge: a data folder that is
// missing names where it was looked for, a broken strings file names the file; mended, the same
// process starts and the reason is gone.
TEST(StringsTableDeathTest, AFailedStartUpNamesWhatFailedAndWhere) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto reason = [] {
                char* error = vlr_get_startup_error();
                std::string text = error ? error : "";
                vlr_free_string(error);
                return text;
            };
            const std::string previous = ofGetDataPathRoot();
            const fs::path missing = fs::path(std::getenv("VELORAN_TEST_ROOT")) / "no-data-here";
            ofSetDataPathRoot(missing.string() + "/");
            const bool failed = !vlr_initialize();
            const std::string said = reason();
            ofSetDataPathRoot(previous);
            const bool started = vlr_initialize();
            const bool named = said.find("The data folder " + missing.string() + "/ is missing") == 0;
            std::fprintf(stderr, "reason: %s\n", said.c_str());
            std::exit(failed && named && started && reason().empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "reason: The data folder .*no-data-here/ is missing");
}

}  // namespace
