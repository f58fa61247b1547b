// The browsers' part of the editor model: closing the browsers, the catalogues and favourites, the
// running oscillators, the browser previews, the saved and template strands and the clip library.
#include "app/client/EditorBrowsers.h"

#include <algorithm>

#include "app/client/NodeEditorViewModel.h"
#include "app/client/VeloranEngine.h"

namespace {
constexpr double PollInterval = 0.5;
}  // namespace

void EditorBrowsers::closeBrowsers() {
    destroyAllPreviews();
    showShaderBrowser.set(false);
    showSourceBrowser.set(false);
    browserMode.set(BrowserMode::add);
    swapTargetNodeId.set(std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Catalogues and favourites

std::vector<AvailableShaderInfo> EditorBrowsers::availableShaders(int64_t categoryCode) const {
    const auto category = fromRawValue<VeloranEngine::ShaderCategory>(categoryCode);
    if (!category) return {};
    return model().engine.getAvailableShaders(*category);
}

std::vector<AvailableShaderInfo> EditorBrowsers::availableShaderSources() const {
    return model().engine.getAvailableShaderSources();
}

std::vector<AvailableNonShaderSourceInfo> EditorBrowsers::availableNonShaderSources() const {
    return model().engine.getAvailableNonShaderSources();
}

void EditorBrowsers::toggleFavoriteShaderType(int64_t shaderType, EditorDone done) {
    model().edit([shaderType](VeloranEngine& e) { e.toggleFavoriteShaderType(shaderType); }, std::move(done));
}

void EditorBrowsers::toggleFavoriteSourceType(int64_t sourceKey, EditorDone done) {
    model().edit([sourceKey](VeloranEngine& e) { e.toggleFavoriteSourceType(sourceKey); }, std::move(done));
}

std::vector<ActiveOscillatorInfo> EditorBrowsers::activeOscillators() const {
    return model().engine.getActiveOscillators();
}

// ---------------------------------------------------------------------------------------------
// Browser previews

void EditorBrowsers::createPreview(int64_t type, bool isSource, PreviewMade done) {
    const uint64_t generation = previewGeneration.get();
    model().run<std::optional<std::string>>(
        [type, isSource](VeloranEngine& e) { return e.createPreview(type, isSource); },
        [generation, done = std::move(done)](NodeEditorViewModel& model, std::optional<std::string> id) {
            // Destroyed with all the others since it was asked for: the id names nothing now.
            if (model.previewGeneration.get() != generation) id.reset();
            if (done) done(std::move(id));
        },
        true);
}

void EditorBrowsers::destroyPreview(const std::string& previewId) {
    model().engine.destroyPreview(previewId, {});
}

void EditorBrowsers::destroyAllPreviews() {
    previewGeneration.set(previewGeneration.get() + 1);
    model().engine.destroyAllPreviews({});
}

void EditorBrowsers::setPreviewSourceId(const std::optional<std::string>& sourceId) {
    model().engine.setPreviewSourceId(sourceId);
}

std::weak_ptr<EditorBrowsers> EditorBrowsers::weakBrowsers() {
    auto whole = model().weak().lock();
    if (!whole) return {};
    return std::shared_ptr<EditorBrowsers>(whole, static_cast<EditorBrowsers*>(whole.get()));
}

// ---------------------------------------------------------------------------------------------
// Strands and the clip library

namespace {
// Records compare by identity alone: a list read again is stored whole, so that a renamed strand
// or a clip's download state shows.
template <class List>
void replace(Published<List>& published, List fresh) {
    published.modify([&](List& list) { list = std::move(fresh); });
}
}  // namespace

void EditorBrowsers::refreshStrands() { replace(strandsList, model().engine.getStrands()); }

void EditorBrowsers::refreshTemplateStrands() { replace(templateStrandsList, model().engine.getTemplateStrands()); }

void EditorBrowsers::deleteStrand(const std::string& strandId) {
    model().run([strandId](VeloranEngine& e) { e.deleteStrand(strandId); },
                [](NodeEditorViewModel& model) { model.refreshStrands(); });
}

void EditorBrowsers::renameStrand(const std::string& strandId, const std::string& newName) {
    model().run<VeloranEngine::Text>(
        [strandId, newName](VeloranEngine& e) { return e.renameStrand(strandId, newName); },
        [](NodeEditorViewModel& model, VeloranEngine::Text refused) {
            if (refused) model.showToast("Could not rename the strand: " + *refused);
            model.refreshStrands();
        });
}

void EditorBrowsers::refreshLibrary() {
    libraryLoading.set(true);
    model().engine.refreshLibrary();
}

void EditorBrowsers::reloadLibraryFiles() {
    replace(libraryFiles, model().engine.getLibraryFiles());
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
