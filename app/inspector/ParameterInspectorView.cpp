/*
 * Draws the side panel for the selected node, or a pick list when two or more are selected, and
 * keeps its parameter list fresh from a repeating timer. Each frame draw drops the rows of a node
 * no longer shown, then draws a fixed header over a scrolled part: picture, source panes, action
 * buttons, pads, parameter rows and optional effects. Rows and panes live from frame to frame, so
 * that an edit under way survives, and are remade or dropped when their node, kind or state no
 * longer fits. The timer and the replies to its reads reach the view through the shared Tick, held
 * weakly, so one that comes after the view is gone does nothing. Pictures needed by the pads are
 * gathered while drawing and handed to the graph at the end of the frame.
 */
#include "app/inspector/ParameterInspectorView.h"

#include <algorithm>

#include "app/client/EditorEdits.h"
#include "app/client/EditorGraph.h"
#include "app/client/ParameterEditing.h"
#include "app/client/TextureProvider.h"
#include "app/client/HelpGuideViewModel.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "app/inspector/IconSourceControls.h"
#include "app/inspector/NodePanes.h"
#include "app/inspector/OptionalEffects.h"
#include "app/inspector/ParameterControlView.h"
#include "app/inspector/PositionPads.h"
#include "app/inspector/SourcePanes.h"
#include "app/inspector/TransformPads.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Notifications.h"
#include "platform/ui/Symbols.h"

using namespace inspector;

namespace {

constexpr double TickSeconds = 0.1;
constexpr float Inset = 16;
// Counts the timers of all live views together: draw adds one when it schedules, the destructor
// takes it off. A view that was never drawn has no timer and changes nothing here.
int timersRunning = 0;

// The header's and the list's icon buttons, a little larger than the rows' own.
constexpr SystemTextStyle HeaderIcons = SystemTextStyle::body;

// One row of the button table. The members are plain function pointers, so the lambdas below can
// capture nothing; whatever they need has to come in as an argument.
struct ActionButton {
    const char* id;
    const char* title;
    const char* symbol;
    bool (*applies)(const NodeModel&);
    void (*perform)(EditorGraph&, EditorEdits&, const NodeModel&);
};

// The order here is the order on screen and in actionIds. The shader code entry must stay first:
// drawActionStack recognises it by its address, &Actions[0], and drawShaderCodeRow takes its id,
// title and symbol from there and calls editShaderCode itself, without going through perform.
const ActionButton Actions[] = {
    {"inspector-edit-shader-code", "Edit Shader Code\u2026", "chevron.left.forwardslash.chevron.right",
     [](const NodeModel& n) { return n.hasShaderCode(); },
     [](EditorGraph& g, EditorEdits&, const NodeModel& n) { ParameterInspectorView::editShaderCode(g, n); }},
    {"inspector-clear-feedback", "Clear Feedback Buffer", "trash",
     [](const NodeModel& n) { return n.isEffect() && n.nodeType.raw == FeedbackShaderType; },
     [](EditorGraph&, EditorEdits& e, const NodeModel& n) { e.edit(&VeloranEngine::clearFeedbackBuffer, n.id); }},
    {"inspector-reset-position", "Reset Position", "arrow.counterclockwise",
     [](const NodeModel& n) { return n.isEffect() && n.nodeType.raw == BounceShaderType; },
     [](EditorGraph&, EditorEdits& e, const NodeModel& n) { e.edit(&VeloranEngine::resetBouncePosition, n.id); }},
};

// A full-width button in the accent's tint: a symbol and a title in the caption style.
bool accentButton(const std::string& id, const std::string& title, const std::string& symbol, float width,
                  const InspectorContext& c, const std::optional<std::string>& tooltip) {
    const ColorTokens& colors = c.colors();
    ImFont* font = ds::font(systemTextFont(SystemTextStyle::caption));
    ImFont* icon = ds::symbols(systemTextFont(SystemTextStyle::caption).size);
    const std::string glyph = ui::symbolText(symbol);
    const ImVec2 ts = ds::textSize(font, title), gs = ds::textSize(icon, glyph);
    // The height of 24 is also written into drawShaderCodeRow, which centres its badge against it
    // and continues the layout below it; change them together.
    const ImVec2 min = ImGui::GetCursorScreenPos(), max(min.x + width, min.y + 24);
    bool hovered = false, held = false;
    // The hit area has the same label in each button, so the pushed id is what tells two buttons
    // in one window apart.
    ImGui::PushID(id.c_str());
    const bool clicked = ds::hitArea("##button", min, max, true, &hovered, &held);
    ImGui::PopID();
    if (tooltip && hovered) ui::draw::tooltip(*tooltip);
    ImDrawList* list = ImGui::GetWindowDrawList();
    ui::draw::Group group(list);
    ui::draw::fillRoundedRect(list, min, max, 5, ds::u32(colors.accent.withOpacity(hovered ? 0.2 : 0.12)));
    ui::draw::strokeRoundedRectInside(list, min, max, 5, ds::u32(colors.accent.withOpacity(0.35)), 1.f);
    // Symbol, a gap of 5 and title are centred as one run. With a width of 200, a symbol of 12 and
    // a title of 83, the symbol starts at (200 - 12 - 5 - 83) / 2 = 50 and the title at 50 + 12 +
    // 5 = 67.
    const float x = min.x + (width - gs.x - 5 - ts.x) * 0.5f, cy = (min.y + max.y) * 0.5f;
    ds::drawText(list, icon, ImVec2(x, cy - gs.y * 0.5f), ds::u32(colors.accent), glyph);
    ds::drawText(list, font, ImVec2(x + gs.x + 5, cy - ts.y * 0.5f), ds::u32(colors.accent), title);
    group.end(held ? 0.6f : 1.f, 1.f, min);
    ui::setNextControlId(id);
    ds::recordControl(min, max, title, true);
    // The drawing went to the draw list, which claims no space. Going back to the corner and
    // placing one Dummy of the button's size makes the layout go on right below it.
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(width, max.y - min.y));
    return clicked;
}

// The height is exact because draw sets the item spacing to zero for the whole panel; with spacing
// on, ImGui would add it to each gap.
void gap(float height) { ImGui::Dummy(ImVec2(1, height)); }

// The pane made for the node, made anew for another node.
template <class Pane, class Make>
Pane& paneFor(std::unique_ptr<Pane>& pane, const std::string& nodeId, Make&& make) {
    // The new pane is fully built before the old one is destroyed, as make() runs ahead of the
    // assignment. For the same node make is not called, so the pane keeps its state.
    if (!pane || pane->nodeId() != nodeId) pane = make();
    return *pane;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The refresh tick

struct ParameterInspectorView::Tick {
    // Neither graph nor tour is owned. draw writes both anew each frame; until the first draw
    // graph is null and tick does nothing, and tour stays null where the context has none.
    EditorGraph* graph = nullptr;
    HelpGuideViewModel* tour = nullptr;
    HelpEditMarks marks;
    // Set before a read is asked for and cleared by its reply alone, so refreshInspector has to
    // call back whether or not it applied anything; otherwise no further tick would read.
    bool readInFlight = false;
    std::shared_ptr<ui::Timer> timer;
};

// The view holds the one lasting shared pointer to the Tick; callbacks take weak ones. A lock that
// fails therefore means that the view is gone.
ParameterInspectorView::ParameterInspectorView() : tick_(std::make_shared<Tick>()) {}

// If the view was ever drawn, the graph it last drew must still exist here, because its pad
// pictures are emptied through the stored pointer.
ParameterInspectorView::~ParameterInspectorView() {
    // The pads' pictures go with the pads.
    if (tick_->graph) tick_->graph->showPadPictures({});
    if (tick_->timer) {
        tick_->timer->cancel();
        --timersRunning;
    }
}

int ParameterInspectorView::runningTimers() { return timersRunning; }

bool ParameterInspectorView::readInFlight() const { return tick_->readInFlight; }

// Starts one read of the inspector's values; the rest happens in the reply: clear the flag, tell
// the listeners, then let the tour look at the new values.
void ParameterInspectorView::tick() {
    Tick& t = *tick_;
    // One read at a time: a tick while the last read is on its way does nothing.
    if (!t.graph || t.readInFlight) return;
    t.readInFlight = true;
    std::weak_ptr<Tick> weak = tick_;
    t.graph->refreshInspector([weak](bool applied) {
        auto state = weak.lock();
        // Nothing of the view may be touched before this test, since the view can be destroyed
        // while the read is on its way.
        if (!state) return;
        state->readInFlight = false;
        // The flag is already cleared at this point, so a read that was not applied is simply
        // followed by another at the next tick, and listeners hear nothing of it.
        if (!applied) return;
        ui::NotificationCenter::shared().post(ParameterRefreshName);
        // The tour's steps on a Blend node: the mode and the input strength edited.
        if (!state->tour || !state->tour->isActive()) return;
        // Looked up again at the time of the reply, since the selection may have changed after the
        // read was asked for.
        const NodeModel* node = selectedNode(*state->graph);
        if (!node || !HelpGuideViewModel::isBlendNode(*node)) return;
        state->marks.observe(*state->tour, node->id, *state->graph->inspectorParameters);
    });
}

// ---------------------------------------------------------------------------------------------
// What shows

const NodeModel* ParameterInspectorView::selectedNode(const EditorGraph& graph) {
    // Null both when there is no single selected id and when the graph finds no node for it;
    // callers have to handle null.
    const auto id = graph.selectedNodeId();
    return id ? graph.findNode(*id) : nullptr;
}

// Copies of the nodes, in the graph's order and not in the order of selection. A selected id
// without a node is left out, so the result can be shorter than the set of ids.
std::vector<NodeModel> ParameterInspectorView::selectedNodes(const EditorGraph& graph) {
    std::vector<NodeModel> nodes;
    for (const auto& node : *graph.nodes)
        if (graph.selectedNodeIds->count(node.id)) nodes.push_back(node);
    return nodes;
}

// The plural is fixed; the panel asks for this title only with two or more ids selected.
std::string ParameterInspectorView::selectionTitle(size_t count) { return std::to_string(count) + " nodes selected"; }

std::string ParameterInspectorView::kindText(const NodeModel& node) { return node.isSource() ? "Source" : "Effect"; }

// Uses the same table and the same test as drawActionStack, so the ids come out in the order in
// which the buttons are drawn.
std::vector<std::string> ParameterInspectorView::actionIds(const NodeModel& node) {
    std::vector<std::string> ids;
    for (const ActionButton& action : Actions)
        if (action.applies(node)) ids.push_back(action.id);
    return ids;
}

std::vector<ListEntry> ParameterInspectorView::listEntries(const EditorGraph& graph) {
    const ListScope scope{*graph.inspectorParameters, selectedNode(graph), graph.textSourceState->has_value(),
                          graph.iconSourceState->has_value(), InspectorPanes};
    // The namespace has to be written out: inside this class the bare name finds the member, which
    // takes a graph and not a scope.
    return inspector::listEntries(scope);
}

// ---------------------------------------------------------------------------------------------
// What the buttons do

void ParameterInspectorView::resetAll(EditorGraph& graph, EditorEdits& edits, const std::string& nodeId) {
    // The list is read again from the edit's callback, so the reset values are asked for after the
    // edit and without waiting for a tick. The bool is ignored. The graph is captured by reference
    // and must outlive the edit.
    edits.edit(&VeloranEngine::resetConnectableParameters, nodeId, [&graph](bool) { graph.refreshInspector(); });
}

// The panel keeps no open or closed state of its own; closing it means clearing the selection.
void ParameterInspectorView::close(EditorGraph& graph) { graph.clearSelection(); }

void ParameterInspectorView::pickOne(EditorGraph& graph, const std::string& nodeId) { graph.selectNode(nodeId); }

void ParameterInspectorView::editShaderCode(EditorGraph& graph, const NodeModel& node) {
    // Only names the node to edit; the editor itself is opened by whatever follows this target.
    graph.shaderCodeEditorTarget.set(ShaderCodeEditorTarget{node.id, node.name});
}

// ---------------------------------------------------------------------------------------------
// Drawing

ParameterControlView* ParameterInspectorView::row(const std::string& paramId) const {
    // The row stays owned by rows_: the pointer is good until drawRows drops the row or forgetNode
    // clears the map. Null for a parameter that has no row, which includes one drawn as a position
    // pad.
    auto it = rows_.find(paramId);
    return it == rows_.end() ? nullptr : it->second.get();
}

// Pads are filed under the id of the pair's first parameter alone; asking with the partner's id
// does not find the pad.
PositionPadControl* ParameterInspectorView::padRow(const std::string& xParamId) const {
    auto it = pads_.find(xParamId);
    return it == pads_.end() ? nullptr : it->second.get();
}

// These are the parts that cannot notice a change of node by themselves: rows and pads are keyed
// by parameter id, and sectionPad_ is tested only for null. The other panes are compared with the
// node's id where they are drawn.
void ParameterInspectorView::forgetNode() {
    rows_.clear();
    pads_.clear();
    sectionPad_.reset();
}

// Must run inside an ImGui frame. The order matters: the Tick is filled before the timer can use
// it, old rows go before new ones are drawn, and the tour's target and the pad pictures are passed
// on once the drawing has produced them.
void ParameterInspectorView::draw(ui::Rect area, ViewContext& context) {
    EditorGraph& graph = context.graph;
    tick_->graph = &graph;
    tick_->tour = context.tour;
    // The timer starts with the first draw, so a view that is never shown reads nothing. Later
    // frames find it set and do not schedule a second.
    if (!tick_->timer) {
        std::weak_ptr<Tick> weak = tick_;
        // The callback also captures this, which is valid only while the view lives; the weak
        // pointer is tested first for that reason.
        tick_->timer = ui::MainQueue::shared().schedule(TickSeconds, true, [this, weak](ui::Timer&) {
            if (weak.lock()) tick();
        });
        ++timersRunning;
    }
    InspectorContext c{graph,       context.edits, context.tour, context.theme, context.textures,
                       context.now, std::nullopt,  ui::Rect{},   &context};
    if (context.tour) c.highlightedParameter = context.tour->highlightedParameterName();

    const ColorTokens& colors = c.colors();
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 min(area.x, area.y), max(area.x + area.w, area.y + area.h);
    list->AddRectFilled(min, max, ds::u32(colors.backgroundSecondary));
    ui::setNextControlId("parameter-inspector");
    ds::recordControl(min, max, std::string(), true);

    const auto selection = graph.selectedNodeId();
    // Compared before anything is drawn, so a row with an open field or a moving slider is never
    // drawn for a node it was not made for.
    if (selection != shownNode_) {
        forgetNode();
        shownNode_ = selection;
    }
    // Collected afresh each frame. A pad that is not drawn adds nothing, so its picture falls out
    // of the set sent at the end, and with several nodes selected the set is empty.
    padPictures_.clear();
    // Vertical distances in the panel are all written out by hand as gaps and offsets; ImGui's own
    // spacing would be added on top of them.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    float y = area.y;
    const NodeModel* node = selectedNode(graph);
    // The number of ids decides, not the node found, so a selection of two or more gets the pick
    // list in any case.
    if (graph.selectedNodeIds->size() >= 2) {
        drawMultiSelection(area, c, y);
    } else {
        if (node) drawHeader(*node, area, c, y);
        ImGui::SetCursorScreenPos(ImVec2(area.x, y));
        // At least 1, because ImGui reads a child height of zero or less as a request for the
        // space that remains. With an area 40 high and a header ending at 47, 40 - 47 = -7 becomes
        // 1.
        ImGui::BeginChild("##inspector-scroll", ImVec2(area.w, std::max(1.f, area.y + area.h - y)), false,
                          ImGuiWindowFlags_NoBackground);
        // Asked inside the child, so that a scroll bar, when there is one, is already taken off.
        const float width = ImGui::GetContentRegionAvail().x;
        if (node) drawNodeBlock(*node, c, width);
        // Called without a node too: parameters can be listed all the same, and its else branches
        // are what drop the pads and the strand of the node shown before.
        drawActionStack(node, c, width);
        ImGui::EndChild();
    }
    ImGui::PopStyleVar();
    // Read only now, because c was passed by reference to the parts drawn above and they may have
    // set it.
    if (context.tour) context.tour->inspectorTargetFrame.set(c.tourTarget);
    graph.showPadPictures(padPictures_);
}

// y comes in as the top of the header and goes out just below its divider, where the scrolled part
// begins.
void ParameterInspectorView::drawHeader(const NodeModel& node, ui::Rect area, InspectorContext& c, float& y) {
    const ColorTokens& colors = c.colors();
    const Font headline = systemTextFont(SystemTextStyle::headline);
    ImGui::SetCursorScreenPos(ImVec2(area.x + Inset, y + 12));
    {
        ControlLine line(area.w - 2 * Inset, 22);
        line.leading({8, 8});
        const ImVec2 dot = ImGui::GetCursorScreenPos();
        ui::draw::fillCircle(ImGui::GetWindowDrawList(), ImVec2(dot.x + 4, dot.y + 4), 4, ds::u32(colors.accent));
        ImGui::Dummy(ImVec2(8, 8));
        // The buttons are placed before the name, from the right edge inwards, so that line.room()
        // then tells how much is left for the name.
        line.trailing(symbolButtonSize("xmark.circle.fill", HeaderIcons));
        if (symbolButton("inspector-close", "xmark.circle.fill", colors.textSecondary, false, HeaderIcons))
            close(c.graph);
        line.trailing(symbolButtonSize("arrow.counterclockwise", HeaderIcons), 4);
        if (symbolButton("inspector-reset-all", "arrow.counterclockwise", colors.textSecondary, false, HeaderIcons,
                         std::string("Reset all parameters")))
            resetAll(c.graph, c.edits, node.id);
        // The 8 is the gap put before the name. With 100 left in the line the text is fitted to
        // 92; when the buttons leave less than 8, the width is held at 0.
        const std::string shown = ds::fittedText(ds::font(headline), node.name, std::max(0.f, line.room() - 8));
        const ui::Vec2 name = textSize(shown, headline);
        line.leading({std::min(name.x, std::max(0.f, line.room() - 8)), name.y}, 8);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::PushClipRect(at, ImVec2(at.x + line.room(), at.y + name.y), true);
        text("inspector-node-name", shown, headline, colors.textPrimary);
        ImGui::PopClipRect();
    }
    // The line's scope has ended here, so the cursor stands after it and gives the new y.
    y = ImGui::GetCursorScreenPos().y + 12;
    ImGui::SetCursorScreenPos(ImVec2(area.x, y));
    divider(c, area.w);
    y += 1;
}

// Like drawHeader it moves y past the divider, but it also draws its own scrolled list below, so
// the caller adds nothing to it.
void ParameterInspectorView::drawMultiSelection(ui::Rect area, InspectorContext& c, float& y) {
    const ColorTokens& colors = c.colors();
    EditorGraph& graph = c.graph;
    const std::vector<NodeModel> nodes = selectedNodes(graph);
    const Font headline = systemTextFont(SystemTextStyle::headline);
    ImGui::SetCursorScreenPos(ImVec2(area.x + Inset, y + 12));
    {
        ControlLine line(area.w - 2 * Inset, 22);
        const ui::Vec2 icon = symbolButtonSize("checkmark.circle.fill", HeaderIcons);
        // This mark is not a button, so it takes the button's size less 8 each way.
        line.leading({icon.x - 8, icon.y - 8});
        ds::drawText(ImGui::GetWindowDrawList(), ds::symbols(systemTextFont(HeaderIcons).size), ImGui::GetCursorScreenPos(),
                     ds::u32(colors.accent), ui::symbolText("checkmark.circle.fill"));
        const std::string title = selectionTitle(graph.selectedNodeIds->size());
        line.leading(textSize(title, headline), 8);
        text("inspector-selection-title", title, headline, colors.textPrimary);
        line.trailing(symbolButtonSize("xmark.circle.fill", HeaderIcons));
        if (symbolButton("inspector-close", "xmark.circle.fill", colors.textSecondary, false, HeaderIcons)) close(graph);
    }
    y = ImGui::GetCursorScreenPos().y + 12;
    ImGui::SetCursorScreenPos(ImVec2(area.x, y));
    divider(c, area.w);
    y += 1;
    ImGui::SetCursorScreenPos(ImVec2(area.x, y));
    ImGui::BeginChild("##inspector-selection", ImVec2(area.w, std::max(1.f, area.y + area.h - y)), false,
                      ImGuiWindowFlags_NoBackground);
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x - 2 * Inset;
    ImGui::SetCursorScreenPos(ImVec2(start.x + Inset, start.y + Inset));
    ImGui::BeginGroup();
    const Font caption = systemTextFont(SystemTextStyle::caption), small = systemTextFont(SystemTextStyle::caption2);
    // A click is only noted in the loop and carried out after EndChild, so the selection does not
    // change while the list is half drawn.
    std::optional<std::string> picked;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const NodeModel& node = nodes[i];
        if (i > 0) gap(4);
        const ImVec2 min = ImGui::GetCursorScreenPos();
        // Measured on a fixed sample with a capital and a descender, so the rows are equally high
        // whatever letters the names have.
        const float height = textSize("Ag", caption).y + 8;
        const ImVec2 max(min.x + width, min.y + height);
        ImDrawList* list = ImGui::GetWindowDrawList();
        ui::draw::fillRoundedRect(list, min, max, 5, ds::u32(colors.surface.withOpacity(0.5)));
        // Each row uses the same hit area label; the node's id keeps them apart, even for nodes of
        // the same name.
        ImGui::PushID(node.id.c_str());
        bool hovered = false, held = false;
        if (ds::hitArea("##pick", min, max, true, &hovered, &held)) picked = node.id;
        ImGui::PopID();
        ImGui::SetCursorScreenPos(ImVec2(min.x + 12, min.y));
        {
            ControlLine line(width - 24, height);
            line.leading({6, 6});
            const ImVec2 dot = ImGui::GetCursorScreenPos();
            ui::draw::fillCircle(list, ImVec2(dot.x + 3, dot.y + 3), 3, ds::u32(colors.accent));
            ImGui::Dummy(ImVec2(6, 6));
            const std::string kind = kindText(node);
            line.trailing(textSize(kind, small));
            text(std::string(), kind, small, colors.textTertiary);
            // Of the 16, 8 are the gap before the name and 8 stay free before the kind text. With
            // 120 left, the name is fitted to 104.
            const std::string shown = ds::fittedText(ds::font(caption), node.name, std::max(0.f, line.room() - 16));
            const ui::Vec2 name = textSize(shown, caption);
            line.leading({std::min(name.x, std::max(0.f, line.room() - 16)), name.y}, 8);
            const ImVec2 at = ImGui::GetCursorScreenPos();
            ImGui::PushClipRect(at, ImVec2(at.x + std::max(0.f, line.room() + name.x), at.y + name.y), true);
            text(std::string(), shown, caption, colors.textPrimary);
            ImGui::PopClipRect();
        }
        ui::setNextControlId("inspector-selected-node-" + node.id);
        ds::recordControl(min, max, node.name, true);
        ImGui::SetCursorScreenPos(min);
        ImGui::Dummy(ImVec2(width, height));
    }
    ImGui::EndGroup();
    // Leaves the same margin under the last row as above the first when the list is scrolled to
    // its end.
    gap(Inset);
    ImGui::EndChild();
    if (picked) pickOne(graph, *picked);
}

void ParameterInspectorView::drawNodeBlock(const NodeModel& node, InspectorContext& c, float width) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // The live picture, 16:9 in the width, behind rounded corners; it takes no clicks.
    const float w = std::max(1.f, width - 2 * Inset), h = w * 9.f / 16.f;
    const ImVec2 min(start.x + Inset, start.y + 8), max(min.x + w, min.y + h);
    picture(c, node.id, ui::Rect{min.x, min.y, w, h}, 6);
    ui::setNextControlId("inspector-preview");
    ds::recordControl(min, max, std::string(), true);
    ImGui::SetCursorScreenPos(start);
    // Claims the picture and 8 above and below it. A width of 352 gives a picture of 320 by 180
    // and a block 196 high.
    ImGui::Dummy(ImVec2(width, h + 16));
    divider(c, width);

    // The panes of the node's kind, each followed by a divider.
    drawSourcePanes(node, c, width);
    const auto& parameters = *c.graph.inspectorParameters;
    if (auto pad = positionPadSection(&node, parameters, c.graph.textSourceState->has_value())) {
        // Made once and then handed the current records at each draw. It is not compared with the
        // node, so it relies on forgetNode to drop it when the selection changes.
        if (!sectionPad_) sectionPad_ = std::make_unique<ParameterPositionPadView>(*pad->x, *pad->y, c.graph);
        sectionPad_->draw(*pad->x, *pad->y, node.id, c);
        divider(c, width);
    } else {
        sectionPad_.reset();
    }
}

void ParameterInspectorView::drawSourcePanes(const NodeModel& node, InspectorContext& c, float width) {
    EditorGraph& graph = c.graph;
    // Until the reads are this node's, the states are another node's.
    const bool current = graph.inspectedNodeId() == node.id;
    // Between a selection and the first read for it, the panes are dropped and nothing is drawn,
    // so no control shows one node's state while naming another.
    if (!current) {
        textPane_.reset();
        iconPane_.reset();
        filePane_.reset();
        return;
    }
    // This pane is drawn by a static call and keeps nothing between frames, so there is no object
    // to drop when the section is absent.
    if (auto mask = maskPresetSection(&node, *graph.inspectorParameters)) {
        MaskEnginePresetPaneView::draw(*mask, c);
        divider(c, width);
    }
    // The test is on the optional inside the graph's state: a value means the node has this kind
    // of source. The text pane is the one that is also built from the state; the other two start
    // from the node's id alone.
    if (const auto& text = *graph.textSourceState) {
        paneFor(textPane_, node.id, [&] { return std::make_unique<TextSourceControlsView>(node.id, *text); }).draw(*text, c);
        divider(c, width);
    } else {
        textPane_.reset();
    }
    if (const auto& icon = *graph.iconSourceState) {
        paneFor(iconPane_, node.id, [&] { return std::make_unique<IconSourceControlsView>(node.id); }).draw(*icon, c);
        divider(c, width);
    } else {
        iconPane_.reset();
    }
    if (const auto& file = *graph.fileSourceState) {
        paneFor(filePane_, node.id, [&] { return std::make_unique<FileSourceControlsView>(node.id); }).draw(*file, c);
        divider(c, width);
    } else {
        filePane_.reset();
    }
}

void ParameterInspectorView::drawTransformPads(const NodeModel& node, InspectorContext& c, float width) {
    EditorGraph& graph = c.graph;
    std::optional<TransformPads> pads;
    // pads stays empty while the reads belong to another node, as well as when transformPads finds
    // none; both cases drop the two views below.
    if (graph.inspectedNodeId() == node.id) pads = transformPads(&node, *graph.inspectorParameters, *graph.connections);
    if (!pads) {
        cropPad_.reset();
        placePad_.reset();
        return;
    }
    WidthScope room(width);
    paneFor(cropPad_, node.id, [&] { return std::make_unique<TransformCropPadView>(node.id, *pads); }).draw(*pads, c);
    // A derived picture is shared only while its pad shows; a node's own picture always is.
    if (pads->cropInput && pads->cropInput->find(':') != std::string::npos) padPictures_.insert(*pads->cropInput);
    // The placing pad is optional within the set. When it is absent its view goes, so a later one
    // starts anew.
    if (pads->place) {
        gap(8);
        TransformPlacePadView& place = paneFor(
            placePad_, node.id, [&] { return std::make_unique<TransformPlacePadView>(node.id, *pads->place); });
        place.draw(*pads->place, c);
        padPictures_.insert(place.pictureId());
    } else {
        placePad_.reset();
    }
}

void ParameterInspectorView::drawShaderCodeRow(const NodeModel& node, InspectorContext& c, float width) {
    const ColorTokens& colors = c.colors();
    const bool modified = *c.graph.inspectedShaderHasCustomSource;
    const Font badgeFont = Font::mono(systemTextFont(SystemTextStyle::caption2).size, FontWeight::bold);
    const ui::Vec2 badgeText = textSize("MOD", badgeFont);
    const float badgeWidth = badgeText.x + 10;
    // The badge and a gap of 6 come off the button. For a width of 288 and a text 20 wide, the
    // badge is 30 and the button 252; an unmodified shader gets the full 288.
    const float buttonWidth = modified ? std::max(1.f, width - badgeWidth - 6) : width;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    if (accentButton(Actions[0].id, Actions[0].title, Actions[0].symbol, buttonWidth, c,
                     std::string("Edit this shader's fragment GLSL for the current session")))
        editShaderCode(c.graph, node);
    if (!modified) return;
    // Centres the badge on the 24 high button. A text 12 high makes a badge of 16, which starts
    // (24 - 12 - 4) / 2 = 4 below the top.
    const ImVec2 min(start.x + buttonWidth + 6, start.y + (24 - badgeText.y - 4) * 0.5f);
    const ImVec2 max(min.x + badgeWidth, min.y + badgeText.y + 4);
    ImDrawList* list = ImGui::GetWindowDrawList();
    ui::draw::strokeRoundedRectInside(list, min, max, 3, ds::u32(colors.warning), 1.f);
    ds::drawText(list, ds::font(badgeFont), ImVec2(min.x + 5, min.y + 2), ds::u32(colors.warning), "MOD");
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(max.x - min.x, max.y - min.y));
    if (ImGui::IsItemHovered()) ui::draw::tooltip("This shader has a session-only edit. Open the editor to revert.");
    ui::setNextControlId("inspector-shader-modified");
    ds::recordControl(min, max, "MOD", true);
    // After the badge the cursor stands at the badge's bottom, 20 in that example, which is 4
    // short of the button's. Setting it here keeps the next item clear of the button.
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + 24));
}

// Stacks whatever applies to the node, 8 apart, inside one group whose measured height is claimed
// at the end. node may be null; then the parameter rows are the only item that can show.
void ParameterInspectorView::drawActionStack(const NodeModel* node, InspectorContext& c, float width) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float inner = std::max(1.f, width - 2 * Inset);
    ImGui::SetCursorScreenPos(ImVec2(start.x + Inset, start.y + Inset));
    ImGui::BeginGroup();
    bool first = true;
    // Call it just before drawing an item and not for one that is skipped, or the stack gets an
    // empty gap. The first call adds none, as the inset is already above it.
    const auto item = [&] {
        if (!first) gap(8);
        first = false;
    };
    {
        WidthScope room(inner);
        if (node) {
            for (const ActionButton& action : Actions) {
                if (!action.applies(*node)) continue;
                item();
                if (&action == &Actions[0]) {
                    drawShaderCodeRow(*node, c, inner);
                } else if (accentButton(action.id, action.title, action.symbol, inner, c, std::nullopt)) {
                    action.perform(c.graph, c.edits, *node);
                }
            }
        }
        // Decided from the parameters listed, not from the node's type. When they are not a
        // transform's, both pads are dropped here, because drawTransformPads is not reached.
        if (node && isTransformNode(*c.graph.inspectorParameters)) {
            item();
            drawTransformPads(*node, c, inner);
        } else {
            cropPad_.reset();
            placePad_.reset();
        }
        if (!c.graph.inspectorParameters->empty()) {
            item();
            drawRows(node, c, inner);
        }
        if (node && node->supportsAuxOutput) {
            item();
            // The strand belongs to one parent node, so another id means a new strand; the same id
            // keeps it and its state.
            if (!auxStrand_ || auxStrand_->parentId() != node->id) auxStrand_ = std::make_unique<FeedbackAuxStrandView>(node->id);
            auxStrand_->draw(c);
        } else {
            auxStrand_.reset();
        }
        if (node) {
            // Unlike the strand, this section is kept when the node changes: it gets the current
            // id at each draw.
            if (!optionalEffects_) optionalEffects_ = std::make_unique<OptionalShadersSection>(node->id, c);
            optionalEffects_->draw(node->id, c);
        }
    }
    ImGui::EndGroup();
    // Right after EndGroup the last item is the whole group, so this is its bottom plus the
    // margin. Starting at 100 with a group ending at 400, the bottom is 416 and the Dummy claims
    // 316, which lets the scrolling reach the margin.
    const float bottom = ImGui::GetItemRectMax().y + Inset;
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(width, bottom - start.y));
}

// Builds new maps in step with the list and moves over the controls that still fit; what stays
// behind in the old maps is destroyed when they are replaced. The list must hold each parameter id
// once, since taking a control over empties its old slot.
void ParameterInspectorView::drawRows(const NodeModel* node, InspectorContext& c, float width) {
    const std::vector<ListEntry> entries = listEntries(c.graph);
    std::map<std::string, std::unique_ptr<ParameterControlView>> rows;
    std::map<std::string, std::unique_ptr<PositionPadControl>> pads;
    const std::optional<std::string> connectable = node ? std::optional<std::string>(node->id) : std::nullopt;
    ImGui::BeginGroup();
    bool first = true;
    for (const ListEntry& entry : entries) {
        const ParameterInfo& p = *entry.param;
        if (!first) gap(8);
        first = false;
        ImGui::PushID(p.id.c_str());
        // A parameter with a partner is drawn as one pad for both. If it had a plain row before,
        // that row is not taken over and goes with the old map.
        if (entry.partner) {
            auto& pad = pads[p.id];
            if (auto kept = pads_.find(p.id); kept != pads_.end()) pad = std::move(kept->second);
            if (!pad) pad = std::make_unique<PositionPadControl>(p, *entry.partner, c.graph);
            pad->draw(p, *entry.partner, connectable, c);
        } else {
            // A row is taken over only while the parameter's kind is the one it was made for; a
            // slider's row cannot serve a menu. Keeping it preserves an open value field and the
            // thumb's move.
            auto& row = rows[p.id];
            if (auto kept = rows_.find(p.id); kept != rows_.end() && kept->second->kind() == parameterControlKind(p))
                row = std::move(kept->second);
            if (!row) row = std::make_unique<ParameterControlView>(p, c.graph);
            WidthScope room(width);
            row->draw(p, c);
        }
        ImGui::PopID();
    }
    ImGui::EndGroup();
    // Rows of parameters no longer listed go (and with them their subscriptions and panels).
    rows_ = std::move(rows);
    pads_ = std::move(pads);
}
