#pragma once
// Running other programs from a test: the built program, desktop tools, an X server of the
// test's own. Every child inherits the test's environment (its isolated folders) with the
// variables given on top.
//
//   const PrivateDisplay display;
//   auto env = freshSession(testRoot(), display);
//   const pid_t pid = spawn({(buildDir() / "app/veloran").string()}, env, testRoot() / "log", testRoot());
//   until([&] { return ...; }, 30);
//   kill(pid, SIGTERM);
//   EXPECT_EQ(waitExit(pid, 30), 0);
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace veloran::test {

using Environment = std::map<std::string, std::string>;

// How many times slower this build runs than a plain one: 5 under ThreadSanitizer (scripts/test.sh's
// run with VELORAN_WITH_TSAN=1), else 1. A bound on how soon the program answers is multiplied by it.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELORAN_TEST_UNDER_TSAN
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(VELORAN_TEST_UNDER_TSAN)
constexpr int SanitizerSlowdown = 5;
#else
constexpr int SanitizerSlowdown = 1;
#endif

// The build folder (test programs run in <build>/tests) and this test's own temporary folder.
std::filesystem::path buildDir();
std::filesystem::path testRoot();

// Starts the program (looked up on the PATH) with the extra environment variables, its standard
// output and error appended to `log`, in the working folder `cwd`. -1 when it cannot start.
pid_t spawn(const std::vector<std::string>& args, const Environment& extra, const std::filesystem::path& log,
            const std::filesystem::path& cwd);
// Its exit status (128 + the signal when a signal ended it); after `seconds` it is killed and
// the result is -1.
int waitExit(pid_t pid, double seconds);
// Its exit status when it ends within `seconds`; nothing, and it keeps running, when it does not.
std::optional<int> exitWithin(pid_t pid, double seconds);
// spawn in the test's folder, then waitExit.
int run(const std::vector<std::string>& args, const Environment& extra, const std::filesystem::path& log,
        double seconds = 60);
// Polls the condition every tenth of a second; its last answer after `seconds`.
bool until(const std::function<bool()>& done, double seconds);

// What a command line (run by the shell, in the test's environment) writes to its standard output.
std::string commandOutput(const std::string& commandLine);

// Whether a program is on the PATH (the desktop tools come from scripts/debian-packages.txt).
bool hasTool(const std::string& name);
// The file's text; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// An X server of the test's own (Xvfb, 1280x1024). The suite's other tests open windows on the
// shared display, some of them named like ours; keys typed with xdotool must reach this test's
// program and nothing else.
class PrivateDisplay {
public:
    PrivateDisplay();
    // Another X server of the test's own: the command (its program first) is given "-displayfd 3"
    // and must write its display number there (Xorg does; see tests/app/stage for two monitors).
    explicit PrivateDisplay(std::vector<std::string> server);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;
    // ":<number>"; empty when the server did not start.
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// A window manager on the test's X server (openbox): focus changes, full screen through the
// window manager and minimising happen only under one. Started once the server answers; ready
// once it has taken the screen. Ended with the object.
class WindowManager {
public:
    explicit WindowManager(const std::string& display);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    bool ready() const { return ready_; }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

// The environment of a desktop session of the program's own on the display: its runtime folder
// (where the single instance's socket goes) under `root`, Mesa's software renderer.
Environment freshSession(const std::filesystem::path& root, const PrivateDisplay& display);

// Opens this process's windows on an X server of its own (called before its first window, it sets
// DISPLAY; later calls, and calls once a window of the process has opened, do nothing): for a test
// whose pictures depend on where the pointer is, or that moves the pointer or types keys, which on
// a shared server would reach other tests' windows.
void useOwnDisplay();
Environment freshSession(const std::filesystem::path& root, const std::string& display);

}  // namespace veloran::test
