// The built and the installed program as users run them under Xvfb, driven through the control
// table by tests/support/ProgramDriver: its screens, links handed to the running instance through
// the desktop's handler, the error screen without a data root, the settings window opened from
// the menu, and quitting on SIGTERM with a change made from outside (a MIDI controller) kept on
// disk. The screens land in <build>/screens with contact sheets.
#include <gtest/gtest.h>

#include <stb/stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/midi/JackMidi.h"
#include "platform/midi/ofxMidi.h"
#include "tests/app/shell/PortalTestSupport.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/engine/midi/MidiTestSupport.h"
#include "tests/support/ContactSheet.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/ProgramDriver.h"
#include "tests/support/Screens.h"
#include "tests/support/https/HttpsTestServer.h"

namespace fs = std::filesystem;
using namespace veloran::test;

namespace {

fs::path screens() { return screensFolder(); }

// The sheet of every shell screen written so far (each program test refreshes it).
void refreshContactSheet() { shelltest::refreshShellContactSheet(); }

}  // namespace

// Skips the test where the driver's tools are not installed.
#define SKIP_WITHOUT_DRIVER()                                                            \
    do {                                                                                 \
        if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) \
            GTEST_SKIP() << missing;                                                     \
    } while (false)

TEST(ShellProgramTest, ShowsTheStartUpScreenThenTheEditorAndInstalledTakesLinksFromTheDesktop) {
    SKIP_WITHOUT_DRIVER();
    for (const char* tool : {"desktop-file-validate", "xdg-mime", "xdg-open"})
        if (!hasTool(tool)) GTEST_SKIP() << tool << " is missing: run scripts/install-deps.sh";
    const fs::path root = testRoot(), log = root / "install.log";
    const fs::path prefix = root / "prefix";
    // Installed into a temporary prefix: real files, the desktop file valid and registered.
    ASSERT_EQ(run({"cmake", "--install", buildDir().string(), "--prefix", prefix.string()}, {}, log, 120), 0)
        << readFile(log);
    const fs::path desktop = prefix / "share/applications/veloran.desktop";
    ASSERT_TRUE(fs::is_regular_file(desktop));
    EXPECT_TRUE(fs::is_regular_file(prefix / "share/icons/hicolor/scalable/apps/veloran.svg"));
    EXPECT_FALSE(fs::is_symlink(prefix / "lib/veloran/data/shaders"));
    EXPECT_EQ(run({"desktop-file-validate", desktop.string()}, {}, log), 0) << readFile(log);
    const Environment desktopEnv = {{"PATH", (prefix / "bin").string() + ":" + std::getenv("PATH")},
                                    {"XDG_DATA_DIRS", (prefix / "share").string() + ":/usr/share"}};
    const fs::path query = root / "query.txt";
    EXPECT_EQ(run({"xdg-mime", "query", "default", "x-scheme-handler/veloran"}, desktopEnv, query), 0);
    EXPECT_NE(readFile(query).find("veloran.desktop"), std::string::npos) << readFile(query);

    // The installed program, with the community service on this machine.
    testnet::trustTestAuthority();
    testnet::HttpsTestServer community;
    community.on("GET", "/api/strands/shared/abc123", [](const testnet::Request&) {
        return testnet::Reply(404, R"({"error":"unknown"})");
    });
    const fs::path startup = screens() / "startup-screen.png", editor = screens() / "editor-empty.png";
    ProgramDriver::Options options;
    options.program = prefix / "bin/veloran";
    options.environment = desktopEnv;
    options.environment["VELORAN_COMMUNITY_URL"] = community.baseUrl();
    options.environment["VLR_UI_STARTUP_SCREENSHOT"] = startup.string();
    options.environment["VLR_UI_SCREENSHOT"] = editor.string();
    options.environment["SSL_CERT_FILE"] = std::getenv("SSL_CERT_FILE");
    ProgramDriver program(options);
    ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
    EXPECT_TRUE(program.waitFor("canvas", 90)) << program.log();
    EXPECT_TRUE(until([&] { return fs::exists(editor); }, 30));
    EXPECT_TRUE(fs::exists(startup));

    // A link opened by the desktop reaches the running instance, which fetches that strand.
    const Environment& env = program.environment();
    EXPECT_EQ(run({"xdg-open", "veloran://strands/abc123"}, env, log), 0) << readFile(log);
    EXPECT_TRUE(until([&] { return community.requestsTo("/api/strands/shared/abc123").size() == 1; }, 30))
        << program.log();
    // The service does not know it: the window says the strand could not be opened, and why.
    EXPECT_TRUE(program.waitUntil([&] {
        const auto toast = program.control("toast-message");
        return toast && toast->text.starts_with("Could not open the shared strand: ");
    }, 30)) << program.log();
    // Hostile links make no request at all.
    for (const char* hostile : {"veloran://strands/..%2F..%2Fapi%2Fstrands%2Ffeed", "veloran://strands/a%3Fb=c",
                                "veloran://other/abc123"})
        EXPECT_EQ(run({(prefix / "bin/veloran").string(), hostile}, env, log), 0) << hostile;
    // A stopped instance answers nothing: a later launch says so within a few seconds, exits 1 and
    // hands nothing over (running again, the instance fetches nothing more).
    kill(program.pid(), SIGSTOP);
    const fs::path stoppedLog = root / "stopped.log";
    const auto launched = std::chrono::steady_clock::now();
    EXPECT_EQ(run({(prefix / "bin/veloran").string(), "veloran://strands/abc123"}, env, stoppedLog, 20), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - launched, std::chrono::seconds(5));
    EXPECT_NE(readFile(stoppedLog).find("Veloran is running but not responding"), std::string::npos)
        << readFile(stoppedLog);
    kill(program.pid(), SIGCONT);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(community.requests().size(), 1u);
    EXPECT_NE(readFile(log).find("handed over"), std::string::npos);

    EXPECT_EQ(program.terminate(), 0) << program.log();
    EXPECT_NE(program.log().find("Veloran: engine stopped"), std::string::npos);
    // The socket goes with the instance.
    EXPECT_FALSE(fs::exists(program.folder() / "runtime/veloran.sock"));
    refreshContactSheet();
}

TEST(ShellProgramTest, WithoutADataRootShowsTheErrorScreenAndQuitsWithoutWaiting) {
    SKIP_WITHOUT_DRIVER();
    const fs::path bare = testRoot() / "bare", shot = screens() / "engine-error.png";
    fs::create_directories(bare);
    fs::copy_file(buildDir() / "app/veloran", bare / "veloran");
    ProgramDriver program({.program = bare / "veloran", .environment = {{"VLR_UI_SCREENSHOT", shot.string()}}});
    ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
    EXPECT_TRUE(program.waitFor("engine-error-title", 60)) << program.log();
    EXPECT_TRUE(until([&] { return fs::exists(shot); }, 30));
    EXPECT_TRUE(program.shows("engine-error-message"));
    // It says what failed and where: the data folder it looked for beside the program.
    const auto reason = program.control("engine-error-reason");
    ASSERT_TRUE(reason) << program.log();
    EXPECT_NE(reason->text.find("The data folder " + (bare / "data").string() + "/ is missing"), std::string::npos)
        << reason->text;
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(program.terminate(10), 0) << program.log();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));

    refreshContactSheet();
}

// The mean of a picture's red, green and blue, 0 to 255; -1 when it cannot be read.
static double meanBrightness(const fs::path& picture) {
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(picture.c_str(), &w, &h, &channels, 3);
    if (!pixels) return -1;
    double sum = 0;
    for (size_t i = 0; i < size_t(w) * h * 3; ++i) sum += pixels[i];
    stbi_image_free(pixels);
    return sum / (double(w) * h * 3);
}

TEST(ShellProgramTest, ADesktopThatPrefersLightShowsTheLightPaletteFromTheStartUpScreenOn) {
    SKIP_WITHOUT_DRIVER();
    if (!hasTool("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is missing: run scripts/install-deps.sh";
    const portaltest::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    const portaltest::FakePortal portal(bus.address(), {"Read"}, portaltest::readValue(2));
    ASSERT_TRUE(portal.ready());
    const fs::path startup = screens() / "startup-screen-light.png", editor = screens() / "editor-light.png";
    ProgramDriver program({.environment = {{"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                                           {"VLR_UI_STARTUP_SCREENSHOT", startup.string()},
                                           {"VLR_UI_SCREENSHOT", editor.string()}}});
    ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
    EXPECT_TRUE(program.waitFor("canvas", 90)) << program.log();
    EXPECT_TRUE(until([&] { return fs::exists(editor); }, 30));
    EXPECT_GE(portal.reads(), 1);
    // Daylight's white background from the first picture on; the dark palettes stay far below.
    EXPECT_GT(meanBrightness(startup), 200);
    EXPECT_GT(meanBrightness(editor), 150);
    EXPECT_EQ(program.terminate(), 0) << program.log();
    refreshContactSheet();
}

TEST(ShellProgramTest, KeysTypedInTheSettingsWindowLeaveTheEditorAloneAndSaveAsHasItsOwnKey) {
    SKIP_WITHOUT_DRIVER();
    const fs::path settingsShot = screens() / "settings-window.png";
    fs::remove(settingsShot);
    ProgramDriver program({.environment = {{"VLR_UI_SETTINGS_SCREENSHOT", settingsShot.string()}}});
    ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
    ASSERT_TRUE(program.waitFor("canvas", 90)) << program.log();
    // Ctrl+, opens the settings window.
    ASSERT_TRUE(program.key("ctrl+comma"));
    ASSERT_TRUE(program.waitFor("settings-resolution", 20)) << program.log();
    EXPECT_TRUE(until([&] { return fs::exists(settingsShot); }, 10));
    // The editor's keys typed there do nothing to the editor: no stage mode, nothing deleted.
    ASSERT_TRUE(program.key("ctrl+shift+s", "settings"));
    ASSERT_TRUE(program.key("Delete", "settings"));
    ASSERT_TRUE(program.key("Escape", "settings"));
    ASSERT_TRUE(program.settle());
    EXPECT_FALSE(program.shows("stage"));
    EXPECT_TRUE(program.shows("canvas"));
    // Alt+Ctrl+S, the key the File menu shows for Save As, opens the save panel; Escape closes it.
    ASSERT_TRUE(program.key("ctrl+alt+s"));
    const auto saveTitle = program.waitFor("fileDialog.title", 20);
    ASSERT_TRUE(saveTitle) << program.log();
    EXPECT_TRUE(program.shows("fileDialog.name"));
    ASSERT_TRUE(program.key("Escape"));
    EXPECT_TRUE(program.waitForGone("fileDialog.title", 20)) << program.log();
    // The stage mode's keys in the main window switch to stage mode.
    ASSERT_TRUE(program.key("ctrl+shift+s"));
    EXPECT_TRUE(program.waitFor("stage", 20)) << program.log();
    EXPECT_FALSE(program.shows("fileDialog.title"));

    // Ctrl+Q quits like the menu's Quit: the engine stopped once, exit 0.
    EXPECT_EQ(program.quit(), 0) << program.log();
    const std::string output = program.log();
    const size_t stopped = output.find("Veloran: engine stopped");
    EXPECT_NE(stopped, std::string::npos) << output;
    EXPECT_EQ(output.find("Veloran: engine stopped", stopped + 1), std::string::npos);
    refreshContactSheet();
}

// The settings window opened from the menu bar, the screenshot format chosen there by clicks and
// the advance fade by a drag, both found in the stored defaults after Quit; a workspace saved
// under a typed name. A picture of each step is on driver-contact-sheet.png.
TEST(ShellProgramTest, SettingsChosenByClicksAndADragAreKeptAndATypedNameSavesTheWorkspace) {
    SKIP_WITHOUT_DRIVER();
    ProgramDriver program;
    ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
    ASSERT_TRUE(program.waitFor("canvas", 90)) << program.log();
    std::vector<fs::path> steps;
    const auto capture = [&](const std::string& name, const std::string& window) {
        steps.push_back(screens() / ("driver-" + std::to_string(steps.size() + 1) + "-" + name + ".png"));
        EXPECT_TRUE(program.capture(steps.back(), window)) << name;
    };
    // The welcome screen of a first launch goes first.
    ASSERT_TRUE(program.waitFor("welcome-scrim"));
    ASSERT_TRUE(program.key("Escape"));
    ASSERT_TRUE(program.waitForGone("welcome-scrim"));
    capture("editor", "main");

    ASSERT_TRUE(program.click("menu-Veloran"));
    ASSERT_TRUE(program.waitFor("menu-Settings...")) << program.log();
    capture("menu", "main");
    ASSERT_TRUE(program.click("menu-Settings..."));
    ASSERT_TRUE(program.waitForText("settings-screenshot-format", "PNG")) << program.log();
    capture("settings", "settings");

    ASSERT_TRUE(program.click("settings-screenshot-format"));
    ASSERT_TRUE(program.waitFor("settings-screenshot-format-jpeg"));
    capture("formats", "settings");
    ASSERT_TRUE(program.clickText("JPEG"));
    ASSERT_TRUE(program.waitForText("settings-screenshot-format", "JPEG")) << program.log();
    // The fade slider dragged to its far end.
    const auto fade = program.waitFor("settings-fade");
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->text, "0.3s");
    ASSERT_TRUE(program.drag("settings-fade", ui::Vec2{fade->rect.maxX() + 20, fade->rect.center().y}));
    EXPECT_TRUE(program.waitForText("settings-fade", "2.0s")) << program.control("settings-fade")->text;
    capture("jpeg-and-fade", "settings");

    // A workspace saved under a name typed in the save panel.
    ASSERT_TRUE(program.click("menu-File"));
    ASSERT_TRUE(program.click("menu-Save As..."));
    ASSERT_TRUE(program.click("fileDialog.name"));
    ASSERT_TRUE(program.replaceText("fileDialog.name", "Driven.json")) << program.control("fileDialog.name")->text;
    capture("save-panel", "main");
    ASSERT_TRUE(program.key("Return"));
    EXPECT_TRUE(until([&] { return fs::exists(program.home() / "Driven.json"); }, 10)) << program.log();

    EXPECT_EQ(program.quit(), 0) << program.log();
    const fs::path defaults = program.configHome() / "veloran/defaults.json";
    const auto stored = nlohmann::json::parse(readFile(defaults), nullptr, false);
    ASSERT_TRUE(stored.is_object()) << readFile(defaults);
    EXPECT_EQ(stored.value("veloran.screenshotFormat", ""), "jpeg") << stored.dump(2);
    EXPECT_DOUBLE_EQ(stored.value("outputWindowFadeDuration", 0.0), 2.0) << stored.dump(2);
    writeContactSheet(steps, screens() / "driver-contact-sheet.png");
}

// The number under which the settings window lists the MIDI source as the program opened it, or
// -1 while it lists none.
namespace {
int shownSourceNumber(const ProgramDriver& program, const std::string& name) {
    const std::string prefix = "settings-device-";
    for (const auto& control : program.controls())
        if (control.id.rfind(prefix, 0) == 0 && control.text == name) return std::stoi(control.id.substr(prefix.size()));
    return -1;
}
}  // namespace

TEST(ShellProgramTest, SigtermAfterAControllerMovedAParameterExitsZeroWithTheChangeOnDisk) {
    SKIP_WITHOUT_DRIVER();
    ASSERT_TRUE(miditest::waitForJack()) << "no JACK server answers: start one with `jackd --no-realtime -d dummy` "
                                            "(scripts/test.sh does)";
    // A controller of the test's own on the run's JACK server.
    miditest::JackSender knob("knob");
    // The program numbers the MIDI sources in the server's order when it opens them, and a binding
    // names the number. The knob's number is its place in the list now; a port of another process
    // that comes or goes before the program opens the knob shifts it, and then the program is
    // started again with the number of the moment.
    const auto predictedNumber = [&] {
        const auto sources = ofxMidi::JackMidiClient("veloran-test-probe", ofxMidi::JackMidiClient::Port::none).sources();
        const auto listed = std::find(sources.begin(), sources.end(), knob.fullName());
        return listed == sources.end() ? -1 : int(listed - sources.begin());
    };

    // A fresh session whose saved graph holds a Feedback node with its "Feedback Alpha" bound to
    // control change 21 of the knob.
    const fs::path settingsShot = screens() / "settings-midi.png";
    fs::remove(settingsShot);
    ProgramDriver program({.environment = {{"VLR_MIDI_API", "jack"}, {"VLR_UI_SETTINGS_SCREENSHOT", settingsShot.string()}}});
    const fs::path config = program.dataHome() / "veloran/config.json";

    std::string descriptor;
    bool started = false;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        const int number = predictedNumber();
        ASSERT_GE(number, 0) << knob.fullName() << " is not among the server's MIDI sources";
        descriptor = std::to_string(number) + ":" + knob.fullName() + ":176:1:21:$";
        for (const fs::path& folder : {program.dataHome(), program.configHome()}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        fs::create_directories(config.parent_path());
        const nlohmann::json alpha = {
            {"name", "Feedback Alpha"}, {"paramId", "feedback-alpha"}, {"midiDescriptor", descriptor}, {"value", 0.25}};
        const nlohmann::json saved = {
            {"shaders",
             {{"feedback-node",
               {{"shaderType", 7}, {"shaderId", "feedback-node"}, {"x", 40}, {"y", 40},
                {"param", {{"Feedback Alpha", alpha}}}, {"osc", nlohmann::json::object()}}}}},
            {"midi", {{"feedback-alpha", descriptor}}}};
        { std::ofstream(config) << saved.dump(2); }

        ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
        ASSERT_TRUE(program.waitFor("canvas", 90)) << program.log();
        // The saved binding is in place once the graph has loaded.
        EXPECT_NE(program.log().find("Saving Feedback Alpha for " + descriptor), std::string::npos) << program.log();
        // Once the program has listed the server's MIDI sources (and opened them), the settings window
        // lists the knob as an open device, under the number the program gave it.
        ASSERT_TRUE(until([&] { return program.log().find(": " + knob.fullName() + "\n") != std::string::npos; }, 30))
            << "the program listed no input for " << knob.fullName() << "\n" << program.log();
        ASSERT_TRUE(program.key("ctrl+comma"));
        int shown = -1;
        const bool listed = program.waitUntil([&] { return (shown = shownSourceNumber(program, knob.fullName())) >= 0; }, 30);
        if (listed && shown == number) {
            started = true;
            break;
        }
        EXPECT_EQ(program.terminate(), 0) << program.log();
        ASSERT_TRUE(listed) << "the settings list no input for " << knob.fullName() << "\n" << program.log();
    }
    ASSERT_TRUE(started) << "the knob's number kept changing";

    // The binding shows as an assignment.
    const auto assignment = program.waitFor("settings-assignment-feedback-alpha", 20);
    ASSERT_TRUE(assignment) << program.log();
    EXPECT_EQ(assignment->text, "Feedback / Feedback Alpha");
    const auto descriptorRow = program.control("settings-assignment-descriptor-feedback-alpha");
    ASSERT_TRUE(descriptorRow);
    EXPECT_EQ(descriptorRow->text, "CC 21 on " + knob.fullName());
    const auto device = program.control("settings-device-" + std::to_string(shownSourceNumber(program, knob.fullName())));
    ASSERT_TRUE(device);
    EXPECT_TRUE(device->selected) << "the knob's input is open";
    EXPECT_TRUE(until([&] { return fs::exists(settingsShot); }, 10));

    // The knob turned all the way up once the program's input is connected to it, with the node
    // selected so that the inspector shows the value; sent again until the value shows (a loaded
    // machine may leave a JACK cycle out, and smoothing takes its time); then SIGTERM.
    ASSERT_TRUE(knob.waitForConnection(30)) << "no input of the program connected to " << knob.fullName() << "\n"
                                            << program.log();
    ASSERT_TRUE(program.key("ctrl+a")) << program.log();  // the one node selected (the settings cover the canvas)
    const bool moved = program.waitUntil(
        [&] {
            knob.send({0xB0, 21, 127});
            const auto value = program.control("param-value-feedback-alpha");
            return value && value->text == "1.00";
        },
        60);
    ASSERT_TRUE(moved) << "the inspector never showed the knob's value\n" << program.log();
    EXPECT_EQ(program.terminate(), 0) << program.log();

    std::ifstream in(config);
    const auto onDisk = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(onDisk.is_object()) << readFile(config);
    const auto stored = onDisk.value("/shaders/feedback-node/param/Feedback Alpha"_json_pointer, nlohmann::json());
    ASSERT_TRUE(stored.is_object()) << onDisk.dump(2);
    EXPECT_DOUBLE_EQ(stored.value("value", 0.0), 1.0) << program.log();
    EXPECT_EQ(stored.value("midiDescriptor", ""), descriptor);
    refreshContactSheet();
}

// The first launch also finds a defaults.json holding a value nested 100,000 levels deep (which
// once crashed every start): it is kept aside, and the program starts with the defaults.
// A new user's first launch: nothing is wrong, so nothing in the program's output reads as an error
// (no bookmark of a configuration that does not exist yet, no JSON parse of a missing file).
TEST(ShellProgramTest, AFirstLaunchWritesNoErrorLine) {
    SKIP_WITHOUT_DRIVER();
    ProgramDriver program;
    ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
    ASSERT_TRUE(program.waitUntil([&] { return program.shows("canvas") && program.shows("welcome-scrim"); }, 90))
        << program.log();
    ASSERT_EQ(program.quit(), 0) << program.log();
    std::istringstream lines(program.log());
    for (std::string line; std::getline(lines, line);) {
        std::string lower = line;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        for (const char* sign : {"[error]", "[fatal", "[warning]", "failed", "could not", "cannot"})
            EXPECT_EQ(lower.find(sign), std::string::npos) << line;
    }
}

TEST(ShellProgramTest, TheWelcomeScreenAtLaunchGoesWithEscapeAndStaysAwayOnceItsCheckboxIsOff) {
    SKIP_WITHOUT_DRIVER();
    ProgramDriver program;
    const fs::path defaults = program.configHome() / "veloran/defaults.json";
    fs::create_directories(defaults.parent_path());
    std::ofstream(defaults) << R"({"veloran_welcome_enabled": true, "stageStripOrder": )" << std::string(100000, '[')
                            << std::string(100000, ']') << "}";

    // A first launch comes up with the welcome screen over the editor, its template tiles named.
    ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
    ASSERT_TRUE(program.waitUntil([&] { return program.shows("canvas") && program.shows("welcome-scrim"); }, 90))
        << program.log();
    bool keptAside = false;
    for (const auto& entry : fs::directory_iterator(defaults.parent_path()))
        keptAside |= entry.path().filename().string().rfind("defaults.json.unreadable-", 0) == 0;
    EXPECT_TRUE(keptAside);
    EXPECT_NE(program.log().find("nested deeper than"), std::string::npos) << program.log();
    ASSERT_TRUE(program.waitUntil([&] {
        const auto all = program.controls();
        return std::any_of(all.begin(), all.end(), [](const ui::ControlRecord& c) {
            return c.id.starts_with("welcome.template.") && c.id == "welcome.template." + c.text && !c.text.empty();
        });
    })) << "no template tile in the control table";
    // "Always show at launch" off, then Escape: typed in the main window, it reaches the screen.
    ASSERT_TRUE(program.click("welcome.launchCheckbox"));
    ASSERT_TRUE(program.settle());
    EXPECT_TRUE(program.shows("welcome-scrim")) << "the checkbox leaves the screen up";
    ASSERT_TRUE(program.key("Escape"));
    EXPECT_TRUE(program.waitForGone("welcome-scrim", 20)) << program.log();
    EXPECT_TRUE(program.shows("canvas"));
    ASSERT_EQ(program.quit(), 0) << program.log();

    // The next launch comes up without it.
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitFor("canvas", 90)) << program.log();
    EXPECT_FALSE(program.waitFor("welcome-scrim", 1.5));
    EXPECT_EQ(program.terminate(), 0) << program.log();
}

// The action bar's "Capture screenshot" of a node seen only on a small card (drawn reduced) while
// every engine tick takes 2 s, as on a 200-node graph on two cores: the capture waits for the
// engine to draw the whole picture, however long its ticks take, and saves it.
TEST(ShellProgramTest, TheActionBarsScreenshotWaitsForASlowEngineToDrawTheWholePicture) {
    SKIP_WITHOUT_DRIVER();
    const fs::path folder = testRoot() / "slow-screenshot", slow = folder / "slow-now", shots = folder / "shots";
    fs::create_directories(shots);
    ProgramDriver program({.program = buildDir() / "tests/veloran_engine_hang",
                           .folder = folder,
                           .environment = {{"VLR_TEST_SLOW_ENGINE", slow.string()}}});
    // A generator feeding HSB (drawn reduced while seen small), far apart, so that zoom to fit
    // shows both as small cards; the sidebar's cards as stills.
    const fs::path config = program.dataHome() / "veloran/config.json";
    fs::create_directories(config.parent_path());
    const nlohmann::json saved = {
        {"sources", {{"gen-1", {{"videoSourceType", 4}, {"shaderSourceType", 12}, {"id", "gen-1"}, {"x", -2500}, {"y", 0}}}}},
        {"shaders", {{"eff-1", {{"shaderType", 1}, {"shaderId", "eff-1"}, {"x", 2500}, {"y", 0}}}}},
        {"connections",
         {{"c-1", {{"id", "c-1"}, {"type", 1}, {"start", "gen-1"}, {"end", "eff-1"}, {"outputSlot", 0}, {"inputSlot", 0}}}}}};
    std::ofstream(config) << saved.dump(2);
    fs::create_directories(program.configHome() / "veloran");
    std::ofstream(program.configHome() / "veloran/defaults.json")
        << nlohmann::json{{"veloran_welcome_enabled", false},
                          {"veloran_help_autostarted", true},
                          {"sidebarLivePreview", false},
                          {"veloran.screenshotFolderBookmark", fs::canonical(shots).string()}}
               .dump();

    ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
    ASSERT_TRUE(program.waitFor("node-picture-eff-1", 90)) << program.log();
    // Written whole before the hook sees the file.
    std::ofstream(folder / "slow-next") << "2000";
    fs::rename(folder / "slow-next", slow);
    ASSERT_TRUE(until([&] { return program.log().find("every engine tick is slow") != std::string::npos; }, 60))
        << program.log();
    // Clicked as a tick's pause begins: the look the capture asks for is drawn for 2 s later, as
    // in a tick of a large graph that planned its passes just before the click.
    const auto button = program.waitForStill("action-bar-screenshot");
    ASSERT_TRUE(button && program.settle());
    const auto pauses = [&] {
        const std::string log = program.log();
        size_t count = 0;
        for (size_t at = log.find("a slow tick pauses"); at != std::string::npos; at = log.find("a slow tick pauses", at + 1))
            ++count;
        return count;
    };
    const size_t before = pauses();
    ASSERT_TRUE(until([&] { return pauses() > before; }, 30)) << program.log();
    ASSERT_TRUE(program.clickAt(button->window, button->rect.center())) << program.log();
    const std::string told = program.textOnceShown("toast-message");
    EXPECT_EQ(told.rfind("Screenshot saved to shots as veloran_", 0), 0u) << told;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(shots)) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    int width = 0, height = 0, channels = 0;
    ASSERT_TRUE(stbi_info(files[0].c_str(), &width, &height, &channels)) << files[0];
    const auto card = program.control("node-picture-eff-1");
    ASSERT_TRUE(card);
    EXPECT_GT(width, 2 * card->rect.w) << "the picture drawn for the card, not the whole one";
    EXPECT_EQ(program.terminate(), 0) << program.log();
}

// A capture's pixels (RGB, one pixel a point).
struct Capture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    explicit Capture(const fs::path& picture) {
        int channels = 0;
        if (unsigned char* pixels = stbi_load(picture.c_str(), &w, &h, &channels, 3)) {
            rgb.assign(pixels, pixels + size_t(w) * h * 3);
            stbi_image_free(pixels);
        }
    }
    // The share of the rectangle's pixels that are near white.
    double whiteShare(const ui::Rect& r) const {
        size_t white = 0, all = 0;
        for (int y = std::max(0, int(r.y)); y < std::min(h, int(r.maxY())); ++y)
            for (int x = std::max(0, int(r.x)); x < std::min(w, int(r.maxX())); ++x, ++all) {
                const unsigned char* p = &rgb[(size_t(y) * w + x) * 3];
                white += p[0] > 200 && p[1] > 200 && p[2] > 200;
            }
        return all ? double(white) / double(all) : -1;
    }
    // The rectangle as a texture of the test's own GL context.
    std::shared_ptr<ofTexture> texture(const ui::Rect& r) const {
        const int x0 = std::clamp(int(r.x), 0, w - 1), y0 = std::clamp(int(r.y), 0, h - 1);
        const int cw = std::clamp(int(r.w), 1, w - x0), ch = std::clamp(int(r.h), 1, h - y0);
        ofPixels pixels;
        pixels.allocate(size_t(cw), size_t(ch), 4);
        for (int y = 0; y < ch; ++y)
            for (int x = 0; x < cw; ++x) {
                const unsigned char* p = &rgb[(size_t(y0 + y) * w + x0 + x) * 3];
                pixels.setColor(size_t(x), size_t(y), ofColor(p[0], p[1], p[2], 255));
            }
        auto made = std::make_shared<ofTexture>();
        made->allocate(pixels);
        made->loadData(pixels);
        return made;
    }
};

// A picture with transparency for an image source: a disc shading from dark blue to yellow with a
// soft edge and a red band at half opacity, over transparent pixels that carry white.
void writeTransparentPicture(const fs::path& file) {
    constexpr int W = 640, H = 360;
    std::vector<unsigned char> pixels(size_t(W) * H * 4);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            unsigned char* p = &pixels[(size_t(y) * W + x) * 4];
            const double d = std::hypot(x - 320.0, y - 160.0), t = x / double(W - 1);
            const double disc = std::clamp((130.0 - d) / 12.0, 0.0, 1.0);
            p[0] = p[1] = p[2] = 255, p[3] = 0;
            if (disc > 0) {
                p[0] = (unsigned char)(30 + 225 * t), p[1] = (unsigned char)(40 + 180 * t), p[2] = (unsigned char)(160 * (1 - t));
                p[3] = (unsigned char)std::lround(255 * disc);
            } else if (y >= 300 && y < 340) {
                p[0] = 230, p[1] = 40, p[2] = 40, p[3] = 128;
            }
        }
    stbi_write_png(file.c_str(), W, H, 4, pixels.data(), W * 4);
}

// Pictures with transparency on their cards, in the inspector and on their stage strips, in both
// appearances: a new Text source (white text, no background) shows its text over a dark ground
// (its transparent pixels carried the text's colour and the pictures are drawn opaque: a white
// sheet), and so do an icon, an image with transparent parts and a luma mask cut out of it. The
// pieces are on transparent-pictures-contact-sheet.png.
TEST(ShellProgramTest, PicturesWithTransparencyShowOverADarkGroundOnCardsInTheInspectorAndOnStrips) {
    SKIP_WITHOUT_DRIVER();
    if (!hasTool("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is missing: run scripts/install-deps.sh";
    ASSERT_TRUE(glTestWindow()) << "no display for the contact sheet";
    const std::vector<std::pair<std::string, std::string>> nodes = {
        {"text-source", "Text"}, {"icon-source", "Icon"}, {"image-source", "Image"}, {"mask-node", "Luma Mask"}};
    ContactSheet sheet(int(nodes.size()) * 2, 3, 2, 240, 135);
    // One display and session bus for both runs; the desktop's portal prefers dark (1), then light (2).
    const portaltest::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    ProgramDriver program({.environment = {{"DBUS_SESSION_BUS_ADDRESS", bus.address()}}});
    for (const bool light : {false, true}) {
        const std::string look = light ? "light" : "dark";
        SCOPED_TRACE(look);
        const portaltest::FakePortal portal(bus.address(), {"Read"}, portaltest::readValue(light ? 2 : 1));
        ASSERT_TRUE(portal.ready());
        fs::create_directories(program.configHome() / "veloran");
        std::ofstream(program.configHome() / "veloran/defaults.json")
            << R"({"veloran_welcome_enabled": false, "veloran_help_autostarted": true, "veloran_help_completed": true})";
        fs::create_directories(program.dataHome() / "veloran");
        const fs::path picture = program.folder() / "transparent.png";
        writeTransparentPicture(picture);
        const nlohmann::json config = {
            {"sources",
             {{"text-source", {{"videoSourceType", 5}, {"id", "text-source"}, {"sourceName", "Text"}, {"text", "Veloran"},
                               {"fontSize", 120}, {"x", 40}, {"y", 40}}},
              {"icon-source", {{"videoSourceType", 3}, {"id", "icon-source"}, {"sourceName", "Icon"},
                               {"settings", nlohmann::json::object()}, {"x", 480}, {"y", 40}}},
              {"image-source", {{"videoSourceType", 2}, {"id", "image-source"}, {"sourceName", "Image"},
                                {"path", picture.string()}, {"x", 40}, {"y", 320}}}}},
            {"shaders",
             {{"mask-node", {{"shaderType", 41}, {"shaderId", "mask-node"}, {"x", 480}, {"y", 320},
                             {"param", nlohmann::json::object()}, {"osc", nlohmann::json::object()}}}}},
            {"connections",
             {{"mask-cable", {{"id", "mask-cable"}, {"start", "image-source"}, {"end", "mask-node"}, {"inputSlot", 0},
                              {"outputSlot", 0}, {"type", 1}}}}}};
        std::ofstream(program.dataHome() / "veloran/config.json") << config.dump(2);
        ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
        ASSERT_TRUE(program.waitFor("canvas", 90)) << program.log();

        // Each node selected in turn (Ctrl+Tab): its card and the inspector's picture, the cards
        // fitted into the canvas beside the inspector first.
        std::string id;
        for (size_t turn = 0; turn < nodes.size(); ++turn) {
            ASSERT_TRUE(program.key("ctrl+Tab"));
            const std::string previous = id;
            std::string name;
            ASSERT_TRUE(program.waitUntil([&] {
                const auto shown = program.control("inspector-node-name");
                if (!shown) return false;
                for (const auto& [nodeId, nodeName] : nodes)
                    if (nodeName == shown->text) id = nodeId, name = nodeName;
                const auto card = program.control("node-picture-" + id);
                return id != previous && card && card->selected && program.shows("inspector-preview");
            }, 90)) << "turn " << turn << ": the inspector shows " << (program.shows("inspector-node-name") ? program.control("inspector-node-name")->text : "nothing")
                    << ", its card " << (program.shows("node-picture-" + id) ? (program.control("node-picture-" + id)->selected ? "with" : "without") : "not shown")
                    << " a picture\n" << program.log();
            if (turn == 0) {
                ASSERT_TRUE(program.waitForStill("inspector-preview"));
                ASSERT_TRUE(program.waitForStill("canvas"));
                ASSERT_TRUE(program.click("action-bar-zoom-fit"));
                ASSERT_TRUE(program.waitUntil([&] {
                    const auto canvas = program.control("canvas");
                    for (const auto& node : nodes) {
                        const auto card = program.control("node-picture-" + node.first);
                        if (!canvas || !card || card->rect.x < canvas->rect.x || card->rect.maxX() > canvas->rect.maxX())
                            return false;
                    }
                    return true;
                })) << "the cards are not all in the canvas";
            }
            const auto card = program.waitForStill("node-picture-" + id);
            const auto inspector = program.waitForStill("inspector-preview");
            ASSERT_TRUE(card && inspector);
            const fs::path editor = screens() / ("transparent-" + id + "-" + look + ".png");
            ASSERT_TRUE(program.capture(editor));
            const Capture shot(editor);
            const int cell = int(std::find(nodes.begin(), nodes.end(), std::pair{id, name}) - nodes.begin()) * 2 + light;
            sheet.place(cell, 0, *shot.texture(card->rect));
            sheet.place(cell, 1, *shot.texture(inspector->rect));
            sheet.label(cell, name + " (" + look + "): card, inspector, strip");
            // The text covers a small part of its picture; the rest is dark.
            if (id == "text-source")
                for (const auto& [what, rect] : {std::pair{"card", card->rect}, std::pair{"inspector", inspector->rect}}) {
                    EXPECT_LT(shot.whiteShare(rect), 0.3) << what << ": a white sheet";
                    EXPECT_GT(shot.whiteShare(rect), 0.005) << what << ": no text";
                }
        }

        // The stage's strips.
        ASSERT_TRUE(program.key("ctrl+shift+s"));
        ASSERT_TRUE(program.waitUntil([&] {
            for (const auto& node : nodes) {
                const auto strip = program.control("strip-thumbnail-" + node.first);
                if (!strip || !strip->selected) return false;
            }
            return true;
        })) << program.log();
        const auto textStrip = program.waitForStill("strip-thumbnail-text-source");
        ASSERT_TRUE(textStrip);
        const fs::path stage = screens() / ("transparent-stage-" + look + ".png");
        ASSERT_TRUE(program.capture(stage));
        const Capture shot(stage);
        EXPECT_LT(shot.whiteShare(textStrip->rect), 0.3) << "strip: a white sheet";
        for (size_t i = 0; i < nodes.size(); ++i)
            if (const auto strip = program.control("strip-thumbnail-" + nodes[i].first))
                sheet.place(int(i) * 2 + light, 2, *shot.texture(strip->rect));
        EXPECT_EQ(program.terminate(), 0) << program.log();
    }
    sheet.save((screens() / "transparent-pictures-contact-sheet.png").string());
    refreshContactSheet();
}

// The program's own MIDI ports (its probes', inputs' and outputs' on a JACK server) are never
// offered as ports to connect to: not in the log's lists of the ports available, not among the
// settings window's devices; a controller of the test's own is.
TEST(ShellProgramTest, TheProgramsOwnMidiPortsAreNeverListedAsPortsToConnectTo) {
    SKIP_WITHOUT_DRIVER();
    ASSERT_TRUE(miditest::waitForJack()) << "no JACK server answers: start one with `jackd --no-realtime -d dummy` "
                                            "(scripts/test.sh does)";
    miditest::JackSender knob("knob");
    ProgramDriver program({.environment = {{"VLR_MIDI_API", "jack"}}});
    ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
    ASSERT_TRUE(program.waitFor("canvas", 90)) << program.log();
    ASSERT_TRUE(program.key("ctrl+comma"));
    ASSERT_TRUE(program.waitUntil([&] {
        for (const auto& c : program.controls())
            if (c.id.rfind("settings-device-", 0) == 0 && c.text == knob.fullName()) return true;
        return false;
    })) << knob.fullName() << " is not among the devices\n" << program.log();
    for (const auto& c : program.controls()) {
        if (c.id.rfind("settings-device-", 0) == 0) {
            EXPECT_FALSE(ofxMidi::isOwnPort(c.text)) << c.text;
        }
    }
    // The lists in the log: "ofxMidi: <number>: <port>" under "<n> input ports available".
    const std::string log = program.log();
    std::istringstream lines(log);
    const std::regex listed(R"(ofxMidi: [0-9]+: (.*)$)");
    bool knobListed = false;
    for (std::string line; std::getline(lines, line);) {
        std::smatch port;
        if (!std::regex_search(line, port, listed)) continue;
        EXPECT_FALSE(ofxMidi::isOwnPort(port[1])) << line;
        knobListed = knobListed || port[1] == knob.fullName();
    }
    EXPECT_TRUE(knobListed) << log;
    EXPECT_EQ(program.terminate(), 0) << program.log();
}
