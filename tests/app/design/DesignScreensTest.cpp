// The design system in a real window, one screenshot per palette under <build>/screens.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "app/design/DSSupport.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Window.h"
#include "tests/app/design/DesignGallery.h"
#include "tests/app/design/DesignTestSupport.h"
#include "tests/support/Processes.h"
#include "tests/support/Screens.h"

namespace fs = std::filesystem;

// Draws the gallery once per palette in one window, lets it settle, saves it as a picture and then
// compares single pixels of the same frame with the theme's colour tokens. Buttons, slider and
// menu are found by their text in the control table, so only the background corner and the accent
// probe depend on fixed places.
TEST(DesignScreensTest, EveryPaletteShowsTheControlsWithExactTokenFills) {
    // The controls at rest: no pointer another test moves may hover them.
    veloran::test::useOwnDisplay();
    auto window = ui::UiWindow::create({"design", "Design", 1280, 800});
    if (!window) GTEST_SKIP() << "no display: run under xvfb-run";
    ui::UiClock::useManual(0);
    GalleryState state;
    for (const Palette& palette : Palettes) {
        // The draw callback refers to this pass's theme. Each pass installs a new callback before
        // it runs a frame, so no frame draws with a theme that is already gone.
        ThemeManager theme;
        theme.setPreset(palette.preset);
        theme.setColorScheme(palette.scheme);
        const Color& background = theme.colors().background;
        window->clearColor[0] = float(background.red);
        window->clearColor[1] = float(background.green);
        window->clearColor[2] = float(background.blue);
        window->draw = [&] {
            DSThemeScope scope(theme);
            drawDesignGallery(state);
        };
        for (int i = 0; i < 4; ++i) {  // fonts baked, tweens over
            ui::UiClock::advance(0.5);
            window->frame();
        }
        const fs::path file = veloran::test::screensFolder() / (std::string("design-") + palette.name + ".png");
        ASSERT_TRUE(window->screenshot(file.string())) << file;
        int width = 0, height = 0;
        const auto pixels = window->readPixels(&width, &height);
        // The window must have one pixel per point, because control rectangles, which are in
        // points, are used below as pixel coordinates without scaling.
        ASSERT_EQ(width, 1280);
        // Reads four bytes per pixel, row by row: (10, 2) in a 1280 wide window starts at byte (2
        // * 1280 + 10) * 4 = 10280. Alpha is forced to 255 so that the result compares with opaque
        // tokens. A point outside the window records a failure and gives 0 instead of reading
        // beyond the buffer.
        auto pixel = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= width || y >= height) {
                ADD_FAILURE() << palette.name << ": (" << x << ", " << y << ") lies outside the window";
                return IM_COL32(0, 0, 0, 0);
            }
            const unsigned char* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            return IM_COL32(p[0], p[1], p[2], 255);
        };
        EXPECT_EQ(pixel(1270, 790), ds::u32(background)) << palette.name;
        const ui::Vec2 probe = galleryAccentProbe();
        const ColorTokens& c = theme.colors();
        EXPECT_EQ(pixel(int(probe.x), int(probe.y)), ds::u32(c.accent)) << palette.name;

        // The button rows: at rest, hovered, pressed (the hovered look at 75% opacity over the
        // background, scaled about the centre) and disabled, found through the control table.
        auto rowsOf = [&](const std::string& text) {
            // Keeps every exact match in the table's order, duplicates included; the callers rely
            // on that order to tell one state from another.
            std::vector<ui::Rect> rects;
            for (const ui::ControlRecord& control : ui::ControlTable::shared().controls("design"))
                if (control.text == text) rects.push_back(control.rect);
            return rects;
        };
        // Blends a colour over an opaque one, channel by channel: 0.8 at opacity 0.75 over 0.4
        // gives 0.6 + 0.1 = 0.7.
        auto over = [](const Color& top, double opacity, const Color& below) {
            return Color{top.red * opacity + below.red * (1 - opacity), top.green * opacity + below.green * (1 - opacity),
                         top.blue * opacity + below.blue * (1 - opacity), 1};
        };
        // Allows each of red, green and blue to be off by one, since blended colours can round
        // differently when drawn and when computed here. Alpha is not compared.
        auto expectNear = [&](ImU32 actual, const Color& expected, const std::string& what) {
            const ImU32 e = ds::u32(expected);
            for (int shift : {0, 8, 16})
                EXPECT_NEAR(int((actual >> shift) & 0xFF), int((e >> shift) & 0xFF), 1) << palette.name << " " << what;
        };
        struct Variant {
            const char* title;
            Color rest, hovered, disabled;
        };
        const Variant variants[] = {
            {"Primary", c.accent, c.accentHover, c.backgroundTertiary},
            {"Secondary", c.background, c.surfaceHover, c.backgroundTertiary},
            {"Delete", c.destructive, over(c.destructive, 0.85, c.background), c.backgroundTertiary},
        };
        for (const Variant& v : variants) {
            const auto rows = rowsOf(v.title);
            // Stops the test unless there are exactly four, as rows 0 to 3 are indexed below.
            ASSERT_EQ(rows.size(), 4u) << palette.name << " " << v.title;
            // Six pixels in from the left edge at mid height: a pressed button shrinks towards its
            // centre, so a point right on the edge could miss its fill.
            auto at = [&](const ui::Rect& r) { return pixel(int(r.x + 6), int(r.y + r.h / 2)); };
            expectNear(at(rows[0]), v.rest, std::string(v.title) + " at rest");
            expectNear(at(rows[1]), v.hovered, std::string(v.title) + " hovered");
            expectNear(at(rows[2]), over(v.hovered, 0.75, c.background), std::string(v.title) + " pressed");
            expectNear(at(rows[3]), v.disabled, std::string(v.title) + " disabled");
        }
        // The slider shown pressed has the dragging look: its fill is the hovered accent.
        const auto dragging = rowsOf("Dragging");
        ASSERT_EQ(dragging.size(), 1u);
        const ui::Rect track = dragging[0];
        const float thumb = float(theme.sizing().sliderThumbSize);
        // Half a thumb in from the left and top of the slider's rectangle, near the end where the
        // filled part begins.
        EXPECT_EQ(pixel(int(track.x + thumb / 2), int(track.y + thumb / 2)), ds::u32(c.accentHover)) << palette.name;
        // The menu picker shown hovered (the last control showing "Sine") has the hovered surface.
        const auto hoveredMenu = rowsOf("Sine");
        ASSERT_FALSE(hoveredMenu.empty()) << palette.name;
        const ui::Rect menu = hoveredMenu.back();
        EXPECT_EQ(pixel(int(menu.x + menu.w - 4), int(menu.y + menu.h / 2)), ds::u32(c.surfaceHover)) << palette.name;
    }
    ui::UiClock::useSteady();
}
