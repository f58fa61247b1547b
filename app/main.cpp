// Veloran's entry point. `veloran [link]`: the optional argument is a veloran:// link (the
// desktop file passes one). The first launch of a user becomes the one instance; a later launch
// hands its link to it and exits 0.
//
// The main window "main" shows the start-up screen before the engine's start blocks, so it is
// the root of the share group the engine's hidden window joins. Closing the main window, Quit
// (Ctrl+Q), SIGTERM and SIGINT all end the loop; the shutdown hook then runs once.
//
// VLR_UI_DUMP=<file> writes the control table as JSON once a second; VLR_UI_SCREENSHOT=<file>
// writes a PNG of the main window once its first frames are shown; VLR_UI_STARTUP_SCREENSHOT=<file>
// writes one of the start-up screen just before the engine starts, VLR_UI_SETTINGS_SCREENSHOT=<file>
// one of the settings window once it has opened.
#include <GLFW/glfw3.h>
#include <imgui.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include "app/client/NodeEditorViewModel.h"
#include "app/client/VeloranEngine.h"
#include "app/design/Environment.h"
#include "app/shell/AppEntry.h"
#include "app/shell/EditorLayout.h"
#include "app/shell/Menus.h"
#include "app/shell/SettingsWindow.h"
#include "app/shell/Shortcuts.h"
#include "app/shell/SingleInstance.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/ui/Appearance.h"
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

// Full screen on the window's current monitor, and back to its last size and place.
void toggleFullScreen(ui::UiWindow& window) {
    static int saved[4] = {100, 100, 1280, 800};
    GLFWwindow* w = window.glfw();
    if (glfwGetWindowMonitor(w)) {
        glfwSetWindowMonitor(w, nullptr, saved[0], saved[1], saved[2], saved[3], GLFW_DONT_CARE);
        return;
    }
    glfwGetWindowPos(w, &saved[0], &saved[1]);
    glfwGetWindowSize(w, &saved[2], &saved[3]);
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    if (!mode) return;
    glfwSetWindowMonitor(w, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
}

}  // namespace

int main(int argc, char** argv) {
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
    }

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
    paintBackground(*mainWindow, veloran.themeManager);
    std::string title = "Veloran";
    AppMenus menus(veloran);
    mainWindow->draw = [&] {
        veloran.editor().shiftHeld = glfwGetKey(mainWindow->glfw(), GLFW_KEY_LEFT_SHIFT) == GLFW_PRESS ||
                                     glfwGetKey(mainWindow->glfw(), GLFW_KEY_RIGHT_SHIFT) == GLFW_PRESS;
        drawMainWindow(veloran, menus);
        if (const std::string next = veloran.windowTitle(); next != title) mainWindow->setTitle(title = next);
    };
    // Files dropped on the window go to the canvas, at the pointer's last place over it.
    mainWindow->onDrop = [&](const std::vector<std::string>& files) {
        if (veloran.engineStatus.kind == EngineStatus::Kind::ready) veloran.viewModel->dropFiles(files);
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
        return shortcuts.handleKeyDown(key, keyModifiersFromGlfw(mods), ui::keyContextOf(app.keyWindow()));
    });
    // The menus' shortcuts, after the editor's handler had its turn.
    menus.onQuit = [&] { app.quit(); };
    SettingsView settings(veloran.themeManager, *veloran.viewModel, veloran.screenshots);
    menus.onSettings = [&] {
        if (auto open = app.window("settings")) {
            glfwFocusWindow(open->glfw());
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
    auto menuKeys = app.addKeyMonitor([&](int key, int mods) {
        const ui::KeyContext context = ui::keyContextOf(app.keyWindow());
        if (context.window != "main" || context.modalOpen) return false;
        return menus.handleKey(key, mods);
    });
    // A new preset or appearance repaints the themed windows' backgrounds.
    auto themeWatch = veloran.themeManager.observe([&] {
        for (const char* id : {"main", "settings"})
            if (auto window = app.window(id)) paintBackground(*window, veloran.themeManager);
    });

    // The start-up screen is on screen before the engine's start blocks the main thread.
    veloran.presentNow = [&] {
        app.turn();
        app.turn();
        screenshotFromEnvironment("VLR_UI_STARTUP_SCREENSHOT", *mainWindow);
    };
    // The engine makes its own context (sharing with the main window) when none is current.
    veloran.initializeEngine = [] {
        ofAppGLFWWindow::clearCurrent();
        return VeloranEngine::shared().initialize();
    };
    veloran.startEngine();
    if (veloran.engineStatus.kind == EngineStatus::Kind::ready) {
        std::printf("Veloran: engine running\n");
    } else {
        std::fprintf(stderr, "Veloran: %s (see the log above)\n", veloran.engineStatus.message.c_str());
    }
    std::fflush(stdout);
    if (!link.empty()) veloran.handleIncomingURL(link);

    auto watch = ui::MainQueue::shared().schedule(0.05, true, [&](ui::Timer& timer) {
        if (interrupted) {
            timer.cancel();
            app.quit();
            return;
        }
        if (!instance) return;
        for (const std::string& message : instance->poll()) {
            glfwFocusWindow(mainWindow->glfw());
            if (!message.empty()) veloran.handleIncomingURL(message);
        }
    });
    ui::MainQueue::shared().postAfter(0.5, [mainWindow] { screenshotFromEnvironment("VLR_UI_SCREENSHOT", *mainWindow); });

    app.run();

    std::printf("Veloran: stopping the engine\n");
    std::fflush(stdout);
    veloran.handleWillTerminate();
    std::printf("Veloran: engine stopped\n");
    std::fflush(stdout);
    instance.reset();
    // The windows go before the engine's context and before the process's statics.
    for (const auto& window : app.windows()) app.remove(window);
    ui::MainQueue::shared().clear();
    mainWindow.reset();
    return 0;
}
