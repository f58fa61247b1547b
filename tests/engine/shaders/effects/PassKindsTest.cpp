// The effect kinds written as classes: each built as the catalogue names it, its programs using
// every uniform it sets; Blur's two passes; VHS across a change of input size; Paint accumulating
// and restarting; Crosshatch's library picture, chosen through its parameter or missing.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/shaders/effects/PassShaders.h"
#include "engine/shaders/effects/TextureLibrary.h"
#include "platform/kit/ofUtils.h"
#include "tests/engine/shaders/effects/EffectTestSupport.h"

namespace {

using namespace fxtest;
using Rgba = std::array<int, 4>;

class PassKindsTest : public EffectTest {
protected:
    // Opaque black with a white square of `size` at (x, y), w x h.
    static void squareAt(ofFbo& fbo, float x, float y, float size = 20) {
        fbo.begin();
        ofClear(0, 0, 0, 255);
        ofSetColor(255);
        ofDrawRectangle(x, y, size, size);
        fbo.end();
    }
    static std::shared_ptr<ofFbo> frameOf(int w, int h) {
        auto fbo = std::make_shared<ofFbo>();
        fbo->allocate(w, h, GL_RGBA);
        return fbo;
    }
};

std::set<std::string> activeNames(GLuint program) {
    std::set<std::string> names;
    for (const auto& entry : gentest::activeUniforms(program)) names.insert(entry.first);
    return names;
}

TEST_F(PassKindsTest, TheFactoryBuildsEveryClassKindAndItsProgramsUseWhatTheyAreSent) {
    for (const ClassKind& k : ClassKinds) {
        SCOPED_TRACE(k.name);
        auto node = makeEffect(k.type);
        ASSERT_TRUE(node);
        EXPECT_FALSE(dynamic_cast<TableShader*>(node.get()));
        EXPECT_EQ(node->type(), k.type);
        EXPECT_EQ(node->name(), k.name);
        const bool drawn = std::string(k.stem).empty();
        EXPECT_EQ(node->drawsWithoutProgram(), drawn);
        // A kind drawn with the kit keeps its display name as its file name.
        EXPECT_EQ(node->shaderFileName(), drawn ? std::string(k.name) : k.stem);
        EXPECT_EQ(node->inputCount(), k.inputs);
        if (drawn) {
            EXPECT_FALSE(node->shader.isLoaded());
            continue;
        }
        ASSERT_TRUE(node->shader.isLoaded()) << k.stem << " did not link";
        EXPECT_EQ(activeNames(node->shader.getProgram()), k.uniforms);
        if (auto* vhs = dynamic_cast<VHSShader*>(node.get())) {
            ASSERT_TRUE(vhs->secondPassShader.isLoaded());
            EXPECT_EQ(activeNames(vhs->secondPassShader.getProgram()), k.secondProgramUniforms);
        }
    }
}

// ---- Blur ----------------------------------------------------------------------------------------

TEST_F(PassKindsTest, BlurSpreadsAOnePixelLineAcrossAndAlong) {
    auto node = makeEffect(101);
    // A white upright line at x = 100 and a level one at y = 50 on transparent black.
    input->begin();
    ofClear(0, 0, 0, 0);
    ofSetColor(255);
    ofDrawRectangle(100, 0, 1, Height);
    ofDrawRectangle(0, 50, Width, 1);
    input->end();
    parameterOf(*node, "Amount")->setValue(6.0f);
    const ofPixels out = render(*node, 1.0f);
    // The upright line spreads sideways, the level one up and down; both fade with distance.
    for (int d : {1, 3}) {
        EXPECT_GT(rgba(out, 100 + d, 150)[0], 0) << d;
        EXPECT_GT(rgba(out, 100 - d, 150)[0], 0) << d;
        EXPECT_GT(rgba(out, 250, 50 + d)[0], 0) << d;
        EXPECT_GT(rgba(out, 250, 50 - d)[0], 0) << d;
    }
    EXPECT_GT(rgba(out, 101, 150)[3], rgba(out, 104, 150)[3]);
    EXPECT_LT(rgba(out, 100, 150)[3], 255);
    EXPECT_EQ(rgba(out, 130, 150), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(rgba(out, 250, 90), (Rgba{0, 0, 0, 0}));
    // Amount 0 passes the picture through both passes unchanged.
    parameterOf(*node, "Amount")->setValue(0.0f);
    EXPECT_EQ(largestDifference(render(*node, 1.0f), read(*input)), 0);
}

// A program that shows the uniforms of each pass: the first pass writes its own, the second shows
// the first's result on the left and its own on the right.
constexpr const char* PassProbe = R"(#version 150
uniform sampler2D tex;
uniform float amount;
uniform float brightness;
uniform float time;
uniform vec2 dimensions;
uniform int direction;
in vec2 coord;
out vec4 outputColor;
void main() {
    vec4 own = coord.y < 0.5 ? vec4(amount / 100.0, brightness / 2.0, time / 10.0, 1.0)
                             : vec4(dimensions.x / 1000.0, dimensions.y / 1000.0, float(direction), 1.0);
    outputColor = direction == 1 && coord.x < 0.5 ? texture(tex, coord) : own;
}
)";

TEST_F(PassKindsTest, BlurRunsBothPassesWithTheSameParametersAndTheirOwnDirection) {
    auto node = makeEffect(101);
    ASSERT_TRUE(node->setFragmentSource(PassProbe)) << node->compileErrorLog;
    parameterOf(*node, "Amount")->setValue(40.0f);
    parameterOf(*node, "Brightness")->setValue(1.2f);
    const ofPixels out = render(*node, 5.0f);
    const auto byte = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
    const Rgba parameters{byte(0.4f), byte(0.6f), byte(0.5f), 255};
    const Rgba first{byte(0.32f), byte(0.18f), 0, 255}, second{byte(0.32f), byte(0.18f), 255, 255};
    for (int x : {40, 280}) {
        SCOPED_TRACE(x);
        EXPECT_LE(std::abs(rgba(out, x, 40)[0] - parameters[0]), 1);
        EXPECT_LE(std::abs(rgba(out, x, 40)[1] - parameters[1]), 1);
        EXPECT_LE(std::abs(rgba(out, x, 40)[2] - parameters[2]), 1);
    }
    EXPECT_LE(std::abs(rgba(out, 40, 140)[0] - first[0]), 1);
    EXPECT_LE(std::abs(rgba(out, 40, 140)[1] - first[1]), 1);
    EXPECT_EQ(rgba(out, 40, 140)[2], first[2]);
    EXPECT_EQ(rgba(out, 280, 140)[2], second[2]);
    EXPECT_EQ(uniformInt(*node, "direction"), 1);
    EXPECT_EQ(uniformInt(*node, "tex"), 4);
}

// ---- VHS -----------------------------------------------------------------------------------------

TEST_F(PassKindsTest, VHSFollowsAChangeOfInputSize) {
    auto node = makeEffect(60);
    auto* vhs = dynamic_cast<VHSShader*>(node.get());
    ASSERT_TRUE(vhs);
    render(*node, 2.0f);

    // Twice the size: the whole picture goes through both passes, as a fresh node would draw it.
    auto big = frameOf(Width * 2, Height * 2);
    fill(*big, testPicture(Width * 2, Height * 2));
    auto shadeAt = [&](Shader& shader) {
        auto target = frameOf(Width * 2, Height * 2);
        fillColor(*target, 0, 0, 0, 0);
        time()->setValue(2.0f);
        shader.shade(big, target);
        return read(*target);
    };
    const ofPixels resized = shadeAt(*node);
    auto fresh = makeEffect(60);
    EXPECT_LE(largestDifference(resized, shadeAt(*fresh)), 1);
    EXPECT_GT(largestDifference(resized, testPicture(Width * 2, Height * 2)), 8) << "no tape faults";
    EXPECT_EQ(uniformFloats(*node, "dimensions", 2), (std::vector<float>{Width * 2.0f, Height * 2.0f}));
}

// ---- Paint ---------------------------------------------------------------------------------------

TEST_F(PassKindsTest, PaintAccumulatesAndRestartsOnClearAndOnANewSize) {
    auto node = makeEffect(55);
    auto* paint = dynamic_cast<PaintShader*>(node.get());
    ASSERT_TRUE(paint);
    EXPECT_TRUE(paint->clearRequested);
    const Rgba white{255, 255, 255, 255}, black{0, 0, 0, 255};
    squareAt(*input, 20, 20);
    ofPixels out = render(*node, 1.0f);
    EXPECT_FALSE(paint->clearRequested);
    EXPECT_EQ(rgba(out, 30, 30), white);
    EXPECT_EQ(rgba(out, 130, 30), black);
    // The square moves on; where it was stays painted.
    for (float x : {70.0f, 120.0f}) {
        squareAt(*input, x, 20);
        out = render(*node, 1.0f);
    }
    for (int x : {30, 80, 130}) EXPECT_EQ(rgba(out, x, 30), white) << x;
    EXPECT_EQ(rgba(out, 200, 30), black);
    EXPECT_EQ(rgba(out, 30, 100), black);

    // "Clear": the painting starts again from the input.
    paint->clearRequested = true;
    squareAt(*input, 200, 100);
    out = render(*node, 1.0f);
    EXPECT_EQ(rgba(out, 210, 110), white);
    for (int x : {30, 80, 130}) EXPECT_EQ(rgba(out, x, 30), black) << x;

    // A new input size restarts the painting on cleared buffers of that size.
    auto small = frameOf(160, 90);
    squareAt(*small, 10, 60);
    auto target = frameOf(160, 90);
    fillColor(*target, 0, 0, 0, 0);
    node->shade(small, target);
    out = read(*target);
    EXPECT_EQ(paint->paintFbo().getWidth(), 160);
    EXPECT_EQ(rgba(out, 20, 70), white);
    EXPECT_EQ(rgba(out, 30, 30), black);
    EXPECT_EQ(rgba(out, 130, 30), black);
    EXPECT_EQ(rgba(out, 150, 80), black);
}

// ---- Crosshatch ----------------------------------------------------------------------------------

TEST_F(PassKindsTest, CrosshatchBindsBark1AtFirstAndThenThePictureItsParameterChooses) {
    const auto names = TextureLibrary::getInstance()->textureNames();
    const auto rust = std::find(names.begin(), names.end(), "Rust");
    ASSERT_NE(rust, names.end());
    auto node = makeEffect(39);
    auto* table = dynamic_cast<TableShader*>(node.get());
    ASSERT_TRUE(table);
    EXPECT_EQ(parameterOf(*node, "texture")->getOptions(), names);
    ASSERT_TRUE(table->libraryPicture());
    EXPECT_EQ(table->libraryPicture()->name, "bark1");
    const ofPixels first = render(*node, 1.0f);
    EXPECT_EQ(uniformInt(*node, "rand"), 8);
    // The paper colour, in the order R, G, B.
    EXPECT_EQ(uniformFloats(*node, "paperBaseColor", 3), (std::vector<float>{0.95f, 0.95f, 0.92f}));

    // Chosen through the parameter (inspector, bridge, a loaded document): bound at the next pass.
    parameterOf(*node, "texture")->setIntValue(static_cast<int>(rust - names.begin()));
    const ofPixels second = render(*node, 1.0f);
    ASSERT_TRUE(table->libraryPicture());
    EXPECT_EQ(table->libraryPicture()->name, "Rust");
    EXPECT_GT(largestDifference(first, second), 0) << "the hatching ignores the picture";
    // Choice 0 is bark1 again, whatever name comes first.
    parameterOf(*node, "texture")->setIntValue(0);
    render(*node, 1.0f);
    ASSERT_TRUE(table->libraryPicture());
    EXPECT_EQ(table->libraryPicture()->name, "bark1");
}

// Needs a process whose library has not been read yet (ctest runs each test in its own).
TEST_F(PassKindsTest, CrosshatchWithAnEmptyLibraryDrawsWithoutAPicture) {
    if (TextureLibrary::getInstance()->isLoaded()) GTEST_SKIP() << "the library was read before this test";
    namespace fs = std::filesystem;
    const std::string savedRoot = ofGetDataPathRoot();
    const fs::path root = fs::temp_directory_path() / ("crosshatch-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "shaders" / "textures");
    fs::copy_file(ofToDataPath("shaders/Crosshatch.frag", true), root / "shaders" / "Crosshatch.frag");
    ofSetDataPathRoot(root.string() + "/");
    auto node = makeEffect(39);
    auto* table = dynamic_cast<TableShader*>(node.get());
    ASSERT_TRUE(table && node->shader.isLoaded());
    EXPECT_TRUE(TextureLibrary::getInstance()->textureNames().empty());
    EXPECT_TRUE(parameterOf(*node, "texture")->getOptions().empty());
    EXPECT_FALSE(table->libraryPicture());
    const ofPixels out = render(*node, 1.0f);
    ofSetDataPathRoot(savedRoot);
    fs::remove_all(root);
    // Paper with hatching and outlines: not blank.
    EXPECT_GT(gentest::spread(out), 40);
    EXPECT_EQ(rgba(out, 5, 5)[3], 255);
}

}  // namespace
