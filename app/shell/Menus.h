#pragma once
// The main window's menu bar (File, View, Edit, Help, with "Settings..." and "Quit") and the
// commands behind it. Ctrl stands for Command and Alt for Option in the shortcuts; Ctrl-Cmd-F
// (full screen) is F11. The open and save panels are the front end's file dialog drawn in the
// main window. A failed open or save is shown as a toast naming the file.
#include <ctime>
#include <functional>
#include <memory>
#include <string>

class VeloranApp;
namespace ui {
class FileDialog;
}

class AppMenus {
public:
    static constexpr double ToastSeconds = 3.0;
    static constexpr const char* WebSite = "https://veloran.app";
    static constexpr const char* FeedbackMail = "mailto:feedback@veloran.app?subject=Veloran%20Feedback";

    explicit AppMenus(VeloranApp& app);
    ~AppMenus();

    // The menu bar across the top of the current window; returns its height.
    float drawMenuBar();
    // The open and save panels while one is shown.
    void drawPanels();
    // The menus' key shortcuts (GLFW key and modifiers); true when one ran.
    bool handleKey(int key, int mods);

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
    void showWelcomeScreen();
    // "Veloran Tutorial": the tour starts again from its first step.
    void startTutorial();

    ui::FileDialog& panel();
    // Run by "Settings...", "Quit" and "Toggle Full Screen".
    std::function<void()> onSettings, onQuit, onToggleFullScreen;

private:
    void toastFailure(const std::string& what, const std::string& path);
    VeloranApp& app_;
    std::unique_ptr<ui::FileDialog> panel_;
};
