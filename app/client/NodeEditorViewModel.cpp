// The editor model as a whole: creation, the jobs and timers every part runs through, set-up, the
// sync from the engine and the clean-up at quit.
#include "app/client/NodeEditorViewModel.h"

#include <algorithm>
#include <unordered_set>

#include "app/client/EditorServices.h"
#include "app/client/TextureProvider.h"
#include "app/client/VeloranEngine.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/MainQueue.h"

// ---------------------------------------------------------------------------------------------
// Creation

NodeEditorViewModel::NodeEditorViewModel() : engine(VeloranEngine::shared()) {}

NodeEditorViewModel::~NodeEditorViewModel() {
    // Timers hold the model weakly; drop them so none keeps firing into nothing.
    for (auto* timer : {&stageRefreshTimer, &downloadPollTimer, &nodeDownloadPollTimer})
        if (timer->get()) timer->get()->cancel();
    for (const auto& timer : deferredRemovals_) timer->cancel();
    *cancelled_ = true;
}

std::shared_ptr<NodeEditorViewModel> NodeEditorViewModel::create() {
    std::shared_ptr<NodeEditorViewModel> model(new NodeEditorViewModel());
    model->readDefaults();
    return model;
}

void NodeEditorViewModel::readDefaults() {
    auto& defaults = ui::UserDefaults::standard();
    // Made with their values: nobody hears of them.
    const bool welcome = defaults.boolForKey("veloran_welcome_enabled", true);
    welcomeScreenEnabled_ = Published<bool>(welcome);
    showWelcomeScreen = Published<bool>(welcome);
    if (!defaults.has("veloran_help_autostarted")) {
        defaults.setBool("veloran_help_autostarted", true);
        if (!defaults.boolForKey("veloran_help_completed", false)) helpEnabled = Published<bool>(true);
    }
}

// ---------------------------------------------------------------------------------------------
// Jobs and timers

template <class R>
void NodeEditorViewModel::run(std::function<R(VeloranEngine&)> steps,
                              std::function<void(NodeEditorViewModel&, R)> then, bool background) {
    ++pending_;
    std::weak_ptr<NodeEditorViewModel> self = weak();
    auto cancelled = cancelled_;
    auto job = [cancelled, steps = std::move(steps)](VeloranEngine& e) -> R { return *cancelled ? R() : steps(e); };
    VeloranEngine::Completion<R> done([self, then = std::move(then)](R result) {
        auto model = self.lock();
        if (!model) return;
        --model->pending_;
        if (!model->cleanedUp_ && then) then(*model, std::move(result));
    });
    if (background)
        engine.submitBackground(std::move(job), std::move(done));
    else
        engine.submit(std::move(job), std::move(done));
}

void NodeEditorViewModel::run(std::function<void(VeloranEngine&)> steps,
                              std::function<void(NodeEditorViewModel&)> then) {
    run<bool>(
        [steps = std::move(steps)](VeloranEngine& e) {
            steps(e);
            return true;
        },
        [then = std::move(then)](NodeEditorViewModel& model, bool ran) {
            if (ran && then) then(model);
        });
}

void NodeEditorViewModel::edit(std::function<void(VeloranEngine&)> step, EditorDone done) {
    ++editsSent_;
    run<bool>(
        [step = std::move(step)](VeloranEngine& e) {
            step(e);
            return true;
        },
        [done = std::move(done)](NodeEditorViewModel&, bool ran) {
            if (done) done(ran);
        });
}

template void NodeEditorViewModel::run<bool>(std::function<bool(VeloranEngine&)>,
                                             std::function<void(NodeEditorViewModel&, bool)>, bool);
template void NodeEditorViewModel::run<std::optional<std::string>>(
    std::function<std::optional<std::string>(VeloranEngine&)>,
    std::function<void(NodeEditorViewModel&, std::optional<std::string>)>, bool);
template void NodeEditorViewModel::run<std::pair<bool, std::string>>(
    std::function<std::pair<bool, std::string>(VeloranEngine&)>,
    std::function<void(NodeEditorViewModel&, std::pair<bool, std::string>)>, bool);
template void NodeEditorViewModel::run<std::vector<std::string>>(
    std::function<std::vector<std::string>(VeloranEngine&)>,
    std::function<void(NodeEditorViewModel&, std::vector<std::string>)>, bool);
template void NodeEditorViewModel::run<std::optional<EditorStage::ParameterLists>>(
    std::function<std::optional<ParameterLists>(VeloranEngine&)>,
    std::function<void(NodeEditorViewModel&, std::optional<ParameterLists>)>, bool);
template void NodeEditorViewModel::run<EditorBrowsers::Catalogues>(
    std::function<Catalogues(VeloranEngine&)>, std::function<void(NodeEditorViewModel&, Catalogues)>, bool);
template void NodeEditorViewModel::run<std::optional<std::vector<ActiveOscillatorInfo>>>(
    std::function<std::optional<std::vector<ActiveOscillatorInfo>>(VeloranEngine&)>,
    std::function<void(NodeEditorViewModel&, std::optional<std::vector<ActiveOscillatorInfo>>)>, bool);
template void NodeEditorViewModel::run<std::pair<std::vector<MidiInputInfo>, std::vector<MidiAssignmentInfo>>>(
    std::function<std::pair<std::vector<MidiInputInfo>, std::vector<MidiAssignmentInfo>>(VeloranEngine&)>,
    std::function<void(NodeEditorViewModel&, std::pair<std::vector<MidiInputInfo>, std::vector<MidiAssignmentInfo>>)>, bool);
template void NodeEditorViewModel::run<VeloranEngine::TextResult>(
    std::function<VeloranEngine::TextResult(VeloranEngine&)>,
    std::function<void(NodeEditorViewModel&, VeloranEngine::TextResult)>, bool);
template void NodeEditorViewModel::run<EngineGraphSnapshot>(
    std::function<EngineGraphSnapshot(VeloranEngine&)>, std::function<void(NodeEditorViewModel&, EngineGraphSnapshot)>, bool);
template void NodeEditorViewModel::run<VeloranEngine::WorkspaceLoadReport>(
    std::function<VeloranEngine::WorkspaceLoadReport(VeloranEngine&)>,
    std::function<void(NodeEditorViewModel&, VeloranEngine::WorkspaceLoadReport)>, bool);

EditorTimer NodeEditorViewModel::scheduleTimer(double interval, std::function<void(NodeEditorViewModel&)> tick) {
    std::weak_ptr<NodeEditorViewModel> self = weak();
    return ui::MainQueue::shared().schedule(interval, true, [self, tick = std::move(tick)](ui::Timer& timer) {
        auto model = self.lock();
        if (!model || model->cleanedUp_) {
            timer.cancel();
            return;
        }
        tick(*model);
    });
}

void NodeEditorViewModel::cancelTimer(Published<EditorTimer>& timer) {
    if (timer.get()) timer.get()->cancel();
    timer.set(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Set-up

void NodeEditorViewModel::setup() {
    std::weak_ptr<NodeEditorViewModel> self = weak();
    engine.registerGraphChangedCallback([self] {
        if (auto model = self.lock()) model->syncFromEngine();
    });
    engine.registerLibraryUpdatedCallback([self] {
        if (auto model = self.lock()) model->reloadLibraryFiles();
    });
    engine.registerResolutionChangedCallback([] { PreviewWindowManager::shared().updateAspectRatio(); });
    engine.registerStrandsUpdatedCallback([self] {
        if (auto model = self.lock()) model->refreshStrands();
    });
    engine.registerMidiLearnedCallback([self](std::string, std::string) {
        if (auto model = self.lock()) model->refreshInspector();
    });
    engine.registerWebServiceNoticeCallback([self](std::string message) {
        if (auto model = self.lock(); model && !model->cleanedUp_) model->showToast(message);
    });
    engine.registerConfigurationNotSavedCallback([self](std::string reason) {
        if (auto model = self.lock(); model && !model->cleanedUp_) model->showToast(ChangesNotSavedPrefix + reason);
    });
    currentWorkspacePath.set(engine.getCurrentWorkspacePath());
    currentWorkspaceName.set(engine.getCurrentWorkspaceName());
    syncFromEngine([](NodeEditorViewModel& model) {
        if (!model.nodes->empty()) model.requestZoomToFit();
    });
    templateStrandsList.set(engine.getTemplateStrands());
    isAudioActive.set(engine.getAudioEnabled());
    refreshCatalogues();
}

// ---------------------------------------------------------------------------------------------
// Sync

struct NodeEditorViewModel::SyncRead {
    std::atomic<bool> started{false};
    std::vector<AfterSync> thens;
};

void EditorGraph::syncFromEngine(AfterSync then) {
    NodeEditorViewModel& m = model();
    if (m.cleanedUp_) return;
    if (m.waitingSync_ && !m.waitingSync_->started.load()) {
        if (then) m.waitingSync_->thens.push_back(std::move(then));
        return;
    }
    auto read = std::make_shared<NodeEditorViewModel::SyncRead>();
    if (then) read->thens.push_back(std::move(then));
    m.waitingSync_ = read;
    const auto inspected = selectedNodeId();
    const bool stage = m.stageModeEnabled.get();
    const uint64_t edits = m.localEdits_;
    const uint64_t serial = askInspectorRead();
    m.run<EngineGraphSnapshot>(
        [read, inspected, stage, serial](VeloranEngine& e) {
            read->started = true;
            auto snapshot = NodeEditorViewModel::readSnapshot(e, inspected, stage);
            snapshot.inspectorSerial = serial;
            return snapshot;
        },
        [read, edits](NodeEditorViewModel& model, EngineGraphSnapshot snapshot) {
            if (!snapshot.read) return;
            if (model.localEdits_ != edits) {
                // The nodes changed here after the read was asked for: read again.
                auto thens = std::move(read->thens);
                model.syncFromEngine();
                if (model.waitingSync_)
                    for (auto& then : thens) model.waitingSync_->thens.push_back(std::move(then));
                return;
            }
            model.applySnapshot(std::move(snapshot));
            for (auto& then : read->thens)
                if (!model.cleanedUp_) then(model);
        });
}

EngineGraphSnapshot NodeEditorViewModel::readSnapshot(VeloranEngine& e, const std::optional<std::string>& inspectedId,
                                                      bool withStageParameters) {
    EngineGraphSnapshot s;
    const auto shaders = e.getShaders();
    const auto sources = e.getVideoSources();
    const auto cables = e.getConnections();
    s.nodes.reserve(shaders.size() + sources.size());
    for (const auto& info : shaders) s.nodes.push_back(NodeModel::fromConnectable(info, e.shaderIsAudioReactive(info.id)));
    for (const auto& info : sources)
        s.nodes.push_back(NodeModel::fromVideoSource(info, e.shaderIsAudioReactive(info.id)));
    for (auto& node : s.nodes) {
        node.isActive = e.getConnectableFlag(node.id);
        if (node.isEffect()) node.isBypassed = e.getShaderFlag(node.id);
        if (node.isSource() && node.nodeType.raw == VLR_VIDEO_SOURCE_LIBRARY)
            if (auto state = e.getLibrarySourceState(node.id); state && state->isDownloadPending()) {
                node.downloadProgress = state->progress;
                node.downloadPaused = state->isPaused;
                node.libraryFileId = state->libraryFileId;
            }
    }
    s.connections.reserve(cables.size());
    for (const auto& cable : cables) s.connections.push_back(ConnectionModel::fromConnection(cable));
    s.audioEnabled = e.getAudioEnabled();
    readInspector(e, inspectedId, s);
    if (withStageParameters) {
        s.stageParameters.emplace();
        for (const auto& node : s.nodes) (*s.stageParameters)[node.id] = e.getParameters(node.id);
    }
    s.read = true;
    return s;
}

void NodeEditorViewModel::applySnapshot(EngineGraphSnapshot s) {
    std::unordered_set<std::string> ids;
    ids.reserve(s.nodes.size());
    for (const auto& node : s.nodes) ids.insert(node.id);

    // Shares follow existence.
    std::vector<std::string> added, gone;
    for (const auto& id : ids)
        if (!sharingTextureIds->count(id)) added.push_back(id);
    for (const auto& id : *sharingTextureIds)
        if (!ids.count(id)) gone.push_back(id);
    for (const auto& id : added) {
        engine.registerSharedTexture(id);
        sharingTextureIds.modify([&](auto& set) { set.insert(id); });
    }
    for (const auto& id : gone) {
        engine.unregisterSharedTexture(id);
        sharingTextureIds.modify([&](auto& set) { set.erase(id); });
        TextureProvider::shared().evict(id);
    }

    nodes.set(std::move(s.nodes));
    connections.set(std::move(s.connections));
    isAudioActive.set(s.audioEnabled);
    std::set<std::string> kept;
    for (const auto& id : *selectedNodeIds)
        if (ids.count(id)) kept.insert(id);
    selectedNodeIds.set(std::move(kept));
    updateDownloadWatch();

    // The inspector's read applies only to the selection it was made for.
    if (s.inspectedId == selectedNodeId())
        applyInspector(s);
    else
        refreshInspector();

    if (stageModeEnabled.get()) {
        if (*soloedNodeId && !ids.count(**soloedNodeId)) soloedNodeId.set(std::nullopt);
        if (*pinnedOutputId && !ids.count(**pinnedOutputId)) pinnedOutputId.set(std::nullopt);
        if (s.stageParameters)
            applyStrips(*s.stageParameters);
        else
            rebuildChainStrips();
    }
}

// ---------------------------------------------------------------------------------------------
// Clean-up

void NodeEditorViewModel::cleanupOnQuit() {
    for (const auto& id : *sharingTextureIds) engine.unregisterSharedTexture(id);
    sharingTextureIds.set({});
    TextureProvider::shared().clear();
    cancelTimer(nodeDownloadPollTimer);
    cancelTimer(stageRefreshTimer);
    cancelTimer(downloadPollTimer);
    for (const auto& timer : deferredRemovals_) timer->cancel();
    deferredRemovals_.clear();
    // Jobs still waiting skip their engine steps; no completion changes the state any more.
    *cancelled_ = true;
    cleanedUp_ = true;
}
