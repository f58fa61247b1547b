#pragma once
// What the guided tour draws: a bobbing arrow that points at the thing to act on, the floating
// step card (title, optional texts, optional button) and the completion card whose "Let me in!"
// ends the tour. Colours and radii follow the current theme. Main thread, inside an ImGui window.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/client/TourSteps.h"
#include "platform/ui/Geometry.h"

enum class HelpArrowDirection { left, right, up, down };

// The arrow's symbol and its offset along its own axis at `seconds` (every arrow moves in the
// same phase: 5 points × sin(5 × t)).
const char* helpArrowSymbol(HelpArrowDirection direction);
ui::Vec2 helpArrowOffset(HelpArrowDirection direction, double seconds);
// The arrows' clock: the wall clock in steps of 1/30 s (the UI clock while tests drive it).
double helpArrowTime();

// The arrow's resting size.
ui::Vec2 helpArrowSize(HelpArrowDirection direction);
// Draws the arrow at the cursor, in a box of its resting size; returns that size. It bobs while
// `moving`; at rest (what it points at is hidden) it stands still and asks for no frames.
ui::Vec2 HelpArrowView(HelpArrowDirection direction, bool moving = true);

struct HelpStepCard {
    std::string title;
    std::optional<std::string> bodyText;
    std::optional<std::string> secondaryText;
    std::optional<std::string> buttonTitle;
    std::function<void()> onButton;  // the button shows only with both a title and an action
};
// Draws the card at the cursor (at most 320 points wide; longer texts wrap); returns its size.
ui::Vec2 HelpStepCardView(const HelpStepCard& card);
// The size the card takes, without drawing it (fonts must be available).
ui::Vec2 measureHelpStepCard(const HelpStepCard& card);

// A node's tour tooltip beside the node (screen points): `leading` left of it (the card, then an
// arrow pointing right), `trailing` right of it (an arrow pointing left, then the card), `below`
// under it (an arrow pointing up over the card), `above` over it (the card over an arrow pointing
// down); 8 points from the node, centred on it, inside `bounds` (see placeHelpTooltip). It takes no
// input. Returns the rectangle drawn.
ui::Rect HelpNodeTooltipView(const std::string& nodeId, const std::string& title, const std::optional<std::string>& bodyText,
                             HelpTooltipSide side, ui::Rect node, ui::Rect bounds,
                             const std::vector<ui::Rect>& keepClear = {});
// Where a tooltip of that size stands: on its side of the node, or on the opposite side when only
// that has room for it, or the roomier of the two when neither has; centred on the node along its
// edge, then moved inside the bounds (covering the node only where the bounds leave no other
// place). `at` is its top-left corner. Where that place covers one of `keepClear` (the other
// cards with their pins: what the hint asks the user to reach), the first place clear of them all
// and of the node, inside the bounds, pointing at the node: on its side, slid along the node's
// edge, then below, above and on the opposite side; the first place when there is none.
struct HelpTooltipPlace {
    HelpTooltipSide side;
    ui::Vec2 at;
};
HelpTooltipPlace placeHelpTooltip(HelpTooltipSide side, ui::Vec2 size, ui::Rect node, ui::Rect bounds,
                                  const std::vector<ui::Rect>& keepClear = {});

// The completion card's texts and what its "Let me in!" does.
struct HelpCompletionCard {
    std::string title, intro, invite, feedback, signOff;
    std::function<void()> onDone;
};
// Draws the completion card at the cursor (at most 440 points wide); returns its size.
ui::Vec2 HelpCompletionView(const HelpCompletionCard& card);

// The cards' plate over a rectangle (screen points): a shadow, the surface at `fill` opacity and
// a thin accent outline.
void helpCardPlate(ui::Rect rect, double fill, double shadow, float blur, float drop);

constexpr float HelpCardMaxWidth = 320.f;
constexpr float HelpCompletionMaxWidth = 440.f;
