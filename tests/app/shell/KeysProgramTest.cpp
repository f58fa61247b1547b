// The application's keys in the real program on an X server of its own, without a window manager
// (so only the program's keys close its windows), read back from the control table: each
// application key from each window, F10, the arrows and Escape in the menus; modifiers that end
// with their keys, whatever the order of a shortcut's presses and releases. The first launch of a
// fresh account starts quietly: no line of ALSA's or JACK's own, no warning and no error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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

// The canvas's cards ("node-<name>" showing the name), by name.
std::vector<ui::ControlRecord> cards(const ProgramDriver& program) {
    std::vector<ui::ControlRecord> found;
    for (const auto& c : program.controls())
        if (c.id == "node-" + c.text) found.push_back(c);
    return found;
}

// The names of the selected cards.
std::vector<std::string> selectedCards(const ProgramDriver& program) {
    std::vector<std::string> names;
    for (const auto& c : cards(program))
        if (c.selected) names.push_back(c.text);
    return names;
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

// Modifiers end with their keys, in whatever order a shortcut's keys are pressed and released:
// after each, a click on a card selects it alone and a plain drag across a cable draws a rubber
// band (selecting the card it reaches) and cuts nothing; after Ctrl+C a click on the empty canvas
// clears the selection.
TEST(KeysProgramTest, AModifierCountsOnlyWhileItsKeyIsHeld) {
    if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    ProgramDriver program;
    const std::filesystem::path config = program.dataHome() / "veloran/config.json";
    std::filesystem::create_directories(config.parent_path());
    const nlohmann::json saved = {
        {"sources", {{"gen-1", {{"videoSourceType", 4}, {"shaderSourceType", 12}, {"id", "gen-1"}, {"x", -250}, {"y", 0}}}}},
        {"shaders", {{"eff-1", {{"shaderType", 9}, {"shaderId", "eff-1"}, {"x", 250}, {"y", 0}}}}},
        {"connections",
         {{"c1", {{"id", "c1"}, {"start", "gen-1"}, {"end", "eff-1"}, {"type", 1}, {"inputSlot", 0}, {"outputSlot", 0}}}}}};
    std::ofstream(config) << saved.dump(2);
    std::filesystem::create_directories(program.configHome() / "veloran");
    std::ofstream(program.configHome() / "veloran/defaults.json")
        << R"({"veloran_welcome_enabled": false, "veloran_help_autostarted": true})";
    ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
    ASSERT_TRUE(program.waitFor("node-Kaleidoscope", 90)) << program.log();
    // The cable, under the id the engine gave it.
    std::string cable;
    ASSERT_TRUE(program.waitUntil([&] {
        for (const auto& c : program.controls())
            if (c.id.rfind("cable-", 0) == 0) cable = c.id;
        return !cable.empty();
    })) << program.log();
    ASSERT_TRUE(program.waitUntil([&] { return cards(program).size() == 2; })) << program.log();
    ASSERT_TRUE(program.settle());  // once the first zoom to fit has placed the cards
    const auto shown = cards(program);
    ASSERT_EQ(shown.size(), 2u);
    const ui::ControlRecord generator = shown[0].text == "Kaleidoscope" ? shown[1] : shown[0];
    const ui::ControlRecord effect = *program.control("node-Kaleidoscope");
    ASSERT_LT(generator.rect.maxX(), effect.rect.x) << "the generator stands left of the effect";
    // Empty canvas above the cable, between the cards.
    const ui::Vec2 empty{(generator.rect.maxX() + effect.rect.x) / 2, std::min(generator.rect.y, effect.rect.y) - 40};
    const auto selectedAlone = [&](const std::string& name) {
        return program.waitUntil([&] { return selectedCards(program) == std::vector<std::string>{name}; }, 15);
    };

    // On the effect's left part, and below it: the inspector of a selected card covers the rest.
    const ui::Vec2 onEffect{effect.rect.x + 30, effect.rect.center().y};
    const ui::Vec2 belowEffect{effect.rect.x + 40, effect.rect.maxY() + 40};
    ASSERT_TRUE(program.clickAt("main", onEffect));
    ASSERT_TRUE(selectedAlone("Kaleidoscope")) << program.log();

    const std::vector<std::vector<std::string>> orders = {
        {"+ctrl", "+c", "-c", "-ctrl"},         {"+ctrl", "+c", "-ctrl", "-c"}, {"+shift", "+ctrl", "-shift", "-ctrl"},
        {"+alt", "+shift", "-alt", "-shift"}, {"+super", "-super"},
    };
    for (const auto& order : orders) {
        std::string what;
        for (const auto& stroke : order) what += stroke + " ";
        ASSERT_TRUE(program.keyStrokes(order));
        ASSERT_TRUE(program.click("node-" + generator.text));
        EXPECT_TRUE(selectedAlone(generator.text)) << what << ": a click on a card selects it alone";
        ASSERT_TRUE(program.keyStrokes(order));
        ASSERT_TRUE(program.dragAt("main", empty, belowEffect));
        EXPECT_TRUE(selectedAlone("Kaleidoscope")) << what << ": a plain drag draws a rubber band";
        EXPECT_TRUE(program.shows(cable)) << what << ": a plain drag cuts no cable";
        if (!program.shows(cable)) break;
    }
    ASSERT_TRUE(program.keyStrokes(orders.front()));
    ASSERT_TRUE(program.clickAt("main", empty));
    EXPECT_TRUE(program.waitUntil([&] { return selectedCards(program).empty(); }, 15))
        << "a click on the empty canvas clears the selection";
    EXPECT_EQ(program.quit(), 0) << program.log();
}
