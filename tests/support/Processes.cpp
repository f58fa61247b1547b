/*
 * Starts child processes with a chosen environment, log and folder, waits for them within time
 * limits, and builds private X displays and window managers on top of that. A pid from spawn has
 * to be reaped once: exitWithin polls for it, and waitExit adds a forced kill when time runs out.
 * PrivateDisplay starts its server directly, since it needs a pipe to learn the display number;
 * that name then reaches other programs through DISPLAY. Both display classes end their process in
 * the destructor, so a window manager should be destroyed before the display it runs on.
 */
#include "tests/support/Processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "platform/kit/ofGLRenderer.h"

extern char** environ;

namespace veloran::test {

namespace fs = std::filesystem;

// Drops the program's name and the folder holding it: /work/build/tests/unit gives /work/build.
fs::path buildDir() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

fs::path testRoot() {
    const char* root = std::getenv("VELORAN_TEST_ROOT");
    return root ? fs::path(root) : fs::temp_directory_path();
}

namespace {

// The strings' pointers, null-terminated, for the exec family.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    // These point into the caller's strings, which must stay alive and unchanged until the spawn
    // call has returned.
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

pid_t spawn(const std::vector<std::string>& args, const Environment& extra, const fs::path& log, const fs::path& cwd) {
    Environment env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const size_t eq = entry.find('=');
        // Splits at the first equals sign, so A=b=c becomes key A with value b=c; entries without
        // one are dropped.
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    // Applied after the inherited variables, so the caller's value wins where both name the same
    // key.
    for (const auto& [key, value] : extra) env[key] = value;
    std::vector<std::string> flat, argsCopy = args;
    for (const auto& [key, value] : env) flat.push_back(key + "=" + value);
    std::vector<char*> envp = pointers(flat), argv = pointers(argsCopy);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // The actions run in the order added: standard output must already be the log when standard
    // error is copied from it, and a relative log path is opened before the folder changes.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    // The child starts with SIGPIPE as a desktop gives it to a program, whatever the test process
    // does with it (the HTTP library's test servers make it ignore SIGPIPE), and nothing blocked.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return started == 0 ? pid : -1;
}

// A returned status means the child is reaped and its pid must not be waited for again; nullopt
// leaves it with the caller. Death by a signal is reported as 128 plus its number, so SIGKILL (9)
// gives 137.
std::optional<int> exitWithin(pid_t pid, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

int waitExit(pid_t pid, double seconds) {
    if (const auto status = exitWithin(pid, seconds)) return *status;
    int status = 0;
    kill(pid, SIGKILL);
    // SIGKILL cannot be caught, so this blocking wait collects the child and leaves no zombie.
    waitpid(pid, &status, 0);
    return -1;
}

int run(const std::vector<std::string>& args, const Environment& extra, const fs::path& log, double seconds) {
    const pid_t pid = spawn(args, extra, log, testRoot());
    // A program that could not be started and one killed at the time limit both give -1.
    return pid > 0 ? waitExit(pid, seconds) : -1;
}

bool until(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // One last check counts a condition that came true during the final sleep, and gives a limit
    // of zero seconds a single try.
    return done();
}

bool hasTool(const std::string& name) {
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    size_t start = 0;
    // With "/bin:/usr/bin" (13 characters) start takes 0 and 5, then 14, which ends the loop.
    while (start <= path.size()) {
        const size_t end = std::min(path.find(':', start), path.size());
        if (access((path.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// The line goes through the shell, so redirections and variable settings work in it; its exit
// status is dropped.
std::string commandOutput(const std::string& commandLine) {
    std::string text;
    FILE* pipe = ::popen(commandLine.c_str(), "r");
    if (!pipe) return text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    ::pclose(pipe);
    return text;
}

std::string readFile(const fs::path& path) {
    // A file that cannot be opened reads as an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

PrivateDisplay::PrivateDisplay()
    : PrivateDisplay(std::vector<std::string>{"Xvfb", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"}) {}

PrivateDisplay::PrivateDisplay(std::vector<std::string> server) {
    if (server.empty()) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The display option goes between the program and its own arguments, and names descriptor 3,
    // where the pipe's write end was placed above.
    std::vector<std::string> args = {server.front(), "-displayfd", "3"};
    args.insert(args.end(), server.begin() + 1, server.end());
    std::vector<char*> argv = pointers(args);
    if (posix_spawnp(&pid_, args.front().c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // While this process held the write end, a server that died early would never cause end of
    // file, and the read below would wait out its full timeout.
    close(fds[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    // Each byte may take up to 20 seconds. Reading stops at the newline, so "99" and a newline
    // give ":99"; with no digits the name is not set.
    pollfd ready{fds[0], POLLIN, 0};
    char c = 0;
    while (pid_ > 0 && poll(&ready, 1, 20000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
}

void useOwnDisplay() {
    static std::unique_ptr<PrivateDisplay> display;
    // GLFW keeps the display it first connected to: once an earlier test of the process opened a
    // window, this one's windows open there too, and what it sends must go there.
    if (display || ofkit::glfwReady()) return;
    // Being static, the display is shared by later calls and lasts until the process's statics are
    // destroyed.
    display = std::make_unique<PrivateDisplay>();
    if (!display->name().empty()) setenv("DISPLAY", display->name().c_str(), 1);
}

PrivateDisplay::~PrivateDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

WindowManager::WindowManager(const std::string& display) {
    const Environment environment = {{"DISPLAY", display}};
    pid_ = spawn({"openbox", "--sm-disable"}, environment, testRoot() / "openbox.log", testRoot());
    // It names itself on the root window once it manages the screen.
    ready_ = pid_ > 0 && until(
                             [&] {
                                 return commandOutput("DISPLAY=" + display + " xprop -root _NET_SUPPORTING_WM_CHECK 2>&1")
                                            .find("window id #") != std::string::npos;
                             },
                             20);
}

WindowManager::~WindowManager() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Allows ten seconds for an orderly end, after which waitExit kills it.
    waitExit(pid_, 10);
}

Environment freshSession(const fs::path& root, const PrivateDisplay& display) { return freshSession(root, display.name()); }

Environment freshSession(const fs::path& root, const std::string& display) {
    const fs::path runtime = root / "runtime";
    fs::create_directories(runtime);
    // The mode is set separately because create_directories is subject to the umask and leaves an
    // existing folder's mode alone; a runtime folder is meant for its owner only.
    chmod(runtime.c_str(), 0700);
    return {{"XDG_RUNTIME_DIR", runtime.string()}, {"LIBGL_ALWAYS_SOFTWARE", "1"}, {"DISPLAY", display}};
}

}  // namespace veloran::test
