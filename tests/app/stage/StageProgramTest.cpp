// The stage end to end, on an X server with two monitors (Xorg's dummy driver: DUMMY0 1280 x 720
// at 0,0 and DUMMY1 1024 x 576 at 1280,0): the real program with a saved generator -> effect
// graph enters stage mode, a strip is dragged to a new place (remembered in defaults.json), the
// output pops out into a window that goes full screen on DUMMY1 from its menu (covering it
// exactly; grabbed from the screen onto the contact sheet), comes back, goes full screen again and
// records from there (the save dialog in the editor's window, the controls gone from the output
// once the pointer rests), is restored when DUMMY1 is switched off under it (the stop button
// showing there) and quits in the middle of the recording: the movie is complete. Under a window
// manager, the full-screen output stays shown when the editor takes the focus.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "app/client/VeloranEngine.h"
#include "engine/workspace/ConfigService.h"
#include "tests/support/ImGuiHarnessEngine.h"
#include "tests/support/ProgramDriver.h"
#include "tests/support/Screens.h"

namespace {

namespace fs = std::filesystem;
using veloran::test::ProgramDriver;

constexpr int SourceTypeIsoFract = 39;
constexpr int ShaderTypeFeedback = 7;

// Xorg with the dummy driver, its second output switched on right of the first.
class TwoMonitors {
public:
    explicit TwoMonitors(const fs::path& folder) : folder_(folder) {
        fs::create_directories(folder);
        const fs::path config = folder / "xorg.conf";
        std::ofstream(config) << "Section \"Device\"\n  Identifier \"d\"\n  Driver \"dummy\"\n  VideoRam 32768\nEndSection\n"
                                 "Section \"Monitor\"\n  Identifier \"m\"\n  HorizSync 5-1000\n  VertRefresh 5-200\nEndSection\n"
                                 "Section \"Screen\"\n  Identifier \"s\"\n  Device \"d\"\n  Monitor \"m\"\n"
                                 "  SubSection \"Display\"\n    Modes \"1280x720\"\n    Virtual 2560 720\n  EndSubSection\n"
                                 "EndSection\n";
        server_ = std::make_unique<veloran::test::PrivateDisplay>(std::vector<std::string>{
            "Xorg", "-config", config.string(), "-noreset", "-nolisten", "tcp", "-logfile", (folder / "xorg.log").string()});
        if (name().empty()) return;
        arranged_ = xrandr({"--addmode", "DUMMY1", "1024x576"}) &&
                    xrandr({"--output", "DUMMY1", "--mode", "1024x576", "--right-of", "DUMMY0"}) && xrandr({});
    }
    const std::string& name() const { return server_->name(); }
    bool arranged() const { return arranged_; }
    bool xrandr(std::vector<std::string> args) {
        args.insert(args.begin(), "xrandr");
        return veloran::test::run(args, {{"DISPLAY", name()}}, folder_ / "xrandr.log", 20) == 0;
    }
    std::string query() { return veloran::test::commandOutput("DISPLAY=" + name() + " xrandr 2>&1"); }

private:
    fs::path folder_;
    std::unique_ptr<veloran::test::PrivateDisplay> server_;
    bool arranged_ = false;
};

struct Geometry {
    int x = -1, y = -1, w = 0, h = 0;
    bool operator==(const Geometry&) const = default;
};

Geometry geometryOf(const std::string& display, unsigned long window) {
    const std::string text =
        veloran::test::commandOutput("DISPLAY=" + display + " xdotool getwindowgeometry " + std::to_string(window) + " 2>&1");
    Geometry g;
    std::smatch m;
    if (std::regex_search(text, m, std::regex("Position: (-?\\d+),(-?\\d+)"))) g.x = std::stoi(m[1]), g.y = std::stoi(m[2]);
    if (std::regex_search(text, m, std::regex("Geometry: (\\d+)x(\\d+)"))) g.w = std::stoi(m[1]), g.h = std::stoi(m[2]);
    return g;
}

// A saved session holding an IsoFract generator feeding a Feedback effect: written by the engine.
bool writeSession(const fs::path& config) {
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(200, 100), ImVec2(200, 100));
    HarnessEngine engine(harness);
    if (!engine.running()) return false;
    const auto ids = engine.await([](VeloranEngine& e) {
        const auto source = e.addShaderVideoSource(SourceTypeIsoFract);
        const auto effect = e.addShader(ShaderTypeFeedback);
        if (source && effect) {
            e.setConnectablePosition(*effect, 300, 0);
            e.makeConnection(*source, *effect, VLR_CONNECTION_SOURCE, 0, 0);
        }
        return std::vector<std::string>{source.value_or(""), effect.value_or("")};
    });
    HarnessEngine::engine().stop();
    if (!HarnessEngine::engine().saveConfiguration() || ids[0].empty() || ids[1].empty()) return false;
    fs::create_directories(config.parent_path());
    std::error_code error;
    fs::copy_file(ConfigService::defaultConfigPath(), config, fs::copy_options::overwrite_existing, error);
    return !error;
}

// Starts the program on the saved session, with neither the welcome screen nor the tour in the
// way, until its editor shows.
void startOnTheSession(ProgramDriver& program, std::optional<int> resolution = std::nullopt) {
    const fs::path config = program.dataHome() / "veloran/config.json";
    ASSERT_TRUE(writeSession(config));
    if (resolution) {
        // The output size preset (3: 720p) in place of the harness's.
        auto document = nlohmann::json::parse(veloran::test::readFile(config), nullptr, false);
        ASSERT_TRUE(document.is_object() && document.contains("layout"));
        document["layout"]["resolution"] = *resolution;
        std::ofstream(config) << document.dump(2);
    }
    fs::create_directories(program.configHome() / "veloran");
    std::ofstream(program.configHome() / "veloran/defaults.json")
        << R"({"veloran_welcome_enabled": false, "veloran_help_autostarted": true})";
    ASSERT_TRUE(program.start()) << program.log();
    ASSERT_TRUE(program.waitFor("canvas", 90)) << program.log();
}

// The strips' node ids from top to bottom.
std::vector<std::string> stripOrder(const ProgramDriver& program) {
    std::vector<std::pair<float, std::string>> found;
    for (const auto& c : program.controls())
        if (c.id.rfind("strip-handle-", 0) == 0) found.emplace_back(c.rect.y, c.id.substr(13));
    std::sort(found.begin(), found.end());
    std::vector<std::string> ids;
    for (auto& f : found) ids.push_back(f.second);
    return ids;
}

TEST(StageProgramTest, StageStripsPopOutFullScreenOnTheSecondMonitorAndAMovieSurvivesQuitting) {
    if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    for (const char* tool : {"Xorg", "xrandr", "ffmpeg", "ffprobe"})
        if (!veloran::test::hasTool(tool)) GTEST_SKIP() << tool << " is missing: run scripts/install-deps.sh";
    TwoMonitors monitors(veloran::test::testRoot() / "xorg");
    ASSERT_FALSE(monitors.name().empty()) << "Xorg did not start";
    ASSERT_TRUE(monitors.arranged()) << monitors.query();
    const std::string layout = monitors.query();
    ASSERT_NE(layout.find("DUMMY1 connected 1024x576+1280+0"), std::string::npos) << layout;

    ProgramDriver program({.display = monitors.name()});
    ASSERT_NO_FATAL_FAILURE(startOnTheSession(program));

    // Stage mode, and the first strip dragged below the second.
    ASSERT_TRUE(program.click("stage-mode-toggle")) << program.log();
    ASSERT_TRUE(program.waitUntil([&] { return stripOrder(program).size() == 2; }, 30)) << program.log();
    const auto before = stripOrder(program);
    ASSERT_TRUE(program.drag("strip-handle-" + before[0], "strip-" + before[1]));
    ASSERT_TRUE(program.waitUntil([&] { return stripOrder(program) == std::vector<std::string>{before[1], before[0]}; }))
        << program.log();
    // The preferences are written a moment after a change, by a thread of their own.
    const auto storedOrder = [&] {
        const auto defaults = nlohmann::json::parse(
            veloran::test::readFile(program.configHome() / "veloran/defaults.json"), nullptr, false);
        return defaults.is_object() ? defaults.value("stageStripOrder", nlohmann::json()) : nlohmann::json();
    };
    EXPECT_TRUE(veloran::test::until(
        [&] { return storedOrder() == nlohmann::json(std::vector<std::string>{before[1], before[0]}); }, 10))
        << storedOrder();

    // Pop Out: a preview window; full screen on DUMMY1 from its menu covers DUMMY1 exactly.
    ASSERT_TRUE(program.click("pop-out-button"));
    ASSERT_TRUE(program.waitUntil([&] {
        for (const auto& w : program.windows())
            if (w.id == "preview-1") return true;
        return false;
    })) << program.log();
    unsigned long preview = 0;
    for (const auto& w : program.windows())
        if (w.id == "preview-1") preview = w.x11Window;
    ASSERT_NE(preview, 0u);
    ASSERT_TRUE(program.waitFor("preview-picture"));
    const Geometry windowed = geometryOf(monitors.name(), preview);
    EXPECT_EQ(windowed.w, 640);
    EXPECT_LT(windowed.x + windowed.w, 1281) << "opened on the editor's monitor";
    ASSERT_TRUE(program.clickAt("preview-1", ui::Vec2{320, 100}, 3));
    ASSERT_TRUE(program.click("preview-monitor-DUMMY1")) << program.log();
    ASSERT_TRUE(program.waitUntil([&] {
        const Geometry g = geometryOf(monitors.name(), preview);
        return g.x == 1280 && g.y == 0 && g.w == 1024 && g.h == 576;
    })) << "geometry " << geometryOf(monitors.name(), preview).x << "," << geometryOf(monitors.name(), preview).y;
    program.settle();
    const fs::path screens = veloran::test::screensFolder();
    // DUMMY1 as the audience sees it, grabbed from the screen.
    const auto grabDummy1 = [&](const fs::path& picture) {
        fs::remove(picture);
        EXPECT_EQ(veloran::test::run({"ffmpeg", "-v", "error", "-y", "-f", "x11grab", "-video_size", "1024x576", "-i",
                                      monitors.name() + "+1280,0", "-frames:v", "1", picture.string()},
                                     {}, veloran::test::testRoot() / "grab.log", 30),
                  0);
        EXPECT_TRUE(fs::exists(picture));
    };
    const fs::path grab = screens / "stage-dummy1-fullscreen.png";
    grabDummy1(grab);

    // Back from its menu: where it was.
    ASSERT_TRUE(program.clickAt("preview-1", ui::Vec2{512, 288}, 3));
    ASSERT_TRUE(program.click("preview-exit-full-screen"));
    ASSERT_TRUE(program.waitUntil([&] {
        return geometryOf(monitors.name(), preview) == windowed;
    }));

    // Full screen on DUMMY1 again, the audience's screen: the record button shows while the pointer
    // moves over it, the save dialog asks in the editor's window, and once the pointer rests the
    // stop button fades away while the recording runs.
    ASSERT_TRUE(program.clickAt("preview-1", ui::Vec2{320, 100}, 3));
    ASSERT_TRUE(program.click("preview-monitor-DUMMY1"));
    ASSERT_TRUE(program.waitUntil([&] { return geometryOf(monitors.name(), preview).x == 1280; }));
    ASSERT_TRUE(program.clickAt("preview-1", ui::Vec2{512, 100}));
    const auto record = program.waitFor("preview-record");
    ASSERT_TRUE(record) << program.log();
    EXPECT_EQ(record->window, "preview-1");
    ASSERT_TRUE(program.click("preview-record")) << program.log();
    const auto confirm = program.waitFor("fileDialog.confirm");
    ASSERT_TRUE(confirm) << program.log();
    EXPECT_EQ(confirm->window, "main") << "the save dialog shows on the audience's screen";
    ASSERT_TRUE(program.click("fileDialog.confirm")) << program.log();
    ASSERT_TRUE(program.clickAt("preview-1", ui::Vec2{512, 100}));
    ASSERT_TRUE(program.waitFor("preview-stop")) << program.log();
    EXPECT_TRUE(program.waitForGone("preview-stop", 10)) << "the stop button stays on the audience's screen";
    const fs::path recordingGrab = screens / "stage-dummy1-recording.png";
    grabDummy1(recordingGrab);

    // DUMMY1 goes away: the window comes back on DUMMY0, windowed, where the stop button shows
    // throughout the recording; then quit in the middle of it.
    ASSERT_TRUE(monitors.xrandr({"--output", "DUMMY1", "--off"}));
    ASSERT_TRUE(program.waitUntil([&] {
        const Geometry g = geometryOf(monitors.name(), preview);
        return g.x >= 0 && g.y >= 0 && g.x + g.w <= 1280 && g.y + g.h <= 720 && g.w == windowed.w;
    })) << "geometry " << geometryOf(monitors.name(), preview).x << "," << geometryOf(monitors.name(), preview).w;
    ASSERT_TRUE(program.waitFor("preview-stop")) << program.log();
    program.settle();
    veloran::test::until([] { return false; }, 1.0);  // a second of frames
    EXPECT_EQ(program.quit(60), 0) << program.log();
    fs::path movie;
    for (const auto& entry : fs::directory_iterator(program.home()))
        if (entry.path().filename().string().rfind("Recording_", 0) == 0 && entry.path().extension() == ".mov")
            movie = entry.path();
    ASSERT_FALSE(movie.empty()) << program.log();
    EXPECT_EQ(veloran::test::commandOutput("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 \"" +
                     movie.string() + "\""),
              "h264\n");
    EXPECT_GT(std::stoi("0" + veloran::test::commandOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                     "stream=nb_read_frames -of csv=p=0 \"" + movie.string() + "\"")),
              5);

    const std::vector<fs::path> sheet = {screens / "stage.png",          screens / "stage-favorites.png",
                                         screens / "stage-preview-fade.png", screens / "stage-preview-badge.png",
                                         grab,                               recordingGrab};
    veloran::test::writeContactSheet(sheet, screens / "stage-monitors-contact-sheet.png");
}

// Under a window manager: an output window opens at its node's proportions, full screen on DUMMY1
// it stays shown when the editor takes the focus (GLFW would minimise a full-screen window that
// loses it), and the editor's own full screen leaves it there.
TEST(StageProgramTest, AFullScreenOutputStaysShownWhenTheEditorTakesTheFocus) {
    if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    for (const char* tool : {"Xorg", "xrandr", "openbox", "xprop"})
        if (!veloran::test::hasTool(tool)) GTEST_SKIP() << tool << " is missing: run scripts/install-deps.sh";
    TwoMonitors monitors(veloran::test::testRoot() / "xorg");
    ASSERT_FALSE(monitors.name().empty()) << "Xorg did not start";
    ASSERT_TRUE(monitors.arranged()) << monitors.query();
    const veloran::test::WindowManager manager(monitors.name());
    ASSERT_TRUE(manager.ready()) << veloran::test::readFile(veloran::test::testRoot() / "openbox.log");

    ProgramDriver program({.display = monitors.name()});
    ASSERT_NO_FATAL_FAILURE(startOnTheSession(program, 3));
    ASSERT_TRUE(program.click("stage-mode-toggle")) << program.log();
    ASSERT_TRUE(program.click("pop-out-button")) << program.log();
    ASSERT_TRUE(program.waitUntil([&] { return program.x11Window("preview-1") != 0; })) << program.log();
    const unsigned long preview = program.x11Window("preview-1"), main = program.x11Window("main");
    ASSERT_TRUE(program.waitFor("preview-picture"));
    // Framed by the window manager, its content keeps the node's proportions: 640 x 360 for 16:9
    // (a ratio kept to a thousandth, 889:500, made it 640 x 359).
    ASSERT_TRUE(program.settle());
    const auto windowed = [&] {
        const Geometry g = geometryOf(monitors.name(), preview);
        return g.w == 640 && g.h == 360;
    };
    EXPECT_TRUE(program.waitUntil(windowed, 10)) << "geometry " << geometryOf(monitors.name(), preview).w << "x"
                                                 << geometryOf(monitors.name(), preview).h;
    EXPECT_FALSE(veloran::test::until([&] { return !windowed(); }, 1)) << "geometry " << geometryOf(monitors.name(), preview).w
                                                                       << "x" << geometryOf(monitors.name(), preview).h;
    // Resized to 800 x 450 (the window manager holds it to the proportions): still exactly 16:9.
    veloran::test::commandOutput("DISPLAY=" + monitors.name() + " xdotool windowsize " + std::to_string(preview) + " 800 450");
    EXPECT_TRUE(program.waitUntil([&] { return geometryOf(monitors.name(), preview) .w == 800 && geometryOf(monitors.name(), preview).h == 450; }, 10))
        << "geometry " << geometryOf(monitors.name(), preview).w << "x" << geometryOf(monitors.name(), preview).h;
    ASSERT_TRUE(program.clickAt("preview-1", ui::Vec2{320, 100}, 3));
    ASSERT_TRUE(program.click("preview-monitor-DUMMY1")) << program.log();
    const auto fullScreen = [&] {
        const Geometry g = geometryOf(monitors.name(), preview);
        return g.x == 1280 && g.y == 0 && g.w == 1024 && g.h == 576;
    };
    ASSERT_TRUE(program.waitUntil(fullScreen)) << "geometry " << geometryOf(monitors.name(), preview).x << ","
                                               << geometryOf(monitors.name(), preview).w;

    // A click in the editor gives it the focus.
    ASSERT_TRUE(program.clickAt("main", ui::Vec2{1200, 10}));
    const auto focused = [&] {
        return veloran::test::commandOutput("DISPLAY=" + monitors.name() + " xdotool getwindowfocus 2>&1") ==
               std::to_string(main) + "\n";
    };
    ASSERT_TRUE(program.waitUntil(focused)) << "the editor did not take the focus";
    ASSERT_TRUE(program.settle());
    // A minimise would follow the loss of focus at once.
    const auto minimised = [&] {
        const std::string state = veloran::test::commandOutput("DISPLAY=" + monitors.name() + " xprop -id " +
                                                                std::to_string(preview) + " WM_STATE 2>&1");
        return state.find("Normal") == std::string::npos;
    };
    EXPECT_FALSE(veloran::test::until(minimised, 1.5)) << "the output window was minimised";
    EXPECT_TRUE(fullScreen()) << "the output window left full screen";

    // F11 in the editor: full screen on the primary monitor, DUMMY0, and again back where it was.
    const Geometry editor = geometryOf(monitors.name(), main);
    const auto editorAt = [&](const Geometry& want) { return geometryOf(monitors.name(), main) == want; };
    ASSERT_TRUE(program.key("F11")) << program.log();
    EXPECT_TRUE(program.waitUntil([&] { return editorAt({0, 0, 1280, 720}); }))
        << "geometry " << geometryOf(monitors.name(), main).x << "," << geometryOf(monitors.name(), main).w;
    ASSERT_TRUE(program.key("F11")) << program.log();
    EXPECT_TRUE(program.waitUntil([&] { return editorAt(editor); }))
        << "geometry " << geometryOf(monitors.name(), main).x << "," << geometryOf(monitors.name(), main).y << " not "
        << editor.x << "," << editor.y;
    EXPECT_TRUE(fullScreen()) << "the output window left full screen";
    EXPECT_EQ(program.quit(60), 0) << program.log();
}

}  // namespace
