#pragma once
// Stage mode's side of the editor model: the channel strips in their remembered order, solo,
// bypass and the stage's output, and the preview windows that follow the graph as it changes.
// Part of the editor model (EditorCore.h).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/client/EditorCore.h"
#include "app/client/Published.h"

class EditorGraph;
class EditorBrowsers;

class EditorStage {
public:
    // The strips are the graph's nodes; entering stage mode hides the browsers' sidebar, and
    // leaving it shows it again as it was.
    EditorStage(EditorCore& core, EditorGraph& graph, EditorBrowsers& browsers)
        : core_(core), graph_(graph), browsers_(browsers) {}

    Published<bool> stageModeEnabled{false};
    Published<std::optional<std::string>> soloedNodeId;
    Published<std::optional<std::string>> pinnedOutputId;
    Published<bool> stageShowAllParams{true};
    Published<std::vector<ChainStrip>, Notify::always> orderedChainStrips;
    Published<std::optional<std::vector<std::string>>> stageStripOrder;
    Published<std::set<std::string>> openPreviewWindowIds;
    Published<EditorTimer> stageRefreshTimer;

    // The parameters the stage shows, in strip order (favourites only unless all are shown).
    std::vector<ParameterInfo> stageParameters() const;
    // Rebuilds the strips from the parameters last read, and reads them again on the worker.
    void rebuildChainStrips();
    // Stage mode was entered and its strips wait for the first read of their parameters.
    bool stripsPending() const { return stripsPending_; }
    void moveStrip(const std::vector<size_t>& fromPositions, size_t destination);
    void resetStripOrder();
    void toggleStageMode();
    void enterStageMode();
    void exitStageMode();
    void startStageRefreshTimer();
    void toggleSolo(const std::string& nodeId);
    void toggleBypass(const std::string& nodeId);
    std::optional<std::string> effectiveOutputId() const;

    // ---- Preview windows
    void openPreviewWindow(const std::string& nodeId);
    void closePreviewWindow(const std::string& nodeId);
    void refreshOpenPreviewWindowIds();
    // Moves a node's window to the node its output now feeds (after a connection from output 0).
    void advancePreviewAfterConnect(const std::string& startId, const std::string& endId, int64_t outputSlot);
    // Hands a window of a node being deleted over to the node upstream (also at a fade of 0); true
    // when the window fades over and the node is to be removed once the fade is done. A window
    // that does not follow the graph (auto-advance off), or cannot (the node upstream has one
    // already), closes with its node.
    bool handOffPreviewWindow(const std::string& id, const std::set<std::string>& beingDeleted);
    void scheduleDeferredRemoval(const std::vector<std::string>& ids);

    // ---- Recordings of a node's picture into a movie file
    // Starts recording the node as H.264 at 60 frames per second into the file; `done` gets the
    // recording's id, or none with the reason (also when the engine no longer runs).
    using RecordingStarted = std::function<void(std::optional<std::string> recordingId, std::string error)>;
    void startRecording(const std::string& nodeId, const std::string& path, RecordingStarted done);
    // Records another node from now on (a window that moved along the graph).
    void setRecordingNode(const std::string& recordingId, const std::string& nodeId, EditorDone done = {});
    // Finishes the file; `done` runs once with whether the movie is complete, why not and the
    // frames it left out, even after the model is gone (the file is finished all the same).
    void stopRecording(const std::string& recordingId,
                       std::function<void(bool ok, std::string error, uint64_t droppedFrames)> done);
    bool isRecording(const std::string& recordingId) const;  // direct

    // The engine's tempo now (direct), for the stage's tempo display.
    float stageTempo() const;
    // The engine's output size (direct): 1280 x 720 by default.
    std::pair<float, float> outputResolution() const;
    // The size of the node's shared picture (direct); 0 x 0 while it has none.
    std::pair<int64_t, int64_t> pictureSize(const std::string& nodeId) const;

    // "outputWindowFadeDuration": a stored number in 0..10, else 0.3 s.
    static double outputWindowFadeDuration();
    // "autoAdvanceOutputWindow": only a stored false turns it off.
    static bool autoAdvanceOutputWindow();

    // ---- For the sync and at quit (NodeEditorViewModel)
    using ParameterLists = std::unordered_map<std::string, std::vector<ParameterInfo>>;
    // Rebuilds the strips from these parameters, which become the ones last read.
    void applyStrips(const ParameterLists& parameters);
    // Stops the timers of the removals still waiting.
    void cancelDeferredRemovals();

private:
    void readStripParameters();
    EditorCore& core_;
    EditorGraph& graph_;
    EditorBrowsers& browsers_;
    bool stripReadPending_ = false;
    bool stripsPending_ = false;
    ParameterLists stripParameters_;
    std::vector<EditorTimer> deferredRemovals_;
};
