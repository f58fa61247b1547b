// Match Blend and the Mask on flat colours: each metric either side of its threshold, Swap, Invert
// and Show Mask; the Mask's metric choices and hidden parameters for every mode; and the two wipes'
// columns and rows at given positions, angles and clock times, with and without a second input.
#include <cmath>
#include <numbers>

#include "engine/model/Constants.h"
#include "engine/shaders/effects/MatchShaders.h"
#include "tests/engine/shaders/effects/EffectTestSupport.h"

namespace {

using namespace fxtest;
using Rgba = std::array<int, 4>;

std::string show(const Rgba& c) {
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ", " +
           std::to_string(c[3]) + ")";
}

class MatchKindsTest : public EffectTest {
protected:
    std::shared_ptr<Shader> solidNode(const Rgba& c) {
        auto node = makeEffect(1);
        node->output = std::make_shared<ofFbo>();
        node->output->allocate(Width, Height, GL_RGBA);
        fillColor(*node->output, c[0], c[1], c[2], c[3]);
        return node;
    }
    // The kind's output at the centre, with input 0 flat `a` and input 1 flat `b` (none: empty).
    Rgba centre(Shader& node) { return rgba(render(node, 1.0f), Width / 2, Height / 2); }
};

struct MetricCase {
    int metric;
    Rgba a, b;
    float threshold;
    bool matched;
};

// Differences far from the threshold on either side, so the soft edge plays no part.
const MetricCase MetricCases[] = {
    {0, {200, 0, 0, 255}, {180, 0, 0, 255}, 0.10f, true},    // RGB distance 0.045
    {0, {200, 0, 0, 255}, {180, 0, 0, 255}, 0.02f, false},
    {1, {255, 0, 0, 255}, {0, 0, 255, 255}, 0.25f, true},    // luminance 0.299 against 0.114
    {1, {255, 0, 0, 255}, {0, 0, 255, 255}, 0.15f, false},
    {2, {200, 50, 50, 255}, {100, 20, 20, 255}, 0.05f, true},  // the same hue, darker
    {2, {200, 50, 50, 255}, {50, 200, 50, 255}, 0.50f, false},  // a third of the circle away: 0.67
    {3, {200, 100, 100, 255}, {100, 50, 50, 255}, 0.05f, true},  // both half saturated
    {3, {200, 100, 100, 255}, {200, 200, 200, 255}, 0.25f, false},
};

TEST_F(MatchKindsTest, MatchBlendMetricsEitherSideOfTheThreshold) {
    auto node = makeEffect(181);
    ASSERT_TRUE(node);
    parameterOf(*node, "Smoothness")->setValue(0.0f);
    for (const MetricCase& c : MetricCases) {
        SCOPED_TRACE("metric " + std::to_string(c.metric) + " " + show(c.a) + " against " + show(c.b) + " at " +
                     std::to_string(c.threshold));
        fillColor(*input, c.a[0], c.a[1], c.a[2], c.a[3]);
        connectSecond(solidNode(c.b), node);
        parameterOf(*node, "Metric")->setIntValue(c.metric);
        parameterOf(*node, "Threshold")->setValue(c.threshold);
        for (bool invert : {false, true}) {
            parameterOf(*node, "Invert")->setBoolValue(invert);
            const bool shown = c.matched != invert;
            parameterOf(*node, "Show Mask")->setBoolValue(false);
            parameterOf(*node, "Swap")->setBoolValue(false);
            EXPECT_TRUE(near(centre(*node), shown ? c.b : c.a, 1)) << "invert " << invert << ": " << show(centre(*node));
            // Swapped, input 1 is compared against input 0 and blended towards it.
            parameterOf(*node, "Swap")->setBoolValue(true);
            EXPECT_TRUE(near(centre(*node), shown ? c.a : c.b, 1)) << "swapped, invert " << invert;
            parameterOf(*node, "Swap")->setBoolValue(false);
            parameterOf(*node, "Show Mask")->setBoolValue(true);
            const int m = shown ? 255 : 0;
            EXPECT_EQ(centre(*node), (Rgba{m, m, m, 255})) << "mask, invert " << invert;
        }
        parameterOf(*node, "Invert")->setBoolValue(false);
    }
}

TEST_F(MatchKindsTest, MatchBlendStrengthAndTheSoftEdge) {
    auto node = makeEffect(181);
    fillColor(*input, 200, 0, 0, 255);
    connectSecond(solidNode({0, 0, 200, 255}), node);
    parameterOf(*node, "Threshold")->setValue(1.0f);
    parameterOf(*node, "Strength")->setValue(0.5f);
    EXPECT_TRUE(near(centre(*node), (Rgba{100, 0, 100, 255}), 1)) << show(centre(*node));
    // RGB distance 0.462: halfway through an edge from 0.4 to 0.525 (smoothness 0.5).
    parameterOf(*node, "Strength")->setValue(1.0f);
    parameterOf(*node, "Threshold")->setValue(0.4f);
    parameterOf(*node, "Show Mask")->setBoolValue(true);
    const float d = std::sqrt(2.0f) * 200.0f / 255.0f / std::sqrt(3.0f);
    const int expected = static_cast<int>(std::lround(std::clamp((0.4f + 0.125f - d) / 0.125f, 0.0f, 1.0f) * 255));
    EXPECT_NEAR(centre(*node)[0], expected, 2);
}

TEST_F(MatchKindsTest, WithoutAUsableSecondInputBothSidesAreInputA) {
    for (int type : {181, 182}) {
        SCOPED_TRACE(type);
        auto node = makeEffect(type);
        fillColor(*input, 30, 160, 90, 255);
        parameterOf(*node, "Show Mask")->setBoolValue(true);
        if (type == 182) parameterOf(*node, "Source Mode")->setIntValue(2);
        parameterOf(*node, "Threshold")->setValue(0.0f);
        // Empty slot, then a node whose output was never allocated: A matches itself everywhere.
        EXPECT_EQ(centre(*node), (Rgba{255, 255, 255, 255}));
        auto empty = makeEffect(1);
        empty->output = std::make_shared<ofFbo>();
        connectSecond(empty, node);
        EXPECT_EQ(centre(*node), (Rgba{255, 255, 255, 255}));
        parameterOf(*node, "Show Mask")->setBoolValue(false);
        parameterOf(*node, "Swap")->setBoolValue(true);
        if (type == 181) {
            EXPECT_EQ(centre(*node), (Rgba{30, 160, 90, 255}));
        }
    }
}

// After one shade: the "Metric" choices of the source mode and the parameters left off the node.
TEST_F(MatchKindsTest, MaskChoicesAndHiddenParametersFollowTheModes) {
    const std::vector<std::string> luma(LumaMetricNames.begin(), LumaMetricNames.end()),
        key(ColorKeyMetricNames.begin(), ColorKeyMetricNames.end()),
        match(MaskMatchMetricNames.begin(), MaskMatchMetricNames.end());
    const std::vector<std::string> options[3] = {luma, key, match};
    // Hidden, by source mode and output mode; "Source Mode" always.
    const struct {
        const char* parameter;
        bool hidden[3][2];
    } rules[] = {
        {"Source Mode", {{true, true}, {true, true}, {true, true}}},
        {"Upper", {{false, false}, {true, true}, {true, true}}},
        {"Lower", {{false, false}, {true, true}, {true, true}}},
        {"Color", {{true, true}, {false, false}, {true, true}}},
        {"Tolerance", {{true, true}, {false, false}, {true, true}}},
        {"Threshold", {{true, true}, {true, true}, {false, false}}},
        {"Swap", {{true, true}, {true, true}, {false, false}}},
        {"Matched Source", {{false, true}, {false, true}, {false, true}}},
        {"Unmatched Source", {{false, true}, {false, true}, {false, true}}},
        {"Output Mode", {{false, false}, {false, false}, {false, false}}},
        {"Metric", {{false, false}, {false, false}, {false, false}}},
        {"Softness", {{false, false}, {false, false}, {false, false}}},
        {"Strength", {{false, false}, {false, false}, {false, false}}},
        {"Invert", {{false, false}, {false, false}, {false, false}}},
        {"Show Mask", {{false, false}, {false, false}, {false, false}}},
    };
    auto node = makeEffect(182);
    for (int s = 0; s < 3; ++s) {
        for (int o = 0; o < 2; ++o) {
            SCOPED_TRACE("source mode " + std::to_string(s) + ", output mode " + std::to_string(o));
            parameterOf(*node, "Source Mode")->setIntValue(s);
            parameterOf(*node, "Output Mode")->setIntValue(o);
            render(*node, 1.0f);
            EXPECT_EQ(parameterOf(*node, "Metric")->getOptions(), options[s]);
            for (const auto& rule : rules)
                EXPECT_EQ(parameterOf(*node, rule.parameter)->hiddenFromNode.load(), rule.hidden[s][o]) << rule.parameter;
            // Hidden parameters still reach the program.
            EXPECT_EQ(uniformInt(*node, "matchedSource"), 0);
            EXPECT_EQ(uniformInt(*node, "unmatchedSource"), 2);
        }
    }
    // A metric beyond the colour key's list is passed on as it is; the key colour is opaque.
    parameterOf(*node, "Metric")->setIntValue(4);
    parameterOf(*node, "Color")->setColor({0.2f, 0.4f, 0.6f, 0.1f});
    parameterOf(*node, "Source Mode")->setIntValue(1);
    render(*node, 1.0f);
    EXPECT_EQ(uniformInt(*node, "metric"), 4);
    EXPECT_EQ(uniformFloats(*node, "keyColor", 4), (std::vector<float>{0.2f, 0.4f, 0.6f, 1.0f}));
}

struct MaskCase {
    const char* what;
    int sourceMode, metric;
    Rgba a, b;
    bool matched;
};

TEST_F(MatchKindsTest, MaskSourceModesOnFlatColours) {
    const MaskCase cases[] = {
        {"luma in 0.5..1", 0, 0, {200, 200, 200, 255}, {0, 0, 255, 255}, true},
        {"luma below 0.5", 0, 0, {60, 60, 60, 255}, {0, 0, 255, 255}, false},
        {"red in range", 0, 2, {220, 0, 0, 255}, {0, 0, 255, 255}, true},
        {"blue below range", 0, 4, {220, 0, 0, 255}, {0, 0, 255, 255}, false},
        {"key colour itself", 1, 0, {0, 255, 0, 255}, {0, 0, 255, 255}, true},
        {"far from the key", 1, 1, {255, 0, 255, 255}, {0, 0, 255, 255}, false},
        {"match alike", 2, 0, {90, 90, 90, 255}, {92, 90, 90, 255}, true},
        {"match apart", 2, 0, {90, 90, 90, 255}, {250, 20, 90, 255}, false},
    };
    auto node = makeEffect(182);
    parameterOf(*node, "Color")->setColor({0.0f, 1.0f, 0.0f, 1.0f});
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.what);
        fillColor(*input, c.a[0], c.a[1], c.a[2], c.a[3]);
        connectSecond(solidNode(c.b), node);
        parameterOf(*node, "Source Mode")->setIntValue(c.sourceMode);
        parameterOf(*node, "Metric")->setIntValue(c.metric);
        // Mask output: matched shows input A, the rest is transparent (the defaults).
        parameterOf(*node, "Output Mode")->setIntValue(0);
        const Rgba none{0, 0, 0, 0};
        EXPECT_EQ(centre(*node), c.matched ? c.a : none);
        parameterOf(*node, "Invert")->setBoolValue(true);
        EXPECT_EQ(centre(*node), c.matched ? none : c.a);
        parameterOf(*node, "Invert")->setBoolValue(false);
        // Matched from input B, unmatched from input A.
        parameterOf(*node, "Matched Source")->setIntValue(1);
        parameterOf(*node, "Unmatched Source")->setIntValue(0);
        EXPECT_EQ(centre(*node), c.matched ? c.b : c.a);
        parameterOf(*node, "Matched Source")->setIntValue(0);
        parameterOf(*node, "Unmatched Source")->setIntValue(2);
        // Blend output: B where matched.
        parameterOf(*node, "Output Mode")->setIntValue(1);
        EXPECT_EQ(centre(*node), c.matched ? c.b : c.a);
        parameterOf(*node, "Show Mask")->setBoolValue(true);
        const int m = c.matched ? 255 : 0;
        EXPECT_EQ(centre(*node), (Rgba{m, m, m, 255}));
        parameterOf(*node, "Show Mask")->setBoolValue(false);
    }
}

TEST_F(MatchKindsTest, MaskSwapExchangesTheInputsItMeasures) {
    auto node = makeEffect(182);
    fillColor(*input, 200, 200, 200, 255);
    connectSecond(solidNode({20, 20, 20, 255}), node);
    // Luma of A: bright A is in range; swapped, the dark B is measured and shown.
    EXPECT_EQ(centre(*node), (Rgba{200, 200, 200, 255}));
    parameterOf(*node, "Swap")->setBoolValue(true);
    EXPECT_EQ(centre(*node), (Rgba{0, 0, 0, 0}));
    parameterOf(*node, "Invert")->setBoolValue(true);
    EXPECT_EQ(centre(*node), (Rgba{20, 20, 20, 255}));
    EXPECT_EQ(uniformInt(*node, "swapInputs"), 1);
}

// ---- Wipes ---------------------------------------------------------------------------------------

enum class Side { first, line, second };

class WipeTest : public MatchKindsTest {
protected:
    void SetUp() override {
        MatchKindsTest::SetUp();
        blue = solidNode({0, 0, 250, 255});
    }
    // What shows at each column (angle 0) or row (angle pi/2) along the middle of the picture.
    std::vector<Side> sides(Shader& node, bool rows, float time) {
        const ofPixels out = render(node, time);
        std::vector<Side> result;
        const int n = rows ? Height : Width;
        for (int i = 0; i < n; ++i) {
            const int x = rows ? Width / 2 + 7 : i, y = rows ? i : Height / 2 - 7;
            const Rgba c = rgba(out, x, y);
            if (c == Rgba{0, 0, 0, 255}) result.push_back(Side::line);
            else if (c == Rgba{0, 0, 250, 255}) result.push_back(Side::second);
            else if (c == rgba(picture, x, y)) result.push_back(Side::first);
            else ADD_FAILURE() << "unexpected " << show(c) << " at " << x << "," << y;
        }
        return result;
    }
    // input 0 before `lineStart`, the line over `width` pixels, input 1 after.
    static std::vector<Side> expected(int n, int lineStart, int width, Side after = Side::second) {
        std::vector<Side> result;
        for (int i = 0; i < n; ++i)
            result.push_back(i < lineStart ? Side::first : i < lineStart + width ? Side::line : after);
        return result;
    }
    std::shared_ptr<Shader> blue;
};

TEST_F(WipeTest, StaticFrameSplitsAtTheFractionOfTheWidth) {
    auto node = makeEffect(53);
    ASSERT_TRUE(node);
    connectSecond(blue, node);
    const struct {
        float position, width, angle;
        bool rows;
        int lineStart, lineWidth;
    } cases[] = {
        {0.5f, 10, 0, false, 155, 10},
        {0.25f, 4, 0, false, 78, 4},
        {0.75f, 0, 0, false, 240, 0},
        {0.5f, 10, std::numbers::pi_v<float> / 2, true, 85, 10},  // input 0 above, across the height
        {0.2f, 6, std::numbers::pi_v<float> / 2, true, 33, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("position " + std::to_string(c.position) + ", width " + std::to_string(c.width) + ", angle " +
                     std::to_string(c.angle));
        parameterOf(*node, "Position")->setValue(c.position);
        parameterOf(*node, "Line Width")->setValue(c.width);
        parameterOf(*node, "Angle")->setValue(c.angle);
        EXPECT_EQ(sides(*node, c.rows, 1.0f), expected(c.rows ? Height : Width, c.lineStart, c.lineWidth));
    }
}

TEST_F(WipeTest, SlidingFrameMovesAtTheSpeedOnTheClockAndWraps) {
    auto node = makeEffect(52);
    ASSERT_TRUE(node);
    connectSecond(blue, node);
    parameterOf(*node, "Position")->setValue(100.0f);
    parameterOf(*node, "Speed")->setValue(50.0f);
    parameterOf(*node, "Line Width")->setValue(10.0f);
    // position + speed x time, less half the line: 150 at 1 s, 300 at 4 s, 350 - 320 = 30 at 5 s.
    EXPECT_EQ(sides(*node, false, 1.0f), expected(Width, 145, 10));
    EXPECT_EQ(sides(*node, false, 4.0f), expected(Width, 295, 10));
    EXPECT_EQ(sides(*node, false, 5.0f), expected(Width, 25, 10));
    // Level, over the height: 100 + 50 x 1.5 = 175 of 180.
    parameterOf(*node, "Angle")->setValue(std::numbers::pi_v<float> / 2);
    EXPECT_EQ(sides(*node, true, 1.5f), expected(Height, 170, 10));
    // Speed 0 stands still whatever the time; the clock still reaches the program.
    parameterOf(*node, "Speed")->setValue(0.0f);
    EXPECT_EQ(sides(*node, true, 9.0f), expected(Height, 95, 10));
    EXPECT_EQ(uniformFloats(*node, "time"), std::vector<float>{9.0f});
}

TEST_F(WipeTest, WithoutASecondInputBothSidesShowInputZero) {
    for (int type : {53, 52}) {
        SCOPED_TRACE(type);
        auto node = makeEffect(type);
        if (type == 52) parameterOf(*node, "Position")->setValue(160.0f);
        EXPECT_EQ(sides(*node, false, 0.0f), expected(Width, 155, 10, Side::first));
        auto empty = makeEffect(1);
        empty->output = std::make_shared<ofFbo>();
        connectSecond(empty, node);
        EXPECT_EQ(sides(*node, false, 0.0f), expected(Width, 155, 10, Side::first));
    }
}

}  // namespace
