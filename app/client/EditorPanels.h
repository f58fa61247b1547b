#pragma once
// The editor's frame and the workspace open in it: which panels show and how large they are, the
// open workspace with new, open and save, the screenshot of the editor, the welcome screen, the
// guided tour's switch and the toast. Part of the editor model (EditorCore.h).
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/client/EditorCore.h"
#include "app/client/Published.h"

struct ScreenshotResult;
class EditorGraph;
class EditorCanvas;

class EditorPanels {
public:
    // A workspace opened or made anew replaces the graph's nodes and shares; the canvas is fitted
    // to the nodes of one opened.
    EditorPanels(EditorCore& core, EditorGraph& graph, EditorCanvas& canvas)
        : core_(core), graph_(graph), canvas_(canvas) {}

    Published<double> inspectorWidth{350};
    Published<bool> actionBarExpanded{true};
    Published<bool> showAudioPanel{false};
    Published<bool> isAudioActive{false};
    Published<double> audioPanelHeight{250};
    // Shows or hides the audio panel; showing it starts listening when the engine does not.
    void toggleAudioPanel();
    // The show flag and the stored length of a place of the editor frame that has none of its own
    // here (a view added by a row of the places table), by the place's id; made at first use,
    // hidden, at `initial`.
    Published<bool>& placeShown(const std::string& place) { return placeShown_[place]; }
    Published<double>& placeLength(const std::string& place, double initial) {
        return placeLengths_.try_emplace(place, initial).first->second;
    }

    // ---- The open workspace. Completions tell whether the engine succeeded.
    Published<std::optional<std::string>> currentWorkspacePath;
    Published<std::optional<std::string>> currentWorkspaceName;
    void newWorkspace(EditorDone done = {});
    // On failure the current workspace, the recent list and the graph's shares stay as they were,
    // the graph is read again and a toast says so with the reason ("Could not open "x.json": it is
    // not valid JSON"). A load that skipped entries of the file says how many in a toast.
    void loadWorkspace(const std::string& path, EditorDone done = {});
    // A save that fails leaves the current workspace as it was and says so in a toast with the
    // reason ("Could not save "x.json": Read-only file system").
    void saveWorkspace(EditorDone done = {});
    void saveWorkspaceAs(const std::string& path, EditorDone done = {});
    bool hasCurrentWorkspace() const { return currentWorkspacePath->has_value(); }
    // A screenshot of the selected node, else of the last effect, else of the last node.
    void takeScreenshot();
    // The completion for a screenshot asked of the editor: every outcome but a dismissed folder
    // question is told in a toast: where the picture was saved (with "Reveal", which shows it in
    // the file manager), that it was copied, that the node had no picture, why a save failed.
    std::function<void(const ScreenshotResult&)> screenshotFeedback();
    // Shows a file in the file manager (the desktop's when empty, a failure told in a toast; tests
    // put their own).
    std::function<void(const std::string& path)> revealFile;
    // The toast of a write of the engine's configuration that failed, before its reason.
    static constexpr const char* ChangesNotSavedPrefix = "Changes not saved: ";
    // Shows the file through revealFile, or in the desktop's file manager: when neither a file
    // manager nor the opener can show it, a toast says "Could not show "<name>": <reason>".
    void revealInFileManager(const std::string& path);
    // "<what> "<file name>"", the toast of a workspace file that could not be opened or saved.
    static std::string fileFailureMessage(const std::string& what, const std::string& path);

    // ---- Welcome screen, tour and toast
    const Published<bool>& welcomeScreenEnabled() const { return welcomeScreenEnabled_; }
    // Stores the switch and writes it under "veloran_welcome_enabled", equal or not.
    void setWelcomeScreenEnabled(bool enabled);
    Published<bool> showWelcomeScreen{false};
    void dismissWelcomeScreen();
    Published<bool> helpEnabled{false};
    Published<std::optional<std::string>> toastMessage;
    // A button in the toast: its title and what it does.
    struct ToastAction {
        std::string title;
        std::function<void()> run;
    };
    // Shows the message as the toast and takes it away after `seconds`, unless another message
    // has taken its place by then. With an action, the toast carries its button.
    void showToast(const std::string& message, double seconds = 3.0, std::optional<ToastAction> action = std::nullopt);
    // The button of the toast shown now; none when its message has none (or has gone).
    const ToastAction* toastAction() const;
    // The toast's button was clicked: its action runs and the toast goes.
    void performToastAction();

    // ---- Made from the stored preferences (NodeEditorViewModel::create)
    void setWelcomeScreenEnabledAtStart(bool enabled) { welcomeScreenEnabled_ = Published<bool>(enabled); }

private:
    EditorCore& core_;
    EditorGraph& graph_;
    EditorCanvas& canvas_;
    // Saves the graph to the file; a file saved as becomes the current workspace.
    void writeWorkspace(const std::string& path, const std::string& name, bool becomesCurrent, EditorDone done);
    Published<bool> welcomeScreenEnabled_{true};
    std::map<std::string, Published<bool>> placeShown_;
    std::map<std::string, Published<double>> placeLengths_;
    // The action and the message it came with.
    std::optional<std::pair<std::string, ToastAction>> toastAction_;
};
