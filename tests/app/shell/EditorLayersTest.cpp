// The layers over the editor frame: the welcome screen at launch (its checkbox kept across a
// relaunch, Escape left to it by the editor's keys), the action bar and the tour's cards over the
// canvas column, the bar's screenshot asking for its folder in the main window, the tour's
// sidebar tab, the tour's completion kept across a relaunch, a view added by one row of the
// places table; and the frame with each layer in a real window under <build>/screens, with a
// contact sheet of them.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/client/NodeEditorViewModel.h"
#include "app/client/VeloranEngine.h"
#include "app/design/Environment.h"
#include "app/browsers/SidebarBrowser.h"
#include "app/shell/ActionBar.h"
#include "app/shell/AppEntry.h"
#include "app/shell/EditorLayout.h"
#include "app/shell/ScreenshotService.h"
#include "app/shell/Menus.h"
#include "app/shell/Shortcuts.h"
#include "app/shell/TourOverlay.h"
#include "app/client/HelpGuideViewModel.h"
#include "engine/runtime/BrowserPreviews.h"
#include "engine/runtime/bridge/BridgeSupport.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/MainQueue.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/EditorInHarness.h"
#include "tests/support/Screens.h"
#include "tests/support/ImGuiHarnessEngine.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* WelcomeKey = "veloran_welcome_enabled";

std::optional<ui::ControlRecord> shown(const std::string& id) {
    ui::ControlRecord record;
    if (!ui::ControlTable::shared().find(id, &record)) return std::nullopt;
    return record;
}

std::optional<ui::ControlRecord> withText(const std::string& text) {
    for (const auto& c : ui::ControlTable::shared().controls())
        if (c.text == text) return c;
    return std::nullopt;
}

ImVec2 centre(const ui::ControlRecord& r) { return ImVec2(r.rect.center().x, r.rect.center().y); }

bool inside(const ui::Rect& inner, const ui::Rect& outer) {
    return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f && inner.maxX() <= outer.maxX() + 0.5f &&
           inner.maxY() <= outer.maxY() + 0.5f;
}

// The editor frame without the engine: the frame's own state is the view model's.
struct FrameWithoutEngine {
    FrameWithoutEngine() : harness((ui::UiClock::useManual(0.0), ImGuiHarness::FrontEnd{}), ImVec2(1280, 800)) {
        app.engineStatus = {EngineStatus::Kind::ready, {}, {}};
        app.helpGuide->setViewModel(app.viewModel);
        harness.draw = [this] { app.drawRoot(); };
    }
    ~FrameWithoutEngine() {
        harness.draw = nullptr;
        ui::UiClock::useSteady();
    }
    // Frames over the clock's time, so that eased changes settle.
    void settle() {
        for (int i = 0; i < 6; ++i) {
            ui::UiClock::advance(0.1);
            harness.frame();
        }
    }
    ImGuiHarness harness;
    VeloranApp app;
    DSThemeScope theme{app.themeManager};
};

// A view that records what the frame gives it, and how many views of its kind live.
struct RecordingView : View {
    static inline int alive = 0;
    std::vector<ui::Rect> areas;
    const EditorGraph* graph = nullptr;
    const HelpGuideViewModel* tour = nullptr;
    RecordingView() { ++alive; }
    ~RecordingView() override { --alive; }
    void draw(ui::Rect area, ViewContext& context) override {
        areas.push_back(area);
        graph = &context.graph;
        tour = context.tour;
    }
};

}  // namespace

TEST(EditorLayersTest, EachPlaceDrawsItsViewWithTheFramesContextAndAViewMadeWhileShownGoesWhenHidden) {
    FrameWithoutEngine frame;
    MainEditorView& editor = frame.app.editor();
    NodeEditorViewModel& model = *frame.app.viewModel;
    model.panels.showWelcomeScreen.set(false);
    RecordingView *canvas = nullptr, *audio = nullptr;
    const auto recording = [](RecordingView*& made) {
        return [&made] {
            auto view = std::make_unique<RecordingView>();
            made = view.get();
            return std::unique_ptr<View>(std::move(view));
        };
    };
    editor.setViewMaker(EditorPlace::canvas, recording(canvas));
    editor.setViewMaker(EditorPlace::audioPanel, recording(audio));
    frame.harness.frame();

    // The canvas view draws in its place with the editor's own model and tour; the place keeps its
    // name in the control table.
    ASSERT_TRUE(canvas && shown("canvas"));
    EXPECT_EQ(canvas->areas.back(), shown("canvas")->rect);
    EXPECT_EQ(canvas->graph, static_cast<const EditorGraph*>(&model.graph));
    EXPECT_EQ(canvas->tour, frame.app.helpGuide.get());
    EXPECT_EQ(audio, nullptr) << "no view before its place shows";

    // The audio panel's view is made when the panel shows and goes when it hides.
    model.panels.showAudioPanel.set(true);
    frame.harness.frame();
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->areas.back(), shown("audio-panel")->rect);
    EXPECT_EQ(RecordingView::alive, 2);
    model.panels.showAudioPanel.set(false);
    frame.settle();  // once it has moved out
    EXPECT_EQ(editor.view(EditorPlace::audioPanel), nullptr);
    EXPECT_EQ(RecordingView::alive, 1);

    // Stage mode takes the canvas's place away; the canvas's view is kept for its return.
    model.stage.stageModeEnabled.set(true);
    frame.settle();
    const size_t drawn = canvas->areas.size();
    frame.harness.frame();
    EXPECT_TRUE(shown("stage"));
    EXPECT_EQ(editor.view(EditorPlace::canvas), canvas);
    EXPECT_EQ(canvas->areas.size(), drawn);
    model.stage.stageModeEnabled.set(false);
    frame.settle();
    EXPECT_GT(canvas->areas.size(), drawn);
}

// A view of this test alone: the frame knows it only by the row the test adds to the places table.
struct MonitorView : View {
    static inline int alive = 0;
    std::vector<ui::Rect> areas;
    MonitorView() { ++alive; }
    ~MonitorView() override { --alive; }
    void draw(ui::Rect area, ViewContext&) override {
        areas.push_back(area);
        ui::ControlTable::shared().record("monitor-title", ui::Rect{area.x, area.y, area.w, 20}, "Monitor");
    }
};

TEST(EditorLayersTest, AViewAddedByOneRowOfThePlacesTableShowsInItsPlaceAndComesAndGoesWithIt) {
    const ui::Vec2 least = editorlayout::minimumWindowSize();
    MonitorView* made = nullptr;
    EditorPlaceRow row;
    row.id = "monitor";
    row.slot = PlaceSlot::right;
    row.make = [&made] {
        auto view = std::make_unique<MonitorView>();
        made = view.get();
        return std::unique_ptr<View>(std::move(view));
    };
    row.limits = {200, 400, true};
    addEditorPlace(row);
    // The window keeps room for the new panel at its least, with its divider.
    EXPECT_EQ(editorlayout::minimumWindowSize().x, least.x + 200 + float(editorlayout::DividerHitWidth));
    EXPECT_EQ(editorlayout::minimumWindowSize().y, least.y);

    FrameWithoutEngine frame;
    MainEditorView& editor = frame.app.editor();
    NodeEditorViewModel& model = *frame.app.viewModel;
    model.panels.showWelcomeScreen.set(false);
    frame.settle();
    EXPECT_FALSE(shown("monitor")) << "hidden until its flag is set";
    EXPECT_EQ(MonitorView::alive, 0);

    // Shown by the model's flag for the place: at the trailing edge at its least width, its
    // divider beside it, the canvas beside that; the view draws in the place and records its
    // controls.
    model.panels.placeShown("monitor").set(true);
    frame.settle();
    ASSERT_TRUE(shown("monitor") && made);
    const ui::Rect place = shown("monitor")->rect;
    EXPECT_EQ(editor.view("monitor"), made);
    EXPECT_EQ(MonitorView::alive, 1);
    EXPECT_EQ(made->areas.back(), place);
    EXPECT_FLOAT_EQ(place.maxX(), 1280);
    EXPECT_FLOAT_EQ(place.w, 200);
    ASSERT_TRUE(shown("monitor-divider"));
    EXPECT_FLOAT_EQ(shown("monitor-divider")->rect.maxX(), place.x);
    EXPECT_FLOAT_EQ(shown("canvas")->rect.maxX(), shown("monitor-divider")->rect.x);
    ASSERT_TRUE(shown("monitor-title"));
    EXPECT_EQ(shown("monitor-title")->text, "Monitor");

    // Its stored length, kept by the model, within its limits.
    model.panels.placeLength("monitor", 200).set(320);
    frame.harness.frame();
    EXPECT_FLOAT_EQ(shown("monitor")->rect.w, 320);

    // Hidden again: it moves out and its view goes.
    model.panels.placeShown("monitor").set(false);
    frame.settle();
    EXPECT_FALSE(shown("monitor"));
    EXPECT_FALSE(shown("monitor-title"));
    EXPECT_EQ(editor.view("monitor"), nullptr);
    EXPECT_EQ(MonitorView::alive, 0);
}

TEST(EditorLayersTest, PanelsMoveInAndOutAndTheStageFadesOverTheirDurations) {
    FrameWithoutEngine frame;
    NodeEditorViewModel& model = *frame.app.viewModel;
    model.panels.showWelcomeScreen.set(false);
    frame.settle();
    const auto at = [&](double seconds) {
        ui::UiClock::advance(seconds);
        frame.harness.frame();
    };
    const auto right = [](const std::string& id) { return shown(id) ? shown(id)->rect.maxX() : -1.f; };
    // The sidebar, shown at launch at once, moves out from the leading edge in 0.2 s and back.
    ASSERT_TRUE(shown("sidebar"));
    const ui::Rect sidebar = shown("sidebar")->rect;
    const float canvasLeft = shown("canvas")->rect.x;
    model.browsers.showSidebar.set(false);
    at(0.0);
    at(0.1);
    EXPECT_GT(right("sidebar"), sidebar.x + 20) << "half-way out";
    EXPECT_LT(right("sidebar"), sidebar.maxX() - 20) << "half-way out";
    EXPECT_EQ(shown("sidebar")->rect.w, sidebar.w) << "it moves; it is not squeezed";
    EXPECT_LT(shown("canvas")->rect.x, canvasLeft) << "the canvas follows its edge";
    at(0.11);
    EXPECT_FALSE(shown("sidebar"));
    model.browsers.showSidebar.set(true);
    at(0.0);
    at(0.1);
    EXPECT_GT(right("sidebar"), sidebar.x + 20) << "half-way in";
    EXPECT_LT(right("sidebar"), sidebar.maxX() - 20) << "half-way in";
    at(0.11);
    EXPECT_EQ(shown("sidebar")->rect, sidebar);
    EXPECT_EQ(shown("canvas")->rect.x, canvasLeft);

    // The inspector comes in from the trailing edge in 0.2 s when a node is selected.
    model.graph.selectedNodeIds.set({"node"});
    at(0.0);
    at(0.1);
    ASSERT_TRUE(shown("inspector"));
    const float window = 1280;
    EXPECT_GT(shown("inspector")->rect.x, window - shown("inspector")->rect.w + 20) << "half-way in";
    EXPECT_LT(shown("inspector")->rect.x, window - 20) << "half-way in";
    at(0.11);
    EXPECT_FLOAT_EQ(shown("inspector")->rect.maxX(), window);

    // The audio panel comes up from the bottom edge in 0.2 s.
    model.panels.showAudioPanel.set(true);
    at(0.0);
    at(0.1);
    ASSERT_TRUE(shown("audio-panel"));
    const float height = shown("audio-panel")->rect.h;
    EXPECT_GT(shown("audio-panel")->rect.y, 800 - height + 20) << "half-way up";
    EXPECT_LT(shown("audio-panel")->rect.y, 800 - 20) << "half-way up";
    at(0.11);
    EXPECT_FLOAT_EQ(shown("audio-panel")->rect.maxY(), 800);

    // Stage mode: the canvas fades out, then the stage in, over 0.3 s (the inspector goes with it).
    model.stage.stageModeEnabled.set(true);
    at(0.0);
    at(0.1);
    ASSERT_TRUE(shown("stage-fade"));
    EXPECT_TRUE(shown("canvas")) << "the first half shows the canvas going";
    EXPECT_GT(std::stod(shown("stage-fade")->text), 0.2);
    at(0.1);
    EXPECT_TRUE(shown("stage")) << "the second half shows the stage coming";
    EXPECT_LT(std::stod(shown("stage-fade")->text), 1.0);
    at(0.11);
    EXPECT_FALSE(shown("stage-fade"));
    EXPECT_FALSE(shown("inspector"));
    EXPECT_TRUE(shown("stage"));
    EXPECT_FALSE(frame.app.editor().easing());
}

TEST(EditorLayersTest, TheWelcomeScreenComesUpAtLaunchUntilItsCheckboxIsTurnedOff) {
    ui::UserDefaults::standard().remove(WelcomeKey);
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(1280, 800));
    VeloranApp app;
    DSThemeScope theme(app.themeManager);
    AppMenus menus(app);
    EditorShortcuts shortcuts(app.viewModel);
    harness.draw = [&] { app.drawRoot(); };
    HarnessEngine engine(harness);
    // A fresh installation: the screen is asked for before the engine runs and shown once it does.
    EXPECT_TRUE(*app.viewModel->panels.showWelcomeScreen);
    harness.frame();
    EXPECT_FALSE(shown("welcome-scrim")) << "not over the start-up screen";
    app.startEngine();
    ASSERT_EQ(app.engineStatus.kind, EngineStatus::Kind::ready);
    engine.framesFor(0.5);
    EXPECT_TRUE(shown("welcome-scrim"));
    EXPECT_TRUE(shown("canvas")) << "the editor beneath";

    // Unchecking "Always show at launch" is stored at once and leaves the screen up.
    const auto checkbox = shown("welcome.launchCheckbox");
    ASSERT_TRUE(checkbox);
    harness.click(centre(*checkbox));
    harness.frames(2);
    EXPECT_FALSE(ui::UserDefaults::standard().boolForKey(WelcomeKey, true));
    EXPECT_TRUE(shown("welcome-scrim"));

    // Escape: the editor's key handler leaves it to the screen, which goes; the graph stays.
    const size_t nodes = app.viewModel->graph.nodes->size();
    EXPECT_FALSE(shortcuts.handleKeyDown(GLFW_KEY_ESCAPE, {}, {"main"}));
    harness.pressKey(ImGuiKey_Escape);
    harness.frame();
    EXPECT_FALSE(*app.viewModel->panels.showWelcomeScreen);
    EXPECT_FALSE(shown("welcome-scrim"));
    EXPECT_EQ(app.viewModel->graph.nodes->size(), nodes);
    // With the screen gone Escape is the editor's again.
    EXPECT_TRUE(shortcuts.handleKeyDown(GLFW_KEY_ESCAPE, {}, {"main"}));

    // "Show Welcome Screen" brings it back; a click on the backdrop sends it away.
    menus.showWelcomeScreen();
    harness.frames(2);
    EXPECT_TRUE(shown("welcome-scrim"));
    harness.click(ImVec2(20, 400));
    harness.frame();
    EXPECT_FALSE(*app.viewModel->panels.showWelcomeScreen);

    // A relaunch over the same stored settings comes up without it.
    VeloranApp relaunched;
    EXPECT_FALSE(*relaunched.viewModel->panels.welcomeScreenEnabled());
    EXPECT_FALSE(*relaunched.viewModel->panels.showWelcomeScreen);
    harness.draw = nullptr;
    ui::UserDefaults::standard().remove(WelcomeKey);
}

// The sidebar's cards hold live previews, and the engine renders them, only while they are seen:
// none under the welcome screen's backdrop nor while the sidebar is hidden; the cards on screen
// take theirs once they are seen again.
TEST(EditorLayersTest, TheSidebarsLivePreviewsRenderOnlyWhileItsCardsAreSeen) {
    ui::UserDefaults::standard().remove(WelcomeKey);
    ui::UserDefaults::standard().remove("sidebarLivePreview");  // on, as shipped
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(1280, 800));
    VeloranApp app;
    DSThemeScope theme(app.themeManager);
    harness.draw = [&] { app.drawRoot(); };
    HarnessEngine engine(harness);
    app.startEngine();
    ASSERT_EQ(app.engineStatus.kind, EngineStatus::Kind::ready);
    NodeEditorViewModel& model = *app.viewModel;
    const auto previews = [] {
        return bridge::runOnEngineThread([] { return BrowserPreviews::getInstance()->kinds().size(); }, size_t(0));
    };
    const auto cards = [&] {
        auto* sidebar = dynamic_cast<SidebarBrowserView*>(app.editor().view(EditorPlace::sidebar));
        return sidebar ? sidebar->cardsOnScreen() : 0;
    };
    ASSERT_TRUE(*model.panels.showWelcomeScreen);
    engine.framesFor(1.0);
    EXPECT_TRUE(shown("welcome-scrim"));
    EXPECT_GT(cards(), 4u) << "the sidebar's cards are drawn beneath the backdrop";
    EXPECT_EQ(previews(), 0u) << "none is rendered behind the backdrop";

    model.panels.dismissWelcomeScreen();
    EXPECT_TRUE(engine.framesUntil([&] { return previews() > 0 && previews() == cards(); }, 20));
    model.browsers.showSidebar.set(false);
    EXPECT_TRUE(engine.framesUntil([&] { return previews() == 0; }, 20)) << "a hidden sidebar renders none";
    model.browsers.showSidebar.set(true);
    EXPECT_TRUE(engine.framesUntil([&] { return previews() > 0 && previews() == cards(); }, 20));
    model.panels.showWelcomeScreen.set(true);
    EXPECT_TRUE(engine.framesUntil([&] { return previews() == 0; }, 20)) << "the backdrop back over them";
    harness.draw = nullptr;
    ui::UserDefaults::standard().remove(WelcomeKey);
}

TEST(EditorLayersTest, TheActionBarAndTheTourCardsStandOverTheCanvasColumn) {
    ui::UserDefaults::standard().remove(HelpGuideViewModel::CompletedKey);
    FrameWithoutEngine frame;
    NodeEditorViewModel& model = *frame.app.viewModel;
    model.panels.showWelcomeScreen.set(false);
    model.panels.helpEnabled.set(false);
    model.browsers.showSidebar.set(false);
    model.browsers.sidebarActiveTab.set(EditorBrowsers::SidebarTab::library);
    frame.settle();
    const auto canvas = shown("canvas");
    ASSERT_TRUE(canvas);

    // The bar in the column's bottom-trailing corner, 16 points in, every button inside it.
    const ui::Vec2 barSize = ActionBarView::size(true);
    const ui::Rect bar{canvas->rect.maxX() - 16 - barSize.x, canvas->rect.maxY() - 16 - barSize.y, barSize.x, barSize.y};
    for (const char* id : {"action-bar-collapse", "action-bar-undo", "action-bar-redo", "action-bar-screenshot",
                           "action-bar-help", "action-bar-clear", "action-bar-zoom-fit"}) {
        const auto button = shown(id);
        ASSERT_TRUE(button) << id;
        EXPECT_TRUE(inside(button->rect, bar)) << id;
    }
    EXPECT_FALSE(frame.harness.showsText(HelpStrings::welcomeTitle)) << "no tour while help is off";

    // Help on through the bar: the tour's first card beside the sidebar, in the column, and the
    // sidebar opens at the tab the step names.
    frame.harness.click(centre(*shown("action-bar-help")));
    frame.settle();
    EXPECT_TRUE(*model.panels.helpEnabled);
    EXPECT_TRUE(*model.browsers.showSidebar);
    EXPECT_EQ(*model.browsers.sidebarActiveTab, EditorBrowsers::SidebarTab::sources);
    const auto column = shown("canvas");  // narrower now the sidebar is there
    ASSERT_TRUE(column);
    const ImVec2 title = frame.harness.linePosition(HelpStrings::welcomeTitle);
    ASSERT_GE(title.x, 0) << frame.harness.renderedText();
    EXPECT_TRUE(column->rect.contains({title.x, title.y})) << "the card's title lies in the column";
    EXPECT_LT(title.x, column->rect.x + 200) << "the card is centred 200 points into the column";

    // Folded, the bar is the expand button alone in the same corner.
    frame.harness.click(centre(*shown("action-bar-collapse")));
    frame.settle();
    EXPECT_FALSE(*model.panels.actionBarExpanded);
    const auto expand = shown("action-bar-expand");
    ASSERT_TRUE(expand);
    EXPECT_NEAR(expand->rect.maxX(), column->rect.maxX() - 16, 8);
    EXPECT_FALSE(shown("action-bar-undo"));
}

// While the engine refreshes the cards in turn (a big graph on a busy machine), a quiet line in
// the column's bottom-leading corner says so, clear of the action bar, and goes once the engine
// draws every card again.
TEST(EditorLayersTest, AQuietMarkSaysWhileTheCardsAreRefreshedInTurn) {
    FrameWithoutEngine frame;
    NodeEditorViewModel& model = *frame.app.viewModel;
    model.panels.showWelcomeScreen.set(false);
    model.panels.helpEnabled.set(false);
    bool inTurn = false;
    frame.app.editor().cardsInTurn = [&] { return inTurn; };
    frame.settle();
    const auto canvas = shown("canvas");
    ASSERT_TRUE(canvas);
    EXPECT_FALSE(shown("canvas-cards-in-turn"));

    inTurn = true;
    frame.settle();
    const auto mark = shown("canvas-cards-in-turn");
    ASSERT_TRUE(mark);
    EXPECT_EQ(mark->text, MainEditorView::CardsInTurnText);
    EXPECT_TRUE(inside(mark->rect, canvas->rect));
    EXPECT_NEAR(mark->rect.x, canvas->rect.x + 16, 0.5);
    EXPECT_NEAR(mark->rect.maxY(), canvas->rect.maxY() - 16, 0.5);
    const auto bar = shown("action-bar-zoom-fit");
    ASSERT_TRUE(bar);
    EXPECT_LT(mark->rect.maxX(), bar->rect.x) << "under the action bar";

    inTurn = false;
    frame.settle();
    EXPECT_FALSE(shown("canvas-cards-in-turn"));
}

TEST(EditorLayersTest, TheToursCompletionIsKeptAcrossARelaunch) {
    ui::UserDefaults::standard().remove(HelpGuideViewModel::CompletedKey);
    {
        FrameWithoutEngine frame;
        NodeEditorViewModel& model = *frame.app.viewModel;
        model.panels.showWelcomeScreen.set(false);
        model.panels.helpEnabled.set(true);
        ASSERT_NO_FATAL_FAILURE(shelltest::graphFor(model, *frame.app.helpGuide, HelpStep::completion));
        frame.settle();
        const auto button = withText("Let me in!");
        ASSERT_TRUE(button);
        frame.harness.click(centre(*button));
        frame.settle();
        EXPECT_FALSE(frame.app.helpGuide->isActive());
        EXPECT_FALSE(withText("Let me in!"));
    }
    // The next launch: help may be on, the tour stays away.
    FrameWithoutEngine relaunched;
    NodeEditorViewModel& model = *relaunched.app.viewModel;
    model.panels.showWelcomeScreen.set(false);
    model.panels.helpEnabled.set(true);
    EXPECT_TRUE(*relaunched.app.helpGuide->completed());
    EXPECT_FALSE(relaunched.app.helpGuide->isActive());
    relaunched.settle();
    EXPECT_FALSE(relaunched.harness.showsText(HelpStrings::welcomeTitle));

    // "Veloran Tutorial" starts it again from the first step.
    AppMenus menus(relaunched.app);
    model.panels.helpEnabled.set(false);
    menus.startTutorial();
    EXPECT_TRUE(*model.panels.helpEnabled);
    EXPECT_FALSE(*relaunched.app.helpGuide->completed());
    EXPECT_FALSE(ui::UserDefaults::standard().boolForKey(HelpGuideViewModel::CompletedKey, true));
    model.graph.nodes.set({});
    relaunched.settle();
    EXPECT_TRUE(relaunched.harness.showsText(HelpStrings::welcomeTitle));
    ui::UserDefaults::standard().remove(HelpGuideViewModel::CompletedKey);
}

TEST(EditorLayersTest, TheActionBarsScreenshotAsksForAFolderInTheMainWindowOnceThenSaves) {
    ui::UserDefaults::standard().remove(ShellScreenshotService::FolderKey);
    ui::UserDefaults::standard().remove(ShellScreenshotService::FormatKey);
    const fs::path desktop = fs::path(std::getenv("HOME")) / "Desktop";
    fs::create_directories(desktop / "shots");
    FrameWithoutEngine frame;
    ui::MainQueue::shared().bindToCurrentThread();
    // The shell's service with a node that always has a small picture.
    frame.app.screenshots = std::make_shared<ShellScreenshotService>([](const std::string&) {
        return std::optional<ScreenshotImage>(ScreenshotImage{4, 4, std::vector<uint8_t>(64, 90)});
    });
    ScreenshotService::install(frame.app.screenshots);
    NodeEditorViewModel& model = *frame.app.viewModel;
    model.panels.showWelcomeScreen.set(false);
    model.panels.helpEnabled.set(false);
    model.graph.nodes.set({shelltest::node("out", NodeModel::NodeType::shader(7))});
    frame.settle();

    const auto click = [&](const std::string& id) {
        const auto control = shown(id);
        ASSERT_TRUE(control) << id << "\n" << frame.harness.renderedText();
        frame.harness.click(centre(*control));
        frame.harness.frames(2);
    };
    // No folder yet: the folder panel opens over the editor, on the desktop.
    ASSERT_NO_FATAL_FAILURE(click("action-bar-screenshot"));
    ASSERT_TRUE(frame.app.screenshots->panel().isOpen());
    EXPECT_TRUE(frame.harness.showsText("Save Screenshots Here")) << frame.harness.renderedText();
    ASSERT_NO_FATAL_FAILURE(click("fileDialog.entry.shots"));
    ASSERT_NO_FATAL_FAILURE(click("fileDialog.confirm"));
    EXPECT_FALSE(frame.app.screenshots->panel().isOpen());
    ui::MainQueue::shared().runDue();
    EXPECT_EQ(*frame.app.screenshots->flashTick(), 1);
    // The next one goes to the same folder without a question; neither replaces the other.
    ASSERT_NO_FATAL_FAILURE(click("action-bar-screenshot"));
    EXPECT_FALSE(frame.app.screenshots->panel().isOpen());
    ui::MainQueue::shared().runDue();
    EXPECT_EQ(*frame.app.screenshots->flashTick(), 2);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(desktop / "shots")) files += entry.path().extension() == ".png";
    EXPECT_EQ(files, 2u);
    // Each save says where the picture went, and its Reveal shows the file in the file manager.
    std::vector<std::string> revealed;
    model.panels.revealFile = [&](const std::string& path) { revealed.push_back(path); };
    frame.harness.frame();
    ui::UiClock::advance(0.5);  // the pill has risen
    frame.harness.frames(2);
    const auto toast = shown("toast-message");
    ASSERT_TRUE(toast);
    EXPECT_TRUE(toast->text.starts_with("Screenshot saved to shots as veloran_")) << toast->text;
    ASSERT_NO_FATAL_FAILURE(click("toast-action"));
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(fs::path(revealed[0]).parent_path(), fs::canonical(desktop / "shots"));
    EXPECT_TRUE(toast->text.ends_with(fs::path(revealed[0]).filename().string()));
    EXPECT_FALSE(model.panels.toastMessage->has_value()) << "the toast goes once its button is used";
    ScreenshotService::install(nullptr);
    ui::UserDefaults::standard().remove(ShellScreenshotService::FolderKey);
}

// ---------------------------------------------------------------------------------------------
// The frame with its layers in a real window.

namespace {

// A real main window drawing the menu bar over the root content, as the program does.
struct ShownFrame {
    explicit ShownFrame(VeloranApp& app) : app(app), menus(app) {
        window = ui::UiWindow::create({"main", "Veloran", 1280, 800, true, true, true, 1.f});
        if (!window) return;
        veloran::test::paintBackground(*window, app.themeManager);
        window->draw = [this] {
            DSThemeScope theme(this->app.themeManager);
            const float menu = menus.drawMenuBar();
            ImGui::SetCursorScreenPos(ImVec2(0, menu));
            ImGui::BeginChild("##root", ImVec2(1280, 800 - menu), false, ImGuiWindowFlags_NoScrollbar);
            this->app.drawRoot();
            ImGui::EndChild();
        };
    }
    ~ShownFrame() {
        if (window) window->draw = nullptr;
    }
    void shoot(const std::string& name, double seconds = 0.6) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            ui::MainQueue::shared().runDue();
            window->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
        EXPECT_TRUE(window->screenshot((veloran::test::screensFolder() / name).string())) << name;
    }
    VeloranApp& app;
    AppMenus menus;
    std::shared_ptr<ui::UiWindow> window;
};

// The sheet of the layers' screens written so far, with the layers' own pictures.
void refreshLayersSheet() {
    const fs::path folder = veloran::test::screensFolder();
    std::vector<fs::path> pictures;
    for (const char* name : {"welcome-at-launch.png", "welcome.png", "editor-action-bar-collapsed.png",
                             "editor-cards-in-turn.png", "editor-cards-in-turn-light.png", "action-bar-expanded.png",
                             "action-bar-collapsed.png"})
        if (fs::exists(folder / name)) pictures.push_back(folder / name);
    for (const fs::path& step : shelltest::tourStepScreens(folder)) pictures.push_back(step);
    veloran::test::writeContactSheet(pictures, folder / "shell-layers-contact-sheet.png");
}

}  // namespace

TEST(EditorLayersTest, ScreenshotOfTheWelcomeScreenAtLaunch) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    ui::UserDefaults::standard().remove(WelcomeKey);
    ui::UiClock::useSteady();
    ui::MainQueue::shared().bindToCurrentThread();
    VeloranApp app;
    ShownFrame frame(app);
    ASSERT_TRUE(frame.window);
    app.initializeEngine = [] {
        ofAppGLFWWindow::clearCurrent();
        return VeloranEngine::shared().initialize();
    };
    app.startEngine();
    ASSERT_EQ(app.engineStatus.kind, EngineStatus::Kind::ready);
    // The templates listed and their previews decoded, the intro over.
    frame.shoot("welcome-at-launch.png", 3.0);
    EXPECT_FALSE(app.viewModel->browsers.templateStrandsList->empty());
    frame.window->draw = nullptr;
    app.handleWillTerminate();
    ui::MainQueue::shared().runDue();
    refreshLayersSheet();
}

TEST(EditorLayersTest, ScreenshotsOfTheActionBarFoldedAndOfEveryTourStepWithACard) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    ui::UserDefaults::standard().remove(HelpGuideViewModel::CompletedKey);
    ui::UiClock::useSteady();
    ui::MainQueue::shared().bindToCurrentThread();
    VeloranApp app;
    ShownFrame frame(app);
    ASSERT_TRUE(frame.window);
    NodeEditorViewModel& model = *app.viewModel;
    app.engineStatus = {EngineStatus::Kind::ready, {}, {}};
    app.helpGuide->setViewModel(app.viewModel);
    model.panels.showWelcomeScreen.set(false);
    model.panels.currentWorkspaceName.set("Evening Set");

    model.panels.helpEnabled.set(false);
    model.panels.actionBarExpanded.set(false);
    frame.shoot("editor-action-bar-collapsed.png");
    model.panels.actionBarExpanded.set(true);
    app.editor().cardsInTurn = [] { return true; };
    frame.shoot("editor-cards-in-turn.png");
    const ColorScheme scheme = app.themeManager.colorScheme();
    app.themeManager.setColorScheme(ColorScheme::light);
    frame.shoot("editor-cards-in-turn-light.png");
    app.themeManager.setColorScheme(scheme);
    app.editor().cardsInTurn = nullptr;

    model.panels.helpEnabled.set(true);
    for (const HelpStep step : allHelpSteps) {
        if (helpOverlayContent(step) == HelpOverlayContent::none) continue;
        ASSERT_NO_FATAL_FAILURE(shelltest::graphFor(model, *app.helpGuide, step));
        frame.shoot("editor-tour-step-" + std::to_string(int(step)) + ".png");
    }
    refreshLayersSheet();
}
