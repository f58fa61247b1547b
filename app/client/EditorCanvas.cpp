// The canvas's part of the editor model: moving the selection, cable dragging, and nodes added
// where the user points (at a position, by a drop, into a cable, a strand), and zoom to fit.
#include "app/client/EditorCanvas.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <limits>
#include <utility>

#include "app/client/EditorAlgorithms.h"
#include "app/client/EditorCommunity.h"
#include "app/client/EditorGraph.h"
#include "app/client/EditorPanels.h"
#include "app/client/EditorStage.h"
#include "app/client/VeloranEngine.h"

namespace {
using Id = std::optional<std::string>;

// Distance in canvas units, so the gap between cards keeps its proportion to them at any zoom.
constexpr double AutomaticStep = 228;
constexpr double DropOnNodeOffset = 300;
}  // namespace

// The inverse of how the canvas is shown, where view = canvas * scale + offset. With offset (100,
// 50) and scale 2, view point (400, 300) gives canvas point (150, 125). The scale must not be
// zero.
EditorPoint EditorCanvas::viewToCanvas(EditorPoint view) const {
    const double scale = canvasScale.get();
    return {(view.x - canvasOffset->x) / scale, (view.y - canvasOffset->y) / scale};
}

// Fits the nodes named in only. When none of them is on the graph, or the list is empty, the whole
// graph is fitted instead, so an outdated request still gives a usable view.
void EditorCanvas::zoomToFit(double viewWidth, double viewHeight, const std::vector<std::string>& only) {
    std::vector<NodeModel> shown;
    for (const NodeModel& node : *graph_.nodes)
        if (std::find(only.begin(), only.end(), node.id) != only.end()) shown.push_back(node);
    const auto view = editor::zoomToFit(shown.empty() ? *graph_.nodes : shown, viewWidth, viewHeight);
    canvasScale.set(view.scale);
    canvasOffset.set(view.offset);
}

// The ids are stored before the flag is raised, so whoever reacts to the flag already finds the
// list they belong to.
void EditorCanvas::requestZoomToFit(std::vector<std::string> only) {
    fitRequest_ = std::move(only);
    needsInitialZoomToFit.set(true);
}

// Hands the request over once: the flag drops and the stored list is left empty. An empty result
// is no error, since zoomToFit takes it to mean every node.
std::vector<std::string> EditorCanvas::takeFitRequest() {
    needsInitialZoomToFit.set(false);
    return std::exchange(fitRequest_, {});
}

// ---------------------------------------------------------------------------------------------
// Moving

void EditorCanvas::moveNodeLocally(const std::string& id, double x, double y) {
    if (graph_.editNode(id, [&](NodeModel& node) { node.position = {x, y}; })) core_.noteLocalEdit();
}

// Must come before dragSelection, which computes from these starts. A selected id without a node
// in the model gets no entry.
void EditorCanvas::beginSelectionMove() {
    std::unordered_map<std::string, EditorPoint> starts;
    for (const auto& id : *graph_.selectedNodeIds)
        if (const NodeModel* node = graph_.findNode(id)) starts[id] = node->position;
    multiDragStartPositions.set(std::move(starts));
}

// dx and dy are totals since beginSelectionMove, not steps since the last call. A node that
// started at x = 100 stands at 125 after calls with 10 and then 25, not at 135, so rounding does
// not add up over a long drag.
void EditorCanvas::dragSelection(double dx, double dy) {
    bool moved = false;
    graph_.nodes.modify([&](std::vector<NodeModel>& list) {
        for (auto& node : list) {
            if (!graph_.selectedNodeIds->count(node.id)) continue;
            auto start = multiDragStartPositions->find(node.id);
            // A node that joined the selection after the move began has no recorded start and
            // stays where it is.
            if (start == multiDragStartPositions->end()) continue;
            node.position = {start->second.x + dx, start->second.y + dy};
            moved = true;
        }
    });
    if (moved) core_.noteLocalEdit();
}

// Goes by the recorded starts and not by the selection, so a node deselected during the drag
// returns to its place as well.
void EditorCanvas::cancelSelectionMove() {
    bool moved = false;
    graph_.nodes.modify([&](std::vector<NodeModel>& list) {
        for (auto& node : list)
            if (auto start = multiDragStartPositions->find(node.id); start != multiDragStartPositions->end()) {
                // Compared before the assignment below, which would make the two equal. A
                // cancelled drag that moved nothing then counts as no local edit.
                moved = moved || !(node.position == start->second);
                node.position = start->second;
            }
    });
    if (moved) core_.noteLocalEdit();
    multiDragStartPositions.set({});
}

// Until here the drag has changed the model alone; this sends the final positions to the engine.
// They are copied first, because the job runs later and must not read the model's list while it
// may be changing.
void EditorCanvas::commitSelectionMove() {
    std::vector<std::pair<std::string, EditorPoint>> positions;
    for (const auto& node : *graph_.nodes)
        if (graph_.selectedNodeIds->count(node.id)) positions.emplace_back(node.id, node.position);
    core_.run(
        [positions](VeloranEngine& e) {
            for (const auto& [id, p] : positions) e.setConnectablePosition(id, float(p.x), float(p.y));
        },
        {});
    // Cleared at once, without waiting for the job. A further dragSelection finds no starts and
    // moves nothing until beginSelectionMove is called again.
    multiDragStartPositions.set({});
}

// ---------------------------------------------------------------------------------------------
// Cable dragging

void EditorCanvas::updateDragConnection(EditorPoint pointer) {
    // With no cable being dragged, the targets of the last drag must not stay marked.
    if (!dragConnection.get()) {
        clearDragTargets();
        return;
    }
    // Set first, because the snap below searches only among these keys.
    dragValidPinKeys.set(editor::validDragTargets(**dragConnection, *pinPositions));
    // The reach is 30 view units turned into canvas units: 15 at scale 2 and 60 at scale 0.5. It
    // therefore feels the same to the hand at any zoom.
    dragSnapPinKey.set(editor::snapPin(*dragValidPinKeys, *pinPositions, pointer, 30.0 / canvasScale.get()));
}

// The point must be in the same space as pinPositions, and the reach of 20 is measured there too.
// With both skip flags set no candidate is left.
std::optional<PinKey> EditorCanvas::nearestPin(const std::optional<std::string>& skipNodeId, bool skipInputs,
                                               bool skipOutputs, EditorPoint point) const {
    std::unordered_set<PinKey> candidates;
    for (const auto& [key, at] : *pinPositions) {
        if (skipNodeId && key.nodeId == *skipNodeId) continue;
        // An output is judged by skipOutputs alone and an input by skipInputs alone.
        if (key.isOutput ? skipOutputs : skipInputs) continue;
        candidates.insert(key);
    }
    return editor::snapPin(candidates, *pinPositions, point, 20);
}

// The snapped pin goes first, so that at no moment does it name a pin outside the valid set.
void EditorCanvas::clearDragTargets() {
    dragSnapPinKey.set(std::nullopt);
    dragValidPinKeys.set({});
}

// ---------------------------------------------------------------------------------------------
// Adding nodes

EditorPoint EditorCanvas::automaticPosition() {
    // Adds still in flight count: back-to-back adds stand one step apart.
    if (!plannedAnchor_) plannedAnchor_ = lastAddedNodePosition.get();
    // Nothing is planned and nothing was added before: the first node goes to a fixed point of the
    // view, converted so that it shows there whatever the zoom and offset.
    if (!plannedAnchor_) return viewToCanvas({400, 300});
    // After a node at (100, 50) this gives (100, 278). placeAndFinish stores that as the new
    // anchor, so the next call gives (100, 506) even if the first add has not finished.
    return {plannedAnchor_->x, plannedAnchor_->y + AutomaticStep};
}

// The common path of the single-node adds: choose the place, create and position the node in one
// engine job, then record the result and have the model read again. When automatic is true,
// position is ignored.
void EditorCanvas::placeAndFinish(std::function<Id(VeloranEngine&)> create, EditorPoint position, bool automatic,
                                  AddCompletion done) {
    const EditorPoint at = automatic ? automaticPosition() : position;
    // Planned before the job is queued, so an add asked for in the meantime already steps on from
    // here.
    plannedAnchor_ = at;
    core_.run<Id>(
        [create = std::move(create), at](VeloranEngine& e) {
            Id id = create(e);
            // Done in the job that creates the node, so no other job can come between and find it
            // without its place.
            if (id) e.setConnectablePosition(*id, float(at.x), float(at.y));
            return id;
        },
        [this, at, done = std::move(done)](Id id) {
            if (id) {
                // Recorded on success only; a failed add must not shift where later ones go.
                lastAddedNodePosition.set(at);
                core_.syncFromEngine();
            } else if (plannedAnchor_ == at) {
                // Reached only if no later add has moved the anchor on. If A planned y = 278 and B
                // then 506, a failure of A leaves 506 standing, since B still counts on it.
                plannedAnchor_ = lastAddedNodePosition.get();
            }
            // Called on success and on failure. On success the read has been asked for but may not
            // have been applied, so the model may not hold the node yet.
            if (done) done(id);
        });
}

void EditorCanvas::addShader(int64_t shaderType, EditorPoint position, bool automatic, AddCompletion done) {
    placeAndFinish([shaderType](VeloranEngine& e) { return e.addShader(shaderType); }, position, automatic,
                   std::move(done));
}

void EditorCanvas::addShaderSource(int64_t sourceType, EditorPoint position, bool automatic, AddCompletion done) {
    placeAndFinish([sourceType](VeloranEngine& e) { return e.addShaderVideoSource(sourceType); }, position,
                   automatic, std::move(done));
}

// The node is named after the last part of the path: "/clips/a.mov" gives "a.mov".
void EditorCanvas::addFileSource(const std::string& path, EditorPoint position, bool automatic, AddCompletion done) {
    const std::string name = std::filesystem::path(path).filename().string();
    placeAndFinish([name, path](VeloranEngine& e) { return e.addFileVideoSource(name, path); }, position, automatic,
                   std::move(done));
}

void EditorCanvas::addImageSource(const std::string& path, EditorPoint position, bool automatic, AddCompletion done) {
    const std::string name = std::filesystem::path(path).filename().string();
    placeAndFinish([name, path](VeloranEngine& e) { return e.addImageVideoSource(name, path); }, position, automatic,
                   std::move(done));
}

// No file is known yet, so the place and the automatic flag wait in the request until
// answerImageFileRequest brings a path.
void EditorCanvas::chooseImageSource(EditorPoint position, bool automatic) {
    // A request set again (the same drop twice) is one the view presents afresh.
    imageFileRequest.set(std::nullopt);
    imageFileRequest.set(ImageFileRequest{position, automatic});
}

void EditorCanvas::answerImageFileRequest(const std::optional<std::string>& path) {
    // Copied before the request is cleared, as its position is still needed below. Clearing comes
    // first so that a cancelled choice ends the request too.
    const std::optional<ImageFileRequest> request = *imageFileRequest;
    imageFileRequest.set(std::nullopt);
    // Without a path the user cancelled; without a request the answer came when none was open.
    // Neither adds a node.
    if (request && path) addImageSource(*path, request->position, request->automatic);
}

void EditorCanvas::addLibrarySource(const std::string& libraryFileId, EditorPoint position, bool automatic,
                                    AddCompletion done) {
    placeAndFinish([libraryFileId](VeloranEngine& e) { return e.addLibraryVideoSource(libraryFileId); }, position,
                   automatic, [libraryFileId, done = std::move(done)](Id id) {
                       if (!id)
                           std::cout << "VeloranApp: Failed to add library source for file ID: " << libraryFileId
                                     << std::endl;
                       if (done) done(id);
                   });
}

// Only queued here: the view may have no size yet or its layout may still be changing.
// bringRevealsIntoView works the queue off.
void EditorCanvas::requestReveal(EditorPoint position) { reveals_.push_back(position); }

void EditorCanvas::bringRevealsIntoView() {
    if (!canvasLayoutRests || !viewSize.get()) return;
    // The queue is emptied before the loop, so each position is handled once. With several, each
    // moves the offset left by the one before, and the last has the final say.
    for (const EditorPoint& position : std::exchange(reveals_, {})) bringIntoView(position);
}

// Shifts the offset only and leaves the zoom alone.
void EditorCanvas::bringIntoView(EditorPoint position) {
    if (!viewSize.get()) return;
    canvasOffset.set(editor::offsetShowing(editor::cardBox(position), *canvasOffset, *canvasScale, viewSize.get()->x,
                                           viewSize.get()->y));
}

// Finds the place for a dropped card from the nodes in the model and the drops still on their way.
// It reserves nothing itself; droppedAt does that.
EditorPoint EditorCanvas::dropPosition(EditorPoint wanted) {
    // The canvas in view, a little inside its edges.
    std::optional<editor::CanvasBox> visible;
    if (const auto& size = viewSize.get()) {
        constexpr double Inset = editor::ViewMargin;
        const EditorPoint a = viewToCanvas({Inset, Inset}), b = viewToCanvas({size->x - Inset, size->y - Inset});
        // In a view narrower or lower than two insets the corners cross, and no visible box is
        // given rather than an inverted one.
        if (b.x > a.x && b.y > a.y) visible = editor::CanvasBox{a.x, a.y, b.x, b.y};
    }
    return editor::freeCardPosition(*graph_.nodes, plannedDrops_, wanted, visible);
}

void EditorCanvas::forgetPlannedDrop(EditorPoint position) {
    // Removes a single match, so two drops planned at equal positions each keep their own entry.
    if (auto it = std::find(plannedDrops_.begin(), plannedDrops_.end(), position); it != plannedDrops_.end())
        plannedDrops_.erase(it);
}

// Reserves the position at once and returns the completion that releases it. Call it after
// dropPosition, which would otherwise see the card's own reservation as taken.
EditorCanvas::AddCompletion EditorCanvas::droppedAt(EditorPoint position, AddCompletion done) {
    plannedDrops_.push_back(position);
    auto placed = core_.whileAlive([this, position](Id id) {
        if (id) {
            requestReveal(position);
            // Taken until the read that brings the new node into the model has been applied.
            core_.syncFromEngine([this, position] { forgetPlannedDrop(position); });
        } else {
            // No node came, so there is no read to wait for and the place is free again
            // immediately.
            forgetPlannedDrop(position);
        }
    });
    // done is called outside the whileAlive wrapper around placed. A done that uses the model
    // needs a wrapper of its own, as the callers here give it.
    return [placed, done = std::move(done)](Id id) {
        placed(id);
        if (done) done(id);
    };
}

void EditorCanvas::handleDrop(const std::string& payload, const std::optional<std::string>& targetNodeId,
                              const std::optional<std::string>& targetCableId, EditorPoint dropPoint) {
    const EditorPoint at = viewToCanvas(dropPoint);
    const auto drop = editor::parseDropPayload(payload);
    if (!drop) return;
    const std::string& value = drop->value;
    // A strand keeps its layout and starts at the exact drop point, without a search for a free
    // place.
    if (drop->kind == "strand") return loadStrand(value, at, false);
    if (drop->kind == "shared_strand") return community_.openSharedStrand(value);
    // A new node lands where it can be seen, clear of the other cards.
    if (drop->kind == "library") {
        const EditorPoint placed = dropPosition(at);
        return addLibrarySource(value, placed, false, droppedAt(placed));
    }

    // The kinds handled above carry ids as text; from here on the value must be a type number, and
    // anything else is ignored.
    const auto number = editor::parseTypeNumber(value);
    if (!number) return;
    const int64_t type = *number;
    if (drop->kind == "source") {
        const EditorPoint placed = dropPosition(at);
        return addShaderSource(type, placed, false, droppedAt(placed));
    }
    if (drop->kind == "nonsrc") {
        using Create = std::function<Id(VeloranEngine&)>;
        static const std::unordered_map<int64_t, Create> Kinds = {
            {VLR_VIDEO_SOURCE_WEBCAM, [](VeloranEngine& e) { return e.addWebcamVideoSource("Webcam", 0); }},
            {VLR_VIDEO_SOURCE_ICON, [](VeloranEngine& e) { return e.addIconVideoSource("Icon"); }},
            {VLR_VIDEO_SOURCE_TEXT, [](VeloranEngine& e) { return e.addTextVideoSource("Text"); }},
        };
        // An image needs a file first, so the raw drop point goes into the request and no place is
        // reserved while the user chooses.
        if (type == VLR_VIDEO_SOURCE_IMAGE) return chooseImageSource(at, false);
        if (auto kind = Kinds.find(type); kind != Kinds.end()) {
            const EditorPoint placed = dropPosition(at);
            placeAndFinish(kind->second, placed, false, droppedAt(placed));
        }
        return;
    }
    if (drop->kind != "shader") return;

    // A node under the pointer takes precedence over a cable. If the model no longer has that
    // node, the drop falls through to the cable and then to the empty canvas.
    if (targetNodeId)
        if (const NodeModel* target = graph_.findNode(*targetNodeId)) {
            // The id is copied because the completion runs later, when target may point into a
            // list that has been replaced.
            const std::string targetId = target->id;
            // The new effect is wanted to the right of its target: for a node at (100, 80) that is
            // (400, 80), moved only if dropPosition finds that place unsuitable.
            const EditorPoint placed = dropPosition({target->position.x + DropOnNodeOffset, target->position.y});
            addShader(type, placed, false, droppedAt(placed, core_.whileAlive([this, targetId](Id id) {
                          if (id) graph_.makeConnection(targetId, *id, 0, 0);
                      })));
            return;
        }
    if (targetCableId) {
        const auto& cables = *graph_.connections;
        auto cable = std::find_if(cables.begin(), cables.end(),
                                  [&](const ConnectionModel& c) { return c.id == *targetCableId; });
        // If the cable has gone from the model, the effect is added unconnected below instead of
        // being lost.
        if (cable != cables.end()) {
            return insertShaderIntoConnection(type, *cable, dropPosition(at));
        }
    }
    const EditorPoint placed = dropPosition(at);
    addShader(type, placed, false, droppedAt(placed));
}

void EditorCanvas::insertShaderIntoConnection(int64_t shaderType, const ConnectionModel& cable, EditorPoint position) {
    plannedAnchor_ = position;
    // Both lambdas copy the cable. The parameter refers to an entry of the graph's list, which can
    // change before they run.
    core_.run<Id>(
        // One engine step: no frame is drawn with the cable gone and the new one not made yet.
        [=](VeloranEngine& e) {
            return e.insertShaderIntoConnection(shaderType, cable.id, float(position.x), float(position.y));
        },
        [=, this](Id id) {
            if (!id) {
                // As in placeAndFinish: the anchor goes back only if no later add has moved it on.
                if (plannedAnchor_ == position) plannedAnchor_ = lastAddedNodePosition.get();
                return;
            }
            lastAddedNodePosition.set(position);
            stage_.advancePreviewAfterConnect(cable.startNodeId, *id, cable.outputSlot);
            core_.syncFromEngine();
        });
}

void EditorCanvas::loadStrand(const std::string& strandId, EditorPoint position, bool keepStoredPositions) {
    // Where they were stored may be anywhere: the view is fitted to them once the model has them.
    // Placed at a point, they land in view where they were dropped.
    core_.run<std::vector<std::string>>(
        [=](VeloranEngine& e) {
            auto ids = e.loadStrand(strandId);
            // An empty list means nothing was loaded; otherwise the nodes stay at the positions
            // stored with the strand.
            if (keepStoredPositions || ids.empty()) return ids;
            // The strand's top-left corner lands on the position; its layout is kept.
            const std::set<std::string> added(ids.begin(), ids.end());
            // Effects and sources come from separate engine lists, so both are searched for the
            // new ids before the corner can be known.
            std::vector<std::pair<std::string, EditorPoint>> placed;
            for (const auto& s : e.getShaders())
                if (added.count(s.id)) placed.push_back({s.id, {s.posX, s.posY}});
            for (const auto& s : e.getVideoSources())
                if (added.count(s.id)) placed.push_back({s.id, {s.posX, s.posY}});
            if (placed.empty()) return ids;
            double minX = std::numeric_limits<double>::infinity(), minY = minX;
            for (const auto& [id, p] : placed) {
                minX = std::min(minX, p.x);
                minY = std::min(minY, p.y);
            }
            // Every node shifts by the same amount. Nodes at (100, 50) and (300, 20) have the
            // corner (100, 20); dropped at (10, 10) they land at (10, 40) and (210, 10).
            for (const auto& [id, p] : placed)
                e.setConnectablePosition(id, float(p.x + position.x - minX), float(p.y + position.y - minY));
            return ids;
        },
        [this, keepStoredPositions](std::vector<std::string> ids) {
            if (!keepStoredPositions || ids.empty()) return core_.syncFromEngine();
            // The fit is requested only once the read is applied. Earlier, zoomToFit would find
            // none of these ids and fit the whole graph.
            core_.syncFromEngine([this, ids = std::move(ids)] { requestZoomToFit(ids); });
        });
}

// ---------------------------------------------------------------------------------------------
// Files dropped on the window

namespace editor {

// Judges by the extension alone, in any letter case: "Clip.MP4" is a movie. A name without an
// extension looks up an empty string, finds nothing and gives other.
DroppedFileKind droppedFileKind(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    static const std::unordered_map<std::string, DroppedFileKind> Kinds = {
        {"mp4", DroppedFileKind::movie}, {"mov", DroppedFileKind::movie}, {"avi", DroppedFileKind::movie},
        {"mkv", DroppedFileKind::movie}, {"flv", DroppedFileKind::movie}, {"wmv", DroppedFileKind::movie},
        {"png", DroppedFileKind::image}, {"jpg", DroppedFileKind::image}, {"jpeg", DroppedFileKind::image},
        {"gif", DroppedFileKind::image},
    };
    const auto kind = Kinds.find(extension);
    return kind == Kinds.end() ? DroppedFileKind::other : kind->second;
}

// Turns a user's strand name into a file name without its extension. "../a/b" becomes ".._a_b" and
// then "_a_b", so the result cannot lead out of the folder or be a hidden file.
std::string strandFileStem(const std::string& name) {
    // Counted in bytes, as file systems commonly limit names to 255 of them. The remainder leaves
    // room for a number such as " 9999" and for ".json".
    constexpr size_t MaxBytes = 200;
    std::string stem;
    // Bytes from 0x80 up pass unchanged, which keeps the UTF-8 characters whole.
    for (unsigned char c : name) stem += (c < 0x20 || c == 0x7F || c == '/') ? '_' : char(c);
    const size_t firstKept = stem.find_first_not_of('.');
    // A name made of dots alone loses everything and ends as "Strand" below.
    stem.erase(0, firstKept == std::string::npos ? stem.size() : firstKept);
    if (stem.size() > MaxBytes) {
        // stem[cut] is the first byte to be dropped, and it exists because the stem is longer than
        // MaxBytes. If a three-byte character starts at byte 199, byte 200 is a continuation, so
        // cut steps back to 199 and the whole character goes.
        size_t cut = MaxBytes;
        // Back to the first byte of a character.
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
        stem.resize(cut);
    }
    return stem.empty() ? "Strand" : stem;
}

}  // namespace editor

// Only the first of several files is taken. Without a known pointer position there is no place to
// put it, and the drop is ignored.
void EditorCanvas::dropFiles(const std::vector<std::string>& paths) {
    if (paths.empty() || !pointerPosition.get()) return;
    handleFileDrop(paths.front(), **pointerPosition);
}

void EditorCanvas::handleFileDrop(const std::string& path, EditorPoint dropPoint) {
    const auto kind = editor::droppedFileKind(path);
    // An unknown kind is passed over silently; the toast is kept for files that looked usable and
    // failed.
    if (kind == editor::DroppedFileKind::other) return;
    // The window's drops give file URLs as absolute paths and any other line as it stands: a web
    // link or a bare name names no file here. Only a regular file: a pipe or a device with a
    // movie's name would hold its reader for ever. A file that holds nothing the source could
    // show is refused by the engine.
    const AddCompletion told = core_.whileAlive([this, path](std::optional<std::string> id) {
        if (!id) panels_.showToast(EditorPanels::fileFailureMessage("Could not read", path));
    });
    // With an error code the check reports a missing or unreachable path as false instead of
    // throwing.
    std::error_code error;
    if (!std::filesystem::path(path).is_absolute() || !std::filesystem::is_regular_file(path, error)) {
        told(std::nullopt);
        return;
    }
    // Chosen after the checks, so a refused file never holds a place on the canvas.
    const EditorPoint at = dropPosition(viewToCanvas(dropPoint));
    if (kind == editor::DroppedFileKind::movie)
        addFileSource(path, at, false, droppedAt(at, told));
    else
        addImageSource(path, at, false, droppedAt(at, told));
}

// ---------------------------------------------------------------------------------------------
// The canvas's menu

void EditorCanvas::shaderFilePath(const std::string& nodeId, std::function<void(std::optional<std::string>)> done) {
    core_.run<Id>([nodeId](VeloranEngine& e) { return e.getShaderOriginalSource(nodeId); },
                  [done = std::move(done)](Id path) {
                      if (done) done(std::move(path));
                  });
}

// Saves under the first free name in the strands folder. The completion gets the result on the
// early returns too: path is assigned only after the engine's save succeeded, while name may
// already be set when it failed.
void EditorCanvas::saveStrandOfNode(const std::string& nodeId, const std::string& name,
                                    std::function<void(StrandSaved)> done) {
    // Shared by the two lambdas: the job fills it in and the completion reads it afterwards.
    auto saved = std::make_shared<StrandSaved>();
    core_.run(
        [nodeId, name, saved](VeloranEngine& e) {
            namespace fs = std::filesystem;
            const auto folder = e.getStrandsDirectory();
            std::error_code error;
            if (!folder || !fs::is_directory(*folder, error)) return;
            // The first free name is taken by creating its file: no other save can take it too.
            const std::string stem = editor::strandFileStem(name);
            std::optional<fs::path> reserved;
            // The first try is the plain stem, then "Strand 2", "Strand 3" and so on up to 9999;
            // after that the save gives up.
            for (int k = 1; k < 10000 && !reserved; ++k) {
                const std::string candidate = k == 1 ? stem : stem + " " + std::to_string(k);
                const fs::path path = *folder / (candidate + ".json");
                // O_EXCL makes the check and the creation one step: the open fails with EEXIST
                // when the name is taken, even by a symbolic link.
                const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
                if (fd >= 0) {
                    ::close(fd);
                    reserved = path;
                    saved->name = candidate;
                } else if (errno != EEXIST) {
                    // Another error, such as a folder that cannot be written, would most likely
                    // meet the next number as well, so trying on is pointless.
                    return;
                }
            }
            if (!reserved) return;
            // The engine writes to the path of the empty file just created. If it fails, that file
            // is removed, so no empty strand is left in the folder and the name is free again.
            if (e.saveStrandFromNode(nodeId, reserved->string(), saved->name))
                saved->path = reserved->string();
            else
                fs::remove(*reserved, error);
        },
        [saved, done = std::move(done)] {
            if (done) done(*saved);
        });
}
