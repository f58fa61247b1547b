// Veloran's entry point. `veloran [link]`: the optional argument is a veloran:// link (the
// desktop file passes one). The first launch of a user becomes the one instance; a later launch
// hands its link to it and exits 0, or, when that instance does not answer within two seconds,
// says so on standard error and exits 1.
//
// The main window "main" shows the start-up screen while the engine starts on a thread of its own,
// so it is the root of the share group the engine's hidden window joins. Closing the main window,
// Quit (Ctrl+Q), SIGTERM and SIGINT all end the loop, during the start-up too; the shutdown hook
// then runs once.
//
// SIGPIPE is ignored: a broken connection is an error of the write, not the end of the program.
//
// Quitting is bounded: from SIGTERM, SIGINT or the end of the loop, the program has a few seconds
// to stop the engine and save; when an engine call does not return, it saves the preferences,
// says so on standard error and exits non-zero instead of waiting for ever (QuitWatchdog).
//
// VLR_UI_DUMP=<file> writes the control table as JSON once a second; VLR_UI_SCREENSHOT=<file>
// writes a PNG of the main window once the start-up has ended and its screen has settled (the
// welcome screen's previews shown and its intro over; twenty seconds at most);
// VLR_UI_STARTUP_SCREENSHOT=<file> one of the start-up screen as it first shows,
// VLR_UI_PROGRESS_SCREENSHOT=<file> one of it showing the catalogue previews' progress (a quarter
// done or more, on a start that renders them) and VLR_UI_SETTINGS_SCREENSHOT=<file> one of the
// settings window once it has opened. VLR_STARTUP_REPORT=<file>: see StartupReport.
#include <imgui.h>
#include <malloc.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "app/client/NodeEditorViewModel.h"
#include "app/client/VeloranEngine.h"
#include "app/design/Environment.h"
#include "app/shell/AppEntry.h"
#include "app/shell/EditorLayout.h"
#include "app/shell/Menus.h"
#include "app/shell/QuitWatchdog.h"
#include "app/shell/SettingsWindow.h"
#include "app/shell/Shortcuts.h"
#include "app/shell/SingleInstance.h"
#include "platform/files/Files.h"
#include "platform/kit/ThreadGroup.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/FrameRequests.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Window.h"

namespace {

std::atomic<bool> interrupted{false};

void onSignal(int) {
    interrupted = true;
    QuitWatchdog::armCurrent();
}

void paintBackground(ui::UiWindow& window, const ThemeManager& theme) {
    const Color& background = theme.colors().background;
    window.clearColor[0] = float(background.red);
    window.clearColor[1] = float(background.green);
    window.clearColor[2] = float(background.blue);
    window.clearColor[3] = 1.f;
}

void screenshotFromEnvironment(const char* variable, ui::UiWindow& window) {
    const char* path = std::getenv(variable);
    if (path && *path && !window.screenshot(path)) std::fprintf(stderr, "Veloran: could not write %s\n", path);
}

// The menu bar, then the root content below it, then the open or save panel over both.
void drawMainWindow(VeloranApp& veloran, AppMenus& menus) {
    const float menuHeight = menus.drawMenuBar();
    const ImVec2 origin = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + menuHeight));
    ImGui::BeginChild("##root", ImVec2(size.x, std::max(1.f, size.y - menuHeight)), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground);
    veloran.drawRoot();
    ImGui::EndChild();
    menus.drawPanels();
}

// Full screen on the primary monitor, and back to its last size and place.
void toggleFullScreen(ui::UiWindow& window) {
    if (window.fullScreen()) return window.exitFullScreen();
    if (const auto monitor = ui::primaryMonitor()) window.enterFullScreen(*monitor);
}

long long steadyNanoseconds() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

// VLR_STARTUP_REPORT=<file>: how the start-up went, for the start-up benchmark. One second after
// the first editor frame was drawn, "<name> <value>" lines: the steady clock (ns) at main, when the
// engine was ready and when that frame was drawn; the longest turn of the main loop (the time
// between two turns; the report wakes the loop 240 times a second, so 4.2 ms when nothing holds it
// up) from the first turn until the engine was ready, until that frame, and in the second after
// it (ms); the resident memory then (kB); and the catalogue previews rendered rather than read
// from the cache.
class StartupReport {
public:
    explicit StartupReport(const char* path) : path_(path ? path : ""), atMain_(steadyNanoseconds()) {}

    // Follows the loop's turns and the editor's first frame from now on, until it has written.
    void watch(const VeloranApp& app) {
        if (path_.empty()) return;
        ui::UiWindow::addRenderedHook([this, &app] { editorDrawn_ = editorDrawn_ || app.engineStatus.kind == EngineStatus::Kind::ready; });
        timer_ = ui::MainQueue::shared().schedule(1.0 / 240, true, [this, &app](ui::Timer& timer) {
            if (turn(app)) timer.cancel();
        });
        // It watches without asking for frames: the window draws what the program asks for, as
        // it does when nobody measures.
        timer_->setQuiet(true);
    }

private:
    // One turn of the loop; true once the report is written.
    bool turn(const VeloranApp& app) {
        const long long now = steadyNanoseconds();
        // A turn that ended ready may have drawn the first editor frame: it counts with that frame.
        if (app.engineStatus.kind == EngineStatus::Kind::ready && !ready_) {
            ready_ = now;
            previewsRendered_ = app.startup().previewsRendered;
        }
        if (lastTurn_) {
            long long& longest = editorFrame_ ? longestAfter_ : ready_ ? longestBefore_ : longestStarting_;
            longest = std::max(longest, now - lastTurn_);
        }
        lastTurn_ = now;
        if (editorDrawn_ && !editorFrame_) editorFrame_ = now;
        if (!editorFrame_ || now - editorFrame_ < 1'000'000'000) return false;
        long rss = -1;
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) rss = std::strtol(line.c_str() + 6, nullptr, 10);
        std::ofstream(path_) << "main " << atMain_ << "\nready " << ready_ << "\neditor_frame " << editorFrame_
                             << "\nlongest_turn_starting_ms " << double(longestStarting_) / 1e6
                             << "\nlongest_turn_ms " << double(std::max(longestStarting_, longestBefore_)) / 1e6
                             << "\nlongest_turn_after_ms " << double(longestAfter_) / 1e6 << "\nrss_kb " << rss
                             << "\npreviews_rendered " << previewsRendered_ << "\n";
        return true;
    }

    std::string path_;
    long long atMain_, lastTurn_ = 0, longestStarting_ = 0, longestBefore_ = 0, longestAfter_ = 0, ready_ = 0,
        editorFrame_ = 0;
    int previewsRendered_ = 0;
    bool editorDrawn_ = false;
    std::shared_ptr<ui::Timer> timer_;
};

}  // namespace

int main(int argc, char** argv) {
    // A write to a connection whose other end has gone fails with EPIPE instead of ending the
    // program: the libraries that write to sockets (OpenSSL's alerts on a request given up, JACK's
    // and D-Bus's clients) do not all guard their writes. Set first, before the program's threads
    // start; the programs it starts get the default back (Desktop).
    std::signal(SIGPIPE, SIG_IGN);
    // Pictures, textures and buffers of a quarter megabyte and more get pages of their own, given
    // back when they are freed. Left to itself, malloc raises that bound to the largest block
    // freed so far, and the start-up's many pictures then stay in the heaps as free holes.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    StartupReport report(std::getenv("VLR_STARTUP_REPORT"));
    const std::string link = argc > 1 ? argv[1] : "";

    // One instance per user: a later launch hands over its link and ends here.
    std::unique_ptr<SingleInstance> instance;
    if (const auto socketPath = SingleInstance::defaultSocketPath()) {
        SingleInstance::Role role;
        instance = SingleInstance::claim(*socketPath, link, &role);
        if (role == SingleInstance::Role::handedOver) {
            std::printf("Veloran: handed over to the running instance\n");
            return 0;
        }
        if (role == SingleInstance::Role::notResponding) {
            std::fprintf(stderr, "Veloran is running but not responding\n");
            return 1;
        }
    }

    QuitWatchdog quitWatchdog;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    // Installs the shell's screenshot and recent-workspace services before the editor uses them.
    VeloranApp veloran;
    DSThemeScope themeScope(veloran.themeManager);
    // The desktop's light or dark preference: read now, so the first frame already shows it, and
    // followed while the program runs.
    const auto appearance = ui::SystemAppearance::connect(
        [&veloran](ui::ColorPreference preference) { veloran.colorSchemeObserver.systemChanged(preference); });

    auto mainWindow = ui::UiWindow::create({"main", "Veloran", 1280, 800});
    if (!mainWindow) {
        std::fprintf(stderr, "Veloran: could not open the main window (no display?)\n");
        return 1;
    }
    ui::UiApp& app = ui::UiApp::shared();
    // No smaller than the editor's frame needs.
    const ui::Vec2 least = editorlayout::minimumWindowSize();
    mainWindow->setMinimumSize(int(least.x), int(least.y));
    paintBackground(*mainWindow, veloran.themeManager);
    std::string title = "Veloran";
    AppMenus menus(veloran);
    mainWindow->draw = [&] {
        veloran.editor().shiftHeld = mainWindow->shiftHeld();
        drawMainWindow(veloran, menus);
        if (const std::string next = veloran.windowTitle(); next != title) mainWindow->setTitle(title = next);
    };
    // Files dropped on the window go to the canvas, at the pointer's last place over it.
    mainWindow->onDrop = [&](const std::vector<std::string>& files) {
        if (veloran.engineStatus.kind == EngineStatus::Kind::ready) veloran.viewModel->canvas.dropFiles(files);
    };
    mainWindow->onCloseRequest = [&] {
        app.quit();
        return true;
    };
    app.add(mainWindow);
    // The editor's keys, from the moment the editor shows.
    EditorShortcuts shortcuts(veloran.viewModel);
    auto editorKeys = app.addKeyMonitor([&](int key, int mods) {
        if (veloran.engineStatus.kind != EngineStatus::Kind::ready) return false;
        return shortcuts.handleKeyDown(key, keyModifiersOf(mods), ui::keyContextOf(app.keyWindow()));
    });
    // The menus' shortcuts, after the editor's handler had its turn.
    menus.onQuit = [&] { app.quit(); };
    SettingsView settings(veloran.themeManager, veloran.viewModel->edits, veloran.screenshots);
    menus.onSettings = [&] {
        if (auto open = app.window("settings")) {
            open->focus();
            return;
        }
        auto window = ui::UiWindow::create({"settings", "Settings", int(SettingsView::FormWidth) + 40, 560});
        if (!window) return;
        paintBackground(*window, veloran.themeManager);
        window->draw = [&settings] {
            ImGui::SetCursorPos(ImVec2(20, 16));
            ImGui::BeginChild("##form", ImVec2(float(SettingsView::FormWidth), 0));
            settings.draw();
            ImGui::EndChild();
        };
        if (veloran.engineStatus.kind == EngineStatus::Kind::ready) settings.load();
        app.add(window);
        ui::MainQueue::shared().postAfter(0.5, [weak = std::weak_ptr<ui::UiWindow>(window)] {
            if (auto shown = weak.lock()) screenshotFromEnvironment("VLR_UI_SETTINGS_SCREENSHOT", *shown);
        });
    };
    menus.onToggleFullScreen = [&] { toggleFullScreen(*mainWindow); };
    menus.onCloseWindow = [&](const std::string& id) {
        if (id == "main") app.quit();
        else if (auto window = app.window(id)) window->requestClose();
    };
    auto menuKeys = app.addKeyMonitor(
        [&](int key, int mods) { return menus.handleKey(key, mods, ui::keyContextOf(app.keyWindow())); });
    // A new preset or appearance repaints the themed windows' backgrounds.
    auto themeWatch = veloran.themeManager.observe([&] {
        for (const char* id : {"main", "settings"})
            if (auto window = app.window(id)) paintBackground(*window, veloran.themeManager);
    });

    // The start-up screen shows at once; the engine starts beside the main loop, which goes on
    // turning (the spinner, moving, resizing and closing the window) until the editor replaces it.
    veloran.presentNow = [&] {
        app.turn();
        app.turn();
        screenshotFromEnvironment("VLR_UI_STARTUP_SCREENSHOT", *mainWindow);
    };
    veloran.beginEngineStart();
    // The fonts the last run used are baked while the start-up screen shows, not as the editor's
    // views first draw with them.
    ui::FontAtlas::shared().remember(platformfiles::cacheFolderPath() + "/fonts.txt");
    report.watch(veloran);
    // Once the start-up screen has shown the previews' progress for a frame, its picture.
    bool progressArmed = false;
    auto progressShot = ui::MainQueue::shared().schedule(1.0 / 60, true, [&](ui::Timer& timer) {
        if (veloran.engineStatus.kind != EngineStatus::Kind::initializing) return timer.cancel();
        const EngineStartup& startup = veloran.startup();
        if (progressArmed) {
            screenshotFromEnvironment("VLR_UI_PROGRESS_SCREENSHOT", *mainWindow);
            return timer.cancel();
        }
        progressArmed = startup.showsProgress() && startup.previewsDone * 4 >= startup.previewsTotal;
    });
    // Once the start-up has ended: whether the engine runs, and the window's picture once its
    // screen has settled, or after twenty seconds whatever it shows.
    std::shared_ptr<ui::Timer> screenshot;
    auto engineReport = ui::MainQueue::shared().schedule(1.0 / 60, true, [&](ui::Timer& timer) {
        switch (veloran.engineStatus.kind) {
            case EngineStatus::Kind::ready: std::printf("Veloran: engine running\n"); break;
            case EngineStatus::Kind::error:
                std::fprintf(stderr, "Veloran: %s%s%s\n", veloran.engineStatus.message.c_str(),
                             veloran.engineStatus.reason.empty() ? "" : ": ", veloran.engineStatus.reason.c_str());
                break;
            default: return;
        }
        std::fflush(stdout);
        timer.cancel();
        const double shotFrom = ui::UiClock::now();
        screenshot = ui::MainQueue::shared().schedule(0.25, true, [&, shotFrom](ui::Timer& shot) {
            const double waited = ui::UiClock::now() - shotFrom;
            if (waited < 0.5 || (!veloran.screenSettled() && waited < 20)) return;
            shot.cancel();
            screenshotFromEnvironment("VLR_UI_SCREENSHOT", *mainWindow);
        });
        screenshot->setQuiet(true);
    });
    if (!link.empty()) veloran.handleIncomingURL(link);

    auto watch = ui::MainQueue::shared().schedule(0.05, true, [&](ui::Timer& timer) {
        if (interrupted) {
            timer.cancel();
            app.quit();
            return;
        }
        if (!instance) return;
        for (const std::string& message : instance->poll()) {
            mainWindow->focus();
            if (!message.empty()) veloran.handleIncomingURL(message);
            ui::requestFrame();
        }
    });
    // It polls twenty times a second: only what it finds asks for a frame.
    watch->setQuiet(true);

    app.run();

    quitWatchdog.arm();
    ui::FontAtlas::shared().saveRemembered();
    // The window goes at once; a start-up still running stops after its preview in progress.
    mainWindow->hide();
    std::printf("Veloran: stopping the engine\n");
    std::fflush(stdout);
    veloran.handleWillTerminate();
    std::printf("Veloran: engine stopped\n");
    std::fflush(stdout);
    // The front end's own threads (pictures, preview fetches, desktop programs) end before what
    // they hand their results to.
    ThreadGroup::stopAll();
    instance.reset();
    // The windows go before the engine's context and before the process's statics.
    for (const auto& window : app.windows()) app.remove(window);
    ui::MainQueue::shared().clear();
    mainWindow.reset();
    return 0;
}
