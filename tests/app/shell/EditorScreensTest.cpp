// The editor's frame in a real window, written as pictures under <build>/screens: empty, with a
// node selected (the inspector's place), and with the audio panel and a toast; a frame at rest asks
// for no frames, a panel moving out for those of its way.
#include <gtest/gtest.h>

#include <imgui.h>

#include <cstdlib>
#include <filesystem>

#include "app/client/NodeEditorViewModel.h"
#include "app/design/Environment.h"
#include "app/shell/AppEntry.h"
#include "app/shell/Menus.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Window.h"
#include "tests/support/Screens.h"

namespace fs = std::filesystem;

TEST(EditorScreensTest, WritesTheEditorsScreens) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    auto window = ui::UiWindow::create({"main", "Veloran", 1280, 800, true, true, true, 1.f});
    ASSERT_TRUE(window);
    VeloranApp app;
    app.viewModel->panels.showWelcomeScreen.set(false);  // the editor itself, the welcome screen gone
    AppMenus menus(app);
    DSThemeScope theme(app.themeManager);
    app.engineStatus = {EngineStatus::Kind::ready, {}, {}};
    window->draw = [&] {
        const float menu = menus.drawMenuBar();
        ImGui::SetCursorScreenPos(ImVec2(0, menu));
        ImGui::BeginChild("##root", ImVec2(1280, 800 - menu), false, ImGuiWindowFlags_NoScrollbar);
        app.drawRoot();
        ImGui::EndChild();
    };
    const fs::path screens = veloran::test::screensFolder();
    const auto shoot = [&](const char* name) {
        for (int i = 0; i < 40; ++i) window->frame();  // fonts baked, the toast's spring settled
        EXPECT_TRUE(window->screenshot((screens / name).string())) << name;
    };
    NodeEditorViewModel& model = *app.viewModel;
    shoot("editor-frame-empty.png");
    model.graph.selectedNodeIds.set({"node"});
    model.panels.currentWorkspaceName.set("Evening Set");
    shoot("editor-node-selected.png");
    model.panels.showAudioPanel.set(true);
    model.panels.toastMessage.set("Could not open \"Broken.json\"");
    shoot("editor-audio-panel.png");
    // The inspector's place is there exactly while a node is selected, the toast while it has a message.
    ui::ControlRecord record;
    EXPECT_TRUE(ui::ControlTable::shared().find("inspector", &record));
    EXPECT_TRUE(ui::ControlTable::shared().find("toast-message", &record));
    EXPECT_EQ(record.text, "Could not open \"Broken.json\"");
    model.panels.toastMessage.set(std::nullopt);
    model.graph.selectedNodeIds.set({});
    // (Gone by time, not by a count of frames: fast frames end a count before the panel's way out does.)
    const double out = ui::UiClock::now() + 10.0;
    while ((ui::ControlTable::shared().find("inspector", &record) ||
            ui::ControlTable::shared().find("toast-message", &record)) &&
           ui::UiClock::now() < out)
        window->frame();
    EXPECT_FALSE(ui::ControlTable::shared().find("inspector", &record));
    EXPECT_FALSE(ui::ControlTable::shared().find("toast-message", &record));

    // At rest the frame asks for no more frames; a panel moving out asks for each frame of its
    // way, and no more once it has gone. What a frame asks for is timed from its start: a card
    // whose picture has not come yet looks again a tenth of a second later, which a slow frame
    // on a loaded machine may already have spent, and that is no frame asked for at rest.
    double frameStarted = 0;
    const auto frame = [&] {
        frameStarted = ui::UiClock::now();
        window->frame();
    };
    const auto wantsFrames = [&] { return window->needsFrame(frameStarted + 0.05); };
    // Whether the last frame's layout was on its way: a frame slower than the allowance above (a
    // loaded machine) asks for the next one later than that, though the panel still moves.
    const auto moving = [] {
        for (const auto& w : ui::ControlTable::shared().windows())
            if (w.id == "main") return w.moving;
        return false;
    };
    // (Settled by time, not by a count of frames: frames of a few milliseconds end a count before
    // the panels' last moves do.)
    frame();
    const double settle = ui::UiClock::now() + 10.0;
    while (wantsFrames() && ui::UiClock::now() < settle) frame();
    EXPECT_FALSE(wantsFrames()) << "at rest";
    model.browsers.showSidebar.set(false);
    frame();
    EXPECT_TRUE(moving());
    EXPECT_TRUE(window->needsFrame(ui::UiClock::now())) << "moving";
    // (Bounded well past the way's length: a loaded machine may draw only a few frames a second.)
    const double end = ui::UiClock::now() + 10.0;
    while ((moving() || wantsFrames()) && ui::UiClock::now() < end) frame();
    EXPECT_FALSE(wantsFrames()) << "gone";
    EXPECT_FALSE(ui::ControlTable::shared().find("sidebar", &record));
    model.browsers.showSidebar.set(true);
}
