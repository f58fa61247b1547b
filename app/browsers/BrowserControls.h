#pragma once
// The small controls the browsers and sidebars share: a symbol as a plain button, a borderless
// pull-down menu with a check mark at its current item, a rounded search field with a prompt,
// texts recorded in the control table, the spinner and the progress ring. Each records itself in
// the control table under the id it is given; those that take a theme draw in its colours. Main
// thread, inside an ImGui window.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/design/Tokens.h"
#include "platform/ui/FieldFocus.h"
#include "platform/ui/Geometry.h"

class ThemeManager;

namespace browserui {

// A symbol at `at` as a plain button (padded 4 points); returns whether it was clicked. Its row in
// the control table carries the symbol's name.
bool symbolButton(const std::string& id, ui::Vec2 at, const std::string& symbol, float size, const Color& ink,
                  const std::string& tooltip = {}, bool enabled = true);
// The size symbolButton takes.
ui::Vec2 symbolButtonSize(const std::string& symbol, float size);

// A borderless menu whose label (drawn by the caller's font and ink, with an optional leading
// symbol and trailing chevron) opens its items; the item equal to `current` shows a check mark.
// Returns the index of the item chosen this frame, or -1. Items record as "<id>-item-<text>".
struct MenuLabel {
    MenuLabel(std::string text, Font font, Color ink) : text(std::move(text)), font(font), ink(ink) {}
    std::string text;
    Font font;
    Color ink;
    std::optional<std::string> leadingSymbol;
    float leadingSymbolSize = 10;
    std::optional<std::string> trailingSymbol;
    float trailingSymbolSize = 8;
    float spacing = 3;
};
ui::Vec2 menuLabelSize(const MenuLabel& label);
int menuButton(const ThemeManager& theme, const std::string& id, ui::Vec2 at, const MenuLabel& label,
               const std::vector<std::string>& items, const std::string& current);

// A single-line text field with a rounded border and a prompt, `width` points wide, at `at`;
// returns whether the text changed. With `focus` it takes the keyboard once that was requested.
bool searchField(const ThemeManager& theme, const std::string& id, ui::Vec2 at, float width, std::string& text,
                 const std::string& prompt, ui::FieldFocus* focus = nullptr);
float searchFieldHeight();

// A text at `at`, recorded under the id (none: not recorded); returns its size.
ui::Vec2 label(const std::string& id, ui::Vec2 at, const std::string& text, const Font& font, const Color& ink);

// An indeterminate spinner turning with the UI clock.
void spinner(ui::Vec2 centre, float radius, const Color& ink, double now);
// A determinate ring: the track, then `fraction` of it from the top, clockwise.
void progressRing(ui::Vec2 centre, float radius, float fraction, const Color& track, const Color& ink, float width);
// Runs `content` at `at` with the room it may take limited to width x height (the design system's
// controls take all the width they are offered).
void within(ui::Vec2 at, float width, float height, const std::function<void()>& content);
// The height of a picker of the small size, with or without its label above.
float pickerHeight(const ThemeManager& theme, bool labelled);

// The search row under a tab's header: a field `width` wide with its prompt and the clear button
// ("xmark.circle.fill") beside it, recorded as "<id>" and "<id>-clear"; returns whether the clear
// button was pressed. searchRowHeight() is the room the row takes, its bottom gap included.
bool searchRow(const ThemeManager& theme, const std::string& id, ui::Vec2 at, float width, std::string& text,
               const std::string& prompt, ui::FieldFocus* focus = nullptr);
float searchRowHeight();

// A section's header across the grid: a chevron (right while folded, down while open) and the
// title on `background`, recorded as "<id>" (selected while open); returns whether it was pressed.
bool sectionHeader(const ThemeManager& theme, const std::string& id, ui::Rect rect, const std::string& title,
                   bool collapsed, const Color& background);

// An empty tab's message, centred in the rectangle: a symbol, a title and lines of hints. The
// title records as `id`.
struct EmptyState {
    std::string symbol;
    float symbolSize = 32;
    Color symbolInk;
    std::string title;
    Font titleFont;
    Color titleInk;
    std::vector<std::string> lines;
    Font lineFont;
    Color lineInk;
};
void emptyState(const std::string& id, ui::Rect rect, const EmptyState& state);

// A 1-point line across.
void rule(ui::Vec2 at, float width, const Color& ink);

}  // namespace browserui
