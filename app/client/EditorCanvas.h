#pragma once
// The canvas's side of the editor model: pan and zoom, where each pin is, the cable being dragged,
// what a drop would land on, moving the selection, and nodes added where the user points (drops,
// the browsers' tiles, inserted into a cable, strands). Part of the editor model (EditorCore.h).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/client/EditorCore.h"
#include "app/client/Published.h"

class VeloranEngine;
class EditorGraph;
class EditorStage;
class EditorCommunity;
class EditorPanels;

class EditorCanvas {
public:
    // The graph holds the nodes it places; the stage's windows follow a node inserted into a cable;
    // a dropped shared strand opens through the community; a file that cannot be read is told in
    // the panels' toast.
    EditorCanvas(EditorCore& core, EditorGraph& graph, EditorStage& stage, EditorCommunity& community,
                 EditorPanels& panels)
        : core_(core), graph_(graph), stage_(stage), community_(community), panels_(panels) {}

    Published<EditorPoint> canvasOffset;
    Published<double> canvasScale{1.0};
    Published<std::unordered_map<PinKey, EditorPoint>> pinPositions;
    Published<bool> needsInitialZoomToFit{false};
    Published<std::optional<EditorPoint>> lastAddedNodePosition;
    Published<std::unordered_map<std::string, EditorPoint>> multiDragStartPositions;

    // ---- The cable being dragged
    Published<std::optional<DragConnectionState>, Notify::always> dragConnection;
    Published<std::optional<PinKey>> dragSnapPinKey;
    Published<std::unordered_set<PinKey>> dragValidPinKeys;

    // ---- Dropping onto the canvas
    Published<bool> isDropTargetActive{false};
    Published<std::optional<std::string>> dropHoverNodeId;
    Published<std::optional<std::string>> dropHoverCableId;
    Published<std::optional<EditorPoint>> dropCableInsertionPoint;

    // The pointer's last place over the canvas (view points), where files dropped on the window
    // land; none while it is elsewhere.
    Published<std::optional<EditorPoint>> pointerPosition;
    // The size of the canvas as last drawn (view points; none before): what of it can be seen.
    Published<std::optional<EditorPoint>> viewSize;

    EditorPoint viewToCanvas(EditorPoint view) const;
    // Scale and offset that show the named nodes (every node when none is named, or none of them
    // is in the graph) whole in a view of that size.
    void zoomToFit(double viewWidth, double viewHeight, const std::vector<std::string>& only = {});
    // Asks the canvas for a fit of those nodes (none: every node) once it has a size to fit into
    // (needsInitialZoomToFit); the canvas takes the request with takeFitRequest.
    void requestZoomToFit(std::vector<std::string> only = {});
    std::vector<std::string> takeFitRequest();

    // ---- Moving: here only, or the selection as one drag (begin, move by, commit to the engine)
    void moveNodeLocally(const std::string& id, double x, double y);
    void beginSelectionMove();
    void dragSelection(double dx, double dy);
    void commitSelectionMove();
    // Puts the selection back where the drag began (a drag too short to count) and forgets it.
    void cancelSelectionMove();

    // ---- Cable dragging
    void updateDragConnection(EditorPoint pointer);
    std::optional<PinKey> nearestPin(const std::optional<std::string>& skipNodeId, bool skipInputs, bool skipOutputs,
                                     EditorPoint point) const;
    void clearDragTargets();

    // ---- Adding nodes at a canvas position, or below the last added one (`automatic`).
    // Completions get the new id (absent: the engine made nothing).
    using AddCompletion = std::function<void(std::optional<std::string>)>;
    void addShader(int64_t shaderType, EditorPoint position, bool automatic, AddCompletion done = {});
    void addShaderSource(int64_t sourceType, EditorPoint position, bool automatic, AddCompletion done = {});
    void addFileSource(const std::string& path, EditorPoint position, bool automatic, AddCompletion done = {});
    void addImageSource(const std::string& path, EditorPoint position, bool automatic, AddCompletion done = {});
    // An image source waits for its file: the canvas's view asks the user for one while the request
    // stands and answers it with the file chosen, or with none when the user cancels (nothing is
    // added then). A new request replaces one not answered yet.
    struct ImageFileRequest {
        EditorPoint position;
        bool automatic = false;
        bool operator==(const ImageFileRequest&) const = default;
    };
    Published<std::optional<ImageFileRequest>> imageFileRequest;
    void chooseImageSource(EditorPoint position, bool automatic);
    void answerImageFileRequest(const std::optional<std::string>& path);
    void addLibrarySource(const std::string& libraryFileId, EditorPoint position, bool automatic,
                          AddCompletion done = {});
    // A dragged payload dropped at a point of the view, onto a node or a cable or neither.
    void handleDrop(const std::string& payload, const std::optional<std::string>& targetNodeId,
                    const std::optional<std::string>& targetCableId, EditorPoint dropPoint);
    void insertShaderIntoConnection(int64_t shaderType, const ConnectionModel& cable, EditorPoint position);
    void loadStrand(const std::string& strandId, EditorPoint position, bool keepStoredPositions);
    // Files dropped on the window: the first, at the pointer's last place over the canvas (none
    // there: nothing). A movie or image named by an absolute path (a file URL) that is a regular
    // file and can be read becomes a source; one that cannot is told in a toast ("Could not
    // read ..."); a file of another kind is taken and adds nothing.
    void dropFiles(const std::vector<std::string>& paths);
    void handleFileDrop(const std::string& path, EditorPoint dropPoint);

    // ---- The canvas's menu
    // The fragment program file of an effect or generator node (absent for any other node).
    void shaderFilePath(const std::string& nodeId, std::function<void(std::optional<std::string>)> done);
    // Saves the strand through the node as a new file of the strands folder named after `name`
    // (made safe as a file name, the first free one taken). On failure nothing is left behind.
    struct StrandSaved {
        std::optional<std::string> path;  // none: not saved
        std::string name;
    };
    void saveStrandOfNode(const std::string& nodeId, const std::string& name, std::function<void(StrandSaved)> done);

    // Pans the canvas as little as it can so that a card at the position (canvas units) is in view.
    void bringIntoView(EditorPoint position);
    // The same once the canvas's layout rests (a panel moving in, such as the inspector a new
    // selection opens, narrows it): the canvas brings them into view as it draws while
    // `canvasLayoutRests` (the editor's frame says so each frame).
    void requestReveal(EditorPoint position);
    void bringRevealsIntoView();
    bool canvasLayoutRests = true;

    // Where a new node for the canvas point goes: a free place in view near it, clear of the
    // drops still in flight (see editor::freeCardPosition).
    EditorPoint dropPosition(EditorPoint wanted);
    // The completion of an add at such a position: the position counts as taken until the model
    // holds the new node; the new card is brought into view, then `done` runs.
    AddCompletion droppedAt(EditorPoint position, AddCompletion done = {});

private:
    EditorCore& core_;
    EditorGraph& graph_;
    EditorStage& stage_;
    EditorCommunity& community_;
    EditorPanels& panels_;

    EditorPoint automaticPosition();
    void forgetPlannedDrop(EditorPoint position);
    void placeAndFinish(std::function<std::optional<std::string>(VeloranEngine&)> create, EditorPoint position,
                        bool automatic, AddCompletion done);
    // The newest planned automatic position, ahead of the adds still in flight.
    std::optional<EditorPoint> plannedAnchor_;
    // The nodes the fit asked for shows (empty: every node).
    std::vector<std::string> fitRequest_;
    std::vector<EditorPoint> reveals_;
    // Dropped nodes not in the model yet (their add or the read after it in flight): the next
    // drop keeps clear of them.
    std::vector<EditorPoint> plannedDrops_;
};

namespace editor {

// What a file dropped on the canvas becomes, by its extension in any case.
enum class DroppedFileKind { movie, image, other };
DroppedFileKind droppedFileKind(const std::string& path);
// A strand's file name (without ".json") for a node's name: "/" and control characters become
// "_", leading dots go, at most 200 bytes (whole characters); "Strand" when nothing is left.
std::string strandFileStem(const std::string& name);

}  // namespace editor
