// The application's keys in the real program on an X server of its own, without a window manager
// (so only the program's keys close its windows), read back from the control table: each
// application key from each window, F10, the arrows and Escape in the menus. The first launch of a
// fresh account starts quietly: no line of ALSA's or JACK's own, no warning and no error.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "tests/support/ProgramDriver.h"

using namespace veloran::test;

namespace {

bool hasWindow(const ProgramDriver& program, const std::string& id) {
    const auto windows = program.windows();
    return std::any_of(windows.begin(), windows.end(), [&](const ui::WindowRecord& w) { return w.id == id; });
}

bool menuOpen(const ProgramDriver& program, const std::string& title) {
    const auto menu = program.control("menu-" + title);
    return menu && menu->selected;
}

bool anyMenuOpen(const ProgramDriver& program) {
    for (const char* title : {"Veloran", "File", "Edit", "View", "Help"})
        if (menuOpen(program, title)) return true;
    return false;
}

}  // namespace

TEST(KeysProgramTest, ApplicationKeysWorkFromEveryWindowAndTheMenusFromTheKeyboard) {
    if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    // A fresh account on a machine without a sound server, ALSA's sequencer or a JACK server.
    ProgramDriver program({.environment = {{"JACK_DEFAULT_SERVER", "veloran-absent"},
                                           {"VLR_MIDI_API", "alsa"},
                                           {"PULSE_SERVER", "unix:/nonexistent/veloran-absent"}}});
    ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
    ASSERT_TRUE(program.waitFor("canvas", 90)) << program.log();
    ASSERT_TRUE(program.waitFor("welcome-scrim"));
    ASSERT_TRUE(program.key("Escape"));
    ASSERT_TRUE(program.waitForGone("welcome-scrim"));

    struct Step {
        const char* what;
        const char* window;
        const char* keys;
        std::function<bool()> then;
    };
    const auto settingsShown = [&] { return hasWindow(program, "settings") && program.shows("settings-resolution"); };
    const auto settingsGone = [&] { return !hasWindow(program, "settings"); };
    const auto focusOn = [&](const char* title) {
        return [&program, title] {
            const auto focus = program.control("menu-focus");
            return focus && focus->text == title;
        };
    };
    const Step steps[] = {
        {"Ctrl+, in the main window shows the settings", "main", "ctrl+comma", settingsShown},
        {"Ctrl+, in the settings keeps the one settings window", "settings", "ctrl+comma",
         [&] {
             const auto windows = program.windows();
             return std::count_if(windows.begin(), windows.end(), [](const ui::WindowRecord& w) { return w.id == "settings"; }) == 1;
         }},
        {"Escape in the settings closes it", "settings", "Escape", settingsGone},
        {"Ctrl+, again", "main", "ctrl+comma", settingsShown},
        {"Ctrl+W in the settings closes it", "settings", "ctrl+w", settingsGone},
        {"F10 opens the first menu with the keyboard on its first entry", "main", "F10",
         [&] { return menuOpen(program, "Veloran") && focusOn("Settings...")(); }},
        {"Down moves to the next entry", "main", "Down", focusOn("Quit")},
        {"Right opens the next menu", "main", "Right", [&] { return menuOpen(program, "File") && !menuOpen(program, "Veloran"); }},
        {"Escape closes it", "main", "Escape", [&] { return !anyMenuOpen(program); }},
        {"F10 and Escape", "main", "F10", [&] { return menuOpen(program, "Veloran"); }},
        {"Escape closes the menu F10 opened", "main", "Escape", [&] { return !anyMenuOpen(program); }},
        {"Escape after the menu is the editor's again: the window stays", "main", "Escape",
         [&] { return program.shows("canvas") && !anyMenuOpen(program); }},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(program.key(step.keys, step.window)) << step.what;
        EXPECT_TRUE(program.waitUntil(step.then, 20)) << step.what << "\n" << program.log();
    }
    // A menu opened with the mouse closes with Escape too.
    ASSERT_TRUE(program.click("menu-Edit"));
    ASSERT_TRUE(program.waitUntil([&] { return menuOpen(program, "Edit"); }));
    ASSERT_TRUE(program.key("Escape"));
    EXPECT_TRUE(program.waitUntil([&] { return !anyMenuOpen(program); })) << "Escape in a menu opened with the mouse";

    // Ctrl+Q in the settings quits the program.
    ASSERT_TRUE(program.key("ctrl+comma"));
    ASSERT_TRUE(program.waitUntil(settingsShown));
    ASSERT_TRUE(program.key("ctrl+q", "settings"));
    EXPECT_EQ(program.waitForExit(30), 0) << program.log();
    const std::string log = program.log();
    for (const char* alarming : {"ALSA lib", "MidiInAlsa", "attempt to connect", "connect(2)", "[error]", "[warning]"})
        EXPECT_EQ(log.find(alarming), std::string::npos) << alarming << " at start-up:\n" << log;
    // One notice for each, saying what still works.
    for (const char* notice : {"[notice] AudioSourceService: No sound server", "[notice] MidiService: No ALSA sequencer",
                               "[notice] MidiService: No JACK server runs either"})
        EXPECT_NE(log.find(notice), std::string::npos) << notice << "\n" << log;

    // Ctrl+W in the main window closes it, which quits.
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(program.waitFor("canvas", 90)) << program.log();
    ASSERT_TRUE(program.key("ctrl+w"));
    EXPECT_EQ(program.waitForExit(30), 0) << program.log();
}
