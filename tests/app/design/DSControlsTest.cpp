/*
 * Checks buttons, plain hit areas, texts, icon buttons and toggles by what they draw and how they
 * react to input. Each test passes show a lambda that builds the controls, moves or clicks the
 * pointer through harness where needed, then looks in the drawn output for a colour, a font or a
 * bounding box. Most expected values are read from theme, so they follow the tokens of the palette
 * in use. A pointer or enabled change made after show is followed by settle before colours are
 * read.
 */
#include "tests/app/design/DesignTestSupport.h"

#include <cmath>

using ds::u32;

namespace {

// Bounds are held as two corners, so a size has to be turned into a far corner: rect(100, 50, 24,
// 10) gives (100, 50, 124, 60).
ImVec4 rect(float x, float y, float w, float h) { return ImVec4(x, y, x + w, y + h); }

// Compares the first box alone, each edge within 1 point. The ASSERT returns from this helper
// before bounds[0] is read on an empty list, but the calling test carries on.
void expectBounds(const std::vector<ImVec4>& bounds, ImVec4 expected, const std::string& what) {
    ASSERT_FALSE(bounds.empty()) << what;
    EXPECT_NEAR(bounds[0].x, expected.x, 1.0) << what;
    EXPECT_NEAR(bounds[0].y, expected.y, 1.0) << what;
    EXPECT_NEAR(bounds[0].z, expected.z, 1.0) << what;
    EXPECT_NEAR(bounds[0].w, expected.w, 1.0) << what;
}

}  // namespace

TEST_F(DesignTest, ButtonStatesShowTheirTokenColoursInEveryPalette) {
    // Member pointers let one table serve all palettes: c.*row.fill picks the token from whichever
    // palette is active when the row runs.
    struct Row {
        DSButtonVariant variant;
        Color ColorTokens::*text;
        Color ColorTokens::*textHovered;
        Color ColorTokens::*fill;  // null: transparent
        Color ColorTokens::*fillHovered;
        double hoveredOpacity;
    };
    const Row rows[] = {
        {DSButtonVariant::primary, &ColorTokens::textOnAccent, &ColorTokens::textOnAccent, &ColorTokens::accent, &ColorTokens::accentHover, 1},
        {DSButtonVariant::secondary, &ColorTokens::textSecondary, &ColorTokens::textPrimary, nullptr, &ColorTokens::surfaceHover, 1},
        {DSButtonVariant::ghost, &ColorTokens::textSecondary, &ColorTokens::textPrimary, nullptr, &ColorTokens::surfaceHover, 1},
        {DSButtonVariant::destructive, &ColorTokens::textOnAccent, &ColorTokens::textOnAccent, &ColorTokens::destructive, &ColorTokens::destructive, 0.85},
    };
    for (const Palette& palette : Palettes) {
        use(palette);
        const ColorTokens& c = theme.colors();
        for (const Row& row : rows) {
            const std::string what = std::string(palette.name) + " variant " + std::to_string(int(row.variant));
            // Undoes the end of the previous row, which leaves the button disabled with the
            // pointer resting on it.
            setEnabled(true);
            harness.moveMouse(ImVec2(700, 800));
            show([&] { DSButton("Apply", row.variant, DSButtonSize::md); });
            const float height = float(theme.sizing().buttonHeightMd);
            // A null member pointer must not be dereferenced, so secondary and ghost skip the
            // check of a resting fill.
            if (row.fill) {
                const auto fill = harness.colorBounds(u32(c.*row.fill));
                ASSERT_FALSE(fill.empty()) << what;
                // The button is drawn from the top of the screen, so its fill runs from y 0 to the
                // height token. Its width depends on the label and is not compared.
                EXPECT_NEAR(fill[0].y, 0, 1.0) << what;
                EXPECT_NEAR(fill[0].w, height, 1.0) << what;
            }
            EXPECT_TRUE(harness.drewColor(u32(c.*row.text))) << what;
            EXPECT_EQ(harness.fontOfLine("Apply"),
                      ui::FontAtlas::shared().baked(Font::system(theme.typography().bodySize, FontWeight::medium,
                                                                 theme.typography().fontDesign).spec()))
                << what;
            // Hovered.
            harness.moveMouse(ImVec2(10, height / 2));
            settle();
            // Destructive has the same token at rest and hovered, so the opacity of 0.85 is what
            // tells the two looks apart.
            const Color hoverFill = (c.*row.fillHovered).withOpacity(row.hoveredOpacity);
            EXPECT_TRUE(harness.drewColor(u32(hoverFill))) << what << " hovered";
            EXPECT_TRUE(harness.drewColor(u32(c.*row.textHovered))) << what << " hovered";
            // Pressed: the hovered look at 75% opacity.
            harness.mouseDown();
            settle();
            // The factor applies on top of the hovered opacity: destructive expects 0.85 * 0.75 =
            // 0.6375, the other variants 0.75.
            EXPECT_TRUE(harness.drewColor(u32(hoverFill.withOpacity(hoverFill.opacity * 0.75)))) << what << " pressed";
            // Released here so that the disabled look, and the next row, don't start with the
            // button held down.
            harness.mouseUp();
            // Disabled: no hover look.
            setEnabled(false);
            settle();
            EXPECT_TRUE(harness.drewColor(u32(c.backgroundTertiary))) << what << " disabled";
            EXPECT_TRUE(harness.drewColor(u32(c.textTertiary))) << what << " disabled";
            // Colours are searched for by value, so a border equal to the disabled fill or text
            // would be found in every variant. Where it differs from both, secondary alone must
            // draw it.
            if (c.border != c.backgroundTertiary && c.border != c.textTertiary) {
                EXPECT_EQ(harness.drewColor(u32(c.border)), row.variant == DSButtonVariant::secondary) << what;
            }
        }
    }
}

// The counter is never reset, so each expectation is the total so far: the first click makes it 1,
// and neither the drag nor the disabled click may raise it.
TEST_F(DesignTest, ButtonRunsItsActionOncePerClickReleasedInsideAndNeverWhenDisabled) {
    int runs = 0;
    show([&] { DSButton("Save", DSButtonVariant::primary, DSButtonSize::sm, std::string("checkmark"), false, [&] { ++runs; }); });
    harness.click(ImVec2(10, 10));
    EXPECT_EQ(runs, 1);
    harness.drag(ImVec2(10, 10), ImVec2(400, 400));  // released outside
    EXPECT_EQ(runs, 1);
    setEnabled(false);
    harness.click(ImVec2(10, 10));
    EXPECT_EQ(runs, 1);
}

TEST_F(DesignTest, PlainHitAreaTakesClicksFourPointsOutsideItsLabelButNotFive) {
    int runs = 0;
    show([&] {
        ImGui::SetCursorScreenPos(ImVec2(100, 100));
        // The label's draw function is empty because the size passed beside it, 20 by 10, is what
        // sets the area under test.
        DSPlainHitAreaButton("plain", ui::Vec2{20, 10}, [](ui::Vec2) {}, [&] { ++runs; });
    });
    // The label spans 104..124 × 104..114 (padded 4 on each side from 100).
    harness.click(ImVec2(100.5f, 109));  // 3.5 points left of the label
    EXPECT_EQ(runs, 1);
    harness.click(ImVec2(99, 109));  // 5 points left
    EXPECT_EQ(runs, 1);
    // Tests the opposite corner: 3.5 points past the right edge at 124 and 3.5 past the bottom
    // edge at 114.
    harness.click(ImVec2(127.5f, 117.5f));
    EXPECT_EQ(runs, 2);
}

TEST_F(DesignTest, TextStylesUseTheirFontsAndDefaultColours) {
    for (const Palette& palette : Palettes) {
        use(palette);
        show([&] {
            DSText("Heading", DSTextStyle::h1);
            DSText("Small print", DSTextStyle::caption);
            // Passes its own colour, so the default colours looked for below have to come from the
            // heading and the caption.
            DSText("Tinted", DSTextStyle::body, Color::hex(0x123456));
        });
        const TypographyTokens& t = theme.typography();
        // Fonts are compared as baked atlas entries, so a wrong size or weight in the style shows
        // up as a different entry.
        EXPECT_EQ(harness.fontOfLine("Heading"), ui::FontAtlas::shared().baked(t.h1Font().spec())) << palette.name;
        EXPECT_EQ(harness.fontOfLine("Small print"), ui::FontAtlas::shared().baked(t.captionFont().spec())) << palette.name;
        EXPECT_TRUE(harness.drewColor(u32(theme.colors().textPrimary))) << palette.name;
        EXPECT_TRUE(harness.drewColor(u32(theme.colors().textSecondary))) << palette.name;
        EXPECT_TRUE(harness.drewColor(u32(Color::hex(0x123456)))) << palette.name;
    }
}

TEST_F(DesignTest, IconButtonSizesAndActiveLookFollowTheTokens) {
    show([&] { DSIconButton("trash", DSIconButtonVariant::standard, DSIconButtonSize::sm, true, std::string("Delete")); });
    const ColorTokens& c = theme.colors();
    // The subtle accent fill shows that the button is active, and its box gives the size: 24 by 24
    // for sm.
    expectBounds(harness.colorBounds(u32(c.accentSubtle)), rect(0, 0, 24, 24), "active sm");
    EXPECT_TRUE(harness.drewColor(u32(c.accent)));
    harness.moveMouse(ImVec2(12, 12));
    settle();
    // Hovering brings in the hover surface, while the accent colour must stay so that the button
    // still reads as active.
    EXPECT_TRUE(harness.drewColor(u32(c.surfaceHover)));
    EXPECT_TRUE(harness.drewColor(u32(c.accent)));
}

TEST_F(DesignTest, ToggleFlipsFromItsLabelAndNotWhenDisabled) {
    bool on = false;
    show([&] { DSToggle(on, std::string("Always show at launch"), DSToggleStyle::checkbox, DSToggleSize::sm); });
    // The click point is taken from where the text was drawn, which proves that the label itself
    // reacts and not just the box beside it.
    const ImVec2 label = harness.linePosition("Always show at launch");
    // Stops the test here if the label doesn't start right of the screen edge, since the clicks
    // below are offset from this position.
    ASSERT_GT(label.x, 0);
    harness.click(ImVec2(label.x + 20, label.y + 5));
    EXPECT_TRUE(on);
    settle();
    EXPECT_TRUE(harness.drewColor(u32(theme.colors().accentHover)));  // the pointer still rests on it
    setEnabled(false);
    settle();
    harness.click(ImVec2(label.x + 20, label.y + 5));
    // The value was already true, so a click that got through would have flipped it to false.
    EXPECT_TRUE(on);
    EXPECT_TRUE(harness.drewColor(u32(theme.colors().backgroundTertiary)));
    EXPECT_TRUE(harness.drewColor(u32(theme.colors().textTertiary)));
}

TEST_F(DesignTest, SwitchTrackColoursFollowTheTable) {
    struct Case {
        bool enabled, on, hovered;
        Color ColorTokens::*track;
    };
    // The disabled case is hovered on purpose: its track must keep the disabled colour even with
    // the pointer on it.
    const Case cases[] = {
        {true, true, false, &ColorTokens::accent},           {true, true, true, &ColorTokens::accentHover},
        // Off, the track stands out from the panel: the tertiary text's colour.
        {true, false, false, &ColorTokens::textTertiary},       {true, false, true, &ColorTokens::textSecondary},
        {false, true, true, &ColorTokens::backgroundTertiary},
    };
    for (const Case& c : cases) {
        bool on = c.on;
        setEnabled(c.enabled);
        // Enabled state and pointer are set before show, so the switch is first drawn in the state
        // under test. The point (10, 10) lies on the track, which starts at the origin.
        harness.moveMouse(c.hovered ? ImVec2(10, 10) : ImVec2(700, 800));
        show([&] { DSToggle(on, std::nullopt, DSToggleStyle::switch_, DSToggleSize::md); });
        const SizingTokens& s = theme.sizing();
        expectBounds(harness.colorBounds(u32(theme.colors().*c.track)),
                     rect(0, 0, float(s.toggleTrackWidth), float(s.toggleTrackHeight)),
                     "enabled " + std::to_string(c.enabled) + " on " + std::to_string(c.on));
    }
}
