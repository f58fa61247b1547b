#include "tests/support/ProgramDriver.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <cmath>
#include <mutex>
#include <thread>
#include <time.h>

#include "tests/support/ControlDump.h"

namespace veloran::test {

namespace fs = std::filesystem;

// What tells one written table from the next: each is a new file renamed into place.
struct ProgramDriver::Stamp {
    ino_t inode = 0;
    timespec written{};
    bool operator==(const Stamp& other) const {
        return inode == other.inode && written.tv_sec == other.written.tv_sec && written.tv_nsec == other.written.tv_nsec;
    }
};

namespace {

std::string number(float value) { return std::to_string(std::lround(value)); }

// The picture xwd wrote (a true-colour window of 24 or 32 bits a pixel) as a PNG; false for any
// other kind of picture or a file cut short.
bool xwdToPng(const fs::path& xwd, const fs::path& png) {
    const std::string bytes = readFile(xwd);
    const auto u32 = [&](size_t at, bool bigEndian) -> uint32_t {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint32_t byte = static_cast<unsigned char>(bytes[at + size_t(bigEndian ? i : 3 - i)]);
            v |= byte << (8 * (3 - i));
        }
        return v;
    };
    // The header: 25 big-endian words, then the window's name and the colour map.
    if (bytes.size() < 100) return false;
    const auto field = [&](int index) { return u32(size_t(index) * 4, true); };
    const uint32_t headerSize = field(0), format = field(2), width = field(4), height = field(5), byteOrder = field(7),
                   bitsPerPixel = field(11), bytesPerLine = field(12), visualClass = field(13);
    const uint32_t masks[3] = {field(14), field(15), field(16)};
    const size_t pixels = size_t(headerSize) + size_t(field(19)) * 12;
    constexpr uint32_t ZPixmap = 2, TrueColor = 4, DirectColor = 5;
    if (format != ZPixmap || bitsPerPixel != 32 || (visualClass != TrueColor && visualClass != DirectColor) ||
        width == 0 || height == 0 || bytesPerLine < width * 4 || pixels + size_t(bytesPerLine) * height > bytes.size())
        return false;
    std::vector<unsigned char> rgba(size_t(width) * height * 4, 255);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t value = u32(pixels + size_t(y) * bytesPerLine + size_t(x) * 4, byteOrder != 0);
            for (int c = 0; c < 3; ++c) {
                const uint32_t mask = masks[c];
                if (mask == 0) continue;
                rgba[(size_t(y) * width + x) * 4 + c] = (unsigned char)((value & mask) >> std::countr_zero(mask));
            }
        }
    return stbi_write_png(png.c_str(), int(width), int(height), 4, rgba.data(), int(width) * 4) != 0;
}

}  // namespace

ProgramDriver::ProgramDriver() : ProgramDriver(Options{}) {}

ProgramDriver::ProgramDriver(Options options) : options_(std::move(options)), seen_(std::make_unique<Stamp>()) {
    static std::atomic<int> made{0};
    folder_ = options_.folder.empty() ? testRoot() / ("program-" + std::to_string(++made)) : options_.folder;
    home_ = options_.home.empty() ? folder_ / "home" : options_.home;
    for (const char* sub : {"config", "data"}) fs::create_directories(home_ / sub);
    dump_ = folder_ / "controls.json";
    log_ = folder_ / "program.log";
    if (options_.program.empty()) options_.program = buildDir() / "app/veloran";
    if (options_.workingDirectory.empty()) options_.workingDirectory = options_.program.parent_path();
}

ProgramDriver::~ProgramDriver() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

std::string ProgramDriver::missingTools() {
    for (const char* tool : {"Xvfb", "xdotool", "xwd"})
        if (!hasTool(tool)) return std::string(tool) + " is missing: run scripts/install-deps.sh";
    return {};
}

bool ProgramDriver::start() {
    if (running()) return false;
    if (options_.display.empty() && !display_) display_ = std::make_unique<PrivateDisplay>();
    if (display().empty()) return false;
    environment_ = freshSession(folder_, display());
    environment_["VLR_UI_DUMP"] = dump_.string();
    environment_["VLR_UI_DUMP_INTERVAL"] = std::to_string(options_.dumpInterval);
    environment_["HOME"] = home_.string();
    environment_["XDG_CONFIG_HOME"] = configHome().string();
    environment_["XDG_DATA_HOME"] = dataHome().string();
    for (const auto& [key, value] : options_.environment) environment_[key] = value;
    fs::remove(dump_);
    fs::remove(log_);
    std::vector<std::string> args = {options_.program.string()};
    args.insert(args.end(), options_.arguments.begin(), options_.arguments.end());
    pid_ = spawn(args, environment_, log_, options_.workingDirectory);
    exitStatus_.reset();
    acted();
    return pid_ > 0;
}

bool ProgramDriver::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
    return false;
}

std::string ProgramDriver::log() const { return readFile(log_); }

std::string ProgramDriver::display() const {
    if (!options_.display.empty()) return options_.display;
    return display_ ? display_->name() : std::string();
}

std::vector<ui::ControlRecord> ProgramDriver::controls() const { return dumpedControls(dump_); }

std::vector<ui::WindowRecord> ProgramDriver::windows() const { return dumpedWindows(dump_); }

std::optional<ui::ControlRecord> ProgramDriver::control(const std::string& id) const { return dumpedControl(dump_, id); }

void ProgramDriver::acted() {
    struct stat info {};
    *seen_ = stat(dump_.c_str(), &info) == 0 ? Stamp{info.st_ino, info.st_mtim} : Stamp{};
    dumpsSinceAction_ = 0;
    unconfirmed_ = true;
}

bool ProgramDriver::fresh() {
    struct stat info {};
    if (stat(dump_.c_str(), &info) != 0) return false;
    const Stamp now{info.st_ino, info.st_mtim};
    if (!(now == *seen_)) {
        *seen_ = now;
        ++dumpsSinceAction_;
        ++dumpsRead_;
    }
    // The first table after the action may have been built before the program read its input;
    // the one after it was built by a later turn of the program's loop, which had.
    if (dumpsSinceAction_ < 2) return false;
    unconfirmed_ = false;
    return true;
}

bool ProgramDriver::waitUntil(const std::function<bool()>& done, double seconds) {
    // A bound on waiting, not on speed: the sanitizer's build waits as much longer as it runs slower.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * SanitizerSlowdown);
    while (std::chrono::steady_clock::now() < end) {
        if (fresh() && done()) return true;
        // A program that has ended writes no more tables: its last one is the answer.
        if (!running()) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

bool ProgramDriver::settle(double seconds) {
    return waitUntil([] { return true; }, seconds);
}

std::optional<ui::ControlRecord> ProgramDriver::waitFor(const std::string& id, double seconds) {
    std::optional<ui::ControlRecord> found;
    waitUntil([&] { return (found = control(id)).has_value(); }, seconds);
    return found;
}

bool ProgramDriver::waitForText(const std::string& id, const std::string& text, double seconds) {
    return waitUntil(
        [&] {
            const auto c = control(id);
            return c && c->text == text;
        },
        seconds);
}

std::string ProgramDriver::textOnceShown(const std::string& id, double seconds) {
    std::string text;
    waitUntil(
        [&] {
            const auto c = control(id);
            text = c ? c->text : "";
            return !text.empty();
        },
        seconds);
    return text;
}

bool ProgramDriver::waitForGone(const std::string& id, double seconds) {
    return waitUntil([&] { return !shows(id); }, seconds);
}

unsigned long ProgramDriver::x11Window(const std::string& window) const {
    for (const ui::WindowRecord& w : windows())
        if (w.id == window) return w.x11Window;
    return 0;
}

bool ProgramDriver::xdotool(unsigned long window, std::vector<std::string> commands) {
    if (window == 0 || display().empty()) return false;
    // The program sees each action before the next: keys typed in the frame in which a click
    // gives a field the focus would be lost.
    if (unconfirmed_) settle(10);
    commands.insert(commands.begin(), "xdotool");
    const int status = run(commands, {{"DISPLAY", display()}}, folder_ / "xdotool.log", 20);
    acted();
    // Said in the test's output, so a failure tells a slow or refused action from the program's own.
    if (status != 0) {
        std::cerr << "[driver] xdotool ended with " << status << ":";
        for (const std::string& c : commands) std::cerr << ' ' << c;
        std::cerr << '\n';
    }
    return status == 0;
}

bool ProgramDriver::clickAt(const std::string& window, ui::Vec2 point, int button) {
    const unsigned long w = x11Window(window);
    const std::string id = std::to_string(w);
    // Raised first: the windows of a session without a window manager may overlap.
    return xdotool(w, {"windowraise", id, "mousemove", "--window", id, "--sync", number(point.x), number(point.y), "sleep",
                       "0.05", "click", std::to_string(button)});
}

std::optional<ui::ControlRecord> ProgramDriver::waitForStill(const std::function<std::optional<ui::ControlRecord>()>& find,
                                                             double seconds) {
    std::optional<ui::ControlRecord> last, still;
    uint64_t lastDump = 0;
    // A window whose last frame's layout was on its way (a panel moving in) is not at rest,
    // however long its next frame takes.
    const auto moving = [&](const std::string& window) {
        for (const auto& w : windows())
            if (w.id == window) return w.moving;
        return false;
    };
    waitUntil(
        [&] {
            if (dumpsRead_ == lastDump) return false;
            lastDump = dumpsRead_;
            const auto now = find();
            if (now && last && now->window == last->window && now->rect == last->rect && !moving(now->window))
                still = now;
            last = now;
            return still.has_value();
        },
        seconds);
    return still;
}

std::optional<ui::ControlRecord> ProgramDriver::waitForStill(const std::string& id, double seconds) {
    return waitForStill([&] { return control(id); }, seconds);
}

bool ProgramDriver::click(const std::string& id, int button) {
    const auto c = waitForStill([&] { return control(id); });
    return c && clickAt(c->window, c->rect.center(), button);
}

bool ProgramDriver::clickText(const std::string& text, int button) {
    const auto found = waitForStill([&]() -> std::optional<ui::ControlRecord> {
        for (const auto& c : controls())
            if (c.text == text) return c;
        return std::nullopt;
    });
    return found && clickAt(found->window, found->rect.center(), button);
}

bool ProgramDriver::dragAt(const std::string& window, ui::Vec2 press, ui::Vec2 to) {
    const unsigned long w = x11Window(window);
    const std::string id = std::to_string(w);
    std::vector<std::string> commands = {"windowraise", id, "mousemove", "--window", id, "--sync", number(press.x),
                                         number(press.y), "sleep", "0.05", "mousedown", "1"};
    // First a few points towards the target, still on the control (a frame on a busy machine
    // that sees the press and this move together still sees the press on the control), short of
    // the distance at which a press becomes a drag.
    const float distance = std::hypot(to.x - press.x, to.y - press.y);
    const float nudge = distance > 0 ? std::min(3.f, distance) / distance : 0.f;
    const ui::Vec2 start{press.x + (to.x - press.x) * nudge, press.y + (to.y - press.y) * nudge};
    commands.insert(commands.end(), {"mousemove", "--window", id, "--sync", number(start.x), number(start.y)});
    // In steps, each seen by a frame of its own (frames of a busy software renderer can take a
    // tenth of a second), past the distance at which a press becomes a drag; the pointer rests on
    // the target for a few frames before the release.
    constexpr int Steps = 5;
    for (int i = 1; i <= Steps; ++i) {
        const float t = float(i) / Steps;
        commands.insert(commands.end(), {"sleep", i == 1 ? "0.3" : "0.1", "mousemove", "--window", id, "--sync",
                                         number(start.x + (to.x - start.x) * t), number(start.y + (to.y - start.y) * t)});
    }
    commands.insert(commands.end(), {"sleep", "0.5", "mouseup", "1"});
    return xdotool(w, commands);
}

bool ProgramDriver::drag(const std::string& fromId, const std::string& toId) {
    const auto from = waitForStill([&] { return control(fromId); }), to = waitForStill([&] { return control(toId); });
    return from && to && from->window == to->window && dragAt(from->window, from->rect.center(), to->rect.center());
}

bool ProgramDriver::drag(const std::string& fromId, ui::Vec2 to) {
    const auto from = waitForStill([&] { return control(fromId); });
    return from && dragAt(from->window, from->rect.center(), to);
}

bool ProgramDriver::pan(const std::string& window, ui::Vec2 from, ui::Vec2 to, int ways, double step, bool hold) {
    const unsigned long w = x11Window(window);
    const std::string id = std::to_string(w);
    if (!xdotool(w, {"windowraise", id, "mousemove", "--window", id, "--sync", number(from.x), number(from.y), "sleep",
                     "0.05", "mousedown", "3"}))
        return false;
    // One way at a time: xdotool's own pauses between moves take long on a busy machine.
    constexpr int Steps = 50;
    bool moved = true;
    for (int way = 0; way < ways && moved; ++way) {
        const ui::Vec2 a = way % 2 ? to : from, b = way % 2 ? from : to;
        std::vector<std::string> commands;
        for (int i = 1; i <= Steps; ++i) {
            const float t = float(i) / Steps;
            commands.insert(commands.end(), {"sleep", std::to_string(step), "mousemove", "--window", id, number(a.x + (b.x - a.x) * t),
                                             number(a.y + (b.y - a.y) * t)});
        }
        moved = xdotool(w, commands);
    }
    return (hold || xdotool(w, {"mouseup", "3"})) && moved;
}

bool ProgramDriver::release(const std::string& window, int button) {
    return xdotool(x11Window(window), {"mouseup", std::to_string(button)});
}

bool ProgramDriver::type(const std::string& text, const std::string& window) {
    const unsigned long w = x11Window(window);
    return xdotool(w, {"windowfocus", "--sync", std::to_string(w), "type", "--delay", "30", text});
}

bool ProgramDriver::key(const std::string& keys, const std::string& window) {
    const unsigned long w = x11Window(window);
    return xdotool(w, {"windowfocus", "--sync", std::to_string(w), "key", "--delay", "50", keys});
}

bool ProgramDriver::keyStrokes(const std::vector<std::string>& strokes, const std::string& window) {
    const unsigned long w = x11Window(window);
    std::vector<std::string> commands = {"windowfocus", "--sync", std::to_string(w)};
    for (const std::string& stroke : strokes) {
        if (stroke.size() < 2 || (stroke[0] != '+' && stroke[0] != '-')) return false;
        commands.insert(commands.end(), {stroke[0] == '+' ? "keydown" : "keyup", "--delay", "50", stroke.substr(1)});
    }
    return xdotool(w, commands);
}

bool ProgramDriver::clickThen(const std::string& id, const std::vector<std::string>& then) {
    const auto c = waitForStill([&] { return control(id); });
    if (!c) return false;
    const unsigned long w = x11Window(c->window);
    const std::string window = std::to_string(w);
    // A point beside the target first: xdotool's --sync waits for the pointer to move, which it
    // never does when it stands on the target already (a control clicked again).
    const ui::Vec2 at = c->rect.center();
    std::vector<std::string> commands = {"windowraise", window, "windowfocus", "--sync", window,
                                         "mousemove", "--window", window, number(at.x + 2), number(at.y),
                                         "mousemove", "--window", window, "--sync", number(at.x), number(at.y),
                                         "sleep", "0.05", "click", "1"};
    commands.insert(commands.end(), then.begin(), then.end());
    return xdotool(w, commands);
}

bool ProgramDriver::clickThenKeys(const std::string& id, const std::string& keys) {
    return clickThen(id, {"key", "--delay", "30", keys});
}

bool ProgramDriver::clickThenType(const std::string& id, const std::string& text) {
    return clickThen(id, {"type", "--delay", "30", text});
}

bool ProgramDriver::replaceText(const std::string& fieldId, const std::string& text, const std::string& window) {
    // What the field showed when an attempt failed, its line ends written out, for the test's output.
    const auto shown = [&](const char* what) {
        std::string seen;
        if (const auto field = control(fieldId))
            for (const char c : field->text) seen += c == '\n' ? std::string("\\n") : std::string(1, c);
        std::cerr << "[driver] replacing the text of " << fieldId << ": " << what << "; the field shows \"" << seen << "\"\n";
    };
    // A few characters at a time, each piece waited for in the field before the next: a program
    // that renders slowly takes about a key a frame, so keys sent faster wait in its queue, and a
    // wait for the whole text would have to guess how long the queue takes. A line ends with Return
    // in a piece of its own (the field takes a frame's characters before its keys).
    constexpr size_t Piece = 8;
    const auto typePieces = [&] {
        for (size_t start = 0; start < text.size();) {
            size_t end = text[start] == '\n' ? start + 1 : std::min({text.size(), start + Piece, text.find('\n', start)});
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;  // whole characters
            const bool typed = text[start] == '\n' ? key("Return", window) : type(text.substr(start, end - start), window);
            if (!typed || !waitForText(fieldId, text.substr(0, end))) return false;
            start = end;
        }
        return true;
    };
    // The chord selects the field's text only once the field has the keys: a field whose focus
    // is still on its way, or that a stray click took them from, would take the first piece
    // beside its old text.
    const auto hasKeys = [&] {
        const auto field = control(fieldId);
        return field && field->enabled && field->selected;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
        // From the second attempt on the field is clicked first, as a user would who sees the
        // keys go astray: it takes the keys afresh.
        if ((attempt > 0 || !waitUntil(hasKeys, 10)) && (!click(fieldId) || !waitUntil(hasKeys, 20))) {
            shown("the field does not take the keys");
            return false;
        }
        if (!key("ctrl+a", window) || !settle()) {
            shown("Ctrl+A was not seen");
            return false;
        }
        // Again when the field does not show what was typed: a loaded machine may lose the
        // chord's modifier and type its letter, or the chord may not select (the first piece
        // then stands beside the old text, which the next attempt selects with it).
        if (typePieces()) return true;
        shown("the field does not show what was typed");
    }
    return false;
}

bool ProgramDriver::capture(const fs::path& png, const std::string& window) {
    const unsigned long w = x11Window(window);
    if (!xdotool(w, {"windowraise", std::to_string(w)}) || !settle()) return false;
    const fs::path picture = folder_ / "capture.xwd";
    fs::remove(png);
    return run({"xwd", "-silent", "-id", std::to_string(w), "-out", picture.string()}, {{"DISPLAY", display()}},
               folder_ / "capture.log", 20) == 0 &&
           xwdToPng(picture, png);
}

int ProgramDriver::quit(double seconds) {
    // The window may be gone before xdotool hears back from it.
    key("ctrl+q");
    // Still there after a while: pressed again, as a user would, and said in the log, so a lost
    // key and a program that does not end tell themselves apart.
    if (pid_ > 0 && !exitStatus_) {
        const double first = std::min(10.0, seconds / 3);
        if (const auto status = exitWithin(pid_, first)) {
            exitStatus_ = status;
            pid_ = -1;
        } else {
            std::ofstream(log_, std::ios::app) << "[driver] still running " << first << " s after Ctrl+Q: pressed again\n";
            key("ctrl+q");
            return waitForExit(seconds - first);
        }
    }
    return waitForExit(seconds);
}

int ProgramDriver::terminate(double seconds) {
    if (pid_ > 0) kill(pid_, SIGTERM);
    return waitForExit(seconds);
}

int ProgramDriver::waitForExit(double seconds) {
    if (pid_ > 0) {
        exitStatus_ = waitExit(pid_, seconds);
        pid_ = -1;
    }
    return exitStatus_.value_or(-1);
}

struct LoopWatch::State {
    std::filesystem::path dump;
    mutable std::mutex mutex;
    std::optional<std::chrono::nanoseconds> last;  // the last table's write time
    std::chrono::nanoseconds longest{0};
    std::atomic<bool> stop{false};
    std::thread thread;

    static std::chrono::nanoseconds now() {
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);  // the clock of file times
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    }
    void read() {
        struct stat info {};
        if (stat(dump.c_str(), &info) != 0) return;
        const auto written = std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec);
        std::lock_guard<std::mutex> lock(mutex);
        if (last && written > *last) longest = std::max(longest, written - *last);
        if (!last || written > *last) last = written;
    }
};

LoopWatch::LoopWatch(const ProgramDriver& program) : state_(std::make_shared<State>()) {
    state_->dump = program.dumpFile();
    state_->read();
    state_->thread = std::thread([state = state_] {
        while (!state->stop) {
            state->read();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
}

LoopWatch::~LoopWatch() {
    state_->stop = true;
    state_->thread.join();
}

double LoopWatch::longestGap() const {
    state_->read();
    std::lock_guard<std::mutex> lock(state_->mutex);
    auto longest = state_->longest;
    if (state_->last) longest = std::max(longest, State::now() - *state_->last);
    return std::chrono::duration<double>(longest).count();
}

}  // namespace veloran::test
