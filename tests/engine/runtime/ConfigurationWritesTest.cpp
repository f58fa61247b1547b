// The configuration's writes as the bridge's edits make them: one build of the document for each
// call, however many nodes and cables it adds or removes (a paste, the delete of a selection, an
// undo), written on the configuration's own thread; the save at quit takes the newest document
// and no older one replaces it afterwards; a write that fails says why, keeps the last good file
// and is tried again with the next change.
#include <gmock/gmock.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/persistence/LayoutStateService.h"
#include "engine/workspace/ConfigService.h"
#include "platform/files/Files.h"
#include "tests/engine/runtime/RuntimeTestSupport.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int SourceTypeIsoFract = 39;
constexpr int ChainEffects[] = {1, 2, 3, 4, 5};

std::string takeString(char* text) {
    std::string result = text ? text : "";
    vlr_free_string(text);
    return result;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts the documents built: the "layout" row's write runs once for each.
class ConfigurationWritesTest : public runtimetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        kept = config->sections;
        for (ConfigSection& row : config->sections)
            if (row.key == "layout")
                row.write = [this, write = row.write] {
                    ++builds;
                    return write();
                };
        config->setSaveFailureHandler([this](const std::string& reason) {
            std::lock_guard<std::mutex> lock(mutex);
            reasons.push_back(reason);
        });
    }
    void TearDown() override {
        platformfiles::failWritesInFolderForTesting(folder.string(), 0);
        config->flushSaves();
        config->setSaveFailureHandler(nullptr);
        config->sections = kept;
        EngineTest::TearDown();
    }
    // A generator and a chain of effects after it, cabled; every id.
    std::vector<std::string> chain() {
        std::vector<std::string> ids{takeString(vlr_add_shader_video_source(SourceTypeIsoFract))};
        for (int type : ChainEffects) {
            ids.push_back(takeString(vlr_add_shader(type)));
            vlr_free_string(vlr_make_connection(ids[ids.size() - 2].c_str(), ids.back().c_str(), ids.size() == 2, 0, 0));
        }
        return ids;
    }
    size_t savedNodes() {
        EXPECT_TRUE(config->flushSaves());
        const json document = json::parse(readFile(file));
        return document["shaders"].size() + document["sources"].size();
    }
    std::vector<std::string> failures() {
        std::lock_guard<std::mutex> lock(mutex);
        return reasons;
    }

    ConfigService* config = ConfigService::getInstance();
    const fs::path file = ConfigService::defaultConfigPath();
    const fs::path folder = file.parent_path();
    std::vector<ConfigSection> kept;
    int builds = 0;
    std::mutex mutex;
    std::vector<std::string> reasons;
};

TEST_F(ConfigurationWritesTest, EachEditOfTheBridgeBuildsTheDocumentOnceWhateverItsSize) {
    const std::vector<std::string> ids = chain();
    ASSERT_EQ(savedNodes(), ids.size());
    std::vector<const char*> texts;
    for (const auto& id : ids) texts.push_back(id.c_str());
    vlr_copy_connectables(texts.data(), int(texts.size()));

    struct Case {
        const char* edit;
        std::function<void()> run;
        size_t nodesAfter;
    };
    std::vector<std::string> pasted;
    const std::vector<Case> cases = {
        {"a paste of the chain",
         [&] {
             int count = 0;
             char** made = vlr_paste_connectables(&count);
             for (int i = 0; i < count; ++i) pasted.emplace_back(made[i]);
             vlr_free_string_array(made, count);
         },
         2 * ids.size()},
        {"the delete of one cabled node", [&] { vlr_remove_connectable(pasted[1].c_str()); }, 2 * ids.size() - 1},
        {"its undo", [] { vlr_undo(); }, 2 * ids.size()},
        {"the delete of the pasted nodes",
         [&] {
             std::vector<const char*> doomed;
             for (const auto& id : pasted) doomed.push_back(id.c_str());
             vlr_remove_connectables(doomed.data(), int(doomed.size()));
         },
         ids.size()},
    };
    for (const Case& c : cases) {
        builds = 0;
        c.run();
        EXPECT_EQ(builds, 1) << c.edit;
        EXPECT_EQ(savedNodes(), c.nodesAfter) << c.edit;
    }
    EXPECT_EQ(pasted.size(), ids.size());
}

// The save at quit writes the graph as it is, after the autosaves still waiting, which never come
// back over it.
TEST_F(ConfigurationWritesTest, TheSaveAtQuitIsTheLastWriteAndHoldsEveryEdit) {
    auto* layout = LayoutStateService::getInstance();
    const bool help = layout->helpEnabled;
    const std::string added = takeString(vlr_add_shader(1));  // its autosave waits a moment
    layout->helpEnabled = !help;  // a change no save was asked for
    ASSERT_TRUE(vlr_save_configuration());
    const auto savedHelp = [&] { return json::parse(readFile(file))["layout"]["helpEnabled"]; };
    EXPECT_EQ(savedHelp(), !help);
    EXPECT_THAT(readFile(file), ::testing::HasSubstr(added));
    std::this_thread::sleep_for(std::chrono::duration<double>(2 * ConfigService::SaveCoalesceSeconds));
    EXPECT_TRUE(config->flushSaves());
    EXPECT_EQ(savedHelp(), !help) << "the earlier autosave did not come over it";
    layout->helpEnabled = help;
}

// On a full or read-only disk the file keeps what it held, the failure says why, and the next
// change is written once the disk takes it again.
TEST_F(ConfigurationWritesTest, AFailedWriteKeepsTheLastGoodFileSaysWhyAndTheNextChangeIsWritten) {
    const std::string kept = takeString(vlr_add_shader(1));
    ASSERT_TRUE(config->flushSaves());
    const std::string good = readFile(file);
    for (int fault : {ENOSPC, EROFS}) {
        platformfiles::failWritesInFolderForTesting(folder.string(), fault);
        const std::string lost = takeString(vlr_add_shader(2));
        EXPECT_FALSE(config->flushSaves());
        EXPECT_THAT(failures(), ::testing::Contains(std::strerror(fault)));
        EXPECT_EQ(readFile(file), good) << "the last good file, whole";
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename().string().rfind(".config.json", 0), std::string::npos) << entry.path();
        std::string reason;
        EXPECT_FALSE(config->saveConfigToPath(file.string(), &reason));
        EXPECT_EQ(reason, std::strerror(fault));
        vlr_remove_connectable(lost.c_str());
    }
    platformfiles::failWritesInFolderForTesting(folder.string(), 0);
    const std::string next = takeString(vlr_add_shader(3));
    EXPECT_TRUE(config->flushSaves());
    EXPECT_THAT(readFile(file), ::testing::HasSubstr(next));
    EXPECT_THAT(readFile(file), ::testing::HasSubstr(kept));
}

}  // namespace
