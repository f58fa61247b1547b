// The menus' commands against a real engine: the save panel's suggested name, Save As then Save,
// a truncated workspace refused and left as it was, failures shown as toasts, and the check items.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/client/NodeEditorViewModel.h"
#include "app/client/VeloranEngine.h"
#include "app/design/Environment.h"
#include "app/shell/AppEntry.h"
#include "app/shell/Menus.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/FileDialog.h"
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
    ASSERT_TRUE(engine.framesUntil([&] { return model.currentWorkspacePath->has_value(); }, 20));
    EXPECT_EQ(*model.currentWorkspaceName, "Set");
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
    ASSERT_TRUE(engine.framesUntil([&] { return model.toastMessage->has_value(); }, 20));
    EXPECT_EQ(**model.toastMessage, "Could not open \"Broken.json\"");
    EXPECT_EQ(*model.currentWorkspacePath, file.string());
    menus.saveCommand();
    engine.framesFor(0.5);
    EXPECT_EQ(readFile(truncated), brokenBefore);
    harness.frame();
    EXPECT_TRUE(harness.showsText("Could not open \"Broken.json\""));

    // A save that cannot be written is reported with the file's name.
    model.toastMessage.set(std::nullopt);
    const fs::path unwritable = testRoot() / "no-such-folder" / "Gone.json";
    menus.saveWorkspaceAs(unwritable.string());
    ASSERT_TRUE(engine.framesUntil([&] { return model.toastMessage->has_value(); }, 20));
    EXPECT_EQ(**model.toastMessage, "Could not save \"Gone.json\"");
    EXPECT_EQ(*model.currentWorkspacePath, file.string());
    // The toast goes by itself.
    EXPECT_TRUE(engine.framesUntil([&] { return !model.toastMessage->has_value(); }, AppMenus::ToastSeconds + 2));
}

TEST(MenusTest, CheckItemsAreStoredAndStretchStartsOffAtEveryLaunch) {
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(1280, 800));
    VeloranApp app;
    AppMenus menus(app);
    EXPECT_TRUE(app.showNodeHints());
    EXPECT_TRUE(app.clearOnDisconnect());
    menus.setShowNodeHints(false);
    menus.setClearOnDisconnect(false);
    // Stored: a fresh read of the defaults file sees them.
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
