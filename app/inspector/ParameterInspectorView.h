#pragma once
// The parameter inspector: the panel at the editor's trailing side that shows and edits the
// selected node. With one node: a header (its name, reset all, close), its live picture, the panes
// that belong to its kind, its actions (edit the shader code, clear a feedback buffer, reset a
// bouncing position), one row per parameter the placement rules list (a pad for an X/Y pair) and
// its optional effects. With several: the list of them, a click selecting one.
//
// While it is on screen a timer of the main queue reads the node again ten times a second, one
// read at a time, and once a read is applied posts "parameterRefresh" so that rows and panels
// show the engine's values; the same tick tells the guided tour what the user changed on a Blend
// node. The timer goes with the view.
//
// The panes of the node's kind (mask presets, text, icon and movie sources, the transform pads)
// show once the inspector's reads are the node's own, each made for one node: another node gets
// panes of its own. The pictures the pads ask the engine to share are exactly those of the pads
// on screen.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/client/EditorModels.h"
#include "app/client/View.h"
#include "app/inspector/InspectorKit.h"
#include "app/inspector/InspectorRules.h"

namespace inspector {
class FileSourceControlsView;
class IconSourceControlsView;
class TextSourceControlsView;
class TransformCropPadView;
class TransformPlacePadView;
class ParameterControlView;
class PositionPadControl;
class ParameterPositionPadView;
class OptionalShadersSection;
class FeedbackAuxStrandView;
}  // namespace inspector

class ParameterInspectorView : public View {
public:
    ParameterInspectorView();
    ~ParameterInspectorView() override;
    ParameterInspectorView(const ParameterInspectorView&) = delete;
    ParameterInspectorView& operator=(const ParameterInspectorView&) = delete;

    void draw(ui::Rect area, ViewContext& context) override;

    // ---- What shows (plain functions of the model)

    // The selected node, when exactly one is selected and the model has it.
    static const NodeModel* selectedNode(const EditorGraph& graph);
    // The selected nodes in the graph's order.
    static std::vector<NodeModel> selectedNodes(const EditorGraph& graph);
    // "2 nodes selected".
    static std::string selectionTitle(size_t count);
    // "Source" or "Effect".
    static std::string kindText(const NodeModel& node);
    // The node's action buttons, in order, by their control ids ("inspector-edit-shader-code",
    // "inspector-clear-feedback", "inspector-reset-position").
    static std::vector<std::string> actionIds(const NodeModel& node);
    // The list's entries for the model as it is now.
    static std::vector<inspector::ListEntry> listEntries(const EditorGraph& graph);

    // ---- What the buttons do

    static void resetAll(EditorGraph& graph, EditorEdits& edits, const std::string& nodeId);
    static void close(EditorGraph& graph);
    static void pickOne(EditorGraph& graph, const std::string& nodeId);
    static void editShaderCode(EditorGraph& graph, const NodeModel& node);
    // Runs the refresh tick now (what the timer does).
    void tick();

    // ---- For tests
    // The refresh timers running in the process (one per inspector on screen).
    static int runningTimers();
    bool readInFlight() const;
    inspector::ParameterControlView* row(const std::string& paramId) const;
    inspector::PositionPadControl* padRow(const std::string& xParamId) const;
    inspector::ParameterPositionPadView* sectionPad() const { return sectionPad_.get(); }
    inspector::OptionalShadersSection* optionalEffects() const { return optionalEffects_.get(); }
    inspector::TextSourceControlsView* textPane() const { return textPane_.get(); }
    inspector::IconSourceControlsView* iconPane() const { return iconPane_.get(); }
    inspector::FileSourceControlsView* filePane() const { return filePane_.get(); }
    inspector::TransformCropPadView* cropPad() const { return cropPad_.get(); }
    inspector::TransformPlacePadView* placePad() const { return placePad_.get(); }

private:
    struct Tick;
    void drawMultiSelection(ui::Rect area, inspector::InspectorContext& c, float& y);
    void drawHeader(const NodeModel& node, ui::Rect area, inspector::InspectorContext& c, float& y);
    void drawNodeBlock(const NodeModel& node, inspector::InspectorContext& c, float width);
    void drawActionStack(const NodeModel* node, inspector::InspectorContext& c, float width);
    void drawShaderCodeRow(const NodeModel& node, inspector::InspectorContext& c, float width);
    void drawRows(const NodeModel* node, inspector::InspectorContext& c, float width);
    void drawSourcePanes(const NodeModel& node, inspector::InspectorContext& c, float width);
    void drawTransformPads(const NodeModel& node, inspector::InspectorContext& c, float width);
    // Starts afresh for another node: its rows, pads and panes.
    void forgetNode();

    std::shared_ptr<Tick> tick_;
    std::optional<std::string> shownNode_;
    std::map<std::string, std::unique_ptr<inspector::ParameterControlView>> rows_;
    std::map<std::string, std::unique_ptr<inspector::PositionPadControl>> pads_;
    std::unique_ptr<inspector::ParameterPositionPadView> sectionPad_;
    std::unique_ptr<inspector::OptionalShadersSection> optionalEffects_;
    std::unique_ptr<inspector::FeedbackAuxStrandView> auxStrand_;
    std::unique_ptr<inspector::TextSourceControlsView> textPane_;
    std::unique_ptr<inspector::IconSourceControlsView> iconPane_;
    std::unique_ptr<inspector::FileSourceControlsView> filePane_;
    std::unique_ptr<inspector::TransformCropPadView> cropPad_;
    std::unique_ptr<inspector::TransformPlacePadView> placePad_;
    // The derived pictures the pads drawn this frame show.
    std::set<std::string> padPictures_;
};
