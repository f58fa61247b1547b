#include "platform/ui/Desktop.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/kit/ThreadGroup.h"
#include "platform/kit/ofLog.h"
#include "platform/ui/MainQueue.h"

extern char** environ;

namespace ui {

namespace {

constexpr const char* Module = "Desktop";

bool startsWithNoCase(const std::string& text, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool hasNoSpaceOrControl(const std::string& text) {
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7f) return false;
    return true;
}

bool isWebUrl(const std::string& text) {
    size_t rest = 0;
    for (const char* scheme : {"https://", "http://"}) {
        if (startsWithNoCase(text, scheme)) {
            rest = std::strlen(scheme);
            break;
        }
    }
    if (rest == 0) return false;
    // A host must follow the scheme.
    if (rest >= text.size() || text[rest] == '/' || text[rest] == '?' || text[rest] == '#') return false;
    return hasNoSpaceOrControl(text);
}

// mailto:<local>@<domain>[?<query>]: exactly one address, no list.
bool isMailUrl(const std::string& text) {
    if (!startsWithNoCase(text, "mailto:") || !hasNoSpaceOrControl(text)) return false;
    const std::string rest = text.substr(std::strlen("mailto:"));
    const std::string address = rest.substr(0, rest.find('?'));
    const size_t at = address.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= address.size()) return false;
    if (address.find('@', at + 1) != std::string::npos) return false;
    // Separators of an address list, and the characters no address holds.
    return address.find_first_of(",;<>\\\"()[]:") == std::string::npos && address[0] != '-';
}

bool isAbsolutePath(const std::string& text) {
    return !text.empty() && text[0] == '/' && text.find('\0') == std::string::npos;
}

// Starts the program (looked up on PATH) with these arguments, its standard input and output on
// /dev/null, no other inherited descriptor than standard error, default signal handling and a
// session of its own. Returns the child's id, or -1.
pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        ofLogError(Module) << "cannot start " << args[0] << ": " << std::strerror(error);
        return -1;
    }
    return pid;
}

// The child's exit status (-1 when it did not exit normally).
int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The threads that reap the programs started. A stop (at quit) does not wait for them: a program
// may outlive us, its thread touches nothing meanwhile, and nothing of it is reported afterwards.
ThreadGroup& reapers() {
    static ThreadGroup* group = new ThreadGroup("Desktop programs", 0);
    return *group;
}

// Starts the program and reaps it on a thread of its own when it ends; `then` runs there with its
// exit status, unless the front end's threads were stopped meanwhile.
template <class Then>
bool spawnDetached(const std::vector<std::string>& args, Then then) {
    const pid_t pid = spawn(args);
    if (pid < 0) return false;
    if (!reapers().start([pid, then = std::move(then)](const ThreadGroup::Stop& stop) {
            const int status = waitFor(pid);
            stop.unlessRequested([&] { then(status); });
        }))
        ofLogWarning(Module) << "no thread waits for " << args[0] << ": its outcome is not reported";
    return true;
}

// What xdg-open's exit status says went wrong.
std::string openerFailure(int status) {
    switch (status) {
        case 2: return "it does not exist";
        case 3: return "no application is set up to open it";
        case 4: return "the application could not open it";
        default: return "xdg-open failed (status " + std::to_string(status) + ")";
    }
}

bool startOpener(const std::string& target, OpenFailure failed = {}) {
    const bool started = spawnDetached({"xdg-open", target}, [target, failed](int status) {
        if (status == 0) return;
        ofLogWarning(Module) << "xdg-open could not open \"" << target << "\" (status " << status << ")";
        if (failed) MainQueue::shared().post([failed, reason = openerFailure(status)] { failed(reason); });
    });
    if (!started && failed) failed("xdg-open could not be started");
    return started;
}

}  // namespace

bool isOpenableTarget(const std::string& target) {
    return isWebUrl(target) || isMailUrl(target) || isAbsolutePath(target);
}

bool openExternal(const std::string& target, OpenFailure failed) {
    if (!isOpenableTarget(target)) {
        ofLogWarning(Module) << "refused to open \"" << target
                             << "\": only http(s) links, mail links and absolute paths are opened";
        if (failed) failed("links of this kind are not opened");
        return false;
    }
    return startOpener(target, std::move(failed));
}

std::string fileUrlForPath(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            url += char(c);
        } else {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return url;
}

bool revealInFileManager(const std::string& path, OpenFailure failed) {
    if (!isAbsolutePath(path)) {
        ofLogWarning(Module) << "refused to reveal \"" << path << "\": not an absolute path";
        if (failed) failed("it is not an absolute path");
        return false;
    }
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = "/";
    // dbus-send splits array items at commas; the percent-encoded URL has none.
    const std::vector<std::string> call = {"dbus-send",
                                           "--session",
                                           "--print-reply",
                                           "--reply-timeout=5000",
                                           "--dest=org.freedesktop.FileManager1",
                                           "/org/freedesktop/FileManager1",
                                           "org.freedesktop.FileManager1.ShowItems",
                                           "array:string:" + fileUrlForPath(path),
                                           "string:"};
    const bool sent = spawnDetached(call, [folder, failed](int status) {
        if (status == 0) return;
        ofLogNotice(Module) << "no file manager answered on the session bus; opening the folder instead";
        startOpener(folder, failed);
    });
    return sent || startOpener(folder, failed);
}

}  // namespace ui
