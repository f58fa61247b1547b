#pragma once
// The editor's frame and the workspace open in it: which panels show and how large they are, the
// open workspace with new, open and save, the screenshot of the editor, the welcome screen, the
// guided tour's switch and the toast. Part of the editor model (EditorPart.h).
#include <functional>
#include <optional>
#include <string>

#include "app/client/EditorPart.h"
#include "app/client/Published.h"

struct ScreenshotResult;

class EditorPanels : public EditorPart<EditorPanels> {
public:
    Published<double> inspectorWidth{350};
    Published<bool> actionBarExpanded{true};
    Published<bool> showAudioPanel{false};
    Published<bool> isAudioActive{false};
    Published<double> audioPanelHeight{250};
    // Shows or hides the audio panel; showing it starts listening when the engine does not.
    void toggleAudioPanel();

    // ---- The open workspace. Completions tell whether the engine succeeded.
    Published<std::optional<std::string>> currentWorkspacePath;
    Published<std::optional<std::string>> currentWorkspaceName;
    void newWorkspace(EditorDone done = {});
    // On failure the current workspace, the recent list and the graph's shares stay as they were
    // and the graph is read again.
    void loadWorkspace(const std::string& path, EditorDone done = {});
    void saveWorkspace(EditorDone done = {});
    void saveWorkspaceAs(const std::string& path, EditorDone done = {});
    bool hasCurrentWorkspace() const { return currentWorkspacePath->has_value(); }
    // A screenshot of the selected node, else of the last effect, else of the last node.
    void takeScreenshot();
    // The completion for a screenshot asked of the editor: a save that failed is shown as a toast
    // (the user would otherwise believe the picture was kept); other outcomes show nothing.
    std::function<void(const ScreenshotResult&)> screenshotFeedback();

    // ---- Welcome screen, tour and toast
    const Published<bool>& welcomeScreenEnabled() const { return welcomeScreenEnabled_; }
    // Stores the switch and writes it under "veloran_welcome_enabled", equal or not.
    void setWelcomeScreenEnabled(bool enabled);
    Published<bool> showWelcomeScreen{false};
    void dismissWelcomeScreen();
    Published<bool> helpEnabled{false};
    Published<std::optional<std::string>> toastMessage;
    // Shows the message as the toast and takes it away after `seconds`, unless another message
    // has taken its place by then.
    void showToast(const std::string& message, double seconds = 3.0);

private:
    friend class NodeEditorViewModel;
    Published<bool> welcomeScreenEnabled_{true};
};
