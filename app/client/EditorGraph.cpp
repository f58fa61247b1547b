// The graph's part of the editor model: selection, moves and flags, deletion, cables, blends,
// swaps, copy and paste, undo, and the inspector's reads of the selected node. The sync itself is
// the model's (NodeEditorViewModel.cpp).
#include "app/client/EditorGraph.h"

#include <algorithm>

#include "app/client/EditorCanvas.h"
#include "app/client/EditorStage.h"
#include "app/client/TextureProvider.h"
#include "app/client/VeloranEngine.h"

namespace {
using Id = std::optional<std::string>;

// Added to the larger x of the two blended nodes, which puts the blend to the right of both.
constexpr double BlendOffset = 300;
// How far right of the chain's last node, or of the parent when there is no chain, a new auxiliary
// effect is placed.
constexpr double AuxiliaryStep = 320;
// The output that starts an auxiliary chain; the links after the first leave from output 0.
constexpr int64_t AuxOutputSlot = 10;
// Compared for equality with the engine's parameter names in makeConnection, so it must match the
// engine's spelling letter for letter.
const char* const AllowAuxiliary = "Allow Auxillary";
}  // namespace

// The pointer leads into the current list, so code that finishes later must copy what it needs
// first. Null when no node has the id.
const NodeModel* EditorGraph::findNode(const std::string& id) const {
    for (const auto& node : *nodes)
        if (node.id == id) return &node;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Selection

std::optional<std::string> EditorGraph::selectedNodeId() const {
    // Nothing counts as the selected node when several are selected, and so refreshInspector
    // empties the inspector for them.
    if (selectedNodeIds->size() != 1) return std::nullopt;
    return *selectedNodeIds->begin();
}

// The selection has to be set before refreshInspector, which takes the node to read from it.
void EditorGraph::selectNode(const std::string& id) {
    selectedNodeIds.set({id});
    selectedConnectionId.set(std::nullopt);
    selectedParameterId.set(std::nullopt);
    core_.engine.setSelectedConnectable(id);
    refreshInspector();
}

// With A and B selected, toggling B leaves A alone, and the refresh at the end fills the inspector
// with A; toggling B in again makes two and empties it. A cable or parameter selection is dropped
// either way.
void EditorGraph::toggleNodeSelection(const std::string& id) {
    selectedConnectionId.set(std::nullopt);
    selectedParameterId.set(std::nullopt);
    if (selectedNodeIds->count(id)) {
        selectedNodeIds.modify([&](auto& set) { set.erase(id); });
        if (selectedNodeIds->empty()) core_.engine.clearSelectedConnectable();
    } else {
        selectedNodeIds.modify([&](auto& set) { set.insert(id); });
        core_.engine.setSelectedConnectable(id);
    }
    refreshInspector();
}

void EditorGraph::selectConnection(const std::string& id) {
    selectedConnectionId.set(id);
    selectedNodeIds.set({});
    selectedParameterId.set(std::nullopt);
    inspectorParameters.set({});
    fileSourceState.set(std::nullopt);
    textSourceState.set(std::nullopt);
    // Held fields are carried over only into a read of the node already inspected, so after this
    // the next read is shown as it came.
    inspectedNodeId_.reset();
}

void EditorGraph::clearSelection() {
    selectedNodeIds.set({});
    selectedConnectionId.set(std::nullopt);
    selectedParameterId.set(std::nullopt);
    core_.engine.clearSelectedConnectable();
    inspectorParameters.set({});
    fileSourceState.set(std::nullopt);
    textSourceState.set(std::nullopt);
    inspectedNodeId_.reset();
}

void EditorGraph::selectAll() {
    std::set<std::string> all;
    for (const auto& node : *nodes) all.insert(node.id);
    selectedNodeIds.set(std::move(all));
}

// ---------------------------------------------------------------------------------------------
// Moving and switching

void EditorGraph::moveNode(const std::string& id, double x, double y) {
    // Moved in the model first, so the canvas need not wait for the worker; the engine then gets
    // the position narrowed to float.
    canvas_.moveNodeLocally(id, x, y);
    core_.run([id, x, y](VeloranEngine& e) { e.setConnectablePosition(id, float(x), float(y)); }, {});
}

void EditorGraph::toggleNodeActive(const std::string& id) {
    bool active = false;
    // The new state is worked out from the shown node and sent as a value, not as a flip, so the
    // engine ends up with what is shown. An unknown id sends nothing.
    if (!editNode(id, [&](NodeModel& node) { active = node.isActive = !node.isActive; })) return;
    core_.noteLocalEdit();
    core_.run([id, active](VeloranEngine& e) { e.setConnectableFlag(id, active); }, {});
}

// ---------------------------------------------------------------------------------------------
// Deletion

void EditorGraph::deleteSelected() {
    // A selected cable takes precedence: it alone is deleted, and the nodes are not looked at. The
    // id is copied because the selection may change before the job runs.
    if (const auto cable = *selectedConnectionId) {
        core_.run([cable](VeloranEngine& e) { e.removeConnection(*cable); },
                  [this] {
                      syncFromEngine();
                      selectedConnectionId.set(std::nullopt);
                  });
        return;
    }
    const std::set<std::string> doomed = *selectedNodeIds;
    std::vector<std::string> now, deferred;
    // A node whose preview window is handed off must outlive this call, so its removal is left to
    // the stage. If that holds for B out of A, B and C, `now` is {A, C} and `deferred` is {B}. The
    // stage is given the whole set being deleted along with each id.
    for (const auto& id : doomed) (stage_.handOffPreviewWindow(id, doomed) ? deferred : now).push_back(id);
    core_.run(
        [now](VeloranEngine& e) {
            // Sharing ends while the engine still has the nodes, before they are removed.
            for (const auto& id : now) e.unregisterSharedTexture(id);
            e.removeConnectables(now);  // one engine call: one write of the configuration
        },
        [this, now, deferred] {
            stopSharing(now);
            selectedNodeIds.set({});
            inspectorParameters.set({});
            // The window ids and the deferred removals wait for the sync's completion, so they
            // work on the graph without the nodes just removed.
            syncFromEngine([this, deferred] {
                stage_.refreshOpenPreviewWindowIds();
                if (!deferred.empty()) stage_.scheduleDeferredRemoval(deferred);
            });
        });
}

void EditorGraph::deleteNode(const std::string& id) {
    // When the preview is handed off, the node is only deselected here and stays in the engine
    // until the deferred removal; no removal job is queued.
    if (stage_.handOffPreviewWindow(id, {id})) {
        selectedNodeIds.modify([&](auto& set) { set.erase(id); });
        stage_.refreshOpenPreviewWindowIds();
        stage_.scheduleDeferredRemoval({id});
        return;
    }
    core_.run(
        [id](VeloranEngine& e) {
            e.unregisterSharedTexture(id);
            e.removeConnectable(id);
        },
        [this, id] {
            stopSharing({id});
            selectedNodeIds.modify([&](auto& set) { set.erase(id); });
            syncFromEngine();
        });
}

// The model's half of ending a share: it drops the ids and the cached pictures. The engine's half
// is unregisterSharedTexture, which the callers run in their job before this.
void EditorGraph::stopSharing(const std::vector<std::string>& ids) {
    for (const auto& id : ids) {
        sharingTextureIds.modify([&](auto& set) { set.erase(id); });
        TextureProvider::shared().evict(id);
    }
}

// ---------------------------------------------------------------------------------------------
// Cables

void EditorGraph::makeConnection(const std::string& startId, const std::string& endId, int64_t outputSlot,
                                 int64_t inputSlot) {
    const NodeModel* start = findNode(startId);
    // Looked up before the job is queued, since the node list belongs to the model and not to the
    // worker. A start node that is not found counts as a shader.
    const int64_t type = start && start->isSource() ? VLR_CONNECTION_SOURCE : VLR_CONNECTION_SHADER;
    core_.run(
        [=](VeloranEngine& e) {
            // For a cable from the auxiliary output, the start node's parameter is switched on
            // first, unless it is on already. Being in the same job, no other edit can come
            // between that and the cable.
            if (outputSlot == AuxOutputSlot)
                for (const auto& p : e.getParameters(startId))
                    if (p.name == AllowAuxiliary) {
                        if (!p.boolValue) e.setParameterBoolValue(p.id, true);
                        break;
                    }
            e.makeConnection(startId, endId, type, outputSlot, inputSlot);
        },
        [=, this] {
            stage_.advancePreviewAfterConnect(startId, endId, outputSlot);
            syncFromEngine();
        });
}

void EditorGraph::removeConnection(const std::string& connectionId) {
    core_.run([connectionId](VeloranEngine& e) { e.removeConnection(connectionId); }, [this] { syncFromEngine(); });
}

std::vector<ConnectionModel> EditorGraph::connectionsForNode(const std::string& nodeId) const {
    std::vector<ConnectionModel> list;
    // A cable from the node to itself matches on both ends but is listed once.
    for (const auto& c : *connections)
        if (c.startNodeId == nodeId || c.endNodeId == nodeId) list.push_back(c);
    return list;
}

std::string EditorGraph::otherNodeName(const ConnectionModel& cable, const std::string& nodeId) const {
    // If nodeId is at neither end, this gives the start node; a cable from a node to itself gives
    // that node's own name.
    const NodeModel* other = findNode(cable.startNodeId == nodeId ? cable.endNodeId : cable.startNodeId);
    return other ? other->name : "Unknown";
}

// Follows the cables from the feedback node's output 10, then from output 0 of each node reached.
// With F to A, A to B and B back to F, it gives {A, B}: F is marked visited from the start, so the
// loop ends there. The nodes are copies, in chain order, without F itself.
std::vector<NodeModel> EditorGraph::auxChainNodes(const std::string& feedbackId) const {
    std::vector<NodeModel> chain;
    auto cableFrom = [&](const std::string& id, int64_t slot) -> const ConnectionModel* {
        // Where an output feeds several nodes, only the first cable in the list's order is
        // followed, so the chain never branches.
        for (const auto& c : *connections)
            if (c.startNodeId == id && c.outputSlot == slot) return &c;
        return nullptr;
    };
    std::set<std::string> visited{feedbackId};
    const ConnectionModel* next = cableFrom(feedbackId, AuxOutputSlot);
    while (next) {
        const std::string id = next->endNodeId;
        // Without this check a loop of cables would keep the walk going forever.
        if (visited.count(id)) break;
        const NodeModel* node = findNode(id);
        if (!node) break;
        chain.push_back(*node);
        visited.insert(id);
        next = cableFrom(id, 0);
    }
    return chain;
}

// Finds the cable by which the chain enters the node. In a chain {A, B} after F, that is output 10
// of F for A, and output 0 of A for B. A node outside the chain gives nothing, even if other
// cables lead to it.
std::optional<ConnectionModel> EditorGraph::auxChainIncomingConnection(const std::string& feedbackId,
                                                                       const std::string& nodeId) const {
    const auto chain = auxChainNodes(feedbackId);
    auto at = std::find_if(chain.begin(), chain.end(), [&](const NodeModel& n) { return n.id == nodeId; });
    if (at == chain.end()) return std::nullopt;
    const bool first = at == chain.begin();
    const std::string from = first ? feedbackId : std::prev(at)->id;
    const int64_t slot = first ? AuxOutputSlot : 0;
    for (const auto& c : *connections)
        if (c.startNodeId == from && c.outputSlot == slot && c.endNodeId == nodeId) return c;
    return std::nullopt;
}

void EditorGraph::addAuxiliaryEffect(const std::string& parentId, int64_t shaderType) {
    const NodeModel* parent = findNode(parentId);
    if (!parent) return;
    const auto chain = auxChainNodes(parentId);
    // Refers to the parent or to the local chain's last node. The id is copied out below because
    // the completion runs later, when neither may exist any more.
    const NodeModel& anchor = chain.empty() ? *parent : chain.back();
    const std::string from = anchor.id;
    const int64_t slot = chain.empty() ? AuxOutputSlot : 0;
    // With no chain and a parent at x 100, the effect goes to x 420 and is fed from output 10;
    // otherwise both are taken from the chain's last node, with output 0.
    const EditorPoint at{anchor.position.x + AuxiliaryStep, anchor.position.y};
    canvas_.addShader(shaderType, at, false, [this, from, slot](std::optional<std::string> id) {
        // Without an id there is no new node to connect, so no cable is asked for.
        if (id) makeConnection(from, *id, slot, 0);
    });
}

// ---------------------------------------------------------------------------------------------
// Blend, swap, copy and paste, undo

void EditorGraph::blendSelected() {
    // The set keeps its ids sorted, so which node comes first depends on the ids and not on the
    // order of selection.
    if (selectedNodeIds->size() != 2) return;
    auto it = selectedNodeIds->begin();
    const std::string first = *it++;
    blendNodes(first, *it);
}

void EditorGraph::blendNodes(const std::string& firstId, const std::string& secondId) {
    const NodeModel* a = findNode(firstId);
    const NodeModel* b = findNode(secondId);
    // Right of both, between them, and brought into view as a dropped node is.
    std::optional<EditorPoint> at;
    // Nodes at (100, 0) and (500, 200) put the blend at (800, 100). If either is not in the model,
    // no position is sent and the blend stays where the engine makes it.
    if (a && b)
        at = EditorPoint{std::max(a->position.x, b->position.x) + BlendOffset, (a->position.y + b->position.y) * 0.5};
    auto placed = at ? canvas_.droppedAt(*at) : EditorCanvas::AddCompletion{};
    // Made and placed in one job, so no queued read can see the blend before it has its position.
    core_.run<Id>(
        [=](VeloranEngine& e) {
            Id id = e.createBlendBetween(firstId, secondId);
            if (id && at) e.setConnectablePosition(*id, float(at->x), float(at->y));
            return id;
        },
        [this, placed](Id id) {
            // The drop completion is also called when no blend was made, with an empty id; the
            // plain path syncs only when there is one.
            if (placed) return placed(id);  // syncs when made
            if (id) syncFromEngine();
        });
}

void EditorGraph::swapNode(const std::string& nodeId, std::function<Id(VeloranEngine&)> replace) {
    // The engine makes a replaced effect at the origin: the new node takes the old one's place.
    std::optional<EditorPoint> at;
    // Taken before the job is queued, because the old node may be gone from the model by the time
    // the new one exists.
    if (const NodeModel* node = findNode(nodeId)) at = node->position;
    core_.run<Id>(
        [nodeId, at, replace = std::move(replace)](VeloranEngine& e) {
            // The old picture stops being shared before the replacement, while its node is still
            // there.
            e.unregisterSharedTexture(nodeId);
            Id id = replace(e);
            if (id && at) e.setConnectablePosition(*id, float(at->x), float(at->y));
            if (id) e.registerSharedTexture(*id);
            return id;
        },
        [this, nodeId](Id id) {
            // Done even when nothing was made, because the job has unregistered the old picture in
            // both cases.
            stopSharing({nodeId});
            if (!id) return;
            sharingTextureIds.modify([&](auto& set) { set.insert(*id); });
            // Other selected nodes stay selected, and the new node joins them whether or not the
            // old one was selected.
            selectedNodeIds.modify([&](auto& set) {
                set.erase(nodeId);
                set.insert(*id);
            });
            syncFromEngine();
        });
}

void EditorGraph::replaceShader(const std::string& nodeId, int64_t shaderType) {
    swapNode(nodeId, [nodeId, shaderType](VeloranEngine& e) { return e.replaceShader(nodeId, shaderType); });
}

void EditorGraph::replaceVideoSource(const std::string& nodeId, int64_t sourceType) {
    swapNode(nodeId, [nodeId, sourceType](VeloranEngine& e) { return e.replaceVideoSource(nodeId, sourceType); });
}

void EditorGraph::copySelected() {
    if (selectedNodeIds->empty()) return;
    // A copy taken now, so a selection changed before the job runs does not change what is copied.
    const std::vector<std::string> ids(selectedNodeIds->begin(), selectedNodeIds->end());
    core_.run([ids](VeloranEngine& e) { e.copyConnectables(ids); }, {});
}

void EditorGraph::pasteNodes() {
    core_.run<std::vector<std::string>>([](VeloranEngine& e) { return e.pasteConnectables(); },
                                        [this](std::vector<std::string> ids) {
                                            if (ids.empty()) return;
                                            // The pasted nodes are in the model only after the
                                            // sync, so they are selected then; a single one also
                                            // fills the inspector. An empty paste leaves the
                                            // selection alone.
                                            syncFromEngine([this, ids] {
                                                selectedNodeIds.set(std::set<std::string>(ids.begin(), ids.end()));
                                                refreshInspector();
                                            });
                                        });
}

void EditorGraph::undo() {
    core_.run([](VeloranEngine& e) { e.undo(); }, {});
}

void EditorGraph::redo() {
    core_.run([](VeloranEngine& e) { e.redo(); }, {});
}

// Asked of the engine directly, so an undo or edit still queued on the worker may not be counted
// yet.
bool EditorGraph::canUndo() const { return core_.engine.canUndo(); }
bool EditorGraph::canRedo() const { return core_.engine.canRedo(); }

// ---------------------------------------------------------------------------------------------
// Inspector

void EditorGraph::refreshInspector(EditorDone done) {
    const auto id = selectedNodeId();
    // With no node or several selected there is nothing to read, so `done` gets true before this
    // returns.
    if (!id) {
        clearInspector();
        if (done) done(true);
        return;
    }
    // Drawn when the read is asked for and not when it runs, so the serials follow the order of
    // asking.
    const uint64_t serial = askInspectorRead();
    core_.run<EngineGraphSnapshot>(
        [id, serial](VeloranEngine& e) {
            EngineGraphSnapshot s;
            s.inspectorSerial = serial;
            readInspector(e, id, s);
            // Set last in the job, so the completion can tell a finished read from a result that
            // no job filled.
            s.read = true;
            return s;
        },
        [this, done = std::move(done)](EngineGraphSnapshot s) {
            // If A is selected and then B before A's read comes back, that read names A while the
            // selection is B: it is dropped and `done` gets false.
            const bool applies = s.read && s.inspectedId == selectedNodeId();
            if (applies) applyInspector(s);
            if (done) done(applies);
        });
}

// Runs inside a worker job, so it touches only the engine and the snapshot and no model state;
// applyInspector shows the result later.
void EditorGraph::readInspector(VeloranEngine& e, const std::optional<std::string>& id, EngineGraphSnapshot& s) {
    s.inspectedId = id;
    if (!id) return;
    s.parameters = e.getParameters(*id);
    s.fileSourceState = e.getFileSourceState(*id);
    s.textSourceState = e.getTextSourceState(*id);
    s.iconSourceState = e.getIconSourceState(*id);
    s.shaderHasCustomSource = e.shaderHasCustomSource(*id);
}

void EditorGraph::applyInspector(const EngineGraphSnapshot& s) {
    if (!s.inspectedId) {
        clearInspector();
        return;
    }
    // Reads may be applied out of order: after serial 9, a late 7 leaves the mark at 9.
    inspectorReadApplied_ = std::max(inspectorReadApplied_, s.inspectorSerial);
    std::vector<ParameterInfo> parameters = s.parameters;
    // The fields of edits still on their way stay as the controls wrote them.
    if (inspectedNodeId_ == s.inspectedId)
        for (const auto& [held, count] : *heldFields_) {
            const auto& [id, field] = held;
            const auto byId = [&id](const ParameterInfo& p) { return p.id == id; };
            const auto shown = std::find_if(inspectorParameters->begin(), inspectorParameters->end(), byId);
            const auto read = std::find_if(parameters.begin(), parameters.end(), byId);
            if (shown != inspectorParameters->end() && read != parameters.end()) copyParameterField(*read, *shown, field);
        }
    // Changed only after the loop above, which compares it with the node just read.
    inspectedNodeId_ = s.inspectedId;
    inspectorParameters.set(std::move(parameters));
    fileSourceState.set(s.fileSourceState);
    textSourceState.set(s.textSourceState);
    iconSourceState.set(s.iconSourceState);
    inspectedShaderHasCustomSource.set(s.shaderHasCustomSource);
    // Checked against the snapshot's list because the local one has been moved from. A selected
    // parameter that the node does not have is deselected.
    if (const auto& selected = *selectedParameterId)
        if (std::none_of(s.parameters.begin(), s.parameters.end(),
                         [&](const ParameterInfo& p) { return p.id == *selected; }))
            selectedParameterId.set(std::nullopt);
}

// Changes only the shown copy and sends nothing to the engine; false means that the parameter is
// not in the inspector now.
bool EditorGraph::editInspectedParameter(const std::string& id, const std::function<void(ParameterInfo&)>& change) {
    for (size_t i = 0; i < inspectorParameters->size(); ++i)
        if ((*inspectorParameters)[i].id == id) {
            inspectorParameters.modify([&](std::vector<ParameterInfo>& list) { change(list[i]); });
            return true;
        }
    return false;
}

std::shared_ptr<void> EditorGraph::holdInspectedField(const std::string& id, ParameterField field) {
    auto key = std::make_pair(id, field);
    // Counted, because several edits of one field can be under way at once: with two tokens out,
    // releasing one leaves the field held.
    ++(*heldFields_)[key];
    // The token may outlive the model (an edit's completion that never comes back).
    std::weak_ptr<HeldFields> held = heldFields_;
    // A shared_ptr runs its deleter even for a null pointer, so the hold ends when the last copy
    // of the token goes. The caller must keep the token, or the field is released at once. The
    // entry is erased at zero because applyInspector treats every key present as held.
    return std::shared_ptr<void>(nullptr, [held, key = std::move(key)](void*) {
        if (auto fields = held.lock())
            if (auto it = fields->find(key); it != fields->end() && --it->second == 0) fields->erase(it);
    });
}

void EditorGraph::showPadPictures(const std::set<std::string>& ids) {
    // The same set again queues no work.
    if (ids == padPictureIds_) return;
    std::vector<std::string> added, gone;
    for (const auto& id : ids)
        if (!padPictureIds_.count(id)) added.push_back(id);
    for (const auto& id : padPictureIds_)
        if (!ids.count(id)) gone.push_back(id);
    // Replaced before the job runs, so the next call compares with the set asked for last. Going
    // from {A, B} to {B, C} adds C and drops A, and B's picture is left untouched.
    padPictureIds_ = ids;
    for (const auto& id : gone) TextureProvider::shared().evict(id);
    core_.run(
        [added, gone](VeloranEngine& e) {
            for (const auto& id : gone) e.unregisterSharedTexture(id);
            for (const auto& id : added) e.registerSharedTexture(id);
        },
        {});
}

// Besides emptying what is shown, this forgets the inspected node, so no held field is copied into
// the next read.
void EditorGraph::clearInspector() {
    inspectedNodeId_.reset();
    inspectorParameters.set({});
    fileSourceState.set(std::nullopt);
    textSourceState.set(std::nullopt);
    iconSourceState.set(std::nullopt);
    inspectedShaderHasCustomSource.set(false);
    selectedParameterId.set(std::nullopt);
}
