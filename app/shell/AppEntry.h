#pragma once
// The front end's entry: VeloranApp owns the long-lived objects (the editor's view model, the
// theme manager, the guided tour, the shared recent-workspaces and screenshot services), starts the engine once the main window is on screen, chooses what the main
// window shows (start-up screen, error screen or the editor), receives shared-strand links and
// runs the shutdown hook exactly once.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/design/Theme.h"
#include "app/shell/ColorSchemeObserver.h"

class NodeEditorViewModel;
class MainEditorView;
class HelpGuideViewModel;
class ShellRecentWorkspacesService;
class ShellScreenshotService;
class StagePreviewWindows;
class WelcomeView;
namespace ui {
class Timer;
}

struct EngineStatus {
    enum class Kind { error, idle, initializing, ready };
    Kind kind = Kind::idle;
    std::string message;  // the error's text
    std::string reason;   // what failed and where, as the engine says it (empty when it says nothing)
    bool operator==(const EngineStatus&) const = default;
};

// The engine's start-up as the shell follows it while it runs beside the main loop.
struct EngineStartup {
    enum class State { running, ready, failed };
    State state = State::running;
    int previewsDone = 0;      // catalogue entries that have their preview picture
    int previewsTotal = 0;
    int previewsRendered = 0;  // of those, the ones rendered rather than read from the preview cache
    // Shown on the start-up screen only while previews are being rendered (a warm start shows
    // nothing more than the spinner).
    bool showsProgress() const { return state == State::running && previewsRendered > 0 && previewsTotal > 0; }
    bool operator==(const EngineStartup&) const = default;
};

class VeloranApp {
public:
    static constexpr const char* ShowNodeHintsKey = "showNodeHints";
    static constexpr const char* ClearOnDisconnectKey = "clearOnDisconnect";
    static constexpr const char* EngineFailureMessage = "Failed to initialize engine";
    // The toast of a preference that could not be written, before the reason.
    static constexpr const char* SettingsNotSavedPrefix = "Settings not saved: ";

    VeloranApp();
    ~VeloranApp();
    VeloranApp(const VeloranApp&) = delete;
    VeloranApp& operator=(const VeloranApp&) = delete;

    std::shared_ptr<NodeEditorViewModel> viewModel;
    ThemeManager themeManager;
    // Attached to the view model once the engine runs.
    std::unique_ptr<HelpGuideViewModel> helpGuide;
    // Installed as the shared services at creation: the recent list is loaded then, and the
    // editor's screenshots and the settings window go through the screenshot service.
    std::shared_ptr<ShellRecentWorkspacesService> recents;
    std::shared_ptr<ShellScreenshotService> screenshots;
    // Follows the desktop's light or dark appearance into themeManager.
    ColorSchemeObserver colorSchemeObserver{themeManager};
    EngineStatus engineStatus;
    // Not stored: every launch starts unstretched.
    bool stretchPreviewWindows = false;

    // The stored settings; a key never written reads true.
    bool showNodeHints() const;
    bool clearOnDisconnect() const;

    // Shows the window's current content at once (turns of the window loop), so the start-up
    // screen is on screen while the engine starts.
    std::function<void()> presentNow;
    // The engine's start-up, waited for; the engine client's by default. Tests may put a failing
    // one here.
    std::function<bool()> initializeEngine;
    // The engine's start-up without waiting, and where it stands; the engine client's by default.
    std::function<bool()> beginInitializeEngine;
    std::function<EngineStartup()> readEngineStartup;
    // What made the engine's start-up fail (the engine client's startupError by default).
    std::function<std::string()> readEngineStartupError;
    // The editor frame drawn while the engine is ready.
    MainEditorView& editor() { return *editor_; }

    // Status initializing, the engine's start-up, then the engine thread, the stored
    // "clearOnDisconnect", status ready and the view model's set-up; on failure the error status
    // and nothing else. Running it again after a success only repeats the steps from the thread on.
    // The guided tour is attached to the view model last.
    void startEngine();
    // The same without waiting, for the program's main loop: status initializing, the start-up
    // begun, presentNow; then a timer of the main queue follows the start-up (startup()) and, once
    // it is ready, runs the steps from the engine thread on; once it failed, the error status.
    // The main thread waits for nothing meanwhile.
    void beginEngineStart();
    const EngineStartup& startup() const { return startup_; }
    // The main window's content for the current status, filling the current ImGui window: once
    // the engine is ready, the editor and, while the view model asks for it, the welcome screen
    // over it. The screenshot service's folder panel and the preview windows' save dialog come
    // last, over everything. The first call copies the system's appearance into the theme before
    // anything is drawn.
    void drawRoot();
    WelcomeView& welcome() { return *welcome_; }
    // The main window's title: the open workspace's name, "Veloran" while there is none.
    std::string windowTitle() const;
    // Whether the main window shows what it will show while nothing else happens: the engine's
    // start has ended and the welcome screen, when it is up, has its previews and its intro done.
    bool screenSettled() const;

    // A link handed to the application: a shared-strand link opens that strand (one handed while
    // the engine starts, once it is ready); any other is refused with a toast saying so. Returns
    // whether the link was taken.
    bool handleIncomingURL(const std::string& link);
    // The toast of a refused link: the link shortened to 60 bytes, control characters shown as "?".
    static std::string refusedLinkMessage(const std::string& link);
    // The shutdown hook: the view model's clean-up, a start-up still running stopped (after the
    // preview picture in progress), the engine's stop (joining its thread), then one more atomic
    // save of the engine's configuration when it ran. Runs once per process; later calls do
    // nothing and return false.
    bool handleWillTerminate();

private:
    // The error screen, with what the engine says made its start-up fail.
    void failEngineStart();
    // The steps once the engine is initialised: its thread, "clearOnDisconnect", status ready,
    // the view model and the guided tour.
    void finishEngineStart();
    void followEngineStart();

    std::unique_ptr<MainEditorView> editor_;
    EngineStartup startup_;
    std::shared_ptr<ui::Timer> startupTimer_;
    std::vector<std::string> waitingSlugs_;  // shared strands to open once the engine is ready
    std::unique_ptr<WelcomeView> welcome_;
    std::shared_ptr<StagePreviewWindows> previewWindows_;
    // Dear ImGui's own widgets in every window follow themeManager.
    std::shared_ptr<void> stockLook_;
    bool terminated_ = false;
};
