// The slider and the colour picker in live frames: what they write and when, and how they look
// while the pointer holds them.
#include "tests/app/design/DesignTestSupport.h"

#include "app/design/Layout.h"

using ds::u32;

namespace {

// A binding that counts what the control writes.
template <class T>
struct Recorded {
    T value;
    std::vector<T> writes;
    DSBinding<T> binding() {
        return DSBinding<T>([this] { return value; },
                            [this](const T& next) {
                                value = next;
                                writes.push_back(next);
                            },
                            this);
    }
};

// The height of an anti-aliased fill: its solid core stops half a point inside the edge.
float height(const std::vector<ImVec4>& bounds) { return bounds.empty() ? 0.f : bounds[0].w - bounds[0].y + 1; }

}  // namespace

TEST_F(DesignTest, SliderWritesOncePerDragChangeAndNeverWhileThePointerRests) {
    Recorded<float> slider{2.f, {}};
    auto binding = slider.binding();
    show([&] { DSFrame(400, 0, [&] { DSSlider(binding, 0, 10, 1.f, std::nullopt, false); }); });
    const float mid = float(theme.sizing().sliderThumbSize) / 2;

    harness.moveMouse(ImVec2(100, mid));  // hovering writes nothing
    EXPECT_TRUE(slider.writes.empty());
    harness.mouseDown();  // the press is the drag's first change: 2.5 rounds away from zero to 3
    EXPECT_EQ(slider.writes, (std::vector<float>{3}));
    settle(4);  // held still: no change, no write
    EXPECT_EQ(slider.writes.size(), 1u);
    harness.moveMouse(ImVec2(101, mid));  // a change that gives the same value still writes it
    harness.moveMouse(ImVec2(101, mid + 40));  // so does a move straight down, off the track
    EXPECT_EQ(slider.writes, (std::vector<float>{3, 3, 3}));
    harness.moveMouse(ImVec2(-60, mid));  // past the leading end: pinned to the lower bound
    harness.moveMouse(ImVec2(398, mid));  // 9.95 rounds to the step, 10
    settle(2);
    EXPECT_EQ(slider.writes, (std::vector<float>{3, 3, 3, 0, 10}));
    harness.mouseUp();
    settle();
    harness.moveMouse(ImVec2(200, mid));
    EXPECT_EQ(slider.writes.size(), 5u);
    EXPECT_EQ(slider.value, 10.f);
}

TEST_F(DesignTest, SliderShowsTheDraggingLookFromThePressUntilRelease) {
    for (const Palette& palette : Palettes) {
        use(palette);
        float value = 5;
        show([&] { DSFrame(400, 0, [&] { DSSlider(value, 0, 10, std::nullopt, std::nullopt, false); }); });
        const ColorTokens& c = theme.colors();
        const float d = float(theme.sizing().sliderThumbSize);
        // The thumb is the tallest shape in the accent colour (the fill is the track's height);
        // the fill takes the hovered accent while dragging.
        EXPECT_NEAR(height(harness.colorBounds(u32(c.accent))), d, 0.5) << palette.name << " at rest";
        EXPECT_FALSE(harness.drewColor(u32(c.accentHover))) << palette.name;

        harness.moveMouse(ImVec2(200, d / 2));
        harness.mouseDown();  // a click without movement
        settle(4);            // two seconds held still
        EXPECT_EQ(value, 5.f) << palette.name;
        ASSERT_TRUE(harness.drewColor(u32(c.accentHover))) << palette.name << " dragging";
        const auto fill = harness.colorBounds(u32(c.accentHover));
        EXPECT_NEAR(fill[0].z, 200, 1.0) << palette.name;  // the fill ends at the thumb's centre
        EXPECT_NEAR(height(harness.colorBounds(u32(c.accent))), d * 1.15, 0.5) << palette.name << " dragging";

        harness.mouseUp();
        settle();
        EXPECT_FALSE(harness.drewColor(u32(c.accentHover))) << palette.name << " released";
        EXPECT_NEAR(height(harness.colorBounds(u32(c.accent))), d, 0.5) << palette.name << " released";
    }
}

TEST_F(DesignTest, SliderLookEasesOutOverAQuarterOfASecondAtMost) {
    float value = 5;
    show([&] { DSFrame(400, 0, [&] { DSSlider(value, 0, 10, std::nullopt, std::nullopt, false); }); });
    const float d = float(theme.sizing().sliderThumbSize);
    const ImU32 accent = u32(theme.colors().accent);
    harness.moveMouse(ImVec2(200, d / 2));
    harness.mouseDown();
    ui::UiClock::advance(0.05);
    harness.frame();
    const float partway = height(harness.colorBounds(accent));
    EXPECT_GT(partway, d + 0.3f);  // growing
    EXPECT_LT(partway, d * 1.15f - 0.3f);
    ui::UiClock::advance(0.11);
    harness.frame();
    EXPECT_NEAR(height(harness.colorBounds(accent)), d * 1.15, 0.5);  // done after 0.15 s
    harness.mouseUp();
}

TEST_F(DesignTest, ColourPickerOpensItsPopoverBelowTheSwatch) {
    Color color = Color::hex(0xFF0000);
    show([&] {
        ImGui::SetCursorScreenPos(ImVec2(300, 100));
        DSColorPicker(color);
    });
    EXPECT_TRUE(harness.windowRects("##Popup_").empty());
    harness.click(ImVec2(310, 108));
    settle();
    const auto popovers = harness.windowRects("##Popup_");
    ASSERT_EQ(popovers.size(), 1u);
    const ImVec4 popover = popovers[0];
    EXPECT_FLOAT_EQ(popover.y, 118);  // its top edge on the swatch's bottom edge
    EXPECT_FLOAT_EQ((popover.x + popover.z) / 2, 314);  // centred under the swatch
    EXPECT_FLOAT_EQ(popover.z - popover.x, 220);
    EXPECT_TRUE(harness.showsText("#FF0000")) << harness.renderedText();
    EXPECT_TRUE(harness.showsText("100%"));
    EXPECT_EQ(color, Color::hex(0xFF0000));  // opening writes nothing

    // The pad fills the popover's width less 8 on each side, 150 high, 8 below its top.
    const ImVec2 pad(popover.x + 8, popover.y + 8);
    int reports = 0;
    show([&] {
        ImGui::SetCursorScreenPos(ImVec2(300, 100));
        DSColorPicker(color, [&](float, float, float, float) { ++reports; });
    });
    harness.moveMouse(ImVec2(pad.x + 102, pad.y + 75));
    harness.mouseDown();
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(harness.windowRects("##Popup_").size(), 1u);
    settle(3);  // held still
    EXPECT_EQ(reports, 1);
    harness.moveMouse(ImVec2(pad.x + 102, pad.y - 30));  // above the pad: brightness pinned to 1
    EXPECT_EQ(reports, 2);
    harness.mouseUp();
    settle();
    EXPECT_EQ(reports, 2);
    EXPECT_TRUE(harness.showsText("#FF8080")) << harness.renderedText();
    EXPECT_EQ(harness.windowRects("##Popup_").size(), 1u);  // a drag inside keeps it open
    harness.click(ImVec2(700, 700));                         // a click outside dismisses it
    settle();
    EXPECT_TRUE(harness.windowRects("##Popup_").empty());
    harness.click(ImVec2(310, 108));  // the swatch toggles it: open
    settle();
    EXPECT_EQ(harness.windowRects("##Popup_").size(), 1u);
    harness.click(ImVec2(310, 108));  // and closed
    settle();
    EXPECT_TRUE(harness.windowRects("##Popup_").empty());
    harness.click(ImVec2(310, 108));  // reopened, it shows the components it had
    settle();
    EXPECT_TRUE(harness.showsText("#FF8080")) << harness.renderedText();
    EXPECT_EQ(reports, 2);
}


TEST_F(DesignTest, SliderTypedValueCommitsOnceClampedWithoutStepAndEscapeChangesNothing) {
    Recorded<float> slider{40.f, {}};
    auto binding = slider.binding();
    show([&] { DSFrame(400, 0, [&] { DSSlider(binding, 0, 100, 10.f, std::string("Level"), true); }); });
    // Opens the inline editor from the value text, clicks into it at its end and types after
    // clearing it.
    auto typeIntoEditor = [&](const std::string& text) {
        const ImVec2 value = harness.linePosition(slider.value == 40.f ? "40.00" : "100.00");
        ASSERT_GT(value.x, 0) << harness.renderedText();
        harness.click(ImVec2(value.x + 2, value.y + 4));
        settle(1);
        harness.click(ImVec2(394, value.y + 4));  // near the trailing end of the 54-point field
        for (int i = 0; i < 8; ++i) harness.pressKey(ImGuiKey_Backspace);
        harness.type(text);
    };
    typeIntoEditor("150");
    EXPECT_TRUE(harness.showsText("150")) << harness.renderedText();
    EXPECT_TRUE(slider.writes.empty());  // typing writes nothing
    harness.pressKey(ImGuiKey_Enter);
    settle(1);
    EXPECT_EQ(slider.writes, (std::vector<float>{100}));  // clamped, once
    EXPECT_TRUE(harness.showsText("100.00")) << harness.renderedText();

    typeIntoEditor("12.3");
    harness.pressKey(ImGuiKey_Escape);
    settle(1);
    EXPECT_EQ(slider.writes.size(), 1u);  // Escape writes nothing
    EXPECT_TRUE(harness.showsText("100.00")) << harness.renderedText();

    typeIntoEditor("12.3");
    harness.pressKey(ImGuiKey_Enter);
    settle(1);
    EXPECT_EQ(slider.writes, (std::vector<float>{100, 12.3f}));  // no rounding to the step
}
