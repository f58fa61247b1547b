#pragma once
// Stage mode's side of the editor model: the channel strips in their remembered order, solo,
// bypass and the stage's output, and the preview windows that follow the graph as it changes.
// Part of the editor model (EditorPart.h).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/client/EditorPart.h"
#include "app/client/Published.h"

class EditorStage : public EditorPart<EditorStage> {
public:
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

    // ---- Preview windows
    void openPreviewWindow(const std::string& nodeId);
    void closePreviewWindow(const std::string& nodeId);
    void refreshOpenPreviewWindowIds();
    // Moves a node's window to the node its output now feeds (after a connection from output 0).
    void advancePreviewAfterConnect(const std::string& startId, const std::string& endId, int64_t outputSlot);
    // Hands a window of a node being deleted over to the node upstream; true when the window
    // fades over and the node is to be removed once the fade is done.
    bool handOffPreviewWindow(const std::string& id, const std::set<std::string>& beingDeleted);
    void scheduleDeferredRemoval(const std::vector<std::string>& ids);

    // "outputWindowFadeDuration": a stored number in 0..10, else 0.3 s.
    static double outputWindowFadeDuration();
    // "autoAdvanceOutputWindow": only a stored false turns it off.
    static bool autoAdvanceOutputWindow();

private:
    friend class NodeEditorViewModel;
    using ParameterLists = std::unordered_map<std::string, std::vector<ParameterInfo>>;
    void applyStrips(const ParameterLists& parameters);
    bool stripReadPending_ = false;
    std::vector<EditorTimer> deferredRemovals_;
};
