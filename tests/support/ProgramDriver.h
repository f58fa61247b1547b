#pragma once
// Drives the real program as a user would, by control id: on an X server of its own, with its own
// home and session folders, it clicks the controls the program records in its control table
// (VLR_UI_DUMP, written every tenth of a second here), drags, types, presses keys, captures
// windows to PNG and quits. Every wait reads the table; after an action it trusts only a table
// written once the program has seen that action, so no test sleeps for fixed times.
//
//   ProgramDriver program;
//   ASSERT_TRUE(program.start()) << program.log();
//   ASSERT_TRUE(program.waitFor("canvas")) << program.log();
//   ASSERT_TRUE(program.click("menu-Veloran"));
//   ASSERT_TRUE(program.click("menu-Settings..."));
//   EXPECT_TRUE(program.waitForText("settings-screenshot-format", "PNG"));
//   program.capture(screensFolder() / "settings.png", "settings");
//   EXPECT_EQ(program.quit(), 0) << program.log();
//
// It needs Xvfb, xdotool and xwd (scripts/debian-packages.txt); missingTools() names the first
// one that is not installed, for GTEST_SKIP.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/ControlTable.h"
#include "tests/support/Processes.h"

namespace veloran::test {

class ProgramDriver {
public:
    struct Options {
        // Empty: the program built here, <build>/app/veloran.
        std::filesystem::path program{};
        std::vector<std::string> arguments{};
        // Where the log, the table and (unless `home` is given) the home folders go; empty: a new
        // folder under the test's own.
        std::filesystem::path folder{};
        // The user's folders: HOME, with XDG_CONFIG_HOME and XDG_DATA_HOME in its "config" and
        // "data". Empty: a fresh one in `folder`. The cache folder stays the test's: Mesa keeps
        // its compiled shaders there, and compiling them all again costs a start many seconds.
        // (Mesa takes the user's home from the password file, not from HOME.)
        std::filesystem::path home{};
        // More environment variables, over the driver's own.
        Environment environment{};
        // Empty: the program's folder.
        std::filesystem::path workingDirectory{};
        double dumpInterval = 0.1;
        // An X server the test runs itself (":<number>"); empty: the driver's own Xvfb.
        std::string display{};
    };

    ProgramDriver();
    explicit ProgramDriver(Options options);
    // A program still running is killed.
    ~ProgramDriver();
    ProgramDriver(const ProgramDriver&) = delete;
    ProgramDriver& operator=(const ProgramDriver&) = delete;

    // The first tool the driver needs that is not on the PATH, as a sentence; empty when all are.
    static std::string missingTools();

    // Starts the program (its X server first, once). False when it could not start. Once it has
    // exited it may be started again: same display and folders, a new log.
    bool start();
    bool running();
    pid_t pid() const { return pid_; }

    // The program's output since it last started.
    std::string log() const;
    const std::filesystem::path& folder() const { return folder_; }
    const std::filesystem::path& home() const { return home_; }
    std::filesystem::path configHome() const { return home_ / "config"; }
    std::filesystem::path dataHome() const { return home_ / "data"; }
    const std::filesystem::path& dumpFile() const { return dump_; }
    // ":<number>" of its X server.
    std::string display() const;
    // The variables the program is started with over the test's own: for tools that must reach
    // it (its display, its session's runtime folder).
    const Environment& environment() const { return environment_; }

    // The table as last written (after the last action or not).
    std::vector<ui::ControlRecord> controls() const;
    std::vector<ui::WindowRecord> windows() const;
    // The window's X11 id in the table; 0 when the table has no such window.
    unsigned long x11Window(const std::string& window) const;
    std::optional<ui::ControlRecord> control(const std::string& id) const;
    bool shows(const std::string& id) const { return control(id).has_value(); }

    // Waits for a table written after the last action had reached the program that shows the
    // control (with exactly that text); none or false after `seconds`.
    std::optional<ui::ControlRecord> waitFor(const std::string& id, double seconds = 30);
    bool waitForText(const std::string& id, const std::string& text, double seconds = 30);
    // The text the control shows once it shows (a toast's message); empty when it did not show.
    std::string textOnceShown(const std::string& id, double seconds = 30);
    // Waits for such a table without the control.
    bool waitForGone(const std::string& id, double seconds = 30);
    // Waits for the control to rest: two tables in a row show it in the same place, and its
    // window's last frame moved nothing (no panel on its way in); none after `seconds`.
    std::optional<ui::ControlRecord> waitForStill(const std::string& id, double seconds = 30);
    // Waits for a table that the condition (reading the table) accepts.
    bool waitUntil(const std::function<bool()>& done, double seconds = 30);
    // Waits for a table written after the last action had reached the program: then what the
    // table does not show is not there.
    bool settle(double seconds = 30);

    // Clicks the middle of the control in the window that shows it, once two tables in a row
    // show it in the same place (the first frames of a window may still move things: fonts are
    // baked as they are needed); clickText the first control showing exactly that text.
    bool click(const std::string& id, int button = 1);
    bool clickText(const std::string& text, int button = 1);
    // Clicks at a point in the window's points.
    bool clickAt(const std::string& window, ui::Vec2 point, int button = 1);
    // Presses on the first control's middle, moves in steps and releases on the second's, or at
    // a point of the first control's window.
    bool drag(const std::string& fromId, const std::string& toId);
    bool drag(const std::string& fromId, ui::Vec2 to);
    // The same between two points of the window (points).
    bool dragAt(const std::string& window, ui::Vec2 from, ui::Vec2 to);
    // Pans as a user does with the right button held: presses at `from`, moves to `to` and back
    // `ways` times (from there to here is one way) in fifty steps a way, one every `step` seconds,
    // releases (or, `hold`, keeps the button held until release()).
    bool pan(const std::string& window, ui::Vec2 from, ui::Vec2 to, int ways, double step = 0.02, bool hold = false);
    // Lets go of a mouse button held in the window.
    bool release(const std::string& window, int button = 3);
    // Types the text, or presses keys in xdotool's names ("ctrl+comma", "Escape", "ctrl+shift+s"),
    // in the window with the keyboard focus given to it first.
    bool type(const std::string& text, const std::string& window = "main");
    bool key(const std::string& keys, const std::string& window = "main");
    // Presses ("+name") and releases ("-name") keys one at a time in the order given, in xdotool's
    // names: {"+ctrl", "+c", "-ctrl", "-c"} releases Ctrl before C.
    bool keyStrokes(const std::vector<std::string>& strokes, const std::string& window = "main");
    // Clicks the middle of the control as click() does and presses the keys (xdotool's names) or
    // types the text at once after it, in the same go: the program may see the click and the keys
    // in one frame, or the keys before the frames that follow the click have given a field the
    // focus, as with a user who clicks a field and types straight away.
    bool clickThenKeys(const std::string& id, const std::string& keys);
    bool clickThenType(const std::string& id, const std::string& text);
    // Replaces the text of the focused field, whose control shows its text and is selected while
    // the field has the keys, as a user does: once the field has the keys (clicked when they do
    // not come), Ctrl+A, then the text a few characters at a time, each line ended with Return,
    // each piece waited for in the field before the next. Again, the field clicked first, when it
    // does not show the text (a loaded machine may lose the chord's modifier and type its letter,
    // or the chord may reach the field before it has the keys).
    bool replaceText(const std::string& fieldId, const std::string& text, const std::string& window = "main");
    // Writes a PNG of the window as it is on screen (raised first).
    bool capture(const std::filesystem::path& png, const std::string& window = "main");

    // Ctrl+Q in the main window, or SIGTERM; then the exit status (-1 when the program was
    // killed after `seconds`).
    int quit(double seconds = 30);
    int terminate(double seconds = 30);
    // Waits for the program to end by itself.
    int waitForExit(double seconds = 30);

private:
    struct Stamp;
    // Runs xdotool against the window; the time it ended counts as the last action.
    bool xdotool(unsigned long window, std::vector<std::string> commands);
    // Clicks the control, then runs the commands (in its window's keyboard focus) in the same go.
    bool clickThen(const std::string& id, const std::vector<std::string>& then);
    // The control `find` reads from the table once two tables in a row show it in one place.
    std::optional<ui::ControlRecord> waitForStill(const std::function<std::optional<ui::ControlRecord>()>& find,
                                                  double seconds = 30);
    void acted();
    // Reads the table's stamp; true once two tables have been written since the last action.
    bool fresh();

    Options options_;
    std::filesystem::path folder_, home_, dump_, log_;
    Environment environment_;
    std::unique_ptr<PrivateDisplay> display_;
    pid_t pid_ = -1;
    std::optional<int> exitStatus_;
    std::unique_ptr<Stamp> seen_;
    int dumpsSinceAction_ = 0;
    uint64_t dumpsRead_ = 0;
    // An action the program has not been seen to take yet.
    bool unconfirmed_ = false;
};

// Times the program's loop from outside, as a user feels it: while the watch lives it reads the
// write times of the control table (written every dumpInterval seconds while the loop turns) and
// keeps the longest time between two of them, in the program's own clock.
//
//   LoopWatch watch(program);
//   ...act and wait...
//   EXPECT_LT(watch.longestGap(), 0.5);
class LoopWatch {
public:
    explicit LoopWatch(const ProgramDriver& program);
    ~LoopWatch();
    LoopWatch(const LoopWatch&) = delete;
    LoopWatch& operator=(const LoopWatch&) = delete;

    // Seconds; the time since the last table counts too (a loop stuck now is stuck).
    double longestGap() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace veloran::test
