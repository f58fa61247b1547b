// Stage mode's part of the editor model: the channel strips, their remembered order, solo, bypass
// and the stage output; and the preview windows as nodes are connected and deleted.
#include "app/client/EditorStage.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/client/EditorAlgorithms.h"
#include "app/client/EditorServices.h"
#include "app/client/NodeEditorViewModel.h"
#include "app/client/VeloranEngine.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/MainQueue.h"

namespace {
const char* const StripOrderKey = "stageStripOrder";
constexpr double StageRefreshInterval = 0.5;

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
    if (!stripsPending_) applyStrips(stripParameters_);
    readStripParameters();
}

void EditorStage::applyStrips(const ParameterLists& parameters) {
    if (&parameters != &stripParameters_) stripParameters_ = parameters;
    orderedChainStrips.set(
        editor::buildChainStrips(*model().nodes, *model().connections, *stageStripOrder, stripParameters_));
}

void EditorStage::readStripParameters() {
    // The nodes' parameters are read on the worker (one list per node) and the strips rebuilt
    // here; a request while a read is under way waits for the next.
    NodeEditorViewModel& m = model();
    if (m.stripReadPending_) return;
    std::vector<std::string> ids;
    for (const auto& node : *m.nodes) ids.push_back(node.id);
    m.stripReadPending_ = true;
    m.run<std::optional<ParameterLists>>(
        [ids](VeloranEngine& e) {
            ParameterLists lists;
            for (const auto& id : ids) lists[id] = e.getParameters(id);
            return std::optional(std::move(lists));
        },
        [](NodeEditorViewModel& model, std::optional<ParameterLists> lists) {
            model.stripReadPending_ = false;
            if (!model.stageModeEnabled.get()) return;
            model.stripsPending_ = false;
            model.applyStrips(lists ? *lists : ParameterLists{});
            model.refreshOpenPreviewWindowIds();
        });
}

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

void EditorStage::enterStageMode() {
    NodeEditorViewModel& m = model();
    m.savedSidebarState.set(m.showSidebar.get());
    m.showSidebar.set(false);
    m.clearSelection();
    stageModeEnabled.set(true);
    stageStripOrder.set(storedStripOrder());
    // The strips show once their parameters are read, so that they do not grow under the pointer.
    stripParameters_.clear();
    orderedChainStrips.set({});
    stripsPending_ = !model().nodes->empty();
    readStripParameters();
    startStageRefreshTimer();
}

void EditorStage::startStageRefreshTimer() {
    NodeEditorViewModel& m = model();
    NodeEditorViewModel::cancelTimer(stageRefreshTimer);
    stageRefreshTimer.set(m.scheduleTimer(StageRefreshInterval, [](NodeEditorViewModel& model) {
        if (model.stageModeEnabled.get()) model.readStripParameters();
    }));
}

void EditorStage::exitStageMode() {
    NodeEditorViewModel& m = model();
    stageModeEnabled.set(false);
    soloedNodeId.set(std::nullopt);
    pinnedOutputId.set(std::nullopt);
    NodeEditorViewModel::cancelTimer(stageRefreshTimer);
    if (const auto saved = m.savedSidebarState.get()) {
        m.showSidebar.set(*saved);
        m.savedSidebarState.set(std::nullopt);
    }
}

void EditorStage::toggleSolo(const std::string& nodeId) {
    soloedNodeId.set(*soloedNodeId == nodeId ? std::nullopt : std::optional<std::string>(nodeId));
}

void EditorStage::toggleBypass(const std::string& nodeId) {
    bool bypassed = false;
    if (!model().editNode(nodeId, [&](NodeModel& node) { bypassed = node.isBypassed = !node.isBypassed; })) return;
    model().noteLocalEdit();
    model().run([nodeId, bypassed](VeloranEngine& e) { e.setShaderFlag(nodeId, bypassed); }, {});
}

std::optional<std::string> EditorStage::effectiveOutputId() const {
    return editor::effectiveOutput(*soloedNodeId, *pinnedOutputId, *model().nodes, *orderedChainStrips);
}

// ---------------------------------------------------------------------------------------------
// Preview windows

void EditorStage::openPreviewWindow(const std::string& nodeId) {
    const NodeModel* node = model().findNode(nodeId);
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
    const NodeModel* end = model().findNode(endId);
    if (windows.advanceWindow(startId, endId, end ? end->name : "Preview", outputWindowFadeDuration()))
        refreshOpenPreviewWindowIds();
}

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
    const auto& cables = *model().connections;
    std::optional<std::string> upstream;
    std::string current = id;
    std::set<std::string> visited{id};
    while (true) {
        auto feeding = std::find_if(cables.begin(), cables.end(), [&](const ConnectionModel& c) {
            return c.endNodeId == current && c.inputSlot == 0;
        });
        if (feeding == cables.end()) break;
        const std::string& start = feeding->startNodeId;
        if (!visited.insert(start).second) break;
        if (!beingDeleted.count(start)) {
            upstream = start;
            break;
        }
        current = start;
    }
    std::optional<std::string> upstreamName;
    if (upstream)
        if (const NodeModel* node = model().findNode(*upstream)) upstreamName = node->name;
    if (windows.handOffWindow(id, upstream, upstreamName, outputWindowFadeDuration())) return true;
    return closeWithNode();
}

void EditorStage::scheduleDeferredRemoval(const std::vector<std::string>& ids) {
    const double delay = outputWindowFadeDuration() + 0.1;
    std::weak_ptr<NodeEditorViewModel> self = model().weak();
    auto timer = ui::MainQueue::shared().schedule(delay, false, [self, ids](ui::Timer& timer) {
        auto model = self.lock();
        if (!model || model->cleanedUp_) return;
        auto& list = model->deferredRemovals_;
        list.erase(std::remove_if(list.begin(), list.end(), [&](const EditorTimer& t) { return t.get() == &timer; }),
                   list.end());
        model->run(
            [ids](VeloranEngine& e) {
                for (const auto& id : ids) e.unregisterSharedTexture(id);
                e.removeConnectables(ids);
            },
            [ids](NodeEditorViewModel& m) {
                m.stopSharing(ids);
                m.syncFromEngine([](NodeEditorViewModel& after) { after.refreshOpenPreviewWindowIds(); });
            });
    });
    deferredRemovals_.push_back(std::move(timer));
}

// ---------------------------------------------------------------------------------------------
// Recordings

void EditorStage::startRecording(const std::string& nodeId, const std::string& path, RecordingStarted done) {
    using Result = VeloranEngine::TextResult;
    model().run<Result>(
        [nodeId, path](VeloranEngine& e) { return e.startRecording(nodeId, path, "h264", 60.0f); },
        [done](NodeEditorViewModel&, Result result) {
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
    model().run<bool>([recordingId, nodeId](VeloranEngine& e) { return e.setRecordingNode(recordingId, nodeId); },
                      [done](NodeEditorViewModel&, bool switched) {
                          if (done) done(switched);
                      });
}

void EditorStage::stopRecording(const std::string& recordingId,
                                std::function<void(bool ok, std::string error, uint64_t droppedFrames)> done) {
    model().engine.stopRecording(recordingId, std::move(done));
}

bool EditorStage::isRecording(const std::string& recordingId) const { return model().engine.isRecording(recordingId); }

float EditorStage::stageTempo() const { return model().engine.getBpm(); }

std::pair<float, float> EditorStage::outputResolution() const {
    return {model().engine.getResolutionWidth(), model().engine.getResolutionHeight()};
}

std::pair<int64_t, int64_t> EditorStage::pictureSize(const std::string& nodeId) const {
    return {model().engine.getSharedTextureWidth(nodeId), model().engine.getSharedTextureHeight(nodeId)};
}
