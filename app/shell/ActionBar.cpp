/*
 * Draws the floating bar at the canvas's bottom right and carries out its button clicks. The row's
 * contents come from one table, which the width calculation and the drawing loop both walk, so a
 * new entry changes the two together. Each draw reads the expanded flag, moves a tween towards it,
 * and paints the folded and unfolded forms cross-fading, with only the form matching the flag
 * taking input. A click is remembered during painting and acted on after both forms are done,
 * either unfolding the bar or going through the same dispatch that outside callers can use.
 */
#include "app/shell/ActionBar.h"

#include "app/client/EditorCanvas.h"
#include "app/client/EditorGraph.h"
#include "app/client/EditorPanels.h"
#include "app/design/Theme.h"
#include "app/design/DSSupport.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Symbols.h"

namespace {
// Sizes at full scale; the drawing code multiplies them by each form's current scale. PadY and
// CollapsedPad are equal, so both forms are 28 + 2 * 6 = 40 high and share a centre line.
constexpr float Button = 28.f, Spacing = 4.f, PadX = 8.f, PadY = 6.f, CollapsedPad = 6.f, Radius = 12.f;
constexpr float SeparatorHeight = 20.f, SeparatorWidth = 1.f;
}  // namespace

// Order here is order on screen, and an empty entry is a separator. Identifiers double as ImGui
// IDs while drawing, so they must differ within the row.
std::vector<ActionBarEntry> actionBarEntries(bool helpEnabled) {
    using I = ActionBarItem;
    return {
        {I::collapse, "chevron.right", true, "action-bar-collapse", "Collapse action bar"},
        {},
        {I::undo, "arrow.uturn.backward", false, "action-bar-undo", "Undo (Ctrl+Z)"},
        {I::redo, "arrow.uturn.forward", false, "action-bar-redo", "Redo (Ctrl+Shift+Z)"},
        {},
        {I::screenshot, "camera", false, "action-bar-screenshot", "Capture screenshot"},
        {I::help, helpEnabled ? "questionmark.circle.fill" : "questionmark.circle", false, "action-bar-help",
         "Toggle help overlay"},
        {},
        {I::clear, "trash.slash", false, "action-bar-clear", "Clear all nodes"},
        {I::zoomToFit, "arrow.down.right.and.arrow.up.left", false, "action-bar-zoom-fit", "Zoom to fit all nodes"},
    };
}

ui::Vec2 ActionBarView::size(bool expanded) {
    if (!expanded) return {Button + 2 * CollapsedPad, Button + 2 * CollapsedPad};
    float width = 2 * PadX;
    // The help flag changes only a symbol, not the number or kind of entries, so either value
    // gives the same width.
    const auto entries = actionBarEntries(false);
    // Spacing goes before every entry but the first. Seven buttons, three separators and nine gaps
    // give 16 + 196 + 3 + 36 = 251.
    for (size_t i = 0; i < entries.size(); ++i) width += (entries[i].item ? Button : SeparatorWidth) + (i ? Spacing : 0.f);
    return {width, Button + 2 * PadY};
}

// Undo and redo go straight to the graph here; the check that they are possible is made in draw,
// which passes it to the hit area.
void ActionBarView::perform(ActionBarItem item, ViewContext& context, ui::Vec2 canvasSize) {
    EditorPanels& panels = context.panels;
    switch (item) {
    case ActionBarItem::collapse:
        panels.actionBarExpanded.set(false);
        break;
    case ActionBarItem::undo:
        context.graph.undo();
        break;
    case ActionBarItem::redo:
        context.graph.redo();
        break;
    case ActionBarItem::screenshot:
        panels.takeScreenshot();
        break;
    case ActionBarItem::help:
        panels.helpEnabled.set(!*panels.helpEnabled);
        break;
    case ActionBarItem::clear:
        panels.newWorkspace();
        break;
    case ActionBarItem::zoomToFit:
        context.canvas.zoomToFit(canvasSize.x, canvasSize.y);
        break;
    }
}

void ActionBarView::draw(ui::Rect canvas, ViewContext& context) {
    const ui::Vec2 bottomRight{canvas.maxX() - 16, canvas.maxY() - 16};
    const ui::Vec2 canvasSize{canvas.w, canvas.h};
    EditorPanels& panels = context.panels;
    const bool expanded = *panels.actionBarExpanded;
    // The first draw jumps to the current state, so a bar that starts folded doesn't animate shut
    // from the tween's initial 1.
    if (!initialised_) {
        expanded_.set(expanded ? 1.f : 0.f);
        initialised_ = true;
    }
    expanded_.animateTo(expanded ? 1.f : 0.f, ui::Animation::easeInOut(0.2));
    const float e = expanded_.value();
    const ColorTokens& colors = context.theme.colors();
    const bool canUndo = expanded && context.graph.canUndo(), canRedo = expanded && context.graph.canRedo();
    const bool helpOn = *panels.helpEnabled;
    std::optional<ActionBarItem> clicked;

    // Both forms while the change runs: each scaled from 0.8 about its trailing edge and faded.
    for (const bool form : {false, true}) {
        // The two weights add up to 1: at e = 0.25 the folded form has 0.75 and scale 0.95, the
        // expanded one 0.25 and scale 0.85.
        const float shown = form ? e : 1.f - e;
        const bool live = form == expanded;  // only the form being shown takes clicks, from the start
        // The live form is kept even at weight 0, so it can take clicks on the first frame of a
        // change.
        if (shown <= 0.f && !live) continue;
        const float scale = 0.8f + 0.2f * shown;
        const ui::Vec2 full = size(form);
        const float w = full.x * scale, h = full.y * scale;
        // The right edge stays fixed while the height shrinks about the full form's centre: at
        // scale 0.8 the plate is 32 high and spans 36 to 4 above the bottom.
        const ImVec2 min(bottomRight.x - w, bottomRight.y - full.y / 2 - h / 2);
        const ImVec2 max(bottomRight.x, min.y + h);
        ImDrawList* list = ImGui::GetWindowDrawList();
        // The plate: on a light canvas the surface alone is white on white, so a soft shadow and
        // the border outline set it off.
        ui::draw::softShadow(list, min, max, Radius * scale, IM_COL32(0, 0, 0, int(40 * shown)), 8, ImVec2(0, 2));
        list->AddRectFilled(min, max, ds::u32(colors.surface.withOpacity(0.85 * shown)), Radius * scale);
        ui::draw::strokeRoundedRectInside(list, min, max, Radius * scale, ds::u32(colors.border.withOpacity(shown)), 1);
        // The live form's plate takes the pointer from the canvas beneath; its buttons the clicks.
        if (live) ui::draw::beginCover(form ? "##action-bar-expanded" : "##action-bar-collapsed", min, max);

        std::vector<ActionBarEntry> entries =
            form ? actionBarEntries(helpOn)
                 : std::vector<ActionBarEntry>{{ActionBarItem::collapse, "chevron.left", true, "action-bar-expand", ""}};
        // From here x advances by the same paddings, gaps and widths that size() adds up, times
        // the scale; the two must stay in step for the row to fit its plate.
        float x = min.x + (form ? PadX : CollapsedPad) * scale;
        const float cy = (min.y + max.y) / 2;
        for (size_t i = 0; i < entries.size(); ++i) {
            const ActionBarEntry& entry = entries[i];
            if (i) x += Spacing * scale;
            if (!entry.item) {
                list->AddRectFilled(ImVec2(x, cy - SeparatorHeight * scale / 2), ImVec2(x + SeparatorWidth * scale, cy + SeparatorHeight * scale / 2),
                                    ds::u32(colors.border.withOpacity(0.3 * shown)));
                x += SeparatorWidth * scale;
                continue;
            }
            const ImVec2 bmin(x, cy - Button * scale / 2), bmax(x + Button * scale, cy + Button * scale / 2);
            x += Button * scale;
            const bool enabled = live && (entry.item == ActionBarItem::undo ? canUndo : entry.item == ActionBarItem::redo ? canRedo : true);
            bool hovered = false, held = false;
            // Each hit area is named "button", so the pushed identifier is what keeps their ImGui
            // IDs apart.
            ImGui::PushID(entry.identifier);
            ui::setNextControlId(entry.identifier);
            // For the fading form the hit test is skipped, leaving hovered and held false, so it
            // draws without pressed or tooltip states.
            const bool pressed = live && ds::hitArea("button", bmin, bmax, enabled, &hovered, &held);
            if (live) ds::recordControl(bmin, bmax, entry.tooltip, enabled, entry.item == ActionBarItem::help && helpOn);
            ImGui::PopID();
            if (pressed) clicked = !form ? std::optional(ActionBarItem::collapse) : entry.item;
            if (live && hovered) ui::draw::tooltipFor(entry.tooltip, bmin, bmax);
            // The style: pressed grey, the help button in the accent while on, else the text colour.
            const bool active = entry.item == ActionBarItem::help && helpOn;
            if (held) list->AddRectFilled(bmin, bmax, ds::u32(colors.surfacePressed.withOpacity(shown)), 6.f * scale);
            const Color icon = held ? colors.textTertiary : active ? colors.accent : colors.textPrimary.withOpacity(0.8);
            ImFont* symbols = ds::symbols(14.0);  // one baked size; only the plate scales
            const std::string text = ui::symbolText(entry.symbol);
            const ImVec2 ts = ds::textSize(symbols, text);
            // The glyph is centred by its measured size, so it stays mid-button while the button
            // around it scales.
            ds::drawText(list, symbols, ImVec2((bmin.x + bmax.x - ts.x) / 2, (bmin.y + bmax.y - ts.y) / 2),
                         ds::u32(icon.withOpacity(icon.opacity * shown)), text);
        }
        if (live) ui::draw::endCover();
    }
    if (!clicked) return;
    // This is the flag as read at the start of the draw, so it tells which form was clicked. The
    // folded button carries the collapse item only as a placeholder; sending it to perform would
    // set the flag to false again.
    if (!expanded)
        panels.actionBarExpanded.set(true);  // the expand button
    else
        perform(*clicked, context, canvasSize);
}
