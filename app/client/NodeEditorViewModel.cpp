// The editor state: creation, set-up, sync from the engine, the inspector and the small
// operations of the state itself. The gestures, the stage and the rest are in NodeEditor*.cpp.
#include "app/client/NodeEditorViewModel.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "app/client/EditorServices.h"
#include "app/client/TextureProvider.h"
#include "app/client/VeloranEngine.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/MainQueue.h"

namespace {
constexpr double PollInterval = 0.5;
constexpr int64_t LibraryClipSourceType = 8;
}  // namespace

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

void NodeEditorViewModel::setWelcomeScreenEnabled(bool enabled) {
    welcomeScreenEnabled_.set(enabled);
    ui::UserDefaults::standard().setBool("veloran_welcome_enabled", enabled);
}

std::string NodeEditorViewModel::rawValue(CommunitySortOrder order) {
    static constexpr std::array<const char*, 4> Labels = {"Newest", "Popular", "Most Viewed", "Top Rated"};
    return Labels[static_cast<size_t>(order)];
}

std::optional<NodeEditorViewModel::CommunitySortOrder> NodeEditorViewModel::sortOrderFromRawValue(
    const std::string& raw) {
    for (auto order : allCommunitySortOrders)
        if (rawValue(order) == raw) return order;
    return std::nullopt;
}

double NodeEditorViewModel::outputWindowFadeDuration() {
    const double stored = ui::UserDefaults::standard().doubleForKey("outputWindowFadeDuration", NAN);
    return std::isfinite(stored) && stored >= 0 && stored <= 10 ? stored : 0.3;
}

bool NodeEditorViewModel::autoAdvanceOutputWindow() {
    return ui::UserDefaults::standard().boolForKey("autoAdvanceOutputWindow", true);
}

// ---------------------------------------------------------------------------------------------
// Jobs and timers

template <class R>
void NodeEditorViewModel::run(std::function<R(VeloranEngine&)> steps,
                              std::function<void(NodeEditorViewModel&, R)> then) {
    ++pending_;
    std::weak_ptr<NodeEditorViewModel> self = weak();
    auto cancelled = cancelled_;
    engine.submit(
        [cancelled, steps = std::move(steps)](VeloranEngine& e) -> R { return *cancelled ? R() : steps(e); },
        VeloranEngine::Completion<R>([self, then = std::move(then)](R result) {
            auto model = self.lock();
            if (!model) return;
            --model->pending_;
            if (!model->cleanedUp_ && then) then(*model, std::move(result));
        }));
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

template void NodeEditorViewModel::run<std::optional<std::string>>(
    std::function<std::optional<std::string>(VeloranEngine&)>,
    std::function<void(NodeEditorViewModel&, std::optional<std::string>)>);
template void NodeEditorViewModel::run<std::vector<std::string>>(
    std::function<std::vector<std::string>(VeloranEngine&)>,
    std::function<void(NodeEditorViewModel&, std::vector<std::string>)>);
template void NodeEditorViewModel::run<NodeEditorViewModel::ParameterLists>(
    std::function<ParameterLists(VeloranEngine&)>, std::function<void(NodeEditorViewModel&, ParameterLists)>);
template void NodeEditorViewModel::run<EngineGraphSnapshot>(
    std::function<EngineGraphSnapshot(VeloranEngine&)>, std::function<void(NodeEditorViewModel&, EngineGraphSnapshot)>);

NodeEditorViewModel::TimerHandle NodeEditorViewModel::scheduleTimer(double interval,
                                                                     std::function<void(NodeEditorViewModel&)> tick) {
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

void NodeEditorViewModel::cancelTimer(Published<TimerHandle>& timer) {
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
        if (auto model = self.lock()) model->strandsList.set(model->engine.getStrands());
    });
    engine.registerMidiLearnedCallback([self](std::string, std::string) {
        if (auto model = self.lock()) model->refreshInspector();
    });
    currentWorkspacePath.set(engine.getCurrentWorkspacePath());
    currentWorkspaceName.set(engine.getCurrentWorkspaceName());
    syncFromEngine([](NodeEditorViewModel& model) {
        if (!model.nodes->empty()) model.needsInitialZoomToFit.set(true);
    });
    templateStrandsList.set(engine.getTemplateStrands());
    isAudioActive.set(engine.getAudioEnabled());
}

void NodeEditorViewModel::refreshTemplateStrands() { templateStrandsList.set(engine.getTemplateStrands()); }

// ---------------------------------------------------------------------------------------------
// Sync

struct NodeEditorViewModel::SyncRead {
    std::atomic<bool> started{false};
    std::vector<AfterSync> thens;
};

void NodeEditorViewModel::syncFromEngine(AfterSync then) {
    if (cleanedUp_) return;
    if (waitingSync_ && !waitingSync_->started.load()) {
        if (then) waitingSync_->thens.push_back(std::move(then));
        return;
    }
    auto read = std::make_shared<SyncRead>();
    if (then) read->thens.push_back(std::move(then));
    waitingSync_ = read;
    const auto inspected = selectedNodeId();
    const bool stage = stageModeEnabled.get();
    const uint64_t edits = localEdits_;
    run<EngineGraphSnapshot>(
        [read, inspected, stage](VeloranEngine& e) {
            read->started = true;
            return readSnapshot(e, inspected, stage);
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
    for (const auto& info : shaders) s.nodes.push_back(NodeModel::fromConnectable(info));
    for (const auto& info : sources) s.nodes.push_back(NodeModel::fromVideoSource(info));
    for (auto& node : s.nodes) {
        node.isActive = e.getConnectableFlag(node.id);
        if (node.isEffect()) node.isBypassed = e.getShaderFlag(node.id);
        if (node.isSource() && node.nodeType.raw == LibraryClipSourceType)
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

void NodeEditorViewModel::readInspector(VeloranEngine& e, const std::optional<std::string>& id,
                                        EngineGraphSnapshot& s) {
    s.inspectedId = id;
    if (!id) return;
    s.parameters = e.getParameters(*id);
    s.fileSourceState = e.getFileSourceState(*id);
    s.textSourceState = e.getTextSourceState(*id);
    s.iconSourceState = e.getIconSourceState(*id);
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

void NodeEditorViewModel::updateDownloadWatch() {
    const bool downloading = std::any_of(nodes->begin(), nodes->end(),
                                         [](const NodeModel& n) { return n.downloadProgress.has_value(); });
    if (downloading && !nodeDownloadPollTimer.get())
        nodeDownloadPollTimer.set(scheduleTimer(PollInterval, [](NodeEditorViewModel& m) { m.syncFromEngine(); }));
    else if (!downloading && nodeDownloadPollTimer.get())
        cancelTimer(nodeDownloadPollTimer);
}

// ---------------------------------------------------------------------------------------------
// Inspector

void NodeEditorViewModel::refreshInspector() {
    const auto id = selectedNodeId();
    if (!id) {
        clearInspector();
        return;
    }
    run<EngineGraphSnapshot>(
        [id](VeloranEngine& e) {
            EngineGraphSnapshot s;
            readInspector(e, id, s);
            s.read = true;
            return s;
        },
        [](NodeEditorViewModel& model, EngineGraphSnapshot s) {
            if (s.read && s.inspectedId == model.selectedNodeId()) model.applyInspector(s);
        });
}

void NodeEditorViewModel::applyInspector(const EngineGraphSnapshot& s) {
    if (!s.inspectedId) {
        clearInspector();
        return;
    }
    inspectorParameters.set(s.parameters);
    fileSourceState.set(s.fileSourceState);
    textSourceState.set(s.textSourceState);
    iconSourceState.set(s.iconSourceState);
    if (const auto& selected = *selectedParameterId)
        if (std::none_of(s.parameters.begin(), s.parameters.end(),
                         [&](const ParameterInfo& p) { return p.id == *selected; }))
            selectedParameterId.set(std::nullopt);
}

void NodeEditorViewModel::clearInspector() {
    inspectorParameters.set({});
    fileSourceState.set(std::nullopt);
    textSourceState.set(std::nullopt);
    iconSourceState.set(std::nullopt);
    selectedParameterId.set(std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// State operations

std::vector<ParameterInfo> NodeEditorViewModel::stageParameters() const {
    std::vector<ParameterInfo> list;
    for (const auto& strip : *orderedChainStrips)
        for (const auto& p : stageShowAllParams.get() ? strip.allParams : strip.favoriteParams)
            if (p.parameterType != ParameterInfo::ParameterType::hidden && !p.hiddenFromNode) list.push_back(p);
    return list;
}

void NodeEditorViewModel::toggleAudioPanel() {
    showAudioPanel.modify([](bool& shown) { shown = !shown; });
    if (!showAudioPanel.get() || engine.getAudioEnabled()) return;
    run([](VeloranEngine& e) { e.toggleAudioSource(); },
        [](NodeEditorViewModel& model) { model.isAudioActive.set(model.engine.getAudioEnabled()); });
}

const NodeModel* NodeEditorViewModel::findNode(const std::string& id) const {
    for (const auto& node : *nodes)
        if (node.id == id) return &node;
    return nullptr;
}

std::optional<std::string> NodeEditorViewModel::selectedNodeId() const {
    if (selectedNodeIds->size() != 1) return std::nullopt;
    return *selectedNodeIds->begin();
}

void NodeEditorViewModel::refreshOpenPreviewWindowIds() {
    openPreviewWindowIds.set(PreviewWindowManager::shared().openWindowIds());
}

void NodeEditorViewModel::stopSharing(const std::vector<std::string>& ids) {
    for (const auto& id : ids) {
        sharingTextureIds.modify([&](auto& set) { set.erase(id); });
        TextureProvider::shared().evict(id);
    }
}
