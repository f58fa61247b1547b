#pragma once
// The graph as the engine last reported it, what is selected, the selected node's inspector reads,
// and the edits of the graph's structure: selection, moves and flags, deletion, cables, blends,
// swaps, copy and paste, undo and redo. Part of the editor model (EditorCore.h).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/client/EditorCore.h"
#include "app/client/Mirrors.h"
#include "app/client/ParameterEditing.h"
#include "app/client/Published.h"

class VeloranEngine;
class EditorCanvas;
class EditorStage;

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

class EditorGraph {
public:
    // The canvas places the nodes this part adds and moves; the stage's preview windows follow
    // the nodes it connects and deletes.
    EditorGraph(EditorCore& core, EditorCanvas& canvas, EditorStage& stage)
        : core_(core), canvas_(canvas), stage_(stage) {}

    // ---- The graph mirror
    Published<std::vector<NodeModel>> nodes;
    Published<std::vector<ConnectionModel>> connections;
    // The nodes whose frames the engine shares with the front end.
    Published<std::set<std::string>> sharingTextureIds;

    // ---- Selection
    Published<std::set<std::string>> selectedNodeIds;
    Published<std::optional<std::string>> selectedConnectionId;
    Published<std::optional<std::string>> selectedParameterId;

    // ---- The inspector's reads of the one selected node
    Published<std::vector<ParameterInfo>> inspectorParameters;
    Published<std::optional<FileSourceState>, Notify::always> fileSourceState;
    Published<std::optional<TextSourceState>> textSourceState;
    Published<std::optional<IconSourceState>, Notify::always> iconSourceState;
    Published<std::optional<ShaderCodeEditorTarget>> shaderCodeEditorTarget;
    // Whether the selected node runs an edited fragment program of this session.
    Published<bool> inspectedShaderHasCustomSource{false};

    // Reads the engine's graph on the worker and applies it (joining a read that has not started
    // yet); `then` runs after the read is applied.
    void syncFromEngine(AfterSync then = {}) { core_.syncFromEngine(std::move(then)); }
    // Reads the selected node's parameters and source states again; `done` gets whether the read
    // was applied (false when the selection changed meanwhile or the read did not run). Without
    // exactly one node selected it empties them at once.
    void refreshInspector(EditorDone done = {});
    // Each inspector read is numbered when it is asked for. Jobs run in the order they are asked
    // for, so a read numbered above the number current when an edit was asked for holds that edit.
    uint64_t inspectorReadsAsked() const { return inspectorReadsAsked_; }
    // ---- The inspector's records as the controls edit them
    // The front end keeps one copy of a parameter's values: its record in inspectorParameters.
    // A control writes its edit into the record at once (every reader sees it) and sends it;
    // false when the list has no record with the id.
    bool editInspectedParameter(const std::string& id, const std::function<void(ParameterInfo&)>& change);
    // While the token lives, the inspector's reads keep the field of the parameter's record as it
    // stands: an edit of it is on its way and a read may have been made before the edit arrived.
    std::shared_ptr<void> holdInspectedField(const std::string& id, ParameterField field);
    // The number of the read whose values the inspector's reads above hold (0: none yet).
    uint64_t inspectorReadApplied() const { return inspectorReadApplied_; }
    // The node the inspector's reads above were made for (none: they were emptied).
    const std::optional<std::string>& inspectedNodeId() const { return inspectedNodeId_; }

    // The pictures the inspector's pads show that the engine shares only while they are asked
    // for ("sourceRaw:<id>", "transformCrop:<id>"): from now on exactly these are registered.
    void showPadPictures(const std::set<std::string>& ids);
    const std::set<std::string>& padPictureIds() const { return padPictureIds_; }

    const NodeModel* findNode(const std::string& id) const;
    // The selected node when exactly one is selected.
    std::optional<std::string> selectedNodeId() const;
    void selectNode(const std::string& id);
    void toggleNodeSelection(const std::string& id);
    void selectConnection(const std::string& id);
    void clearSelection();
    void selectAll();

    // Moves the node here and in the engine.
    void moveNode(const std::string& id, double x, double y);
    void toggleNodeActive(const std::string& id);
    void deleteSelected();
    void deleteNode(const std::string& id);

    // ---- Cables
    void makeConnection(const std::string& startId, const std::string& endId, int64_t outputSlot, int64_t inputSlot);
    void removeConnection(const std::string& connectionId);
    std::vector<ConnectionModel> connectionsForNode(const std::string& nodeId) const;
    std::string otherNodeName(const ConnectionModel& cable, const std::string& nodeId) const;
    // The nodes of a Feedback node's auxiliary strand, from its auxiliary output on.
    std::vector<NodeModel> auxChainNodes(const std::string& feedbackId) const;
    std::optional<ConnectionModel> auxChainIncomingConnection(const std::string& feedbackId,
                                                             const std::string& nodeId) const;
    // Adds the effect at the end of the node's auxiliary strand: 320 to the right of the strand's
    // last node (the node itself while the strand is empty), fed from that node's output 0 (the
    // node's auxiliary output 10) into its input 0. Nothing when the node is gone or the engine
    // makes no effect.
    void addAuxiliaryEffect(const std::string& parentId, int64_t shaderType);

    // ---- Blend, swap, copy and paste, undo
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

    // ---- For the other parts and the sync
    // Changes the first node with the id in place (observers hear of it); false when none has it.
    template <class Change>
    bool editNode(const std::string& id, Change&& change);
    // Shared steps: the state steps after the engine stopped sharing the nodes' frames.
    void stopSharing(const std::vector<std::string>& ids);
    static void readInspector(VeloranEngine& e, const std::optional<std::string>& id, EngineGraphSnapshot& s);
    void applyInspector(const EngineGraphSnapshot& read);
    // Numbers the next inspector read.
    uint64_t askInspectorRead() { return ++inspectorReadsAsked_; }

private:
    void swapNode(const std::string& nodeId,
                  std::function<std::optional<std::string>(VeloranEngine&)> replace);
    void clearInspector();

    EditorCore& core_;
    EditorCanvas& canvas_;
    EditorStage& stage_;

    uint64_t inspectorReadsAsked_ = 0, inspectorReadApplied_ = 0;
    std::optional<std::string> inspectedNodeId_;
    std::set<std::string> padPictureIds_;
    // The held fields, each with the number of tokens that hold it.
    using HeldFields = std::map<std::pair<std::string, ParameterField>, int>;
    std::shared_ptr<HeldFields> heldFields_ = std::make_shared<HeldFields>();
};

template <class Change>
bool EditorGraph::editNode(const std::string& id, Change&& change) {
    for (size_t i = 0; i < nodes->size(); ++i)
        if ((*nodes)[i].id == id) {
            nodes.modify([&](std::vector<NodeModel>& list) { change(list[i]); });
            return true;
        }
    return false;
}
