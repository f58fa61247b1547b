#pragma once
// NodeEditorViewModel: the editor's one observable state. Every editor view reads its published
// properties to draw and calls its operations to act; the engine's graph is mirrored here and
// read again after every change. The state and its operations are split into parts along the
// editor's seams (EditorPart.h lists them); a view includes the parts it uses.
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
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/client/EditorAudio.h"
#include "app/client/EditorBrowsers.h"
#include "app/client/EditorCanvas.h"
#include "app/client/EditorCommunity.h"
#include "app/client/EditorEdits.h"
#include "app/client/EditorGraph.h"
#include "app/client/EditorPanels.h"
#include "app/client/EditorStage.h"

class VeloranEngine;

// What one sync read of the engine found; applied on the main thread.
struct EngineGraphSnapshot {
    bool read = false;  // false: the job did not run (the engine stopped)
    std::vector<NodeModel> nodes;
    std::vector<ConnectionModel> connections;
    bool audioEnabled = false;
    // The inspector's reads for the one node selected when the read was asked for.
    std::optional<std::string> inspectedId;
    uint64_t inspectorSerial = 0;  // its number among the inspector's reads
    std::vector<ParameterInfo> parameters;
    std::optional<FileSourceState> fileSourceState;
    std::optional<TextSourceState> textSourceState;
    std::optional<IconSourceState> iconSourceState;
    bool shaderHasCustomSource = false;
    // In stage mode, the parameters of every node.
    std::optional<std::unordered_map<std::string, std::vector<ParameterInfo>>> stageParameters;
};

class NodeEditorViewModel : public std::enable_shared_from_this<NodeEditorViewModel>,
                            public EditorGraph,
                            public EditorCanvas,
                            public EditorStage,
                            public EditorBrowsers,
                            public EditorCommunity,
                            public EditorPanels,
                            public EditorEdits,
                            public EditorAudio {
public:
    using TimerHandle = EditorTimer;
    using Done = EditorDone;

    // Makes the state with its initial values and reads the user defaults.
    static std::shared_ptr<NodeEditorViewModel> create();
    ~NodeEditorViewModel();
    NodeEditorViewModel(const NodeEditorViewModel&) = delete;
    NodeEditorViewModel& operator=(const NodeEditorViewModel&) = delete;

    // Connects the state to the running engine: event handlers, workspace identity, first sync,
    // template strands, the audio flag and a zoom to fit for a restored graph.
    void setup();
    // Applies one read; what the sync's completion runs (public for the benchmark).
    void applySnapshot(EngineGraphSnapshot snapshot);
    // Reads the graph as a sync does, on the calling thread (the worker, or a benchmark).
    static EngineGraphSnapshot readSnapshot(VeloranEngine& engine, const std::optional<std::string>& inspectedId,
                                            bool withStageParameters);

    // Operations in flight: jobs submitted and reads not applied yet (tests pump until 0).
    int pendingWork() const { return pending_; }
    bool isIdle() const { return pending_ == 0; }
    // Edits sent to the engine so far, reads left out: tells a control that writes from one that reads.
    uint64_t editsSent() const { return editsSent_; }

    // Stops every timer and the work still pending, stops sharing every node's output and
    // releases the cached textures; call before the engine stops.
    void cleanupOnQuit();

private:
    friend class EditorGraph;
    friend class EditorCanvas;
    friend class EditorStage;
    friend class EditorBrowsers;
    friend class EditorCommunity;
    friend class EditorPanels;
    friend class EditorEdits;
    friend class EditorAudio;

    NodeEditorViewModel();
    void readDefaults();

    // The engine client: only the model's parts reach it, each call inside a job of the worker.
    VeloranEngine& engine;

    // Submits a job of engine steps (as background work: it waits while other jobs do); `then`
    // runs its state steps on the main thread while the model lives (and the model is not cleaned
    // up).
    template <class R>
    void run(std::function<R(VeloranEngine&)> steps, std::function<void(NodeEditorViewModel&, R)> then,
             bool background = false);
    void run(std::function<void(VeloranEngine&)> steps, std::function<void(NodeEditorViewModel&)> then);
    // An edit of the engine: one job whose completion tells whether it ran.
    void edit(std::function<void(VeloranEngine&)> step, EditorDone done);
    std::weak_ptr<NodeEditorViewModel> weak() { return weak_from_this(); }
    EditorTimer scheduleTimer(double interval, std::function<void(NodeEditorViewModel&)> tick);
    static void cancelTimer(Published<EditorTimer>& timer);
    void noteLocalEdit() { ++localEdits_; }

    int pending_ = 0;
    uint64_t editsSent_ = 0;
    bool cleanedUp_ = false;
    uint64_t localEdits_ = 0;
    // Set at clean-up: jobs not yet run skip their engine steps.
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
    // The sync read waiting to start, which later requests join.
    struct SyncRead;
    std::shared_ptr<SyncRead> waitingSync_;
};
