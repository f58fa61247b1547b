/*
 * Provides a fixture that draws a test's content through the harness under one theme, with time
 * that moves only when the test advances it. A test may pick a palette with use, then hands its
 * content to show, which installs the callback and settles it. The callback reads the theme and
 * the enabled flag on each frame, so later changes to them appear from the next frame on.
 */
#pragma once
// The front-end harness with a theme installed and the UI clock under the test's control.
#include <gtest/gtest.h>

#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "platform/ui/MainQueue.h"
#include "tests/support/ImGuiHarness.h"

struct Palette {
    const char* name;
    ThemePreset preset;
    ColorScheme scheme;
};

inline const Palette Palettes[] = {
    {"default-dark", ThemePreset::default_, ColorScheme::dark},
    {"default-light", ThemePreset::default_, ColorScheme::light},
    {"ember", ThemePreset::ember, ColorScheme::dark},
    {"arctic", ThemePreset::arctic, ColorScheme::dark},
    {"forest", ThemePreset::forest, ColorScheme::dark},
};

class DesignTest : public ::testing::Test {
protected:
    void SetUp() override { ui::UiClock::useManual(10.0); }
    void TearDown() override { ui::UiClock::useSteady(); }

    void use(const Palette& palette) {
        theme.setPreset(palette.preset);
        theme.setColorScheme(palette.scheme);
    }
    // Frames with the theme installed; the clock moves past every tween first.
    void settle(int frames = 3) {
        for (int i = 0; i < frames; ++i) {
            ui::UiClock::advance(0.5);
            harness.frame();
        }
    }
    void show(std::function<void()> content) {
        // The content stays in the harness after show returns, so anything it captures by
        // reference must outlive the later frames.
        harness.draw = [this, content = std::move(content)] {
            DSThemeScope scope(theme);
            DSEnabledScope enabled(enabled_);
            content();
        };
        settle();
    }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    ImVec2 origin() const { return ImVec2(0, 0); }

    ThemeManager theme;
    ImGuiHarness harness{ImGuiHarness::FrontEnd{}, ImVec2(800, 900)};
    bool enabled_ = true;
};
