/*
 * Draws the browsers' small controls at positions the caller works out, mostly straight into the
 * current ImGui window's draw list. The clickable ones place a hit area first, since its result
 * decides how they look, then paint and record themselves. The size functions repeat the drawing
 * functions' arithmetic, so callers can lay out before drawing and the two must change together.
 * Larger pieces are built from smaller ones: searchRow from searchField and symbolButton,
 * emptyState from label. No state is held here: the search text and a section's folded flag belong
 * to the caller, an open menu to ImGui.
 */
#include "app/browsers/BrowserControls.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>

#include "app/design/DSSupport.h"
#include "app/design/Layout.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/FrameRequests.h"
#include "platform/ui/Symbols.h"

namespace browserui {

namespace {
constexpr float Pad = 4;
constexpr float Pi = 3.14159265358979f;
}  // namespace

// A glyph of 12 x 12 gives a button of 20 x 20. symbolButton uses this same size for its hit area
// and its record.
ui::Vec2 symbolButtonSize(const std::string& symbol, float size) {
    const ImVec2 glyph = ds::textSize(ds::symbols(size), ui::symbolText(symbol));
    return ui::Vec2{glyph.x + 2 * Pad, glyph.y + 2 * Pad};
}

bool symbolButton(const std::string& id, ui::Vec2 at, const std::string& symbol, float size, const Color& ink,
                  const std::string& tooltip, bool enabled) {
    ImFont* font = ds::symbols(size);
    const std::string glyph = ui::symbolText(symbol);
    const ui::Vec2 extent = symbolButtonSize(symbol, size);
    const ImVec2 min(at.x, at.y), max(at.x + extent.x, at.y + extent.y);
    // The hit area's name is the same for every symbol button, so the pushed id is what tells them
    // apart.
    ImGui::PushID(id.c_str());
    bool hovered = false, held = false;
    const bool clicked = ds::hitArea("##symbol", min, max, enabled, &hovered, &held);
    ImGui::PopID();
    // The two fades multiply the ink's own opacity: an ink of 0.5 shows at 0.2 when disabled and
    // at 0.3 while held.
    const Color shown = enabled ? ink : ink.withOpacity(ink.opacity * 0.4);
    ds::drawText(ImGui::GetWindowDrawList(), font, ImVec2(min.x + Pad, min.y + Pad),
                 ds::u32(held ? shown.withOpacity(shown.opacity * 0.6) : shown), glyph);
    if (!tooltip.empty()) ui::draw::tooltip(tooltip);
    ui::ControlTable::shared().record(id, ui::Rect{min.x, min.y, extent.x, extent.y}, symbol, enabled);
    // A disabled button reports no click, whatever the hit area returned.
    return clicked && enabled;
}

// Spacing is added only once something has been placed, so it falls between parts and not at the
// ends: parts of 10, 40 and 8 with spacing 3 make 64. The height is that of the tallest part.
ui::Vec2 menuLabelSize(const MenuLabel& label) {
    float width = 0, height = 0;
    const auto add = [&](ImVec2 size) {
        width += (width > 0 ? label.spacing : 0) + size.x;
        height = std::max(height, size.y);
    };
    if (label.leadingSymbol)
        add(ds::textSize(ds::symbols(label.leadingSymbolSize), ui::symbolText(*label.leadingSymbol)));
    add(ds::textSize(ds::font(label.font), label.text));
    if (label.trailingSymbol)
        add(ds::textSize(ds::symbols(label.trailingSymbolSize), ui::symbolText(*label.trailingSymbol)));
    return ui::Vec2{width, height};
}

int menuButton(const ThemeManager& theme, const std::string& id, ui::Vec2 at, const MenuLabel& label,
               const std::vector<std::string>& items, const std::string& current) {
    const ColorTokens& colors = theme.colors();
    const ui::Vec2 size = menuLabelSize(label);
    const ImVec2 min(at.x, at.y), max(at.x + size.x, at.y + size.y);
    ImGui::PushID(id.c_str());
    bool hovered = false, held = false;
    const bool clicked = ds::hitArea("##menu", min, max, true, &hovered, &held);
    ImDrawList* list = ImGui::GetWindowDrawList();
    float x = min.x;
    // Draws one part centred in the label's height and moves x past it. The parts must come in the
    // order and with the fonts of menuLabelSize, or the text would leave the hit area.
    const auto place = [&](ImFont* font, const std::string& text) {
        const ImVec2 s = ds::textSize(font, text);
        ds::drawText(list, font, ImVec2(x, min.y + (size.y - s.y) / 2), ds::u32(label.ink), text);
        x += s.x + label.spacing;
    };
    if (label.leadingSymbol) place(ds::symbols(label.leadingSymbolSize), ui::symbolText(*label.leadingSymbol));
    place(ds::font(label.font), label.text);
    if (label.trailingSymbol) place(ds::symbols(label.trailingSymbolSize), ui::symbolText(*label.trailingSymbol));
    ui::ControlTable::shared().record(id, ui::Rect{min.x, min.y, size.x, size.y}, label.text, true);
    // ImGui derives a popup's id from the current ID stack, so opening and beginning it both have
    // to happen inside the same PushID.
    if (clicked) ImGui::OpenPopup("##items");
    int chosen = -1;
    // Applies to the next window begun, the popup, and places it 2 below the label and level with
    // its left edge.
    ImGui::SetNextWindowPos(ImVec2(min.x, max.y + 2));
    // The style is pushed whether or not the popup is open; the pops at the end must match with
    // three colours and one variable.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(6, 6));
    ImGui::PushStyleColor(ImGuiCol_PopupBg, ds::u32(colors.surface));
    ImGui::PushStyleColor(ImGuiCol_Text, ds::u32(colors.textPrimary));
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, ds::u32(colors.surfaceHover));
    if (ImGui::BeginPopup("##items")) {
        const Font itemFont = Font::system(13, FontWeight::regular);
        ImGui::PushFont(ds::font(itemFont));
        ImFont* check = ds::symbols(12);
        for (size_t i = 0; i < items.size(); ++i) {
            // The index keeps items with equal texts apart for ImGui.
            ImGui::PushID(int(i));
            const ImVec2 itemAt = ImGui::GetCursorScreenPos();
            const bool isCurrent = items[i] == current;
            // Room in front for the check mark.
            if (ImGui::Selectable(("     " + items[i]).c_str(), false)) chosen = int(i);
            if (isCurrent)
                ds::drawText(ImGui::GetWindowDrawList(), check, itemAt, ds::u32(colors.textPrimary),
                             ui::symbolText("checkmark"));
            // Painting the check mark into the draw list adds no item, so this is still the
            // Selectable's rectangle.
            const ImVec2 itemMin = ImGui::GetItemRectMin(), itemMax = ImGui::GetItemRectMax();
            ui::ControlTable::shared().record(id + "-item-" + items[i],
                                              ui::Rect{itemMin.x, itemMin.y, itemMax.x - itemMin.x, itemMax.y - itemMin.y},
                                              items[i], true, isCurrent);
            ImGui::PopID();
        }
        // The font and EndPopup are balanced inside the branch, because ImGui allows EndPopup only
        // after BeginPopup returned true.
        ImGui::PopFont();
        ImGui::EndPopup();
    }
    ImGui::PopStyleColor(3);
    ImGui::PopStyleVar();
    ImGui::PopID();
    return chosen;
}

// One line at 1.25 times the point size plus 6 of padding: 13 gives 22.25.
float searchFieldHeight() { return ds::pointSize(ds::font(Font::system(13, FontWeight::regular))) * 1.25f + 6; }

bool searchField(const ThemeManager& theme, const std::string& id, ui::Vec2 at, float width, std::string& text,
                 const std::string& prompt, ui::FieldFocus* focus) {
    const ColorTokens& colors = theme.colors();
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y));
    bool changed = false;
    {
        const ds::TextFieldStyle style(colors, ds::font(Font::system(13, FontWeight::regular)));
        // The floor of 10 matters for narrow panels, as ImGui reads a zero or negative item width
        // as something other than a plain width.
        ImGui::SetNextItemWidth(std::max(10.f, width));
        if (focus) focus->apply();
        // ImGui edits the caller's string in place, so the record below already holds what was
        // typed this frame. The "##" keeps the id from showing as a label.
        changed = ImGui::InputTextWithHint(("##" + id).c_str(), prompt.c_str(), &text);
    }
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    ui::ControlTable::shared().record(id, ui::Rect{min.x, min.y, max.x - min.x, max.y - min.y}, text, true);
    return changed;
}

// Paints without submitting an ImGui item, so the layout cursor stays put and the caller advances
// by the returned size.
ui::Vec2 label(const std::string& id, ui::Vec2 at, const std::string& text, const Font& font, const Color& ink) {
    ImFont* f = ds::font(font);
    const ImVec2 size = ds::textSize(f, text);
    ds::drawText(ImGui::GetWindowDrawList(), f, ImVec2(at.x, at.y), ds::u32(ink), text);
    if (!id.empty()) ui::ControlTable::shared().record(id, ui::Rect{at.x, at.y, size.x, size.y}, text, true);
    return ui::Vec2{size.x, size.y};
}

void spinner(ui::Vec2 centre, float radius, const Color& ink, double now) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    // One turn per unit of `now`: 2.25 starts a quarter turn in. The remainder is taken in double
    // before narrowing, since a large clock value in a float would make the turning jerky.
    const float start = float(std::fmod(now * 2 * Pi, 2 * Pi));
    list->PathArcTo(ImVec2(centre.x, centre.y), radius, start, start + 1.5f * Pi, 24);
    // A quarter of the radius, but at least 1.5: radius 8 strokes 2 wide, radius 4 strokes 1.5.
    list->PathStroke(ds::u32(ink), 0, std::max(1.5f, radius / 4));
    ui::requestAnimationFrame();  // it turns while it is shown
}

void progressRing(ui::Vec2 centre, float radius, float fraction, const Color& track, const Color& ink, float width) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 c(centre.x, centre.y);
    list->AddCircle(c, radius, ds::u32(track), 32, width);
    // NaN would pass through clamp, so a fraction that is not finite counts as 0 and leaves just
    // the track.
    const float f = std::isfinite(fraction) ? std::clamp(fraction, 0.f, 1.f) : 0.f;
    if (f <= 0) return;
    // Starts at -Pi/2, the top. As y grows downwards, larger angles run clockwise: 0.25 ends at
    // angle 0, on the right.
    list->PathArcTo(c, radius, -Pi / 2, -Pi / 2 + f * 2 * Pi, 32);
    list->PathStroke(ds::u32(ink), 0, width);
}

void within(ui::Vec2 at, float width, float height, const std::function<void()>& content) {
    ImGui::SetCursorScreenPos(ImVec2(at.x, at.y));
    DSFrame(width, height, content);
}

// The label adds its caption's point size and the theme's xs gap to the button height.
float pickerHeight(const ThemeManager& theme, bool labelled) {
    float height = float(theme.sizing().buttonHeightSm);
    if (labelled) height += ds::pointSize(ds::font(theme.typography().captionFont())) + float(theme.spacing().xs);
    return height;
}

float searchRowHeight() { return searchFieldHeight() + 6; }

// The field gives up the clear button's width and a gap of 4: a width of 200 with a button of 20
// leaves 176, and the button starts at 180. A press does not empty `text`; the caller does that on
// a true result. Edits reach the caller through `text` alone, as searchField's result is not
// passed on.
bool searchRow(const ThemeManager& theme, const std::string& id, ui::Vec2 at, float width, std::string& text,
               const std::string& prompt, ui::FieldFocus* focus) {
    constexpr float Icon = 12;
    const ui::Vec2 clear = symbolButtonSize("xmark.circle.fill", Icon);
    const float fieldWidth = width - 4 - clear.x;
    searchField(theme, id, at, fieldWidth, text, prompt, focus);
    const float fieldHeight = searchFieldHeight();
    return symbolButton(id + "-clear", ui::Vec2{at.x + fieldWidth + 4, at.y + (fieldHeight - clear.y) / 2},
                        "xmark.circle.fill", Icon, theme.colors().textSecondary);
}

bool sectionHeader(const ThemeManager& theme, const std::string& id, ui::Rect rect, const std::string& title,
                   bool collapsed, const Color& background) {
    const ColorTokens& colors = theme.colors();
    ImDrawList* list = ImGui::GetWindowDrawList();
    bool hovered = false, held = false;
    // The id is not pushed here, unlike in symbolButton, so the caller's ImGui ID scope has to
    // tell several headers apart.
    const bool pressed =
        ds::hitArea("##header", ImVec2(rect.x, rect.y), ImVec2(rect.x + rect.w, rect.y + rect.h), true, &hovered, &held);
    list->AddRectFilled(ImVec2(rect.x, rect.y), ImVec2(rect.x + rect.w, rect.y + rect.h), ds::u32(background));
    ImFont* chevronFont = ds::symbols(8);
    const std::string chevron = ui::symbolText(collapsed ? "chevron.right" : "chevron.down");
    const ImVec2 cs = ds::textSize(chevronFont, chevron);
    ds::drawText(list, chevronFont, ImVec2(rect.x + 6, rect.y + (rect.h - cs.y) / 2), ds::u32(colors.textTertiary),
                 chevron);
    ImFont* font = ds::font(Font::system(11, FontWeight::semibold));
    const ImVec2 ts = ds::textSize(font, title);
    // The title starts 4 after the chevron's measured width, so its position follows the glyph
    // shown.
    ds::drawText(list, font, ImVec2(rect.x + 6 + cs.x + 4, rect.y + (rect.h - ts.y) / 2), ds::u32(colors.textSecondary),
                 title);
    ui::ControlTable::shared().record(id, rect, title, true, !collapsed);
    return pressed;
}

// Stacks symbol, title and lines, each centred by its own measured width, while `top` walks down
// the block.
void emptyState(const std::string& id, ui::Rect rect, const EmptyState& state) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const float cx = rect.x + rect.w / 2;
    ImFont* symbol = ds::symbols(state.symbolSize);
    const std::string glyph = ui::symbolText(state.symbol);
    const ImVec2 gs = ds::textSize(symbol, glyph);
    const float titleHeight = ds::pointSize(ds::font(state.titleFont)) * 1.25f;
    const float lineHeight = ds::pointSize(ds::font(state.lineFont)) * 1.25f;
    // Half the room left over goes above. With a height of 200, a symbol of 32, a title line of 20
    // and two hint lines of 16, the block is 32 + 8 + 20 + 8 + 32 = 100 and starts 50 down. A
    // block taller than the rectangle spills equally at both ends.
    float top = rect.y + (rect.h - (gs.y + 8 + titleHeight + 8 + float(state.lines.size()) * lineHeight)) / 2;
    ds::drawText(list, symbol, ImVec2(cx - gs.x / 2, top), ds::u32(state.symbolInk), glyph);
    ui::ControlTable::shared().record(id + "-symbol", ui::Rect{cx - gs.x / 2, top, gs.x, gs.y}, state.symbol, true);
    top += gs.y + 8;
    const ImVec2 ts = ds::textSize(ds::font(state.titleFont), state.title);
    label(id, ui::Vec2{cx - ts.x / 2, top}, state.title, state.titleFont, state.titleInk);
    top += titleHeight + 8;
    std::string hint;
    for (const auto& line : state.lines) {
        const ImVec2 ls = ds::textSize(ds::font(state.lineFont), line);
        // The empty id keeps single lines out of the control table; they are recorded together
        // below as one hint.
        label("", ui::Vec2{cx - ls.x / 2, top}, line, state.lineFont, state.lineInk);
        hint += (hint.empty() ? "" : "\n") + line;
        top += lineHeight;
    }
    // By now `top` is under the last line, so the lines' total height is taken off again to find
    // where the hint begins. Without any hint text nothing is recorded.
    if (!hint.empty())
        ui::ControlTable::shared().record(id + "-hint", ui::Rect{rect.x, top - float(state.lines.size()) * lineHeight, rect.w,
                                                                  float(state.lines.size()) * lineHeight},
                                          hint, true);
}

// A filled rectangle, not a stroked line, so it covers exactly the point below `at`.
void rule(ui::Vec2 at, float width, const Color& ink) {
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(at.x, at.y), ImVec2(at.x + width, at.y + 1), ds::u32(ink));
}

}  // namespace browserui
