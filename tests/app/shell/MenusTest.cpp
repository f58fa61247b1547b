// The menus' commands against a real engine: the save panel's suggested name, Save As then Save,
// a truncated workspace refused and left as it was, failures shown as toasts, the check items
// (stored, and Clear on Disconnect seen at work in the engine), Open Recent through the menu bar,
// and the tutorial item.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/client/NodeEditorViewModel.h"
#include "app/client/TextureProvider.h"
#include "app/client/VeloranEngine.h"
#include "app/design/Environment.h"
#include "app/shell/AppEntry.h"
#include "app/shell/Menus.h"
#include "engine/runtime/EngineLoop.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "app/shell/RecentWorkspaces.h"
#include "app/client/HelpGuideViewModel.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Window.h"
#include "tests/support/ImGuiHarnessEngine.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path testRoot() { return fs::path(std::getenv("VELORAN_TEST_ROOT")); }

}  // namespace

TEST(MenusTest, SuggestsTheWorkspaceNameFromTheLocalDate) {
    setenv("TZ", "UTC", 1);
    tzset();
    struct Case {
        std::time_t time;
        const char* name;
    };
    const Case cases[] = {
        {1797292800, "Workspace-12-15-26.json"},  // 2026-12-15 00:00 UTC
        {946684799, "Workspace-12-31-99.json"},   // 1999-12-31 23:59:59
        {1709164800, "Workspace-02-29-24.json"},  // a leap day
    };
    for (const Case& c : cases) EXPECT_EQ(AppMenus::suggestedSaveName(c.time), c.name);
}

TEST(MenusTest, SaveAsThenSaveRoundTripsAndATruncatedWorkspaceIsRefusedAndKept) {
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(1280, 800));
    VeloranApp app;
    DSThemeScope theme(app.themeManager);
    AppMenus menus(app);
    harness.draw = [&] {
        app.drawRoot();
        menus.drawPanels();
    };
    HarnessEngine engine(harness);
    app.startEngine();
    ASSERT_EQ(app.engineStatus.kind, EngineStatus::Kind::ready);
    NodeEditorViewModel& model = *app.viewModel;

    // A never-saved workspace: Save opens the save panel with today's name.
    menus.saveCommand();
    ASSERT_TRUE(menus.panel().isOpen());
    harness.frames(2);
    ui::ControlRecord name;
    ASSERT_TRUE(ui::ControlTable::shared().find("fileDialog.name", &name));
    EXPECT_EQ(name.text, AppMenus::suggestedSaveName(std::time(nullptr)));
    menus.panel().cancel();
    harness.frame();

    // Save As writes the file and names the workspace; Save then writes the same file.
    const fs::path file = testRoot() / "Set.json";
    menus.saveWorkspaceAs(file.string());
    ASSERT_TRUE(engine.framesUntil([&] { return model.panels.currentWorkspacePath->has_value(); }, 20));
    EXPECT_EQ(*model.panels.currentWorkspaceName, "Set");
    ASSERT_TRUE(fs::exists(file));
    fs::remove(file);
    menus.saveCommand();
    EXPECT_FALSE(menus.panel().isOpen());
    ASSERT_TRUE(engine.framesUntil([&] { return fs::exists(file); }, 20));
    const std::string saved = readFile(file);

    // Opening the saved file works; a truncated copy is refused with a toast and left untouched,
    // and Save afterwards writes the open workspace, never the refused file.
    const fs::path truncated = testRoot() / "Broken.json";
    { std::ofstream(truncated, std::ios::binary) << saved.substr(0, saved.size() / 2); }
    const std::string brokenBefore = readFile(truncated);
    menus.openWorkspace(truncated.string());
    ASSERT_TRUE(engine.framesUntil([&] { return model.panels.toastMessage->has_value(); }, 20));
    EXPECT_EQ(**model.panels.toastMessage, "Could not open \"Broken.json\": it is not valid JSON");
    EXPECT_EQ(*model.panels.currentWorkspacePath, file.string());
    menus.saveCommand();
    engine.framesFor(0.5);
    EXPECT_EQ(readFile(truncated), brokenBefore);
    harness.frame();
    EXPECT_TRUE(harness.showsText("Could not open \"Broken.json\": it is not valid JSON"));

    // A save that cannot be written is reported with the file's name and the reason.
    model.panels.toastMessage.set(std::nullopt);
    const fs::path unwritable = testRoot() / "no-such-folder" / "Gone.json";
    menus.saveWorkspaceAs(unwritable.string());
    ASSERT_TRUE(engine.framesUntil([&] { return model.panels.toastMessage->has_value(); }, 20));
    EXPECT_EQ(**model.panels.toastMessage, "Could not save \"Gone.json\": No such file or directory");
    EXPECT_EQ(*model.panels.currentWorkspacePath, file.string());
    // The toast goes by itself.
    EXPECT_TRUE(engine.framesUntil([&] { return !model.panels.toastMessage->has_value(); }, AppMenus::ToastSeconds + 2));
}

TEST(MenusTest, CheckItemsAreStoredAndStretchStartsOffAtEveryLaunch) {
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(1280, 800));
    VeloranApp app;
    AppMenus menus(app);
    EXPECT_TRUE(app.showNodeHints());
    EXPECT_TRUE(app.clearOnDisconnect());
    menus.setShowNodeHints(false);
    menus.setClearOnDisconnect(false);
    // Stored: once written, a fresh read of the defaults file sees them.
    ASSERT_TRUE(ui::UserDefaults::standard().flush());
    ui::UserDefaults reread(ui::UserDefaults::standardPath());
    EXPECT_FALSE(reread.boolForKey(VeloranApp::ShowNodeHintsKey, true));
    EXPECT_FALSE(reread.boolForKey(VeloranApp::ClearOnDisconnectKey, true));
    EXPECT_FALSE(app.showNodeHints());
    // Not stored: every launch starts unstretched.
    EXPECT_FALSE(app.stretchPreviewWindows);
    menus.setStretchPreviewWindows(true);
    EXPECT_TRUE(app.stretchPreviewWindows);
    EXPECT_FALSE(reread.has("stretchPreviewWindows"));
}

TEST(MenusTest, ClearOnDisconnectDecidesWhetherTheEngineBlanksANodeThatLostItsInput) {
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(1280, 800));
    VeloranApp app;
    AppMenus menus(app);
    HarnessEngine engine(harness);
    // A window of the engine's share group, where the test reads the node's picture.
    if (!ofGetShareRootWindow()) ofSetShareRootWindow(EngineLoop::getInstance()->engineWindow());
    auto window = ui::UiWindow::create({"pictures", "Pictures", 160, 90});
    ASSERT_TRUE(window) << "no display: run under xvfb-run -a";

    // An orange picture into a colour node whose output is shared with the front end.
    const fs::path png = testRoot() / "orange.png";
    const std::vector<uint8_t> orange = [] {
        std::vector<uint8_t> rgba(64 * 36 * 4);
        for (size_t i = 0; i < rgba.size(); i += 4) rgba[i] = 255, rgba[i + 1] = 128, rgba[i + 2] = 0, rgba[i + 3] = 255;
        return rgba;
    }();
    ASSERT_TRUE(stbi_write_png(png.c_str(), 64, 36, 4, orange.data(), 64 * 4));
    const auto source = engine.await([png](VeloranEngine& e) { return e.addImageVideoSource("orange.png", png.string()); });
    const auto node = engine.await([](VeloranEngine& e) { return e.addShader(1); });
    ASSERT_TRUE(source && node);
    HarnessEngine::engine().registerSharedTexture(*node);
    // Whether the node's picture shows anything at all (a cleared one is transparent black).
    const auto lit = [&] {
        window->makeCurrent();
        const auto image = TextureProvider::shared().snapshot(*node);
        return image && std::any_of(image->rgba.begin(), image->rgba.end(), [](uint8_t byte) { return byte > 0; });
    };
    const auto connectThenDisconnect = [&] {
        const auto connection = engine.await([&](VeloranEngine& e) { return e.makeConnection(*source, *node, 1, 0, 0); });
        EXPECT_TRUE(connection);
        EXPECT_TRUE(engine.framesUntil(lit, 20)) << "the node drew nothing from its input";
        engine.await([&](VeloranEngine& e) { e.removeConnection(*connection); });
        engine.framesFor(0.3);
    };

    // Off: the node keeps its last picture.
    menus.setClearOnDisconnect(false);
    connectThenDisconnect();
    EXPECT_TRUE(lit()) << "with the item off the picture stays";
    // On again (the stored default): the node is blanked.
    menus.setClearOnDisconnect(true);
    connectThenDisconnect();
    EXPECT_FALSE(lit()) << "with the item on the picture is cleared";

    HarnessEngine::engine().unregisterSharedTexture(*node);
    TextureProvider::shared().clear();
    window.reset();
}

// ---------------------------------------------------------------------------------------------
// Open Recent and the tutorial through the menu bar.

namespace {

std::optional<ui::ControlRecord> find(const std::string& id) {
    ui::ControlRecord record;
    if (!ui::ControlTable::shared().find(id, &record)) return std::nullopt;
    return record;
}

// Opens a menu of the bar by its title and, for a submenu, hovers its item.
void openMenu(ImGuiHarness& harness, const std::string& title, const std::string& submenu = "") {
    harness.click(ImVec2(0, 0));  // any open menu closes
    harness.frames(2);
    const ImVec2 at = harness.linePosition(title);
    ASSERT_GE(at.x, 0) << title << "\n" << harness.renderedText();
    harness.click(ImVec2(at.x + 4, at.y + 6));
    harness.frames(2);
    // The open menu's title is in the control table where it is drawn.
    const auto menu = find("menu-" + title);
    ASSERT_TRUE(menu && menu->selected) << title;
    EXPECT_TRUE(menu->rect.contains({at.x + 4, at.y + 6}));
    if (submenu.empty()) return;
    const auto item = find("menu-" + submenu);
    ASSERT_TRUE(item) << submenu;
    harness.moveMouse(ImVec2(item->rect.center().x, item->rect.center().y));
    harness.frames(4);
}

void pick(ImGuiHarness& harness, const std::string& id) {
    const auto item = find(id);
    ASSERT_TRUE(item) << id;
    ASSERT_TRUE(item->enabled) << id;
    // Along the item first, so the submenu stays open on the way.
    harness.moveMouse(ImVec2(item->rect.x + 4, item->rect.center().y));
    harness.click(ImVec2(item->rect.center().x, item->rect.center().y));
    harness.frames(2);
}

}  // namespace

TEST(MenusTest, OpenRecentOffersTheRecentFilesAndTheTutorialStartsTheTourAgain) {
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(1280, 800));
    VeloranApp app;
    app.viewModel->panels.showWelcomeScreen.set(false);
    DSThemeScope theme(app.themeManager);
    AppMenus menus(app);
    harness.draw = [&] {
        menus.drawMenuBar();
        app.drawRoot();
    };
    HarnessEngine engine(harness);
    app.startEngine();
    ASSERT_EQ(app.engineStatus.kind, EngineStatus::Kind::ready);
    NodeEditorViewModel& model = *app.viewModel;
    app.recents->clearRecentWorkspaces();

    // Three saved workspaces, newest first; one file is gone before the menu opens.
    for (const char* name : {"Kept", "Gone", "Late"}) {
        menus.saveWorkspaceAs((testRoot() / (std::string(name) + ".json")).string());
        ASSERT_TRUE(engine.framesUntil([&] { return *model.panels.currentWorkspaceName == std::optional<std::string>(name); }, 40));
    }
    menus.newWorkspace();
    engine.framesUntil([&] { return model.isIdle(); });
    fs::remove(testRoot() / "Gone.json");
    ASSERT_NO_FATAL_FAILURE(openMenu(harness, "File", "Open Recent"));
    ASSERT_TRUE(find("openRecent.2")) << harness.renderedText();
    EXPECT_EQ(find("openRecent.0")->text, "Late");
    EXPECT_TRUE(find("openRecent.0")->enabled);
    EXPECT_EQ(find("openRecent.1")->text, "Gone");
    EXPECT_FALSE(find("openRecent.1")->enabled) << "its file is missing";
    EXPECT_EQ(find("openRecent.2")->text, "Kept");

    // Kept opens and moves to the front.
    ASSERT_NO_FATAL_FAILURE(pick(harness, "openRecent.2"));
    ASSERT_TRUE(engine.framesUntil([&] { return *model.panels.currentWorkspaceName == std::optional<std::string>("Kept"); }, 40));
    EXPECT_EQ(app.recents->recentWorkspaces().front().name, "Kept");

    // A file that vanishes while the menu is open is removed when picked, not opened.
    ASSERT_NO_FATAL_FAILURE(openMenu(harness, "File", "Open Recent"));
    ASSERT_EQ(find("openRecent.1")->text, "Late");
    fs::remove(testRoot() / "Late.json");
    ASSERT_NO_FATAL_FAILURE(pick(harness, "openRecent.1"));
    engine.framesFor(0.2);
    EXPECT_EQ(*model.panels.currentWorkspaceName, std::optional<std::string>("Kept"));
    std::vector<std::string> names;
    for (const auto& entry : app.recents->recentWorkspaces()) names.push_back(entry.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Kept", "Gone"}));

    // Clear Menu: the next time the submenu holds only the disabled note.
    ASSERT_NO_FATAL_FAILURE(openMenu(harness, "File", "Open Recent"));
    ASSERT_NO_FATAL_FAILURE(pick(harness, "openRecent.clear"));
    EXPECT_TRUE(app.recents->recentWorkspaces().empty());
    ASSERT_NO_FATAL_FAILURE(openMenu(harness, "File", "Open Recent"));
    EXPECT_TRUE(harness.showsText("No Recent Workspaces"));

    // "Veloran Tutorial" after a finished tour: the tour shows again from its first step.
    app.helpGuide->setCompleted(true);
    app.helpGuide->hasSeenShareHelp.set(true);
    model.panels.helpEnabled.set(false);
    ASSERT_NO_FATAL_FAILURE(openMenu(harness, "Help"));
    ASSERT_NO_FATAL_FAILURE(pick(harness, "menu-Veloran Tutorial"));
    EXPECT_TRUE(*model.panels.helpEnabled);
    EXPECT_FALSE(*app.helpGuide->completed());
    EXPECT_FALSE(*app.helpGuide->hasSeenShareHelp);
    EXPECT_TRUE(app.helpGuide->isActive());
    EXPECT_EQ(app.helpGuide->currentStep(), HelpStep::placeSource);
    harness.draw = nullptr;
}

TEST(MenusTest, AHugeStoredRecentListOpensWithTheTenTheMenuShows) {
    // A hundred thousand entries in the defaults (hand-made, or from another program).
    std::vector<RecentWorkspace> many;
    for (int i = 0; i < 100000; ++i) {
        char id[40];
        std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012d", i);
        many.push_back({id, "w" + std::to_string(i), (testRoot() / ("w" + std::to_string(i) + ".json")).string(),
                        std::nullopt, double(i)});
    }
    ui::UserDefaults::standard().setString(ShellRecentWorkspacesService::Key, ShellRecentWorkspacesService::encode(many));

    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(1280, 800));
    VeloranApp app;
    DSThemeScope theme(app.themeManager);
    AppMenus menus(app);
    harness.draw = [&] { menus.drawMenuBar(); };
    ASSERT_EQ(app.recents->recentWorkspaces().size(), ShellRecentWorkspacesService::MaxEntries);
    EXPECT_EQ(app.recents->recentWorkspaces().back().name, "w9");
    ASSERT_NO_FATAL_FAILURE(openMenu(harness, "File", "Open Recent"));
    EXPECT_EQ(find("openRecent.0")->text, "w0");
    EXPECT_EQ(find("openRecent.9")->text, "w9");
    EXPECT_FALSE(find("openRecent.10"));
    EXPECT_TRUE(find("openRecent.clear"));

    // The next change stores the ten alone.
    std::ofstream(testRoot() / "w5.json") << "{}";
    app.recents->addRecentWorkspace((testRoot() / "w5.json").string());
    EXPECT_EQ(ShellRecentWorkspacesService::decode(
                  ui::UserDefaults::standard().stringForKey(ShellRecentWorkspacesService::Key, ""))
                  .size(),
              ShellRecentWorkspacesService::MaxEntries);
    EXPECT_LT(ui::UserDefaults::standard().stringForKey(ShellRecentWorkspacesService::Key, "").size(), 4000u);
    app.recents->clearRecentWorkspaces();
    harness.draw = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Keys: which window a key works in, and the menu bar from the keyboard.

TEST(MenusTest, ApplicationKeysWorkFromEveryWindowAndTheMainWindowsKeysOnlyThere) {
    VeloranApp app;
    AppMenus menus(app);
    std::vector<std::string> ran;
    menus.onQuit = [&] { ran.push_back("quit"); };
    menus.onSettings = [&] { ran.push_back("settings"); };
    menus.onCloseWindow = [&](const std::string& window) { ran.push_back("close " + window); };
    menus.onToggleFullScreen = [&] { ran.push_back("full screen"); };
    const ui::KeyContext main{"main"}, settings{"settings"}, preview{"preview-1"};
    const ui::KeyContext mainDialog{"main", false, true}, settingsList{"settings", false, true},
        settingsText{"settings", true, false};
    struct Case {
        const char* what;
        int key, mods;
        ui::KeyContext context;
        const char* effect;  // null: not handled
    };
    const Case cases[] = {
        {"Ctrl+Q in the main window", GLFW_KEY_Q, GLFW_MOD_CONTROL, main, "quit"},
        {"Ctrl+Q in the settings", GLFW_KEY_Q, GLFW_MOD_CONTROL, settings, "quit"},
        {"Ctrl+Q over a dialog", GLFW_KEY_Q, GLFW_MOD_CONTROL, mainDialog, "quit"},
        {"Ctrl+, in the settings", GLFW_KEY_COMMA, GLFW_MOD_CONTROL, settings, "settings"},
        {"Ctrl+, in a preview window", GLFW_KEY_COMMA, GLFW_MOD_CONTROL, preview, "settings"},
        {"Ctrl+W in the settings", GLFW_KEY_W, GLFW_MOD_CONTROL, settings, "close settings"},
        {"Ctrl+W in the main window", GLFW_KEY_W, GLFW_MOD_CONTROL, main, "close main"},
        {"Ctrl+W in a preview window", GLFW_KEY_W, GLFW_MOD_CONTROL, preview, "close preview-1"},
        {"Escape in the settings", GLFW_KEY_ESCAPE, 0, settings, "close settings"},
        {"Escape with a list open in the settings", GLFW_KEY_ESCAPE, 0, settingsList, nullptr},
        {"Escape while typing in the settings", GLFW_KEY_ESCAPE, 0, settingsText, nullptr},
        {"Escape in the main window", GLFW_KEY_ESCAPE, 0, main, nullptr},
        {"Ctrl+Alt+Q", GLFW_KEY_Q, GLFW_MOD_CONTROL | GLFW_MOD_ALT, settings, nullptr},
        {"F11 in the main window", GLFW_KEY_F11, 0, main, "full screen"},
        {"F11 in the settings", GLFW_KEY_F11, 0, settings, nullptr},
        {"Ctrl+Z in the settings", GLFW_KEY_Z, GLFW_MOD_CONTROL, settings, nullptr},
        {"Ctrl+N over a dialog", GLFW_KEY_N, GLFW_MOD_CONTROL, mainDialog, nullptr},
    };
    for (const Case& c : cases) {
        ran.clear();
        EXPECT_EQ(menus.handleKey(c.key, c.mods, c.context), c.effect != nullptr) << c.what;
        EXPECT_EQ(ran, c.effect ? std::vector<std::string>{c.effect} : std::vector<std::string>{}) << c.what;
    }
}

// Save As has a key that reaches it: Alt+Ctrl+S opens the save panel, while Shift+Ctrl+S is left to
// the editor, whose stage mode it switches.
TEST(MenusTest, SaveAsOpensFromItsKeyAndLeavesShiftCtrlSToStageMode) {
    VeloranApp app;
    AppMenus menus(app);
    const ui::KeyContext main{"main"};
    EXPECT_FALSE(menus.handleKey(GLFW_KEY_S, GLFW_MOD_CONTROL | GLFW_MOD_SHIFT, main));
    EXPECT_FALSE(menus.panel().isOpen());
    EXPECT_TRUE(menus.handleKey(GLFW_KEY_S, GLFW_MOD_CONTROL | GLFW_MOD_ALT, main));
    EXPECT_TRUE(menus.panel().isOpen());
}

TEST(MenusTest, F10OpensTheMenuBarArrowsMoveInItAndEscapeClosesAMenu) {
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(1280, 800));
    VeloranApp app;
    DSThemeScope theme(app.themeManager);
    AppMenus menus(app);
    harness.draw = [&] { menus.drawMenuBar(); };
    harness.frames(2);
    const auto open = [](const char* title) {
        const auto menu = find(std::string("menu-") + title);
        return menu && menu->selected;
    };
    const auto focus = [] {
        const auto entry = find("menu-focus");
        return entry ? entry->text : std::string();
    };
    const ui::KeyContext main{"main"};
    ASSERT_TRUE(menus.handleKey(GLFW_KEY_F10, 0, main));
    harness.frames(2);
    EXPECT_TRUE(open("Veloran"));
    // The keyboard stands on the first entry.
    EXPECT_EQ(focus(), "Settings...");
    harness.pressKey(ImGuiKey_DownArrow);
    EXPECT_EQ(focus(), "Quit");
    // Right moves to the next menu of the bar.
    harness.pressKey(ImGuiKey_RightArrow);
    harness.frames(2);
    EXPECT_TRUE(open("File"));
    EXPECT_FALSE(open("Veloran"));
    // Escape closes the menu; the menu bar's keys are the editor's again.
    harness.pressKey(ImGuiKey_Escape);
    harness.frames(2);
    EXPECT_FALSE(open("File"));
    EXPECT_FALSE(harness.popupOpen());

    // A menu opened with the mouse closes with Escape too.
    const ImVec2 at = harness.linePosition("Edit");
    harness.click(ImVec2(at.x + 4, at.y + 6));
    harness.frames(2);
    ASSERT_TRUE(open("Edit"));
    harness.pressKey(ImGuiKey_Escape);
    harness.frames(2);
    EXPECT_FALSE(open("Edit"));

    // F10 again, and once more: the menu it opened closes.
    harness.moveMouse(ImVec2(600, 400));
    menus.handleKey(GLFW_KEY_F10, 0, main);
    harness.frames(2);
    ASSERT_TRUE(open("Veloran"));
    menus.handleKey(GLFW_KEY_F10, 0, ui::KeyContext{"main", false, true});
    harness.frames(2);
    EXPECT_FALSE(open("Veloran"));
    harness.draw = nullptr;
}

// "Send Feedback..." hands the mail link to the desktop (xdg-open pointed at a script of the
// test's): one argument, the address and subject; an opener that finds no mail program is toasted.
TEST(MenusTest, SendFeedbackOpensTheMailLinkAndAFailedOpenIsToasted) {
    ui::UiClock::useManual(0.0);
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(1280, 800));
    VeloranApp app;
    DSThemeScope theme(app.themeManager);
    AppMenus menus(app);
    harness.draw = [&] { menus.drawMenuBar(); };
    ui::MainQueue::shared().bindToCurrentThread();
    const fs::path bin = testRoot() / "bin", calls = testRoot() / "opener-calls";
    fs::create_directories(bin);
    const auto opener = [&](int status) {
        std::ofstream(bin / "xdg-open") << "#!/bin/sh\necho \"$# $1\" >> '" << calls.string() << "'\nexit " << status << "\n";
        fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    };
    const std::string path = std::getenv("PATH");
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    const auto waitFor = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 400 && !done(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            harness.frame();
        }
        return done();
    };

    opener(0);
    ASSERT_NO_FATAL_FAILURE(openMenu(harness, "Help"));
    ASSERT_NO_FATAL_FAILURE(pick(harness, "menu-Send Feedback..."));
    EXPECT_TRUE(waitFor([&] { return readFile(calls).find('\n') != std::string::npos; }));
    EXPECT_EQ(readFile(calls), std::string("1 ") + AppMenus::FeedbackMail + "\n");
    EXPECT_FALSE(app.viewModel->panels.toastMessage->has_value());

    opener(3);
    ASSERT_NO_FATAL_FAILURE(openMenu(harness, "Help"));
    ASSERT_NO_FATAL_FAILURE(pick(harness, "menu-Send Feedback..."));
    EXPECT_TRUE(waitFor([&] { return app.viewModel->panels.toastMessage->has_value(); }));
    EXPECT_EQ(app.viewModel->panels.toastMessage->value_or(""),
              std::string("Could not open ") + AppMenus::FeedbackMail + ": no application is set up to open it");
    setenv("PATH", path.c_str(), 1);
    harness.draw = nullptr;
    ui::UiClock::useSteady();
}
