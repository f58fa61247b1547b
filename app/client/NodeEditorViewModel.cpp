// The editor model as a whole: creation, the parts made with the core, set-up, the sync from the
// engine and the clean-up at quit.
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

NodeEditorViewModel::NodeEditorViewModel()
    : core_(VeloranEngine::shared()),
      graph(core_, canvas, stage),
      canvas(core_, graph, stage, community, panels),
      stage(core_, graph, browsers),
      browsers(core_, graph, panels),
      community(core_, browsers, canvas, panels),
      panels(core_, graph, canvas),
      edits(core_),
      audio(core_, panels.isAudioActive) {
    // Installed in the constructor body, once every part exists, because a sync reaches into
    // graph, stage, panels and browsers.
    core_.setSync([this](AfterSync then) { syncGraph(std::move(then)); });
}

NodeEditorViewModel::~NodeEditorViewModel() {
    // Timers hold the model weakly; drop them so none keeps firing into nothing.
    for (auto* timer : {&stage.stageRefreshTimer, &browsers.downloadPollTimer, &browsers.nodeDownloadPollTimer})
        if (timer->get()) timer->get()->cancel();
    stage.cancelDeferredRemovals();
    core_.cancelJobs();
}

std::shared_ptr<NodeEditorViewModel> NodeEditorViewModel::create() {
    std::shared_ptr<NodeEditorViewModel> model(new NodeEditorViewModel());
    // The owner can be set only once a shared_ptr holds the model, so this cannot happen in the
    // constructor. setup relies on the same ownership, since weak_from_this would otherwise give
    // an empty pointer.
    model->core_.setOwner(model);
    model->readDefaults();
    return model;
}

void NodeEditorViewModel::readDefaults() {
    auto& defaults = ui::UserDefaults::standard();
    // Made with their values: nobody hears of them.
    const bool welcome = defaults.boolForKey("veloran_welcome_enabled", true);
    panels.setWelcomeScreenEnabledAtStart(welcome);
    panels.showWelcomeScreen = Published<bool>(welcome);
    // Tests that the key exists, not its value, so this block runs once per set of defaults. The
    // mark is written even when help was already completed and is therefore not shown.
    if (!defaults.has("veloran_help_autostarted")) {
        defaults.setBool("veloran_help_autostarted", true);
        if (!defaults.boolForKey("veloran_help_completed", false)) panels.helpEnabled = Published<bool>(true);
    }
}

// ---------------------------------------------------------------------------------------------
// Set-up

void NodeEditorViewModel::setup() {
    VeloranEngine& engine = core_.engine;
    // The callbacks hold the model weakly: registering them does not keep it alive, and a call
    // that comes after it is gone does nothing.
    std::weak_ptr<NodeEditorViewModel> self = weak_from_this();
    engine.registerGraphChangedCallback([self] {
        if (auto model = self.lock()) model->graph.syncFromEngine();
    });
    engine.registerLibraryUpdatedCallback([self] {
        if (auto model = self.lock()) model->browsers.reloadLibraryFiles();
    });
    engine.registerResolutionChangedCallback([] { PreviewWindowManager::shared().updateAspectRatio(); });
    engine.registerStrandsUpdatedCallback([self] {
        if (auto model = self.lock()) model->browsers.refreshStrands();
    });
    engine.registerMidiLearnedCallback([self](std::string, std::string) {
        if (auto model = self.lock()) model->graph.refreshInspector();
    });
    engine.registerWebServiceNoticeCallback([self](std::string message) {
        // The model can outlive its clean-up, so a live pointer is not enough to allow a toast.
        if (auto model = self.lock(); model && !model->core_.cleanedUp()) model->panels.showToast(message);
    });
    engine.registerConfigurationNotSavedCallback([self](std::string reason) {
        if (auto model = self.lock(); model && !model->core_.cleanedUp())
            model->panels.showToast(EditorPanels::ChangesNotSavedPrefix + reason);
    });
    panels.currentWorkspacePath.set(engine.getCurrentWorkspacePath());
    panels.currentWorkspaceName.set(engine.getCurrentWorkspaceName());
    // The zoom waits for the sync because the nodes arrive only with applySnapshot. An empty graph
    // is left as it is.
    syncGraph([this] {
        if (!graph.nodes->empty()) canvas.requestZoomToFit();
    });
    browsers.templateStrandsList.set(engine.getTemplateStrands());
    panels.isAudioActive.set(engine.getAudioEnabled());
    browsers.refreshCatalogues();
}

// ---------------------------------------------------------------------------------------------
// Sync

struct NodeEditorViewModel::SyncRead {
    // Atomic because the worker sets it while syncGraph tests it from the model's side. The list
    // of continuations needs no such care, as the worker never touches it.
    std::atomic<bool> started{false};
    std::vector<AfterSync> thens;
};

void NodeEditorViewModel::syncGraph(AfterSync then) {
    if (core_.cleanedUp()) return;
    // Requests made before the worker starts share one read. Three quick calls give one read and
    // three continuations; a fourth, made once that read has started, queues a new one, since the
    // running read may already have passed the change it is about.
    if (waitingSync_ && !waitingSync_->started.load()) {
        if (then) waitingSync_->thens.push_back(std::move(then));
        return;
    }
    auto read = std::make_shared<SyncRead>();
    if (then) read->thens.push_back(std::move(then));
    waitingSync_ = read;
    // The selection, stage mode and edit count are captured when the read is asked for, because
    // the worker must not look at the model. The edit count is compared again on completion.
    const auto inspected = graph.selectedNodeId();
    const bool staged = stage.stageModeEnabled.get();
    const uint64_t localEdits = core_.localEdits();
    const uint64_t serial = graph.askInspectorRead();
    core_.run<EngineGraphSnapshot>(
        [read, inspected, staged, serial](VeloranEngine& e) {
            // Set before the first engine call. If it were set later, a request arriving midway
            // could join a read that had already missed its change.
            read->started = true;
            auto snapshot = NodeEditorViewModel::readSnapshot(e, inspected, staged);
            snapshot.inspectorSerial = serial;
            return snapshot;
        },
        [this, read, localEdits](EngineGraphSnapshot snapshot) {
            // The flag is set at the very end of readSnapshot. Without it the snapshot holds no
            // real graph, and applying it would empty the node list and drop every shared texture.
            if (!snapshot.read) return;
            if (core_.localEdits() != localEdits) {
                // The nodes changed here after the read was asked for: read again.
                auto thens = std::move(read->thens);
                // Either starts a new read or joins one still waiting; in both cases waitingSync_
                // is then the read that will serve the old continuations. For example, 5 edits at
                // the request and 6 on completion discard this snapshot, and the continuations run
                // after a fresh one instead.
                syncGraph({});
                if (waitingSync_)
                    for (auto& then : thens) waitingSync_->thens.push_back(std::move(then));
                return;
            }
            applySnapshot(std::move(snapshot));
            // Tested before each call, since an earlier continuation may itself have led to the
            // clean-up.
            for (auto& then : read->thens)
                if (!core_.cleanedUp()) then();
        });
}

EngineGraphSnapshot NodeEditorViewModel::readSnapshot(VeloranEngine& e, const std::optional<std::string>& inspectedId,
                                                      bool withStageParameters) {
    // Runs on the worker and uses only the engine and its arguments. Shaders come first in the
    // node list, followed by video sources.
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
        // Download fields are filled only while a library file is still pending; other nodes keep
        // what their conversion gave them.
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
    EditorGraph::readInspector(e, inspectedId, s);
    if (withStageParameters) {
        // Created even when there are no nodes, so that applySnapshot can tell an empty read from
        // one made without stage parameters.
        s.stageParameters.emplace();
        for (const auto& node : s.nodes) (*s.stageParameters)[node.id] = e.getParameters(node.id);
    }
    s.read = true;
    return s;
}

void NodeEditorViewModel::applySnapshot(EngineGraphSnapshot s) {
    VeloranEngine& engine = core_.engine;
    auto& sharingTextureIds = graph.sharingTextureIds;
    auto& selectedNodeIds = graph.selectedNodeIds;
    std::unordered_set<std::string> ids;
    ids.reserve(s.nodes.size());
    for (const auto& node : s.nodes) ids.insert(node.id);

    // Shares follow existence.
    std::vector<std::string> added, gone;
    // Differences are collected before anything changes, because the later loops modify the very
    // set walked here. With nodes a, b and shares b, c, a is registered and c is unregistered and
    // evicted.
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

    // Published after the shares are settled, so whoever reacts to the new nodes finds their
    // textures registered.
    graph.nodes.set(std::move(s.nodes));
    graph.connections.set(std::move(s.connections));
    panels.isAudioActive.set(s.audioEnabled);
    std::set<std::string> kept;
    // Nodes that vanished leave the selection before the inspector check below, which compares
    // against the selection as it now stands.
    for (const auto& id : *selectedNodeIds)
        if (ids.count(id)) kept.insert(id);
    selectedNodeIds.set(std::move(kept));
    browsers.updateDownloadWatch();

    // The inspector's read applies only to the selection it was made for.
    if (s.inspectedId == graph.selectedNodeId())
        graph.applyInspector(s);
    else
        graph.refreshInspector();

    if (stage.stageModeEnabled.get()) {
        // The first star reads the published value, the second the optional inside it. A solo or
        // pin on a vanished node is dropped before the strips are rebuilt.
        if (*stage.soloedNodeId && !ids.count(**stage.soloedNodeId)) stage.soloedNodeId.set(std::nullopt);
        if (*stage.pinnedOutputId && !ids.count(**stage.pinnedOutputId)) stage.pinnedOutputId.set(std::nullopt);
        // The parameters are absent when stage mode was switched on after the read was asked for;
        // they are then read from the engine here.
        if (s.stageParameters)
            stage.applyStrips(*s.stageParameters);
        else
            stage.rebuildChainStrips();
    }
}

// ---------------------------------------------------------------------------------------------
// Clean-up

void NodeEditorViewModel::cleanupOnQuit() {
    // The ids are needed for unregistering, so the set is emptied only afterwards.
    for (const auto& id : *graph.sharingTextureIds) core_.engine.unregisterSharedTexture(id);
    graph.sharingTextureIds.set({});
    TextureProvider::shared().clear();
    // The timers stop before the core is cleaned up, so that no tick queues further work.
    EditorCore::cancelTimer(browsers.nodeDownloadPollTimer);
    EditorCore::cancelTimer(stage.stageRefreshTimer);
    EditorCore::cancelTimer(browsers.downloadPollTimer);
    stage.cancelDeferredRemovals();
    // Jobs still waiting skip their engine steps; no completion changes the state any more.
    core_.cleanUp();
}
