// The configuration document and strand files with a real graph: nodes keep their ids through a
// save and a load, a configuration load replaces the graph, and a strand adds to it; a config.json
// the start-up load cannot use whole is kept for the user.
#include <cmath>
#include <limits>
#include <set>

#include "engine/graph/ShaderChainerService.h"
#include "engine/nodes/Connection.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "platform/kit/ofUtils.h"
#include "tests/engine/persistence/PersistenceTestSupport.h"
#include "tests/support/GlTestContext.h"

using namespace persistence_test;
using ::testing::UnorderedElementsAre;

namespace {

class GraphRoundTripTest : public veloran::test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        fs::create_directories(ConfigService::containerPath());
        LayoutStateService::getInstance()->setResolution(0);
        chainer->clear();
    }
    void TearDown() override {
        chainer->clear();
        LayoutStateService::getInstance()->setResolution(3);
        GlTest::TearDown();
    }
    std::vector<std::string> shaderIds() {
        std::vector<std::string> ids;
        for (auto& [id, shader] : chainer->shaders) ids.push_back(id);
        return ids;
    }

    ShaderChainerService* chainer = ShaderChainerService::getInstance();
    ConfigService* config = ConfigService::getInstance();
    fs::path folder = freshFolder("round-trip");
};

TEST_F(GraphRoundTripTest, ConfigurationLoadReplacesTheGraphWithTheSavedOne) {
    auto generator = chainer->addShaderByType(ShaderTypeIsoFract);
    auto feedback = chainer->addShaderByType(ShaderTypeFeedback);
    ASSERT_TRUE(generator && feedback);
    ASSERT_TRUE(chainer->makeConnection(generator, feedback, ConnectionType_Shader, 0, 0, false));
    fs::path path = folder / "workspace.json";
    ASSERT_TRUE(config->saveConfigToPath(path.string()));

    json saved = json::parse(readFile(path));
    EXPECT_EQ(saved["shaders"].size(), 2u);
    EXPECT_EQ(saved["connections"].size(), 1u);

    auto extra = chainer->addShaderByType(ShaderTypeIsoFract);  // not in the file: gone after the load
    config->loadConfigFromPath(path.string());
    EXPECT_THAT(shaderIds(), UnorderedElementsAre(generator->shaderId, feedback->shaderId));
    ASSERT_EQ(chainer->connections.size(), 1u);
    auto connection = chainer->connections.begin()->second;
    EXPECT_EQ(connection->serialize()["start"], generator->shaderId);
    EXPECT_EQ(connection->serialize()["end"], feedback->shaderId);

    // An empty graph saves null sections, and loading them leaves the graph alone.
    chainer->clear();
    ASSERT_TRUE(config->saveConfigToPath(path.string()));
    EXPECT_TRUE(json::parse(readFile(path))["shaders"].is_null());
    auto kept = chainer->addShaderByType(ShaderTypeIsoFract);
    config->loadConfigFromPath(path.string());
    EXPECT_THAT(shaderIds(), UnorderedElementsAre(kept->shaderId));
}

TEST_F(GraphRoundTripTest, NodesWithNonFiniteOrNullValuesKeepTheirPlaceAndCables) {
    auto generator = chainer->addShaderByType(ShaderTypeIsoFract);
    auto feedback = chainer->addShaderByType(ShaderTypeFeedback);
    ASSERT_TRUE(generator && feedback);
    ASSERT_TRUE(chainer->makeConnection(generator, feedback, ConnectionType_Shader, 0, 0, false));
    const auto alpha = generator->shaderSettings->findParameter("alpha");
    ASSERT_TRUE(alpha);
    alpha->setValue(std::numeric_limits<float>::quiet_NaN());
    generator->shaderSettings->x->setValue(std::numeric_limits<float>::infinity());
    fs::path path = folder / "non-finite.json";
    ASSERT_TRUE(config->saveConfigToPath(path.string()));
    const std::string text = readFile(path);
    const std::string shadersText = json::parse(text)["shaders"].dump();
    EXPECT_EQ(shadersText.find("null"), std::string::npos) << "a non-finite number was written: " << shadersText;

    // Documents written before carry null, or numbers beyond the float range, in their place.
    json document = json::parse(text);
    json& param = document["shaders"][generator->shaderId]["param"];
    param["alpha"]["value"] = nullptr;
    param["beta"]["value"] = 1e300;
    document["shaders"][generator->shaderId]["x"] = nullptr;
    for (const json& saved : {json::parse(text), document}) {
        writeFile(path, saved.dump());
        chainer->clear();
        config->loadConfigFromPath(path.string());
        EXPECT_THAT(shaderIds(), UnorderedElementsAre(generator->shaderId, feedback->shaderId));
        EXPECT_EQ(chainer->connections.size(), 1u);
        auto loaded = chainer->shaderForId(generator->shaderId);
        ASSERT_TRUE(loaded);
        for (const auto& p : loaded->shaderSettings->parameters) EXPECT_TRUE(std::isfinite(p->value.load())) << p->name;
    }
}

TEST_F(GraphRoundTripTest, StrandFileAddsItsNodesToTheGraph) {
    auto generator = chainer->addShaderByType(ShaderTypeIsoFract);
    auto feedback = chainer->addShaderByType(ShaderTypeFeedback);
    ASSERT_TRUE(chainer->makeConnection(generator, feedback, ConnectionType_Shader, 0, 0, false));
    Strand strand = chainer->strandForConnectable(feedback);
    strand.name = "Loop";
    fs::path path = folder / "Loop.json";
    testing::internal::CaptureStdout();
    ASSERT_TRUE(config->saveStrand(strand, path.string(), ""));
    testing::internal::GetCapturedStdout();

    json shared = strandToJson(strand);
    EXPECT_EQ(shared["name"], "Loop");
    EXPECT_EQ(shared["shaders"].size(), 2u);
    EXPECT_EQ(shared["connections"].size(), 1u);

    chainer->clear();
    std::vector<std::string> ids = config->loadStrandFile(path.string());
    EXPECT_THAT(ids, UnorderedElementsAre(generator->shaderId, feedback->shaderId));
    EXPECT_EQ(chainer->shaders.size(), 2u);
    EXPECT_EQ(chainer->connections.size(), 1u);

    // From the shared document's text the strand comes in again beside the live copy.
    ids = config->loadStrandFromJson(shared.dump());
    EXPECT_EQ(ids.size(), 2u);
    EXPECT_EQ(chainer->shaders.size(), 4u);
    EXPECT_EQ(chainer->connections.size(), 2u);
}

// A config.json that the start-up load cannot use whole is never lost: one that holds nothing a
// service can load is moved aside before the defaults are saved over it, and one whose load
// skipped some entries is copied aside, once, before the first save that would drop them. Files
// the program wrote itself are saved over as before, with nothing kept.
class ConfigKeptTest : public GraphRoundTripTest {
protected:
    void SetUp() override {
        GraphRoundTripTest::SetUp();
        clearKeptFiles();
    }
    void TearDown() override {
        clearKeptFiles();
        fs::remove(path);
        GraphRoundTripTest::TearDown();
    }
    // The files kept beside config.json whose names start with the prefix.
    static std::vector<fs::path> kept(const std::string& prefix) {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(ConfigService::containerPath()))
            if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
        return found;
    }
    static void clearKeptFiles() {
        for (const char* prefix : {"config.json.unreadable-", "config.json.before-"})
            for (const fs::path& file : kept(prefix)) fs::remove(file);
    }
    // Starts as the engine does with this config.json, then saves as the autosave does. A save the
    // graph's last change asked for is written first: written later, it would replace the file
    // between the load and the save.
    void startAndSave(const std::string& text) {
        ASSERT_TRUE(config->flushSaves());
        writeFile(path, text);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        config->loadConfig();
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(config->saveConfigToPath(path.string()));
    }

    const fs::path path = ConfigService::defaultConfigPath();
};

TEST_F(ConfigKeptTest, AFileThatHoldsNothingUsableIsMovedAsideByteForByte) {
    const std::vector<std::string> texts = {
        "null",
        "  null\n",
        R"({"layout": "wide", "shaders": "none", "midi": "x", "connections": "y"})",
        R"({"layout": 5, "shaders": [1, 2], "sources": true})",
        "\"a text\"",
        "42",
    };
    for (const std::string& text : texts) {
        startAndSave(text);
        const auto aside = kept("config.json.unreadable-");
        ASSERT_EQ(aside.size(), 1u) << text;
        EXPECT_EQ(readFile(aside[0]), text);
        EXPECT_TRUE(kept("config.json.before-").empty()) << text;
        // Started with the defaults, which are saved in the file's place.
        EXPECT_TRUE(json::parse(readFile(path)).is_object()) << text;
        clearKeptFiles();
    }
}

TEST_F(ConfigKeptTest, SkippedEntriesKeepThePreviousFileOnceBeforeTheFirstSave) {
    auto generator = chainer->addShaderByType(ShaderTypeIsoFract);
    ASSERT_TRUE(generator);
    const fs::path written = folder / "written.json";
    ASSERT_TRUE(config->saveConfigToPath(written.string()));
    const json good = json::parse(readFile(written))["shaders"][generator->shaderId];
    ASSERT_TRUE(good.is_object());
    chainer->clear();

    json far = good;
    far["x"] = 1e300;  // no float holds it: the card would stand at (0, 0)
    struct Case {
        const char* name;
        json document;
    };
    const Case cases[] = {
        {"an entry of the wrong type beside a good one", {{"shaders", {{"good", good}, {"bad", "text"}}}}},
        {"a card placed beyond the float range", {{"shaders", {{"good", far}}}}},
        {"a section of the wrong type beside a good one", {{"shaders", {{"good", good}}}, {"midi", "x"}}},
        {"a member no service reads", {{"shaders", {{"good", good}}}, {"fromANewerVersion", {{"a", 1}}}}},
        {"a workspace without a path", {{"shaders", {{"good", good}}}, {"workspace", {{"name", "Show"}}}}},
    };
    for (const Case& c : cases) {
        json document = c.document;
        document["shaders"]["good"]["shaderId"] = "good";
        const std::string text = document.dump(2);
        startAndSave(text);
        // What could be read was loaded and saved.
        EXPECT_EQ(shaderIds(), std::vector<std::string>{"good"}) << c.name;
        EXPECT_TRUE(json::parse(readFile(path))["shaders"].contains("good")) << c.name;
        const auto before = kept("config.json.before-");
        ASSERT_EQ(before.size(), 1u) << c.name;
        EXPECT_EQ(readFile(before[0]), text) << c.name;
        EXPECT_TRUE(kept("config.json.unreadable-").empty()) << c.name;
        // Once: the next save keeps nothing more.
        ASSERT_TRUE(config->saveConfigToPath(path.string()));
        EXPECT_EQ(kept("config.json.before-").size(), 1u) << c.name;
        chainer->clear();
        config->clearWorkspace();
        clearKeptFiles();
    }
}

// Cables into slots their end node has no pin for (slots 0 to its input count - 1, with the
// document's cables in) are not made: kept, they would be drawn nowhere and saved again.
TEST_F(ConfigKeptTest, CablesIntoSlotsANodeHasNoPinForAreSkippedAndTheFileKept) {
    auto generator = chainer->addShaderByType(ShaderTypeIsoFract);
    ASSERT_TRUE(generator);
    const fs::path written = folder / "written.json";
    ASSERT_TRUE(config->saveConfigToPath(written.string()));
    const json source = json::parse(readFile(written))["shaders"][generator->shaderId];
    chainer->clear();

    struct Case {
        const char* name;
        int endType;
        std::vector<int> slots;
        std::set<int> made;
    };
    const Case cases[] = {
        {"one input", ShaderTypeFeedback, {0, 1, -1, 1000000}, {0}},
        {"one free pin after the connected ones", ShaderTypeBlend, {0, 1, 2, 1000000}, {0, 1, 2}},
        {"a slot beyond the free pin", ShaderTypeBlend, {0, 3}, {0}},
        {"up to ten pins", 74, {0, 9, 10}, {0, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json end = {{"shaderType", c.endType}, {"shaderId", "end"}, {"x", 300.0}, {"y", 0.0}};
        json document = {{"shaders", {{"end", end}}}, {"connections", json::object()}};
        for (const int slot : c.slots) {
            const std::string id = "source-" + std::to_string(slot);
            json start = source;
            start["shaderId"] = id;
            document["shaders"][id] = start;
            document["connections"]["cable-" + std::to_string(slot)] = {
                {"type", ConnectionType_Shader}, {"start", id}, {"end", "end"}, {"inputSlot", slot}, {"outputSlot", 0}};
        }
        const std::string text = document.dump(2);
        startAndSave(text);
        std::set<int> made;
        for (const auto& [id, connection] : chainer->connections) made.insert(connection->inputSlot);
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(json::parse(readFile(path))["connections"].size(), c.made.size());
        const auto before = kept("config.json.before-");
        ASSERT_EQ(before.size(), 1u) << "the skipped cables are told";
        EXPECT_EQ(readFile(before[0]), text);
        chainer->clear();
        clearKeptFiles();
    }
}

TEST_F(ConfigKeptTest, FilesTheProgramWroteAreSavedOverWithNothingKept) {
    // An empty graph (its sections saved as null), then a graph with a cable and a custom setting.
    ASSERT_TRUE(config->saveConfigToPath(path.string()));
    startAndSave(readFile(path));
    auto generator = chainer->addShaderByType(ShaderTypeIsoFract);
    auto feedback = chainer->addShaderByType(ShaderTypeFeedback);
    ASSERT_TRUE(generator && feedback);
    ASSERT_TRUE(chainer->makeConnection(generator, feedback, ConnectionType_Shader, 0, 0, false));
    LayoutStateService::getInstance()->setResolution(1);
    // And every template's nodes, cables and parameters beside them.
    testing::internal::CaptureStdout();
    for (const auto& entry : fs::directory_iterator(ofToDataPath(ConfigService::templatesFolderPath(), true)))
        if (entry.path().extension() == ".json") {
            EXPECT_FALSE(config->loadStrandFile(entry.path().string()).empty()) << entry.path();
        }
    testing::internal::GetCapturedStdout();
    const size_t nodes = shaderIds().size();
    ASSERT_GT(nodes, 5u);
    ASSERT_TRUE(config->saveConfigToPath(path.string()));
    startAndSave(readFile(path));
    EXPECT_EQ(shaderIds().size(), nodes);
    EXPECT_TRUE(kept("config.json.before-").empty());
    EXPECT_TRUE(kept("config.json.unreadable-").empty());
    // An empty object holds nothing to keep either.
    startAndSave("{}");
    EXPECT_TRUE(kept("config.json.before-").empty());
    EXPECT_TRUE(kept("config.json.unreadable-").empty());
}

}  // namespace
