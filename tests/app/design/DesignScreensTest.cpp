// The design system in a real window, one screenshot per palette under <build>/screens.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "app/design/DSSupport.h"
#include "platform/ui/Window.h"
#include "tests/app/design/DesignGallery.h"
#include "tests/app/design/DesignTestSupport.h"

namespace fs = std::filesystem;

namespace {
fs::path screensFolder() {
    // Tests run in <build>/tests.
    fs::path folder = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "screens";
    fs::create_directories(folder);
    return folder;
}
}  // namespace

TEST(DesignScreensTest, EveryPaletteShowsTheControlsWithExactTokenFills) {
    auto window = ui::UiWindow::create({"design", "Design", 1280, 800});
    if (!window) GTEST_SKIP() << "no display: run under xvfb-run";
    ui::UiClock::useManual(0);
    GalleryState state;
    for (const Palette& palette : Palettes) {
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
        const fs::path file = screensFolder() / (std::string("design-") + palette.name + ".png");
        ASSERT_TRUE(window->screenshot(file.string())) << file;
        int width = 0, height = 0;
        const auto pixels = window->readPixels(&width, &height);
        ASSERT_EQ(width, 1280);
        auto pixel = [&](int x, int y) {
            const unsigned char* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            return IM_COL32(p[0], p[1], p[2], 255);
        };
        EXPECT_EQ(pixel(1270, 790), ds::u32(background)) << palette.name;
        const ui::Vec2 probe = galleryAccentProbe();
        EXPECT_EQ(pixel(int(probe.x), int(probe.y)), ds::u32(theme.colors().accent)) << palette.name;
    }
    ui::UiClock::useSteady();
}
