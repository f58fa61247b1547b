// Veloran's entry point: opens the main window "main" on the theme's background, starts the engine
// in its hidden OpenGL window (sharing objects with the main window), runs the interface loop on
// the main thread and stops the engine when the last window closes or the process is asked to end
// (SIGTERM, SIGINT).
//
// VLR_UI_DUMP=<file> writes the control table as JSON once a second; VLR_UI_SCREENSHOT=<file>
// writes a PNG of the main window once its first frames are shown.
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <atomic>
#include <string>

#include "app/client/NodeEditorViewModel.h"
#include "app/client/VeloranEngine.h"
#include "app/design/Environment.h"
#include "app/shell/RecentWorkspaces.h"
#include "app/shell/ScreenshotService.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Window.h"

namespace {

std::atomic<bool> interrupted{false};

void onSignal(int) { interrupted = true; }

void paintBackground(ui::UiWindow& window, const ThemeManager& theme) {
    const Color& background = theme.colors().background;
    window.clearColor[0] = float(background.red);
    window.clearColor[1] = float(background.green);
    window.clearColor[2] = float(background.blue);
    window.clearColor[3] = 1.f;
}

}  // namespace

int main() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    ThemeManager themeManager;
    DSThemeScope themeScope(themeManager);

    // The main window first: it is the root of the share group the engine's window joins.
    auto mainWindow = ui::UiWindow::create({"main", "Veloran", 1280, 800});
    if (!mainWindow) {
        std::fprintf(stderr, "Veloran: could not open the main window (no display?)\n");
        return 1;
    }
    paintBackground(*mainWindow, themeManager);
    ui::UiApp& app = ui::UiApp::shared();
    app.add(mainWindow);
    app.turn();  // shows the window while the engine starts

    // The shell's services before the editor that calls them: screenshots (its folder panel is
    // drawn in the main window) and the recent workspaces, loaded at launch.
    auto screenshots = ShellScreenshotService::installShared();
    auto recents = ShellRecentWorkspacesService::installShared();
    mainWindow->draw = [screenshots] {
        if (screenshots->panel().isOpen()) screenshots->panel().draw();
    };

    // The editor's state exists from launch; it follows the engine once the engine runs.
    auto editor = NodeEditorViewModel::create();

    // The engine makes its own context (sharing with the main window) when none is current.
    ofAppGLFWWindow::clearCurrent();
    VeloranEngine& engine = VeloranEngine::shared();
    if (!engine.initialize()) {
        std::fprintf(stderr, "Veloran: Failed to initialize engine (see the log above).\n");
        return 1;
    }
    engine.start();
    editor->setup();
    std::printf("Veloran: engine running\n");
    std::fflush(stdout);

    auto themeWatch = themeManager.observe([&] { paintBackground(*mainWindow, themeManager); });
    auto signalWatch = ui::MainQueue::shared().schedule(0.05, true, [&](ui::Timer& timer) {
        if (!interrupted) return;
        timer.cancel();
        app.quit();
    });
    if (const char* shot = std::getenv("VLR_UI_SCREENSHOT"); shot && *shot) {
        const std::string path = shot;
        ui::MainQueue::shared().postAfter(0.5, [mainWindow, path] {
            if (!mainWindow->screenshot(path)) std::fprintf(stderr, "Veloran: could not write %s\n", path.c_str());
        });
    }

    app.run();
    // Timers, pending work and the shares end before the engine stops.
    editor->cleanupOnQuit();
    // The windows go before the engine's context and before the process's statics.
    for (const auto& window : app.windows()) app.remove(window);
    ui::MainQueue::shared().clear();

    std::printf("Veloran: stopping the engine\n");
    std::fflush(stdout);
    engine.stop();
    std::printf("Veloran: engine stopped\n");
    mainWindow.reset();
    return 0;
}
