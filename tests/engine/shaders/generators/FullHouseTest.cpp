// The Full House generator: its trails' colours, sizes and fading, its stillness at speed 0, its
// centre at any frame size, and counts from outside their range.
#include "engine/shaders/generators/FullHouseShader.h"

#include <limits>

#include "engine/model/Parameter.h"
#include "platform/kit/ofUtils.h"
#include "tests/engine/shaders/generators/GeneratorTestSupport.h"

namespace {

using namespace gentest;

// Keeps the generator under its concrete type so that the tests can call circles() and replace
// seeds directly, checking most of the geometry without drawing a frame.
class FullHouseTest : public GeneratorTest {
protected:
    // The base fixture is set up first. A wrong type leaves node null, and the fatal assertion
    // here makes the test framework skip the test body, so no test dereferences a null node.
    void SetUp() override {
        GeneratorTest::SetUp();
        node = std::dynamic_pointer_cast<FullHouseShader>(make(79));
        ASSERT_TRUE(node);
    }
    // Sets the first parameter with this name and returns at once, so FAIL is reached only when
    // the loop finds none. FAIL leaves this helper alone; the calling test carries on with the
    // value unset.
    void set(const char* name, float value) {
        for (const auto& p : node->shaderSettings->parameters)
            if (p->name == name) return p->setValue(value);
        FAIL() << "no parameter " << name;
    }
    std::shared_ptr<FullHouseShader> node;
};

TEST_F(FullHouseTest, MadeBySetupWithAHundredSeedsInRange) {
    EXPECT_EQ(node->type(), 79);
    ASSERT_EQ(node->seeds.size(), 100u);
    for (const auto& [a, b] : node->seeds) {
        EXPECT_TRUE(a >= 0 && a < 1000);
        EXPECT_TRUE(b >= 0 && b < 1000);
    }
}

TEST_F(FullHouseTest, OneTrailIsRedAndFourSpreadOverTheHueCircle) {
    set("Length", 10);
    set("Count", 1);
    // Hue 0 at saturation 150 of 255 leaves green at 255 - 150 = 105, which is why the bound below
    // is 110.
    auto circles = node->circles(5.0f);
    ASSERT_EQ(circles.size(), 10u);
    EXPECT_EQ(circles[0].color, ofColor::fromHsb(0, 150, 255, 255));
    EXPECT_EQ(circles[0].color.r, 255);
    EXPECT_LT(circles[0].color.g, 110);

    set("Count", 4);
    circles = node->circles(5.0f);
    ASSERT_EQ(circles.size(), 40u);
    // The circles come trail after trail, so trail n has its head at index n * 10. The hues are
    // 255 * n / 4 with the fraction dropped: 63.75 gives 63 and 191.25 gives 191.
    const float hues[] = {0, 63, 127, 191};
    for (size_t trail = 0; trail < 4; ++trail)
        EXPECT_EQ(circles[trail * 10].color, ofColor::fromHsb(hues[trail], 150, 255, 255)) << trail;
}

TEST_F(FullHouseTest, LengthTenShrinksFromTwelveAndFadesBy24AndAHalf) {
    set("Count", 1);
    set("Length", 10);
    const auto circles = node->circles(5.0f);
    ASSERT_EQ(circles.size(), 10u);
    for (size_t j = 0; j < circles.size(); ++j) {
        // The last circle, j = 9, has radius 12 - 8.1 = 3.9 and alpha 255 - 220.5 = 34.5. The
        // alpha tolerance of 1 allows for rounding to a whole channel value.
        EXPECT_NEAR(circles[j].radius, 12.0f - 0.9f * static_cast<float>(j), 1e-4f) << j;
        EXPECT_NEAR(circles[j].color.a, 255.0f - 24.5f * static_cast<float>(j), 1.0f) << j;
    }
    set("Length", 10.5f);
    // A fractional length counts its started circle, so 10.5 gives 11.
    EXPECT_EQ(node->circles(5.0f).size(), 11u);
}

TEST_F(FullHouseTest, SpeedZeroHoldsTheTrailsStill) {
    set("Speed", 0);
    const auto early = node->circles(1.0f);
    const auto late = node->circles(1000.0f);
    ASSERT_EQ(early.size(), late.size());
    for (size_t i = 0; i < early.size(); ++i) {
        EXPECT_EQ(early[i].x, late[i].x);
        EXPECT_EQ(early[i].y, late[i].y);
    }
    set("Speed", 500);
    // The same two times must differ once Speed is not 0, which shows that the equality above
    // comes from Speed.
    EXPECT_NE(node->circles(1.0f)[0].x, node->circles(1000.0f)[0].x);
}

TEST_F(FullHouseTest, NothingIsDrawnWithoutTrailsOrLength) {
    set("Count", 0);
    EXPECT_TRUE(node->circles(1.0f).empty());
    set("Count", 3);
    set("Length", -2);
    EXPECT_TRUE(node->circles(1.0f).empty());
    set("Length", std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(node->circles(1.0f).empty());
}

// The head of a single trail lands at the frame's centre plus its offset, at either size.
TEST_F(FullHouseTest, TrailsAreCentredOnTheFrameAtAnySize) {
    set("Count", 1);
    set("Length", 10);
    set("Speed", 0);
    // Seeds whose head lies well inside the smaller frame.
    auto offset = [](float seed) { return ofMap(ofNoise(seed, 0.0f), 0, 1, -450, 450); };
    // Noise of 0.5 maps to offset 0, the frame's centre. The search steps each seed until its
    // offset is small; the second noise argument is 0 because Speed is 0.
    float a = 0, b = 0;
    while (std::abs(offset(a)) > 60.0f) a += 0.37f;
    while (std::abs(offset(b)) > 35.0f) b += 0.41f;
    // With Count at 1 only the first pair of seeds is drawn, so replacing it is enough.
    node->seeds[0] = {a, b};
    const auto head = node->circles(0.0f)[0];
    ASSERT_LT(std::abs(head.x), 80.0f);
    ASSERT_LT(std::abs(head.y), 45.0f);
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        input->allocate(Width * scale, Height * scale, GL_RGBA);
        canvas->allocate(Width * scale, Height * scale, GL_RGBA);
        const ofPixels picture = render(*node, 1.0f);
        // Doubling the frame moves the centre but not the offset: the head stays the same number
        // of pixels from the middle.
        const int cx = Width * scale / 2 + static_cast<int>(std::lround(head.x));
        const int cy = Height * scale / 2 + static_cast<int>(std::lround(head.y));
        EXPECT_EQ(rgba(picture, cx, cy)[0], 255);
        EXPECT_GT(rgba(picture, cx, cy)[3], 200);
        EXPECT_EQ(rgba(picture, 0, 0)[3], 0);  // the corners stay empty
    }
}

TEST_F(FullHouseTest, CountsFromOutsideTheirRangeAreBoundedAndRender) {
    set("Count", 1e9f);
    set("Length", 1e9f);
    const auto circles = node->circles(2.0f);
    EXPECT_EQ(circles.size(), 100u * 300u);  // every seed, each trail as long as "Length" may be
    EXPECT_GT(spread(render(*node, 2.0f)), 16);
}

TEST_F(FullHouseTest, LeavesTheDrawColourAsItFoundIt) {
    // White is set first so that any colour or alpha left over from the trails shows up as a
    // channel other than 1.
    ofSetColor(255, 255, 255, 255);
    render(*node, 1.0f);
    const ofFloatColor after = ofGetColor();
    EXPECT_EQ(std::vector<float>({after.r, after.g, after.b, after.a}), std::vector<float>({1, 1, 1, 1}));
}

}  // namespace
