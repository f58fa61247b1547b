// screenshots: the README's two pictures of the program, taken as a user gets there. It runs the
// program (tests/support/ProgramDriver) on an X server of its own with fresh folders and no desktop
// session (so the dark appearance, and no MIDI ports), loads the "Aurora Rings" template from the
// welcome screen, opens the Effects tab, selects the effect, puts an oscillator on its Zoom and
// fits the canvas: editor.png; then stage mode with its strips: stage.png. Each is the main
// window as it is on screen, 1280 x 800.
//
//   screenshots <program> <folder>        (scripts/screenshots.sh runs it)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/IsolatedFolders.h"
#include "tests/support/ProgramDriver.h"

namespace {

namespace fs = std::filesystem;
using veloran::test::ProgramDriver;

constexpr const char* Template = "Aurora Rings";
constexpr const char* Effect = "Glowing Rings";
constexpr const char* Oscillated = "Zoom";

// The first control whose id starts with the prefix.
std::optional<ui::ControlRecord> controlStarting(const ProgramDriver& program, const std::string& prefix) {
    for (const auto& c : program.controls())
        if (c.id.rfind(prefix, 0) == 0) return c;
    return std::nullopt;
}

// Waits a while as the control table goes on being written.
bool pause(ProgramDriver& program, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    return program.waitUntil([&] { return std::chrono::steady_clock::now() >= until; }, seconds + 10);
}

// The first control whose id starts with the prefix, once it has stayed in one place for a second:
// the inspector's rows move left when its content grows past its height and a scroll bar comes, a
// frame or more after the rows first show, which a click in between would miss.
std::optional<ui::ControlRecord> restingControl(ProgramDriver& program, const std::string& prefix) {
    if (!program.waitUntil([&] { return controlStarting(program, prefix).has_value(); })) return std::nullopt;
    const std::string id = controlStarting(program, prefix)->id;
    for (int looks = 0; looks < 20; ++looks) {
        const auto first = program.waitForStill(id);
        if (!first || !pause(program, 1)) return std::nullopt;
        const auto now = program.control(id);
        if (now && now->rect.x == first->rect.x && now->rect.y == first->rect.y) return now;
    }
    return std::nullopt;
}

// Moves the pointer to a point of the main window where it rests on nothing (no tooltip, no
// hover), then lets the pictures run for a while: the cards are live, and the sidebar's previews
// come in turn, a few each tick, which the control table does not tell.
bool restPointer(ProgramDriver& program, const fs::path& log, int seconds) {
    const std::string window = std::to_string(program.x11Window("main"));
    if (veloran::test::run({"xdotool", "mousemove", "--window", window, "640", "2"}, program.environment(), log) != 0)
        return false;
    return pause(program, seconds);
}

// Says which step failed, with the program's output and its last control table.
bool fail(const char* step, const ProgramDriver& program) {
    std::fprintf(stderr, "screenshots: %s\n%s\nThe control table:\n", step, program.log().c_str());
    for (const auto& c : program.controls())
        std::fprintf(stderr, "  %s %s [%g %g %g %g] %s\n", c.window.c_str(), c.id.c_str(), c.rect.x, c.rect.y, c.rect.w,
                     c.rect.h, c.text.c_str());
    return false;
}

bool take(ProgramDriver& program, const fs::path& out, const fs::path& log) {
    fs::create_directories(program.configHome() / "veloran");
    // The welcome screen shows as at every launch; the tour, which a first launch starts, is over.
    std::ofstream(program.configHome() / "veloran/defaults.json") << R"({"veloran_help_autostarted": true})";
    if (!program.start()) return fail("the program did not start", program);
    // A first start draws the catalogues' previews first.
    const std::string tile = std::string("welcome.template.") + Template;
    if (!program.waitFor(tile, 240) || !program.click(tile)) return fail("no template on the welcome screen", program);
    const std::string card = std::string("node-") + Effect;
    if (!program.waitForGone("welcome-scrim") || !program.waitFor(card)) return fail("the template did not load", program);
    if (!program.click("sidebar-tab-Effects") || !program.click(card) || !program.waitFor("inspector-preview"))
        return fail("the effect could not be selected", program);
    const std::string toggle = std::string("osc-toggle-") + Oscillated + "-";
    const auto oscillator = restingControl(program, toggle);
    if (!oscillator || !program.click(oscillator->id)) return fail("no oscillator toggle on the parameter", program);
    if (!program.waitUntil([&] { return controlStarting(program, std::string("osc-preview-") + Oscillated).has_value(); }))
        return fail("the oscillator did not open", program);
    if (!program.click("action-bar-zoom-fit") || !restPointer(program, log, 6) || !program.capture(out / "editor.png"))
        return fail("the editor could not be captured", program);

    if (!program.click("stage-mode-toggle") || !program.waitFor("output-picture") ||
        !program.waitUntil([&] { return controlStarting(program, "strip-thumbnail-").has_value(); }))
        return fail("stage mode did not show its strips", program);
    if (!restPointer(program, log, 2) || !program.capture(out / "stage.png"))
        return fail("the stage could not be captured", program);
    // The pictures are written: how the quit went is the shell's tests' matter, only told here.
    if (const int status = program.quit(); status != 0)
        std::fprintf(stderr, "screenshots: the program quit with status %d\n%s\n", status, program.log().c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: screenshots <program> <folder>\n");
        return 2;
    }
    const fs::path program = fs::absolute(argv[1]), out = fs::absolute(argv[2]);
    if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) {
        std::fprintf(stderr, "screenshots: %s\n", missing.c_str());
        return 1;
    }
    // Fresh home, data, configuration, cache and runtime folders, removed at the end; no session
    // bus, so no desktop portal makes the appearance light.
    const fs::path root = veloran::support::isolateFolders("veloran-screenshots");
    if (root.empty()) {
        std::fprintf(stderr, "screenshots: no temporary folder could be made\n");
        return 1;
    }
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::error_code error;
    fs::create_directories(out, error);
    ProgramDriver driver({.program = program, .folder = root / "program", .environment = {{"VLR_MIDI_API", "none"}}});
    if (!take(driver, out, root / "xdotool.log")) return 1;
    std::printf("screenshots: %s and %s\n", (out / "editor.png").c_str(), (out / "stage.png").c_str());
    return 0;
}
