/*
 * Checks how mouse positions on the XY pad and the area selector turn into parameter values, and
 * how the position control splits its width. The tests draw in a simulated window, click or drag
 * at known pixels and compare the results with values worked out from the pad's origin and size.
 * The callbacks run on every frame, so results are either accumulated or stored frame by frame.
 */
#include <gtest/gtest.h>

#include <imgui.h>

#include "engine/model/Parameter.h"
#include "engine/tilebrowser/CommonViews.h"
#include "engine/tilebrowser/XYPad.h"
#include "tests/support/ImGuiHarness.h"

namespace {

// A pad over the 400-wide content region at (8, 8), half as high: 400 x 200.
TEST(XYPad, MapsThePadToTheRangesWithYMinAtTheTop) {
    ImGuiHarness harness;
    float x = 0.5f, y = 0.5f;
    bool changed = false;
    // The pad call stands first so that it is drawn on every frame; the second operand keeps a
    // change reported in an earlier frame.
    harness.draw = [&] { changed = XYPadFloat("##pad", &x, &y, -1.0f, 1.0f, 0.0f, 1.0f, 0.5f) || changed; };
    harness.frame();
    harness.click(ImVec2(8, 8));
    EXPECT_TRUE(changed);
    EXPECT_FLOAT_EQ(x, -1.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);

    // (208 - 8) / 400 = 0.5 of the x range -1..1 gives 0, and (58 - 8) / 200 = 0.25 of the y range
    // 0..1 gives 0.25.
    harness.click(ImVec2(208, 58));
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 0.25f);

    // Dragging past the bottom right corner clamps to the ranges' ends.
    harness.drag(ImVec2(300, 100), ImVec2(700, 500));
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 1.0f);
}

TEST(XYPad, AnEmptyAxisKeepsTheHandleAtItsMinimum) {
    ImGuiHarness harness;
    float x = 3.0f, y = 0.5f;
    harness.draw = [&] { XYPadFloat("##pad", &x, &y, 3.0f, 3.0f, 0.0f, 1.0f, 0.5f); };
    harness.frame();
    // The x range 3..3 has no width to divide by, so x must stay 3. For y, (108 - 8) / 200 = 0.5.
    harness.click(ImVec2(300, 108));
    EXPECT_FLOAT_EQ(x, 3.0f);
    EXPECT_FLOAT_EQ(y, 0.5f);
}

TEST(Position2D, MakesTwoChildrenOfHalfTheWidthSideBySide) {
    ImGuiHarness harness(ImVec2(616, 900));  // content 600 wide
    auto x = std::make_shared<Parameter>("X", 0.1f, 0.0f, 1.0f);
    auto y = std::make_shared<Parameter>("Y", 0.4f, 0.0f, 1.0f);
    harness.draw = [&] { CommonViews::Position2D("Position", "node-1", x, y, nullptr, nullptr, 0.5625f); };
    harness.frame();
    const auto pad = harness.windowRects("/position2D_");
    const auto rows = harness.windowRects("/position2DParams_");
    ASSERT_EQ(pad.size(), 1u);
    ASSERT_EQ(rows.size(), 1u);
    // Half of the 600 content width; the height comes from 300 * 0.5625.
    EXPECT_FLOAT_EQ(pad[0].z - pad[0].x, 300.0f);
    EXPECT_FLOAT_EQ(pad[0].w - pad[0].y, 168.0f);  // 168.75, which Dear ImGui floors for a child
    EXPECT_FLOAT_EQ(rows[0].z - rows[0].x, 300.0f);
    EXPECT_FLOAT_EQ(rows[0].y, pad[0].y);
    EXPECT_GT(rows[0].x, pad[0].z);
    EXPECT_TRUE(harness.showsText("Position"));
    EXPECT_TRUE(harness.showsText("X"));
}

// The area pad is 256 x 144 at (8, 8).
class AreaSelectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One result is stored per frame, so back() is the answer of the latest frame.
        harness.draw = [this] { results.push_back(CommonViews::AreaSelector("area", xMin, xMax, yMin, yMax)); };
        harness.frame();
    }
    static ImVec2 at(float u, float v) { return ImVec2(8 + 256 * u, 8 + 144 * v); }

    ImGuiHarness harness;
    std::shared_ptr<Parameter> xMin = std::make_shared<Parameter>("X Min", 0.0f, 0.0f, 1.0f);
    std::shared_ptr<Parameter> xMax = std::make_shared<Parameter>("X Max", 1.0f, 0.0f, 1.0f);
    std::shared_ptr<Parameter> yMin = std::make_shared<Parameter>("Y Min", 0.0f, 0.0f, 1.0f);
    std::shared_ptr<Parameter> yMax = std::make_shared<Parameter>("Y Max", 1.0f, 0.0f, 1.0f);
    std::vector<bool> results;
};

TEST_F(AreaSelectorTest, ADragBackwardsWritesTheOrderedArea) {
    // The press is at the right and lower end and the release at the left and upper end, so the
    // corners must be swapped before they are stored as minimum and maximum.
    harness.moveMouse(at(0.75f, 0.5f));
    harness.mouseDown();
    harness.moveMouse(at(0.5f, 0.25f));
    harness.moveMouse(at(0.25f, 0.125f));
    EXPECT_TRUE(harness.showsText("(0.75, 0.50)"));
    EXPECT_TRUE(harness.showsText("(0.25, 0.12)"));
    harness.mouseUp();
    EXPECT_TRUE(results.back());
    EXPECT_FLOAT_EQ(xMin->value, 0.25f);
    EXPECT_FLOAT_EQ(xMax->value, 0.75f);
    EXPECT_FLOAT_EQ(yMin->value, 0.125f);
    EXPECT_FLOAT_EQ(yMax->value, 0.5f);
    EXPECT_TRUE(yMax->boolValue);
    // The integer view truncates 0.75 to 0, while the boolean view of 0.5 is true.
    EXPECT_EQ(xMax->intValue, 0);

    // The same area again writes nothing.
    harness.drag(at(0.25f, 0.125f), at(0.75f, 0.5f));
    // The corners come in the opposite order this time but give the same ordered area, so no
    // change is reported.
    EXPECT_FALSE(results.back());
}

}  // namespace
