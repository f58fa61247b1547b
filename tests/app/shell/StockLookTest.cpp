// Dear ImGui's own widgets in the theme's look: every colour slot painted with a token of the
// current theme (no stock colour left) under each preset and appearance; and, in a real window,
// the settings form, a menu, a tooltip and the file dialog under each of them, with the contrast
// of their texts measured from the pixels. The pictures (one per preset and appearance, the four
// scenes side by side) are on stock-look-contact-sheet.png and the shell's contact sheet.
#include <gtest/gtest.h>

#include <imgui.h>
#include <stb_image_write.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/client/NodeEditorViewModel.h"
#include "app/design/Environment.h"
#include "app/design/StockStyle.h"
#include "app/shell/AppEntry.h"
#include "app/shell/Menus.h"
#include "app/shell/ScreenshotService.h"
#include "app/shell/SettingsWindow.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Draw.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Window.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/Screens.h"

namespace fs = std::filesystem;

namespace {

struct Look {
    ThemePreset preset;
    ColorScheme scheme;
    const char* name;
};
constexpr Look Looks[] = {
    {ThemePreset::default_, ColorScheme::dark, "default-dark"}, {ThemePreset::default_, ColorScheme::light, "default-light"},
    {ThemePreset::ember, ColorScheme::dark, "ember-dark"},      {ThemePreset::ember, ColorScheme::light, "ember-light"},
    {ThemePreset::arctic, ColorScheme::dark, "arctic-dark"},    {ThemePreset::arctic, ColorScheme::light, "arctic-light"},
    {ThemePreset::forest, ColorScheme::dark, "forest-dark"},    {ThemePreset::forest, ColorScheme::light, "forest-light"},
};

bool sameRgb(const ImVec4& a, const Color& b) {
    return std::fabs(a.x - b.red) < 1e-4 && std::fabs(a.y - b.green) < 1e-4 && std::fabs(a.z - b.blue) < 1e-4;
}

// WCAG's relative luminance and contrast ratio of sRGB bytes.
double luminance(const unsigned char* rgb) {
    auto channel = [](unsigned char byte) {
        const double c = byte / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(rgb[0]) + 0.7152 * channel(rgb[1]) + 0.0722 * channel(rgb[2]);
}
double contrast(const unsigned char* a, const unsigned char* b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of the text in a region of the picture: its background is the region's commonest
// colour, its text the pixel that stands out most from it.
double textContrast(const std::vector<unsigned char>& rgba, int width, int height, ui::Rect r) {
    const int x0 = std::max(0, int(r.x)), y0 = std::max(0, int(r.y));
    const int x1 = std::min(width, int(std::ceil(r.maxX()))), y1 = std::min(height, int(std::ceil(r.maxY())));
    std::map<uint32_t, int> counts;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* p = &rgba[(size_t(y) * width + x) * 4];
            ++counts[uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]];
        }
    if (counts.empty()) return 0;
    const uint32_t mode = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    const unsigned char background[3] = {(unsigned char)(mode >> 16), (unsigned char)(mode >> 8), (unsigned char)mode};
    double best = 1;
    for (const auto& [color, count] : counts) {
        const unsigned char rgb[3] = {(unsigned char)(color >> 16), (unsigned char)(color >> 8), (unsigned char)color};
        best = std::max(best, contrast(rgb, background));
    }
    return best;
}

}  // namespace

TEST(StockLookTest, EverySlotIsPaintedWithATokenOfTheCurrentThemeAndNoStockColourIsLeft) {
    ImGuiStyle stock;
    ImGui::StyleColorsDark(&stock);
    for (const Look& look : Looks) {
        ThemeManager theme;
        theme.setPreset(look.preset);
        theme.setColorScheme(look.scheme);
        const ColorTokens& colors = theme.colors();
        const Color* tokens = &colors.background;
        const size_t tokenCount = sizeof(ColorTokens) / sizeof(Color);
        ImGuiStyle style;
        ds::buildStockStyle(theme, style);
        for (int slot = 0; slot < ImGuiCol_COUNT; ++slot) {
            const ImVec4& c = style.Colors[slot];
            const bool black = c.x == 0 && c.y == 0 && c.z == 0;
            const bool token = std::any_of(tokens, tokens + tokenCount, [&](const Color& t) { return sameRgb(c, t); });
            EXPECT_TRUE(black || token) << look.name << ": " << ImGui::GetStyleColorName(slot) << " is no token";
            const ImVec4& s = stock.Colors[slot];
            const bool stockKept = s.w > 0 && !(s.x == 0 && s.y == 0 && s.z == 0) && std::fabs(c.x - s.x) < 1e-3 &&
                                   std::fabs(c.y - s.y) < 1e-3 && std::fabs(c.z - s.z) < 1e-3;
            EXPECT_FALSE(stockKept) << look.name << ": " << ImGui::GetStyleColorName(slot) << " kept its stock colour";
        }
        EXPECT_TRUE(sameRgb(style.Colors[ImGuiCol_Text], colors.textPrimary));
        EXPECT_TRUE(sameRgb(style.Colors[ImGuiCol_MenuBarBg], colors.backgroundSecondary)) << look.name;
        EXPECT_TRUE(sameRgb(style.Colors[ImGuiCol_PopupBg], colors.surface));
        EXPECT_EQ(style.Colors[ImGuiCol_PopupBg].w, 1.f) << "popups are opaque";
        // Popups, menus and tooltips are padded from the spacing scale; frames are rounded.
        EXPECT_FLOAT_EQ(style.WindowPadding.x, float(theme.spacing().md));
        EXPECT_FLOAT_EQ(style.WindowPadding.y, float(theme.spacing().sm));
        EXPECT_FLOAT_EQ(style.FrameRounding, float(theme.radii().sm));
    }
}

TEST(StockLookTest, TooltipsStandClearOfTheirControl) {
    const ImVec2 display(800, 600), size(120, 30);
    // Below a control in the upper part, above one at the bottom, inside the display's sides.
    const ImVec2 below = ui::draw::tooltipPosition(size, ImVec2(100, 100), ImVec2(140, 124), display);
    EXPECT_FLOAT_EQ(below.y, 130);
    EXPECT_FLOAT_EQ(below.x, 60);
    const ImVec2 above = ui::draw::tooltipPosition(size, ImVec2(700, 560), ImVec2(790, 590), display);
    EXPECT_FLOAT_EQ(above.y, 560 - 6 - 30);
    EXPECT_FLOAT_EQ(above.x, 800 - 4 - 120);
}

TEST(StockLookTest, SettingsMenuTooltipAndFileDialogAreReadableUnderEveryPresetAndAppearance) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    constexpr int W = 640, H = 540;
    auto window = ui::UiWindow::create({"main", "Veloran", W, H, true, false, true, 1.f});
    ASSERT_TRUE(window);
    VeloranApp app;
    DSThemeScope themeScope(app.themeManager);
    AppMenus menus(app);
    SettingsView settings(app.themeManager, *app.viewModel, app.screenshots);
    ui::FileDialog dialog;
    const fs::path folder = fs::path(std::getenv("VELORAN_TEST_ROOT")) / "Pictures";
    for (const char* name : {"Clips", "Evenings", "Stills"}) fs::create_directories(folder / name);

    enum class Scene { settings, menu, tooltip, dialog };
    Scene scene = Scene::settings;
    window->draw = [&] {
        switch (scene) {
        case Scene::settings:
            ImGui::SetCursorPos(ImVec2(20, 16));
            ImGui::BeginChild("##form", ImVec2(float(SettingsView::FormWidth), 0));
            settings.draw();
            ImGui::EndChild();
            break;
        case Scene::menu: menus.drawMenuBar(); break;
        case Scene::tooltip: {
            ImGui::SetCursorPos(ImVec2(200, 200));
            ImGui::Button("Capture");
            ui::setNextControlId("tooltip-anchor");
            ui::draw::tooltipFor("Capture screenshot (takes the selected node)", ImGui::GetItemRectMin(),
                                 ImGui::GetItemRectMax());
            const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
            ui::ControlTable::shared().record("tooltip-anchor", {min.x, min.y, max.x - min.x, max.y - min.y}, "Capture");
            break;
        }
        case Scene::dialog:
            if (dialog.isOpen()) dialog.draw();
            break;
        }
    };
    const auto control = [](const std::string& id) {
        ui::ControlRecord record;
        EXPECT_TRUE(ui::ControlTable::shared().find(id, &record)) << id;
        return record;
    };
    // What is measured in each scene: the region's text role and its rectangle.
    struct Measured {
        std::string what;
        ui::Rect rect;
    };
    std::ofstream table(veloran::test::screensFolder() / "stock-look-contrast.txt");
    table << "look\ttext\tcontrast\n";
    std::vector<fs::path> pictures;
    for (const Look& look : Looks) {
        app.themeManager.setPreset(look.preset);
        app.themeManager.setColorScheme(look.scheme);
        const ColorTokens& colors = app.themeManager.colors();
        window->clearColor[0] = float(colors.background.red);
        window->clearColor[1] = float(colors.background.green);
        window->clearColor[2] = float(colors.background.blue);
        std::vector<unsigned char> stitched(size_t(W) * 2 * H * 2 * 4, 0);
        for (int s = 0; s < 4; ++s) {
            scene = Scene(s);
            if (scene == Scene::menu) menus.openMenuBarForKeys();
            if (scene == Scene::dialog) {
                ui::FileDialogOptions options = ShellScreenshotService::folderPanelOptions();
                options.directory = folder;
                dialog.present(options, [](auto) {});
            }
            for (int i = 0; i < 12; ++i) window->frame();
            std::vector<Measured> measured;
            switch (scene) {
            case Scene::settings:
                measured = {{"settings title (primary)", control("settings-section-Display").rect},
                            {"settings caption (secondary)", control("settings-smoothing-note").rect},
                            {"settings value (secondary)", control("settings-fade-value").rect},
                            {"settings folder (secondary)", control("settings-screenshot-folder").rect}};
                break;
            case Scene::menu: {
                const ui::Rect quit = control("menu-Quit").rect, chosen = control("menu-Settings...").rect;
                measured = {{"menu bar title (primary)", control("menu-File").rect},
                            {"menu entry (primary)", {quit.x, quit.y, quit.w / 2, quit.h}},
                            {"menu shortcut (secondary)", {quit.x + quit.w / 2, quit.y, quit.w / 2, quit.h}},
                            {"menu entry under the keyboard (primary)", {chosen.x, chosen.y, chosen.w / 2, chosen.h}}};
                break;
            }
            case Scene::tooltip: {
                const ui::Rect tip = control("tooltip").rect, anchor = control("tooltip-anchor").rect;
                EXPECT_TRUE(tip.y >= anchor.maxY() || tip.maxY() <= anchor.y) << look.name << ": the tooltip covers its control";
                measured = {{"tooltip (primary)", tip}};
                break;
            }
            case Scene::dialog:
                measured = {{"dialog title (primary)", control("fileDialog.title").rect},
                            {"dialog message (primary)", control("fileDialog.message").rect},
                            {"dialog entry (primary)", control("fileDialog.entry.Evenings").rect},
                            {"dialog button (primary)", control("fileDialog.cancel").rect}};
                break;
            }
            int w = 0, h = 0;
            const std::vector<unsigned char> pixels = window->readPixels(&w, &h);
            ASSERT_EQ(w, W);
            ASSERT_EQ(h, H);
            for (const Measured& m : measured) {
                const double ratio = textContrast(pixels, w, h, m.rect);
                table << look.name << '\t' << m.what << '\t' << ratio << '\n';
                EXPECT_GE(ratio, 4.5) << look.name << ": " << m.what;
            }
            const int ox = (s % 2) * W, oy = (s / 2) * H;
            for (int y = 0; y < H; ++y)
                std::copy_n(&pixels[size_t(y) * W * 4], size_t(W) * 4, &stitched[((size_t(oy + y) * W * 2) + ox) * 4]);
            if (scene == Scene::dialog) dialog.cancel();
        }
        pictures.push_back(veloran::test::screensFolder() / (std::string("stock-look-") + look.name + ".png"));
        ASSERT_TRUE(stbi_write_png(pictures.back().c_str(), W * 2, H * 2, 4, stitched.data(), W * 2 * 4));
    }
    veloran::test::writeContactSheet(pictures, veloran::test::screensFolder() / "stock-look-contact-sheet.png");
    shelltest::refreshShellContactSheet();
    window.reset();
}
