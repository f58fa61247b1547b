// The editing gestures: selection, moving and deletion; cables and cable dragging; adding nodes;
// blend, swap, copy and paste, undo and zoom to fit.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <limits>

#include "app/client/EditorAlgorithms.h"
#include "app/client/EditorServices.h"
#include "app/client/NodeEditorViewModel.h"
#include "app/client/TextureProvider.h"
#include "app/client/VeloranEngine.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MainQueue.h"

namespace {
using Id = std::optional<std::string>;

// Vertical gap between nodes placed automatically one after another.
constexpr double AutomaticStep = 228;
// How far to the right of a node a shader dropped on it is placed.
constexpr double DropOnNodeOffset = 300;
// How far to the right of the rightmost of two nodes their blend is placed.
constexpr double BlendOffset = 300;
// The output slot on which a feedback node's auxiliary chain starts. Within the chain, nodes are
// joined through output slot 0.
constexpr int64_t AuxOutputSlot = 10;
// Compared letter for letter with the parameter names the engine reports, so the spelling has to
// stay as it is.
const char* const AllowAuxiliary = "Allow Auxillary";
}  // namespace

// ---------------------------------------------------------------------------------------------
// Selection

void NodeEditorViewModel::selectNode(const std::string& id) {
    // Replaces the whole selection with this node and drops any selected cable or parameter. The
    // engine is told as well, and the inspector is refreshed last, when the new selection is in
    // place.
    selectedNodeIds.set({id});
    selectedConnectionId.set(std::nullopt);
    selectedParameterId.set(std::nullopt);
    engine.setSelectedConnectable(id);
    refreshInspector();
}

void NodeEditorViewModel::toggleNodeSelection(const std::string& id) {
    selectedConnectionId.set(std::nullopt);
    selectedParameterId.set(std::nullopt);
    // Adding a node makes it the engine's selected connectable. Taking one out of several makes no
    // engine call; only emptying the set clears the engine's selection.
    if (selectedNodeIds->count(id)) {
        selectedNodeIds.modify([&](auto& set) { set.erase(id); });
        if (selectedNodeIds->empty()) engine.clearSelectedConnectable();
    } else {
        selectedNodeIds.modify([&](auto& set) { set.insert(id); });
        engine.setSelectedConnectable(id);
    }
    refreshInspector();
}

// A selected cable excludes selected nodes, so the node set and all inspector state are emptied.
// deleteSelected looks at the cable first and relies on this id to know what to remove.
void NodeEditorViewModel::selectConnection(const std::string& id) {
    selectedConnectionId.set(id);
    selectedNodeIds.set({});
    selectedParameterId.set(std::nullopt);
    inspectorParameters.set({});
    fileSourceState.set(std::nullopt);
    textSourceState.set(std::nullopt);
}

void NodeEditorViewModel::clearSelection() {
    selectedNodeIds.set({});
    selectedConnectionId.set(std::nullopt);
    selectedParameterId.set(std::nullopt);
    engine.clearSelectedConnectable();
    inspectorParameters.set({});
    fileSourceState.set(std::nullopt);
    textSourceState.set(std::nullopt);
}

void NodeEditorViewModel::selectAll() {
    std::set<std::string> all;
    for (const auto& node : *nodes) all.insert(node.id);
    selectedNodeIds.set(std::move(all));
}

// ---------------------------------------------------------------------------------------------
// Moving and switching

void NodeEditorViewModel::moveNodeLocally(const std::string& id, double x, double y) {
    // Changes the model only, which suits the steps of a running drag. The edit is noted only if
    // the node was found; moveNode adds the engine's part.
    if (editNode(id, [&](NodeModel& node) { node.position = {x, y}; })) noteLocalEdit();
}

void NodeEditorViewModel::moveNode(const std::string& id, double x, double y) {
    moveNodeLocally(id, x, y);
    // No completion is needed, since the model already shows the position. The engine takes
    // floats, hence the narrowing.
    run([id, x, y](VeloranEngine& e) { e.setConnectablePosition(id, float(x), float(y)); }, {});
}

// Remembers where each selected node stands, for dragSelection to work from. Ids without a node in
// the model are left out.
void NodeEditorViewModel::beginSelectionMove() {
    std::unordered_map<std::string, EditorPoint> starts;
    for (const auto& id : *selectedNodeIds)
        if (const NodeModel* node = findNode(id)) starts[id] = node->position;
    multiDragStartPositions.set(std::move(starts));
}

// dx and dy are measured from the start of the drag, not from the previous call. A node that
// started at x 100 goes to 110 for dx 10 and then to 125 for dx 25, so nothing adds up over many
// calls.
void NodeEditorViewModel::dragSelection(double dx, double dy) {
    bool moved = false;
    nodes.modify([&](std::vector<NodeModel>& list) {
        for (auto& node : list) {
            if (!selectedNodeIds->count(node.id)) continue;
            auto start = multiDragStartPositions->find(node.id);
            // A node without a recorded start stays where it is, so without a prior
            // beginSelectionMove nothing moves and no edit is noted.
            if (start == multiDragStartPositions->end()) continue;
            node.position = {start->second.x + dx, start->second.y + dy};
            moved = true;
        }
    });
    if (moved) noteLocalEdit();
}

void NodeEditorViewModel::commitSelectionMove() {
    // Takes the final positions from the nodes themselves, where dragSelection left them, and
    // copies them for the engine step.
    std::vector<std::pair<std::string, EditorPoint>> positions;
    for (const auto& node : *nodes)
        if (selectedNodeIds->count(node.id)) positions.emplace_back(node.id, node.position);
    run(
        [positions](VeloranEngine& e) {
            for (const auto& [id, p] : positions) e.setConnectablePosition(id, float(p.x), float(p.y));
        },
        {});
    // Ends the drag at once, as the engine step has its own copy. A further dragSelection has no
    // effect until beginSelectionMove is called again.
    multiDragStartPositions.set({});
}

void NodeEditorViewModel::toggleNodeActive(const std::string& id) {
    bool active = false;
    // The lambda flips the flag and also hands out the new value. The engine is sent that value
    // rather than a request to flip, so both sides end in the same state. An unknown id stops
    // here.
    if (!editNode(id, [&](NodeModel& node) { active = node.isActive = !node.isActive; })) return;
    noteLocalEdit();
    run([id, active](VeloranEngine& e) { e.setConnectableFlag(id, active); }, {});
}

// ---------------------------------------------------------------------------------------------
// Deletion

void NodeEditorViewModel::deleteSelected() {
    // A selected cable takes precedence: it alone is removed and the nodes are not looked at.
    if (const auto cable = *selectedConnectionId) {
        run([cable](VeloranEngine& e) { e.removeConnection(*cable); },
            [](NodeEditorViewModel& model) {
                model.syncFromEngine();
                model.selectedConnectionId.set(std::nullopt);
            });
        return;
    }
    // The full set goes to handOffPreviewWindow, so that no preview window is handed to a node
    // that is being deleted in the same step.
    const std::set<std::string> doomed = *selectedNodeIds;
    std::vector<std::string> now, deferred;
    // Splits the nodes in two. Those whose preview window is fading over to another node must
    // outlive the fade and are deferred; the rest go at once.
    for (const auto& id : doomed) (handOffPreviewWindow(id, doomed) ? deferred : now).push_back(id);
    run(
        [now](VeloranEngine& e) {
            for (const auto& id : now) {
                // The share is withdrawn while its node still exists, then the node is removed.
                // The other deletion paths keep the same order.
                e.unregisterSharedTexture(id);
                e.removeConnectable(id);
            }
        },
        [now, deferred](NodeEditorViewModel& model) {
            model.stopSharing(now);
            model.selectedNodeIds.set({});
            model.inspectorParameters.set({});
            // The removal of the deferred nodes is scheduled once the sync has finished, after the
            // open window ids have been read again.
            model.syncFromEngine([deferred](NodeEditorViewModel& m) {
                m.refreshOpenPreviewWindowIds();
                if (!deferred.empty()) m.scheduleDeferredRemoval(deferred);
            });
        });
}

void NodeEditorViewModel::deleteNode(const std::string& id) {
    // When the window was handed over, the node leaves the selection now but stays in the graph
    // until the fade is over. Otherwise it is removed right away below.
    if (handOffPreviewWindow(id, {id})) {
        selectedNodeIds.modify([&](auto& set) { set.erase(id); });
        refreshOpenPreviewWindowIds();
        scheduleDeferredRemoval({id});
        return;
    }
    run(
        [id](VeloranEngine& e) {
            e.unregisterSharedTexture(id);
            e.removeConnectable(id);
        },
        [id](NodeEditorViewModel& model) {
            model.stopSharing({id});
            model.selectedNodeIds.modify([&](auto& set) { set.erase(id); });
            model.syncFromEngine();
        });
}

// Returns true when the preview window of id was handed over with a fade, in which case the caller
// has to delay removing the node. With automatic advance off, no positive fade time or no open
// window for id, it returns false and the node can go at once.
bool NodeEditorViewModel::handOffPreviewWindow(const std::string& id, const std::set<std::string>& beingDeleted) {
    if (!autoAdvanceOutputWindow()) return false;
    const double fade = outputWindowFadeDuration();
    // Written as a negated comparison so that a value that is not a number is turned away too.
    if (!(fade > 0)) return false;
    auto& windows = PreviewWindowManager::shared();
    if (!windows.openWindowIds().count(id)) return false;

    // The nearest node upstream on input 0 that is not being deleted too.
    std::optional<std::string> upstream;
    // Walks against the signal, from input 0 to the node feeding it. With A feeding B, B feeding C
    // and both B and C being deleted, the walk from C passes B and stops at A.
    std::string current = id;
    std::set<std::string> visited{id};
    while (true) {
        auto feeding = std::find_if(connections->begin(), connections->end(), [&](const ConnectionModel& c) {
            return c.endNodeId == current && c.inputSlot == 0;
        });
        if (feeding == connections->end()) break;
        const std::string& start = feeding->startNodeId;
        // Ends the walk in a loop. If A and B feed each other and both are being deleted, the walk
        // from B reaches A, then meets B again and stops with no upstream node.
        if (!visited.insert(start).second) break;
        if (!beingDeleted.count(start)) {
            upstream = start;
            break;
        }
        current = start;
    }
    std::optional<std::string> upstreamName;
    if (upstream)
        if (const NodeModel* node = findNode(*upstream)) upstreamName = node->name;
    // Also called when no upstream node was found, with both upstream values empty; the window
    // manager's answer then decides whether the removal is delayed.
    return windows.handOffWindow(id, upstream, upstreamName, fade);
}

void NodeEditorViewModel::scheduleDeferredRemoval(const std::vector<std::string>& ids) {
    // A little longer than the fade, so that the node still exists while it is fading: a fade of 2
    // gives a delay of 2.1.
    const double delay = outputWindowFadeDuration() + 0.1;
    std::weak_ptr<NodeEditorViewModel> self = weak();
    auto timer = ui::MainQueue::shared().schedule(delay, false, [self, ids](ui::Timer& timer) {
        auto model = self.lock();
        if (!model || model->cleanedUp_) return;
        auto& list = model->deferredRemovals_;
        // The timer that fired takes its own handle out of the list, found by address. What
        // remains are the removals still waiting, which cleanupOnQuit cancels.
        list.erase(std::remove_if(list.begin(), list.end(), [&](const TimerHandle& t) { return t.get() == &timer; }),
                   list.end());
        // From here on the removal runs as a normal job, in the same order as an immediate
        // deletion.
        model->run(
            [ids](VeloranEngine& e) {
                for (const auto& id : ids) {
                    e.unregisterSharedTexture(id);
                    e.removeConnectable(id);
                }
            },
            [ids](NodeEditorViewModel& m) {
                m.stopSharing(ids);
                m.syncFromEngine([](NodeEditorViewModel& after) { after.refreshOpenPreviewWindowIds(); });
            });
    });
    deferredRemovals_.push_back(std::move(timer));
}

// ---------------------------------------------------------------------------------------------
// Cables

void NodeEditorViewModel::makeConnection(const std::string& startId, const std::string& endId, int64_t outputSlot,
                                         int64_t inputSlot) {
    const NodeModel* start = findNode(startId);
    // The engine is told 1 for a cable that starts at a source and 0 for any other start,
    // including an id the model does not know.
    const int64_t type = start && start->isSource() ? 1 : 0;
    run(
        [=](VeloranEngine& e) {
            // A cable from the auxiliary output needs the matching parameter switched on first. It
            // is written only if it is off, and the search stops at the first parameter of that
            // name.
            if (outputSlot == AuxOutputSlot)
                for (const auto& p : e.getParameters(startId))
                    if (p.name == AllowAuxiliary) {
                        if (!p.boolValue) e.setParameterBoolValue(p.id, true);
                        break;
                    }
            e.makeConnection(startId, endId, type, outputSlot, inputSlot);
        },
        [=](NodeEditorViewModel& model) {
            // A preview window open on the start node may move on to the end node. This is decided
            // inside the completion, when the engine has already been asked for the cable.
            model.advancePreviewAfterConnect(startId, endId, outputSlot);
            model.syncFromEngine();
        });
}

void NodeEditorViewModel::removeConnection(const std::string& connectionId) {
    run([connectionId](VeloranEngine& e) { e.removeConnection(connectionId); },
        [](NodeEditorViewModel& model) { model.syncFromEngine(); });
}

// Lists cables in both directions; one that starts and ends at the same node appears once.
std::vector<ConnectionModel> NodeEditorViewModel::connectionsForNode(const std::string& nodeId) const {
    std::vector<ConnectionModel> list;
    for (const auto& c : *connections)
        if (c.startNodeId == nodeId || c.endNodeId == nodeId) list.push_back(c);
    return list;
}

std::string NodeEditorViewModel::otherNodeName(const ConnectionModel& cable, const std::string& nodeId) const {
    // Picks the end that is not nodeId. For a cable from a node to itself this is the node again.
    const NodeModel* other = findNode(cable.startNodeId == nodeId ? cable.endNodeId : cable.startNodeId);
    return other ? other->name : "Unknown";
}

void NodeEditorViewModel::advancePreviewAfterConnect(const std::string& startId, const std::string& endId,
                                                     int64_t outputSlot) {
    // Only the main output moves a preview window along. A cable from another slot, such as the
    // auxiliary one, leaves it where it is, and so does a start node without an open window.
    if (outputSlot != 0 || !autoAdvanceOutputWindow()) return;
    auto& windows = PreviewWindowManager::shared();
    if (!windows.openWindowIds().count(startId)) return;
    const NodeModel* end = findNode(endId);
    // The window ids are read again only if the manager reports that the window really moved.
    if (windows.advanceWindow(startId, endId, end ? end->name : "Preview", outputWindowFadeDuration()))
        refreshOpenPreviewWindowIds();
}

std::vector<NodeModel> NodeEditorViewModel::auxChainNodes(const std::string& feedbackId) const {
    std::vector<NodeModel> chain;
    // Finds the first cable leaving the given output. If an output feeds several nodes, the order
    // of the cable list decides which one the chain follows.
    auto cableFrom = [&](const std::string& id, int64_t slot) -> const ConnectionModel* {
        for (const auto& c : *connections)
            if (c.startNodeId == id && c.outputSlot == slot) return &c;
        return nullptr;
    };
    // The feedback node counts as visited from the start, so a chain that leads back to it ends
    // there. With F slot 10 to A, A slot 0 to B and B slot 0 to F, the result is A, B.
    std::set<std::string> visited{feedbackId};
    const ConnectionModel* next = cableFrom(feedbackId, AuxOutputSlot);
    while (next) {
        const std::string id = next->endNodeId;
        if (visited.count(id)) break;
        const NodeModel* node = findNode(id);
        // Stops at a cable whose end node is not in the model; the nodes found so far are still
        // returned.
        if (!node) break;
        chain.push_back(*node);
        visited.insert(id);
        next = cableFrom(id, 0);
    }
    return chain;
}

std::optional<ConnectionModel> NodeEditorViewModel::auxChainIncomingConnection(const std::string& feedbackId,
                                                                               const std::string& nodeId) const {
    // Rebuilds the chain to learn which node comes before nodeId. The first node is fed by the
    // feedback node through slot 10, any later one by its predecessor through slot 0. A node
    // outside the chain gives no cable.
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

void NodeEditorViewModel::updateDragConnection(EditorPoint pointer) {
    if (!dragConnection.get()) {
        clearDragTargets();
        return;
    }
    // The valid targets are stored first, because the snap pin on the next line is chosen from
    // them.
    dragValidPinKeys.set(editor::validDragTargets(**dragConnection, *pinPositions));
    // The limit is divided by the scale, which keeps the reach the same on screen: 15 canvas units
    // at scale 2, 60 at scale 0.5.
    dragSnapPinKey.set(editor::snapPin(*dragValidPinKeys, *pinPositions, pointer, 30.0 / canvasScale.get()));
}

std::optional<PinKey> NodeEditorViewModel::nearestPin(const std::optional<std::string>& skipNodeId, bool skipInputs,
                                                      bool skipOutputs, EditorPoint point) const {
    // Collects the pins that may be hit at all and leaves the choice among them to snapPin.
    std::unordered_set<PinKey> candidates;
    for (const auto& [key, at] : *pinPositions) {
        if (skipNodeId && key.nodeId == *skipNodeId) continue;
        // An output pin is judged by skipOutputs, an input pin by skipInputs.
        if (key.isOutput ? skipOutputs : skipInputs) continue;
        candidates.insert(key);
    }
    return editor::snapPin(candidates, *pinPositions, point, 20);
}

void NodeEditorViewModel::clearDragTargets() {
    dragSnapPinKey.set(std::nullopt);
    dragValidPinKeys.set({});
}

// ---------------------------------------------------------------------------------------------
// Adding nodes

EditorPoint NodeEditorViewModel::viewToCanvas(EditorPoint view) const {
    // Undoes the canvas transform, first the offset and then the scale. With offset 100 and scale
    // 2, view x 400 is canvas x 150. The scale must not be zero.
    const double scale = canvasScale.get();
    return {(view.x - canvasOffset->x) / scale, (view.y - canvasOffset->y) / scale};
}

EditorPoint NodeEditorViewModel::automaticPosition() {
    // Adds still in flight count: back-to-back adds stand one step apart.
    if (!plannedAnchor_) plannedAnchor_ = lastAddedNodePosition.get();
    // Nothing has been added yet, so the first node goes to a fixed point of the view, converted
    // with the current offset and scale.
    if (!plannedAnchor_) return viewToCanvas({400, 300});
    // One step below the anchor: after a node at y 300 comes 528, then 756, as placeAndFinish
    // makes each new place the next anchor.
    return {plannedAnchor_->x, plannedAnchor_->y + AutomaticStep};
}

// Shared path of the functions that add a single node: fix the place, let create make the node in
// the engine, position it there, then update the model and report through done.
void NodeEditorViewModel::placeAndFinish(std::function<Id(VeloranEngine&)> create, EditorPoint position,
                                         bool automatic, AddCompletion done) {
    const EditorPoint at = automatic ? automaticPosition() : position;
    // Set before the job runs, so that another automatic add in the meantime already counts this
    // one. A position given by the caller becomes the anchor too.
    plannedAnchor_ = at;
    run<Id>(
        [create = std::move(create), at](VeloranEngine& e) {
            Id id = create(e);
            // create returns no id when it fails, and then there is nothing to position.
            if (id) e.setConnectablePosition(*id, float(at.x), float(at.y));
            return id;
        },
        [at, done = std::move(done)](NodeEditorViewModel& model, Id id) {
            if (id) {
                model.lastAddedNodePosition.set(at);
                model.syncFromEngine();
            } else if (model.plannedAnchor_ == at) {
                // No later add has moved the anchor, so it returns to the last node that was
                // really added. If one has, its place stays.
                model.plannedAnchor_ = model.lastAddedNodePosition.get();
            }
            // Called for success and failure alike, with an empty id after a failure, so the
            // callbacks have to test it.
            if (done) done(id);
        });
}

void NodeEditorViewModel::addShader(int64_t shaderType, EditorPoint position, bool automatic, AddCompletion done) {
    placeAndFinish([shaderType](VeloranEngine& e) { return e.addShader(shaderType); }, position, automatic,
                   std::move(done));
}

void NodeEditorViewModel::addShaderSource(int64_t sourceType, EditorPoint position, bool automatic,
                                          AddCompletion done) {
    placeAndFinish([sourceType](VeloranEngine& e) { return e.addShaderVideoSource(sourceType); }, position,
                   automatic, std::move(done));
}

void NodeEditorViewModel::addFileSource(const std::string& path, EditorPoint position, bool automatic,
                                        AddCompletion done) {
    // The engine gets the file name with its extension as the node's name, "clip.mp4" for
    // "/media/clip.mp4".
    const std::string name = std::filesystem::path(path).filename().string();
    placeAndFinish([name, path](VeloranEngine& e) { return e.addFileVideoSource(name, path); }, position, automatic,
                   std::move(done));
}

void NodeEditorViewModel::addImageSource(const std::string& path, EditorPoint position, bool automatic,
                                         AddCompletion done) {
    const std::string name = std::filesystem::path(path).filename().string();
    placeAndFinish([name, path](VeloranEngine& e) { return e.addImageVideoSource(name, path); }, position, automatic,
                   std::move(done));
}

void NodeEditorViewModel::chooseImageSource(EditorPoint position, bool automatic) {
    std::weak_ptr<NodeEditorViewModel> self = weak();
    ui::FileDialogOptions options;
    options.mode = ui::FileDialogMode::open;
    options.message = "Choose an image file";
    options.extensions = {"png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff", "webp"};
    imageChooser().present(options, [self, position, automatic](std::optional<std::filesystem::path> path) {
        // No path means that no file was chosen, and nothing is added.
        if (!path) return;
        // The add runs as a separate step on the main queue instead of inside the dialog's
        // callback. The model is looked up only then; if it is gone by that time, nothing happens.
        ui::MainQueue::shared().post([self, file = path->string(), position, automatic] {
            if (auto model = self.lock()) model->addImageSource(file, position, automatic);
        });
    });
}

ui::FileDialog& NodeEditorViewModel::imageChooser() {
    // Created on first use and kept until the program ends, so the dialog outlives the call that
    // presents it and is reused by the next.
    static ui::FileDialog dialog;
    return dialog;
}

void NodeEditorViewModel::addLibrarySource(const std::string& libraryFileId, EditorPoint position, bool automatic) {
    placeAndFinish([libraryFileId](VeloranEngine& e) { return e.addLibraryVideoSource(libraryFileId); }, position,
                   automatic, [libraryFileId](Id id) {
                       // The caller gets no completion of its own here, so a failed add is
                       // reported on the console.
                       if (!id)
                           std::cout << "VeloranApp: Failed to add library source for file ID: " << libraryFileId
                                     << std::endl;
                   });
}

void NodeEditorViewModel::handleDrop(const std::string& payload, const std::optional<std::string>& targetNodeId,
                                     const std::optional<std::string>& targetCableId, EditorPoint dropPoint) {
    // The drop comes in view coordinates, whereas nodes are placed in canvas coordinates.
    const EditorPoint at = viewToCanvas(dropPoint);
    const auto drop = editor::parseDropPayload(payload);
    if (!drop) return;
    const std::string& value = drop->value;
    // These three kinds carry an id or a slug as text, so they are handled before the value is
    // read as a number.
    if (drop->kind == "strand") return loadStrand(value, at, false);
    if (drop->kind == "shared_strand") return openSharedStrand(value);
    if (drop->kind == "library") return addLibrarySource(value, at, false);

    // The remaining kinds carry a type number. A payload whose value does not parse as one is
    // ignored.
    const auto number = editor::parseTypeNumber(value);
    if (!number) return;
    const int64_t type = *number;
    if (drop->kind == "source") return addShaderSource(type, at, false);
    if (drop->kind == "nonsrc") {
        using Create = std::function<Id(VeloranEngine&)>;
        // The types that can be created without asking for anything. The table is built once; its
        // entries capture nothing and work on the engine passed in.
        static const std::unordered_map<int64_t, Create> Kinds = {
            {0, [](VeloranEngine& e) { return e.addWebcamVideoSource("Webcam", 0); }},
            {3, [](VeloranEngine& e) { return e.addIconVideoSource("Icon"); }},
            {5, [](VeloranEngine& e) { return e.addTextVideoSource("Text"); }},
        };
        // Type 2 needs a file from the user first, so it goes through the dialog and not the
        // table. Numbers missing from the table do nothing.
        if (type == 2) return chooseImageSource(at, false);
        if (auto kind = Kinds.find(type); kind != Kinds.end()) placeAndFinish(kind->second, at, false, {});
        return;
    }
    if (drop->kind != "shader") return;

    // A shader dropped on a node is joined to it, which takes precedence over a cable. An id the
    // model does not know falls through to the cable test and then to a plain add.
    if (targetNodeId)
        if (const NodeModel* target = findNode(*targetNodeId)) {
            // Copied because the completion runs later, when the node list that target points into
            // may have been replaced.
            const std::string targetId = target->id;
            // Placed beside the target at the same height: a target at x 200 puts the shader at x
            // 500. The cable is made in the completion, as the new id is not known before, and
            // only if the add succeeded.
            addShader(type, {target->position.x + DropOnNodeOffset, target->position.y}, false,
                      [self = weak(), targetId](Id id) {
                          auto model = self.lock();
                          if (model && id) model->makeConnection(targetId, *id, 0, 0);
                      });
            return;
        }
    if (targetCableId) {
        auto cable = std::find_if(connections->begin(), connections->end(),
                                  [&](const ConnectionModel& c) { return c.id == *targetCableId; });
        if (cable != connections->end()) return insertShaderIntoConnection(type, *cable, at);
    }
    addShader(type, at, false);
}

void NodeEditorViewModel::insertShaderIntoConnection(int64_t shaderType, const ConnectionModel& cable,
                                                     EditorPoint position) {
    const NodeModel* start = findNode(cable.startNodeId);
    const int64_t type = start && start->isSource() ? 1 : 0;
    // Counts as the latest place for automatic adds, as in placeAndFinish, and is taken back below
    // if the shader cannot be created.
    plannedAnchor_ = position;
    run<Id>(
        [=](VeloranEngine& e) {
            // The shader comes first. If it cannot be created, the step ends before the old cable
            // is touched and the graph stays as it was.
            Id id = e.addShader(shaderType);
            if (!id) return id;
            e.setConnectablePosition(*id, float(position.x), float(position.y));
            // One cable becomes two. A cable from A slot 1 to B input 2 turns into A slot 1 to the
            // shader's input 0 and the shader's slot 0 to B input 2. The second one has type 0,
            // since it starts at a shader.
            e.removeConnection(cable.id);
            e.makeConnection(cable.startNodeId, *id, type, cable.outputSlot, 0);
            e.makeConnection(*id, cable.endNodeId, 0, 0, cable.inputSlot);
            return id;
        },
        [=](NodeEditorViewModel& model, Id id) {
            if (!id) {
                // Only if no later add has moved the anchor since.
                if (model.plannedAnchor_ == position) model.plannedAnchor_ = model.lastAddedNodePosition.get();
                return;
            }
            model.lastAddedNodePosition.set(position);
            // A window open on the start node may move on to the new shader, provided the old
            // cable came from the main output.
            model.advancePreviewAfterConnect(cable.startNodeId, *id, cable.outputSlot);
            model.syncFromEngine();
        });
}

void NodeEditorViewModel::loadStrand(const std::string& strandId, EditorPoint position, bool keepStoredPositions) {
    run<std::vector<std::string>>(
        [=](VeloranEngine& e) {
            auto ids = e.loadStrand(strandId);
            // With stored positions wanted, or nothing loaded, there is no layout to move.
            if (keepStoredPositions || ids.empty()) return ids;
            // The strand's top-left corner lands on the position; its layout is kept.
            const std::set<std::string> added(ids.begin(), ids.end());
            std::vector<std::pair<std::string, EditorPoint>> placed;
            // The ids may belong to shaders or to video sources, so both lists are searched; a
            // corner taken from only one could be wrong.
            for (const auto& s : e.getShaders())
                if (added.count(s.id)) placed.push_back({s.id, {s.posX, s.posY}});
            for (const auto& s : e.getVideoSources())
                if (added.count(s.id)) placed.push_back({s.id, {s.posX, s.posY}});
            if (placed.empty()) return ids;
            // Starts at infinity so that the first node sets both minimums. The list is not empty
            // here, so they are finite afterwards.
            double minX = std::numeric_limits<double>::infinity(), minY = minX;
            for (const auto& [id, p] : placed) {
                minX = std::min(minX, p.x);
                minY = std::min(minY, p.y);
            }
            // Shifts all nodes by the same amount. Nodes at (100, 50) and (300, 250) dropped at
            // (500, 400) end up at (500, 400) and (700, 600).
            for (const auto& [id, p] : placed)
                e.setConnectablePosition(id, float(p.x + position.x - minX), float(p.y + position.y - minY));
            return ids;
        },
        [](NodeEditorViewModel& model, std::vector<std::string>) { model.syncFromEngine(); });
}

void NodeEditorViewModel::openSharedStrand(const std::string& slug) {
    std::weak_ptr<NodeEditorViewModel> self = weak();
    engine.fetchSharedStrand(slug, [self](VeloranEngine::TextResult result) {
        auto model = self.lock();
        if (!model) return;
        // The result holds either the strand as JSON or an error. Both go through
        // sharedStrandArrived, told apart by the flag.
        if (auto* json = std::get_if<std::string>(&result))
            model->sharedStrandArrived(true, *json);
        else
            model->sharedStrandArrived(false, std::get<VeloranEngine::Error>(result).localizedDescription);
    });
}

void NodeEditorViewModel::sharedStrandArrived(bool ok, const std::string& jsonOrError) {
    if (!ok) {
        std::cout << "Failed to load shared strand: " << jsonOrError << std::endl;
        return;
    }
    // No position is passed on, so the nodes are not moved after loading, unlike a strand dropped
    // from the list.
    run<std::vector<std::string>>([jsonOrError](VeloranEngine& e) { return e.loadStrandFromJson(jsonOrError); },
                                  [](NodeEditorViewModel& model, std::vector<std::string> ids) {
                                      // An empty list means that no nodes were added, and the
                                      // model needs no sync.
                                      if (!ids.empty()) model.syncFromEngine();
                                  });
}

// ---------------------------------------------------------------------------------------------
// Blend, swap, copy and paste, undo, zoom to fit

void NodeEditorViewModel::blendSelected() {
    // Needs exactly two nodes. The set is ordered by id, so the node with the smaller id is passed
    // first, regardless of which was selected first.
    if (selectedNodeIds->size() != 2) return;
    auto it = selectedNodeIds->begin();
    const std::string first = *it++;
    blendNodes(first, *it);
}

void NodeEditorViewModel::blendNodes(const std::string& firstId, const std::string& secondId) {
    const NodeModel* a = findNode(firstId);
    const NodeModel* b = findNode(secondId);
    // Worked out before the job starts, as the engine step cannot read the model's nodes. If
    // either node is unknown it stays empty, and the blend keeps the place the engine gave it.
    std::optional<EditorPoint> at;
    if (a && b)
        at = EditorPoint{std::max(a->position.x, b->position.x) + BlendOffset,
                         (a->position.y + b->position.y) * 0.5};
    run<Id>(
        [=](VeloranEngine& e) {
            Id id = e.createBlendBetween(firstId, secondId);
            if (id && at) e.setConnectablePosition(*id, float(at->x), float(at->y));
            return id;
        },
        [](NodeEditorViewModel& model, Id id) {
            if (id) model.syncFromEngine();
        });
}

// Shared by both replace functions, which differ only in the engine call passed as replace. The
// share moves from the old node to the new one, in the engine first and then in the model.
void NodeEditorViewModel::swapNode(const std::string& nodeId, std::function<Id(VeloranEngine&)> replace) {
    run<Id>(
        [nodeId, replace = std::move(replace)](VeloranEngine& e) {
            // Withdrawn under the old id, before the replacement gives the node a new one.
            e.unregisterSharedTexture(nodeId);
            Id id = replace(e);
            if (id) e.registerSharedTexture(*id);
            return id;
        },
        [nodeId](NodeEditorViewModel& model, Id id) {
            // Needed even if the replacement failed, because the engine step has already withdrawn
            // the old share.
            model.stopSharing({nodeId});
            if (!id) return;
            model.sharingTextureIds.modify([&](auto& set) { set.insert(*id); });
            // The new id takes the place of the old one, so the replacement is selected
            // afterwards.
            model.selectedNodeIds.modify([&](auto& set) {
                set.erase(nodeId);
                set.insert(*id);
            });
            model.syncFromEngine();
        });
}

void NodeEditorViewModel::replaceShader(const std::string& nodeId, int64_t shaderType) {
    swapNode(nodeId, [nodeId, shaderType](VeloranEngine& e) { return e.replaceShader(nodeId, shaderType); });
}

void NodeEditorViewModel::replaceVideoSource(const std::string& nodeId, int64_t sourceType) {
    swapNode(nodeId, [nodeId, sourceType](VeloranEngine& e) { return e.replaceVideoSource(nodeId, sourceType); });
}

void NodeEditorViewModel::copySelected() {
    // With nothing selected the engine is not called, so an empty selection does not overwrite an
    // earlier copy.
    if (selectedNodeIds->empty()) return;
    const std::vector<std::string> ids(selectedNodeIds->begin(), selectedNodeIds->end());
    run([ids](VeloranEngine& e) { e.copyConnectables(ids); }, {});
}

void NodeEditorViewModel::pasteNodes() {
    run<std::vector<std::string>>([](VeloranEngine& e) { return e.pasteConnectables(); },
                                  [](NodeEditorViewModel& model, std::vector<std::string> ids) {
                                      if (ids.empty()) return;
                                      // The pasted nodes are selected only when the sync has
                                      // finished, so that the model knows their ids before the
                                      // inspector is refreshed.
                                      model.syncFromEngine([ids](NodeEditorViewModel& m) {
                                          m.selectedNodeIds.set(std::set<std::string>(ids.begin(), ids.end()));
                                          m.refreshInspector();
                                      });
                                  });
}

void NodeEditorViewModel::undo() {
    run([](VeloranEngine& e) { e.undo(); }, {});
}

void NodeEditorViewModel::redo() {
    run([](VeloranEngine& e) { e.redo(); }, {});
}

bool NodeEditorViewModel::canUndo() const { return engine.canUndo(); }
bool NodeEditorViewModel::canRedo() const { return engine.canRedo(); }

void NodeEditorViewModel::zoomToFit(double viewWidth, double viewHeight) {
    const auto view = editor::zoomToFit(*nodes, viewWidth, viewHeight);
    // Scale and offset come from one calculation and belong together: viewToCanvas uses both, and
    // one without the other would put points in the wrong place.
    canvasScale.set(view.scale);
    canvasOffset.set(view.offset);
}
