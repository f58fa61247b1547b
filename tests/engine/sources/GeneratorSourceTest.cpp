// Generator sources: the generator's settings as the node's, its JSON form, types without a
// generator, the placeholder generator, replacing and pasting.
#include "engine/nodes/Connection.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "engine/model/ParameterService.h"
#include "engine/shaders/generators/EmptyShader.h"
#include "engine/shaders/settings/IsoFractSettings.h"
#include "engine/sources/ShaderSource.h"
#include "engine/sources/ShaderSourceTypes.h"
#include "tests/engine/sources/SourceTestSupport.h"

namespace {

using namespace sourcetest;


// Builds sources that draw with a generator and checks that the generator's settings stand in for
// the node's own. The fixture's addGenerator() makes and registers a source, and isofractal()
// reaches the typed settings behind it so that tests can change a value and look for it later.
// Values are followed through saving and loading, through copy and paste, and through undo and
// redo. Types with no generator, and the placeholder type, go through the same calls to show how
// the source behaves without a real one.
class GeneratorSourceTest : public SourceTest {
protected:
    // Registers the source under id and returns it. A type without a generator still yields a
    // source, with a null shader, so callers check shader before they use its settings.
    std::shared_ptr<ShaderSource> addGenerator(int type, const std::string& id,
                                               const nlohmann::json& settings = nlohmann::json(0)) {
        auto source = std::dynamic_pointer_cast<ShaderSource>(sources().makeShaderSource(type, id, settings, {}));
        sources().addVideoSource(source, id, nlohmann::json(0));
        return source;
    }
    // The cast is unchecked: the source must hold an isofractal generator, and its shader must not
    // be null. The reference is valid as long as that generator keeps its settings.
    static IsoFractSettings& isofractal(const ShaderSource& source) {
        return *static_cast<IsoFractSettings*>(source.shader->shaderSettings.get());
    }
};

TEST_F(GeneratorSourceTest, RendersItsGeneratorAndShowsItsSettings) {
    auto source = addGenerator(ShaderSourceTypeIsoFract, "isofractal");
    ASSERT_TRUE(source->shader);
    EXPECT_EQ(source->name(), "Isofractal");
    EXPECT_EQ(source->type, VideoSource_Shader);
    EXPECT_EQ(source->settings(), source->shader->shaderSettings);
    // The source has two settings objects; settings() must give the generator's, not the one with
    // the source's own width and similar values.
    EXPECT_NE(source->settings(), source->sourceSettings());
    sources().update();
    // The box around the drawn pixels equals the full frame, so the generator reaches all four
    // edges.
    const auto ink = inkBox(pixelsOf(source), 0);
    EXPECT_EQ(ink, (std::array<int, 4>{0, 0, Width, Height}));
    // Every parameter of the generator is marked in use for the frame.
    const auto& inUse = ParameterService::getInstance()->parametersInUse;
    // The search compares pointers, so the very parameter objects of this generator must be
    // listed, not others with the same names.
    for (const auto& parameter : source->shader->shaderSettings->parameters)
        EXPECT_NE(std::find(inUse.begin(), inUse.end(), parameter), inUse.end()) << parameter->name;
}

// Changes alpha from its default of 1 to 3.5, saves, and loads into an emptied set of sources. The
// second load leaves out the "shader" part and must give 1 again, which also shows that 3.5 came
// from the JSON.
TEST_F(GeneratorSourceTest, JsonRoundTripCarriesTheGeneratorsValues) {
    auto source = addGenerator(ShaderSourceTypeIsoFract, "isofractal-json");
    isofractal(*source).alpha->setValue(3.5f);
    source->x = 40.0f;
    const nlohmann::json saved = source->serialize();
    EXPECT_EQ(keysOf(saved), (std::vector<std::string>{"id", "shader", "shaderSourceType", "videoSourceType", "x", "y"}));
    EXPECT_EQ(saved["videoSourceType"], 4);
    EXPECT_EQ(saved["shaderSourceType"], ShaderSourceTypeIsoFract);
    EXPECT_TRUE(saved["shader"].contains("param"));

    // Clears the sources first, so that the lookup by id finds the loaded source and not the one
    // still registered.
    reset();
    sources().loadConfig({{"isofractal-json", saved}});
    auto loaded = std::dynamic_pointer_cast<ShaderSource>(sources().videoSourceForId("isofractal-json"));
    ASSERT_TRUE(loaded && loaded->shader);
    EXPECT_FLOAT_EQ(isofractal(*loaded).alpha->value, 3.5f);
    EXPECT_FLOAT_EQ(loaded->x, 40.0f);

    // Saved without "shader": the generator's defaults.
    reset();
    nlohmann::json bare = saved;
    bare.erase("shader");
    sources().loadConfig({{"isofractal-json", bare}});
    loaded = std::dynamic_pointer_cast<ShaderSource>(sources().videoSourceForId("isofractal-json"));
    ASSERT_TRUE(loaded);
    EXPECT_FLOAT_EQ(isofractal(*loaded).alpha->value, 1.0f);
}

// These types have a null shader, yet drawing the settings, updating, saving and tearing down must
// all work. The frame is fully transparent and the JSON has no "shader" key. The name still
// depends on the type, as 45 shows.
TEST_F(GeneratorSourceTest, TypesWithoutAGeneratorAreGuardedEverywhere) {
    const std::pair<int, const char*> cases[] = {{27, "Select Shader"}, {45, "Glitch Audio"}, {76, "Select Shader"},
                                                 {99, "Select Shader"}, {-1, "Select Shader"}};
    for (const auto& [type, name] : cases) {
        const std::string id = "empty-" + std::to_string(type);
        auto source = addGenerator(type, id);
        ASSERT_TRUE(source) << type;
        EXPECT_FALSE(source->shader) << type;
        EXPECT_EQ(source->name(), name);
        EXPECT_FALSE(source->settings());
        source->drawSettings();
        sources().update();
        EXPECT_EQ(rgba(pixelsOf(source), 3, 3), (std::array<int, 4>{0, 0, 0, 0})) << type;
        const nlohmann::json saved = source->serialize();
        EXPECT_FALSE(saved.contains("shader"));
        // Teardown comes before removal, so both have to cope with the null shader.
        source->teardown();
        sources().removeVideoSource(id);
    }
}

// Unlike the types above, type 11 has a shader object, an EmptyShader, but it is left out of the
// saved configuration.
TEST_F(GeneratorSourceTest, ThePlaceholderGeneratorIsNeverSaved) {
    auto placeholder = addGenerator(11, "placeholder");
    ASSERT_TRUE(std::dynamic_pointer_cast<EmptyShader>(placeholder->shader));
    EXPECT_EQ(placeholder->name(), "Select Shader");
    sources().update();
    // With nothing to save the configuration is null, not an empty object.
    EXPECT_TRUE(sources().config().is_null());
    addGenerator(ShaderSourceTypeIsoFract, "kept");
    const nlohmann::json saved = sources().config();
    EXPECT_EQ(keysOf(saved), (std::vector<std::string>{"kept"}));
}

// The new source takes over the id, the position and the cable into the downstream node, while the
// old one ends with no cables. A link left on the old source would keep a replaced node in the
// graph.
TEST_F(GeneratorSourceTest, ReplacingKeepsIdPositionAndCables) {
    auto old = addGenerator(11, "replaced");
    old->x = 15.0f;
    old->y = 25.0f;
    auto downstream = ShaderChainerService::getInstance()->addShaderByType(ShaderTypeFeedback);
    ASSERT_TRUE(downstream);
    ShaderChainerService::getInstance()->makeConnection(old, downstream, 1, 0, 0, false);

    auto replacement = sources().replaceShaderSource(old, ShaderSourceTypeIsoFract);
    ASSERT_TRUE(replacement);
    EXPECT_EQ(sources().videoSourceForId("replaced"), replacement);
    EXPECT_EQ(replacement->name(), "Isofractal");
    EXPECT_FLOAT_EQ(replacement->x, 15.0f);
    EXPECT_FLOAT_EQ(replacement->y, 25.0f);
    // The count is checked first because indexing a map with an absent key would insert an empty
    // entry, and the next line would then follow a null pointer.
    ASSERT_EQ(downstream->inputs.count(0), 1u);
    EXPECT_EQ(downstream->inputs[0]->start, replacement);
    EXPECT_TRUE(old->inputs.empty() && old->outputs.empty());
}

// Pasting makes a new source with a new id but the same values, both the generator's (beta) and
// the source's own (width, x).
TEST_F(GeneratorSourceTest, APastedGeneratorKeepsItsValues) {
    auto original = addGenerator(ShaderSourceTypeIsoFract, "original");
    isofractal(*original).beta->setValue(-1.25f);
    original->videoSourceSettings->width->setValue(640.0f);
    original->x = 10.0f;
    auto& history = CommandService::getInstance();
    history.copyConnectables({original});
    auto pasted = ShaderChainerService::getInstance()->pasteConnectables(history.copiedConnectables());
    ASSERT_EQ(pasted.size(), 1u);
    auto copy = std::dynamic_pointer_cast<ShaderSource>(pasted[0]);
    ASSERT_TRUE(copy && copy->shader);
    EXPECT_NE(copy->id(), original->id());
    EXPECT_EQ(sources().videoSourceForId(copy->id()), copy);
    EXPECT_FLOAT_EQ(isofractal(*copy).beta->value, -1.25f);
    EXPECT_FLOAT_EQ(copy->videoSourceSettings->width->value, 640.0f);
    EXPECT_FLOAT_EQ(copy->x, 10.0f);
    // Independent parameters: editing the copy leaves the original alone.
    isofractal(*copy).beta->setValue(0.5f);
    EXPECT_FLOAT_EQ(isofractal(*original).beta->value, -1.25f);
    EXPECT_NE(isofractal(*copy).beta->paramId, isofractal(*original).beta->paramId);
}

// Redo must register the same object that undo took away, not an equal new one; the comparison is
// between pointers. Anything else that holds the source then stays valid.
TEST_F(GeneratorSourceTest, AddCommandsPutBackTheSameSource) {
    auto& history = CommandService::getInstance();
    auto added = history.addShaderVideoSource(ShaderSourceTypeIsoFract);
    ASSERT_TRUE(added);
    const std::string id = added->id();
    EXPECT_EQ(sources().videoSourceForId(id), added);
    history.undo();
    EXPECT_FALSE(sources().videoSourceForId(id));
    history.redo();
    EXPECT_EQ(sources().videoSourceForId(id), added);

    auto text = history.addTextVideoSource("Words");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->name(), "Words");
    auto icon = history.addIconVideoSource("anything");
    ASSERT_TRUE(icon);
    // The name passed in is not used: an icon source is called "Icon" whatever is asked for.
    EXPECT_EQ(icon->name(), "Icon");
    // The redone generator, the text and the icon make three; the undo and redo left no duplicate
    // behind.
    EXPECT_EQ(sources().allVideoSources().size(), 3u);
}

}  // namespace
