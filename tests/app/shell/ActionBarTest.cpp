// The action bar in the harness over a real engine: its row, collapse and expand with the
// animation, the help button following helpEnabled, undo and redo enabled by the engine at the
// last drawing, clear and zoom to fit with the canvas size; and both forms in a real window under
// <build>/screens.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/client/EditorAlgorithms.h"
#include "app/client/NodeEditorViewModel.h"
#include "app/design/DSSupport.h"
#include "app/design/Environment.h"
#include "app/shell/ActionBar.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Window.h"
#include "tests/support/EditorInHarness.h"
#include "tests/support/Screens.h"

namespace {

constexpr int SourceTypeIsoFract = 39;

std::optional<ui::ControlRecord> control(const std::string& id) {
    ui::ControlRecord record;
    if (!ui::ControlTable::shared().find(id, &record)) return std::nullopt;
    return record;
}
ImVec2 centre(const ui::ControlRecord& r) { return ImVec2(r.rect.center().x, r.rect.center().y); }

TEST(ActionBarTest, TheRowFromLeadingToTrailing) {
    std::vector<std::string> ids, tips;
    for (const auto& e : actionBarEntries(false)) {
        ids.push_back(e.item ? e.identifier : "|");
        tips.push_back(e.tooltip);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"action-bar-collapse", "|", "action-bar-undo", "action-bar-redo", "|",
                                             "action-bar-screenshot", "action-bar-help", "|", "action-bar-clear",
                                             "action-bar-zoom-fit"}));
    EXPECT_EQ(tips[2], "Undo (Ctrl+Z)");
    EXPECT_EQ(tips[3], "Redo (Ctrl+Shift+Z)");
    EXPECT_STREQ(actionBarEntries(false)[6].symbol, "questionmark.circle");
    EXPECT_STREQ(actionBarEntries(true)[6].symbol, "questionmark.circle.fill");
    // 7 buttons of 28, 3 separators of 1, 9 gaps of 4, 8 at each end; 28 + 6 above and below.
    EXPECT_EQ(ActionBarView::size(true), (ui::Vec2{7 * 28 + 3 + 9 * 4 + 16, 40}));
    EXPECT_EQ(ActionBarView::size(false), (ui::Vec2{40, 40}));
}

// On the light canvas, where the plate's fill is the canvas's own white, its outline in the border
// colour and its shadow set it off; its tooltips stand clear above it.
TEST(ActionBarTest, ThePlateShowsOnTheLightCanvasAndItsTooltipsStandClear) {
    ui::UiClock::useManual(0.0);
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(900, 700), ImVec2(900, 700));
    ThemeManager theme;
    theme.setColorScheme(ColorScheme::light);
    DSThemeScope scope(theme);
    auto model = NodeEditorViewModel::create();
    ActionBarView bar;
    ViewContext context = ViewContext::of(*model, theme);
    harness.draw = [&] { bar.draw({0, 0, 900, 700}, context); };
    harness.frames(3);
    const ui::Vec2 size = ActionBarView::size(true);
    const ImVec4 plate(900 - 16 - size.x, 700 - 16 - size.y, 900 - 16, 700 - 16);
    const auto outline = harness.colorBounds(ds::u32(theme.colors().border));
    ASSERT_FALSE(outline.empty()) << "no outline in the border colour";
    EXPECT_NEAR(outline.front().x, plate.x, 1);
    EXPECT_NEAR(outline.front().w, plate.w, 1);
    const auto help = control("action-bar-help");
    ASSERT_TRUE(help);
    harness.moveMouse(centre(*help));
    harness.frames(2);
    const auto tip = control("tooltip");
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->text, "Toggle help overlay");
    EXPECT_LE(tip->rect.maxY(), help->rect.y) << "the tooltip covers no control of the bar";
    harness.draw = nullptr;
    ui::UiClock::useSteady();
}

TEST(ActionBarTest, ButtonsActOnTheEditor) {
    veloran::test::EditorInHarness editor(ImVec2(900, 700));
    ASSERT_NO_FATAL_FAILURE(editor.start());
    auto& harness = editor.harness;
    auto& engine = editor.engine;
    auto& vm = editor.vm;
    vm->panels.newWorkspace();
    engine.framesUntil([&] { return vm->isIdle() && vm->graph.nodes->empty(); });
    vm->panels.helpEnabled.set(false);

    ActionBarView bar;
    const ui::Vec2 canvas{640, 480};
    ViewContext context = ViewContext::of(*vm, DSEnvironment::theme());
    // The bar's corner 16 points in from the canvas's: at (800, 600).
    harness.draw = [&] { bar.draw({816 - canvas.x, 616 - canvas.y, canvas.x, canvas.y}, context); };
    harness.frames(2);
    auto undo = control("action-bar-undo");
    ASSERT_TRUE(undo);
    EXPECT_EQ(undo->enabled, vm->graph.canUndo());
    EXPECT_EQ(undo->rect.maxX() <= 800, true);

    // An add makes undo possible; the button follows at the next drawing.
    bool added = false;
    vm->canvas.addShaderSource(SourceTypeIsoFract, {2000, 1500}, false, [&](auto&&...) { added = true; });
    ASSERT_TRUE(engine.framesUntil([&] { return added && vm->isIdle() && !vm->graph.nodes->empty(); }));
    harness.frame();
    EXPECT_EQ(control("action-bar-undo")->enabled, vm->graph.canUndo());
    EXPECT_TRUE(vm->graph.canUndo());

    // Help: flips the flag; the look follows the flag whoever sets it.
    harness.click(centre(*control("action-bar-help")));
    EXPECT_TRUE(*vm->panels.helpEnabled);
    harness.frame();
    EXPECT_TRUE(control("action-bar-help")->selected);
    vm->panels.helpEnabled.set(false);
    harness.frame();
    EXPECT_FALSE(control("action-bar-help")->selected);

    // Zoom to fit with the canvas size given now.
    const auto expected = editor::zoomToFit(*vm->graph.nodes, canvas.x, canvas.y);
    harness.click(centre(*control("action-bar-zoom-fit")));
    EXPECT_EQ(*vm->canvas.canvasScale, expected.scale);
    EXPECT_EQ(*vm->canvas.canvasOffset, expected.offset);

    // Collapse: the expand button takes the row's place; the change eases over 0.2 s.
    harness.click(centre(*control("action-bar-collapse")));
    EXPECT_FALSE(*vm->panels.actionBarExpanded);
    harness.frame();
    EXPECT_FALSE(control("action-bar-undo").has_value()) << "the row takes no clicks once folded";
    ASSERT_TRUE(control("action-bar-expand"));
    ui::UiClock::advance(0.3);
    harness.frame();
    EXPECT_EQ(control("action-bar-expand")->rect.maxX(), 800 - 6);
    harness.click(centre(*control("action-bar-expand")));
    EXPECT_TRUE(*vm->panels.actionBarExpanded);
    ui::UiClock::advance(0.3);
    harness.frame();

    // Clear: at once, no question.
    harness.click(centre(*control("action-bar-clear")));
    ASSERT_TRUE(engine.framesUntil([&] { return vm->isIdle() && vm->graph.nodes->empty(); }, 20));
}

TEST(ActionBarTest, ScreenshotsOfBothForms) {
    auto window = ui::UiWindow::create({"actionbar", "Action bar", 420, 120});
    if (!window) GTEST_SKIP() << "no display: run under xvfb-run";
    ui::UiClock::useManual(0.0);
    ui::MainQueue::shared().bindToCurrentThread();
    auto vm = NodeEditorViewModel::create();
    vm->panels.helpEnabled.set(true);
    ThemeManager theme;
    ActionBarView bar;
    ViewContext context = ViewContext::of(*vm, theme);
    veloran::test::paintBackground(*window, theme);
    window->draw = [&] {
        DSThemeScope scope(theme);
        bar.draw({-4, -4, 420, 120}, context);
    };
    const std::filesystem::path folder = veloran::test::screensFolder();
    for (const bool expanded : {true, false}) {
        vm->panels.actionBarExpanded.set(expanded);
        for (int i = 0; i < 4; ++i) {
            ui::UiClock::advance(0.2);
            window->frame();
        }
        const auto file = folder / (expanded ? "action-bar-expanded.png" : "action-bar-collapsed.png");
        EXPECT_TRUE(window->screenshot(file.string())) << file;
    }
    window->draw = nullptr;
    ui::UiClock::useSteady();
}

}  // namespace
