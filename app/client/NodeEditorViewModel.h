#pragma once
// NodeEditorViewModel: the editor's one observable state. Every editor view reads its published
// properties to draw and calls its operations to act; the engine's graph is mirrored here and
// read again after every change. The state and its operations are split into parts along the
// editor's seams, each a member (EditorCore.h lists them); a view is handed the parts
// (ViewContext) and includes the parts it uses.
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
#include <memory>
#include <optional>
#include <string>

#include "app/client/EditorAudio.h"
#include "app/client/EditorBrowsers.h"
#include "app/client/EditorCanvas.h"
#include "app/client/EditorCommunity.h"
#include "app/client/EditorCore.h"
#include "app/client/EditorEdits.h"
#include "app/client/EditorGraph.h"
#include "app/client/EditorPanels.h"
#include "app/client/EditorStage.h"

class VeloranEngine;

class NodeEditorViewModel : public std::enable_shared_from_this<NodeEditorViewModel> {
    // First: every part is made with it.
    EditorCore core_;

public:
    using TimerHandle = EditorTimer;
    using Done = EditorDone;

    // Makes the state with its initial values and reads the user defaults.
    static std::shared_ptr<NodeEditorViewModel> create();
    ~NodeEditorViewModel();
    NodeEditorViewModel(const NodeEditorViewModel&) = delete;
    NodeEditorViewModel& operator=(const NodeEditorViewModel&) = delete;

    // The parts, each handed the core and the parts it works with.
    EditorGraph graph;
    EditorCanvas canvas;
    EditorStage stage;
    EditorBrowsers browsers;
    EditorCommunity community;
    EditorPanels panels;
    EditorEdits edits;
    EditorAudio audio;

    // Connects the state to the running engine: event handlers, workspace identity, first sync,
    // template strands, the audio flag and a zoom to fit for a restored graph.
    void setup();
    // Applies one read; what the sync's completion runs (public for the benchmark).
    void applySnapshot(EngineGraphSnapshot snapshot);
    // Reads the graph as a sync does, on the calling thread (the worker, or a benchmark).
    static EngineGraphSnapshot readSnapshot(VeloranEngine& engine, const std::optional<std::string>& inspectedId,
                                            bool withStageParameters);

    // Operations in flight: jobs submitted and reads not applied yet (tests pump until 0).
    int pendingWork() const { return core_.pendingWork(); }
    bool isIdle() const { return core_.pendingWork() == 0; }
    // Edits sent to the engine so far, reads left out: tells a control that writes from one that reads.
    uint64_t editsSent() const { return core_.editsSent(); }

    // Stops every timer and the work still pending, stops sharing every node's output and
    // releases the cached textures; call before the engine stops.
    void cleanupOnQuit();

private:
    NodeEditorViewModel();
    void readDefaults();
    // The sync of the graph (EditorGraph::syncFromEngine).
    void syncGraph(AfterSync then);

    // The sync read waiting to start, which later requests join.
    struct SyncRead;
    std::shared_ptr<SyncRead> waitingSync_;
};
