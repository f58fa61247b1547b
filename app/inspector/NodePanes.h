#pragma once
// Two panes of particular node kinds: the Mask node's presets (one press sets both of its modes)
// and the auxiliary strand of a node with an auxiliary output (a Feedback node above all): the
// effects that process each fed-back frame, listed as chips joined by arrows, each selectable and
// removable, and an add chip that appends an effect at the strand's end. The strand is no record
// of its own: it is the cables from the node's auxiliary output on, read from the editor model
// each frame; every change is a cable made or removed, or an effect added, through the model.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/inspector/InspectorKit.h"
#include "app/inspector/InspectorRules.h"

class NodeInlineBrowserView;

namespace inspector {

// ---- Mask presets

// What pressing the preset at that place writes: "Source Mode" the place, "Output Mode" (when the
// node has one) 1 for "Match Blend" and 0 otherwise.
struct MaskPresetWrite {
    int64_t sourceMode = 0;
    std::optional<int64_t> outputMode;
    bool operator==(const MaskPresetWrite&) const = default;
};
MaskPresetWrite maskPresetWrite(size_t place, bool hasOutputMode);
// The preset shown as chosen: the one at "Source Mode"'s value; none for a value outside them.
std::optional<size_t> chosenMaskPreset(int64_t sourceMode);

class MaskEnginePresetPaneView {
public:
    static void draw(const MaskPresetSection& section, InspectorContext& c);
    // The press: both modes sent, then the node read again.
    static void press(size_t place, const MaskPresetSection& section, InspectorContext& c);
};

// ---- The auxiliary strand

class FeedbackAuxStrandView {
public:
    static constexpr const char* Title = "Auxiliary Strand";
    static constexpr const char* Explanation =
        "Each feedback frame is processed through this chain before mixing back in.";
    // "Add Filter" for an empty strand, else "Add".
    static std::string addTitle(size_t strandLength);
    // The press of a chip's cross: the cable that feeds the node in the strand goes (the node and
    // those after it stay in the graph, out of the strand); nothing when there is none.
    static void remove(EditorGraph& graph, const std::string& parentId, const std::string& nodeId);
    // A pick in the effect browser: the effect appended at the strand's end.
    static void add(EditorGraph& graph, const std::string& parentId, int64_t shaderType);

    // The pane of one node; the add chip opens the canvas's effect browser in a popover over it.
    explicit FeedbackAuxStrandView(std::string parentId);
    ~FeedbackAuxStrandView();
    const std::string& parentId() const { return parentId_; }
    bool browserShown() const { return browser_ != nullptr; }
    void draw(InspectorContext& c);

private:
    void drawBrowser(InspectorContext& c, bool open, ui::Rect pane);
    std::string parentId_;
    std::unique_ptr<NodeInlineBrowserView> browser_;
    bool popoverShown_ = false;
};

}  // namespace inspector
