// The built and the installed program as users run them under Xvfb: its screens, links handed to
// the running instance through the desktop's handler, the error screen without a data root, and
// quitting on SIGTERM with a change made from outside (a MIDI controller) kept on disk. The screens
// land in <build>/screens with a contact sheet.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/midi/JackMidi.h"
#include "tests/app/shell/PortalTestSupport.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/engine/midi/MidiTestSupport.h"
#include "tests/support/https/HttpsTestServer.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

fs::path buildDir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }
fs::path testRoot() { return fs::path(std::getenv("VELORAN_TEST_ROOT")); }

// Starts the program with extra environment variables, its output in `log`.
pid_t spawn(const std::vector<std::string>& args, const std::map<std::string, std::string>& extra, const fs::path& log,
            const fs::path& cwd) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const size_t eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [key, value] : extra) env[key] = value;
    std::vector<std::string> flat;
    for (const auto& [key, value] : env) flat.push_back(key + "=" + value);
    std::vector<char*> envp, argv;
    for (auto& s : flat) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argsCopy = args;
    for (auto& a : argsCopy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? pid : -1;
}

int waitExit(pid_t pid, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

int run(const std::vector<std::string>& args, const std::map<std::string, std::string>& extra, const fs::path& log,
        double seconds = 60) {
    const pid_t pid = spawn(args, extra, log, testRoot());
    return pid > 0 ? waitExit(pid, seconds) : -1;
}

bool until(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

// The dumped control with this id; null when the table has none.
nlohmann::json dumpedControl(const fs::path& dump, const std::string& id) {
    std::ifstream in(dump);
    const auto doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object() || !doc.contains("controls")) return nullptr;
    for (const auto& c : doc["controls"])
        if (c.value("id", "") == id) return c;
    return nullptr;
}

// Whether the dumped control table holds a control with this id.
bool dumpShows(const fs::path& dump, const std::string& id) { return !dumpedControl(dump, id).is_null(); }

// The rectangle (x, y, w, h) of the control with the id in the last dump; none when not shown.
std::optional<std::array<float, 4>> dumpedRect(const fs::path& dump, const std::string& id) {
    const auto c = dumpedControl(dump, id);
    if (c.is_null() || !c.contains("rect") || c["rect"].size() != 4) return std::nullopt;
    return std::array<float, 4>{c["rect"][0], c["rect"][1], c["rect"][2], c["rect"][3]};
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

fs::path screens() {
    const fs::path dir = buildDir() / "screens";
    fs::create_directories(dir);
    return dir;
}

// The sheet of every shell screen written so far (each program test refreshes it).
void refreshContactSheet() { shelltest::refreshShellContactSheet(); }

// Whether a program is on the path (the desktop tools come from scripts/debian-packages.txt).
bool hasTool(const std::string& name) {
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find(':', start), path.size());
        if (access((path.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// An X server of the test's own. The suite's other tests open windows on the shared display, some
// of them named like ours; keys typed with xdotool must reach this test's program and nothing else.
class PrivateDisplay {
public:
    PrivateDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // The server writes its display number once it accepts connections.
        std::string number;
        pollfd ready{fds[0], POLLIN, 0};
        char c = 0;
        while (pid_ > 0 && poll(&ready, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) name_ = ":" + number;
    }
    ~PrivateDisplay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

std::map<std::string, std::string> freshSession(const fs::path& root, const PrivateDisplay& display) {
    const fs::path runtime = root / "runtime";
    fs::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    return {{"XDG_RUNTIME_DIR", runtime.string()}, {"LIBGL_ALWAYS_SOFTWARE", "1"}, {"DISPLAY", display.name()}};
}

}  // namespace

TEST(ShellProgramTest, ShowsTheStartUpScreenThenTheEditorAndInstalledTakesLinksFromTheDesktop) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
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
    const std::map<std::string, std::string> desktopEnv = {
        {"PATH", (prefix / "bin").string() + ":" + std::getenv("PATH")},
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
    const PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    auto env = freshSession(root, display);
    env.insert(desktopEnv.begin(), desktopEnv.end());
    const fs::path dump = root / "dump.json", startup = screens() / "startup-screen.png",
                   editor = screens() / "editor-empty.png";
    env["VELORAN_COMMUNITY_URL"] = community.baseUrl();
    env["VLR_UI_DUMP"] = dump.string();
    env["VLR_UI_STARTUP_SCREENSHOT"] = startup.string();
    env["VLR_UI_SCREENSHOT"] = editor.string();
    env["SSL_CERT_FILE"] = std::getenv("SSL_CERT_FILE");
    const fs::path programLog = root / "veloran.log";
    const pid_t pid = spawn({(prefix / "bin/veloran").string()}, env, programLog, root);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(until([&] { return dumpShows(dump, "canvas") && fs::exists(editor); }, 90)) << readFile(programLog);
    EXPECT_TRUE(fs::exists(startup));

    // A link opened by the desktop reaches the running instance, which fetches that strand.
    EXPECT_EQ(run({"xdg-open", "veloran://strands/abc123"}, env, log), 0) << readFile(log);
    EXPECT_TRUE(until([&] { return community.requestsTo("/api/strands/shared/abc123").size() == 1; }, 30))
        << readFile(programLog);
    // Hostile links make no request at all.
    for (const char* hostile : {"veloran://strands/..%2F..%2Fapi%2Fstrands%2Ffeed", "veloran://strands/a%3Fb=c",
                                "veloran://other/abc123"})
        EXPECT_EQ(run({(prefix / "bin/veloran").string(), hostile}, env, log), 0) << hostile;
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(community.requests().size(), 1u);
    EXPECT_NE(readFile(log).find("handed over"), std::string::npos);

    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid, 30), 0) << readFile(programLog);
    EXPECT_NE(readFile(programLog).find("Veloran: engine stopped"), std::string::npos);
    // The socket goes with the instance.
    EXPECT_FALSE(fs::exists(root / "runtime/veloran.sock"));
    refreshContactSheet();
}

TEST(ShellProgramTest, WithoutADataRootShowsTheErrorScreenAndQuitsWithoutWaiting) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    const fs::path root = testRoot(), bare = root / "bare";
    fs::create_directories(bare);
    fs::copy_file(buildDir() / "app/veloran", bare / "veloran");
    const PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    auto env = freshSession(root, display);
    const fs::path dump = root / "dump.json", shot = screens() / "engine-error.png", log = root / "veloran.log";
    env["VLR_UI_DUMP"] = dump.string();
    env["VLR_UI_SCREENSHOT"] = shot.string();
    const pid_t pid = spawn({(bare / "veloran").string()}, env, log, bare);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(until([&] { return dumpShows(dump, "engine-error-title") && fs::exists(shot); }, 60)) << readFile(log);
    EXPECT_TRUE(dumpShows(dump, "engine-error-message"));
    const auto asked = std::chrono::steady_clock::now();
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid, 10), 0) << readFile(log);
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
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    if (!hasTool("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is missing: run scripts/install-deps.sh";
    const portaltest::PrivateBus bus;
    ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
    const portaltest::FakePortal portal(bus.address(), {"Read"}, portaltest::readValue(2));
    ASSERT_TRUE(portal.ready());
    const fs::path root = testRoot(), dump = root / "dump.json", log = root / "veloran.log";
    const fs::path startup = screens() / "startup-screen-light.png", editor = screens() / "editor-light.png";
    const PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    auto env = freshSession(root, display);
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
    env["VLR_UI_DUMP"] = dump.string();
    env["VLR_UI_STARTUP_SCREENSHOT"] = startup.string();
    env["VLR_UI_SCREENSHOT"] = editor.string();
    const pid_t pid = spawn({(buildDir() / "app/veloran").string()}, env, log, root);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(until([&] { return dumpShows(dump, "canvas") && fs::exists(editor); }, 90)) << readFile(log);
    EXPECT_GE(portal.reads(), 1);
    // Daylight's white background from the first picture on; the dark palettes stay far below.
    EXPECT_GT(meanBrightness(startup), 200);
    EXPECT_GT(meanBrightness(editor), 150);
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid, 30), 0) << readFile(log);
    refreshContactSheet();
}

TEST(ShellProgramTest, KeysTypedInTheSettingsWindowLeaveTheEditorAlone) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    if (!hasTool("xdotool")) GTEST_SKIP() << "xdotool is missing: run scripts/install-deps.sh";
    const fs::path root = testRoot(), dump = root / "dump.json", log = root / "veloran.log", keys = root / "keys.log";
    const fs::path settingsShot = screens() / "settings-window.png";
    const PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    auto env = freshSession(root, display);
    env["VLR_UI_DUMP"] = dump.string();
    env["VLR_UI_SETTINGS_SCREENSHOT"] = settingsShot.string();
    fs::remove(settingsShot);
    const pid_t pid = spawn({(buildDir() / "app/veloran").string()}, env, log, buildDir() / "app");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(until([&] { return dumpShows(dump, "canvas"); }, 90)) << readFile(log);
    const auto key = [&](const char* window, const char* keys_) {
        return run({"xdotool", "search", "--sync", "--name", window, "windowfocus", "--sync", "key", "--delay", "50", keys_},
                   {{"DISPLAY", display.name()}}, keys, 20);
    };
    // Ctrl+, opens the settings window.
    ASSERT_EQ(key("^Veloran$", "ctrl+comma"), 0) << readFile(keys);
    ASSERT_TRUE(until([&] { return dumpShows(dump, "settings-resolution"); }, 20)) << readFile(log);
    EXPECT_TRUE(until([&] { return fs::exists(settingsShot); }, 10));
    // The editor's keys typed there do nothing to the editor: no stage mode, nothing deleted.
    ASSERT_EQ(key("^Settings$", "ctrl+shift+s"), 0) << readFile(keys);
    ASSERT_EQ(key("^Settings$", "Delete"), 0);
    ASSERT_EQ(key("^Settings$", "Escape"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(dumpShows(dump, "stage"));
    EXPECT_TRUE(dumpShows(dump, "canvas"));
    // The same keys in the main window switch to stage mode.
    ASSERT_EQ(key("^Veloran$", "ctrl+shift+s"), 0);
    EXPECT_TRUE(until([&] { return dumpShows(dump, "stage"); }, 20)) << readFile(log);

    // Ctrl+Q quits like the menu's Quit: the engine stopped once, exit 0.
    // (xdotool may report the window gone once the key has closed it.)
    key("^Veloran$", "ctrl+q");
    EXPECT_EQ(waitExit(pid, 30), 0) << readFile(log);
    const std::string output = readFile(log);
    const size_t stopped = output.find("Veloran: engine stopped");
    EXPECT_NE(stopped, std::string::npos) << output;
    EXPECT_EQ(output.find("Veloran: engine stopped", stopped + 1), std::string::npos);
    refreshContactSheet();
}

// The number under which the program's log lists the MIDI source as it opens its inputs ("<n>: <name>"),
// or -1 while it lists none.
namespace {
int listedSourceNumber(const std::string& log, const std::string& name) {
    for (size_t at = log.find(": " + name); at != std::string::npos; at = log.find(": " + name, at + 1)) {
        const size_t end = at + 2 + name.size();
        if (end < log.size() && log[end] != '\n') continue;
        size_t start = at;
        while (start > 0 && std::isdigit(static_cast<unsigned char>(log[start - 1]))) --start;
        if (start < at) return std::stoi(log.substr(start, at - start));
    }
    return -1;
}
}  // namespace

TEST(ShellProgramTest, SigtermAfterAControllerMovedAParameterExitsZeroWithTheChangeOnDisk) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    ASSERT_TRUE(miditest::waitForJack()) << "no JACK server answers: start one with `jackd --no-realtime -d dummy` "
                                            "(scripts/test.sh does)";
    // A controller of the test's own on the run's JACK server.
    miditest::JackSender knob("knob");
    // The program numbers the MIDI sources in the server's order when it opens them, and a binding
    // names the number. The knob's number is its place in the list now; a port of another test
    // that comes or goes before the program looks can shift it, and then the program is started
    // again with the number of the moment.
    const auto predictedNumber = [&] {
        const auto sources = ofxMidi::JackMidiClient("veloran-test-probe", ofxMidi::JackMidiClient::Port::none).sources();
        const auto listed = std::find(sources.begin(), sources.end(), knob.fullName());
        return listed == sources.end() ? -1 : int(listed - sources.begin());
    };

    // A fresh session whose saved graph holds a Feedback node with its "Feedback Alpha" bound to
    // control change 21 of the knob.
    const fs::path root = testRoot(), session = root / "session", log = root / "veloran.log", dump = root / "dump.json";
    const fs::path config = session / "data/veloran/config.json";
    const PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    auto env = freshSession(root, display);
    env["HOME"] = session.string();
    env["XDG_DATA_HOME"] = (session / "data").string();
    env["XDG_CONFIG_HOME"] = (session / "config").string();
    env["VLR_MIDI_API"] = "jack";
    env["VLR_UI_DUMP"] = dump.string();
    const fs::path settingsShot = screens() / "settings-midi.png";
    env["VLR_UI_SETTINGS_SCREENSHOT"] = settingsShot.string();
    fs::remove(settingsShot);

    std::string descriptor;
    pid_t pid = -1;
    for (int attempt = 0; attempt < 3 && pid < 0; ++attempt) {
        const int number = predictedNumber();
        ASSERT_GE(number, 0) << knob.fullName() << " is not among the server's MIDI sources";
        descriptor = std::to_string(number) + ":" + knob.fullName() + ":176:1:21:$";
        fs::remove_all(session);
        fs::create_directories(config.parent_path());
        fs::create_directories(session / "config");
        const nlohmann::json alpha = {
            {"name", "Feedback Alpha"}, {"paramId", "feedback-alpha"}, {"midiDescriptor", descriptor}, {"value", 0.25}};
        const nlohmann::json saved = {
            {"shaders",
             {{"feedback-node",
               {{"shaderType", 7}, {"shaderId", "feedback-node"}, {"x", 40}, {"y", 40},
                {"param", {{"Feedback Alpha", alpha}}}, {"osc", nlohmann::json::object()}}}}},
            {"midi", {{"feedback-alpha", descriptor}}}};
        { std::ofstream(config) << saved.dump(2); }
        fs::remove(dump);
        fs::remove(log);

        const pid_t started = spawn({(buildDir() / "app/veloran").string()}, env, log, buildDir() / "app");
        ASSERT_GT(started, 0);
        ASSERT_TRUE(until([&] { return dumpShows(dump, "canvas"); }, 90)) << readFile(log);
        // The saved binding is in place once the graph has loaded.
        EXPECT_NE(readFile(log).find("Saving Feedback Alpha for " + descriptor), std::string::npos) << readFile(log);
        int listed = -1;
        const bool opened = until([&] { return (listed = listedSourceNumber(readFile(log), knob.fullName())) >= 0; }, 30);
        if (opened && listed == number) {
            pid = started;
            break;
        }
        kill(started, SIGTERM);
        EXPECT_EQ(waitExit(started, 30), 0) << readFile(log);
        ASSERT_TRUE(opened) << "the program listed no input for " << knob.fullName() << "\n" << readFile(log);
    }
    ASSERT_GT(pid, 0) << "the knob's number kept changing";

    // The settings window lists the knob as an open device and the binding as an assignment.
    if (hasTool("xdotool")) {
        const fs::path keys = root / "keys.log";
        ASSERT_EQ(run({"xdotool", "search", "--sync", "--name", "^Veloran$", "windowfocus", "--sync", "key", "ctrl+comma"},
                      {{"DISPLAY", display.name()}}, keys, 20),
                  0)
            << readFile(keys);
        const auto assignment = [&] { return dumpedControl(dump, "settings-assignment-feedback-alpha"); };
        ASSERT_TRUE(until([&] { return !assignment().is_null(); }, 20)) << readFile(log);
        EXPECT_EQ(assignment().value("text", ""), "Feedback / Feedback Alpha");
        EXPECT_EQ(dumpedControl(dump, "settings-assignment-descriptor-feedback-alpha").value("text", ""),
                  "CC 21 on " + knob.fullName());
        const auto device = dumpedControl(dump, "settings-device-" + std::to_string(listedSourceNumber(readFile(log), knob.fullName())));
        ASSERT_FALSE(device.is_null());
        EXPECT_EQ(device.value("text", ""), knob.fullName());
        EXPECT_TRUE(device.value("selected", false)) << "the knob's input is open";
        EXPECT_TRUE(until([&] { return fs::exists(settingsShot); }, 10));
    }

    // The knob turned all the way up, sent a few times while the input opens; then SIGTERM.
    for (int i = 0; i < 10; ++i) {
        knob.send({0xB0, 21, 127});
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid, 30), 0) << readFile(log);

    std::ifstream in(config);
    const auto onDisk = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(onDisk.is_object()) << readFile(config);
    const auto stored = onDisk.value("/shaders/feedback-node/param/Feedback Alpha"_json_pointer, nlohmann::json());
    ASSERT_TRUE(stored.is_object()) << onDisk.dump(2);
    EXPECT_DOUBLE_EQ(stored.value("value", 0.0), 1.0) << readFile(log);
    EXPECT_EQ(stored.value("midiDescriptor", ""), descriptor);
    refreshContactSheet();
}

TEST(ShellProgramTest, TheWelcomeScreenAtLaunchGoesWithEscapeAndStaysAwayOnceItsCheckboxIsOff) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    if (!hasTool("xdotool")) GTEST_SKIP() << "xdotool is missing: run scripts/install-deps.sh";
    const fs::path root = testRoot(), dump = root / "dump.json", log = root / "veloran.log", keys = root / "keys.log";
    const PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    auto env = freshSession(root, display);
    env["VLR_UI_DUMP"] = dump.string();
    const auto xdotool = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"xdotool", "search", "--sync", "--name", "^Veloran$", "windowfocus", "--sync"});
        return run(args, {{"DISPLAY", display.name()}}, keys, 20);
    };

    // A first launch comes up with the welcome screen over the editor.
    pid_t pid = spawn({(buildDir() / "app/veloran").string()}, env, log, buildDir() / "app");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(until([&] { return dumpShows(dump, "canvas") && dumpShows(dump, "welcome-scrim"); }, 90)) << readFile(log);
    // "Always show at launch" off, then Escape: typed in the main window, it reaches the screen.
    const auto box = dumpedRect(dump, "welcome.launchCheckbox");
    ASSERT_TRUE(box);
    ASSERT_EQ(xdotool({"mousemove", "--window", "%1", std::to_string(int((*box)[0] + 8)),
                       std::to_string(int((*box)[1] + (*box)[3] / 2)), "click", "1"}),
              0)
        << readFile(keys);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the next dump
    EXPECT_TRUE(dumpShows(dump, "welcome-scrim")) << "the checkbox leaves the screen up";
    ASSERT_EQ(xdotool({"key", "Escape"}), 0) << readFile(keys);
    EXPECT_TRUE(until([&] { return !dumpShows(dump, "welcome-scrim"); }, 20)) << readFile(log);
    EXPECT_TRUE(dumpShows(dump, "canvas"));
    xdotool({"key", "ctrl+q"});
    ASSERT_EQ(waitExit(pid, 30), 0) << readFile(log);

    // The next launch comes up without it.
    fs::remove(dump);
    pid = spawn({(buildDir() / "app/veloran").string()}, env, log, buildDir() / "app");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(until([&] { return dumpShows(dump, "canvas"); }, 90)) << readFile(log);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(dumpShows(dump, "welcome-scrim"));
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid, 30), 0) << readFile(log);
}
