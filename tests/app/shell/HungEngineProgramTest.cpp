// The program against files and calls that never end, as a user with bad luck meets them, on an X
// server of the test's own: File > Open does not offer a FIFO named like a workspace, a config.json
// that holds nothing usable is kept aside while the program starts, and an engine call that never
// returns (the test build's hook) does not keep SIGTERM from ending the program within a few
// seconds, with the preferences saved and the reason on standard error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/shell/QuitWatchdog.h"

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

// The exit status (128 + the signal for a killed program); -1, after SIGKILL, when it did not end.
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

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Whether the last dumped control table holds a control with this id.
bool dumpShows(const fs::path& dump, const std::string& id) {
    const auto doc = nlohmann::json::parse(readFile(dump), nullptr, false);
    if (!doc.is_object() || !doc.contains("controls")) return false;
    for (const auto& c : doc["controls"])
        if (c.value("id", "") == id) return true;
    return false;
}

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

// An X server of the test's own, so that typed keys reach this test's program only.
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

// The files beside `file` whose names start with its name and the tag.
std::vector<fs::path> keptBeside(const fs::path& file, const std::string& tag) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().rfind(file.filename().string() + tag, 0) == 0) found.push_back(entry.path());
    return found;
}

}  // namespace

TEST(HungEngineProgramTest, NoFifoIsOfferedAndAHungEngineCallDoesNotKeepSigtermFromEndingTheProgram) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    if (!hasTool("xdotool")) GTEST_SKIP() << "xdotool is missing: run scripts/install-deps.sh";
    const fs::path root = testRoot(), session = root / "session", home = session / "home";
    const fs::path log = root / "veloran.log", dump = root / "dump.json", keys = root / "keys.log";
    const fs::path config = session / "data/veloran/config.json", defaults = session / "config/veloran/defaults.json";
    const fs::path trigger = root / "hang-now";
    fs::create_directories(home);
    fs::create_directories(config.parent_path());
    fs::create_directories(defaults.parent_path());
    // A configuration whose sections are all texts: nothing in it can be loaded.
    const std::string unusable = R"({"layout": "wide", "shaders": "none"})";
    std::ofstream(config, std::ios::binary) << unusable;
    // No welcome screen or tour over the editor.
    std::ofstream(defaults) << R"({"veloran_welcome_enabled": false, "veloran_help_autostarted": true})";
    // In the folder File > Open starts in: a workspace and a FIFO named like one.
    std::ofstream(home / "show.json") << "{}";
    ASSERT_EQ(::mkfifo((home / "workspace.json").c_str(), 0600), 0);

    const PrivateDisplay display;
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    const fs::path runtime = root / "runtime";
    fs::create_directories(runtime);
    chmod(runtime.c_str(), 0700);
    const std::map<std::string, std::string> env = {
        {"XDG_RUNTIME_DIR", runtime.string()},       {"LIBGL_ALWAYS_SOFTWARE", "1"},
        {"DISPLAY", display.name()},                 {"HOME", home.string()},
        {"XDG_DATA_HOME", (session / "data").string()}, {"XDG_CONFIG_HOME", (session / "config").string()},
        {"VLR_UI_DUMP", dump.string()},              {"VLR_TEST_HANG_ENGINE", trigger.string()}};
    const pid_t pid = spawn({(buildDir() / "tests/veloran_engine_hang").string()}, env, log, buildDir() / "tests");
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(until([&] { return dumpShows(dump, "canvas"); }, 90)) << readFile(log);

    // The program started with the defaults; the file it could not use is kept as it was.
    const auto aside = keptBeside(config, ".unreadable-");
    ASSERT_EQ(aside.size(), 1u) << readFile(log);
    EXPECT_EQ(readFile(aside[0]), unusable);

    // Ctrl+O: the dialog lists the workspace, not the FIFO.
    ASSERT_EQ(run({"xdotool", "search", "--sync", "--name", "^Veloran$", "windowfocus", "--sync", "key", "ctrl+o"},
                  {{"DISPLAY", display.name()}}, keys, 20),
              0)
        << readFile(keys);
    ASSERT_TRUE(until([&] { return dumpShows(dump, "fileDialog.entry.show.json"); }, 20)) << readFile(log);
    EXPECT_FALSE(dumpShows(dump, "fileDialog.entry.workspace.json"));

    // An engine call that never returns, then SIGTERM: the program gives up on the engine after
    // a few seconds, says so and exits non-zero, its preferences on disk.
    std::ofstream(trigger) << "";
    ASSERT_TRUE(until([&] { return readFile(log).find("test hook: an engine call that never returns") != std::string::npos; }, 30))
        << readFile(log);
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid, QuitWatchdog::DefaultSeconds + 10), QuitWatchdog::HungExitCode) << readFile(log);
    const std::string output = readFile(log);
    EXPECT_NE(output.find("the engine did not stop within"), std::string::npos) << output;
    EXPECT_NE(output.find("the preferences are saved"), std::string::npos) << output;
    const auto stored = nlohmann::json::parse(readFile(defaults), nullptr, false);
    ASSERT_TRUE(stored.is_object()) << readFile(defaults);
    EXPECT_EQ(stored.value("veloran_welcome_enabled", true), false);
}
