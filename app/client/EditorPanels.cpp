// The editor frame's part of the editor model: the audio panel's switch, the open workspace, the
// editor's screenshot, the welcome screen and the toast.
#include "app/client/EditorPanels.h"

#include <algorithm>
#include <filesystem>

#include "app/client/EditorServices.h"
#include "app/client/EditorCanvas.h"
#include "app/client/EditorGraph.h"
#include "app/client/TextureProvider.h"
#include "app/client/VeloranEngine.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/MainQueue.h"

namespace {
// Drops the folder and the last extension only: "/shows/night.v2.json" gives "night.v2".
std::string workspaceName(const std::string& path) { return std::filesystem::path(path).stem().string(); }
// A saved screenshot's toast stays long enough to reach its button.
constexpr double ScreenshotToastSeconds = 6.0;
}  // namespace

void EditorPanels::toggleAudioPanel() {
    showAudioPanel.modify([](bool& shown) { shown = !shown; });
    // The flag is already flipped here, so false means the panel was just hidden, which leaves the
    // audio source running. The engine call below is a toggle, so it must not be reached while
    // audio is already on.
    if (!showAudioPanel.get() || core_.engine.getAudioEnabled()) return;
    // The flag is read back from the engine instead of assumed true, so a source that did not
    // start is not shown as active.
    core_.run([](VeloranEngine& e) { e.toggleAudioSource(); },
              [this] { isAudioActive.set(core_.engine.getAudioEnabled()); });
}

void EditorPanels::setWelcomeScreenEnabled(bool enabled) {
    welcomeScreenEnabled_.set(enabled);
    ui::UserDefaults::standard().setBool("veloran_welcome_enabled", enabled);
}

void EditorPanels::dismissWelcomeScreen() { showWelcomeScreen.set(false); }

void EditorPanels::newWorkspace(EditorDone done) {
    // The ids are copied before the job is queued, so the job works on its own list and does not
    // touch the published nodes.
    std::vector<std::string> ids;
    for (const auto& node : *graph_.nodes) ids.push_back(node.id);
    core_.run(
        [ids](VeloranEngine& e) {
            // The shares go first here, unlike in loadWorkspace: clearing has no refusal to
            // handle, so the old graph need not be kept presentable.
            for (const auto& id : ids) e.unregisterSharedTexture(id);
            e.clearGraph();
        },
        [this, done] {
            showWelcomeScreen.set(false);
            graph_.sharingTextureIds.set({});
            TextureProvider::shared().clear();
            currentWorkspacePath.set(std::nullopt);
            currentWorkspaceName.set(std::nullopt);
            graph_.selectedNodeIds.set({});
            graph_.inspectorParameters.set({});
            // The node list is not emptied above; it changes when this read is applied. The
            // completion below does not wait for that, so it may still see the old nodes.
            core_.syncFromEngine();
            if (done) done(true);
        });
}

void EditorPanels::loadWorkspace(const std::string& path, EditorDone done) {
    // Copies the ids shared before the load; by the time the job's result arrives, only this copy
    // tells which shares belonged to the old graph.
    const auto& sharing = *graph_.sharingTextureIds;
    std::vector<std::string> shared(sharing.begin(), sharing.end());
    using Report = VeloranEngine::WorkspaceLoadReport;
    core_.run<Report>(
        [path, shared](VeloranEngine& e) {
            Report report;
            // The old graph's shares go only once the new graph is in.
            if (e.loadWorkspace(path, &report))
                for (const auto& id : shared) e.unregisterSharedTexture(id);
            return report;
        },
        [this, path, done](Report report) {
            // Everything that replaces the front end's state stands after this branch, so a
            // refused load leaves path, name, selection and shares untouched.
            if (!report.loaded) {
                // The workspace, the recent list and the shares stay; show what the engine holds.
                core_.syncFromEngine();
                const auto& refusal = report.refusal;
                showToast(fileFailureMessage("Could not open", path) + (refusal ? ": " + *refusal : ""));
                if (done) done(false);
                return;
            }
            // The job has already dropped these shares in the engine; the front end's record and
            // its cached textures must follow, or they would refer to nodes of the old graph.
            graph_.sharingTextureIds.set({});
            TextureProvider::shared().clear();
            currentWorkspacePath.set(path);
            currentWorkspaceName.set(workspaceName(path));
            graph_.selectedNodeIds.set({});
            graph_.inspectorParameters.set({});
            // The fit is over the new graph's nodes: it waits for the read that brings them.
            core_.syncFromEngine([this] { canvas_.requestZoomToFit(); });
            RecentWorkspacesService::shared().addRecentWorkspace(path);
            // Saving would write the file without them: the first save keeps it beside.
            if (const int64_t skipped = report.entriesNotLoaded; skipped > 0)
                showToast(skipped == 1 ? std::string("1 entry could not be loaded")
                                             : std::to_string(skipped) + " entries could not be loaded");
            if (done) done(true);
        });
}

void EditorPanels::saveWorkspace(EditorDone done) {
    // Without a current workspace nothing is written and no toast appears; the caller learns it
    // only from the false, which a failed write also gives.
    if (!*currentWorkspacePath || !*currentWorkspaceName) {
        if (done) done(false);
        return;
    }
    writeWorkspace(**currentWorkspacePath, **currentWorkspaceName, false, std::move(done));
}

void EditorPanels::saveWorkspaceAs(const std::string& path, EditorDone done) {
    writeWorkspace(path, workspaceName(path), true, std::move(done));
}

// Shared by both saves. The flag decides whether a successful write changes the current workspace
// and the recent list; a plain save leaves both alone.
void EditorPanels::writeWorkspace(const std::string& path, const std::string& name, bool becomesCurrent,
                                  EditorDone done) {
    using Outcome = std::pair<bool, std::string>;  // saved, or why not
    core_.run<Outcome>(
        [path, name](VeloranEngine& e) {
            Outcome outcome;
            // The engine puts its reason into the second member, so the result and its explanation
            // travel back to the completion together.
            outcome.first = e.saveWorkspaceToPath(path, name, &outcome.second);
            return outcome;
        },
        [this, path, name, becomesCurrent, done](Outcome outcome) {
            const auto& [saved, why] = outcome;
            if (!saved) {
                showToast(fileFailureMessage("Could not save", path) + (why.empty() ? "" : ": " + why));
            } else if (becomesCurrent) {
                currentWorkspacePath.set(path);
                currentWorkspaceName.set(name);
                RecentWorkspacesService::shared().addRecentWorkspace(path);
            }
            // Runs after the path and name are set, so after a successful save as the callback
            // already sees the new workspace.
            if (done) done(saved);
        });
}

void EditorPanels::takeScreenshot() {
    const auto& nodes = *graph_.nodes;
    std::optional<std::string> id = graph_.selectedNodeId();
    if (!id) {
        // Also reached when several nodes are selected, since selectedNodeId then gives none. The
        // search runs backwards: for camera, blur, image it picks blur; for camera, image it falls
        // back to image. With no nodes no screenshot is asked for.
        auto shader = std::find_if(nodes.rbegin(), nodes.rend(), [](const NodeModel& n) { return !n.isSource(); });
        if (shader != nodes.rend())
            id = shader->id;
        else if (!nodes.empty())
            id = nodes.back().id;
    }
    if (id) ScreenshotService::shared().captureScreenshot(*id, ScreenshotMode::quickSave, screenshotFeedback());
}

std::function<void(const ScreenshotResult&)> EditorPanels::screenshotFeedback() {
    // An outcome that matches none of the branches ends without a toast.
    return core_.whileAlive([this](const ScreenshotResult& r) {
        if (auto* saved = std::get_if<ScreenshotResult::Saved>(&r.value)) {
            const std::filesystem::path file = saved->path;
            // The path is copied into the action because the button may be clicked long after the
            // result passed in here is gone.
            ToastAction reveal{"Reveal", core_.whileAlive([this, path = saved->path] { revealInFileManager(path); })};
            // Names only the folder and the file: "/home/Pictures/Sets/a.png" reads "Screenshot
            // saved to Sets as a.png".
            showToast("Screenshot saved to " + file.parent_path().filename().string() + " as " +
                              file.filename().string(),
                          ScreenshotToastSeconds, std::move(reveal));
        } else if (auto* failed = std::get_if<ScreenshotResult::WriteFailed>(&r.value)) {
            showToast("Screenshot not saved: " + failed->message);
        } else if (std::holds_alternative<ScreenshotResult::Copied>(r.value)) {
            showToast("Screenshot copied to the clipboard");
        } else if (std::holds_alternative<ScreenshotResult::NoTexture>(r.value)) {
            showToast("No screenshot: the node shows no picture yet");
        }
    });
}

void EditorPanels::revealInFileManager(const std::string& path) {
    // A handler set here replaces the desktop's file manager entirely, including the failure toast
    // below.
    if (revealFile) return revealFile(path);
    ui::revealInFileManager(path, core_.whileAlive([this, path](const std::string& reason) {
        showToast(fileFailureMessage("Could not show", path) + ": " + reason);
    }));
}

std::string EditorPanels::fileFailureMessage(const std::string& what, const std::string& path) {
    return what + " \"" + std::filesystem::path(path).filename().string() + "\"";
}

void EditorPanels::showToast(const std::string& message, double seconds, std::optional<ToastAction> action) {
    toastMessage.set(message);
    // The action is stored with its message so toastAction can tell whether it belongs to the
    // toast on show. A toast without an action clears the old one, so it cannot inherit a button.
    if (action)
        toastAction_.emplace(message, std::move(*action));
    else
        toastAction_.reset();
    // Earlier timers are not cancelled; each compares the text instead. If "A" is shown at 0 s and
    // "B" at 2 s, both for 3 s, the timer at 3 s finds "B" and leaves it, and "B" goes at 5 s.
    ui::MainQueue::shared().postAfter(seconds, core_.whileAlive([this, message] {
        if (*toastMessage == message) toastMessage.set(std::nullopt);
    }));
}

const EditorPanels::ToastAction* EditorPanels::toastAction() const {
    // The timer clears only the message, and the message can be set from outside, so a leftover
    // action counts only while its own text is showing.
    if (!toastAction_ || *toastMessage != std::optional<std::string>(toastAction_->first)) return nullptr;
    return &toastAction_->second;
}

void EditorPanels::performToastAction() {
    const ToastAction* action = toastAction();
    if (!action) return;
    // The function is copied because `action` points into toastAction_, which the next line
    // destroys. Clearing comes before the call so that a toast the action itself raises, such as a
    // failed reveal, is not wiped.
    const std::function<void()> run = action->run;
    toastAction_.reset();
    toastMessage.set(std::nullopt);
    // Calling an empty std::function would throw, so an action without one just closes the toast.
    if (run) run();
}
