// Adding a kind is one record and one GLSL file: this test build registers a record of its own
// (nothing else in the engine names it) with its program under a data root of the test's own, and
// the new kind renders, lists in its category, saves and loads its settings, and is offered by
// the bridge like the kinds the engine is built with.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/graph/ShaderChainerService.h"
#include "engine/model/Oscillator.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderKind.h"
#include "engine/shaders/settings/ShaderSettings.h"
#include "platform/kit/ofUtils.h"
#include "tests/engine/graph/GraphTestSupport.h"
#include "tests/support/Processes.h"

namespace {

namespace fs = std::filesystem;
using namespace graphtest;

constexpr ShaderType TestStripesType = 200;

const ShaderKind& testStripes() {
    using enum ShaderClock;
    using enum ParameterType;
    static const ShaderKind kind{
        .id = TestStripesType, .name = "Test Stripes", .className = "TestStripes",
        .listings = {{ShaderCategory_Filter, 100}},
        .parameters = {P("Stripes", int_, 4, 1, 32), P("Color", color, 0, 0, 1).color(1, 0, 1, 1),
                       P("Speed", 0, 0, 5).osc()},
        .program = {"TestStripes", "Test Stripes", global, nullptr, 1,
                    "tex; stripes=n:Stripes; color=c4:Color; speed=f:Speed; time; dimensions"},
    };
    return kind;
}

// Registered before main, so the catalogue, built when the graph service is first made, has it.
const bool registered = registerShaderKind(testStripes());

// The build's data root with this test's program beside the engine's.
void useTestDataRoot() {
    static bool done = false;
    if (done) return;
    done = true;
    const fs::path original = ofGetDataPathRoot();
    const fs::path root = veloran::test::testRoot() / "data";
    fs::create_directories(root / "shaders");
    for (const auto& entry : fs::directory_iterator(original))
        if (entry.path().filename() != "shaders") fs::create_symlink(fs::absolute(entry.path()), root / entry.path().filename());
    for (const auto& entry : fs::directory_iterator(original / "shaders"))
        fs::create_symlink(fs::canonical(entry.path()), root / "shaders" / entry.path().filename());
    fs::create_symlink(VELORAN_SOURCE_DIR "/tests/engine/shaders/data/TestStripes.frag",
                       root / "shaders" / "TestStripes.frag");
    ofSetDataPathRoot(root.string() + "/");
}

class AddedKindTest : public GraphTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(registered);
        useTestDataRoot();
        GraphTest::SetUp();
    }
};

TEST_F(AddedKindTest, TheNewKindRendersItsProgram) {
    auto source = std::make_shared<ColorSource>("stripes-source", std::array<int, 4>{0, 255, 0, 255});
    VideoSourceService::getInstance()->addVideoSource(source, source->id(), nlohmann::json(0));
    auto node = chainer().addShaderByType(TestStripesType);
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->shader.isLoaded());
    EXPECT_EQ(node->type(), TestStripesType);
    EXPECT_EQ(node->name(), "Test Stripes");
    connect(source, node);
    chainer().processFrame();
    // Four stripes over 32 columns: the input in the first, the colour in the second.
    EXPECT_EQ(pixelAt(*node->output, 2, Height / 2), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(pixelAt(*node->output, 10, Height / 2), (std::array<int, 4>{255, 0, 255, 255}));
    node->shaderSettings->findParameter("Stripes")->setValue(2.0f);
    chainer().processFrame();
    EXPECT_EQ(pixelAt(*node->output, 10, Height / 2), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST_F(AddedKindTest, TheNewKindListsInItsCategoryAndTheBridgeOffersIt) {
    EXPECT_EQ(shaderTypeName(TestStripesType), "Test Stripes");
    const auto& filters = chainer().availableShaders[ShaderCategory_Filter];
    ASSERT_FALSE(filters.empty());
    EXPECT_EQ(filters.back()->shaderType, TestStripesType);
    EXPECT_EQ(filters.back()->name, "Test Stripes");
    int listed = 0;
    for (const auto& entry : chainer().availableShaders[ShaderCategory_All]) listed += entry->shaderType == TestStripesType;
    EXPECT_EQ(listed, 1);

    int count = 0;
    VLRAvailableShaderInfo* infos = vlr_get_available_shaders(VLR_SHADER_CATEGORY_FILTER, &count);
    ASSERT_GT(count, 0);
    EXPECT_STREQ(infos[count - 1].id, "200");
    EXPECT_STREQ(infos[count - 1].name, "Test Stripes");
    vlr_free_available_shader_infos(infos, count);
}

TEST_F(AddedKindTest, TheNewKindSavesAndLoadsItsSettings) {
    auto node = chainer().addShaderByType(TestStripesType);
    ASSERT_TRUE(node);
    auto& settings = *node->shaderSettings;
    ASSERT_EQ(settings.parameters.size(), 3u);
    EXPECT_EQ(settings.name, "Test Stripes");
    settings.findParameter("Stripes")->setValue(7.0f);
    settings.findParameter("Color")->setColor({0.25f, 0.5f, 0.75f, 1.0f});
    settings.findParameter("Speed")->setValue(2.5f);
    ASSERT_EQ(settings.oscillators.size(), 1u);
    settings.oscillators.front()->enabled->setValue(1.0f);
    const std::string id = node->id();

    // The graph's section of a saved document, loaded again as a configuration loads it.
    const nlohmann::json section = chainer().config();
    EXPECT_EQ(section[id]["shaderType"], TestStripesType);
    reset();
    ASSERT_FALSE(chainer().shaderForId(id));
    chainer().loadConfig(section);

    auto loaded = chainer().shaderForId(id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->type(), TestStripesType);
    auto& again = *loaded->shaderSettings;
    EXPECT_EQ(again.findParameter("Stripes")->intValue.load(), 7);
    EXPECT_EQ(again.findParameter("Color")->getColor(), (std::array<float, 4>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(again.findParameter("Speed")->value.load(), 2.5f);
    EXPECT_TRUE(again.oscillators.front()->enabled->boolValue.load());
    EXPECT_EQ(loaded->serialize()["param"], section[id]["param"]);
}

}  // namespace
