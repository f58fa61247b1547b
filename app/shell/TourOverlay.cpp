/*
 * Draws the guided tour's card for the current step as a borderless ImGui window and cross-fades
 * when the step changes. HelpOverlayView::draw compares the guide's step with the one it showed
 * last, then calls drawStep for the outgoing step, if one is still fading, and after it for the
 * current one. drawStep picks place and content from helpOverlayContent and builds the card with
 * the helpers above it. The card buttons only write to the HelpGuideViewModel; the next draw sees
 * the result through currentStep(). The measured size of the inspector card is kept in
 * targetCardSize_ and places that card one frame later.
 */
#include "app/shell/TourOverlay.h"

#include <algorithm>
#include <string>

#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "app/design/TourCards.h"
#include "app/client/EditorBrowsers.h"
#include "app/client/EditorGraph.h"
#include "app/client/EditorStage.h"
#include "app/client/HelpGuideViewModel.h"
#include "platform/ui/Draw.h"
#include "platform/ui/FrameRequests.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Symbols.h"

namespace {
constexpr double FadeSeconds = 0.3;

// The blank line goes in only once there is text before it, so "a" and "b" give "a", an empty
// line, "b", with nothing leading or trailing.
std::string joined(std::initializer_list<const char*> parts) {
    std::string text;
    for (const char* part : parts) text += (text.empty() ? "" : "\n\n") + std::string(part);
    return text;
}

// The tour card of a step with a card beside an arrow.
HelpStepCard stepCard(HelpStep step) {
    using namespace HelpStrings;
    // The default serves every step without a case of its own, so a new step with an arrow or
    // inspector card shows the blend strength text until it gets a case here.
    switch (step) {
    case HelpStep::placeSource:
        return {welcomeTitle, joined({welcomeThanks, welcomeSources, welcomeDragSource}), {}, {}, {}};
    case HelpStep::placeEffect:
        return {addEffectTitle, std::string(addEffectBody), {}, {}, {}};
    case HelpStep::placeSecondSource:
        return {secondSourceTitle, joined({secondSourceBody, secondSourceHint}), {}, {}, {}};
    case HelpStep::editBlendMode:
        return {blendSettingsTitle, std::string(blendModeBody), {}, {}, {}};
    default:
        return {blendSettingsTitle, joined({blendStrengthBody, otherNodesHint}), {}, {}, {}};
    }
}

// A card's look around content drawn by `content`, at most `maxWidth` wide.
void cardLook(float maxWidth, const std::function<void()>& content) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // The plate's size is known only once the content has been laid out, yet the plate must lie
    // beneath it. So the content goes to channel 1 first, the plate to channel 0 afterwards, and
    // the merge puts 0 under 1. ImGui's channel splits do not nest, so `content` must not split
    // this draw list itself.
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(min.x + 16, min.y + 16));
    ImGui::BeginGroup();
    // The cursor already stands 16 in from the plate's left edge, so taking off 32 leaves 16 free
    // on the right: with maxWidth 360 the text wraps after 328.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + maxWidth - 32);
    content();
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    const ImVec2 size = ImGui::GetItemRectSize();
    // Narrow content shrinks the plate: 200 wide gives 232. Wider content does not push it past
    // maxWidth.
    const ImVec2 max(min.x + std::min(maxWidth, size.x + 32), min.y + size.y + 32);
    list->ChannelsSetCurrent(0);
    helpCardPlate({min.x, min.y, max.x - min.x, max.y - min.y}, 0.92, 0.3, 12.f, 4.f);
    list->ChannelsMerge();
    // Goes back to the corner and claims the whole plate as one item, so the auto-sized window
    // includes the padding and not just the content.
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(max.x - min.x, max.y - min.y));
}

void commonActions(HelpGuideViewModel& guide) {
    using namespace HelpStrings;
    const ColorTokens& colors = DSEnvironment::theme().colors();
    struct Row {
        const char* symbol;
        const char* text;
    };
    const Row rows[] = {{"arrow.uturn.backward", actionUndo}, {"arrow.uturn.forward", actionRedo}, {"camera", actionRecenter},
                        {"questionmark.circle", actionTutorial}, {"trash.slash", actionClear},
                        {"arrow.down.right.and.arrow.up.left", actionFit}};
    cardLook(360, [&] {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8, 12));
        DSText(commonActionsTitle, DSTextStyle::h3);
        for (const Row& row : rows) {
            const ImVec2 at = ImGui::GetCursorScreenPos();
            ImFont* symbols = ds::symbols(14.0);
            const std::string symbol = ui::symbolText(row.symbol);
            // The symbol is centred in a column 20 wide and the text starts at 28, so the texts
            // line up whatever each symbol's width. The taller of the two sets the line: a symbol
            // 14 high beside text 18 high moves down by 2.
            const ImVec2 size = ds::textSize(symbols, symbol);
            ImFont* body = ds::font(DSTextFont(DSTextStyle::body, DSEnvironment::theme().typography()));
            const float lineHeight = std::max(size.y, ds::textSize(body, row.text).y);
            ds::drawText(ImGui::GetWindowDrawList(), symbols, ImVec2(at.x + (20 - size.x) / 2, at.y + (lineHeight - size.y) / 2),
                         ds::u32(colors.textSecondary), symbol);
            ImGui::SetCursorScreenPos(ImVec2(at.x + 28, at.y));
            DSText(row.text, DSTextStyle::body, colors.textSecondary);
        }
        ImGui::Dummy(ImVec2(0, 4 - 12.f));
        DSButton("Okay!", DSButtonVariant::primary, DSButtonSize::sm, std::nullopt, false,
                 [&guide] { guide.hasSeenActionButtons.set(true); });
        ImGui::PopStyleVar();
    });
}

void sharing(HelpGuideViewModel& guide) {
    using namespace HelpStrings;
    const ColorTokens& colors = DSEnvironment::theme().colors();
    cardLook(400, [&] {
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, 10));
        DSText(shareTitle, DSTextStyle::h3);
        DSText(shareBody, DSTextStyle::body, colors.textSecondary);
        // Tighter spacing for the bullets alone; it is popped before the footer, and the outer
        // push at the end, so the style stack is balanced when cardLook goes on.
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6, 6));
        for (const char* bullet : {shareStepButton, shareStepDetails, shareStepPreview, shareStepUpload}) {
            DSText("\xE2\x80\xA2", DSTextStyle::caption, colors.textSecondary);
            ImGui::SameLine(0, 6);
            DSText(bullet, DSTextStyle::caption, colors.textSecondary);
        }
        ImGui::PopStyleVar();
        DSText(shareFooter, DSTextStyle::caption, colors.textTertiary);
        DSButton("Got it!", DSButtonVariant::primary, DSButtonSize::sm, std::nullopt, false,
                 [&guide] { guide.hasSeenShareHelp.set(true); });
        ImGui::PopStyleVar();
    });
}
}  // namespace

HelpCompletionCard completionCard(HelpGuideViewModel& guide) {
    using namespace HelpStrings;
    // The completion callback holds the guide by reference, so the card must not outlive it.
    return {thanksTitle, thanksIntro, thanksInvite, thanksFeedback, thanksSignOff, [&guide] { guide.setCompleted(true); }};
}

HelpOverlayContent helpOverlayContent(HelpStep step) {
    using C = HelpOverlayContent;
    // Indexed by the step's integer value, so the entries must stay in the order of HelpStep's
    // enumerators, one for each: value 2 gives none, value 8 gives commonActions. A step inserted
    // in the enum needs its entry at the same place.
    static constexpr C table[] = {C::arrowCard,     C::arrowCard,     C::none,          C::arrowCard,
                                  C::none,          C::none,          C::inspectorCard, C::inspectorCard,
                                  C::commonActions, C::sharing,       C::completion};
    return table[int(step)];
}

bool helpOverlayTakesClicks(HelpStep step) {
    // Must agree with the table above: a step whose card has a button has to be listed here, or
    // drawStep gives its window no input and the button cannot be pressed.
    return step == HelpStep::actionButtonsTour || step == HelpStep::shareHelp || step == HelpStep::completion;
}

// The result is relative to the frame's corner; the caller adds frame.x and frame.y. In a 900 ×
// 600 frame, a 300 × 120 card and a row centred 30 below the top give x = 900 - 150 - 8 = 742, and
// y = 68, since 30 would push the card over the top margin.
ui::Vec2 inspectorCardCentre(ui::Rect frame, ui::Vec2 card, ui::Rect row) {
    const float W = frame.w, H = frame.h;
    const float ty = row == ui::Rect{} ? H / 3 : row.center().y - frame.y;
    const float x = card.x == 0 && card.y == 0 ? W - 8 : W - card.x / 2 - 8;
    // The bottom limit is applied last and so wins when the frame is too low for the card and both
    // margins. std::clamp would be undefined there, its limits being crossed.
    const float y = std::min(H - card.y / 2 - 8, std::max(ty, card.y / 2 + 8));
    return {x, y};
}

std::optional<ui::Rect> HelpOverlayView::drawStep(HelpGuideViewModel& guide, HelpStep step, ui::Rect frame,
                                                  float opacity, bool live, const ViewContext& context) {
    const HelpOverlayContent content = helpOverlayContent(step);
    if (content == HelpOverlayContent::none) return std::nullopt;
    // Where the content's centre (or, for Common Actions, its bottom-right corner) stands.
    ImVec2 pos(frame.x + frame.w / 2, frame.y + frame.h / 2), pivot(0.5f, 0.5f);
    switch (content) {
    case HelpOverlayContent::arrowCard:
        pos = ImVec2(frame.x + 200, frame.y + frame.h / 2);
        break;
    case HelpOverlayContent::inspectorCard: {
        // The size is the one measured in an earlier frame and covers the whole window, arrow
        // included. Until the first measurement it is zero and inspectorCardCentre falls back to W
        // - 8.
        const ui::Vec2 c = inspectorCardCentre(frame, targetCardSize_, *guide.inspectorTargetFrame);
        pos = ImVec2(frame.x + c.x, frame.y + c.y);
        break;
    }
    case HelpOverlayContent::commonActions:
        pos = ImVec2(frame.maxX() - 16, frame.maxY() - 64), pivot = ImVec2(1, 1);
        break;
    default:
        break;
    }
    ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                             ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_AlwaysAutoResize |
                             ImGuiWindowFlags_NoFocusOnAppearing;
    // Without inputs the window lets clicks through to what lies beneath. The outgoing card of a
    // fade is drawn with `live` false, so its button cannot be pressed a second time while it
    // fades.
    if (!live || !helpOverlayTakesClicks(step)) flags |= ImGuiWindowFlags_NoInputs;
    ImGui::SetNextWindowPos(pos, ImGuiCond_Always, pivot);
    // Pushed before Begin, which reads the padding and border when it sets up the window; the
    // three pushes are popped together after End.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.f);
    ImGui::PushStyleVar(ImGuiStyleVar_Alpha, opacity);
    // The step is part of the name because two steps are drawn in one frame during a fade. Under
    // one name the second Begin would append to the first window instead of opening another with
    // its own place and size.
    const std::string name = "##tour-step-" + std::to_string(int(step));
    ImGui::Begin(name.c_str(), nullptr, flags);
    switch (content) {
    case HelpOverlayContent::arrowCard:
    case HelpOverlayContent::inspectorCard: {
        // The arrow and the card side by side, centred on each other.
        const bool left = content == HelpOverlayContent::arrowCard;
        // The arrow points at the sidebar, or at the inspector beyond the canvas's right edge.
        const bool pointsAtSomething = !*context.stage.stageModeEnabled &&
                                       (left ? *context.browsers.showSidebar : !context.graph.selectedNodeIds->empty());
        const HelpStepCard card = stepCard(step);
        const HelpArrowDirection direction = left ? HelpArrowDirection::left : HelpArrowDirection::right;
        // The card is measured before it is drawn because the left arrow comes first: a card 120
        // high and an arrow 40 high put the arrow 40 down.
        const float arrowTop = (measureHelpStepCard(card).y - helpArrowSize(direction).y) / 2;
        const ImVec2 origin = ImGui::GetCursorPos();
        if (left) {
            ImGui::SetCursorPos(ImVec2(origin.x, origin.y + arrowTop));
            HelpArrowView(direction, pointsAtSomething);
            ImGui::SameLine(0, 8);
            // SameLine stays at the height of the arrow just drawn, so the card has to be taken
            // back to the top.
            ImGui::SetCursorPosY(origin.y);
            HelpStepCardView(card);
        } else {
            HelpStepCardView(card);
            ImGui::SameLine(0, 8);
            ImGui::SetCursorPosY(origin.y + arrowTop);
            HelpArrowView(direction, pointsAtSomething);
        }
        break;
    }
    case HelpOverlayContent::commonActions:
        commonActions(guide);
        break;
    case HelpOverlayContent::sharing:
        sharing(guide);
        break;
    case HelpOverlayContent::completion:
        HelpCompletionView(completionCard(guide));
        break;
    case HelpOverlayContent::none:
        break;
    }
    // Read before End, while this window is still the current one.
    const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    ImGui::End();
    ImGui::PopStyleVar(3);
    // Only the live card is measured: the outgoing one may hold other text, and its size would
    // misplace the incoming card.
    if (content == HelpOverlayContent::inspectorCard && live && size.x > 1 && size.y > 1) targetCardSize_ = {size.x, size.y};
    return ui::Rect{at.x, at.y, size.x, size.y};
}

void HelpOverlayView::draw(ui::Rect frame, ViewContext& context) {
    // Cleared first, so lastCardRect() is empty when the tour is inactive or the step has no card.
    lastCard_.reset();
    if (!context.tour || !context.tour->isActive()) {
        // Forgetting the step makes a tour started later begin like the first time, with no
        // outgoing card.
        shown_.reset();
        return;
    }
    HelpGuideViewModel& guide = *context.tour;
    const HelpStep step = guide.currentStep();
    // An empty shown_ differs from any step, so the first step passes here too; previous_ is then
    // empty and the card appears at full opacity at once. A change during a fade drops the older
    // card, since one outgoing step is kept.
    if (shown_ != step) {
        previous_ = shown_;
        shown_ = step;
        changedAt_ = ui::UiClock::now();
    }
    const double t = std::clamp((ui::UiClock::now() - changedAt_) / FadeSeconds, 0.0, 1.0);
    if (t < 1.0) ui::requestAnimationFrame();  // the cards cross-fade
    // The two opacities add up to 1. After 0.15 s t is 0.5, and the curve turns that into the
    // incoming card's share.
    const float in = previous_ ? float(ui::curveProgress(ui::Curve::easeInOut, t)) : 1.f;
    if (previous_ && in < 1.f) drawStep(guide, *previous_, frame, 1.f - in, false, context);
    if (in >= 1.f) previous_.reset();
    lastCard_ = drawStep(guide, step, frame, in, true, context);
}
