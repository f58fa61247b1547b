// The generators drawn on the processor: simple shape, simple bars, audio graph and flocking.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/nodes/SharedTextureRegistry.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/runtime/BrowserPreviews.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/generators/AudioGraphShader.h"
#include "engine/shaders/generators/FlockingShader.h"
#include "engine/shaders/generators/SimpleBarsShader.h"
#include "engine/shaders/generators/SimpleShapeShader.h"
#include "engine/sources/ShaderSource.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "tests/support/GlTestContext.h"

namespace {

// Both sides are even, so the centre (32, 18) falls on a pixel boundary: pixel 32 is the first to
// the right of the centre line and pixel 31 the last to its left.
constexpr int Width = 64;
constexpr int Height = 36;

using Rgba = std::array<int, 4>;

constexpr Rgba Red{255, 0, 0, 255};
constexpr Rgba Green{0, 255, 0, 255};
constexpr Rgba Blue{0, 0, 255, 255};
constexpr Rgba Black{0, 0, 0, 255};
constexpr Rgba Clear{0, 0, 0, 0};
// 0.1 x 255 = 25.5 and 0.5 x 255 = 127.5 are expected as 25 and 127, so the fractions are dropped
// here.
constexpr Rgba BarGreen{25, 127, 51, 255};    // the bars' default (0.1, 0.5, 0.2)
// 0.39 x 255 = 99.45 gives 99 and 0.78 x 255 = 198.9 gives 199.
constexpr Rgba GraphBlue{99, 199, 255, 255};  // the audio graph's default line (0.39, 0.78, 1), rounded
// A direct conversion of 0.2 would give 51; the turn through 8-bit hue costs one step, and the
// tests compare exactly.
constexpr Rgba FlockBlue{50, 153, 255, 255};  // the flock's default colour (0.2, 0.6, 1) after its 8-bit hue turn

// The numbers by which ShaderChainerService::makeShader picks a kind. The enum is unscoped so that
// they pass as int.
enum Type { SimpleShape = 123, SimpleBars = 126, AudioGraph = 155, Flocking = 163 };

// Runs a generator the way the chain does, from an input frame to an output canvas of the same
// size, and reads pixels back. The input is opaque black and is filled once in SetUp; the canvas
// is refilled before each pass.
class DrawnGeneratorsTest : public veloran::test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        frame = std::make_shared<ofFbo>();
        frame->allocate(Width, Height, GL_RGBA);
        canvas = std::make_shared<ofFbo>();
        canvas->allocate(Width, Height, GL_RGBA);
        clearTo(*frame, {0, 0, 0, 255});
    }
    void TearDown() override {
        // The selected source is held by a service shared by the whole process, so without this
        // the next test would start with this one's waveform.
        AudioSourceService::getInstance()->selectAudioSource(nullptr);
        GlTest::TearDown();
    }

    template <class Kind>
    std::shared_ptr<Kind> make(int type, const nlohmann::json& document = nlohmann::json(0)) {
        // The cast yields null if the service builds some other kind. EXPECT_TRUE records that but
        // does not stop the test, so a caller that goes on to use the pointer has to assert it
        // first.
        auto shader = std::dynamic_pointer_cast<Kind>(
            ShaderChainerService::getInstance()->makeShader(type, "drawn-" + std::to_string(type), document));
        EXPECT_TRUE(shader) << type;
        return shader;
    }

    static void clearTo(ofFbo& fbo, Rgba c) {
        fbo.begin();
        ofClear(float(c[0]), float(c[1]), float(c[2]), float(c[3]));
        fbo.end();
    }

    // Shades once and reads the canvas back.
    ofPixels shade(Shader& shader) {
        // A colour that no probe expects: a pixel the generator leaves untouched then differs from
        // both Black and Clear, so a transparent background has to be written by the generator
        // itself.
        clearTo(*canvas, {9, 9, 9, 9});
        shader.shade(frame, canvas);
        return read(*canvas);
    }

    static Rgba at(const ofPixels& pixels, int x, int y) {
        auto c = pixels.getColor(static_cast<size_t>(x), static_cast<size_t>(y));
        return {c.r, c.g, c.b, c.a};
    }

    std::shared_ptr<ofFbo> frame;
    std::shared_ptr<ofFbo> canvas;
};

void setColor(const std::shared_ptr<Parameter>& parameter, float r, float g, float b) { parameter->setColor({r, g, b, 1}); }

// ---- Simple shape ---------------------------------------------------------------------------

// A shape of fill size 20 (Scale 0.4) with a 10-pixel stroke (outline size 30) at the centre
// (32, 18): red outline, blue fill, green background.
std::shared_ptr<SimpleShapeShader> shapeFixture(std::shared_ptr<SimpleShapeShader> shape, int code, float degrees) {
    // Works on the shape passed in and returns the same object. Each setting the probes depend on
    // is written on every call, so one shape can serve case after case without carrying anything
    // over.
    auto& s = *shape->typedSettings;
    s.shape->setValue(float(code));
    s.scale->setValue(0.4f);
    s.strokeWidth->setValue(10);
    s.rotate->setValue(degrees);
    // With no automatic turning, the angle given by the caller is the only one.
    s.autoRotate->setValue(0);
    setColor(s.strokeColor, 1, 0, 0);
    setColor(s.fillColor, 0, 0, 1);
    setColor(s.backgroundColor, 0, 1, 0);
    return shape;
}

struct Probe {
    int x, y;
    Rgba expected;
};

// The edges follow from half the size on either side of the centre: 32 - 15 = 17 and 32 + 15 = 47
// for the outline, 32 - 10 = 22 and 32 + 10 = 42 for the fill. The start belongs to the shape and
// the end does not, so pixel 46 is red and 47 green. Near a triangle's apex the probes keep a few
// pixels away from the tip, where the shape is too narrow to fill a pixel reliably.
TEST_F(DrawnGeneratorsTest, SimpleShapeEdgesLieWhereTheSizesPutThem) {
    struct Case {
        const char* name;
        // 0 is the square, 1 the triangle and 2 the circle.
        int code;
        float degrees;
        std::vector<Probe> probes;
    };
    // Outline: 30 wide from 17 to 47 across, 3 to 33 down; fill: 20 wide from 22 to 42, 8 to 28.
    const std::vector<Case> cases = {
        {"square", 0, 0,
         {{16, 18, Green}, {17, 18, Red}, {21, 18, Red}, {22, 18, Blue}, {41, 18, Blue}, {42, 18, Red},
          {46, 18, Red}, {47, 18, Green}, {32, 2, Green}, {32, 3, Red}, {32, 7, Red}, {32, 8, Blue},
          {32, 27, Blue}, {32, 28, Red}, {32, 32, Red}, {32, 33, Green}}},
        {"square at 90 degrees", 0, 90,
         {{16, 18, Green}, {17, 18, Red}, {22, 18, Blue}, {46, 18, Red}, {47, 18, Green}, {32, 2, Green},
          {32, 3, Red}, {32, 33, Green}}},
        // Apex up, base down: the base runs along y = 33 (outline) and y = 28 (fill).
        {"triangle", 1, 0,
         {{32, 33, Green}, {32, 32, Red}, {32, 28, Red}, {32, 27, Blue}, {32, 1, Green}, {32, 2, Green},
          {32, 5, Red}, {18, 32, Red}, {16, 32, Green}}},
        // Turned a quarter clockwise: apex right, base along x = 17 (outline) and x = 22 (fill).
        {"triangle at 90 degrees", 1, 90,
         {{16, 18, Green}, {17, 18, Red}, {21, 18, Red}, {22, 18, Blue}, {45, 18, Red}, {48, 18, Green},
          {17, 4, Red}, {17, 2, Green}}},
        {"circle", 2, 0,
         {{16, 18, Green}, {17, 18, Red}, {21, 18, Red}, {22, 18, Blue}, {41, 18, Blue}, {42, 18, Red},
          {46, 18, Red}, {47, 18, Green}, {18, 4, Green}}},
        {"shape code 3 draws nothing", 3, 0, {{32, 18, Green}, {17, 18, Green}}},
    };
    // One shader goes through all the cases, so a case also fails if something of the previous
    // shape stays on the canvas.
    auto shape = make<SimpleShapeShader>(SimpleShape);
    ASSERT_TRUE(shape);
    for (const Case& c : cases) {
        const ofPixels pixels = shade(*shapeFixture(shape, c.code, c.degrees));
        for (const Probe& p : c.probes)
            EXPECT_EQ(at(pixels, p.x, p.y), p.expected) << c.name << " at " << p.x << ", " << p.y;
    }
}

TEST_F(DrawnGeneratorsTest, SimpleShapeBackgroundWithAlphaZeroStaysTransparent) {
    auto shape = shapeFixture(make<SimpleShapeShader>(SimpleShape), 0, 0);
    shape->typedSettings->backgroundColor->setColor({0, 1, 0, 0});
    const ofPixels pixels = shade(*shape);
    // Just the alpha is compared, as the colour of a fully transparent pixel does not matter. The
    // point (2, 2) lies outside the outline, which starts at (17, 3).
    EXPECT_EQ(at(pixels, 2, 2)[3], 0);
    EXPECT_EQ(at(pixels, 32, 18), Blue);
}

// ---- Simple bars ----------------------------------------------------------------------------

TEST_F(DrawnGeneratorsTest, SimpleBarsStartAtTheCentreLineAndStepByWidthAndSpacing) {
    // The first bar starts at centre - floor(count / 2) x (width + spacing), and each next one a
    // step further. Three bars of 4 with spacing 2 start at 32 - 1 x 6 = 26, then 32 and 38; four
    // bars of 3 with spacing 5 start at 32 - 2 x 8 = 16. One bar always begins on the centre line,
    // so the group is not centred: it reaches further to the right or downwards.
    struct Case {
        const char* name;
        bool vertical;
        // The count is a float because the parameter is one; its fraction is dropped, so 7.9 gives
        // 7 bars and 0.5 gives none.
        float count, width, spacing;
        // Bars with spacing 0 touch and are written as one range: five bars of 2 from 28 become
        // [28, 38). Ranges are cut to the frame: three horizontal bars of 10 with spacing 10 start
        // at -2, 18 and 38, which leaves [0, 8) and [18, 28) of the 36 rows.
        std::vector<std::pair<int, int>> bars;  // [start, end) along the bars' axis
    };
    // Vertical bars: centre line x = 32; horizontal bars: y = 18.
    const std::vector<Case> cases = {
        {"vertical, odd", true, 3, 4, 2, {{26, 30}, {32, 36}, {38, 42}}},
        {"vertical, even", true, 4, 3, 5, {{16, 19}, {24, 27}, {32, 35}, {40, 43}}},
        {"vertical, spacing 0", true, 5, 2, 0, {{28, 38}}},
        {"horizontal, odd", false, 3, 2, 3, {{13, 15}, {18, 20}, {23, 25}}},
        {"horizontal, even", false, 2, 4, 6, {{8, 12}, {18, 22}}},
        {"horizontal, spacing 0", false, 4, 3, 0, {{12, 24}}},
        {"one bar starts on the centre line", true, 1, 5, 20, {{32, 37}}},
        {"7.9 bars are 7", true, 7.9f, 1, 1, {{26, 27}, {28, 29}, {30, 31}, {32, 33}, {34, 35}, {36, 37}, {38, 39}}},
        {"no bars below 1", true, 0.5f, 4, 2, {}},
        {"bars past the frame are clipped", false, 3, 10, 10, {{0, 8}, {18, 28}}},
    };
    auto bars = make<SimpleBarsShader>(SimpleBars);
    ASSERT_TRUE(bars);
    auto& s = *bars->typedSettings;
    for (const Case& c : cases) {
        s.vertical->setBoolValue(c.vertical);
        s.barCount->setValue(c.count);
        s.barWidth->setValue(c.width);
        s.barSpacing->setValue(c.spacing);
        const ofPixels pixels = shade(*bars);
        const int length = c.vertical ? Width : Height;
        // Walking the whole axis checks the gaps and the margins as well as the bars, so an extra
        // or shifted bar cannot slip between samples.
        for (int p = 0; p < length; ++p) {
            bool inBar = false;
            for (const auto& [start, end] : c.bars) inBar = inBar || (p >= start && p < end);
            // Across the bars' axis every pixel of the line is the same; sample both ends.
            for (int across : {0, (c.vertical ? Height : Width) - 1}) {
                // p runs along x for vertical bars and along y for horizontal ones, so the
                // coordinates change places.
                const Rgba seen = c.vertical ? at(pixels, p, across) : at(pixels, across, p);
                ASSERT_EQ(seen, inBar ? BarGreen : Clear) << c.name << " at " << p;
            }
        }
    }
}

// ---- Audio graph ----------------------------------------------------------------------------

TEST_F(DrawnGeneratorsTest, AudioGraphIsBlackWithoutASourceOrWithTooFewSamples) {
    auto graph = make<AudioGraphShader>(AudioGraph);
    ASSERT_TRUE(graph);
    // An ASSERT inside the lambda leaves just the lambda, so the later stages still run after one
    // has failed, and the text passed in tells them apart.
    auto expectBlack = [&](const char* when) {
        const ofPixels pixels = shade(*graph);
        for (int y = 0; y < Height; y += 5)
            for (int x = 0; x < Width; x += 7) ASSERT_EQ(at(pixels, x, y), Black) << when << " at " << x << ", " << y;
    };
    expectBlack("no source");
    // Selected but nothing published yet: a source exists, its waveform does not.
    auto source = std::make_shared<AudioSource>();
    AudioSourceService::getInstance()->selectAudioSource(source);
    expectBlack("no analysis yet");
    AudioAnalysisFrame analysis;
    // One sample fewer than the 256 with which the next test gets its line.
    analysis.waveformValues.assign(255, 0.0f);
    source->publish(analysis);
    expectBlack("255 samples");
}

// Each publish is followed by a single pass, which must already show the new waveform. Between the
// first two cases the line jumps from rows 17 and 18 to rows 8 and 9, and row 18 has to be black
// again at once.
TEST_F(DrawnGeneratorsTest, AudioGraphDrawsThePublishedWaveformInOneTick) {
    auto graph = make<AudioGraphShader>(AudioGraph);
    ASSERT_TRUE(graph);
    auto source = std::make_shared<AudioSource>();
    AudioSourceService::getInstance()->selectAudioSource(source);
    auto publish = [&](float sample) {
        AudioAnalysisFrame analysis;
        // A constant waveform gives a level line, so smoothing between samples cannot move it and
        // its row depends on one number.
        analysis.waveformValues.assign(256, sample);
        source->publish(analysis);
    };
    // A line of thickness 2 around y = 18 covers 17 up to 19, which is rows 17 and 18; around 18 -
    // 9 = 9 it covers rows 8 and 9. The outline adds 1 on each side, 2 + 2 x 1 = 4, and so covers
    // rows 16 to 19 with the line over the middle two.
    struct Case {
        const char* name;
        float sample;
        bool stroke;
        std::vector<Probe> probes;  // down the column x = 32
    };
    // Thickness 2 around the zero line y = 18 (Y Translate 0.5); a sample of 0.5 at Amplitude 1
    // lies 0.5 x 18 = 9 pixels above it.
    const std::vector<Case> cases = {
        {"silence", 0, false, {{32, 15, Black}, {32, 16, Black}, {32, 17, GraphBlue}, {32, 18, GraphBlue}, {32, 19, Black}}},
        {"half up", 0.5f, false, {{32, 7, Black}, {32, 8, GraphBlue}, {32, 9, GraphBlue}, {32, 10, Black}, {32, 18, Black}}},
        // Stroke Thickness 1 widens the white outline to 4 pixels under the 2-pixel line.
        {"silence with stroke", 0, true,
         {{32, 15, Black}, {32, 16, {255, 255, 255, 255}}, {32, 17, GraphBlue}, {32, 18, GraphBlue},
          {32, 19, {255, 255, 255, 255}}, {32, 20, Black}}},
    };
    for (const Case& c : cases) {
        publish(c.sample);
        // The graph is shared by the cases, so the switch is written for each one, off as well as
        // on.
        graph->typedSettings->stroke->setBoolValue(c.stroke);
        const ofPixels pixels = shade(*graph);
        for (const Probe& p : c.probes)
            EXPECT_EQ(at(pixels, p.x, p.y), p.expected) << c.name << " at " << p.x << ", " << p.y;
        // The smoothed line reaches across the picture, short of the very ends.
        EXPECT_EQ(at(pixels, 4, c.sample == 0 ? 17 : 8), GraphBlue) << c.name;
        // Rows 17 and 8 are the upper rows of the two-pixel line in the silent and the raised
        // case.
        EXPECT_EQ(at(pixels, Width - 4, c.sample == 0 ? 17 : 8), GraphBlue) << c.name;
    }
}

// ---- Flocking -------------------------------------------------------------------------------

class FlockingTest : public DrawnGeneratorsTest {
protected:
    // A flock of the given boids, steered only by the named weights.
    std::shared_ptr<FlockingShader> flock(std::vector<std::pair<glm::vec2, glm::vec2>> placed, float separation = 0,
                                          float alignment = 0, float cohesion = 0) {
        auto flocking = make<FlockingShader>(Flocking);
        auto& s = *flocking->typedSettings;
        // Set to the number of boids placed, so that the parameter agrees with the flock made by
        // seedBoids below.
        s.boidCount->setValue(float(placed.size()));
        s.separation->setValue(separation);
        s.alignment->setValue(alignment);
        s.cohesion->setValue(cohesion);
        // Scatter and colour variation are zero so that positions can be compared exactly and each
        // boid is drawn in FlockBlue.
        s.scatter->setValue(0);
        s.colorVariation->setValue(0);
        s.boidSize->setValue(2);
        // The boids must exist before they can be indexed; the loop then replaces the seeded
        // positions and velocities with the chosen ones.
        flocking->seedBoids(int(placed.size()), Width, Height);
        for (size_t i = 0; i < placed.size(); ++i) {
            flocking->boids[i].position = placed[i].first;
            flocking->boids[i].velocity = placed[i].second;
        }
        return flocking;
    }
};

// One step adds the velocity to the position, after limiting its length and before wrapping at the
// edges. The second boid goes from 63.5 to 65.5 and comes back in at 65.5 - 64 = 1.5; the third
// has speed 10 cut to 3 and so moves from 40 to 43.
TEST_F(FlockingTest, BoidsWithoutSteeringFlyStraightWrapAndKeepToTheSpeedLimit) {
    auto flocking = flock({{{10, 10}, {2, 1}}, {{Width - 0.5f, 30}, {2, 0}}, {{40, 5}, {10, 0}}, {{20, 25}, {-1, 0}}});
    flocking->typedSettings->drawMode->setValue(0);
    flocking->typedSettings->perception->setValue(10);
    const ofPixels pixels = shade(*flocking);
    const auto& boids = flocking->boids;
    // Exact comparison works because these coordinates are whole or half numbers, which a float
    // holds without rounding.
    EXPECT_EQ(boids[0].position, glm::vec2(12, 11));
    EXPECT_EQ(boids[1].position, glm::vec2(1.5f, 30));  // past the right edge by 1.5
    EXPECT_EQ(boids[2].position, glm::vec2(43, 5));     // 10 limited to "Max Speed" 3
    EXPECT_EQ(boids[3].position, glm::vec2(19, 25));
    // Each dot (radius 2) is drawn in the flock's colour on opaque black.
    EXPECT_EQ(at(pixels, 12, 11), FlockBlue);
    EXPECT_EQ(at(pixels, 1, 30), FlockBlue);
    EXPECT_EQ(at(pixels, 43, 5), FlockBlue);
    // Five pixels below the centre of the first dot, well past its radius of 2; the next probe is
    // away from all four dots.
    EXPECT_EQ(at(pixels, 12, 16), Black);
    EXPECT_EQ(at(pixels, 30, 18), Black);
}

TEST_F(FlockingTest, CloseBoidsSeparateAndBoidsAtOnePointIgnoreEachOther) {
    // 4 apart within the separation radius (0.4 x 50): each steers 0.5 away from the other.
    auto apart = flock({{{30, 18}, {0, 0}}, {{34, 18}, {0, 0}}}, 1);
    // Both boids start at rest, so the distance moved is the steering itself: 30 - 0.5 = 29.5 and
    // 34 + 0.5 = 34.5.
    shade(*apart);
    EXPECT_EQ(apart->boids[0].position, glm::vec2(29.5f, 18));
    EXPECT_EQ(apart->boids[1].position, glm::vec2(34.5f, 18));

    // The offset between two boids at one point is zero and has no direction; normalising it would
    // give NaN. Even with the three weights at 5 each boid must therefore move by its own velocity
    // alone, from 20 to 21.
    auto together = flock({{{20, 20}, {1, 0}}, {{20, 20}, {1, 0}}}, 5, 5, 5);
    shade(*together);
    EXPECT_EQ(together->boids[0].position, glm::vec2(21, 20));
    EXPECT_EQ(together->boids[1].position, glm::vec2(21, 20));
}

// With size 4 the triangle is 12 long, from x = 27 to x = 39, and narrows from 8 to nothing. The
// probe at (28, 15) is inside because the half width there is still about 3.5, while (37, 14) is
// outside because it has shrunk to about 0.5.
TEST_F(FlockingTest, TrianglesPointAlongTheVelocity) {
    auto flocking = flock({{{30, 18}, {1, 0}}});
    flocking->typedSettings->drawMode->setValue(1);
    flocking->typedSettings->boidSize->setValue(4);
    const ofPixels pixels = shade(*flocking);
    // Moved to (31, 18): nose 8 ahead at x = 39, tail 4 behind at x = 27, 8 wide there.
    EXPECT_EQ(at(pixels, 35, 18), FlockBlue);
    EXPECT_EQ(at(pixels, 28, 15), FlockBlue);
    EXPECT_EQ(at(pixels, 40, 18), Black);
    EXPECT_EQ(at(pixels, 25, 18), Black);
    EXPECT_EQ(at(pixels, 37, 14), Black);
}

TEST_F(FlockingTest, TrailsKeepTheNewestPositions) {
    auto flocking = flock({{{10, 18}, {2, 0}}});
    flocking->typedSettings->drawMode->setValue(2);
    flocking->typedSettings->trailLength->setValue(3);
    // The five passes put the boid at x = 12, 14, 16, 18 and 20. A trail of 3 keeps the last
    // three, with the oldest at the front and the current position at the back.
    for (int i = 0; i < 5; ++i) shade(*flocking);
    const auto& trail = flocking->boids[0].trail;
    ASSERT_EQ(trail.size(), 3u);
    EXPECT_EQ(trail.front(), glm::vec2(16, 18));
    EXPECT_EQ(trail.back(), glm::vec2(20, 18));
}

// ---- Counts from documents ------------------------------------------------------------------

TEST_F(DrawnGeneratorsTest, HugeOrBrokenCountsFromADocumentStillRender) {
    // The keys under "param" are the parameters' display names, and the count is far above the
    // range, as a damaged or hand-edited document might have it.
    const nlohmann::json barsDocument = {
        {"param", {{"Bar Count", 1e9}, {"Bar Width", 1}, {"Bar Spacing", 0}, {"Vertical", 1}}}, {"osc", nlohmann::json::object()}};
    auto bars = make<SimpleBarsShader>(SimpleBars, barsDocument);
    ASSERT_TRUE(bars);
    // 100 bars (the range's top) of 1 pixel from 50 before the centre line: the whole width.
    ofPixels pixels = shade(*bars);
    // The hundred bars run from 32 - 50 = -18 to 82, which covers columns 0 to 63 without a gap.
    EXPECT_EQ(at(pixels, 0, 0), BarGreen);
    EXPECT_EQ(at(pixels, Width - 1, 0), BarGreen);
    // NaN compares false with everything, so a plain range check can let it through, and
    // converting it to an integer is undefined. The count has to be settled before it is used as a
    // number of bars.
    bars->typedSettings->barCount->setValue(std::nanf(""));
    pixels = shade(*bars);  // the minimum: one bar on the centre line
    EXPECT_EQ(at(pixels, 32, 0), BarGreen);
    EXPECT_EQ(at(pixels, 31, 0), Clear);

    const nlohmann::json flockDocument = {{"param", {{"Boid Count", 1e9}, {"Trail Length", 1e9}}},
                                          {"osc", nlohmann::json::object()}};
    auto flocking = make<FlockingShader>(Flocking, flockDocument);
    ASSERT_TRUE(flocking);
    flocking->typedSettings->drawMode->setValue(1);  // trails are kept in every mode
    // One pass more than the 40 positions a trail may hold, so the last pass has to drop the
    // oldest entry.
    for (int i = 0; i < 41; ++i) shade(*flocking);
    EXPECT_EQ(flocking->boids.size(), 500u);
    EXPECT_EQ(flocking->boids[0].trail.size(), 40u);
    // The flock already has 500 boids here, so the broken count must also shrink a living flock,
    // down to 10. The perception radius is broken at the same time, and the pass still has to
    // finish.
    flocking->typedSettings->boidCount->setValue(std::nanf(""));
    flocking->typedSettings->perception->setValue(std::nanf(""));
    shade(*flocking);
    EXPECT_EQ(flocking->boids.size(), 10u);
}

// ---- The drawing style after a pass ---------------------------------------------------------

TEST_F(DrawnGeneratorsTest, LaterTexturedDrawsAreNotTinted) {
    // A waveform of 256 samples is needed for the audio graph to draw its line; without one it
    // would only paint black and would not touch the colour and line width this test is about.
    auto source = std::make_shared<AudioSource>();
    AudioAnalysisFrame analysis;
    analysis.waveformValues.assign(256, 0.2f);
    source->publish(analysis);
    AudioSourceService::getInstance()->selectAudioSource(source);

    auto white = std::make_shared<ofFbo>();
    white->allocate(Width, Height, GL_RGBA);
    clearTo(*white, {255, 255, 255, 255});
    // Colour, line width and blending are global drawing state, and a textured draw is multiplied
    // by the current colour. A generator that left the bars' green set would turn the white
    // picture into (25, 127, 51).
    for (int type : {SimpleShape, SimpleBars, AudioGraph, Flocking}) {
        auto shader = ShaderChainerService::getInstance()->makeShader(type, "style-" + std::to_string(type), nlohmann::json(0));
        ASSERT_TRUE(shader);
        // With the stroke on, the graph draws a second, wider line, which gives it more drawing
        // state to put back.
        if (auto graph = std::dynamic_pointer_cast<AudioGraphShader>(shader)) graph->typedSettings->stroke->setBoolValue(true);
        shade(*shader);
        EXPECT_EQ(ofGetLineWidth(), 1.0f) << type;
        // A white picture drawn afterwards stays white, and a half-transparent square still blends.
        ofFbo target;
        target.allocate(Width, Height, GL_RGBA);
        target.begin();
        ofClear(0, 0, 0, 255);
        // Drawn without setting a colour first, so that it shows the colour the generator left
        // behind.
        white->draw(0, 0);
        // Black at alpha 128 over white leaves 255 x (1 - 128 / 255) = 127. With blending left
        // off, the square would come out as plain black.
        ofSetColor(0, 0, 0, 128);
        ofDrawRectangle(0, 0, 8, 8);
        // Puts white back, so that this square does not tint what the next round draws.
        ofSetColor(255);
        target.end();
        const ofPixels pixels = read(target);
        EXPECT_EQ(at(pixels, 32, 18), (Rgba{255, 255, 255, 255})) << type;
        EXPECT_NEAR(at(pixels, 4, 4)[0], 127, 1) << type;
    }
}

TEST_F(DrawnGeneratorsTest, ASimpleShapeSourceShowsItsShape) {
    // Gives the source an output of the fixture's size, so that the centre and edges worked out
    // for the shape tests hold here too.
    LayoutStateService::getInstance()->setCustomResolution(Width, Height);
    auto source = std::make_shared<ShaderSource>("simple-shape-source", 64);
    auto shape = std::dynamic_pointer_cast<SimpleShapeShader>(source->shader);
    ASSERT_TRUE(shape);
    // The calls go in this order: setup, then the parameter change, then update, which draws into
    // outputFbo, and teardown once the pixels have been read.
    source->setup();
    // The default colours (orange outline, black fill and background) at fill 20, outline 30.
    shape->typedSettings->scale->setValue(0.4f);
    source->update();
    const ofPixels pixels = read(*source->outputFbo);
    // Columns 19 and 44 lie in the two outline bands, 17 to 21 and 42 to 46. Column 32 is the fill
    // and column 10 the background, both black by default.
    EXPECT_EQ(at(pixels, 19, 18), (Rgba{255, 127, 0, 255}));
    EXPECT_EQ(at(pixels, 44, 18), (Rgba{255, 127, 0, 255}));
    EXPECT_EQ(at(pixels, 32, 18), Black);
    EXPECT_EQ(at(pixels, 10, 18), Black);
    source->teardown();
}

// The preview's id is also its key in the texture registry, so a width found under that id after
// render() shows that a texture was published for the kind. These numbers are source types and
// differ from the shader types in the enum above: Simple Shape is 64 here and 123 there.
TEST_F(DrawnGeneratorsTest, BrowsersPreviewTheKindsDrawnWithoutAProgram) {
    auto* previews = BrowserPreviews::getInstance();
    auto* registry = SharedTextureRegistry::getInstance();
    // Generator source types of Simple Shape, Simple Bars, AudioGraph and Flocking.
    for (int sourceType : {64, 65, 84, 85}) {
        const std::string id = previews->create(sourceType, true);
        // An empty id means that no preview was made, and the calls below would have nothing to
        // work on.
        ASSERT_FALSE(id.empty()) << sourceType;
        previews->render();
        // The width expected is the previews' own constant, not the Width of this file's frame.
        EXPECT_EQ(registry->widthFor(id), BrowserPreviews::Width) << sourceType;
        // The preview service is shared by the process, so each preview is removed before the next
        // kind is tried.
        previews->destroy(id);
    }
}

}  // namespace
