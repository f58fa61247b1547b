/*
 * Lays out the toolbar's glyph buttons from left to right and routes their clicks to the graph,
 * browsers, panels and stage of the context. For each entry of shownItems, draw looks up the glyph
 * and texts in items, takes the ink from color and the state from isEnabled, and passes a callback
 * into perform. A running x carries the layout: each button and separator moves it on, and what
 * remains after the last one is the room for the workspace name.
 */
#include "app/shell/Toolbar.h"

#include <algorithm>

#include <imgui.h>

#include "app/client/EditorBrowsers.h"
#include "app/client/EditorGraph.h"
#include "app/client/EditorPanels.h"
#include "app/client/EditorStage.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Symbols.h"

namespace {

constexpr float IconSize = 14;
constexpr float Spacing = 16;
constexpr float UndoRedoSpacing = 4;
constexpr float SeparatorHeight = 20;
constexpr float HitPad = 4;

}  // namespace

// The rows must stand in the order of the Item enum, because draw uses the item's value as the
// index: stageMode is 4 and so takes the fifth row. A new item needs its row at the same position.
const std::vector<ToolbarView::Description>& ToolbarView::items() {
    static const std::vector<Description> table = {
        {Item::undo, "arrow.uturn.backward", "Undo (Ctrl+Z)", "undo-button"},
        {Item::redo, "arrow.uturn.forward", "Redo (Ctrl+Shift+Z)", "redo-button"},
        {Item::sidebar, "sidebar.leading", "Toggle Browser Sidebar", "sidebar-toggle"},
        {Item::audioPanel, "waveform", "Toggle Audio Panel", "audio-panel-toggle"},
        {Item::stageMode, "slider.horizontal.2.rectangle.and.arrow.triangle.2.circlepath", "Stage Mode (Ctrl+Shift+S)",
         "stage-mode-toggle"},
        {Item::deleteSelection, "trash", "Delete selected (Delete)", "delete-button"},
    };
    return table;
}

std::vector<ToolbarView::Item> ToolbarView::shownItems(const ViewContext& context) {
    std::vector<Item> shown = {Item::undo, Item::redo, Item::sidebar, Item::audioPanel, Item::stageMode};
    if (!context.graph.selectedNodeIds->empty() || context.graph.selectedConnectionId->has_value())
        shown.push_back(Item::deleteSelection);
    return shown;
}

// Undo and redo follow the graph's history, and the sidebar toggle is off during stage mode. The
// other items are always enabled; Delete is governed by being shown or not.
bool ToolbarView::isEnabled(Item item, const ViewContext& context) {
    switch (item) {
        case Item::undo: return context.graph.canUndo();
        case Item::redo: return context.graph.canRedo();
        case Item::sidebar: return !*context.stage.stageModeEnabled;
        default: return true;
    }
}

// Gives the ink of an enabled item, with the accent marking a toggle that is on. Dimming for a
// disabled item is left to draw.
Color ToolbarView::color(Item item, const ViewContext& context) {
    const ColorTokens& colors = context.theme.colors();
    const auto toggled = [&](bool on) { return on ? colors.accent : colors.textSecondary; };
    switch (item) {
        case Item::sidebar: return toggled(*context.browsers.showSidebar);
        case Item::audioPanel: return toggled(*context.panels.showAudioPanel);
        case Item::stageMode: return toggled(*context.stage.stageModeEnabled);
        case Item::deleteSelection: return colors.destructive;
        default: return colors.textSecondary;
    }
}

// Asks isEnabled again, so a caller other than draw is held to the same rule: toggling the sidebar
// in stage mode does nothing.
void ToolbarView::perform(Item item, ViewContext& context) {
    if (!isEnabled(item, context)) return;
    switch (item) {
        case Item::undo: context.graph.undo(); break;
        case Item::redo: context.graph.redo(); break;
        case Item::sidebar: context.browsers.showSidebar.set(!*context.browsers.showSidebar); break;
        case Item::audioPanel: context.panels.toggleAudioPanel(); break;
        case Item::stageMode: context.stage.toggleStageMode(); break;
        case Item::deleteSelection: context.graph.deleteSelected(); break;
    }
}

void ToolbarView::draw(ui::Rect strip, ViewContext& context) {
    const ColorTokens& colors = context.theme.colors();
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(ImVec2(strip.x, strip.y), ImVec2(strip.x + strip.w, strip.y + strip.h),
                        ds::u32(colors.backgroundSecondary));
    ImFont* symbols = ds::symbols(IconSize);
    const float centreY = strip.y + strip.h / 2;
    float x = strip.x + 16;
    // Draws a line one unit wide at the current x and moves x on by 17, so the next button keeps
    // the usual spacing from it.
    const auto separator = [&] {
        list->AddRectFilled(ImVec2(x, centreY - SeparatorHeight / 2), ImVec2(x + 1, centreY + SeparatorHeight / 2),
                            ds::u32(colors.border));
        x += 1 + Spacing;
    };
    // The list is a copy made before the first button, so an action that changes the selection
    // cannot alter the loop under way.
    for (Item item : shownItems(context)) {
        const Description& description = items()[size_t(item)];
        if (item == Item::deleteSelection) separator();
        const std::string glyph = ui::symbolText(description.symbol);
        const ImVec2 size = ds::textSize(symbols, glyph);
        const Color ink = color(item, context);
        const bool enabled = isEnabled(item, context);
        // The cursor starts HitPad above the glyph's top, which keeps the glyph itself, not just
        // its padded button, centred in the strip.
        ImGui::SetCursorScreenPos(ImVec2(x, centreY - size.y / 2 - HitPad));
        // Lives until the end of this pass of the loop, so it spans the button and its tooltip but
        // not the next item.
        DSEnabledScope scope(enabled);
        ui::setNextControlId(description.id);
        DSPlainHitAreaButton(
            description.id, ui::Vec2{size.x, size.y},
            [&](ui::Vec2 at) {
                ds::drawText(list, symbols, ImVec2(at.x, at.y), ds::u32(enabled ? ink : ink.withOpacity(0.4)), glyph);
            },
            [&] { perform(item, context); });
        ui::draw::tooltip(description.tooltip);
        // A glyph 14 wide moves x by 14 + 8 + 4 = 26 after undo, which holds the undo and redo
        // pair together, and by 38 after any other item.
        x += size.x + 2 * HitPad + (item == Item::undo ? UndoRedoSpacing : Spacing);
        if (item == Item::redo) separator();
    }
    if (const auto& name = *context.panels.currentWorkspaceName) {
        // At the trailing end, in the room the buttons leave.
        ImFont* font = ds::font(Font::system(12, FontWeight::medium));
        // x already includes the spacing after the last button, so a long name keeps that gap. In
        // a strip from 0 to 800 with x at 300 the name gets 484; a strip too narrow gives 0
        // instead of a negative width.
        const std::string shown = ds::fittedText(font, *name, std::max(0.f, strip.x + strip.w - 16 - x));
        const ImVec2 size = ds::textSize(font, shown);
        const ImVec2 at(strip.x + strip.w - 16 - size.x, centreY - size.y / 2);
        ds::drawText(list, font, at, ds::u32(colors.textSecondary), shown);
        ui::setNextControlId("workspace-name");
        // Records the fitted text, which can differ from the full workspace name when room is
        // short.
        ds::recordControl(at, ImVec2(at.x + size.x, at.y + size.y), shown, true);
    }
}
