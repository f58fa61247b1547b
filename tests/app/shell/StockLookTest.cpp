// Dear ImGui's own widgets in the theme's look: every colour slot painted with a token of the
// current theme (no stock colour left) under each preset and appearance; and, in a real window,
// the settings form, a menu, a tooltip and the file dialog under each of them, with the contrast
// of their texts measured from the pixels. The pictures (one per preset and appearance, the four
// scenes side by side) are on stock-look-contact-sheet.png and the shell's contact sheet.
#include <gtest/gtest.h>

#include <imgui.h>
#include <stb_image_write.h>

#include "platform/kit/ofGLRenderer.h"  // GLEW

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "app/client/NodeEditorViewModel.h"
#include "app/client/HelpGuideViewModel.h"
#include "app/client/VeloranEngine.h"
#include "app/design/Environment.h"
#include "app/design/StockStyle.h"
#include "app/shell/AppEntry.h"
#include "app/shell/EditorLayout.h"
#include "app/shell/Menus.h"
#include "app/shell/ScreenshotService.h"
#include "app/shell/SettingsWindow.h"
#include "platform/ui/ControlTable.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Draw.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Window.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/EditorInHarness.h"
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

// The contrast of a shape with what surrounds it: the pixel inside it against one beside it.
double shapeContrast(const std::vector<unsigned char>& rgba, int width, ImVec2 inside, ImVec2 beside) {
    const auto at = [&](ImVec2 p) { return &rgba[(size_t(int(p.y)) * width + size_t(int(p.x))) * 4]; };
    return contrast(at(inside), at(beside));
}

// The contrast of a frame's outline (a field, a check box, a slider's track, a combo box, a
// button) with its ground: the strongest pixel of its left edge, half-way down, against the pixel 4
// points left of it.
double edgeContrast(const std::vector<unsigned char>& rgba, int width, const ui::Rect& r) {
    const int y = int(r.y + r.h / 2);
    const ImVec2 beside(r.x - 4, float(y));
    double best = 1;
    for (int x = int(r.x); x <= int(r.x) + 1; ++x)
        for (int dy = -2; dy <= 2; ++dy) best = std::max(best, shapeContrast(rgba, width, ImVec2(float(x), float(y + dy)), beside));
    return best;
}

// One row of the contrast table: where it was measured and what it must reach.
struct ContrastRow {
    std::string look, part, what;
    double contrast = 0, least = 4.5;
};

// The contrast table of the screens folder: the rows of one part (the stock controls, the editor's
// views) replace that part's rows of an earlier run; the other part's stay.
void writeContrastRows(const std::string& part, const std::vector<ContrastRow>& rows) {
    const fs::path file = veloran::test::screensFolder() / "stock-look-contrast.txt";
    std::vector<std::string> kept;
    {
        std::ifstream in(file);
        std::string line;
        std::getline(in, line);  // the header
        while (std::getline(in, line)) {
            const size_t tab = line.find('\t');
            if (tab != std::string::npos && line.compare(tab + 1, part.size() + 1, part + "\t") != 0) kept.push_back(line);
        }
    }
    std::ofstream out(file);
    out << "look\tpart\twhat\tcontrast\tleast\n";
    for (const auto& line : kept) out << line << '\n';
    for (const auto& row : rows)
        out << row.look << '\t' << row.part << '\t' << row.what << '\t' << row.contrast << '\t' << row.least << '\n';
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
    SettingsView settings(app.themeManager, app.viewModel->edits, app.screenshots);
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
    // What is measured in each scene: the region's text role and its rectangle (a text: 4.5:1), or
    // a frame's outline (3:1).
    struct Measured {
        std::string what;
        ui::Rect rect;
        bool frame = false;
    };
    // A check box's label: its item less the box.
    const auto label = [](const ui::Rect& item) { return ui::Rect{item.x + item.h + 2, item.y, item.w - item.h - 2, item.h}; };
    std::vector<ContrastRow> table;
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
                            {"settings folder (secondary)", control("settings-screenshot-folder").rect},
                            {"settings check box's label (primary)", label(control("settings-smoothing").rect)},
                            {"settings combo box's choice (primary)", control("settings-screenshot-format").rect},
                            {"settings picker's choice (primary)", control("settings-resolution").rect},
                            {"settings button's title (primary)", control("settings-screenshot-change").rect},
                            {"settings empty list (secondary)", control("settings-no-devices").rect},
                            {"settings check box, unchecked", control("settings-smoothing").rect, true},
                            {"settings check box, checked", control("settings-show-node-hints").rect, true},
                            {"settings slider's track", control("settings-fade").rect, true},
                            {"settings combo box", control("settings-theme").rect, true},
                            {"settings button", control("settings-screenshot-change").rect, true}};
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
                const double least = m.frame ? 3 : 4.5;
                const double ratio = m.frame ? edgeContrast(pixels, w, m.rect) : textContrast(pixels, w, h, m.rect);
                table.push_back({look.name, "stock", m.what, ratio, least});
                EXPECT_GE(ratio, least) << look.name << ": " << m.what;
            }
            const int ox = (s % 2) * W, oy = (s / 2) * H;
            for (int y = 0; y < H; ++y)
                std::copy_n(&pixels[size_t(y) * W * 4], size_t(W) * 4, &stitched[((size_t(oy + y) * W * 2) + ox) * 4]);
            if (scene == Scene::dialog) dialog.cancel();
        }
        pictures.push_back(veloran::test::screensFolder() / (std::string("stock-look-") + look.name + ".png"));
        ASSERT_TRUE(stbi_write_png(pictures.back().c_str(), W * 2, H * 2, 4, stitched.data(), W * 2 * 4));
    }
    writeContrastRows("stock", table);
    veloran::test::writeContactSheet(pictures, veloran::test::screensFolder() / "stock-look-contact-sheet.png");
    shelltest::refreshShellContactSheet();
    window.reset();
}


// ---------------------------------------------------------------------------------------------
// The editor's views

namespace {

std::optional<ui::ControlRecord> withPrefix(const std::string& prefix) {
    for (const auto& c : ui::ControlTable::shared().controls())
        if (c.id.rfind(prefix, 0) == 0) return c;
    return std::nullopt;
}

std::optional<ui::ControlRecord> withId(const std::string& id) {
    ui::ControlRecord record;
    if (ui::ControlTable::shared().find(id, &record)) return record;
    return std::nullopt;
}

std::optional<ui::ControlRecord> withText(const std::string& text) {
    for (const auto& c : ui::ControlTable::shared().controls())
        if (c.text == text) return c;
    return std::nullopt;
}

// A text that begins so (one of several lines).
std::optional<ui::ControlRecord> startingWith(const std::string& text) {
    for (const auto& c : ui::ControlTable::shared().controls())
        if (c.text.rfind(text, 0) == 0) return c;
    return std::nullopt;
}

// The inspector's first switch of an optional effect ("optional-effect-<index>").
std::optional<ui::ControlRecord> optionalEffectSwitch() {
    const std::string prefix = "optional-effect-";
    for (const auto& c : ui::ControlTable::shared().controls())
        if (c.id.rfind(prefix, 0) == 0 && c.id.size() > prefix.size() &&
            c.id.find_first_not_of("0123456789", prefix.size()) == std::string::npos)
            return c;
    return std::nullopt;
}

// What is measured: a text's rectangle (its contrast with its background), or a shape's pixel and
// one beside it.
struct Measure {
    std::string part, what;
    std::optional<ui::ControlRecord> control;
    ui::Rect rect{};  // within the control's window
    std::optional<std::pair<ImVec2, ImVec2>> shape;
    double least = 4.5;
};

Measure text(const std::string& part, const std::string& what, const std::optional<ui::ControlRecord>& control) {
    return {part, what, control, control ? control->rect : ui::Rect{}, std::nullopt};
}

// A symbol drawn as a control (3:1 with its background).
Measure symbol(const std::string& part, const std::string& what, const std::optional<ui::ControlRecord>& control) {
    Measure m = text(part, what, control);
    m.least = 3;
    return m;
}

// A shape's pixel (`in` points right of the control's left edge, half-way down) against the pixel
// 4 points left of the control (3:1).
Measure shape(const std::string& part, const std::string& what, const std::optional<ui::ControlRecord>& control,
              float in) {
    Measure m{part, what, control, {}, std::nullopt, 3};
    if (control) {
        const float y = control->rect.y + control->rect.h / 2;
        m.shape = std::pair{ImVec2(control->rect.x + in, y), ImVec2(control->rect.x - 4, y)};
    }
    return m;
}

}  // namespace

// The editor over a real engine in a real window, under each preset and appearance: the texts and
// controls of the inspector, the sidebar (and its empty states), the canvas, the tour's card and the stage, measured from
// the pixels (rows of the "editor" part of stock-look-contrast.txt: every text 4.5:1, every shape
// 3:1); node pictures drawn opaque; the light appearance's pictures on editor-look-contact-sheet.png.
TEST(StockLookTest, TheEditorsViewsAreReadableUnderEveryPresetAndAppearance) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    ui::UiClock::useSteady();
    ui::MainQueue::shared().bindToCurrentThread();
    // The sidebar's cards show stills: the engine's time goes to the graph the views show.
    ui::UserDefaults::standard().setBool("sidebarLivePreview", false);
    VeloranApp app;
    auto window = ui::UiWindow::create({"main", "Veloran", 1280, 800, true, true, true, 1.f});
    ASSERT_TRUE(window);
    window->draw = [&] {
        DSThemeScope theme(app.themeManager);
        app.drawRoot();
    };
    app.initializeEngine = [] {
        ofAppGLFWWindow::clearCurrent();
        return VeloranEngine::shared().initialize();
    };
    app.startEngine();
    ASSERT_EQ(app.engineStatus.kind, EngineStatus::Kind::ready);
    NodeEditorViewModel& model = *app.viewModel;
    model.panels.showWelcomeScreen.set(false);
    const auto run = [&](double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            ui::MainQueue::shared().runDue();
            window->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    // Frames until the condition holds (at most 20 s), then a moment more.
    const auto runUntil = [&](const std::function<bool()>& shown) {
        for (int i = 0; i < 400 && !shown(); ++i) run(0.05);
        run(0.3);
    };
    const auto idle = [&] {
        for (int i = 0; i < 400 && !model.isIdle(); ++i) run(0.05);
        ASSERT_TRUE(model.isIdle());
    };

    // A light still (the hardest ground for a card's white name) feeding an effect, and an effect
    // with no input (its card's hint); the tour running.
    const fs::path png = fs::path(std::getenv("VELORAN_TEST_ROOT")) / "still.png";
    std::vector<unsigned char> still(size_t(1280) * 720 * 4);
    for (size_t i = 0; i < still.size(); i += 4) still[i] = 232, still[i + 1] = 230, still[i + 2] = 220, still[i + 3] = 255;
    ASSERT_TRUE(stbi_write_png(png.c_str(), 1280, 720, 4, still.data(), 1280 * 4));
    std::optional<std::string> image, effect, loose;
    model.canvas.addImageSource(png.string(), {-320, 0}, false, [&](std::optional<std::string> id) { image = id; });
    model.canvas.addShader(9, {0, 0}, false, [&](std::optional<std::string> id) { effect = id; });
    model.canvas.addShader(1, {0, 240}, false, [&](std::optional<std::string> id) { loose = id; });
    ASSERT_NO_FATAL_FAILURE(idle());
    ASSERT_TRUE(image && effect && loose);
    model.graph.makeConnection(*image, *effect, 0, 0);
    ASSERT_NO_FATAL_FAILURE(idle());
    model.browsers.sidebarActiveTab.set(EditorBrowsers::SidebarTab::shaders);
    model.panels.helpEnabled.set(true);
    const std::string stillName = model.graph.findNode(*image)->name;

    std::vector<ContrastRow> table;
    std::vector<fs::path> pictures;
    const auto measure = [&](const char* look, const std::vector<Measure>& list) {
        int w = 0, h = 0;
        const std::vector<unsigned char> pixels = window->readPixels(&w, &h);
        ASSERT_EQ(w, 1280);
        for (const Measure& m : list) {
            EXPECT_TRUE(m.control) << look << ": " << m.part << " " << m.what << " is not shown";
            if (!m.control) continue;
            const double least = m.least;
            const double ratio = m.shape ? shapeContrast(pixels, w, m.shape->first, m.shape->second)
                                         : textContrast(pixels, w, h, m.rect);
            table.push_back({look, "editor", m.part + ": " + m.what, ratio, least});
            EXPECT_GE(ratio, least) << look << ": " << m.part << " " << m.what;
        }
    };
    for (const Look& look : Looks) {
        app.themeManager.setPreset(look.preset);
        app.themeManager.setColorScheme(look.scheme);
        veloran::test::paintBackground(*window, app.themeManager);

        // The editor: the sidebar's effects, the canvas, the inspector of the effect, the tour's card.
        if (*model.stage.stageModeEnabled) model.stage.exitStageMode();
        model.graph.selectNode(*effect);
        model.canvas.needsInitialZoomToFit.set(true);
        runUntil([&] {
            return withPrefix("param-value-Frame Shift") && optionalEffectSwitch() && !app.editor().easing() &&
                   withText(HelpStrings::secondSourceTitle);
        });
        EXPECT_EQ(app.helpGuide->currentStep(), HelpStep::placeSecondSource);
        std::vector<Measure> editor = {
            text("inspector", "node name", withPrefix("inspector-node-name")),
            text("inspector", "Edit Shader Code", withPrefix("inspector-edit-shader-code")),
            text("inspector", "parameter name", withText("Frame Shift")),
            text("inspector", "parameter value", withPrefix("param-value-Frame Shift")),
            text("inspector", "stepper value", withPrefix("param-int-value-Sides")),
            shape("inspector", "slider's value", withPrefix("param-slider-Frame Shift"), 4),
            text("sidebar", "chosen tab", withPrefix("sidebar-tab-Effects")),
            text("sidebar", "tab", withPrefix("sidebar-tab-Sources")),
            text("sidebar", "category", withPrefix("sidebar-category-menu")),
            text("sidebar", "section", withPrefix("sidebar-section-Basic")),
            text("canvas", "hint", withPrefix("node-hint-" + *loose)),
            symbol("canvas", "action bar button", withPrefix("action-bar-zoom-fit")),
            text("tour card", "title", withText(HelpStrings::secondSourceTitle)),
            text("tour card", "body and hint", startingWith(HelpStrings::secondSourceBody)),
        };
        // A tile's name under its picture, a card's name over its picture.
        if (const auto tile = withPrefix("sidebar-tile-Color Steps")) {
            Measure m = text("sidebar", "card name", tile);
            m.rect = {tile->rect.x + 6, tile->rect.maxY() - 20, tile->rect.w - 12, 14};
            editor.push_back(m);
        }
        if (const auto card = withPrefix("node-" + stillName)) {
            Measure m = text("canvas", "card name over its picture", card);
            m.rect = {card->rect.x + 6, card->rect.maxY() - 28, card->rect.w * 0.6f, 22};
            editor.push_back(m);
        }
        // Beyond the knob of a switch that is off: its track.
        editor.push_back(shape("inspector", "switch, off", optionalEffectSwitch(), 24));
        ASSERT_NO_FATAL_FAILURE(measure(look.name, editor));
        if (look.preset == ThemePreset::default_) {
            pictures.push_back(veloran::test::screensFolder() / ("editor-look-" + std::string(look.name) + ".png"));
            EXPECT_TRUE(window->screenshot(pictures.back().string()));
        }

        // The sidebar's empty states: no oscillator runs, no strand is saved.
        for (const auto& [tab, id] : {std::pair{EditorBrowsers::SidebarTab::oscillators, std::string("sidebar-osc-empty")},
                                      std::pair{EditorBrowsers::SidebarTab::strands, std::string("strands-empty")}}) {
            model.browsers.sidebarActiveTab.set(tab);
            runUntil([&, id = id] { return withId(id + "-hint") && !app.editor().easing(); });
            ASSERT_NO_FATAL_FAILURE(measure(look.name, {text("sidebar", id + " title", withId(id)),
                                                        text("sidebar", id + " hint", withId(id + "-hint")),
                                                        symbol("sidebar", id + " symbol", withId(id + "-symbol"))}));
        }
        model.browsers.sidebarActiveTab.set(EditorBrowsers::SidebarTab::shaders);

        // The stage: the strips and the output.
        model.stage.enterStageMode();
        runUntil([&] { return withPrefix("strip-name-" + *effect) && !app.editor().easing(); });
        std::vector<Measure> stage = {
            text("stage", "strip name", withPrefix("strip-name-" + *effect)),
            text("stage", "strip kind", withPrefix("strip-kind-" + *effect)),
            text("stage", "parameter name", withPrefix("param-name-Frame Shift")),
            text("stage", "parameter value", withPrefix("param-value-Frame Shift")),
            text("stage", "caption", withPrefix("stage-mode-caption")),
            text("stage", "tempo", withPrefix("stage-bpm")),
            shape("stage", "slider's value", withPrefix("param-slider-Frame Shift"), 4),
        };
        ASSERT_NO_FATAL_FAILURE(measure(look.name, stage));
        if (look.preset == ThemePreset::default_) {
            pictures.push_back(veloran::test::screensFolder() / ("stage-look-" + std::string(look.name) + ".png"));
            EXPECT_TRUE(window->screenshot(pictures.back().string()));
        }
    }
    ui::UserDefaults::standard().remove("sidebarLivePreview");
    writeContrastRows("editor", table);
    veloran::test::writeContactSheet(pictures, veloran::test::screensFolder() / "editor-look-contact-sheet.png");
    window->draw = nullptr;
    app.handleWillTerminate();
    ui::MainQueue::shared().runDue();
}

// A picture is drawn opaque over black, never blended with what lies beneath it: a pixel that
// carries no opacity shows black whatever colour it carries (a text source's surroundings, a
// mask's cut-out), one half opaque half its colour, an opaque one its colour.
TEST(StockLookTest, PicturesAreDrawnOpaqueOverBlack) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    auto window = ui::UiWindow::create({"main", "Veloran", 96, 32, true, false, true, 1.f});
    ASSERT_TRUE(window);
    window->clearColor[0] = window->clearColor[1] = window->clearColor[2] = 1.f;
    window->makeCurrent();
    // Three columns of one red at the alphas 0, 128 and 255.
    const unsigned char alphas[3] = {0, 128, 255};
    unsigned char red[3 * 4];
    for (int i = 0; i < 3; ++i) red[i * 4] = 200, red[i * 4 + 1] = 30, red[i * 4 + 2] = 30, red[i * 4 + 3] = alphas[i];
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 3, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
    window->draw = [&] {
        const ImVec2 at = ImGui::GetWindowPos();
        ui::draw::picture(ImGui::GetWindowDrawList(), reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)), at,
                          ImVec2(at.x + 96, at.y + 16));
        // Drawn after it, a plain image blends as before.
        ImGui::GetWindowDrawList()->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)),
                                             ImVec2(at.x, at.y + 16), ImVec2(at.x + 96, at.y + 32));
    };
    for (int i = 0; i < 3; ++i) window->frame();
    int w = 0, h = 0;
    const auto pixels = window->readPixels(&w, &h);
    ASSERT_EQ(w, 96);
    const auto at = [&](int x, int y) { return &pixels[(size_t(y) * w + x) * 4]; };
    for (int i = 0; i < 3; ++i) {
        const unsigned char* p = at(16 + 32 * i, 8);
        SCOPED_TRACE(int(alphas[i]));
        EXPECT_NEAR(int(p[0]), 200 * alphas[i] / 255, 2);
        EXPECT_NEAR(int(p[1]), 30 * alphas[i] / 255, 2);
        EXPECT_NEAR(int(p[2]), 30 * alphas[i] / 255, 2);
    }
    EXPECT_EQ(int(at(16, 24)[1]), 255) << "the white beneath shows through a plain image";
    window->draw = nullptr;
    glDeleteTextures(1, &texture);
}
