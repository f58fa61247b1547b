/*
 * Checks the arithmetic behind the slider, the colour picker and the cable through direct calls,
 * with no frame drawn. Positions and typed text that give no usable number come back as an empty
 * optional, which is what tells a control to write nothing. The larger tests run a table of cases
 * through one function and print the case's input on failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/design/DSControls.h"

TEST(SliderMathTest, PointerFractionGivesSteppedClampedValues) {
    struct Case {
        double x, width;
        float lower, upper;
        std::optional<float> step;
        float expected;
    };
    // Steps are multiples counted from zero, not from the lower bound: 62.5 of 100 over -1 to 0 is
    // -0.375, or -1.5 steps of 0.25, which rounds to -2 and gives -0.5. The bounds apply after
    // rounding too: 0.5 with step 2 rounds to 0 and is lifted back to 0.5.
    const Case cases[] = {
        {37, 100, 0, 1, 0.25f, 0.25f},     {37.5, 100, 0, 1, 0.25f, 0.5f},  // a half goes away from zero
        {0, 100, 0.5f, 10, 2.f, 0.5f},     {50, 100, -10, 10, std::nullopt, 0.f},
        {-40, 100, 0, 1, std::nullopt, 0}, {140, 100, 0, 1, 0.3f, 0.9f},   // pinned, still rounded
        {50, 100, 3, 3, 1.f, 3},           {30, 100, 0, 1, 0.f, 0.3f},     // zero step: continuous
        {62.5, 100, -1, 0, 0.25f, -0.5f}, {87.5, 100, -1, 1, 0.5f, 1.f},
    };
    for (const Case& c : cases) {
        auto value = DSSliderMath::valueAt(c.x, c.width, c.lower, c.upper, c.step);
        ASSERT_TRUE(value) << c.x;
        EXPECT_FLOAT_EQ(*value, c.expected) << c.x << " of " << c.width;
    }
}

TEST(SliderMathTest, ATrackWithoutWidthTakesNoDrag) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    for (double width : {0.0, -5.0, nan, inf}) EXPECT_FALSE(DSSliderMath::valueAt(10, width, 0, 1, std::nullopt)) << width;
    EXPECT_FALSE(DSSliderMath::valueAt(nan, 100, 0, 1, 0.5f));
    // An empty range gives 0 instead of dividing by zero. The fraction itself is not pinned, so
    // 150 in 0 to 100 stays 1.5.
    EXPECT_DOUBLE_EQ(DSSliderMath::fraction(5, 3, 3), 0.0);
    EXPECT_DOUBLE_EQ(DSSliderMath::fraction(150, 0, 100), 1.5);
}

TEST(SliderMathTest, TypedTextCommitsClampedWithoutStepOrChangesNothing) {
    struct Case {
        const char* text;
        std::optional<float> expected;
    };
    // The whole text must parse, so a space on either side or a comma rejects it. Infinity counts
    // as a number and is clamped to 100, while NaN has no place in the range and is refused.
    const Case cases[] = {
        {"150", 100.f}, {"12.3", 12.3f}, {"-4", 0.f}, {"1e1", 10.f}, {"inf", 100.f},
        {" 5", std::nullopt}, {"5 ", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {"nan", std::nullopt},
        {"5,5", std::nullopt},
    };
    for (const Case& c : cases) {
        auto value = DSSliderMath::typedValue(c.text, 0, 100);
        EXPECT_EQ(value.has_value(), c.expected.has_value()) << c.text;
        if (value && c.expected) {
            EXPECT_FLOAT_EQ(*value, *c.expected) << c.text;
        }
    }
}

TEST(ColorMathTest, ColoursSyncIntoHueSaturationBrightness) {
    struct Case {
        Color color;
        DSHsb expected;
        const char* hex;
    };
    // Hue is a fraction of the full turn: cyan at 180 degrees is 0.5, magenta at 300 is 5/6. Greys
    // have no hue and report 0. The hex text leaves alpha out and rounds: 0.5 * 255 = 127.5
    // becomes 0x80.
    const Case cases[] = {
        {Color{1, 0, 0, 1}, {0, 1, 1, 1}, "#FF0000"},
        {Color{0.5, 0.5, 0.5, 0.505}, {0, 0, 0.5, 0.505}, "#808080"},
        {Color{0, 0, 0, 1}, {0, 0, 0, 1}, "#000000"},
        {Color{0, 1, 1, 1}, {0.5, 1, 1, 1}, "#00FFFF"},
        {Color{1, 0, 1, 0.999}, {5.0 / 6, 1, 1, 0.999}, "#FF00FF"},
    };
    for (const Case& c : cases) {
        const DSHsb hsb = DSColorMath::toHsb(c.color);
        EXPECT_NEAR(hsb.hue, c.expected.hue, 1e-6) << c.hex;
        EXPECT_NEAR(hsb.saturation, c.expected.saturation, 1e-6) << c.hex;
        EXPECT_NEAR(hsb.brightness, c.expected.brightness, 1e-6) << c.hex;
        EXPECT_NEAR(hsb.alpha, c.expected.alpha, 1e-6) << c.hex;
        EXPECT_EQ(DSColorMath::hexString(hsb), c.hex);
    }
    // Percentages are cut, not rounded, so 100% appears only once the value is really full.
    EXPECT_EQ(DSColorMath::percentText(0.505), "50%");
    EXPECT_EQ(DSColorMath::percentText(0.999), "99%");
    EXPECT_EQ(DSColorMath::percentText(1.0), "100%");
}

TEST(ColorMathTest, DragsArePinnedOutsideTheAreasAndNeverNaN) {
    // The second fraction is brightness and runs upwards: y = 400, below the 150-high pad, gives
    // 0, and y = -9 gives 1.
    auto inside = DSColorMath::padFractions(-30, 400, 204, 150);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->first, 0.0);
    EXPECT_EQ(inside->second, 0.0);
    auto above = DSColorMath::padFractions(500, -9, 204, 150);
    EXPECT_EQ(above->first, 1.0);
    EXPECT_EQ(above->second, 1.0);
    EXPECT_DOUBLE_EQ(DSColorMath::barFraction(102, 204).value(), 0.5);
    EXPECT_FALSE(DSColorMath::padFractions(10, 10, 0, 150));
    EXPECT_FALSE(DSColorMath::padFractions(10, 10, 204, 0));
    EXPECT_FALSE(DSColorMath::barFraction(10, 0));
    EXPECT_FALSE(DSColorMath::barFraction(std::nan(""), 10));
    const Color cyan = DSColorMath::fromHsb(0.5, 1, 1, 1);
    EXPECT_EQ(cyan, (Color{0, 1, 1, 1}));
    // Hue 1 is a full turn and lands on red again, like hue 0.
    EXPECT_EQ(DSColorMath::fromHsb(1.0, 1, 1, 1), (Color{1, 0, 0, 1}));
}

TEST(CableMathTest, ControlPointsPullAtLeastSixtyPointsToTheRight) {
    struct Case {
        ui::Vec2 from, to, c1, c2;
    };
    // The first point moves right from the start and the second left from the end by the same
    // pull, each keeping its y. The pull is 150 for 300 across and 100 for 400 down, but 80 across
    // would give too little and gets the minimum of 60.
    const Case cases[] = {
        {{100, 100}, {100, 100}, {160, 100}, {40, 100}},
        {{300, 0}, {0, 0}, {450, 0}, {-150, 0}},
        {{0, 0}, {20, 400}, {100, 0}, {-80, 400}},
        {{0, 0}, {80, 10}, {60, 0}, {20, 10}},
    };
    for (const Case& c : cases) {
        const auto [c1, c2] = DSCable{c.from, c.to}.controlPoints();
        EXPECT_EQ(c1, c.c1);
        EXPECT_EQ(c2, c.c2);
    }
}
