#pragma once
// NodeEditorViewModel: the editor's one observable state. Every editor view reads its published
// properties to draw and calls its operations to act; the engine's graph is mirrored here and
// read again after every change.
//
// Threads. Everything here runs on the main thread. An operation that changes the engine runs its
// engine steps as one job of the gateway's worker, in order, and its own state steps in the job's
// completion. A sync reads the engine on the worker and applies what it read on the main thread;
// requests made while a read waits to start join that read. A read that finds the selection or
// the nodes changed locally meanwhile is not applied: the inspector drops a read made for another
// selection, and a sync read made before a local move or flag change reads again.
//
// The model is made with create() and held by a shared pointer; handlers, timers and completions
// hold it weakly and do nothing once it is gone.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "app/client/EditorModels.h"
#include "app/client/Mirrors.h"
#include "app/client/Published.h"

class VeloranEngine;
struct ScreenshotResult;
namespace ui {
class Timer;
class FileDialog;
}

// A point in view points or canvas units.
using EditorPoint = CanvasPoint;

// What one sync read of the engine found; applied on the main thread.
struct EngineGraphSnapshot {
    bool read = false;  // false: the job did not run (the engine stopped)
    std::vector<NodeModel> nodes;
    std::vector<ConnectionModel> connections;
    bool audioEnabled = false;
    // The inspector's reads for the one node selected when the read was asked for.
    std::optional<std::string> inspectedId;
    std::vector<ParameterInfo> parameters;
    std::optional<FileSourceState> fileSourceState;
    std::optional<TextSourceState> textSourceState;
    std::optional<IconSourceState> iconSourceState;
    // In stage mode, the parameters of every node.
    std::optional<std::unordered_map<std::string, std::vector<ParameterInfo>>> stageParameters;
};

class NodeEditorViewModel : public std::enable_shared_from_this<NodeEditorViewModel> {
public:
    enum class BrowserMode { add, swap };
    enum class SidebarTab { shaders, sources, oscillators, library, strands };
    enum class StrandViewMode { local, community };
    enum class CommunitySortOrder { newest, popular, mostViewed, topRated };
    static constexpr std::array allCommunitySortOrders = {CommunitySortOrder::newest, CommunitySortOrder::popular,
                                                          CommunitySortOrder::mostViewed,
                                                          CommunitySortOrder::topRated};
    static std::string rawValue(CommunitySortOrder order);
    static std::optional<CommunitySortOrder> sortOrderFromRawValue(const std::string& rawValue);

    struct ShareSuccess {
        std::string slug;
    };
    struct ShareError {
        std::string message;
    };
    using ShareResult = std::variant<ShareSuccess, ShareError>;

    using TimerHandle = std::shared_ptr<ui::Timer>;

    // Makes the state with its initial values and reads the user defaults.
    static std::shared_ptr<NodeEditorViewModel> create();
    ~NodeEditorViewModel();
    NodeEditorViewModel(const NodeEditorViewModel&) = delete;
    NodeEditorViewModel& operator=(const NodeEditorViewModel&) = delete;

    VeloranEngine& engine;

    // ---- Graph mirror
    Published<std::vector<NodeModel>> nodes;
    Published<std::vector<ConnectionModel>> connections;
    Published<std::set<std::string>> sharingTextureIds;

    // ---- Canvas
    Published<EditorPoint> canvasOffset;
    Published<double> canvasScale{1.0};
    Published<std::unordered_map<PinKey, EditorPoint>> pinPositions;
    Published<bool> needsInitialZoomToFit{false};
    Published<std::optional<EditorPoint>> lastAddedNodePosition;
    Published<std::unordered_map<std::string, EditorPoint>> multiDragStartPositions;

    // ---- Selection and cable dragging
    Published<std::set<std::string>> selectedNodeIds;
    Published<std::optional<std::string>> selectedConnectionId;
    Published<std::optional<std::string>> selectedParameterId;
    Published<std::optional<DragConnectionState>, Notify::always> dragConnection;
    Published<std::optional<PinKey>> dragSnapPinKey;
    Published<std::unordered_set<PinKey>> dragValidPinKeys;

    // ---- Dropping onto the canvas
    Published<bool> isDropTargetActive{false};
    Published<std::optional<std::string>> dropHoverNodeId;
    Published<std::optional<std::string>> dropHoverCableId;
    Published<std::optional<EditorPoint>> dropCableInsertionPoint;

    // ---- Browsers, sidebar and panels
    Published<bool> showShaderBrowser{false};
    Published<bool> showSourceBrowser{false};
    Published<BrowserMode> browserMode{BrowserMode::add};
    Published<std::optional<std::string>> swapTargetNodeId;
    Published<EditorPoint> browserPosition;
    Published<bool> showSidebar{true};
    Published<SidebarTab> sidebarActiveTab{SidebarTab::sources};
    Published<double> sidebarWidth{240};
    Published<std::optional<bool>> savedSidebarState;
    Published<double> inspectorWidth{350};
    Published<bool> actionBarExpanded{true};
    Published<bool> showAudioPanel{false};
    Published<bool> isAudioActive{false};
    Published<double> audioPanelHeight{250};

    // ---- Inspector
    Published<std::vector<ParameterInfo>> inspectorParameters;
    Published<std::optional<FileSourceState>, Notify::always> fileSourceState;
    Published<std::optional<TextSourceState>> textSourceState;
    Published<std::optional<IconSourceState>, Notify::always> iconSourceState;
    Published<std::optional<ShaderCodeEditorTarget>> shaderCodeEditorTarget;

    // ---- Stage mode
    Published<bool> stageModeEnabled{false};
    Published<std::optional<std::string>> soloedNodeId;
    Published<std::optional<std::string>> pinnedOutputId;
    Published<bool> stageShowAllParams{true};
    Published<std::vector<ChainStrip>, Notify::always> orderedChainStrips;
    Published<std::optional<std::vector<std::string>>> stageStripOrder;
    Published<std::set<std::string>> openPreviewWindowIds;
    Published<TimerHandle> stageRefreshTimer;

    // ---- Strands, library and community
    Published<std::vector<StrandInfo>> strandsList;
    Published<std::vector<StrandInfo>> templateStrandsList;
    Published<std::vector<LibraryFileInfo>> libraryFiles;
    Published<bool> libraryLoading{false};
    Published<TimerHandle> downloadPollTimer;
    Published<TimerHandle> nodeDownloadPollTimer;
    Published<std::vector<SharedStrandInfo>> communityStrands;
    Published<int64_t> communityPage{1};
    Published<int64_t> communityTotalPages{1};
    Published<bool> communityLoading{false};
    Published<CommunitySortOrder> communitySortOrder{CommunitySortOrder::newest};
    Published<StrandViewMode> strandViewMode{StrandViewMode::local};
    Published<std::optional<std::string>> shareNodeId;
    Published<bool> showShareSheet{false};
    Published<bool> shareInProgress{false};
    Published<std::optional<ShareResult>, Notify::always> shareResult;

    // ---- Workspace, welcome and help
    Published<std::optional<std::string>> currentWorkspacePath;
    Published<std::optional<std::string>> currentWorkspaceName;
    const Published<bool>& welcomeScreenEnabled() const { return welcomeScreenEnabled_; }
    // Stores the switch and writes it under "veloran_welcome_enabled", equal or not.
    void setWelcomeScreenEnabled(bool enabled);
    Published<bool> showWelcomeScreen{false};
    Published<bool> helpEnabled{false};
    Published<std::optional<std::string>> toastMessage;
    // Shows the message as the toast and takes it away after `seconds`, unless another message
    // has taken its place by then.
    void showToast(const std::string& message, double seconds = 3.0);

    // ---- State operations
    // The parameters the stage shows, in strip order (favourites only unless all are shown).
    std::vector<ParameterInfo> stageParameters() const;
    void toggleAudioPanel();

    // ---- Set-up and sync
    // Connects the state to the running engine: event handlers, workspace identity, first sync,
    // template strands, the audio flag and a zoom to fit for a restored graph.
    void setup();
    // Reads the engine's graph on the worker and applies it here (joining a read that has not
    // started yet); `then` runs after the read is applied.
    using AfterSync = std::function<void(NodeEditorViewModel&)>;
    void syncFromEngine(AfterSync then = {});
    // Applies one read; what the sync's completion runs (public for the benchmark).
    void applySnapshot(EngineGraphSnapshot snapshot);
    // Reads the graph as a sync does, on the calling thread (the worker, or a benchmark).
    static EngineGraphSnapshot readSnapshot(VeloranEngine& engine, const std::optional<std::string>& inspectedId,
                                            bool withStageParameters);
    void refreshTemplateStrands();
    void refreshInspector();

    // Operations in flight: jobs submitted and reads not applied yet (tests pump until 0).
    int pendingWork() const { return pending_; }
    bool isIdle() const { return pending_ == 0; }

    // ---- Stage mode
    void rebuildChainStrips();
    void moveStrip(const std::vector<size_t>& fromPositions, size_t destination);
    void resetStripOrder();
    void toggleStageMode();
    void enterStageMode();
    void exitStageMode();
    void startStageRefreshTimer();
    void toggleSolo(const std::string& nodeId);
    void toggleBypass(const std::string& nodeId);
    std::optional<std::string> effectiveOutputId() const;

    // ---- Selection, moving and deletion
    std::optional<std::string> selectedNodeId() const;
    void selectNode(const std::string& id);
    void toggleNodeSelection(const std::string& id);
    void selectConnection(const std::string& id);
    void clearSelection();
    void selectAll();
    void moveNodeLocally(const std::string& id, double x, double y);
    void moveNode(const std::string& id, double x, double y);
    void beginSelectionMove();
    void dragSelection(double dx, double dy);
    void commitSelectionMove();
    void toggleNodeActive(const std::string& id);
    void deleteSelected();
    void deleteNode(const std::string& id);
    bool handOffPreviewWindow(const std::string& id, const std::set<std::string>& beingDeleted);
    void scheduleDeferredRemoval(const std::vector<std::string>& ids);

    // ---- Connections and cable dragging
    void makeConnection(const std::string& startId, const std::string& endId, int64_t outputSlot, int64_t inputSlot);
    void removeConnection(const std::string& connectionId);
    std::vector<ConnectionModel> connectionsForNode(const std::string& nodeId) const;
    std::string otherNodeName(const ConnectionModel& cable, const std::string& nodeId) const;
    void advancePreviewAfterConnect(const std::string& startId, const std::string& endId, int64_t outputSlot);
    std::vector<NodeModel> auxChainNodes(const std::string& feedbackId) const;
    std::optional<ConnectionModel> auxChainIncomingConnection(const std::string& feedbackId,
                                                             const std::string& nodeId) const;
    void updateDragConnection(EditorPoint pointer);
    std::optional<PinKey> nearestPin(const std::optional<std::string>& skipNodeId, bool skipInputs, bool skipOutputs,
                                     EditorPoint point) const;
    void clearDragTargets();

    // ---- Adding nodes. Completions get the new id (absent: the engine made nothing).
    using AddCompletion = std::function<void(std::optional<std::string>)>;
    EditorPoint viewToCanvas(EditorPoint view) const;
    void addShader(int64_t shaderType, EditorPoint position, bool automatic, AddCompletion done = {});
    void addShaderSource(int64_t sourceType, EditorPoint position, bool automatic, AddCompletion done = {});
    void addFileSource(const std::string& path, EditorPoint position, bool automatic, AddCompletion done = {});
    void addImageSource(const std::string& path, EditorPoint position, bool automatic, AddCompletion done = {});
    // Presents the image chooser (drawn by the editor's view through imageChooser()).
    void chooseImageSource(EditorPoint position, bool automatic);
    static ui::FileDialog& imageChooser();
    void addLibrarySource(const std::string& libraryFileId, EditorPoint position, bool automatic);
    void handleDrop(const std::string& payload, const std::optional<std::string>& targetNodeId,
                    const std::optional<std::string>& targetCableId, EditorPoint dropPoint);
    void insertShaderIntoConnection(int64_t shaderType, const ConnectionModel& cable, EditorPoint position);
    void loadStrand(const std::string& strandId, EditorPoint position, bool keepStoredPositions);
    void openSharedStrand(const std::string& slug);
    // The fetched strand's document (ok), or the error's description.
    void sharedStrandArrived(bool ok, const std::string& jsonOrError);

    // ---- Blend, swap, copy and paste, undo, zoom to fit
    void blendSelected();
    void blendNodes(const std::string& firstId, const std::string& secondId);
    void replaceShader(const std::string& nodeId, int64_t shaderType);
    void replaceVideoSource(const std::string& nodeId, int64_t sourceType);
    void copySelected();
    void pasteNodes();
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    void zoomToFit(double viewWidth, double viewHeight);

    // ---- Workspaces and the screenshot. Completions tell whether the engine succeeded.
    using Done = std::function<void(bool)>;
    void newWorkspace(Done done = {});
    // On failure the current workspace, the recent list and the graph's shares stay as they were
    // and the graph is read again.
    void loadWorkspace(const std::string& path, Done done = {});
    void saveWorkspace(Done done = {});
    void saveWorkspaceAs(const std::string& path, Done done = {});
    bool hasCurrentWorkspace() const { return currentWorkspacePath->has_value(); }
    void takeScreenshot();
    // The completion for a screenshot asked of the editor: a save that failed is shown as a toast
    // (the user would otherwise believe the picture was kept); other outcomes show nothing.
    std::function<void(const ScreenshotResult&)> screenshotFeedback();

    // ---- Strands, library and community
    void refreshStrands();
    void deleteStrand(const std::string& strandId);
    void renameStrand(const std::string& strandId, const std::string& newName);
    void refreshLibrary();
    void reloadLibraryFiles();
    void startDownloadPolling();
    void stopDownloadPolling();
    void loadCommunityPage(int64_t page);
    std::vector<SharedStrandInfo> sortedCommunityStrands() const;
    void voteOnStrand(const std::string& slug, const std::string& vote);
    void shareStrand(const std::string& nodeId, const std::string& title, const std::string& description,
                     const std::string& author, std::optional<std::vector<uint8_t>> previewPng);
    static std::string voterId();

    // ---- Welcome screen, preview windows and clean-up
    void dismissWelcomeScreen();
    void openPreviewWindow(const std::string& nodeId);
    void closePreviewWindow(const std::string& nodeId);
    // Stops every timer and the work still pending, stops sharing every node's output and
    // releases the cached textures; call before the engine stops.
    void cleanupOnQuit();

    // "outputWindowFadeDuration": a stored number in 0..10, else 0.3 s.
    static double outputWindowFadeDuration();
    // "autoAdvanceOutputWindow": only a stored false turns it off.
    static bool autoAdvanceOutputWindow();

private:
    NodeEditorViewModel();
    void readDefaults();

    // Submits a job of engine steps; `then` runs its state steps on the main thread while the
    // model lives (and the model is not cleaned up).
    template <class R>
    void run(std::function<R(VeloranEngine&)> steps, std::function<void(NodeEditorViewModel&, R)> then);
    void run(std::function<void(VeloranEngine&)> steps, std::function<void(NodeEditorViewModel&)> then);
    std::weak_ptr<NodeEditorViewModel> weak() { return weak_from_this(); }

    // Shared steps.
    void stopSharing(const std::vector<std::string>& ids);  // state steps after the engine's unregister
    void placeAndFinish(std::function<std::optional<std::string>(VeloranEngine&)> create, EditorPoint position,
                        bool automatic, AddCompletion done);
    EditorPoint automaticPosition();
    void swapNode(const std::string& nodeId, std::function<std::optional<std::string>(VeloranEngine&)> replace);
    void noteLocalEdit() { ++localEdits_; }
    const NodeModel* findNode(const std::string& id) const;
    // Changes the first node with the id in place (observers hear of it); false when none has it.
    template <class Change>
    bool editNode(const std::string& id, Change&& change);
    static void readInspector(VeloranEngine& e, const std::optional<std::string>& id, EngineGraphSnapshot& s);
    void applyInspector(const EngineGraphSnapshot& read);
    void clearInspector();
    void refreshOpenPreviewWindowIds();
    void updateDownloadWatch();
    TimerHandle scheduleTimer(double interval, std::function<void(NodeEditorViewModel&)> tick);
    static void cancelTimer(Published<TimerHandle>& timer);
    using ParameterLists = std::unordered_map<std::string, std::vector<ParameterInfo>>;
    void applyStrips(const ParameterLists& parameters);
    bool stripReadPending_ = false;

    Published<bool> welcomeScreenEnabled_{true};

    int pending_ = 0;
    bool cleanedUp_ = false;
    uint64_t localEdits_ = 0;
    // Set at clean-up: jobs not yet run skip their engine steps.
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
    // The sync read waiting to start, which later requests join.
    struct SyncRead;
    std::shared_ptr<SyncRead> waitingSync_;
    // The newest planned automatic position, ahead of the adds still in flight.
    std::optional<EditorPoint> plannedAnchor_;
    // The newest feed request and the votes in flight per slug.
    uint64_t feedRequest_ = 0;
    struct PendingVote {
        uint64_t latest;
        int64_t upvotes, downvotes, score;
        std::optional<std::string> userVote;
    };
    std::unordered_map<std::string, PendingVote> voteRequest_;
    uint64_t lastVote_ = 0;
    std::vector<TimerHandle> deferredRemovals_;
};

template <class Change>
bool NodeEditorViewModel::editNode(const std::string& id, Change&& change) {
    for (size_t i = 0; i < nodes->size(); ++i)
        if ((*nodes)[i].id == id) {
            nodes.modify([&](std::vector<NodeModel>& list) { change(list[i]); });
            return true;
        }
    return false;
}
