#pragma once
// The guided tour's overlay over the canvas column: the current step's card, placed beside the
// sidebar (an arrow pointing left), beside the inspector's highlighted row (an arrow pointing
// right), above the action bar (Common Actions) or in the middle (sharing, completion); nothing
// in the steps whose guidance sits on the nodes. Cards take clicks only in the last three steps;
// every other click passes through to the canvas. A change of step cross-fades over 0.3 s.
// Main thread.
#include <optional>

#include "app/client/TourSteps.h"
#include "app/client/View.h"
#include "app/design/TourCards.h"
#include "platform/ui/Geometry.h"

class HelpGuideViewModel;

enum class HelpOverlayContent { none, arrowCard, inspectorCard, commonActions, sharing, completion };
HelpOverlayContent helpOverlayContent(HelpStep step);
// The completion card of the tour; "Let me in!" completes it.
HelpCompletionCard completionCard(HelpGuideViewModel& guide);
// Whether the overlay's cards take mouse events in the step.
bool helpOverlayTakesClicks(HelpStep step);

// The centre of the inspector card in the overlay (W × H at `frame` in window points), with the
// card's measured size (zero: not measured) and the highlighted row's frame (zero: none yet).
ui::Vec2 inspectorCardCentre(ui::Rect frame, ui::Vec2 cardSize, ui::Rect targetRow);

class HelpOverlayView : public View {
public:
    // Draws the current step's card over `frame` (the canvas column, window points) while the
    // context's tour is active.
    void draw(ui::Rect frame, ViewContext& context) override;
    // The rectangle of the card drawn in the last frame (window points); none when none was.
    std::optional<ui::Rect> lastCardRect() const { return lastCard_; }
    ui::Vec2 targetCardSize() const { return targetCardSize_; }

private:
    // Draws one step's content at full size, faded to `opacity`; returns its rectangle. Its arrow
    // bobs while the place it points at is shown.
    std::optional<ui::Rect> drawStep(HelpGuideViewModel& guide, HelpStep step, ui::Rect frame, float opacity, bool live,
                                     const ViewContext& context);

    ui::Vec2 targetCardSize_;
    std::optional<HelpStep> shown_;
    std::optional<HelpStep> previous_;
    double changedAt_ = -1e9;
    std::optional<ui::Rect> lastCard_;
};
