// The browsers' part of the editor model: closing the browsers, the catalogues and favourites, the
// running oscillators, the browser previews, the saved and template strands and the clip library.
#include "app/client/EditorBrowsers.h"

#include <algorithm>

#include "app/client/EditorGraph.h"
#include "app/client/EditorPanels.h"
#include "app/client/VeloranEngine.h"

namespace {
constexpr double PollInterval = 0.5;
}  // namespace

// Destroying the previews also raises previewGeneration, which voids the holds that views still
// have on them. The mode and the swap target are reset together, so a swap that was begun doesn't
// carry over to the next opening.
void EditorBrowsers::closeBrowsers() {
    destroyAllPreviews();
    showShaderBrowser.set(false);
    showSourceBrowser.set(false);
    browserMode.set(BrowserMode::add);
    swapTargetNodeId.set(std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Catalogues and favourites

namespace {

constexpr int64_t ShaderCategoryCodes[] = {VLR_SHADER_CATEGORY_ALL,       VLR_SHADER_CATEGORY_BASIC,
                                           VLR_SHADER_CATEGORY_MIX,       VLR_SHADER_CATEGORY_TRANSFORM,
                                           VLR_SHADER_CATEGORY_FILTER,    VLR_SHADER_CATEGORY_MASK,
                                           VLR_SHADER_CATEGORY_GLITCH};

EditorBrowsers::Catalogues readCatalogues(VeloranEngine& e) {
    EditorBrowsers::Catalogues read;
    // The raw code is the map's key, the same one availableShaders looks up; a code without a
    // matching enum value gets no entry and so reads as an empty list.
    for (const int64_t code : ShaderCategoryCodes)
        if (const auto category = fromRawValue<VeloranEngine::ShaderCategory>(code))
            read.shaders[code] = e.getAvailableShaders(*category);
    read.shaderSources = e.getAvailableShaderSources();
    read.nonShaderSources = e.getAvailableNonShaderSources();
    // Tells a real reading, even one with empty lists, from a default-made Catalogues.
    read.read = true;
    return read;
}

}  // namespace

// The reference points into the published catalogues or to a shared empty list; don't keep it past
// the next update of the catalogues.
const std::vector<AvailableShaderInfo>& EditorBrowsers::availableShaders(int64_t categoryCode) const {
    static const std::vector<AvailableShaderInfo> none;
    const auto it = catalogues->shaders.find(categoryCode);
    return it == catalogues->shaders.end() ? none : it->second;
}

// The step and the reading are one job, so the catalogues published already show what the step
// changed. An empty step just reads.
void EditorBrowsers::updateCatalogues(std::function<void(VeloranEngine&)> step, EditorDone done) {
    core_.run<Catalogues>(
        [step = std::move(step)](VeloranEngine& e) {
            if (step) step(e);
            return readCatalogues(e);
        },
        [this, done = std::move(done)](Catalogues read) {
            // Noted before the move below. Without a reading the catalogues shown so far stay, and
            // done hears false.
            const bool ran = read.read;
            if (ran) catalogues.set(std::move(read));
            if (done) done(ran);
        });
}

void EditorBrowsers::refreshCatalogues() { updateCatalogues({}, {}); }

void EditorBrowsers::toggleFavoriteShaderType(int64_t shaderType, EditorDone done) {
    core_.countEdit();
    updateCatalogues([shaderType](VeloranEngine& e) { e.toggleFavoriteShaderType(shaderType); }, std::move(done));
}

void EditorBrowsers::toggleFavoriteSourceType(int64_t sourceKey, EditorDone done) {
    core_.countEdit();
    updateCatalogues([sourceKey](VeloranEngine& e) { e.toggleFavoriteSourceType(sourceKey); }, std::move(done));
}

const std::vector<ActiveOscillatorInfo>& EditorBrowsers::activeOscillators() const {
    static const std::vector<ActiveOscillatorInfo> none;
    return activeOscillatorList->has_value() ? **activeOscillatorList : none;
}

void EditorBrowsers::refreshActiveOscillators() {
    // One read at a time: a call made while one is pending is dropped, not queued.
    if (oscillatorReadPending_) return;
    oscillatorReadPending_ = true;
    // The optional keeps "no oscillators" (an empty list, which is stored) apart from "no answer",
    // which leaves the last list in place.
    core_.run<std::optional<std::vector<ActiveOscillatorInfo>>>(
        [](VeloranEngine& e) { return std::optional(e.getActiveOscillators()); },
        [this](std::optional<std::vector<ActiveOscillatorInfo>> read) {
            // Cleared with or without an answer; otherwise one failed read would block all later
            // ones.
            oscillatorReadPending_ = false;
            if (read) activeOscillatorList.set(std::move(read));
        });
}

// ---------------------------------------------------------------------------------------------
// Browser previews

void EditorBrowsers::createPreview(int64_t type, bool isSource, PreviewMade done) {
    // Taken when the preview is asked for and compared when the id comes. Asked for at count 4,
    // with destroyAllPreviews raising it to 5 meanwhile, the id is dropped and done is called with
    // none.
    const uint64_t generation = previewGeneration.get();
    core_.run<std::optional<std::string>>(
        [type, isSource](VeloranEngine& e) { return e.createPreview(type, isSource); },
        [this, generation, done = std::move(done)](std::optional<std::string> id) {
            // Destroyed with all the others since it was asked for: the id names nothing now.
            if (previewGeneration.get() != generation) id.reset();
            if (done) done(std::move(id));
        },
        true);
}

// Leaves previewGeneration alone, since the other previews and the holds on them stay good.
void EditorBrowsers::destroyPreview(const std::string& previewId) {
    core_.engine.destroyPreview(previewId, {});
}

void EditorBrowsers::destroyAllPreviews() {
    // Counted before the engine is asked, so an id still on its way is already out of date when
    // its completion compares the counts.
    previewGeneration.set(previewGeneration.get() + 1);
    core_.engine.destroyAllPreviews({});
}

void EditorBrowsers::setPreviewSourceId(const std::optional<std::string>& sourceId) {
    core_.engine.setPreviewSourceId(sourceId);
}

std::weak_ptr<EditorBrowsers> EditorBrowsers::weakBrowsers() {
    auto whole = core_.owner();
    if (!whole) return {};
    // Points at this part but shares ownership of the whole editor model, so the weak pointer
    // expires with the model and a lock on it keeps the whole model alive.
    return std::shared_ptr<EditorBrowsers>(whole, this);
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

void EditorBrowsers::refreshStrands() { replace(strandsList, core_.engine.getStrands()); }

void EditorBrowsers::refreshTemplateStrands() { replace(templateStrandsList, core_.engine.getTemplateStrands()); }

void EditorBrowsers::deleteStrand(const std::string& strandId) {
    // The list is read again in the completion, after the job, so that it no longer comes from
    // before the deletion.
    core_.run([strandId](VeloranEngine& e) { e.deleteStrand(strandId); }, [this] { refreshStrands(); });
}

void EditorBrowsers::renameStrand(const std::string& strandId, const std::string& newName) {
    core_.run<VeloranEngine::Text>(
        [strandId, newName](VeloranEngine& e) { return e.renameStrand(strandId, newName); },
        [this](VeloranEngine::Text refused) {
            // A value here is the reason for a refusal. The strands are read again either way, so
            // the list shows the name the engine really holds.
            if (refused) panels_.showToast("Could not rename the strand: " + *refused);
            refreshStrands();
        });
}

void EditorBrowsers::refreshLibrary() {
    libraryConfigured.set(core_.engine.isLibraryConfigured());
    // Set before the engine is asked; it is reloadLibraryFiles that clears it, once the files are
    // stored.
    libraryLoading.set(true);
    core_.engine.refreshLibrary();
}

void EditorBrowsers::reloadLibraryFiles() {
    replace(libraryFiles, core_.engine.getLibraryFiles());
    libraryLoading.set(false);
}

void EditorBrowsers::startDownloadPolling() {
    // A second start keeps the running timer, so there is one to cancel however often this is
    // called.
    if (downloadPollTimer.get()) return;
    downloadPollTimer.set(core_.scheduleTimer(PollInterval, [this] { reloadLibraryFiles(); }));
}

void EditorBrowsers::stopDownloadPolling() { EditorCore::cancelTimer(downloadPollTimer); }

// Keeps the node timer in step with the nodes: it starts when some node has a downloadProgress and
// is cancelled when none has one. Progress 0 still counts, as only the presence of a value is
// tested. Calling it again with nothing changed does nothing.
void EditorBrowsers::updateDownloadWatch() {
    const auto& nodes = *graph_.nodes;
    const bool downloading =
        std::any_of(nodes.begin(), nodes.end(), [](const NodeModel& n) { return n.downloadProgress.has_value(); });
    if (downloading && !nodeDownloadPollTimer.get())
        nodeDownloadPollTimer.set(
            core_.scheduleTimer(PollInterval, [this] { core_.syncFromEngine(); }));
    else if (!downloading && nodeDownloadPollTimer.get())
        EditorCore::cancelTimer(nodeDownloadPollTimer);
}
