#pragma once
// The main window's menu bar (File, View, Edit, Help, with "Settings..." and "Quit") and the
// commands behind it. The entries' keys are one table (shortcuts()): the bar draws their hints
// from it, handleKey runs them from it, and the README's table of keys is checked against it.
// Full screen is F11; Save As is Alt+Ctrl+S, since Shift+Ctrl+S switches stage mode. F10 opens
// the menu bar for the keyboard: arrows move in it, Enter chooses, Escape closes a menu (as it
// closes one opened with the mouse). The open and save panels are the front end's file dialog
// drawn in the main window. A failed open or save, and a link the desktop could not open, are
// shown as toasts.
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class VeloranApp;
namespace ui {
class FileDialog;
struct KeyContext;
}

class AppMenus {
public:
    // A menu entry's key: the menu and the entry's title as the bar shows them, the key code and
    // modifier bits (platform/ui/Keys.h), whether it works from every window (else from the main
    // window while no dialog or menu is open), and the command it runs.
    struct Shortcut {
        const char* menu;
        const char* title;
        int key;
        int modifiers;
        bool everyWindow;
        void (AppMenus::*run)();
        // As the menu shows it: "Ctrl+S", "Shift+Ctrl+Z", "Alt+Ctrl+S", "F11".
        std::string hint() const;
    };
    static const std::vector<Shortcut>& shortcuts();

    static constexpr double ToastSeconds = 3.0;
    static constexpr const char* WebSite = "https://veloran.app";
    static constexpr const char* FeedbackMail = "mailto:feedback@veloran.app?subject=Veloran%20Feedback";

    explicit AppMenus(VeloranApp& app);
    ~AppMenus();

    // The menu bar across the top of the current window; returns its height.
    float drawMenuBar();
    // The open and save panels while one is shown.
    void drawPanels();
    // A key (key code and modifier bits, platform/ui/Keys.h) typed in a window; true when it ran a command. The
    // application's keys work from every window, also over a dialog: Ctrl+Q quits, Ctrl+, shows
    // the settings, Ctrl+W closes the window (closing the main window quits), and Escape closes
    // the settings window while nothing in it (a list, a dialog, a text field) has the key. The
    // main window's own keys work there while no dialog or menu is open: the menus' shortcuts,
    // F11 and F10.
    bool handleKey(int key, int mods, const ui::KeyContext& context);
    // Opens the menu bar's first menu for the keyboard (F10); with a menu open, closes it.
    void openMenuBarForKeys();

    // "Workspace-MM-dd-yy.json" for the local date of `now`.
    static std::string suggestedSaveName(std::time_t now);

    void newWorkspace();
    void presentOpenPanel();
    void presentSavePanel();
    void saveCommand();
    void openWorkspace(const std::string& path);
    void saveWorkspaceAs(const std::string& path);
    void setStretchPreviewWindows(bool stretch);
    void setShowNodeHints(bool show);
    void setClearOnDisconnect(bool clear);
    void undo();
    void redo();
    void showSettings();
    void quit();
    void toggleFullScreen();
    void showWelcomeScreen();
    // "Veloran Tutorial": the tour starts again from its first step.
    void startTutorial();

    ui::FileDialog& panel();
    // Run by "Settings...", "Quit" and "Toggle Full Screen".
    std::function<void()> onSettings, onQuit, onToggleFullScreen;
    // Closes the window with that id (Ctrl+W, Escape in the settings).
    std::function<void(const std::string& window)> onCloseWindow;
    // Hands a link to the desktop; a link it cannot open is toasted (platform/ui's openExternal
    // by default; tests put their own here).
    std::function<void(const std::string& link)> openLink;

private:
    VeloranApp& app_;
    std::unique_ptr<ui::FileDialog> panel_;
    bool menuBarKeysRequested_ = false;
    bool menuOpen_ = false;
    unsigned lastOpenTitle_ = 0;  // the menu of the bar open last (its popup's id)
};
