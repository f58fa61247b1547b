// The kinds drawn with the kit: Transform's placement by mode, centring, flips, background and an
// empty crop, also as a post-effect; Overlay's opacity byte; On Off; Rotate on the test clock;
// Circle Path and Bounce positions frame by frame; Snowfall's flakes on a small canvas; the
// Windows chrome to the pixel; Scrapbook on the seeded generator; and the optional chains, each
// effect switched on through the bridge.
#include <cmath>
#include <filesystem>
#include <numbers>

#include "engine/graph/ShaderChainerService.h"
#include "engine/persistence/FontService.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/shaders/effects/DrawnShaders.h"
#include "engine/shaders/effects/ScrapbookShader.h"
#include "engine/shaders/effects/WindowsShader.h"
#include "engine/sources/OptionalSourceShaders.h"
#include "platform/kit/ofUtils.h"
#include "tests/engine/shaders/effects/EffectTestSupport.h"

namespace {

using namespace fxtest;
using Rgba = std::array<int, 4>;

struct Box {
    int x0, y0, x1, y1;  // the covered pixels, x0..x1 and y0..y1 inclusive; x1 < x0 when none
    bool operator==(const Box&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "[" << b.x0 << ".." << b.x1 << " x " << b.y0 << ".." << b.y1 << "]";
}

// The pixels a rectangle (x, y, w, h) covers (pixel centres inside it), clipped to the picture.
Box covered(float x, float y, float w, float h, int width, int height) {
    const auto first = [](float a) { return static_cast<int>(std::ceil(a - 0.5f)); };
    return {std::max(0, first(x)), std::max(0, first(y)), std::min(width - 1, first(x + w) - 1),
            std::min(height - 1, first(y + h) - 1)};
}

// The bounding box of the pixels that pass the test.
template <class Test>
Box boxOf(const ofPixels& pixels, Test&& test) {
    const int w = static_cast<int>(pixels.getWidth()), h = static_cast<int>(pixels.getHeight());
    Box b{w, h, -1, -1};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (test(rgba(pixels, x, y))) b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
    return b;
}
Box opaqueBox(const ofPixels& pixels) {
    return boxOf(pixels, [](const Rgba& c) { return c[3] > 0; });
}

class DrawnKindsTest : public EffectTest {
protected:
    void TearDown() override {
        ofReleaseElapsedTimeForTesting();
        EffectTest::TearDown();
    }
    static std::shared_ptr<ofFbo> frameOf(int w, int h, const Rgba& c) {
        auto fbo = std::make_shared<ofFbo>();
        fbo->allocate(w, h, GL_RGBA);
        fillColor(*fbo, c[0], c[1], c[2], c[3]);
        return fbo;
    }
    std::shared_ptr<Shader> nodeShowing(const std::shared_ptr<ofFbo>& picture) {
        auto node = makeEffect(1);
        node->output = picture;
        return node;
    }
    // One shade of `frame` into a fresh transparent canvas of the size.
    static ofPixels shadeInto(Shader& node, const std::shared_ptr<ofFbo>& frame, int w, int h) {
        auto target = frameOf(w, h, {0, 0, 0, 0});
        node.shade(frame, target);
        return read(*target);
    }
};

// ---- Transform -----------------------------------------------------------------------------------

TEST_F(DrawnKindsTest, TransformPlacesTheCropByMode) {
    // A 2:1 input on a 16:9 canvas, each with its own aspect.
    auto frame = frameOf(200, 100, {30, 200, 60, 255});
    auto node = makeEffect(6);
    ASSERT_TRUE(node);
    struct Case {
        const char* what;
        int mode;
        float scale, x, y, minX, maxX;
        bool center, fromCenter;
        Box expected;
    };
    const Case cases[] = {
        {"standard at the corner", 0, 1, 0, 0, 0, 1, false, false, {0, 0, 199, 99}},
        {"standard at X, Y", 0, 1, 0.25f, 0.5f, 0, 1, false, false, {80, 90, 279, 179}},
        {"fill", 1, 0.5f, 0, 0, 0, 1, false, false, {80, 45, 239, 134}},
        {"fit, wider than the canvas", 2, 1, 0, 0, 0, 1, false, false, {0, 10, 319, 169}},
        {"fit at half", 2, 0.5f, 0, 0, 0, 1, false, false, {80, 50, 239, 129}},
        {"fill + aspect at half", 3, 0.5f, 0, 0, 0, 1, false, false, {70, 45, 249, 134}},
        {"centred, scale 2 from the corner", 0, 2, 0.9f, 0.9f, 0, 1, true, false, {60, 40, 319, 179}},
        {"centred, half from the centre", 0, 0.5f, 0, 0, 0, 1, true, true, {110, 65, 209, 114}},
        {"square crop fitted", 2, 1, 0, 0, 0.25f, 0.75f, false, false, {70, 0, 249, 179}},
        {"square crop, fill + aspect", 3, 1, 0, 0, 0.25f, 0.75f, false, false, {0, 0, 319, 179}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        parameterOf(*node, "Mode")->setIntValue(c.mode);
        parameterOf(*node, "Scale")->setValue(c.scale);
        parameterOf(*node, "X")->setValue(c.x);
        parameterOf(*node, "Y")->setValue(c.y);
        parameterOf(*node, "Min X")->setValue(c.minX);
        parameterOf(*node, "Max X")->setValue(c.maxX);
        parameterOf(*node, "Center")->setBoolValue(c.center);
        parameterOf(*node, "Scale From Center")->setBoolValue(c.fromCenter);
        const ofPixels out = shadeInto(*node, frame, Width, Height);
        EXPECT_EQ(opaqueBox(out), c.expected);
        EXPECT_EQ(rgba(out, (c.expected.x0 + c.expected.x1) / 2, (c.expected.y0 + c.expected.y1) / 2),
                  (Rgba{30, 200, 60, 255}));
    }
}

TEST_F(DrawnKindsTest, TransformFlipsBackgroundAndAnEmptyCrop) {
    // A white square near the top-left corner of a black frame of the canvas's size.
    auto node = makeEffect(6);
    auto frame = frameOf(Width, Height, {0, 0, 0, 255});
    frame->begin();
    ofSetColor(255);
    ofDrawRectangle(10, 20, 30, 40);
    frame->end();
    const auto white = [](const Rgba& c) { return c[0] > 128; };
    const struct {
        bool vertical, horizontal;
        Box square;
    } flips[] = {
        {false, false, {10, 20, 39, 59}},
        {true, false, {10, Height - 60, 39, Height - 21}},
        {false, true, {Width - 40, 20, Width - 11, 59}},
        {true, true, {Width - 40, Height - 60, Width - 11, Height - 21}},
    };
    for (const auto& f : flips) {
        SCOPED_TRACE(std::to_string(f.vertical) + std::to_string(f.horizontal));
        parameterOf(*node, "Vertical Flip")->setValue(f.vertical ? 1.0f : 0.0f);
        parameterOf(*node, "Horizontal Flip")->setValue(f.horizontal ? 1.0f : 0.0f);
        const ofPixels out = shadeInto(*node, frame, Width, Height);
        EXPECT_EQ(boxOf(out, white), f.square);
        EXPECT_EQ(opaqueBox(out), (Box{0, 0, Width - 1, Height - 1}));
    }
    parameterOf(*node, "Vertical Flip")->setValue(0.0f);
    parameterOf(*node, "Horizontal Flip")->setValue(0.0f);

    // The background fills what the crop leaves; an empty crop leaves the background alone.
    parameterOf(*node, "Scale")->setValue(0.5f);
    parameterOf(*node, "Background Enabled")->setBoolValue(true);
    parameterOf(*node, "Background Color")->setColor({1.0f, 0.0f, 0.0f, 1.0f});
    ofPixels out = shadeInto(*node, frame, Width, Height);
    const Rgba red{255, 0, 0, 255};
    EXPECT_EQ(boxOf(out, [&](const Rgba& c) { return c != red; }), (Box{0, 0, Width / 2 - 1, Height / 2 - 1}));
    parameterOf(*node, "Min X")->setValue(0.5f);
    parameterOf(*node, "Max X")->setValue(0.5f);
    out = shadeInto(*node, frame, Width, Height);
    EXPECT_EQ(boxOf(out, [&](const Rgba& c) { return c != red; }).x1, -1) << "only the background";
    parameterOf(*node, "Background Enabled")->setBoolValue(false);
    out = shadeInto(*node, frame, Width, Height);
    EXPECT_EQ(gentest::spread(out), 0);
    EXPECT_EQ(rgba(out, 5, 5), (Rgba{0, 0, 0, 0}));
}

// As a node's post-effect, the transform places the node's own picture.
TEST_F(DrawnKindsTest, TransformAsAPostEffect) {
    auto node = makeEffect(1);
    node->createOptionalShaders();
    std::shared_ptr<Shader> transform;
    for (const auto& effect : node->optionalShaders)
        if (effect->type() == 6) transform = effect;
    ASSERT_TRUE(transform);
    parameterOf(*transform, "Mode")->setIntValue(2);
    parameterOf(*transform, "Min Y")->setValue(0.5f);  // the lower half: 320 x 90, fitted 320 x 90
    transform->optionalEnabled = true;
    node->output = frameOf(Width, Height, {0, 0, 0, 0});
    fill(*node->output, picture);
    node->runOptionalShaders();
    const ofPixels out = read(*node->output);
    EXPECT_EQ(opaqueBox(out), (Box{0, 45, Width - 1, 134}));
    // Row 100 shows input row 145 (the crop is resampled through its canvas-sized buffer).
    const Rgba shown = rgba(out, 100, 100), source = rgba(picture, 100, 145);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(shown[i], source[i], 2) << i;
}

// ---- Overlay, On Off, Rotate ---------------------------------------------------------------------

TEST_F(DrawnKindsTest, OverlayLaysTheSecondInputAtItsOpacityByte) {
    EXPECT_EQ(OverlayShader::opacityByte(0.999f), 254);
    EXPECT_EQ(OverlayShader::opacityByte(1.0f), 255);
    EXPECT_EQ(OverlayShader::opacityByte(0.5f), 127);
    EXPECT_EQ(OverlayShader::opacityByte(-1.0f), 0);
    EXPECT_EQ(OverlayShader::opacityByte(std::nanf("")), 0);

    auto node = makeEffect(77);
    fillColor(*input, 255, 0, 0, 255);
    const auto centre = [&] { return rgba(render(*node, 1.0f), 100, 100); };
    // One input: the frame at full opacity, "Flip" or not.
    parameterOf(*node, "Alpha")->setValue(0.5f);
    EXPECT_EQ(centre(), (Rgba{255, 0, 0, 255}));
    parameterOf(*node, "Flip")->setBoolValue(true);
    EXPECT_EQ(centre(), (Rgba{255, 0, 0, 255}));
    // A second input whose node has no picture yet counts as none.
    auto empty = makeEffect(1);
    empty->output = std::make_shared<ofFbo>();
    connectSecond(empty, node);
    EXPECT_EQ(centre(), (Rgba{255, 0, 0, 255}));

    connectSecond(nodeShowing(frameOf(Width, Height, {0, 0, 255, 255})), node);
    parameterOf(*node, "Flip")->setBoolValue(false);
    parameterOf(*node, "Alpha")->setValue(0.999f);
    const Rgba blue = centre();
    EXPECT_NEAR(blue[0], 1, 1);
    EXPECT_NEAR(blue[2], 254, 1);
    // Flipped: the second input under the first at half opacity.
    parameterOf(*node, "Alpha")->setValue(0.5f);
    parameterOf(*node, "Flip")->setBoolValue(true);
    const Rgba flipped = centre();
    EXPECT_NEAR(flipped[0], 127, 1);
    EXPECT_NEAR(flipped[2], 128, 1);
}

TEST_F(DrawnKindsTest, OnOffPassesOrBlanks) {
    auto node = makeEffect(92);
    EXPECT_EQ(gentest::spread(render(*node, 1.0f)), 0);
    EXPECT_EQ(rgba(render(*node, 1.0f), 10, 10), (Rgba{0, 0, 0, 0}));
    parameterOf(*node, "Enabled")->setBoolValue(true);
    EXPECT_EQ(largestDifference(render(*node, 1.0f), picture), 0);
}

TEST_F(DrawnKindsTest, RotateTurnsOnTheClockFlipsAndCentres) {
    auto node = makeEffect(75);
    auto* rotate = dynamic_cast<RotateShader*>(node.get());
    ASSERT_TRUE(rotate);
    // A white square right of the centre of a black frame.
    input->begin();
    ofClear(0, 0, 0, 255);
    ofSetColor(255);
    ofDrawRectangle(200, 80, 20, 20);  // 40..60 right of the centre (160, 90), -10..10 below
    input->end();
    const auto whiteBox = [&] {
        return boxOf(render(*node, 1.0f), [](const Rgba& c) { return c[0] > 128 && c[1] > 128; });
    };
    EXPECT_EQ(whiteBox(), (Box{200, 80, 219, 99}));
    // Auto-Rotate 1: 50 degrees a second, 90 after 1.8 s; y grows downwards, so 90 degrees turns
    // the square from the right of the centre to below it.
    parameterOf(*node, "Auto-Rotate")->setValue(1.0f);
    ofSetElapsedTimeForTesting(1.8);
    EXPECT_FLOAT_EQ(rotate->angleAt(1.8), 90.0f);
    EXPECT_EQ(whiteBox(), (Box{150, 130, 169, 149}));
    ofSetElapsedTimeForTesting(3.6);
    EXPECT_EQ(whiteBox(), (Box{100, 80, 119, 99}));
    parameterOf(*node, "Auto-Rotate")->setValue(0.0f);
    parameterOf(*node, "Rotate")->setValue(10.0f);
    EXPECT_FLOAT_EQ(rotate->angleAt(100.0), 10.0f);
    parameterOf(*node, "Auto-Rotate")->setValue(0.5f);
    EXPECT_FLOAT_EQ(rotate->angleAt(2.0), 60.0f);
    parameterOf(*node, "Auto-Rotate")->setValue(0.0f);
    parameterOf(*node, "Rotate")->setValue(0.0f);
    // Both flips turn the picture by half a turn.
    parameterOf(*node, "Vertical Flip")->setValue(1.0f);
    parameterOf(*node, "Horizontal Flip")->setValue(1.0f);
    EXPECT_EQ(whiteBox(), (Box{100, 80, 119, 99}));
    parameterOf(*node, "Vertical Flip")->setValue(0.0f);
    EXPECT_EQ(whiteBox(), (Box{100, 80, 119, 99}));
}

TEST_F(DrawnKindsTest, RotateTurnsASmallFrameAboutItsOwnCentreOrTheCanvasCentre) {
    auto node = makeEffect(75);
    auto small = frameOf(100, 60, {0, 0, 0, 255});
    small->begin();
    ofSetColor(255);
    ofDrawRectangle(0, 0, 10, 10);  // the top-left corner
    small->end();
    parameterOf(*node, "Rotate")->setValue(180.0f);
    const auto white = [](const Rgba& c) { return c[0] > 128; };
    ofPixels out = shadeInto(*node, small, Width, Height);
    EXPECT_EQ(opaqueBox(out), (Box{0, 0, 99, 59}));
    EXPECT_EQ(boxOf(out, white), (Box{90, 50, 99, 59}));
    parameterOf(*node, "Center")->setValue(1.0f);
    out = shadeInto(*node, small, Width, Height);
    EXPECT_EQ(opaqueBox(out), (Box{110, 60, 209, 119}));
    EXPECT_EQ(boxOf(out, white), (Box{200, 110, 209, 119}));
}

// ---- Circle Path, Bounce, Snowfall ---------------------------------------------------------------

TEST_F(DrawnKindsTest, CirclePathRunsRoundTheCentreAndKeepsItsAngleInOneTurn) {
    auto node = makeEffect(59);
    auto* circle = dynamic_cast<CirclePathShader*>(node.get());
    ASSERT_TRUE(circle);
    fillColor(*input, 250, 250, 0, 255);
    parameterOf(*node, "Scale")->setValue(0.1f);
    parameterOf(*node, "Speed")->setValue(0.2f);
    const float r = Height * 0.4f;  // 72 about (160, 90); the copy is 32 x 18
    float angle = 0;
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE(frame);
        const ofPixels out = render(*node, 1.0f);
        const float px = std::cos(angle) * r + 160, py = std::sin(angle) * r + 90;
        EXPECT_EQ(opaqueBox(out), covered(px - 16, py - 9, 32, 18, Width, Height));
        angle += 0.2f;
    }
    EXPECT_EQ(circle->centre, glm::vec2(160, 90));
    // Hours of frames later the angle still lies within one turn, where the whole turns put it.
    for (int frame = 0; frame < 2000; ++frame) render(*node, 1.0f);
    EXPECT_GE(circle->angle, 0.0f);
    EXPECT_LT(circle->angle, 2 * std::numbers::pi_v<float>);
    EXPECT_NEAR(circle->angle, std::fmod(2040 * 0.2, 2 * std::numbers::pi), 0.01);
}

TEST_F(DrawnKindsTest, BounceTurnsBackAtTheEdgesAndResets) {
    auto node = makeEffect(58);
    auto* bounce = dynamic_cast<BounceShader*>(node.get());
    ASSERT_TRUE(bounce);
    fillColor(*input, 250, 250, 0, 255);
    parameterOf(*node, "Speed")->setValue(5.0f);  // the copy is 32 x 18 (scale 0.1)
    // x turns at 290 (>= 320 - 32) on frame 58, y at 165 (>= 180 - 18) on frame 33.
    std::vector<glm::vec2> drawn;
    for (int frame = 1; frame <= 64; ++frame) {
        const ofPixels out = render(*node, 1.0f);
        drawn.push_back(bounce->position);
        EXPECT_EQ(opaqueBox(out), covered(bounce->position.x, bounce->position.y, 32, 18, Width, Height)) << frame;
    }
    EXPECT_EQ(drawn[0], glm::vec2(5, 5));
    EXPECT_EQ(drawn[32], glm::vec2(165, 165));
    EXPECT_EQ(drawn[33], glm::vec2(170, 160));
    EXPECT_EQ(drawn[57], glm::vec2(290, 40));
    EXPECT_EQ(drawn[58], glm::vec2(285, 35));
    EXPECT_EQ(bounce->direction, glm::vec2(-1, -1));

    bounce->resetPosition();
    EXPECT_EQ(bounce->position, glm::vec2(0, 0));
    EXPECT_EQ(bounce->direction, glm::vec2(1, 1));
    // Speed 0: the copy stays at the corner and both directions flip every frame.
    parameterOf(*node, "Speed")->setValue(0.0f);
    render(*node, 1.0f);
    EXPECT_EQ(bounce->position, glm::vec2(0, 0));
    EXPECT_EQ(bounce->direction, glm::vec2(-1, -1));
    render(*node, 1.0f);
    EXPECT_EQ(bounce->direction, glm::vec2(1, 1));
    // A pending reset puts the position back and keeps the direction.
    parameterOf(*node, "Speed")->setValue(5.0f);
    bounce->direction = {-1, 1};
    bounce->position = {100, 100};
    bounce->resetRequested = true;
    render(*node, 1.0f);
    EXPECT_FALSE(bounce->resetRequested);
    EXPECT_EQ(bounce->position, glm::vec2(-5, 5));
}

// The bridge's reset, from the engine's side: only a Bounce node is touched.
TEST_F(DrawnKindsTest, TheBridgeResetsOnlyABounceNode) {
    auto* chainer = ShaderChainerService::getInstance();
    auto bounceNode = makeEffect(58);
    auto circleNode = chainer->makeShader(59, "circle-for-reset", nlohmann::json(0));
    chainer->addShader(bounceNode);
    chainer->addShader(circleNode);
    auto* bounce = dynamic_cast<BounceShader*>(bounceNode.get());
    auto* circle = dynamic_cast<CirclePathShader*>(circleNode.get());
    ASSERT_TRUE(bounce && circle);
    bounce->position = {40, 50};
    bounce->direction = {-1, -1};
    bounce->resetRequested = true;
    circle->angle = 1.5f;
    vlr_reset_bounce_position(nullptr);
    vlr_reset_bounce_position("no-such-node");
    vlr_reset_bounce_position(circleNode->shaderId.c_str());
    EXPECT_EQ(bounce->position, glm::vec2(40, 50));
    EXPECT_FLOAT_EQ(circle->angle, 1.5f);
    vlr_reset_bounce_position(bounceNode->shaderId.c_str());
    EXPECT_EQ(bounce->position, glm::vec2(0, 0));
    EXPECT_EQ(bounce->direction, glm::vec2(1, 1));
    EXPECT_FALSE(bounce->resetRequested);
    chainer->removeShader(bounceNode, true);
    chainer->removeShader(circleNode, true);
}

TEST_F(DrawnKindsTest, SnowfallKeepsItsCountAndRecyclesAtTheCanvasBottom) {
    auto node = makeEffect(62);
    auto* snow = dynamic_cast<SnowfallShader*>(node.get());
    ASSERT_TRUE(snow);
    parameterOf(*node, "Flake Count")->setIntValue(10);
    parameterOf(*node, "descentSpeed")->setValue(30.0f);
    // A small canvas, far below the size of the engine's window.
    auto frame = frameOf(64, 48, {250, 250, 250, 255});
    auto canvasSmall = frameOf(64, 48, {0, 0, 0, 0});
    ofSeedRandom(11);
    ofSetElapsedTimeForTesting(2.0);
    node->shade(frame, canvasSmall);
    ASSERT_EQ(snow->flakes.size(), 10u);
    for (const auto& flake : snow->flakes) {
        EXPECT_GE(flake.x, -10.0f);  // spawned across 0.9 of the width, swayed at most 10 pixels
        EXPECT_LT(flake.x, 0.9f * 64 + 10);
    }
    int recycled = 0;
    std::vector<float> lastY;
    for (const auto& flake : snow->flakes) lastY.push_back(flake.y);
    for (int step = 0; step < 30; ++step) {
        ofSetElapsedTimeForTesting(2.0 + step / 60.0);
        node->shade(frame, canvasSmall);
        ASSERT_EQ(snow->flakes.size(), 10u);
        for (size_t i = 0; i < snow->flakes.size(); ++i) {
            const auto& flake = snow->flakes[i];
            EXPECT_LE(flake.y, 48.0f) << "a flake below the picture was kept";
            if (flake.y < lastY[i]) {
                ++recycled;
                EXPECT_LT(flake.y, 0.0f);
                EXPECT_GE(flake.x, 0.0f);
                EXPECT_LT(flake.x, 64.0f);
                EXPECT_GE(flake.speed, 0.5f);
            }
            lastY[i] = flake.y;
        }
    }
    EXPECT_GT(recycled, 0);
    // Copies were drawn into the canvas, which the kind never clears.
    EXPECT_GT(opaqueBox(read(*canvasSmall)).x1, 0);
    // A new count respawns the whole set; clearing spawns afresh on the next shade.
    parameterOf(*node, "Flake Count")->setIntValue(3);
    node->shade(frame, canvasSmall);
    EXPECT_EQ(snow->flakes.size(), 3u);
    node->clear();
    EXPECT_TRUE(snow->flakes.empty());
    node->shade(frame, canvasSmall);
    EXPECT_EQ(snow->flakes.size(), 3u);
}

TEST_F(DrawnKindsTest, SnowfallSpawnsTheSameFlakesFromTheSameSeed) {
    auto first = makeEffect(62), second = makeEffect(62);
    ofSetElapsedTimeForTesting(0.0);
    ofSeedRandom(5);
    render(*first, 1.0f);
    ofSeedRandom(5);
    render(*second, 1.0f);
    auto* a = dynamic_cast<SnowfallShader*>(first.get());
    auto* b = dynamic_cast<SnowfallShader*>(second.get());
    ASSERT_EQ(a->flakes.size(), 50u);
    ASSERT_EQ(b->flakes.size(), 50u);
    for (size_t i = 0; i < a->flakes.size(); ++i) {
        EXPECT_EQ(a->flakes[i].x, b->flakes[i].x);
        EXPECT_GE(a->flakes[i].y, -200.0f + 0.0f);
        EXPECT_LE(a->flakes[i].y, 10.0f);  // one frame of fall below the spawn band
    }
}

// ---- Windows -------------------------------------------------------------------------------------

class WindowsTest : public DrawnKindsTest {
protected:
    void SetUp() override {
        DrawnKindsTest::SetUp();
        saved = FontService::getInstance()->editorFonts;
        fontPath = ofToDataPath("fonts/editor/windows.ttf", true);
    }
    void TearDown() override {
        FontService::getInstance()->editorFonts = saved;
        DrawnKindsTest::TearDown();
    }
    std::shared_ptr<Shader> windows(bool withFont) {
        FontService::getInstance()->editorFonts.clear();
        if (withFont) FontService::getInstance()->editorFonts.push_back({"windows", fontPath});
        return makeEffect(159);
    }
    std::vector<std::pair<std::string, std::string>> saved;
    std::string fontPath;
};

struct Probe {
    int x, y;
    Rgba colour;
};

const Rgba Face{192, 192, 192, 255}, Light{223, 223, 223, 255}, Shadow{128, 128, 128, 255}, White{255, 255, 255, 255},
    Black{0, 0, 0, 255}, Clear{0, 0, 0, 0}, Green{20, 180, 40, 255};

// The chrome of a window at (wx, wy), w x h, picture area cw x ch, with one push button (OK).
std::vector<Probe> chromeProbes(int wx, int wy, int w, int h, int cw, int ch) {
    const int r = wx + w, b = wy + h, tx = wx + 4, ty = wy + 4, barW = w - 8;
    const int c = tx + barW - 22, m = c - 22, n = m - 22;
    const int sepY = ty + ch + 38, rowY = b - 46, x0 = r - 14 - 95;
    return {
        // The raised body: white and light top-left, shadow and black bottom-right.
        {wx, wy, White}, {wx, b - 2, White}, {r - 1, wy, Black}, {wx, b - 1, Black}, {r - 1, b - 1, Black},
        {wx + 1, wy + 1, Light}, {r - 2, wy + 1, Shadow}, {wx + 1, b - 2, Shadow}, {wx + 2, wy + 2, Face},
        {wx - 1, wy + 10, Clear}, {r, wy + 10, Clear},
        // The icon, the buttons' bevels and symbols.
        {tx + 4, ty + 8, Face}, {tx + 6, ty + 10, {0, 0, 128, 255}}, {tx + 15, ty + 19, {0, 0, 128, 255}},
        {n, ty + 5, White}, {n + 19, ty + 5, Black}, {n + 4, ty + 20, Black}, {n + 15, ty + 20, Black},
        {n + 16, ty + 20, Face}, {n + 4, ty + 19, Face},
        {m + 3, ty + 8, Black}, {m + 15, ty + 8, Black}, {m + 16, ty + 20, Black}, {m + 16, ty + 21, Black},
        {m + 3, ty + 21, Black}, {m + 3, ty + 10, Black}, {m + 8, ty + 9, Face}, {m + 8, ty + 13, Face},
        {c + 4, ty + 9, Black}, {c + 5, ty + 9, Black}, {c + 6, ty + 9, Face}, {c + 14, ty + 19, Black},
        {c + 15, ty + 19, Black}, {c + 15, ty + 9, Black}, {c + 16, ty + 9, Black}, {c + 9, ty + 14, Black},
        // The picture inside its sunken frame.
        {tx + 2, ty + 32, Green}, {tx + 1 + cw, ty + 31 + ch, Green}, {tx, ty + 30 + 10, Shadow},
        {tx + 1, ty + 31 + 10, Black}, {tx + barW - 2, ty + 31 + 10, Light}, {tx + barW - 1, ty + 31 + 10, White},
        {tx + 10, ty + 30, Shadow}, {tx + 10, ty + 31, Black}, {tx + 10, ty + ch + 32, Light},
        {tx + 10, ty + ch + 33, White},
        // The etched separator, and the push button with its dotted focus.
        {tx + 6, sepY, Shadow}, {r - 11, sepY, Shadow}, {r - 10, sepY, Face}, {tx + 6, sepY + 1, White},
        {x0, rowY, White}, {x0 + 94, rowY, Black}, {x0 + 94, rowY + 29, Black}, {x0 + 4, rowY + 4, Black},
        {x0 + 5, rowY + 4, Face}, {x0 + 6, rowY + 4, Black}, {x0 + 4, rowY + 25, Black}, {x0 + 90, rowY + 6, Black},
    };
}

TEST_F(WindowsTest, ChromeToThePixelOnSeveralCanvases) {
    auto node = windows(true);
    ASSERT_TRUE(dynamic_cast<WindowsShader*>(node.get())->titleFont.isLoaded()) << fontPath;
    const struct {
        int canvasW, canvasH, frameW, frameH;
        float scale;
        int wx, wy, w, h, cw, ch;
    } cases[] = {
        {640, 480, 640, 480, 1, 58, 0, 524, 480, 512, 384},   // height-bound
        {400, 301, 800, 200, 1, 0, 54, 400, 193, 388, 97},     // width-bound
        {640, 480, 640, 480, 0.5f, 186, 96, 268, 288, 256, 192},  // half: the chrome keeps its size
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.canvasW) + "x" + std::to_string(c.canvasH) + " scale " + std::to_string(c.scale));
        parameterOf(*node, "Scale")->setValue(c.scale);
        auto frame = frameOf(c.frameW, c.frameH, Green);
        const ofPixels out = shadeInto(*node, frame, c.canvasW, c.canvasH);
        for (const Probe& p : chromeProbes(c.wx, c.wy, c.w, c.h, c.cw, c.ch)) {
            if (p.x < 0 || p.x >= c.canvasW || p.y < 0 || p.y >= c.canvasH) continue;
            EXPECT_EQ(rgba(out, p.x, p.y), p.colour) << "at " << p.x << "," << p.y;
        }
        // The title bar runs from navy to light blue; the title is white ink on it.
        const Rgba left = rgba(out, c.wx + 5, c.wy + 20), right = rgba(out, c.wx + c.w - 80, c.wy + 30);
        EXPECT_LE(left[0], 2);
        EXPECT_NEAR(left[2], 128, 3);
        EXPECT_GT(right[1], left[1] + 60);
        EXPECT_GT(right[2], left[2] + 40);
        int ink = 0;
        for (int y = c.wy + 8; y < c.wy + 30; ++y)
            for (int x = c.wx + 28; x < c.wx + 130; ++x) ink += rgba(out, x, y) == White ? 1 : 0;
        EXPECT_GT(ink, 20) << "no title";
        // Outside the window nothing is drawn.
        EXPECT_EQ(opaqueBox(out), (Box{c.wx, c.wy, c.wx + c.w - 1, c.wy + c.h - 1}));
    }
}

TEST_F(WindowsTest, PushButtonsFollowTheirTexts) {
    auto node = windows(true);
    auto frame = frameOf(640, 480, Green);
    // 640 x 480: window 58..581 x 0..479, button row at y 434, the single button at x 473.
    const struct {
        const char *first, *second, *third;
        std::vector<int> buttons;
    } cases[] = {
        {"OK", "", "", {473}},
        {"", "", "Cancel", {473}},
        {"Yes", "No", "Cancel", {271, 372, 473}},
        {"", "", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "|" + c.second + "|" + c.third);
        parameterOf(*node, "Button Text")->setStringValue(c.first);
        parameterOf(*node, "Button Text 2")->setStringValue(c.second);
        parameterOf(*node, "Button Text 3")->setStringValue(c.third);
        const ofPixels out = shadeInto(*node, frame, 640, 480);
        for (int x : {271, 372, 473}) {
            const bool there = std::find(c.buttons.begin(), c.buttons.end(), x) != c.buttons.end();
            EXPECT_EQ(rgba(out, x, 434), there ? White : Face) << x;
            EXPECT_EQ(rgba(out, x + 94, 434), there ? Black : Face) << x;
            // Only the first button has the focus dots.
            EXPECT_EQ(rgba(out, x + 4, 438), there && x == c.buttons.front() ? Black : Face) << x;
            // Each button's text is black ink inside it, away from its edges.
            int ink = 0;
            for (int y = 434 + 8; y < 434 + 22; ++y)
                for (int px = x + 10; px < x + 85; ++px) ink += rgba(out, px, y)[0] < 80 ? 1 : 0;
            if (there) {
                EXPECT_GT(ink, 5) << x;
            } else {
                EXPECT_EQ(ink, 0) << x;
            }
        }
        EXPECT_EQ(rgba(out, 68, 426), Shadow) << "the separator stays";
    }
}

TEST_F(WindowsTest, WithoutTheFontNoTitleAndNoPushButtons) {
    auto node = windows(false);
    auto* shader = dynamic_cast<WindowsShader*>(node.get());
    ASSERT_TRUE(shader);
    EXPECT_FALSE(shader->titleFont.isLoaded());
    EXPECT_FALSE(shader->buttonFont.isLoaded());
    const ofPixels out = shadeInto(*node, frameOf(640, 480, Green), 640, 480);
    EXPECT_EQ(rgba(out, 473, 434), Face);
    EXPECT_EQ(rgba(out, 68, 426), Shadow);
    EXPECT_EQ(rgba(out, 58, 0), White);
    const Box white = boxOf(out, [](const Rgba& p) { return p == White; });
    // No white ink on the title bar (rows 4..33, left of the buttons).
    for (int y = 6; y < 32; ++y)
        for (int x = 90; x < 500; ++x) ASSERT_NE(rgba(out, x, y), White) << x << "," << y;
    EXPECT_EQ(white.x0, 58);
}

TEST_F(WindowsTest, FloatingPlacesTheCentreByPosition) {
    auto node = windows(false);
    parameterOf(*node, "Floating")->setBoolValue(true);
    parameterOf(*node, "X Position")->setValue(0.0f);
    parameterOf(*node, "Y Position")->setValue(0.0f);
    const ofPixels out = shadeInto(*node, frameOf(640, 480, Green), 640, 480);
    // 524 x 480 centred on the corner: a quarter of it shows.
    EXPECT_EQ(opaqueBox(out), (Box{0, 0, 261, 239}));
}

// ---- Scrapbook -----------------------------------------------------------------------------------

class ScrapbookTest : public DrawnKindsTest {
protected:
    // The rectangle the next paste draws for one picture, from the generator as it stands.
    static Box nextPaste(float lo, float hi) {
        const float f = ofRandom(lo, hi), dw = Width * f, dh = Height * f;
        const float x = ofRandom(-dw / 2, Width - dw / 2), y = ofRandom(-dh / 2, Height - dh / 2);
        return covered(x, y, dw, dh, Width, Height);
    }
    static Box colourBox(const ofPixels& out, const Rgba& c) {
        return boxOf(out, [&](const Rgba& p) { return p == c; });
    }
    // A shade at the kit's time `seconds` from the generator seeded with `seed`; `expected` gets
    // the rectangle that seed gives the first picture pasted with sizes between lo and hi.
    ofPixels shadeSeeded(Shader& node, unsigned seed, double seconds, float lo, float hi, Box& expected) {
        ofSeedRandom(seed);
        ofSetElapsedTimeForTesting(seconds);
        const ofPixels out = render(node, 1.0f);
        ofSeedRandom(seed);
        expected = nextPaste(lo, hi);
        return out;
    }
};

TEST_F(ScrapbookTest, PastesAtRandomRectanglesOnTheClock) {
    auto node = makeEffect(162);
    auto* book = dynamic_cast<ScrapbookShader*>(node.get());
    ASSERT_TRUE(book);
    const Rgba green{20, 180, 40, 255};
    fillColor(*input, green[0], green[1], green[2], 255);
    ofSetElapsedTimeForTesting(10.0);
    ofPixels out = render(*node, 1.0f);
    EXPECT_EQ(colourBox(out, {0, 0, 0, 255}), (Box{0, 0, Width - 1, Height - 1})) << "black until the interval";
    ofSetElapsedTimeForTesting(10.4);
    out = render(*node, 1.0f);
    EXPECT_EQ(colourBox(out, green).x1, -1);

    Box first, second, third;
    out = shadeSeeded(*node, 3, 10.5, 0.1f, 0.5f, first);
    EXPECT_EQ(colourBox(out, green), first);
    EXPECT_EQ(rgba(out, 0, 0)[3], 255);

    // Accumulate off: the next paste starts from black.
    out = shadeSeeded(*node, 4, 11.0, 0.1f, 0.5f, second);
    EXPECT_EQ(colourBox(out, green), second);

    // Accumulate on, with the bounds given the wrong way round: sizes between 0.2 and 0.8.
    parameterOf(*node, "Accumulate")->setBoolValue(true);
    parameterOf(*node, "Min Size")->setValue(0.8f);
    parameterOf(*node, "Max Size")->setValue(0.2f);
    out = shadeSeeded(*node, 5, 11.5, 0.2f, 0.8f, third);
    EXPECT_EQ(colourBox(out, green), (Box{std::min(second.x0, third.x0), std::min(second.y0, third.y0),
                                          std::max(second.x1, third.x1), std::max(second.y1, third.y1)}));
    // Between pastes the page is only shown.
    ofSetElapsedTimeForTesting(11.9);
    EXPECT_EQ(largestDifference(render(*node, 1.0f), out), 0);

    // clear() blackens at once and restarts the interval.
    node->clear();
    EXPECT_TRUE(book->needsClear);
    ofSetElapsedTimeForTesting(12.0);
    EXPECT_EQ(colourBox(render(*node, 1.0f), green).x1, -1);
    EXPECT_FLOAT_EQ(book->lastCaptureTime, 12.0f);
}

TEST_F(ScrapbookTest, ReadsSlotsUpToEightAndIgnoresTheRest) {
    auto node = makeEffect(162);
    fillColor(*input, 10, 10, 200, 255);
    std::vector<Rgba> colours;
    for (int slot = 1; slot <= 9; ++slot) {
        const Rgba c{20 * slot, 255 - 20 * slot, 100, 255};
        colours.push_back(c);
        auto feeder = nodeShowing(frameOf(Width, Height, c));
        node->inputs[slot] = std::make_shared<Connection>(feeder, node, 0, 0, slot);
    }
    node->inputs[0] = std::make_shared<Connection>(nodeShowing(input), node, 0, 0, 0);
    EXPECT_EQ(node->inputCount(), 11);
    ofSetElapsedTimeForTesting(1.0);
    render(*node, 1.0f);
    ofSeedRandom(8);
    ofSetElapsedTimeForTesting(2.0);
    const ofPixels out = render(*node, 1.0f);
    // Slot 0 first, then slots 1..8 in order, each a fresh set of draws; slot 9 never.
    ofSeedRandom(8);
    std::vector<Box> boxes;
    for (int i = 0; i <= 8; ++i) boxes.push_back(nextPaste(0.1f, 0.5f));
    EXPECT_EQ(colourBox(out, colours[8]).x1, -1) << "slot 9 was pasted";
    // The last paste (slot 8) lies on top of the others.
    EXPECT_EQ(colourBox(out, colours[7]), boxes[8]);
    for (int y = 0; y < Height; y += 5)
        for (int x = 0; x < Width; x += 5) ASSERT_EQ(rgba(out, x, y)[3], 255);
    node->inputs.clear();
}

// ---- Optional chains -----------------------------------------------------------------------------

TEST_F(DrawnKindsTest, ChainsAreCompleteAndEachEffectRendersWhenSwitchedOnThroughTheBridge) {
    std::vector<std::shared_ptr<Shader>> sourceChain;
    createSourceOptionalShaders(sourceChain);
    std::vector<int> sourceTypes;
    for (const auto& effect : sourceChain) sourceTypes.push_back(effect->type());
    EXPECT_EQ(sourceTypes, std::vector<int>(SourceOptionalShaderTypes.begin(), SourceOptionalShaderTypes.end()));

    auto* chainer = ShaderChainerService::getInstance();
    auto node = chainer->makeShader(1, "chain-owner", nlohmann::json(0));
    chainer->addShader(node);
    int count = 0;
    VLROptionalShaderInfo* infos = vlr_get_optional_shaders(node->shaderId.c_str(), &count);
    ASSERT_EQ(count, static_cast<int>(OptionalShaderTypes.size()));
    const char* names[] = {"HSB", "Background", "Transform", "Rotate", "Blur",
                           "Mirror", "Color Mask", "Luma Mask", "Lighten", "Darken"};
    for (int i = 0; i < count; ++i) {
        EXPECT_STREQ(infos[i].name, names[i]);
        EXPECT_EQ(node->optionalShaders[static_cast<size_t>(i)]->type(), OptionalShaderTypes[static_cast<size_t>(i)]);
    }
    vlr_free_optional_shader_infos(infos, count);

    // A setting that shows on the test picture, by position.
    const std::pair<const char*, float> shows[] = {
        {"Hue", 0.5f}, {nullptr, 0}, {"Scale", 0.5f}, {"Rotate", 90.0f}, {"Amount", 5.0f},
        {nullptr, 0}, {nullptr, 0}, {"Lower", 0.6f}, {"Amount", 1.0f}, {"Amount", 1.0f},
    };
    auto frame = frameOf(Width, Height, {0, 0, 0, 0});
    auto expected = frameOf(Width, Height, {0, 0, 0, 0});
    ofSetElapsedTimeForTesting(1.0);
    for (size_t i = 0; i < node->optionalShaders.size(); ++i) {
        const auto& effect = node->optionalShaders[i];
        SCOPED_TRACE(names[i]);
        if (shows[i].first) parameterOf(*effect, shows[i].first)->setValue(shows[i].second);
        if (effect->type() == 124) parameterOf(*effect, "Color")->setColor({1.0f, 1.0f, 1.0f, 1.0f});
        vlr_toggle_optional_shader(node->shaderId.c_str(), static_cast<int>(i));
        EXPECT_TRUE(effect->optionalEnabled);
        fill(*frame, picture);
        Shader::runOptionalShaders(node->optionalShaders, frame);
        const ofPixels out = read(*frame);
        fillColor(*expected, 0, 0, 0, 0);
        effect->shade(input, expected);
        EXPECT_LE(largestDifference(out, read(*expected)), 1);
        EXPECT_GT(largestDifference(out, picture), 8) << "the effect left the picture as it was";
        vlr_toggle_optional_shader(node->shaderId.c_str(), static_cast<int>(i));
        EXPECT_FALSE(effect->optionalEnabled);
    }
    chainer->removeShader(node, true);
}

}  // namespace
