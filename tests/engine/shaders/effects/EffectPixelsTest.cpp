// Effects to the pixel: Mix at its ends and middle, Mirror's modes, Tile's repeat, Triple's
// original on top, Background under the transparent band, the two-input kinds with slot 1 empty,
// fed by a node without output and connected; library pictures chosen through the parameter;
// live editing; the optional chains of nodes and sources; and a contact sheet of every kind.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>

#include "engine/graph/ShaderChainerService.h"
#include "engine/nodes/ScratchFrames.h"
#include "engine/shaders/effects/TextureLibrary.h"
#include "engine/sources/OptionalSourceShaders.h"
#include "tests/engine/shaders/effects/EffectTestSupport.h"
#include "platform/kit/ofUtils.h"
#include "tests/support/ContactSheet.h"

namespace {

using namespace fxtest;

using Rgba = std::array<int, 4>;

class EffectPixelsTest : public EffectTest {
protected:
    ofPixels shadeEffect(Shader& shader) { return render(shader, 1.0f); }

    // A node whose output is a solid colour.
    std::shared_ptr<Shader> solidNode(int r, int g, int b) {
        auto node = makeEffect(1);
        node->output = std::make_shared<ofFbo>();
        node->output->allocate(Width, Height, GL_RGBA);
        fillColor(*node->output, r, g, b, 255);
        return node;
    }
};

TEST_F(EffectPixelsTest, MixWeighsItsTwoInputsByTheAmount) {
    auto mix = makeEffect(11);
    connectSecond(solidNode(0, 0, 250), mix);
    const int y = 20;
    for (int x : {5, 100, 300}) {
        const Rgba in = rgba(picture, x, y);
        parameterOf(*mix, "Mix Amount")->setValue(0.0f);
        EXPECT_EQ(rgba(shadeEffect(*mix), x, y), in);
        parameterOf(*mix, "Mix Amount")->setValue(1.0f);
        EXPECT_EQ(rgba(shadeEffect(*mix), x, y), (Rgba{0, 0, 250, 255}));
        parameterOf(*mix, "Mix Amount")->setValue(0.5f);
        const Rgba half{in[0] / 2, in[1] / 2, (in[2] + 250) / 2, 255};
        EXPECT_TRUE(near(rgba(shadeEffect(*mix), x, y), half, 1)) << x;
    }
}

// Retro Blur's default "Amount" (0.01) softens the one-pixel white grid visibly.
TEST_F(EffectPixelsTest, RetroBlurAtItsDefaultAmountSoftensTheGrid) {
    auto blur = makeEffect(2);
    ASSERT_FLOAT_EQ(parameterOf(*blur, "Amount")->value, 0.01f);
    const ofPixels out = shadeEffect(*blur);
    ASSERT_EQ(luminance(rgba(picture, 80, 20)), 255);
    EXPECT_LT(luminance(rgba(out, 80, 20)), 200) << "the grid line stays sharp";
    EXPECT_GT(luminance(rgba(out, 82, 20)), luminance(rgba(picture, 82, 20)) + 10) << "nothing spreads beside it";
}

TEST_F(EffectPixelsTest, TwoInputKindsWithoutAUsableSecondInput) {
    for (int type : {11, 71}) {
        SCOPED_TRACE(type);
        auto node = makeEffect(type);
        parameterOf(*node, type == 11 ? "Mix Amount" : "Blend")->setValue(1.0f);
        const ofPixels empty = shadeEffect(*node);
        // A node whose output was never allocated counts as no input.
        auto unallocated = makeEffect(1);
        unallocated->output = std::make_shared<ofFbo>();
        connectSecond(unallocated, node);
        EXPECT_EQ(node->inputs.count(1), 1u);
        const ofPixels fedNothing = shadeEffect(*node);
        EXPECT_EQ(largestDifference(empty, fedNothing), 0);
        if (type == 11) {
            // Mix draws its first input as it is: opaque pixels unchanged, the band transparent.
            EXPECT_EQ(largestDifference(empty, picture), 0);
        }
        connectSecond(solidNode(0, 0, 250), node);
        EXPECT_GT(largestDifference(empty, shadeEffect(*node)), 40) << "connecting slot 1 changed nothing";
    }
}

TEST_F(EffectPixelsTest, MirrorModesReflectTheHalvesTheySay) {
    auto mirror = makeEffect(5);
    auto type = parameterOf(*mirror, "Mirror Type");
    auto keptHalf = [&](const ofPixels& out, bool alongX) {
        // One half is the input itself, the other its reflection.
        bool firstKept = true, secondKept = true;
        for (int a = 0; a < (alongX ? Width : Height) / 2; a += 7)
            for (int b = 0; b < (alongX ? Height : Width); b += 11) {
                const int x = alongX ? a : b, y = alongX ? b : a;
                const int fx = alongX ? Width - 1 - a : b, fy = alongX ? b : Height - 1 - a;
                firstKept = firstKept && rgba(out, x, y) == rgba(picture, x, y) && rgba(out, fx, fy) == rgba(picture, x, y);
                secondKept = secondKept && rgba(out, fx, fy) == rgba(picture, fx, fy) && rgba(out, x, y) == rgba(picture, fx, fy);
            }
        return firstKept || secondKept;
    };
    type->setIntValue(2);  // X only
    EXPECT_TRUE(keptHalf(shadeEffect(*mirror), true));
    type->setIntValue(3);  // Y only
    EXPECT_TRUE(keptHalf(shadeEffect(*mirror), false));
    type->setIntValue(0);  // both, locked
    const ofPixels both = shadeEffect(*mirror);
    for (int x : {4, 77, 150})
        for (int y : {3, 44, 80}) {
            EXPECT_EQ(rgba(both, x, y), rgba(both, Width - 1 - x, y));
            EXPECT_EQ(rgba(both, x, y), rgba(both, x, Height - 1 - y));
        }
    // An offset moves the fold.
    parameterOf(*mirror, "Offset X")->setValue(0.5f);
    EXPECT_GT(largestDifference(both, shadeEffect(*mirror)), 40);
}

TEST_F(EffectPixelsTest, TileRepeatsThePicture) {
    auto tile = makeEffect(10);
    parameterOf(*tile, "repeat")->setValue(2.0f);
    parameterOf(*tile, "spacing")->setValue(0.0f);
    parameterOf(*tile, "mirror")->setBoolValue(false);
    const ofPixels out = shadeEffect(*tile);
    for (int x : {3, 60, 150})
        for (int y : {5, 40, 85}) {
            EXPECT_EQ(rgba(out, x, y), rgba(out, x + Width / 2, y));
            EXPECT_EQ(rgba(out, x, y), rgba(out, x, y + Height / 2));
        }
    // The input's texture keeps repeating for later readers.
    GLint wrap = 0;
    glBindTexture(GL_TEXTURE_2D, input->getTexture().getId());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(wrap, GL_REPEAT);
}

TEST_F(EffectPixelsTest, TripleShowsTheOriginalOnTopWhileAsked) {
    auto triple = makeEffect(56);
    parameterOf(*triple, "Show Original")->setBoolValue(false);
    const ofPixels shaded = shadeEffect(*triple);
    parameterOf(*triple, "Show Original")->setBoolValue(true);
    const ofPixels shown = shadeEffect(*triple);
    for (int x : {10, 170, 310})
        for (int y : {5, 60, 170}) EXPECT_EQ(rgba(shown, x, y), rgba(picture, x, y)) << x << "," << y;
    // Under the transparent band the shaded result stays.
    const int band = bandTop(Height) + 3;
    for (int x : {10, 170, 310}) EXPECT_EQ(rgba(shown, x, band), rgba(shaded, x, band));
}

TEST_F(EffectPixelsTest, BackgroundFillsTheBandAndKeepsThePicture) {
    auto background = makeEffect(124);
    parameterOf(*background, "Color")->setColor({0.0f, 1.0f, 0.0f, 1.0f});
    const ofPixels out = shadeEffect(*background);
    for (int x : {0, 99, 319}) {
        EXPECT_EQ(rgba(out, x, bandTop(Height)), (Rgba{0, 255, 0, 255}));
        EXPECT_EQ(rgba(out, x, bandBottom(Height) - 1), (Rgba{0, 255, 0, 255}));
        EXPECT_EQ(rgba(out, x, bandTop(Height) - 1), rgba(picture, x, bandTop(Height) - 1));
        EXPECT_EQ(rgba(out, x, 7), rgba(picture, x, 7));
    }
}

TEST_F(EffectPixelsTest, DiffusionLeavesTheCanvasTransparent) {
    auto diffusion = makeEffect(149);
    EXPECT_TRUE(diffusion->shader.isLoaded());
    const ofPixels out = shadeEffect(*diffusion);
    EXPECT_EQ(rgba(out, 50, 50), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(gentest::spread(out), 0);
}

// ---- Library pictures ----

TEST_F(EffectPixelsTest, LibraryPicturesFollowTheParameterFromAnySide) {
    auto* library = TextureLibrary::getInstance();
    const auto names = library->textureNames();
    ASSERT_FALSE(names.empty());
    const auto indexOf = [&](const std::string& name) {
        return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    };
    // A name past the first: index 0 (value 0) chooses none.
    ASSERT_GT(indexOf("Rust"), 0);
    ASSERT_LT(indexOf("Rust"), static_cast<int>(names.size()));

    struct Case {
        int type;
        const char* parameter;
        const char* defaultName;  // nullptr: none at first
        int offset;               // Gameboy's list starts with "No Texture"
    };
    for (const Case& c : {Case{95, "Texture", "Gravel Path", 0}, Case{94, "texture", "bark1", 0},
                          Case{54, "Texture", nullptr, 1}}) {
        SCOPED_TRACE(c.type);
        auto node = makeEffect(c.type);
        auto* table = dynamic_cast<TableShader*>(node.get());
        ASSERT_TRUE(table);
        auto texture = parameterOf(*node, c.parameter);
        EXPECT_EQ(texture->getOptions().size(), names.size() + static_cast<size_t>(c.offset));
        if (c.defaultName) {
            ASSERT_TRUE(table->libraryPicture());
            EXPECT_EQ(table->libraryPicture()->name, c.defaultName);
        } else {
            EXPECT_FALSE(table->libraryPicture());
        }
        const ofPixels first = shadeEffect(*node);

        // Through the bridge or the inspector: a changed value chooses again at the next pass.
        texture->setIntValue(indexOf("Rust") + c.offset);
        const ofPixels rust = shadeEffect(*node);
        ASSERT_TRUE(table->libraryPicture());
        EXPECT_EQ(table->libraryPicture()->name, "Rust");
        EXPECT_EQ(uniformInt(*node, "tex2"), 8);
        if (!c.defaultName) {
            EXPECT_GT(largestDifference(first, rust), 0) << "the picture never reached the program";
        }

        // Out of range or 0: none.
        texture->setIntValue(100000);
        shadeEffect(*node);
        EXPECT_FALSE(table->libraryPicture());
        texture->setIntValue(-3);
        shadeEffect(*node);
        EXPECT_FALSE(table->libraryPicture());
        texture->setValue(0.0f);
        shadeEffect(*node);
        EXPECT_FALSE(table->libraryPicture());

        // A loaded document's choice is bound from the start (Gameboy's "Texture" is not saved).
        if (!c.defaultName) continue;
        texture->setIntValue(indexOf("bark1") + c.offset);
        const nlohmann::json saved = node->serialize();
        auto reopened = ShaderChainerService::getInstance()->makeShader(c.type, "reopened", saved);
        auto* reopenedTable = dynamic_cast<TableShader*>(reopened.get());
        ASSERT_TRUE(reopenedTable && reopenedTable->libraryPicture());
        EXPECT_EQ(reopenedTable->libraryPicture()->name, "bark1");
    }
}

// ---- Live editing ----

TEST_F(EffectPixelsTest, LiveEditingShowsTheFileEditsAndReverts) {
    for (int type : {1, 2, 125}) {
        SCOPED_TRACE(type);
        auto node = makeEffect(type);
        if (type == 1) parameterOf(*node, "Hue")->setValue(0.3f);
        const std::string path = ofToDataPath("shaders/" + node->shaderFileName() + ".frag", true);
        std::ifstream file(path);
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(text.empty()) << path;
        EXPECT_EQ(node->fragmentSource(), text);
        const ofPixels before = shadeEffect(*node);
        ASSERT_TRUE(node->setFragmentSource(
            "#version 150\nin vec2 coord;\nout vec4 outputColor;\nvoid main() { outputColor = vec4(1.0, 0.0, 0.0, 1.0); }\n"))
            << node->compileErrorLog;
        EXPECT_EQ(rgba(shadeEffect(*node), 33, 33), (Rgba{255, 0, 0, 255}));
        node->revertSource();
        EXPECT_TRUE(node->shader.isLoaded());
        EXPECT_EQ(node->fragmentSource(), text);
        EXPECT_EQ(largestDifference(before, shadeEffect(*node)), 0);
    }
}

// ---- Optional chains ----

TEST_F(EffectPixelsTest, ASourceChainRunsHSBThenMirror) {
    std::vector<std::shared_ptr<Shader>> chain;
    createSourceOptionalShaders(chain);
    std::shared_ptr<Shader> hsb, mirror;
    for (const auto& effect : chain) {
        if (effect->type() == 1) hsb = effect;
        if (effect->type() == 5) mirror = effect;
    }
    ASSERT_TRUE(hsb && mirror);
    parameterOf(*hsb, "Hue")->setValue(0.5f);
    parameterOf(*mirror, "Mirror Type")->setIntValue(2);
    hsb->optionalEnabled = mirror->optionalEnabled = true;

    // The same two passes by hand, in order (an effect loads its program once it is switched on).
    hsb->prepareForUse();
    mirror->prepareForUse();
    auto step = std::make_shared<ofFbo>();
    step->allocate(Width, Height, GL_RGBA);
    fillColor(*step, 0, 0, 0, 0);
    hsb->shade(input, step);
    auto expected = std::make_shared<ofFbo>();
    expected->allocate(Width, Height, GL_RGBA);
    fillColor(*expected, 0, 0, 0, 0);
    mirror->shade(step, expected);

    runSourceOptionalShaders(chain, input);
    const ofPixels out = read(*input);
    EXPECT_LE(largestDifference(out, read(*expected)), 1);
    EXPECT_GT(largestDifference(out, picture), 40);
    EXPECT_EQ(rgba(out, 10, 10), rgba(out, Width - 11, 10));
}

TEST_F(EffectPixelsTest, ANodeChainHoldsEveryBuiltKindAndRunsBackgroundAndDarken) {
    auto node = makeEffect(1);
    node->createOptionalShaders();
    std::vector<int> types;
    for (const auto& effect : node->optionalShaders) types.push_back(effect->type());
    std::vector<int> built;
    for (int type : OptionalShaderTypes)
        if (ShaderChainerService::getInstance()->canMakeShader(type)) built.push_back(type);
    EXPECT_EQ(types, built);
    for (int type : {1, 124, 5, 172, 173}) EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << type;

    node->output = input;
    for (const auto& effect : node->optionalShaders) {
        if (effect->type() == 124) {
            parameterOf(*effect, "Color")->setColor({1.0f, 1.0f, 1.0f, 1.0f});
            effect->optionalEnabled = true;
        }
        if (effect->type() == 173) {
            parameterOf(*effect, "Amount")->setValue(1.0f);
            effect->optionalEnabled = true;
        }
    }
    node->runOptionalShaders();
    const ofPixels out = read(*input);
    // The band is filled with white, then darkened like the rest.
    const Rgba band = rgba(out, 100, bandTop(Height) + 2);
    EXPECT_EQ(band[3], 255);
    EXPECT_LT(band[0], 250);
    EXPECT_LT(rgba(out, 300, 5)[0], rgba(picture, 300, 5)[0]);
}

// A pass that tiles its picture sets its frames to repeat at the edges (Plasma draws a generator's
// canvas so); the pool hands the frame to the next pass clamped again, as a new frame is, so that
// what a blur or a scaled copy reads at the edges does not follow the passes before it.
TEST_F(EffectPixelsTest, AScratchFrameComesClampedAtItsEdgesWhateverThePassBeforeSet) {
    auto& pool = ScratchFrames::shared();
    pool.freeUnused();
    const auto wrapOf = [](const ofFbo& frame) {
        GLint s = 0, t = 0;
        glBindTexture(GL_TEXTURE_2D, frame.getTexture().getId());
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &t);
        glBindTexture(GL_TEXTURE_2D, 0);
        return std::make_pair(s, t);
    };
    ofFbo* first = nullptr;
    {
        auto frame = pool.take(Width, Height);
        ASSERT_TRUE(frame);
        first = frame.get();
        frame->getTexture().setTextureWrap(GL_REPEAT, GL_REPEAT);
    }
    auto again = pool.take(Width, Height);
    ASSERT_EQ(again.get(), first) << "the pool made a new frame";
    EXPECT_EQ(wrapOf(*again), std::make_pair(GLint(GL_CLAMP_TO_EDGE), GLint(GL_CLAMP_TO_EDGE)));
    EXPECT_EQ(again->getTexture().getTextureData().wrapModeHorizontal, GL_CLAMP_TO_EDGE);
    again.reset();
    pool.freeUnused();
}

// A node holds one frame of its own, its output; its optional effects load their programs only
// while switched on and draw through scratch frames of the pool. Switched off again, they give
// their programs back at once and the frames go at the end of the next tick, and the node's
// picture is as it was.
TEST_F(EffectPixelsTest, OptionalEffectsHoldProgramsAndFramesOnlyWhileSwitchedOn) {
    auto node = makeEffect(173);
    node->createOptionalShaders();
    auto& pool = ScratchFrames::shared();
    pool.freeUnused();  // what the catalogue's previews drew through
    const auto loaded = [&] {
        int count = 0;
        for (const auto& effect : node->optionalShaders) count += effect->shader.isLoaded() ? 1 : 0;
        return count;
    };
    EXPECT_EQ(loaded(), 0);
    const auto empty = ofkit::liveTextures();
    node->allocateFbos(Width, Height);
    const auto allocated = ofkit::liveTextures();
    EXPECT_EQ(allocated.textures - empty.textures, 1);
    EXPECT_EQ(allocated.bytes - empty.bytes, static_cast<long long>(Width) * Height * 4);

    const auto drawn = [&] {
        fill(*node->output, picture);
        node->runOptionalShaders();
        return read(*node->output);
    };
    EXPECT_EQ(largestDifference(drawn(), picture), 0);
    EXPECT_EQ(pool.size(), 0u) << "no scratch frame while every effect is off";
    for (const auto& effect : node->optionalShaders) effect->setOptionalEnabled(true);
    drawn();
    for (const auto& effect : node->optionalShaders)
        EXPECT_TRUE(effect->shader.isLoaded() || effect->drawsWithoutProgram()) << effect->name();
    EXPECT_GE(pool.size(), 1u);

    for (const auto& effect : node->optionalShaders) effect->setOptionalEnabled(false);
    EXPECT_EQ(loaded(), 0);
    EXPECT_EQ(largestDifference(drawn(), picture), 0);
    pool.endTick();
    pool.endTick();
    EXPECT_EQ(pool.size(), 0u);
    EXPECT_EQ(ofkit::liveTextures().textures, allocated.textures);
    EXPECT_EQ(ofkit::liveTextures().bytes, allocated.bytes);
}

TEST_F(EffectPixelsTest, SavedChainsComeBackByTypeWhateverTheirOrder) {
    auto node = makeEffect(173);
    node->createOptionalShaders();
    std::shared_ptr<Shader> hsb, mirror;
    for (const auto& effect : node->optionalShaders) {
        if (effect->type() == 1) hsb = effect;
        if (effect->type() == 5) mirror = effect;
    }
    ASSERT_TRUE(hsb && mirror);
    hsb->optionalEnabled = true;
    parameterOf(*hsb, "Hue")->setValue(0.375f);
    parameterOf(*mirror, "Mirror Type")->setIntValue(3);
    nlohmann::json saved = node->serialize();
    ASSERT_TRUE(saved["optionalShaders"].is_array());

    // Reversed, with a kind this build does not know in front: each element still finds its kind.
    nlohmann::json shuffled = saved;
    auto& list = shuffled["optionalShaders"];
    std::reverse(list.begin(), list.end());
    list.insert(list.begin(), nlohmann::json{{"type", 9999}, {"enabled", true}});
    for (const nlohmann::json& document : {saved, shuffled}) {
        auto reopened = makeEffect(173);
        reopened->createOptionalShaders();
        reopened->loadOptionalShaders(document);
        for (const auto& effect : reopened->optionalShaders) {
            SCOPED_TRACE(effect->type());
            EXPECT_EQ(effect->optionalEnabled, effect->type() == 1);
            if (effect->type() == 1) {
                EXPECT_FLOAT_EQ(parameterOf(*effect, "Hue")->value, 0.375f);
            }
            if (effect->type() == 5) {
                EXPECT_EQ(parameterOf(*effect, "Mirror Type")->intValue, 3);
            }
        }
    }
}

// ---- Contact sheet ----

// Every kind on the test picture, labelled: effect_contact_sheet.png beside the test program. Kinds
// that move or paste over time are shown after a few frames of the test clock.
TEST_F(EffectPixelsTest, ContactSheetOfEveryKind) {
    auto second = solidNode(30, 60, 220);
    // The test picture as a node's output, for the kinds that take every input through a cable.
    auto first = makeEffect(1);
    first->output = input;
    // The mixers, masks and Feedback, whose pixels their own tests check, complete the sheet, each
    // fed and set the way it shows what it does.
    struct Other {
        int type;
        std::function<void(const std::shared_ptr<Shader>&)> prepare;
    };
    auto withSecond = [&](const std::shared_ptr<Shader>& node) { connectSecond(second, node); };
    auto withBoth = [&](const std::shared_ptr<Shader>& node) {
        connectSecond(first, node, 0);
        connectSecond(second, node);
    };
    const Other others[] = {
        {7, nullptr},
        {80, withSecond},
        {74, [&](const std::shared_ptr<Shader>& node) {
             withBoth(node);
             render(*node, 3.0f);  // balances the two shares at one half
         }},
        {78, [&](const std::shared_ptr<Shader>& node) {
             withBoth(node);
             parameterOf(*node, "Rotation")->setValue(45.0f);
         }},
        {76, [&](const std::shared_ptr<Shader>& node) {
             ofSetElapsedTimeForTesting(0);
             withBoth(node);
             render(*node, 3.0f);
             ofSetElapsedTimeForTesting(4.5);  // halfway through the crossfade to the second
         }},
        {156, [&](const std::shared_ptr<Shader>& node) {
             withSecond(node);
             for (const auto& [name, value] : {std::pair{"X", 0.7f}, {"Y", 0.35f}, {"Scale", 0.4f}, {"Rotation", 0.5f}})
                 parameterOf(*node, name)->setValue(value);
         }},
        {151, withSecond},
        {40, withSecond},
        {63, nullptr},
        {45, [&](const std::shared_ptr<Shader>& node) {  // keeps the reddish right-hand side
             parameterOf(*node, "Color")->setColor({0.9f, 0.25f, 0.35f, 1.0f});
             parameterOf(*node, "Tolerance")->setValue(0.35f);
         }},
    };
    const int cells = static_cast<int>(Effects.size() + ClassKinds.size() + std::size(others)) + 1;
    // The sheet reads the editor fonts, among them the one Windows draws its texts with.
    veloran::test::ContactSheet sheet(cells, 1, 6, 240, 135);
    sheet.place(0, 0, input->getTexture());
    sheet.label(0, "input");
    int cell = 1;
    for (const Effect& e : Effects) {
        auto node = makeEffect(e.type);
        if (e.inputs == 2) connectSecond(second, node);
        for (const auto& [name, value] : e.settings) parameterOf(*node, name)->setValue(value);
        render(*node, 3.0f);
        sheet.place(cell, 0, canvas->getTexture());
        sheet.label(cell++, std::to_string(e.type) + " " + e.name);
    }
    ofSeedRandom(1);
    for (const ClassKind& k : ClassKinds) {
        auto node = makeEffect(k.type);
        ASSERT_TRUE(node) << k.name;
        if (k.inputs == 2) connectSecond(second, node);
        for (const auto& [name, value] : k.sheetSettings) parameterOf(*node, name)->setValue(value);
        // Twelve frames a quarter second apart on the kit's clock; the canvas is cleared before each.
        for (int frame = 0; frame < 12; ++frame) {
            ofSetElapsedTimeForTesting(frame * 0.25);
            render(*node, 3.0f + frame * 0.25f);
        }
        sheet.place(cell, 0, canvas->getTexture());
        sheet.label(cell++, std::to_string(k.type) + " " + k.name);
    }
    for (const Other& other : others) {
        auto node = makeEffect(other.type);
        ASSERT_TRUE(node) << other.type;
        node->output = std::make_shared<ofFbo>();
        node->output->allocate(Width, Height, GL_RGBA);
        if (other.prepare) other.prepare(node);
        render(*node, 3.0f);
        sheet.place(cell, 0, canvas->getTexture());
        sheet.label(cell++, std::to_string(other.type) + " " + node->name());
    }
    ofReleaseElapsedTimeForTesting();
    EXPECT_FALSE(sheet.save("effect_contact_sheet.png").empty());
}

}  // namespace
