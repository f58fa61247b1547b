/*
 * Draws two inspector panes: a row of mask preset buttons, and the strand of auxiliary effects
 * belonging to a parent node, shown as chips with a browser for appending more. Clicks in either
 * pane are noted while its controls are laid out and carried out once the layout is closed. A
 * preset click writes integer parameters through the edits and then refreshes the inspector, while
 * strand changes go straight to the graph, whose chain is read afresh at each draw. The browser
 * lives across draws, so the strand's draw ends by running it, whether or not it was just opened.
 */
#include "app/inspector/NodePanes.h"

#include "app/widgets/InlineBrowser.h"

#include <algorithm>

#include "app/client/EditorEdits.h"
#include "app/client/EditorGraph.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Symbols.h"

namespace inspector {

// ---------------------------------------------------------------------------------------------
// Mask presets

MaskPresetWrite maskPresetWrite(size_t place, bool hasOutputMode) {
    MaskPresetWrite write{int64_t(place), std::nullopt};
    // Zero is written for the other places rather than leaving the parameter alone, so leaving
    // place 2 undoes its 1. Place 2 gives {2, 1} and place 0 gives {0, 0}; without an output mode,
    // place 2 gives {2, nullopt}.
    if (hasOutputMode) write.outputMode = place == 2 ? 1 : 0;
    return write;
}

// The way back from a source mode to its button: mode 2 gives place 2, while a negative mode, or
// one at or past the number of presets, gives nullopt and no button is highlighted.
std::optional<size_t> chosenMaskPreset(int64_t sourceMode) {
    if (sourceMode < 0 || sourceMode >= int64_t(MaskEnginePresets.size())) return std::nullopt;
    return size_t(sourceMode);
}

// The section's sourceMode must not be null. Its outputMode may be: the second write exists only
// when maskPresetWrite was told there is one, so the dereference below depends on that pairing.
void MaskEnginePresetPaneView::press(size_t place, const MaskPresetSection& section, InspectorContext& c) {
    const MaskPresetWrite write = maskPresetWrite(place, section.outputMode != nullptr);
    c.edits.edit(&VeloranEngine::setParameterIntValue, section.sourceMode->id, write.sourceMode);
    if (write.outputMode) c.edits.edit(&VeloranEngine::setParameterIntValue, section.outputMode->id, *write.outputMode);
    // The read runs after both edits: the highlighted preset follows it.
    c.graph.refreshInspector();
}

void MaskEnginePresetPaneView::draw(const MaskPresetSection& section, InspectorContext& c) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // The floor of 33 leaves a width of at least 1 after the 16 margin on each side.
    const float room = std::max(33.f, ImGui::GetContentRegionAvail().x), width = room - 32;
    ImGui::SetCursorScreenPos(ImVec2(start.x + 16, start.y + 8));
    ImGui::BeginGroup();
    text(std::string(), "Preset", systemTextFont(SystemTextStyle::caption), c.colors().textSecondary);
    ImGui::Dummy(ImVec2(1, 6));
    const size_t count = MaskEnginePresets.size();
    // The gaps are taken off before dividing: three buttons in a width of 288 would get (288 - 12)
    // / 3 = 92 each.
    const float each = (width - 6 * float(count - 1)) / float(count);
    const auto chosen = chosenMaskPreset(section.sourceMode->intValue);
    std::optional<size_t> pressed;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) ImGui::SameLine(0, 6);
        WidthScope scope(each);
        ui::setNextControlId("mask-preset-" + std::to_string(i));
        if (DSButton(MaskEnginePresets[i], chosen == i ? DSButtonVariant::primary : DSButtonVariant::secondary,
                     DSButtonSize::sm, std::nullopt, true))
            pressed = i;
    }
    ImGui::EndGroup();
    const float bottom = ImGui::GetItemRectMax().y + 8;
    // Back to the pane's corner to claim one item that takes in the margins (16 at the sides, 8
    // above and below), which the group alone doesn't cover; what follows is then placed below the
    // whole pane.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(room, bottom - start.y));
    if (pressed) press(*pressed, section, c);
}

// ---------------------------------------------------------------------------------------------
// The auxiliary strand

std::string FeedbackAuxStrandView::addTitle(size_t strandLength) { return strandLength == 0 ? "Add Filter" : "Add"; }

// Cuts the cable coming into the node and leaves the node itself to the graph. A node without such
// a cable is left as it is.
void FeedbackAuxStrandView::remove(EditorGraph& graph, const std::string& parentId, const std::string& nodeId) {
    if (auto cable = graph.auxChainIncomingConnection(parentId, nodeId)) graph.removeConnection(cable->id);
}

void FeedbackAuxStrandView::add(EditorGraph& graph, const std::string& parentId, int64_t shaderType) {
    graph.addAuxiliaryEffect(parentId, shaderType);
}

namespace {

// A non-empty symbol is drawn instead of the title. The size is that of the bare label, without
// the button's padding.
struct ChipPart {
    std::string id, symbol, title;
    ImFont* font;
    ImU32 color;
    ImVec2 size;
};

// One plain button: a symbol or a text; returns whether it was clicked.
bool chipButton(const ChipPart& part, bool enabled = true) {
    DSEnabledScope scope(enabled);
    const std::string shown = part.symbol.empty() ? part.title : ui::symbolText(part.symbol);
    const bool clicked = DSPlainHitAreaButton(part.id, ui::Vec2{part.size.x, part.size.y}, [&](ui::Vec2 at) {
        ds::drawText(ImGui::GetWindowDrawList(), part.font, ImVec2(at.x, at.y), part.color, shown);
    });
    ui::setNextControlId(part.id);
    // The item rectangle is that of the last item submitted, so this has to come before anything
    // else is laid out.
    ds::recordControl(ImGui::GetItemRectMin(), ImGui::GetItemRectMax(), part.symbol.empty() ? part.title : part.symbol,
                      enabled);
    return clicked;
}

}  // namespace

FeedbackAuxStrandView::FeedbackAuxStrandView(std::string parentId) : parentId_(std::move(parentId)) {}

FeedbackAuxStrandView::~FeedbackAuxStrandView() = default;

void FeedbackAuxStrandView::draw(InspectorContext& c) {
    const std::string& parentId = parentId_;
    const ColorTokens& colors = c.colors();
    EditorGraph& graph = c.graph;
    const float width = std::max(1.f, ImGui::GetContentRegionAvail().x);
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(1, 8));
    divider(c, width);
    ImGui::Dummy(ImVec2(1, 8));
    text("aux-strand-title", Title, systemTextFont(SystemTextStyle::subheadline, FontWeight::semibold),
         colors.textSecondary);
    ImGui::Dummy(ImVec2(1, 8));
    {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        ImGui::PushFont(ds::font(systemTextFont(SystemTextStyle::caption2)));
        ImGui::PushStyleColor(ImGuiCol_Text, ds::u32(colors.textTertiary));
        ImGui::PushTextWrapPos(at.x + width);
        ImGui::TextUnformatted(Explanation);
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
        ImGui::PopFont();
        ui::setNextControlId("aux-strand-explanation");
        ds::recordControl(at, ImGui::GetItemRectMax(), Explanation, true);
    }
    ImGui::Dummy(ImVec2(1, 8));

    // The chain: chips joined by arrows, then the add chip, in a row that scrolls sideways.
    const std::vector<NodeModel> chain = graph.auxChainNodes(parentId);
    ImFont* nameFont = ds::font(systemTextFont(SystemTextStyle::caption, FontWeight::medium));
    ImFont* crossFont = ds::symbols(8);
    ImFont* arrowFont = ds::symbols(9);
    ImFont* addFont = ds::font(systemTextFont(SystemTextStyle::caption));
    const float rowHeight = ds::pointSize(nameFont) + 8;
    ImGui::BeginChild("##aux-strand-chain", ImVec2(width, rowHeight + 4), false,
                      ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_HorizontalScrollbar);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    float x = origin.x;
    const float cy = origin.y + 2 + rowHeight * 0.5f;
    // Ids are copied out here and acted on after EndGroup, so the graph isn't changed halfway
    // through drawing the chain.
    std::optional<std::string> picked, removed;
    for (const NodeModel& node : chain) {
        const ChipPart cross{"aux-remove-" + node.id, "xmark", {}, crossFont, ds::u32(colors.textTertiary),
                             ds::textSize(crossFont, ui::symbolText("xmark"))};
        // No chip wider than the row.
        const std::string shown = ds::fittedText(nameFont, node.name, std::max(0.f, width - 20 - cross.size.x));
        // The capsule adds 20 to its two labels (8 + 4 + 8), the same 20 taken off when fitting
        // the name. With a width of 300 and a cross 8 wide, the name gets at most 272 and the
        // capsule at most 300.
        const ChipPart name{"aux-chip-" + node.id, {}, shown, nameFont, ds::u32(colors.textPrimary),
                            ds::textSize(nameFont, shown)};
        // The labels 8 in from the capsule's ends and 4 from its top and bottom, 4 apart; each
        // button's own padding of 4 lies over the capsule's.
        const float labelHeight = std::max(name.size.y, cross.size.y);
        const ImVec2 min(x, cy - labelHeight * 0.5f - 4);
        const ImVec2 max(x + 8 + name.size.x + 4 + cross.size.x + 8, cy + labelHeight * 0.5f + 4);
        ui::draw::fillRoundedRect(list, min, max, (max.y - min.y) / 2, ds::u32(colors.surface));
        ui::draw::strokeRoundedRectInside(list, min, max, (max.y - min.y) / 2, ds::u32(colors.warning.withOpacity(0.5)),
                                          1.f);
        ImGui::SetCursorScreenPos(ImVec2(x + 4, cy - name.size.y * 0.5f - 4));
        if (chipButton(name)) picked = node.id;
        ImGui::SetCursorScreenPos(ImVec2(x + 8 + name.size.x, cy - cross.size.y * 0.5f - 4));
        if (chipButton(cross)) removed = node.id;
        // Every chip is followed by an arrow with 6 on each side, the last one's leading to the
        // add chip.
        x = max.x + 6;
        const std::string arrow = ui::symbolText("arrow.right");
        const ImVec2 size = ds::textSize(arrowFont, arrow);
        ds::drawText(list, arrowFont, ImVec2(x, cy - size.y * 0.5f), ds::u32(colors.textTertiary), arrow);
        x += size.x + 6;
    }
    bool openBrowser = false;
    {
        // Appending opens the canvas's inline effect browser (it needs the editor's view context).
        const bool canAdd = c.view != nullptr;
        const std::string title = addTitle(chain.size());
        const std::string plus = ui::symbolText("plus");
        const ImVec2 ps = ds::textSize(arrowFont, plus), ts = ds::textSize(addFont, title);
        const ImVec2 label(ps.x + 4 + ts.x, std::max(ps.y, ts.y));
        const ImVec2 min(x, cy - label.y * 0.5f - 4), max(x + label.x + 16, cy + label.y * 0.5f + 4);
        // Outline, plus and title are grouped so that they fade together to half opacity when
        // nothing can be added.
        ui::draw::Group group(list);
        ui::draw::strokeRoundedRectInside(list, min, max, (max.y - min.y) / 2, ds::u32(colors.accent.withOpacity(0.6)),
                                          1.f);
        ds::drawText(list, arrowFont, ImVec2(min.x + 8, cy - ps.y * 0.5f), ds::u32(colors.accent), plus);
        ds::drawText(list, addFont, ImVec2(min.x + 8 + ps.x + 4, cy - ts.y * 0.5f), ds::u32(colors.accent), title);
        group.end(canAdd ? 1.f : 0.5f, 1.f, min);
        ImGui::SetCursorScreenPos(min);
        // The button is submitted even when adding is impossible; only its click is dropped. The
        // floor of 1 is there because ImGui asserts on an invisible button of zero size.
        openBrowser = ImGui::InvisibleButton("##aux-add", ImVec2(std::max(1.f, max.x - min.x), std::max(1.f, max.y - min.y))) &&
                      canAdd;
        ui::setNextControlId("aux-add");
        ds::recordControl(min, max, title, canAdd);
        x = max.x;
    }
    // The chips were placed by hand, so one item spanning all of them tells the child how far it
    // can scroll. The origin moves with the scroll just as x does, so x - origin.x stays the
    // content's full length.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(std::max(1.f, x - origin.x), rowHeight + 4));
    ImGui::EndChild();
    ImGui::EndGroup();
    // After EndGroup the last item is the whole pane, and its rectangle anchors the browser. The
    // popup is opened and drawn from here, outside the scrolling child, because ImGui derives a
    // popup's id from the current window.
    const ImVec2 paneMin = ImGui::GetItemRectMin(), paneMax = ImGui::GetItemRectMax();
    if (picked) graph.selectNode(*picked);
    if (removed) remove(graph, parentId, *removed);
    drawBrowser(c, openBrowser, ui::Rect{paneMin.x, paneMin.y, paneMax.x - paneMin.x, paneMax.y - paneMin.y});
}

void FeedbackAuxStrandView::drawBrowser(InspectorContext& c, bool open, ui::Rect pane) {
    static constexpr const char* Popup = "##aux-strand-browser";
    static constexpr float Arrow = 8, Width = 320, Height = 440;
    // An existing browser is kept, so a repeated request doesn't clear its search.
    if (open && !browser_ && c.view) {
        // Made afresh at each opening (an empty search, "All"); a pick appends the effect.
        EditorGraph* graph = &c.graph;
        const std::string parent = parentId_;
        // The pick handler outlives this call, so it holds the graph's address and its own copy of
        // the parent's id, not the context; the graph must outlive the browser. The closing
        // callback is empty because ended() is asked after each draw.
        browser_ = std::make_unique<NodeInlineBrowserView>(
            c.view->previews, true, [graph, parent](int64_t type) { add(*graph, parent, type); }, [] {});
        // Stays false until the popover has appeared once. Until then, a popover that isn't up
        // doesn't count as dismissed and the new browser is kept.
        popoverShown_ = false;
        ui::draw::closePopover(Popup);
        ImGui::OpenPopup(Popup);
    }
    if (!browser_ || !c.view) return;
    const ColorTokens& colors = c.colors();
    const float width = Width, height = Height;
    // Over the pane, its arrow pointing at the pane's top edge.
    if (ui::draw::beginPopover(Popup, ImVec2(pane.x, pane.y), ImVec2(pane.maxX(), pane.y), width, ds::u32(colors.backgroundSecondary),
                               ds::u32(colors.border), float(c.theme.radii().md), ui::draw::PopoverSide::above, Arrow,
                               height)) {
        popoverShown_ = true;
        // Shorter than asked for where the window has no room for it.
        const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
        ImGui::SetCursorScreenPos(at);
        browser_->draw(ui::Rect{at.x, at.y, width, size.y}, *c.view);
        ui::ControlTable::shared().record("aux-strand-browser", ui::Rect{at.x, at.y, width, size.y}, "", true);
        // Read while the popover is still open, because closing the popup has to happen between
        // its begin and end; the browser is destroyed only after endPopover.
        const bool ended = browser_->ended();
        if (ended) ImGui::CloseCurrentPopup();
        ui::draw::endPopover();
        if (ended) browser_.reset();
    } else if (popoverShown_) {
        // Dismissed by a click elsewhere.
        browser_.reset();
    }
}

}  // namespace inspector
