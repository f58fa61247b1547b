/*
 * Checks the time text of the sliders and how mouse input on two-handle and single time sliders
 * reaches the values behind them. Each widget test hands a draw callback to an ImGuiHarness, draws
 * a first frame, then clicks or drags at computed pixels and reads the bound floats or parameters
 * back. The callback stores the widget's return value, because the harness, not the test, calls
 * the widget.
 */
#include <gtest/gtest.h>

#include <imgui.h>

#include "engine/model/Parameter.h"
#include "engine/tilebrowser/CommonViews.h"
#include "engine/tilebrowser/DualHandleSlider.h"
#include "tests/support/ImGuiHarness.h"

namespace {

TEST(FormatTime, ShowsMinutesAndSecondsAndHoursFromOneHourOn) {
    const struct {
        float seconds;
        const char* text;
    } cases[] = {
        {0.0f, "00:00"},      {59.9f, "00:59"},      {65.0f, "01:05"},     {3599.0f, "59:59"},
        {3600.0f, "1:00:00"}, {3725.0f, "1:02:05"},  {36000.0f, "10:00:00"}, {-5.0f, "00:00"},
    };
    // The fraction is cut off, not rounded: 59.9 stays 00:59. Hours carry no leading zero, so 3725
    // = 3600 + 2 * 60 + 5 gives 1:02:05, and a negative time counts as zero.
    for (const auto& c : cases) EXPECT_EQ(CommonViews::formatTime(c.seconds), c.text) << c.seconds;
}

// A two-handle slider 214 wide at the content origin (8, 8): grab 10, so value t sits at x = 15 + 200 t
// (Dear ImGui floors the mouse position: the tests pick whole-pixel points).
class DualHandleSliderTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness.draw = [this] {
            ImGui::SetNextItemWidth(214);
            // The slider call has to stand left of the ||: in the other order a true `changed`
            // would skip the call, and the slider would no longer be drawn.
            changed = DualHandleSlider("##pair", &first, &second, format, 0.0f, 1.0f, 1.0f) || changed;
        };
        harness.frame();
    }
    ImVec2 at(float t) const { return ImVec2(15.0f + 200.0f * t, 15.0f); }

    ImGuiHarness harness;
    float first = 0.25f;
    float second = 0.75f;
    const char* format = nullptr;
    bool changed = false;
};

TEST_F(DualHandleSliderTest, AClickMovesTheNearerHandleAndTheSecondOnATie) {
    harness.click(at(0.3f));
    EXPECT_TRUE(changed);
    EXPECT_FLOAT_EQ(first, 0.3f);
    EXPECT_FLOAT_EQ(second, 0.75f);

    first = 0.25f;
    harness.click(at(0.5f));  // 0.25 from both
    EXPECT_FLOAT_EQ(first, 0.25f);
    EXPECT_FLOAT_EQ(second, 0.5f);

    harness.click(at(0.9f));
    EXPECT_FLOAT_EQ(second, 0.9f);
}

TEST_F(DualHandleSliderTest, DraggingKeepsMovingTheHandleUntilRelease) {
    // The press at 0.7 is 0.05 from the second handle and 0.45 from the first, so the second one
    // is taken.
    harness.moveMouse(at(0.7f));
    harness.mouseDown();
    harness.moveMouse(at(0.95f));
    EXPECT_FLOAT_EQ(second, 0.95f);
    harness.mouseUp();
    // 0.1 lies nearer to the first handle, but with the button up a move changes neither.
    harness.moveMouse(at(0.1f));
    EXPECT_FLOAT_EQ(second, 0.95f);
    EXPECT_FLOAT_EQ(first, 0.25f);
}

TEST_F(DualHandleSliderTest, ShowsBothValuesOrTheCallersText) {
    first = 0.2f;
    second = 0.8f;
    harness.frame();
    EXPECT_TRUE(harness.showsText("(0.200, 0.800)")) << harness.renderedText();
    format = "Threshold";
    harness.frame();
    EXPECT_TRUE(harness.showsText("Threshold"));
    EXPECT_FALSE(harness.showsText("0.200"));
}

TEST(DualHandleSlider, AnEmptyRangeSetsTheNearerValueToItsMinimum) {
    ImGuiHarness harness;
    float first = 0.5f, second = 0.7f;
    // With minimum and maximum both 0.4 the click can only mean 0.4, which is 0.1 from first and
    // 0.3 from second.
    harness.draw = [&] {
        ImGui::SetNextItemWidth(208);
        DualHandleSlider("##empty", &first, &second, nullptr, 0.4f, 0.4f, 1.0f);
    };
    harness.frame();
    harness.click(ImVec2(150, 15));
    EXPECT_FLOAT_EQ(first, 0.4f);
    EXPECT_FLOAT_EQ(second, 0.7f);
}

TEST(RangeSlider, WritesTheValuesOfTheTwoParametersAndShowsTheTimes) {
    ImGuiHarness harness;
    auto low = std::make_shared<Parameter>("Start", 0.25f, 0.0f, 1.0f);
    auto high = std::make_shared<Parameter>("End", 0.75f, 0.0f, 1.0f);
    bool changed = false;
    harness.draw = [&] { changed = CommonViews::TimeRangeSlider(low, high, false, 120.0f) || changed; };
    harness.frame();
    // Of 120 seconds, 0.25 is 30 seconds and 0.75 is 90.
    EXPECT_TRUE(harness.showsText("00:30 : 01:30")) << harness.renderedText();
    // The content region is 400 wide and the slider 10 less: t sits at x = 15 + 376 t.
    harness.click(ImVec2(15 + 376 * 0.5f, 15));
    EXPECT_TRUE(changed);
    // The click at 0.5 is 0.25 from both values, and a tie goes to the upper one.
    EXPECT_FLOAT_EQ(high->value, 0.5f);
    EXPECT_FLOAT_EQ(low->value, 0.25f);
    EXPECT_EQ(high->intValue, 0);  // the range sliders write value only
}

TEST(TimeSlider, ReportsAMoveAndDrawsNoResetButtonInThatFrame) {
    ImGuiHarness harness;
    harness.provideImages();
    auto position = std::make_shared<Parameter>("Position", 0.0f, 0.0f, 1.0f);
    std::vector<bool> results;
    harness.draw = [&] { results.push_back(CommonViews::TimeSlider(position, 65.0f, 300.0f)); };
    harness.frame();
    EXPECT_TRUE(harness.showsText("00:00 : 01:05"));
    EXPECT_EQ(harness.imageRects(harness.imageTexture("undo.png")).size(), 1u);

    harness.moveMouse(ImVec2(158, 15));
    harness.mouseDown();
    // The last entry belongs to the newest frame, here the one drawn while the button is down.
    EXPECT_TRUE(results.back());
    EXPECT_GT(position->value, 0.4f);
    EXPECT_TRUE(harness.imageRects(harness.imageTexture("undo.png")).empty());
    harness.mouseUp();
    EXPECT_FALSE(results.back());
    EXPECT_EQ(harness.imageRects(harness.imageTexture("undo.png")).size(), 1u);
}

}  // namespace
