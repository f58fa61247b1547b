// vlr_load_workspace reads a workspace file once and loads the parsed document; a document nested
// deeper than the engine's bound, even under a key no service reads, is refused with a log line and
// changes neither the graph nor the current workspace, and so is anything but a regular file (a
// FIFO named like a workspace is refused without waiting for a writer).
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "engine/graph/ShaderChainerService.h"
#include "engine/workspace/ConfigService.h"
#include "tests/engine/persistence/PersistenceTestSupport.h"
#include "tests/engine/runtime/RuntimeTestSupport.h"
#include "platform/kit/ofLog.h"

namespace {

namespace fs = std::filesystem;

class LogLines : public ofBaseLoggerChannel {
public:
    void log(ofLogLevel, const std::string& module, const std::string& message) override {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(module + "|" + message);
    }
    std::mutex mutex;
    std::vector<std::string> lines;
};

class WorkspaceInputTest : public runtimetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        previous = ofGetLoggerChannel();
        ofSetLoggerChannel(logLines);
        fs::create_directories(folder);
    }
    void TearDown() override {
        ofSetLoggerChannel(previous);
        ConfigService::getInstance()->clearWorkspace();
        EngineTest::TearDown();
    }
    static void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    fs::path folder = fs::temp_directory_path() / "workspace-input";
    std::shared_ptr<LogLines> logLines = std::make_shared<LogLines>();
    std::shared_ptr<ofBaseLoggerChannel> previous;
};

TEST_F(WorkspaceInputTest, DeeplyNestedWorkspaceIsRefusedEvenUnderAnUnknownKey) {
    const std::string kept = addShaderOfType(7);
    ASSERT_FALSE(kept.empty());
    const fs::path good = folder / "Good.json";
    ASSERT_TRUE(vlr_save_workspace_to_path(good.c_str(), "Good"));

    const fs::path deep = folder / "Deep.json";
    write(deep, R"({"layout": {}, "unknown": )" + std::string(300000, '[') + std::string(300000, ']') + "}");
    EXPECT_FALSE(vlr_load_workspace(deep.c_str()));
    EXPECT_THAT(logLines->lines,
                ::testing::Contains("JSON|Refusing " + deep.string() +
                                    ": arrays or objects nested deeper than 512 levels"));
    char* path = vlr_get_current_workspace_path();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), good.string());
    vlr_free_string(path);

    // The saved workspace still loads, from the parsed document: no temporary copy is written.
    EXPECT_TRUE(vlr_load_workspace(good.c_str()));
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
        EXPECT_NE(entry.path().filename().string().rfind("vlr_load_", 0), 0u) << entry.path();
    EXPECT_EQ(ShaderChainerService::getInstance()->shaders.count(kept), 1u);
}

TEST_F(WorkspaceInputTest, AFifoOrAFolderNamedLikeAWorkspaceIsRefusedAtOnceWhileTheEngineRuns) {
    const fs::path good = folder / "Good.json";
    ASSERT_TRUE(vlr_save_workspace_to_path(good.c_str(), "Good"));
    persistence_test::Fifo fifo(folder / "workspace.json");
    fs::create_directories(folder / "folder.json");
    vlr_start_engine_thread();
    for (const fs::path& path : {fifo.path(), folder / "folder.json"}) {
        logLines->lines.clear();
        EXPECT_FALSE(vlr_load_workspace(path.c_str())) << path;
        EXPECT_THAT(logLines->lines, ::testing::Contains("Bridge|vlr_load_workspace: failed to open " + path.string()));
    }
    // No reader waited on the FIFO, and the engine takes the next call.
    EXPECT_FALSE(fifo.rescued());
    EXPECT_TRUE(vlr_load_workspace(good.c_str()));
    vlr_stop_engine_thread();
    loop().makeContextCurrent();
    char* path = vlr_get_current_workspace_path();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), good.string());
    vlr_free_string(path);
}

}  // namespace
