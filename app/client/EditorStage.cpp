// Stage mode's part of the editor model: the channel strips, their remembered order, solo, bypass
// and the stage output; and the preview windows as nodes are connected and deleted.
#include "app/client/EditorStage.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/client/EditorAlgorithms.h"
#include "app/client/EditorServices.h"
#include "app/client/EditorBrowsers.h"
#include "app/client/EditorGraph.h"
#include "app/client/VeloranEngine.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/MainQueue.h"

namespace {
const char* const StripOrderKey = "stageStripOrder";
constexpr double StageRefreshInterval = 0.5;

// No value means that no order was remembered, which differs from a remembered empty list. Text
// that is not a JSON array counts as none, and elements that are not strings are skipped.
std::optional<std::vector<std::string>> storedStripOrder() {
    const auto text = ui::UserDefaults::standard().jsonForKey(StripOrderKey);
    if (!text) return std::nullopt;
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_array()) return std::nullopt;
    std::vector<std::string> ids;
    for (const auto& element : json)
        if (element.is_string()) ids.push_back(element.get<std::string>());
    return ids;
}
}  // namespace

double EditorStage::outputWindowFadeDuration() {
    // NAN as the fallback makes a missing setting fail the finite test, so it takes the same way
    // to 0.3 as a bad one: 0 and 10 are kept, 12 gives 0.3.
    const double stored = ui::UserDefaults::standard().doubleForKey("outputWindowFadeDuration", NAN);
    return std::isfinite(stored) && stored >= 0 && stored <= 10 ? stored : 0.3;
}

bool EditorStage::autoAdvanceOutputWindow() {
    return ui::UserDefaults::standard().boolForKey("autoAdvanceOutputWindow", true);
}

std::vector<ParameterInfo> EditorStage::stageParameters() const {
    std::vector<ParameterInfo> list;
    for (const auto& strip : *orderedChainStrips)
        for (const auto& p : stageShowAllParams.get() ? strip.allParams : strip.favoriteParams)
            if (p.parameterType != ParameterInfo::ParameterType::hidden && !p.hiddenFromNode) list.push_back(p);
    return list;
}

void EditorStage::rebuildChainStrips() {
    // While the first read of stage mode is pending the strips stay empty; applying now would show
    // them without their parameters.
    if (!stripsPending_) applyStrips(stripParameters_);
    readStripParameters();
}

void EditorStage::applyStrips(const ParameterLists& parameters) {
    // rebuildChainStrips passes the member itself, which needs no copy; other callers' lists
    // replace it and serve the next rebuild.
    if (&parameters != &stripParameters_) stripParameters_ = parameters;
    orderedChainStrips.set(
        editor::buildChainStrips(*graph_.nodes, *graph_.connections, *stageStripOrder, stripParameters_));
}

void EditorStage::readStripParameters() {
    // The nodes' parameters are read on the worker (one list per node) and the strips rebuilt
    // here; a request while a read is under way waits for the next.
    if (stripReadPending_) return;
    // The ids are copied here on the main thread, so the worker's job never touches the graph.
    std::vector<std::string> ids;
    for (const auto& node : *graph_.nodes) ids.push_back(node.id);
    stripReadPending_ = true;
    core_.run<std::optional<ParameterLists>>(
        [ids](VeloranEngine& e) {
            ParameterLists lists;
            for (const auto& id : ids) lists[id] = e.getParameters(id);
            return std::optional(std::move(lists));
        },
        [this](std::optional<ParameterLists> lists) {
            // Cleared before the stage mode test: if stage mode was left during the read, the flag
            // would otherwise stay set and block every later read.
            stripReadPending_ = false;
            if (!stageModeEnabled.get()) return;
            stripsPending_ = false;
            // No lists means the read gave nothing; the strips are then built without parameters
            // instead of staying pending.
            applyStrips(lists ? *lists : ParameterLists{});
            // As the refresh timer repeats this read, the published window ids also catch up with
            // windows closed outside this class.
            refreshOpenPreviewWindowIds();
        });
}

// The published strips are reordered in place, so no rebuild is needed. The new order must still
// go into stageStripOrder, because the next periodic read rebuilds the strips from it, and into
// the user defaults for the next time stage mode is entered.
void EditorStage::moveStrip(const std::vector<size_t>& fromPositions, size_t destination) {
    orderedChainStrips.modify(
        [&](std::vector<ChainStrip>& strips) { editor::moveElements(strips, fromPositions, destination); });
    std::vector<std::string> ids;
    for (const auto& strip : *orderedChainStrips) ids.push_back(strip.id());
    stageStripOrder.set(ids);
    ui::UserDefaults::standard().setJson(StripOrderKey, nlohmann::json(ids).dump());
}

void EditorStage::resetStripOrder() {
    stageStripOrder.set(std::nullopt);
    ui::UserDefaults::standard().remove(StripOrderKey);
    rebuildChainStrips();
}

void EditorStage::toggleStageMode() {
    if (stageModeEnabled.get())
        exitStageMode();
    else
        enterStageMode();
}

// Call it only while stage mode is off, as toggleStageMode does: a second call would save the
// already hidden sidebar as the state to restore. The mode is switched on before the read is
// started, since the read's completion discards its result when the mode is off.
void EditorStage::enterStageMode() {
    browsers_.savedSidebarState.set(browsers_.showSidebar.get());
    browsers_.showSidebar.set(false);
    graph_.clearSelection();
    stageModeEnabled.set(true);
    stageStripOrder.set(storedStripOrder());
    // The strips show once their parameters are read, so that they do not grow under the pointer.
    stripParameters_.clear();
    orderedChainStrips.set({});
    // An empty graph has no strips to wait for, so it is never pending.
    stripsPending_ = !graph_.nodes->empty();
    readStripParameters();
    startStageRefreshTimer();
}

void EditorStage::startStageRefreshTimer() {
    // Any earlier timer is cancelled first, so that repeated calls leave one running.
    EditorCore::cancelTimer(stageRefreshTimer);
    stageRefreshTimer.set(core_.scheduleTimer(StageRefreshInterval, [this] {
        if (stageModeEnabled.get()) readStripParameters();
    }));
}

void EditorStage::exitStageMode() {
    stageModeEnabled.set(false);
    soloedNodeId.set(std::nullopt);
    pinnedOutputId.set(std::nullopt);
    EditorCore::cancelTimer(stageRefreshTimer);
    // The saved state is used once and cleared, so leaving again does not touch the sidebar.
    if (const auto saved = browsers_.savedSidebarState.get()) {
        browsers_.showSidebar.set(*saved);
        browsers_.savedSidebarState.set(std::nullopt);
    }
}

void EditorStage::toggleSolo(const std::string& nodeId) {
    // One node at most is soloed: with A soloed, toggling B moves the solo to B, and toggling B
    // again clears it.
    soloedNodeId.set(*soloedNodeId == nodeId ? std::nullopt : std::optional<std::string>(nodeId));
}

void EditorStage::toggleBypass(const std::string& nodeId) {
    bool bypassed = false;
    // The new state is taken out of the edit so that the engine is sent the resulting value, not a
    // request to flip its own. When the edit is refused, nothing is sent.
    if (!graph_.editNode(nodeId, [&](NodeModel& node) { bypassed = node.isBypassed = !node.isBypassed; })) return;
    core_.noteLocalEdit();
    core_.run([nodeId, bypassed](VeloranEngine& e) { e.setShaderFlag(nodeId, bypassed); }, {});
}

std::optional<std::string> EditorStage::effectiveOutputId() const {
    return editor::effectiveOutput(*soloedNodeId, *pinnedOutputId, *graph_.nodes, *orderedChainStrips);
}

// ---------------------------------------------------------------------------------------------
// Preview windows

void EditorStage::openPreviewWindow(const std::string& nodeId) {
    const NodeModel* node = graph_.findNode(nodeId);
    PreviewWindowManager::shared().openPreviewWindow(nodeId, node ? node->name : "Preview");
    refreshOpenPreviewWindowIds();
}

void EditorStage::closePreviewWindow(const std::string& nodeId) {
    PreviewWindowManager::shared().closePreviewWindow(nodeId);
    refreshOpenPreviewWindowIds();
}

void EditorStage::refreshOpenPreviewWindowIds() {
    openPreviewWindowIds.set(PreviewWindowManager::shared().openWindowIds());
}

void EditorStage::advancePreviewAfterConnect(const std::string& startId, const std::string& endId, int64_t outputSlot) {
    if (outputSlot != 0 || !autoAdvanceOutputWindow()) return;
    auto& windows = PreviewWindowManager::shared();
    if (!windows.openWindowIds().count(startId)) return;
    const NodeModel* end = graph_.findNode(endId);
    if (windows.advanceWindow(startId, endId, end ? end->name : "Preview", outputWindowFadeDuration()))
        refreshOpenPreviewWindowIds();
}

// Walks up the cables into input 0 until it meets a node that survives the deletion. With A
// feeding B, B feeding C, and B and C deleted together, the window of C skips B and goes to A.
// When the walk finds no such node, the window manager is still asked, with no upstream node, and
// may refuse.
bool EditorStage::handOffPreviewWindow(const std::string& id, const std::set<std::string>& beingDeleted) {
    auto& windows = PreviewWindowManager::shared();
    if (!windows.openWindowIds().count(id)) return false;
    const auto closeWithNode = [&] {
        windows.closePreviewWindow(id);
        refreshOpenPreviewWindowIds();
        return false;
    };
    if (!autoAdvanceOutputWindow()) return closeWithNode();

    // The nearest node upstream on input 0 that is not being deleted too.
    const auto& cables = *graph_.connections;
    std::optional<std::string> upstream;
    std::string current = id;
    std::set<std::string> visited{id};
    while (true) {
        auto feeding = std::find_if(cables.begin(), cables.end(), [&](const ConnectionModel& c) {
            return c.endNodeId == current && c.inputSlot == 0;
        });
        if (feeding == cables.end()) break;
        const std::string& start = feeding->startNodeId;
        // A cable loop would lead back to a node already seen; stopping here keeps the walk
        // finite.
        if (!visited.insert(start).second) break;
        if (!beingDeleted.count(start)) {
            upstream = start;
            break;
        }
        current = start;
    }
    std::optional<std::string> upstreamName;
    if (upstream)
        if (const NodeModel* node = graph_.findNode(*upstream)) upstreamName = node->name;
    // The published window ids are not refreshed on this path; the deferred removal does that
    // after its sync.
    if (windows.handOffWindow(id, upstream, upstreamName, outputWindowFadeDuration())) return true;
    return closeWithNode();
}

void EditorStage::scheduleDeferredRemoval(const std::vector<std::string>& ids) {
    // The nodes and their shared textures outlive the fade by 0.1 s, so the picture is there until
    // it ends: a fade of 0.3 s removes them after 0.4 s.
    const double delay = outputWindowFadeDuration() + 0.1;
    auto timer = ui::MainQueue::shared().schedule(delay, false, core_.whileActive([this, ids](ui::Timer& timer) {
        auto& list = deferredRemovals_;
        // The timer that fired takes itself off the list, leaving only removals that can still be
        // cancelled.
        list.erase(std::remove_if(list.begin(), list.end(), [&](const EditorTimer& t) { return t.get() == &timer; }),
                   list.end());
        core_.run(
            [ids](VeloranEngine& e) {
                for (const auto& id : ids) e.unregisterSharedTexture(id);
                e.removeConnectables(ids);
            },
            [this, ids] {
                // Done in the completion, so that the sync reads the engine after the nodes were
                // removed there.
                graph_.stopSharing(ids);
                core_.syncFromEngine([this] { refreshOpenPreviewWindowIds(); });
            });
    }));
    deferredRemovals_.push_back(std::move(timer));
}

// A cancelled removal is not carried out early: its nodes stay in the engine.
void EditorStage::cancelDeferredRemovals() {
    for (const auto& timer : deferredRemovals_) timer->cancel();
    deferredRemovals_.clear();
}

// ---------------------------------------------------------------------------------------------
// Recordings

void EditorStage::startRecording(const std::string& nodeId, const std::string& path, RecordingStarted done) {
    using Result = VeloranEngine::TextResult;
    core_.run<Result>(
        [nodeId, path](VeloranEngine& e) { return e.startRecording(nodeId, path, "h264", 60.0f); },
        [done](Result result) {
            // An empty id is reported as a failure, so the caller gets either a usable id or a
            // reason.
            if (!done) return;
            if (const auto* error = std::get_if<VeloranEngine::Error>(&result))
                done(std::nullopt, error->localizedDescription);
            else if (const auto& id = std::get<std::string>(result); !id.empty())
                done(id, {});
            else
                done(std::nullopt, "The engine is not running");
        });
}

void EditorStage::setRecordingNode(const std::string& recordingId, const std::string& nodeId, EditorDone done) {
    core_.run<bool>([recordingId, nodeId](VeloranEngine& e) { return e.setRecordingNode(recordingId, nodeId); },
                    [done](bool switched) {
                        if (done) done(switched);
                    });
}

void EditorStage::stopRecording(const std::string& recordingId,
                                std::function<void(bool ok, std::string error, uint64_t droppedFrames)> done) {
    // Handed to the engine client directly, not through core_.run, so the answer does not depend
    // on this model. The client queues callbacks by recording id and answers several stops of one
    // recording in the order they were made.
    core_.engine.stopRecording(recordingId, std::move(done));
}

bool EditorStage::isRecording(const std::string& recordingId) const { return core_.engine.isRecording(recordingId); }

// Like the getters below, it asks the engine client without queuing a job, so the value is there
// on return.
float EditorStage::stageTempo() const { return core_.engine.getBpm(); }

std::pair<float, float> EditorStage::outputResolution() const {
    return {core_.engine.getResolutionWidth(), core_.engine.getResolutionHeight()};
}

std::pair<int64_t, int64_t> EditorStage::pictureSize(const std::string& nodeId) const {
    return {core_.engine.getSharedTextureWidth(nodeId), core_.engine.getSharedTextureHeight(nodeId)};
}
