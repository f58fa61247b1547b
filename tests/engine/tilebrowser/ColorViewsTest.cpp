/*
 * Draws the colour picker and the blend mode combo in a simulated Dear ImGui window, then checks
 * the picture and the values written back. Each fixture gives the harness a draw callback that
 * reads the fixture's members, so a test can change a parameter, or even set a pointer to null,
 * and see the effect in the next frame. Clicks need positions from a frame already drawn, and a
 * popup needs one more frame before its items can be reached.
 */
#include <gtest/gtest.h>

#include <imgui.h>

#include "engine/model/Parameter.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/tilebrowser/Colors.h"
#include "engine/tilebrowser/CommonViews.h"
#include "tests/support/ImGuiHarness.h"

namespace {

class ColorPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The colour is set before the first frame because the preview test reads that frame's
        // text straight away.
        colour->setColor({1.0f, 0.5f, 0.0f, 1.0f});
        harness.draw = [this] { CommonViews::ColorPicker(colour); };
        harness.frame();
    }
    // The save glyph is drawn in the glyph buttons' own colour.
    ImVec2 saveButton() {
        // The first area in this colour is taken as the save button and its centre is returned. If
        // nothing was drawn in it, the result is (-1, -1), which the tests catch with save.x >= 0.
        const auto bounds = harness.colorBounds(ImGui::ColorConvertFloat4ToU32(Colors::White10));
        return bounds.empty() ? ImVec2(-1, -1) : ImVec2((bounds[0].x + bounds[0].z) / 2, (bounds[0].y + bounds[0].w) / 2);
    }

    ImGuiHarness harness{ImVec2(900, 600)};
    std::shared_ptr<Parameter> colour = std::make_shared<Parameter>("Tint", ParameterType::color);
    LayoutStateService* layout = LayoutStateService::getInstance();
};

TEST_F(ColorPickerTest, PreviewsTheColourAndSavesItToTheHistoryEachTime) {
    EXPECT_TRUE(harness.showsText("R: 1.00 G: 0.50 B: 0.00, A: 1.00"));
    // The history lives in a shared service and may already hold colours, so the test counts from
    // its present size.
    const size_t before = layout->colorHistory().size();
    const ImVec2 save = saveButton();
    ASSERT_GE(save.x, 0);
    harness.click(save);
    harness.click(save);
    const auto history = layout->colorHistory();
    ASSERT_EQ(history.size(), before + 2);
    EXPECT_EQ(history[before], (LayoutStateService::Color{1.0f, 0.5f, 0.0f, 1.0f}));
    // Saving the same colour twice adds two entries; duplicates are not merged.
    EXPECT_EQ(history[before + 1], history[before]);
}

TEST_F(ColorPickerTest, ListsTheHistoryAndTakesAChosenColour) {
    layout->addColorToHistory({0.25f, 0.75f, 1.0f, 0.5f});
    const size_t last = layout->colorHistory().size() - 1;
    const ImVec2 save = saveButton();
    harness.click(ImVec2(save.x + 8 + 20 + 20, save.y));  // the history combo right of the save button
    harness.frame();
    ASSERT_TRUE(harness.popupOpen());
    // The list drops trailing zeros (1 and 0.5), unlike the preview, which shows two decimals
    // (1.00).
    EXPECT_TRUE(harness.showsText("R: 0.25 G: 0.75 B: 1 A: 0.5"));
    // Popup items follow the history order, so the newest colour is the last item.
    harness.click(harness.popupItemCenter(static_cast<int>(last)));
    EXPECT_EQ(colour->getColor(), (std::array<float, 4>{0.25f, 0.75f, 1.0f, 0.5f}));
}

class BlendModeComboTest : public ::testing::Test {
protected:
    void SetUp() override {
        harness.provideImages();
        harness.draw = [this] { CommonViews::BlendModeCombo(mode, flip, toggle, mix, nullptr); };
    }
    bool shows(const char* image) { return !harness.imageRects(harness.imageTexture(image)).empty(); }

    ImGuiHarness harness;
    std::shared_ptr<Parameter> mode = std::make_shared<Parameter>("Mode", 0.0f, 0.0f, 13.0f);
    std::shared_ptr<Parameter> flip = std::make_shared<Parameter>("Flip", 0.0f, 0.0f, 1.0f);
    std::shared_ptr<Parameter> toggle = std::make_shared<Parameter>("Use Alpha", 0.0f, 0.0f, 1.0f);
    std::shared_ptr<Parameter> mix = std::make_shared<Parameter>("Mix", 0.5f, 0.0f, 1.0f);
};

TEST_F(BlendModeComboTest, OffersTheFlipButtonForModesWithASecondInput) {
    // Mode 14 is one past the last named mode. Its empty name skips the text check, leaving only
    // the check that no flip button appears.
    const struct {
        int mode;
        const char* name;
        bool flip;
    } cases[] = {{0, "Mix", true}, {2, "Screen", false}, {7, "Overlay", true}, {12, "Burn", true},
                 {13, "Linear Burn", false}, {14, "", false}};
    for (const auto& c : cases) {
        mode->setIntValue(c.mode);
        harness.frame();
        EXPECT_EQ(shows("flip.png"), c.flip) << c.mode;
        if (*c.name) {
            EXPECT_TRUE(harness.showsText(c.name)) << c.mode;
        }
    }
}

TEST_F(BlendModeComboTest, ExpandedShowsTheMixRowForMixAndTheToggleOtherwise) {
    mode->expanded = true;
    harness.frame();
    EXPECT_TRUE(harness.showsText("Mix\nMix"));  // the combo's choice and the row's title
    EXPECT_FALSE(harness.showsText("Use Alpha"));
    mode->setIntValue(9);
    harness.frame();
    EXPECT_TRUE(harness.showsText("Use Alpha"));
    toggle = nullptr;
    harness.frame();
    EXPECT_FALSE(harness.showsText("Use Alpha"));
    EXPECT_FALSE(shows("down.png")) << "no expand button without a toggle";
}

TEST_F(BlendModeComboTest, ChoosingAModeWritesTheIntegerOnly) {
    harness.frame();
    harness.click(ImVec2(50, 15));
    harness.frame();
    ASSERT_TRUE(harness.popupOpen());
    harness.click(harness.popupItemCenter(5));
    EXPECT_EQ(mode->intValue, 5);
    // The float view keeps its old 0 although mode 5 was chosen, so the choice must be read from
    // intValue.
    EXPECT_FLOAT_EQ(mode->value, 0.0f);
}

}  // namespace
