// The application's entry against a real engine: the start-up and error screens, links, the
// shutdown hook, and the editor frame's dividers, places and toolbar.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/client/NodeEditorViewModel.h"
#include "app/client/VeloranEngine.h"
#include "app/design/Environment.h"
#include "app/shell/AppEntry.h"
#include "app/shell/EditorLayout.h"
#include "app/shell/Toolbar.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/MainQueue.h"
#include "tests/support/ImGuiHarnessEngine.h"

namespace fs = std::filesystem;

// The engine's shader type of the feedback effect.
constexpr int ShaderTypeFeedback = 7;

namespace {

ui::ControlRecord control(const std::string& id) {
    ui::ControlRecord record;
    EXPECT_TRUE(ui::ControlTable::shared().find(id, &record)) << id;
    return record;
}

bool shown(const std::string& id) {
    ui::ControlRecord record;
    return ui::ControlTable::shared().find(id, &record);
}

ImVec2 centreOf(const ui::ControlRecord& r) { return ImVec2(r.rect.x + r.rect.w / 2, r.rect.y + r.rect.h / 2); }

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Frames for a while of real time (animations follow the clock).
void realFramesFor(ImGuiHarness& harness, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        harness.frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

TEST(AppEntryTest, ShowsTheStartUpScreenWhileStartingAndTheErrorScreenWhenTheEngineFails) {
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(1280, 800));
    VeloranApp app;
    DSThemeScope theme(app.themeManager);
    harness.draw = [&] { app.drawRoot(); };
    harness.frame();
    EXPECT_TRUE(harness.showsText("Initializing Engine...")) << harness.renderedText();

    bool startupShown = false;
    app.presentNow = [&] {
        harness.frame();
        startupShown = app.engineStatus.kind == EngineStatus::Kind::initializing &&
                       harness.showsText("Initializing Engine...");
    };
    app.initializeEngine = [] { return false; };
    // The screen says what failed and where, as the engine put it.
    const std::string reason = "The data folder /opt/veloran/data/ is missing or incomplete";
    app.readEngineStartupError = [&] { return reason; };
    app.startEngine();
    EXPECT_TRUE(startupShown);
    EXPECT_EQ(app.engineStatus, (EngineStatus{EngineStatus::Kind::error, "Failed to initialize engine", reason}));
    EXPECT_FALSE(VeloranEngine::shared().isRunning());
    harness.frame();
    EXPECT_TRUE(harness.showsText("Engine Error"));
    EXPECT_TRUE(harness.showsText("Failed to initialize engine"));
    EXPECT_TRUE(harness.showsText(reason)) << harness.renderedText();
    EXPECT_FALSE(harness.showsText("Initializing Engine..."));
    EXPECT_EQ(app.windowTitle(), "Veloran");

    // Quitting after a failed start has nothing to wait for, and runs once.
    EXPECT_TRUE(app.handleWillTerminate());
    EXPECT_FALSE(app.handleWillTerminate());
}

// The start-up without waiting: the screen follows the start-up's progress, showing it only while
// previews render, and a start-up that fails ends on the error screen.
TEST(AppEntryTest, TheStartUpScreenFollowsAStartUpThatRunsBesideTheLoop) {
    ui::UiClock::useManual();
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(1280, 800));
    VeloranApp app;
    DSThemeScope theme(app.themeManager);
    harness.draw = [&] { app.drawRoot(); };
    EngineStartup reading;
    int begun = 0;
    app.beginInitializeEngine = [&] { return ++begun == 1; };
    app.readEngineStartup = [&] { return reading; };
    const auto turn = [&] {
        ui::UiClock::advance(0.02);
        harness.frame();
    };
    app.beginEngineStart();
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(app.engineStatus.kind, EngineStatus::Kind::initializing);

    struct Step {
        EngineStartup reading;
        const char* progress;  // the line shown under "Initializing Engine...", or none
    };
    const Step steps[] = {
        {{EngineStartup::State::running, 0, 0, 0}, nullptr},        // the catalogues not reached yet
        {{EngineStartup::State::running, 120, 170, 0}, nullptr},    // read from the cache: nothing more
        {{EngineStartup::State::running, 37, 170, 3}, "Preparing previews 37 of 170"},
        {{EngineStartup::State::running, 170, 170, 50}, "Preparing previews 170 of 170"},
    };
    for (const Step& step : steps) {
        reading = step.reading;
        turn();
        turn();
        EXPECT_TRUE(harness.showsText("Initializing Engine..."));
        ui::ControlRecord line;
        EXPECT_EQ(ui::ControlTable::shared().find("startup-progress", &line), step.progress != nullptr);
        if (step.progress) {
            EXPECT_EQ(line.text, step.progress);
        }
        EXPECT_EQ(shown("startup-progress-bar"), step.progress != nullptr);
    }

    reading.state = EngineStartup::State::failed;
    app.readEngineStartupError = [] { return std::string(); };
    turn();
    turn();
    EXPECT_EQ(app.engineStatus, (EngineStatus{EngineStatus::Kind::error, "Failed to initialize engine", ""}));
    EXPECT_TRUE(harness.showsText("Engine Error"));
    EXPECT_FALSE(shown("startup-progress"));
    EXPECT_TRUE(app.handleWillTerminate());
    ui::UiClock::useSteady();
}

TEST(AppEntryTest, StartsTheEngineWithTheStoredClearOnDisconnectAndQuitKeepsTheLastEdits) {
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(1280, 800));
    ui::UserDefaults::standard().setBool(VeloranApp::ClearOnDisconnectKey, false);
    VeloranApp app;
    DSThemeScope theme(app.themeManager);
    harness.draw = [&] { app.drawRoot(); };
    HarnessEngine engine(harness);
    EXPECT_FALSE(app.clearOnDisconnect());
    EXPECT_TRUE(app.showNodeHints());  // never written: true
    app.startEngine();
    ASSERT_EQ(app.engineStatus.kind, EngineStatus::Kind::ready);
    harness.frame();
    EXPECT_TRUE(shown("canvas"));

    // A parameter changed after the last autosave reaches the disk at quit.
    const std::string node = engine.await([](VeloranEngine& e) { return e.addShader(ShaderTypeFeedback).value_or(""); });
    ASSERT_FALSE(node.empty());
    const auto parameters = engine.await([node](VeloranEngine& e) { return e.getParameters(node); });
    const auto standard = std::find_if(parameters.begin(), parameters.end(), [](const ParameterInfo& p) {
        return p.parameterType == ParameterInfo::ParameterType::standard && p.minValue <= 0.375f && p.maxValue >= 0.375f;
    });
    ASSERT_NE(standard, parameters.end());
    VeloranEngine::shared().setParameterValue(standard->id, 0.375f);
    engine.framesFor(0.2);
    // Never written beside a running engine thread.
    EXPECT_FALSE(VeloranEngine::shared().saveConfiguration());
    EXPECT_TRUE(app.handleWillTerminate());
    EXPECT_FALSE(VeloranEngine::shared().isRunning());
    EXPECT_FALSE(app.handleWillTerminate());
    fs::path config;
    for (const auto& entry : fs::recursive_directory_iterator(std::getenv("XDG_DATA_HOME")))
        if (entry.path().filename() == "config.json") config = entry.path();
    ASSERT_FALSE(config.empty());
    EXPECT_NE(readFile(config).find("0.375"), std::string::npos);
    // Saved once more after the engine stopped: no temporary file left behind.
    for (const auto& entry : fs::directory_iterator(config.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST(AppEntryTest, OnlySharedStrandLinksWithAcceptableSlugsReachTheViewModel) {
    VeloranApp app;
    for (const char* link : {"veloran://strands/abc123", "veloran://strands/abc123/", "veloran://strands/abc?x=1"})
        EXPECT_TRUE(app.handleIncomingURL(link)) << link;
    for (const char* link : {"veloran://strands", "veloran://strands/", "veloran://other/abc", "https://strands/abc",
                             "veloran://strands/..%2F..%2Fadmin", "veloran://strands/a%3Fb=c"})
        EXPECT_FALSE(app.handleIncomingURL(link)) << link;
}

// Frames over the manual UI clock until the panels' eases are over.
void settle(ImGuiHarness& harness) {
    for (int i = 0; i < 4; ++i) {
        harness.frame();
        ui::UiClock::advance(0.15);
    }
    harness.frame();
}

TEST(AppEntryTest, DividersStopAtTheirLimitsAndEachDragStartsFromTheClampedLength) {
    ui::UiClock::useManual();
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(1280, 800));
    VeloranApp app;
    app.viewModel->panels.showWelcomeScreen.set(false);  // the editor itself, the welcome screen gone
    DSThemeScope theme(app.themeManager);
    app.engineStatus = {EngineStatus::Kind::ready, {}, {}};
    NodeEditorViewModel& model = *app.viewModel;
    model.panels.showAudioPanel.set(true);
    harness.draw = [&] { app.drawRoot(); };
    harness.frame();
    // No node selected: no inspector.
    EXPECT_FALSE(shown("inspector"));
    model.graph.selectedNodeIds.set({"some-node"});
    settle(harness);
    EXPECT_TRUE(shown("inspector"));

    struct Drag {
        const char* divider;
        float dx, dy;
        Published<double>* length;
        double expected;
    };
    const Drag drags[] = {
        {"sidebar-divider", -400, 0, &model.browsers.sidebarWidth, 180},
        {"sidebar-divider", 30, 0, &model.browsers.sidebarWidth, 210},  // from the clamped 180
        {"sidebar-divider", 900, 0, &model.browsers.sidebarWidth, 500},
        {"sidebar-divider", -20, 0, &model.browsers.sidebarWidth, 480},
        {"inspector-divider", -600, 0, &model.panels.inspectorWidth, 500},  // leftwards widens
        {"inspector-divider", 400, 0, &model.panels.inspectorWidth, 250},
        {"inspector-divider", -40, 0, &model.panels.inspectorWidth, 290},
        {"audio-panel-divider", 0, -600, &model.panels.audioPanelHeight, 400},  // upwards heightens
        {"audio-panel-divider", 0, 500, &model.panels.audioPanelHeight, 150},
        {"audio-panel-divider", 0, -25, &model.panels.audioPanelHeight, 175},
    };
    for (const Drag& d : drags) {
        const ImVec2 from = centreOf(control(d.divider));
        harness.drag(from, ImVec2(from.x + d.dx, from.y + d.dy));
        harness.frame();
        EXPECT_EQ(**d.length, d.expected) << d.divider << " by " << d.dx << "," << d.dy;
    }
    // Places follow the lengths.
    EXPECT_EQ(control("sidebar").rect.w, 480);
    EXPECT_EQ(control("inspector").rect.w, 290);
    EXPECT_EQ(control("audio-panel").rect.h, 175);

    // Stage mode hides the canvas and the inspector; the sidebar and audio panel stay.
    model.stage.stageModeEnabled.set(true);
    settle(harness);
    EXPECT_TRUE(shown("stage"));
    EXPECT_FALSE(shown("canvas"));
    EXPECT_FALSE(shown("inspector"));
    EXPECT_TRUE(shown("sidebar"));
    EXPECT_TRUE(shown("audio-panel"));
    ui::UiClock::useSteady();
}

// In a small window the panels give way before the canvas does, down to their own least sizes;
// the lengths the user chose come back in a larger window. The main window cannot be made
// smaller than that.
TEST(AppEntryTest, InASmallWindowThePanelsGiveWayToTheCanvas) {
    const ui::Vec2 least = editorlayout::minimumWindowSize();
    EXPECT_EQ(least, (ui::Vec2{180 + 5 + 300 + 5 + 250, 28 + 36 + 1 + 260 + 5 + 150}));
    VeloranApp app;
    app.viewModel->panels.showWelcomeScreen.set(false);
    DSThemeScope theme(app.themeManager);
    app.engineStatus = {EngineStatus::Kind::ready, {}, {}};
    NodeEditorViewModel& model = *app.viewModel;
    model.panels.showAudioPanel.set(true);
    model.graph.selectedNodeIds.set({"some-node"});
    model.panels.audioPanelHeight.set(400);
    model.browsers.sidebarWidth.set(500);
    model.panels.inspectorWidth.set(500);
    struct Case {
        ImVec2 size;
        float sidebar, inspector, audio;
    };
    const Case cases[] = {
        {{least.x, least.y - 28}, 180, 250, 150},  // the root area below the menu bar
        {{900, 560}, 340, 250, 258},
        {{1600, 1000}, 500, 500, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size.x << " x " << c.size.y);
        ImGuiHarness harness(ImGuiHarness::FrontEnd{}, c.size, c.size);
        harness.draw = [&] { app.drawRoot(); };
        harness.frames(2);
        EXPECT_EQ(control("sidebar").rect.w, c.sidebar);
        EXPECT_EQ(control("inspector").rect.w, c.inspector);
        EXPECT_EQ(control("audio-panel").rect.h, c.audio);
        EXPECT_GE(control("canvas").rect.w, editorlayout::MinCanvasWidth);
        EXPECT_GE(control("canvas").rect.h, editorlayout::MinCanvasHeight);
        harness.draw = nullptr;
    }
    EXPECT_EQ(*model.panels.audioPanelHeight, 400);
    EXPECT_EQ(*model.browsers.sidebarWidth, 500);
}

TEST(AppEntryTest, ToolbarItemsFollowTheViewModel) {
    ui::UiClock::useManual();
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(1280, 800));
    VeloranApp app;
    app.viewModel->panels.showWelcomeScreen.set(false);  // the editor itself, the welcome screen gone
    DSThemeScope theme(app.themeManager);
    HarnessEngine engine(harness);
    app.startEngine();
    harness.draw = [&] { app.drawRoot(); };
    harness.frames(3);  // the symbols' font baked
    NodeEditorViewModel& model = *app.viewModel;
    const ViewContext context = ViewContext::of(model, app.themeManager);
    const ColorTokens& colors = app.themeManager.colors();
    using Item = ToolbarView::Item;

    // Undo and redo as the engine's history says; sidebar shown: accent; no selection: no Delete.
    EXPECT_EQ(control("undo-button").enabled, model.graph.canUndo());
    EXPECT_EQ(control("redo-button").enabled, model.graph.canRedo());
    EXPECT_TRUE(control("sidebar-toggle").enabled);
    EXPECT_FALSE(shown("delete-button"));
    EXPECT_EQ(ToolbarView::color(Item::sidebar, context), colors.accent);
    EXPECT_EQ(ToolbarView::color(Item::audioPanel, context), colors.textSecondary);
    EXPECT_EQ(ToolbarView::color(Item::deleteSelection, context), colors.destructive);

    // Clicking the sidebar toggle hides the sidebar.
    harness.click(centreOf(control("sidebar-toggle")));
    settle(harness);  // once it has moved out
    EXPECT_FALSE(*model.browsers.showSidebar);
    EXPECT_FALSE(shown("sidebar"));
    EXPECT_EQ(ToolbarView::color(Item::sidebar, context), colors.textSecondary);

    // Stage mode: the sidebar toggle dimmed and inert, the stage toggle accent.
    model.stage.stageModeEnabled.set(true);
    harness.frame();
    EXPECT_FALSE(control("sidebar-toggle").enabled);
    EXPECT_EQ(ToolbarView::color(Item::stageMode, context), colors.accent);
    harness.click(centreOf(control("sidebar-toggle")));
    EXPECT_FALSE(*model.browsers.showSidebar);
    model.stage.stageModeEnabled.set(false);

    // A selected cable alone shows Delete; the tooltips are the items' help texts.
    model.graph.selectedConnectionId.set("cable");
    harness.frame();
    EXPECT_TRUE(shown("delete-button"));
    model.graph.selectedConnectionId.set(std::nullopt);
    harness.frame();
    EXPECT_FALSE(shown("delete-button"));
    const std::vector<std::pair<std::string, std::string>> tooltips = {
        {"undo-button", "Undo (Ctrl+Z)"},
        {"redo-button", "Redo (Ctrl+Shift+Z)"},
        {"sidebar-toggle", "Toggle Browser Sidebar"},
        {"audio-panel-toggle", "Toggle Audio Panel"},
        {"stage-mode-toggle", "Stage Mode (Ctrl+Shift+S)"},
        {"delete-button", "Delete selected (Delete)"},
    };
    for (size_t i = 0; i < tooltips.size(); ++i) {
        EXPECT_EQ(ToolbarView::items()[i].id, tooltips[i].first);
        EXPECT_EQ(ToolbarView::items()[i].tooltip, tooltips[i].second);
    }
    // The workspace's name at the trailing end once it has one.
    model.panels.currentWorkspaceName.set("Set One");
    harness.frame();
    EXPECT_EQ(control("workspace-name").text, "Set One");
    EXPECT_EQ(app.windowTitle(), "Set One");
    ui::UiClock::useSteady();
}

// A name from a document or a file may be of any length: each place that shows one fits it to its
// room with "…" (the card's title, the inspector's, the stage's strip, the toolbar's workspace name
// and the window's title).
TEST(AppEntryTest, ANameOfAnyLengthIsFittedWhereverItIsShown) {
    ui::UiClock::useManual();
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(1280, 800));
    VeloranApp app;
    app.viewModel->panels.showWelcomeScreen.set(false);
    DSThemeScope theme(app.themeManager);
    HarnessEngine engine(harness);
    app.startEngine();
    harness.draw = [&] { app.drawRoot(); };
    NodeEditorViewModel& model = *app.viewModel;
    std::optional<std::string> node;
    model.canvas.addShader(ShaderTypeFeedback, {0, 0}, false, [&](std::optional<std::string> id) { node = id; });
    ASSERT_TRUE(engine.framesUntil([&] { return node && model.isIdle(); }, 20));
    const std::string huge(100000, 'N');
    const auto rename = [&] {
        model.graph.nodes.modify([&](std::vector<NodeModel>& nodes) {
            for (NodeModel& n : nodes)
                if (n.id == *node) n.name = huge;
        });
    };
    rename();
    model.panels.currentWorkspaceName.set(huge);
    model.graph.selectNode(*node);
    engine.framesUntil([&] { return shown("inspector-node-name") && model.isIdle(); }, 20);
    rename();
    harness.frames(2);
    const auto fitted = [&](const std::string& id, float left, float right) {
        SCOPED_TRACE(id);
        const ui::ControlRecord shownName = control(id);
        ASSERT_GT(shownName.text.size(), 3u);
        EXPECT_EQ(shownName.text.rfind("NN", 0), 0u);
        EXPECT_TRUE(shownName.text.ends_with("\u2026"));
        EXPECT_GE(shownName.rect.x, left - 0.5f);
        EXPECT_LE(shownName.rect.maxX(), right + 0.5f);
    };
    const ui::ControlRecord card = control("node-" + huge);
    fitted("node-name-" + *node, card.rect.x, card.rect.maxX());
    fitted("inspector-node-name", control("inspector").rect.x, control("inspector").rect.maxX());
    fitted("workspace-name", 0, 1280);
    EXPECT_LT(app.windowTitle().size(), 200u);
    EXPECT_TRUE(app.windowTitle().ends_with("\u2026"));

    model.stage.enterStageMode();
    engine.framesUntil([&] {
        ui::UiClock::advance(0.1);  // the stage fades in
        return shown("strip-name-" + *node) && model.isIdle();
    }, 20);
    rename();
    harness.frames(2);
    fitted("strip-name-" + *node, 0, control("strip-" + *node).rect.maxX());
    harness.draw = nullptr;
    ui::UiClock::useSteady();
}

TEST(AppEntryTest, TheInlineBrowserStaysInsideTheCanvasColumn) {
    struct Case {
        ui::Vec2 position;
        double width, height;
        ui::Vec2 centre;
    };
    const Case cases[] = {
        {{0, 0}, 1000, 800, {500, 400}},      // unset: the column's centre
        {{300, 300}, 1000, 800, {300, 300}},  // inside: where it was put
        {{10, 10}, 1000, 800, {250, 210}},    // near the top-left corner
        {{990, 790}, 1000, 800, {750, 590}},  // near the bottom-right corner
        {{100, 100}, 400, 300, {150, 90}},    // a column smaller than the browser
        {{0, 5}, 1000, 800, {250, 210}},      // only exactly (0, 0) means unset
    };
    for (const Case& c : cases)
        EXPECT_EQ(editorlayout::inlineBrowserCentre(c.position, c.width, c.height), c.centre)
            << c.position.x << "," << c.position.y << " in " << c.width << "x" << c.height;
}

TEST(AppEntryTest, TheFrameRateChangesAtMostOnceASecond) {
    FPSCounter counter(100.0);
    for (int i = 1; i < 60; ++i) EXPECT_EQ(counter.tick(100.0 + i / 60.0), 0.0);
    EXPECT_NEAR(counter.tick(101.0), 60.0, 1e-9);  // 60 frames in the first second
    EXPECT_NEAR(counter.tick(101.5), 60.0, 1e-9);  // unchanged within the next second
    // After a pause the next tick closes the window: its two frames over the three seconds since it began.
    EXPECT_NEAR(counter.tick(104.0), 2.0 / 3.0, 1e-9);
}

// An output window's rate is its node's: the new pictures a second from their frame serials,
// however often the window drew; another node's lower serials start the count afresh.
TEST(AppEntryTest, APicturesRateCountsItsNodesNewPicturesNotTheWindowsFrames) {
    PictureRate rate;
    EXPECT_EQ(rate.note(100, 10.0), 0.0);
    for (int i = 1; i < 30; ++i) EXPECT_EQ(rate.note(100 + i / 3, 10.0 + i / 30.0), 0.0);  // one in three frames new
    EXPECT_NEAR(rate.note(110, 11.0), 10.0, 1e-9);
    EXPECT_NEAR(rate.note(112, 11.5), 10.0, 1e-9);  // unchanged within the next second
    // The window drew twice in two seconds while the node drew 60 pictures.
    EXPECT_NEAR(rate.note(170, 13.0), 30.0, 1e-9);
    // A paused node: no new picture in the next second.
    EXPECT_NEAR(rate.note(170, 14.0), 0.0, 1e-9);
    // Another node, at a lower serial: counted afresh from it.
    EXPECT_NEAR(rate.note(5, 14.5), 0.0, 1e-9);
    EXPECT_NEAR(rate.note(25, 15.5), 20.0, 1e-9);
    EXPECT_EQ(rate.note(-1, 16.0), 0.0) << "no picture";
}

TEST(AppEntryTest, TheToastShowsTheMessageAtTheBottomAndGoesWhenItIsCleared) {
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(1280, 800));
    VeloranApp app;
    app.viewModel->panels.showWelcomeScreen.set(false);  // the editor itself, the welcome screen gone
    DSThemeScope theme(app.themeManager);
    app.engineStatus = {EngineStatus::Kind::ready, {}, {}};
    harness.draw = [&] { app.drawRoot(); };
    NodeEditorViewModel& model = *app.viewModel;
    harness.frames(3);
    EXPECT_FALSE(shown("toast-message"));

    model.panels.toastMessage.set("Saved");
    realFramesFor(harness, 1.0);
    const ui::ControlRecord shortPill = control("toast-message");
    EXPECT_EQ(shortPill.text, "Saved");
    EXPECT_TRUE(harness.showsText("Saved"));
    // Centred, 32 points above the bottom once it has arrived.
    EXPECT_NEAR(shortPill.rect.x + shortPill.rect.w / 2, 640, 1);
    EXPECT_NEAR(shortPill.rect.y + shortPill.rect.h, 800 - 32, 1);

    // A longer message replaces the text in place and widens the pill.
    model.panels.toastMessage.set("Could not open \"A much longer file name.json\"");
    realFramesFor(harness, 1.0);
    EXPECT_GT(control("toast-message").rect.w, shortPill.rect.w);
    EXPECT_FALSE(harness.showsText("Saved"));

    model.panels.toastMessage.set(std::nullopt);
    realFramesFor(harness, 1.5);
    EXPECT_FALSE(shown("toast-message"));
    EXPECT_FALSE(harness.showsText("Could not open \"A much longer file name.json\""));
}
