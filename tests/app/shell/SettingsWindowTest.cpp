// The settings form against a real engine: its texts, the states of its controls, the stored
// settings' defaults, the engine values it reads and writes, its MIDI lists with a real port, and the
// screenshot folder and format it shows and changes through the screenshot service.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "app/client/VeloranEngine.h"
#include "app/client/NodeEditorViewModel.h"
#include "app/design/Environment.h"
#include "app/shell/AppEntry.h"
#include "app/shell/ScreenshotService.h"
#include "app/client/NodeEditorViewModel.h"
#include "app/shell/SettingsWindow.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Symbols.h"
#include "platform/ui/Window.h"
#include "tests/support/EditorInHarness.h"
#include "tests/support/Screens.h"
#include "tests/engine/midi/MidiTestSupport.h"
#include "tests/support/ImGuiHarnessEngine.h"

namespace {

ui::ControlRecord control(const std::string& id) {
    ui::ControlRecord record;
    EXPECT_TRUE(ui::ControlTable::shared().find(id, &record)) << id;
    return record;
}

// The form in a harness window, over a real engine.
struct SettingsForm {
    ImGuiHarness harness{ImGuiHarness::FrontEnd{}, ImVec2(400, 900)};
    ThemeManager theme;
    DSThemeScope scope{theme};
    std::shared_ptr<NodeEditorViewModel> model = NodeEditorViewModel::create();
    SettingsView settings{theme, model->edits};  // drawn until the engine has stopped
    HarnessEngine engine{harness};
    SettingsForm() { harness.draw = [this] { settings.draw(); }; }
};

}  // namespace

TEST(SettingsWindowTest, FormatsTheFadeAndTheSmoothingDuration) {
    const std::pair<double, const char*> fades[] = {{0.3, "0.3s"}, {0, "0.0s"}, {2, "2.0s"}, {1.25, "1.2s"}};
    for (const auto& [seconds, text] : fades) EXPECT_EQ(SettingsView::fadeText(seconds), text);
    const std::pair<double, const char*> durations[] = {
        {80, "80 ms"}, {999, "999 ms"}, {1000, "1.00 s"}, {1500, "1.50 s"}, {4000, "4.00 s"}, {0, "0 ms"}};
    for (const auto& [ms, text] : durations) EXPECT_EQ(SettingsView::durationText(ms), text);
}

TEST(SettingsWindowTest, ShowsTheDefaultsAndSendsEveryChangeToTheEngine) {
    SettingsForm form;
    auto& [harness, theme, scope, model, settings, engine] = form;
    settings.load();
    engine.framesFor(0.3);
    harness.frames(3);

    // A fresh installation: hints and auto-advance on, a fade of 0.3s, no key written.
    EXPECT_TRUE(control("settings-show-node-hints").selected);
    EXPECT_TRUE(control("settings-auto-advance").selected);
    EXPECT_EQ(control("settings-fade-value").text, "0.3s");
    EXPECT_TRUE(control("settings-fade").enabled);
    EXPECT_FALSE(ui::UserDefaults::standard().has("showNodeHints"));
    EXPECT_FALSE(ui::UserDefaults::standard().has("autoAdvanceOutputWindow"));
    // The engine's values as loaded.
    EXPECT_EQ(settings.resolutionIndex, VeloranEngine::shared().getResolutionIndex());
    EXPECT_EQ(settings.midiSmoothingEnabled, VeloranEngine::shared().getMidiSmoothingEnabled());
    EXPECT_EQ(control("settings-smoothing").selected, settings.midiSmoothingEnabled);
    EXPECT_EQ(control("settings-duration").enabled, settings.midiSmoothingEnabled);
    EXPECT_TRUE(harness.showsText("No MIDI assignments")) << harness.renderedText();
    for (const char* title : {"Display", "MIDI Smoothing", "MIDI Devices", "MIDI Assignments"})
        EXPECT_TRUE(harness.showsText(title)) << title;

    // Auto-advance off: the fade slider is disabled but keeps its value.
    ui::ControlRecord advance = control("settings-auto-advance");
    harness.click(ImVec2(advance.rect.x + 8, advance.rect.y + advance.rect.h / 2));
    harness.frame();
    EXPECT_FALSE(ui::UserDefaults::standard().boolForKey("autoAdvanceOutputWindow", true));
    EXPECT_FALSE(control("settings-fade").enabled);
    EXPECT_EQ(control("settings-fade-value").text, "0.3s");

    // Smoothing on, then a duration: both reach the engine.
    settings.setMidiSmoothingEnabled(true);
    settings.setMidiSmoothingDurationMs(1500);
    engine.framesFor(0.3);
    EXPECT_TRUE(VeloranEngine::shared().getMidiSmoothingEnabled());
    EXPECT_FLOAT_EQ(VeloranEngine::shared().getMidiSmoothingDurationMs(), 1500.f);
    harness.frame();
    EXPECT_TRUE(control("settings-duration").enabled);
    EXPECT_EQ(control("settings-duration-value").text, "1.50 s");

    // The resolution preset round trip; a new showing reads the engine again.
    settings.setResolutionIndex(1);
    engine.framesFor(0.3);
    EXPECT_EQ(VeloranEngine::shared().getResolutionIndex(), 1);
    settings.resolutionIndex = 5;
    settings.midiSmoothingEnabled = false;
    settings.load();
    EXPECT_EQ(settings.resolutionIndex, 1);
    EXPECT_TRUE(settings.midiSmoothingEnabled);
    settings.setResolutionIndex(0);
    engine.framesFor(0.3);
}

TEST(SettingsWindowTest, AChangeThatCannotBeSavedStaysForTheSessionAndAToastSaysWhy) {
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(400, 900));
    VeloranApp app;
    DSThemeScope scope(app.themeManager);
    SettingsView settings(app.themeManager, app.viewModel->edits);
    harness.draw = [&] { settings.draw(); };
    auto& defaults = ui::UserDefaults::standard();
    ASSERT_TRUE(defaults.flush());
    // Something that is not a file stands where the new defaults file is written (as a read-only
    // folder would, also for root).
    const std::filesystem::path blocker = defaults.file().string() + ".writing";
    std::filesystem::create_directories(blocker / "blocker");
    harness.frames(2);
    const bool hints = control("settings-show-node-hints").selected;
    ui::ControlRecord box = control("settings-show-node-hints");
    harness.click(ImVec2(box.rect.x + 8, box.rect.y + box.rect.h / 2));
    harness.frame();
    EXPECT_FALSE(defaults.flush());
    for (int i = 0; i < 10 && !app.viewModel->panels.toastMessage->has_value(); ++i) harness.frame();
    ASSERT_TRUE(app.viewModel->panels.toastMessage->has_value());
    EXPECT_EQ(**app.viewModel->panels.toastMessage, VeloranApp::SettingsNotSavedPrefix + defaults.lastError());
    EXPECT_EQ(control("settings-show-node-hints").selected, !hints);

    // Once the way is clear, the next change writes both.
    std::filesystem::remove_all(blocker);
    defaults.remove("showNodeHints");
    EXPECT_TRUE(defaults.flush());
}

TEST(SettingsWindowTest, ListsRealMidiPortsAndAssignmentsAndARowsTrashRemovesTheBindingInTheEngine) {
    ASSERT_TRUE(miditest::waitForJack()) << "no JACK server answers: start one with `jackd --no-realtime -d dummy` "
                                            "(scripts/test.sh does)";
    if (VeloranEngine::shared().isInitialized())
        GTEST_SKIP() << "this process's engine started without MIDI: run the test on its own (ctest does)";
    // The engine opens every MIDI source of the run's JACK server on its first tick, this fader's too.
    setenv("VLR_MIDI_API", "jack", 1);
    miditest::JackSender fader("fader");
    SettingsForm form;
    // Named apart, not bound: lambdas below capture them.
    ImGuiHarness& harness = form.harness;
    SettingsView& settings = form.settings;
    HarnessEngine& engine = form.engine;

    std::optional<MidiInputInfo> input;
    ASSERT_TRUE(engine.framesUntil(
        [&] {
            for (const auto& i : engine.await([](VeloranEngine& e) { return e.getMidiInputs(); }))
                if (i.name == fader.fullName() && i.isOpen) input = i;
            return input.has_value();
        },
        20))
        << "the engine opened no input for " << fader.fullName();

    // Two parameters of a Feedback node learn two controls of the fader: a control change and the
    // pitch bend.
    const VeloranEngine::Text node = engine.await([](VeloranEngine& e) { return e.addShader(7); });
    ASSERT_TRUE(node);
    const auto parameterId = [&](const std::string& name) {
        for (const auto& p : engine.await([&](VeloranEngine& e) { return e.getParameters(*node); }))
            if (p.name == name) return p.id;
        return std::string();
    };
    const std::string alpha = parameterId("Feedback Alpha"), mix = parameterId("Feedback Mix");
    ASSERT_FALSE(alpha.empty());
    ASSERT_FALSE(mix.empty());
    const auto learn = [&](const std::string& id, const std::vector<unsigned char>& message) {
        engine.await([id](VeloranEngine& e) { e.beginMidiLearning(id); });
        fader.send(message);
        return engine.framesUntil(
            [&] {
                for (const auto& a : engine.await([](VeloranEngine& e) { return e.getMidiAssignments(); }))
                    if (a.paramId == id) return true;
                return false;
            },
            20);
    };
    ASSERT_TRUE(learn(alpha, {0xB0, 21, 64}));
    ASSERT_TRUE(learn(mix, {0xE0, 0, 64}));

    // Shown: the fader as an open device, and one row per assignment with its owner, name and control.
    settings.load();
    ASSERT_TRUE(engine.framesUntil([&] { return settings.midiAssignments.size() == 2 && !settings.midiInputs.empty(); }, 10));
    harness.frames(3);
    const ui::ControlRecord device = control("settings-device-" + std::to_string(input->port));
    EXPECT_EQ(device.text, fader.fullName());
    EXPECT_TRUE(device.selected) << "an open port shows as open";
    EXPECT_FALSE(harness.showsText("No MIDI devices connected"));
    EXPECT_FALSE(harness.showsText("No MIDI assignments"));
    const std::string owner = settings.midiAssignments[0].ownerName;
    EXPECT_FALSE(owner.empty());
    EXPECT_NE(owner, "Unknown");
    const struct {
        std::string id, title, control;
    } rows[] = {{alpha, owner + " / Feedback Alpha", "CC 21 on " + fader.fullName()},
                {mix, owner + " / Feedback Mix", "Pitch Bend on " + fader.fullName()}};
    for (const auto& row : rows) {
        EXPECT_EQ(control("settings-assignment-" + row.id).text, row.title);
        EXPECT_EQ(control("settings-assignment-descriptor-" + row.id).text, row.control);
        EXPECT_TRUE(harness.showsText(row.title)) << harness.renderedText();
        EXPECT_TRUE(harness.showsText(row.control)) << harness.renderedText();
    }
    EXPECT_TRUE(harness.showsText(ui::symbolText("trash"))) << "each row's button shows the trash symbol";

    // The alpha row's trash button removes that binding in the engine; the list is read again.
    const ui::ControlRecord trash = control("settings-remove-" + alpha);
    harness.click(ImVec2(trash.rect.x + trash.rect.w / 2, trash.rect.y + trash.rect.h / 2));
    ASSERT_TRUE(engine.framesUntil([&] { return settings.midiAssignments.size() == 1; }, 10));
    const auto left = engine.await([](VeloranEngine& e) { return e.getMidiAssignments(); });
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].paramId, mix);
    for (const auto& p : engine.await([&](VeloranEngine& e) { return e.getParameters(*node); }))
        if (p.id == alpha) {
            EXPECT_FALSE(p.midiDescriptor) << "the parameter forgot its control";
        }
    harness.frames(2);
    EXPECT_FALSE(harness.showsText(rows[0].title));
    EXPECT_TRUE(harness.showsText(rows[1].title));

    // Removing the last one leaves the empty text.
    const ui::ControlRecord last = control("settings-remove-" + mix);
    harness.click(ImVec2(last.rect.x + last.rect.w / 2, last.rect.y + last.rect.h / 2));
    ASSERT_TRUE(engine.framesUntil([&] { return settings.midiAssignments.empty(); }, 10));
    EXPECT_TRUE(engine.await([](VeloranEngine& e) { return e.getMidiAssignments(); }).empty());
    harness.frames(2);
    EXPECT_TRUE(harness.showsText("No MIDI assignments")) << harness.renderedText();
    engine.await([](VeloranEngine& e) { e.stopMidiLearning(); });
}

TEST(SettingsWindowTest, TheScreenshotsSectionShowsAndChangesTheServicesFolderAndFormat) {
    namespace fs = std::filesystem;
    ui::UserDefaults& defaults = ui::UserDefaults::standard();
    defaults.remove(ShellScreenshotService::FolderKey);
    defaults.remove(ShellScreenshotService::FormatKey);
    const fs::path desktop = fs::path(std::getenv("HOME")) / "Desktop", shots = desktop / "shots";
    fs::create_directories(shots);
    // A service whose node always has a small picture, so that captures write files.
    auto service = std::make_shared<ShellScreenshotService>([](const std::string&) {
        return std::optional<ScreenshotImage>(ScreenshotImage{2, 2, std::vector<uint8_t>(16, 200)});
    });
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(700, 800));
    ThemeManager theme;
    DSThemeScope scope(theme);
    HarnessEngine engine(harness);
    auto model = NodeEditorViewModel::create();
    SettingsView settings(theme, model->edits, service);
    harness.draw = [&] { settings.draw(); };
    settings.load();
    harness.frames(3);
    EXPECT_TRUE(harness.showsText("Screenshots"));
    EXPECT_EQ(control("settings-screenshot-folder").text, "Not set \u2014 chosen on first capture");
    EXPECT_EQ(control("settings-screenshot-format").text, "PNG");
    EXPECT_TRUE(harness.showsText("In a preview window: S to save, Shift+S to choose folder, C to copy."))
        << harness.renderedText();

    // "Change…": the folder panel opens on the desktop in this window; a dismissed panel changes nothing.
    const auto click = [&](const std::string& id) {
        const ui::ControlRecord r = control(id);
        harness.click(ImVec2(r.rect.center().x, r.rect.center().y));
        harness.frames(2);
    };
    click("settings-screenshot-change");
    ASSERT_TRUE(settings.folderPanel().isOpen());
    EXPECT_EQ(settings.folderPanel().directory(), desktop);
    click("fileDialog.cancel");
    EXPECT_FALSE(settings.folderPanel().isOpen());
    EXPECT_FALSE(defaults.has(ShellScreenshotService::FolderKey));
    EXPECT_EQ(control("settings-screenshot-folder").text, "Not set \u2014 chosen on first capture");
    // A chosen folder is stored and shown at once.
    click("settings-screenshot-change");
    click("fileDialog.entry.shots");
    click("fileDialog.confirm");
    EXPECT_EQ(control("settings-screenshot-folder").text, fs::canonical(shots).string());
    EXPECT_EQ(service->currentFolderPath(), fs::canonical(shots).string());

    // JPEG chosen here: the very next quick save writes a .jpg there without a panel.
    const ui::ControlRecord format = control("settings-screenshot-format");
    harness.click(ImVec2(format.rect.center().x, format.rect.center().y));
    harness.frames(2);
    EXPECT_TRUE(control("settings-screenshot-format-png").selected);
    const ui::ControlRecord jpeg = control("settings-screenshot-format-jpeg");
    ASSERT_EQ(jpeg.text, "JPEG") << harness.renderedText();
    harness.click(ImVec2(jpeg.rect.center().x, jpeg.rect.center().y));
    harness.frames(2);
    EXPECT_EQ(defaults.stringForKey(ShellScreenshotService::FormatKey, ""), "jpeg");
    EXPECT_EQ(control("settings-screenshot-format").text, "JPEG");
    const ScreenshotResult result = service->captureScreenshot("node", ScreenshotMode::quickSave);
    const auto* saved = std::get_if<ScreenshotResult::Saved>(&result.value);
    ASSERT_TRUE(saved);
    EXPECT_EQ(fs::path(saved->path).extension(), ".jpg");
    EXPECT_EQ(fs::path(saved->path).parent_path(), fs::canonical(shots));

    // A folder that went away shows as not set at the next showing.
    fs::remove_all(shots);
    settings.load();
    harness.frames(2);
    EXPECT_EQ(control("settings-screenshot-folder").text, "Not set \u2014 chosen on first capture");
    harness.draw = nullptr;
    defaults.remove(ShellScreenshotService::FormatKey);
}

// ---------------------------------------------------------------------------------------------
// The folder panel opened by "Change…" in a real settings window: <build>/screens.

TEST(SettingsWindowTest, ScreenshotOfTheFolderPanelInTheSettingsWindow) {
    auto window = ui::UiWindow::create({"settings", "Settings", int(SettingsView::FormWidth) + 40, 560});
    if (!window) GTEST_SKIP() << "no display: run under xvfb-run";
    namespace fs = std::filesystem;
    ui::UserDefaults::standard().remove(ShellScreenshotService::FolderKey);
    fs::create_directories(fs::path(std::getenv("HOME")) / "Desktop" / "Screenshots");
    auto service = std::make_shared<ShellScreenshotService>();
    ThemeManager theme;
    auto model = NodeEditorViewModel::create();
    SettingsView settings(theme, model->edits, service);
    veloran::test::paintBackground(*window, theme);
    window->draw = [&] {
        DSThemeScope scope(theme);
        ImGui::SetCursorPos(ImVec2(20, 16));
        ImGui::BeginChild("##form", ImVec2(float(SettingsView::FormWidth), 0));
        settings.draw();
        ImGui::EndChild();
    };
    for (int i = 0; i < 10; ++i) window->frame();
    settings.changeScreenshotFolder();
    for (int i = 0; i < 20; ++i) window->frame();
    EXPECT_TRUE(settings.folderPanel().isOpen());
    EXPECT_TRUE(window->screenshot((veloran::test::screensFolder() / "settings-folder-panel.png").string()));
    settings.folderPanel().cancel();
    window->draw = nullptr;
}
