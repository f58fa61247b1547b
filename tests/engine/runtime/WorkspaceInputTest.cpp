// vlr_load_workspace reads a workspace file once and loads the parsed document; a document nested
// deeper than the engine's bound, even under a key no service reads, is refused with a log line and
// changes neither the graph nor the current workspace, and so is anything but a regular file (a
// FIFO named like a workspace is refused without waiting for a writer) and a workspace larger than
// its budget (told without the engine's state lock). A load that skipped entries counts them, and
// the first save over the file keeps it beside.
#include <gmock/gmock.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

#include <nlohmann/json.hpp>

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
    const std::pair<fs::path, std::string> refused[] = {{fifo.path(), "it is not a regular file"},
                                                        {folder / "folder.json", "it is a folder"}};
    for (const auto& [path, why] : refused) {
        logLines->lines.clear();
        char* refusal = nullptr;
        EXPECT_FALSE(vlr_load_workspace_reporting(path.c_str(), nullptr, &refusal)) << path;
        ASSERT_NE(refusal, nullptr);
        EXPECT_EQ(std::string(refusal), why);
        vlr_free_string(refusal);
        EXPECT_THAT(logLines->lines,
                    ::testing::Contains("Bridge|vlr_load_workspace: " + path.string() + " not opened: " + why));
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

// Shader entries of a kind no build makes: each is skipped at once when loaded.
nlohmann::json unbuildableShaders(int count) {
    nlohmann::json shaders = nlohmann::json::object();
    for (int i = 0; i < count; ++i) shaders["node-" + std::to_string(i)] = {{"shaderType", 2147483647}};
    return shaders;
}

TEST_F(WorkspaceInputTest, AWorkspaceBeyondItsBudgetIsRefusedWithoutTheEngineStateLockAndTheGraphStays) {
    const std::string kept = addShaderOfType(1);
    ASSERT_FALSE(kept.empty());
    const fs::path good = folder / "Good.json";
    ASSERT_TRUE(vlr_save_workspace_to_path(good.c_str(), "Good"));
    const fs::path large = folder / "Large.json";
    write(large, "{");
    fs::resize_file(large, ConfigService::MaxWorkspaceBytes + 1);  // sparse: nothing is written
    struct Case {
        const char* name;
        nlohmann::json document;  // null: the file is there already
        const char* refusal;
    };
    const Case cases[] = {
        {"Many.json", {{"shaders", unbuildableShaders(201)}}, "it has 201 nodes, more than the 200 a workspace may have"},
        {"Big frames.json",
         {{"layout", {{"resolution", 6}}}, {"shaders", unbuildableShaders(40)}},
         "its nodes' frames at 3840 x 2160 would take 2.5 GB, more than the 2 GB a workspace may take"},
        {"Large.json", nullptr, "it is larger than the 16 MB a workspace may be"},
    };
    vlr_start_engine_thread();
    // The engine's state is held elsewhere (a long job): the refusal does not wait for it.
    std::unique_lock<std::recursive_mutex> held(loop().stateMutex());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = folder / c.name;
        if (!c.document.is_null()) write(path, c.document.dump());
        auto answer = std::async(std::launch::async, [&] {
            int skipped = -1;
            char* refusal = nullptr;
            const bool loaded = vlr_load_workspace_reporting(path.c_str(), &skipped, &refusal);
            std::string why = refusal ? refusal : "";
            vlr_free_string(refusal);
            return std::make_pair(loaded, why);
        });
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "waited for the lock";
        const auto [loaded, why] = answer.get();
        EXPECT_FALSE(loaded);
        EXPECT_EQ(why, c.refusal);
    }
    held.unlock();
    vlr_stop_engine_thread();
    loop().makeContextCurrent();
    EXPECT_EQ(ShaderChainerService::getInstance()->shaders.size(), 1u);
    EXPECT_EQ(ShaderChainerService::getInstance()->shaders.count(kept), 1u);
    char* path = vlr_get_current_workspace_path();
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(path), good.string());
    vlr_free_string(path);
}

TEST_F(WorkspaceInputTest, ALoadThatSkippedEntriesCountsThemAndTheFirstSaveKeepsTheFileBeside) {
    // One node that loads; a kind no build makes (two ways) and a type of the wrong JSON type.
    const nlohmann::json document = {{"shaders",
                                      {{"hsb", {{"shaderType", 1}, {"x", 10.0}, {"y", 10.0}}},
                                       {"unknown", {{"shaderType", 2147483647}}},
                                       {"negative", {{"shaderType", -1}}},
                                       {"mistyped", {{"shaderType", "1"}}}}}};
    const fs::path path = folder / "Skipped.json";
    const std::string text = document.dump(2);
    write(path, text);
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind("Skipped.json.before-", 0) == 0) fs::remove(entry.path());
    int skipped = -1;
    char* refusal = nullptr;
    ASSERT_TRUE(vlr_load_workspace_reporting(path.c_str(), &skipped, &refusal));
    EXPECT_EQ(refusal, nullptr);
    EXPECT_EQ(skipped, 3);
    EXPECT_EQ(ShaderChainerService::getInstance()->shaders.size(), 1u);

    const auto keptFiles = [&] {
        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind("Skipped.json.before-", 0) == 0) kept.push_back(entry.path());
        return kept;
    };
    ASSERT_TRUE(vlr_save_workspace_to_path(path.c_str(), "Skipped"));
    const auto kept = keptFiles();
    ASSERT_EQ(kept.size(), 1u);
    std::ifstream in(kept[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    // Only the first save keeps it; a workspace that loads whole reports nothing skipped.
    ASSERT_TRUE(vlr_save_workspace_to_path(path.c_str(), "Skipped"));
    EXPECT_EQ(keptFiles().size(), 1u);
    ASSERT_TRUE(vlr_load_workspace_reporting(path.c_str(), &skipped, nullptr));
    EXPECT_EQ(skipped, 0);
    for (const fs::path& file : keptFiles()) fs::remove(file);
}

}  // namespace
