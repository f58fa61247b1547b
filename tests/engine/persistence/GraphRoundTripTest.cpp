// The configuration document and strand files with a real graph: nodes keep their ids through a
// save and a load, a configuration load replaces the graph, and a strand adds to it.
#include <cmath>
#include <limits>

#include "engine/graph/Connection.h"
#include "engine/graph/Shader.h"
#include "engine/graph/ShaderCatalogue.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "tests/engine/persistence/PersistenceTestSupport.h"
#include "tests/support/GlTestContext.h"

using namespace persistence_test;
using ::testing::UnorderedElementsAre;

namespace {

// Builds a small graph of two cabled shader nodes, sends it through a saved file or JSON text, and
// compares the ids and cables that come back. The graph, the configuration and the layout state
// are singletons shared by the whole test process, so the fixture empties the graph and sets the
// resolution before and after each test. Loading a configuration replaces the graph, while loading
// a strand adds to it, so the strand test clears the graph itself when it wants to see the loaded
// nodes alone.
class GraphRoundTripTest : public veloran::test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        fs::create_directories(ConfigService::containerPath());
        LayoutStateService::getInstance()->setResolution(0);
        chainer->clear();
    }
    // The graph is emptied before the base fixture's teardown, so no node in it outlives that
    // step. Preset 3 is the layout state's default; leaving preset 0 behind would change the
    // output size for later tests.
    void TearDown() override {
        chainer->clear();
        LayoutStateService::getInstance()->setResolution(3);
        GlTest::TearDown();
    }
    // The order is that of the shader map, so callers compare the ids without regard to order.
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
    // The old handles still give the ids of the nodes from before the load. The saved ids have to
    // come back unchanged, since the cables name their ends by them.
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
    // A caller that wants an empty workspace after loading such a file has to clear the graph
    // itself.
    EXPECT_THAT(shaderIds(), UnorderedElementsAre(kept->shaderId));
}

TEST_F(GraphRoundTripTest, NodesWithNonFiniteOrNullValuesKeepTheirPlaceAndCables) {
    auto generator = chainer->addShaderByType(ShaderTypeIsoFract);
    auto feedback = chainer->addShaderByType(ShaderTypeFeedback);
    ASSERT_TRUE(generator && feedback);
    ASSERT_TRUE(chainer->makeConnection(generator, feedback, ConnectionType_Shader, 0, 0, false));
    const auto alpha = generator->shaderSettings->findParameter("alpha");
    ASSERT_TRUE(alpha);
    // JSON has no form for NaN or infinity, and nlohmann::json writes both as null. These two
    // values put one into a parameter and one into the node's position.
    alpha->setValue(std::numeric_limits<float>::quiet_NaN());
    generator->shaderSettings->x->setValue(std::numeric_limits<float>::infinity());
    fs::path path = folder / "non-finite.json";
    ASSERT_TRUE(config->saveConfigToPath(path.string()));
    const std::string text = readFile(path);
    // The search is limited to the shader section because other sections may rightly be null, as
    // the sections of an empty graph are.
    const std::string shadersText = json::parse(text)["shaders"].dump();
    EXPECT_EQ(shadersText.find("null"), std::string::npos) << "a non-finite number was written: " << shadersText;

    // Documents written before carry null, or numbers beyond the float range, in their place.
    json document = json::parse(text);
    // This is a reference into the document, so the edits below change the copy that is loaded
    // later.
    json& param = document["shaders"][generator->shaderId]["param"];
    param["alpha"]["value"] = nullptr;
    // 1e300 fits a double but lies far above the largest float, about 3.4e38, so it parses well
    // and can go wrong only when it is narrowed.
    param["beta"]["value"] = 1e300;
    document["shaders"][generator->shaderId]["x"] = nullptr;
    // Two passes: the document as it was just saved, then the one edited by hand. The graph is
    // cleared in each, so the nodes found afterwards come from the file.
    for (const json& saved : {json::parse(text), document}) {
        writeFile(path, saved.dump());
        chainer->clear();
        config->loadConfigFromPath(path.string());
        EXPECT_THAT(shaderIds(), UnorderedElementsAre(generator->shaderId, feedback->shaderId));
        EXPECT_EQ(chainer->connections.size(), 1u);
        auto loaded = chainer->shaderForId(generator->shaderId);
        ASSERT_TRUE(loaded);
        // Finite is all that is asked. Which value replaces a bad one is left open here.
        for (const auto& p : loaded->shaderSettings->parameters) EXPECT_TRUE(std::isfinite(p->value.load())) << p->name;
    }
}

TEST_F(GraphRoundTripTest, StrandFileAddsItsNodesToTheGraph) {
    auto generator = chainer->addShaderByType(ShaderTypeIsoFract);
    auto feedback = chainer->addShaderByType(ShaderTypeFeedback);
    ASSERT_TRUE(chainer->makeConnection(generator, feedback, ConnectionType_Shader, 0, 0, false));
    // Asking from the node at the cable's end has to collect the generator feeding it too, as the
    // counts of two shaders and one connection below confirm.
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
    // With the graph cleared first, no id is taken and the nodes keep the ones they were saved
    // with.
    EXPECT_THAT(ids, UnorderedElementsAre(generator->shaderId, feedback->shaderId));
    EXPECT_EQ(chainer->shaders.size(), 2u);
    EXPECT_EQ(chainer->connections.size(), 1u);

    // From the shared document's text the strand comes in again beside the live copy.
    ids = config->loadStrandFromJson(shared.dump());
    EXPECT_EQ(ids.size(), 2u);
    // The shader map is keyed by id and the saved ids are in use by now. Reaching four nodes means
    // the second copy got new ids; with the old ones the map would still hold two.
    EXPECT_EQ(chainer->shaders.size(), 4u);
    // The second cable has to join the new copies.
    EXPECT_EQ(chainer->connections.size(), 2u);
}

}  // namespace
