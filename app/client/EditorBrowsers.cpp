// The browsers' part of the editor model: the saved and template strands and the clip library.
#include "app/client/EditorBrowsers.h"

#include <algorithm>

#include "app/client/NodeEditorViewModel.h"
#include "app/client/VeloranEngine.h"

namespace {
constexpr double PollInterval = 0.5;
}  // namespace

void EditorBrowsers::refreshStrands() { strandsList.set(model().engine.getStrands()); }

void EditorBrowsers::refreshTemplateStrands() { templateStrandsList.set(model().engine.getTemplateStrands()); }

void EditorBrowsers::deleteStrand(const std::string& strandId) {
    model().run([strandId](VeloranEngine& e) { e.deleteStrand(strandId); },
                [](NodeEditorViewModel& model) { model.refreshStrands(); });
}

void EditorBrowsers::renameStrand(const std::string& strandId, const std::string& newName) {
    model().run([strandId, newName](VeloranEngine& e) { e.renameStrand(strandId, newName); },
                [](NodeEditorViewModel& model) { model.refreshStrands(); });
}

void EditorBrowsers::refreshLibrary() {
    libraryLoading.set(true);
    model().engine.refreshLibrary();
}

void EditorBrowsers::reloadLibraryFiles() {
    libraryFiles.set(model().engine.getLibraryFiles());
    libraryLoading.set(false);
}

void EditorBrowsers::startDownloadPolling() {
    if (downloadPollTimer.get()) return;
    downloadPollTimer.set(model().scheduleTimer(PollInterval, [](NodeEditorViewModel& m) { m.reloadLibraryFiles(); }));
}

void EditorBrowsers::stopDownloadPolling() { NodeEditorViewModel::cancelTimer(downloadPollTimer); }

void EditorBrowsers::updateDownloadWatch() {
    const auto& nodes = *model().nodes;
    const bool downloading =
        std::any_of(nodes.begin(), nodes.end(), [](const NodeModel& n) { return n.downloadProgress.has_value(); });
    if (downloading && !nodeDownloadPollTimer.get())
        nodeDownloadPollTimer.set(
            model().scheduleTimer(PollInterval, [](NodeEditorViewModel& m) { m.syncFromEngine(); }));
    else if (!downloading && nodeDownloadPollTimer.get())
        NodeEditorViewModel::cancelTimer(nodeDownloadPollTimer);
}
