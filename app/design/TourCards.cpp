/*
 * Measures, places and draws the guided tour's arrow, step card, node tooltip and completion card
 * with ImGui. A step card's size is computed from its texts before anything is drawn, so its plate
 * can go down first and a tooltip can be placed ahead of drawing. For a tooltip, the card's and
 * arrow's sizes go to placeHelpTooltip(), which picks a side and a corner, and drawNodeTooltip()
 * then opens a window of that size there. The completion card works the other way round: it draws
 * its content first and sizes the plate from it. Both cards share helpCardPlate() and take fonts
 * and colours from the current theme.
 */
#include "app/design/TourCards.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "platform/ui/Draw.h"
#include "platform/ui/FrameRequests.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Symbols.h"

namespace {
constexpr float CardPadding = 16.f, CardSpacing = 8.f, CompletionPadding = 28.f;

struct ArrowInfo {
    const char* symbol;
    float x, y;  // the unit of movement along the arrow's axis
};
// Indexed by the numeric value of HelpArrowDirection, so the rows must keep the enum's order:
// left, right, up, down. Screen y grows downwards, hence -1 for up.
constexpr ArrowInfo Arrows[] = {
    {"arrow.left", -1, 0},
    {"arrow.right", 1, 0},
    {"arrow.up", 0, -1},
    {"arrow.down", 0, 1},
};

// Text wrapped to `width`, its size in the style's font.
ImVec2 textSize(const std::string& text, DSTextStyle style, float width) {
    ImFont* font = ds::font(DSTextFont(style, DSEnvironment::theme().typography()));
    // The first `width` is the limit of a line and the second the width to wrap at. The result is
    // the widest wrapped line by the total height, so short text comes back narrower than `width`.
    return font->CalcTextSizeA(ds::pointSize(font), width, width, text.c_str());
}

// The items of a card: text blocks and an optional button, laid out in a column.
struct CardLayout {
    float width = 0, height = 0;
};
// Must go through the same items under the same conditions as HelpStepCardView(), which takes its
// plate and its wrap width from this result.
CardLayout layoutStepCard(const HelpStepCard& card) {
    // 320 less 16 of padding on each side leaves 288 for the text.
    const float textWidth = HelpCardMaxWidth - 2 * CardPadding;
    CardLayout layout;
    // Stacks an item: the width becomes the widest so far and the height grows. The spacing is
    // left out while the height is still 0, so there is none above the first item: a title 20 high
    // and a body 30 high give 20 + 8 + 30 = 58.
    auto add = [&](ImVec2 size, float spacingBefore) {
        layout.width = std::max(layout.width, size.x);
        layout.height += (layout.height > 0 ? spacingBefore : 0.f) + size.y;
    };
    add(textSize(card.title, DSTextStyle::h3, textWidth), CardSpacing);
    if (card.bodyText) add(textSize(*card.bodyText, DSTextStyle::body, textWidth), CardSpacing);
    if (card.secondaryText) add(textSize(*card.secondaryText, DSTextStyle::caption, textWidth), CardSpacing);
    if (card.buttonTitle && card.onButton) {
        const float buttonHeight = float(DSEnvironment::theme().sizing().buttonHeightSm);
        add(ImVec2(textSize(*card.buttonTitle, DSTextStyle::body, textWidth).x + 24.f, buttonHeight), CardSpacing + 4.f);
    }
    // Rounded up because the card wraps its text at this width when drawing; a fraction lost here
    // could push the last word to a new line. A widest line of 200.3 gives 201, and 233 with the
    // padding.
    layout.width = std::min(textWidth, std::ceil(layout.width)) + 2 * CardPadding;
    layout.height += 2 * CardPadding;
    return layout;
}

}  // namespace

const char* helpArrowSymbol(HelpArrowDirection direction) { return Arrows[int(direction)].symbol; }

ui::Vec2 helpArrowOffset(HelpArrowDirection direction, double seconds) {
    // The swing peaks at 5 points after about 0.31 s and repeats about every 1.26 s. A positive
    // value moves the arrow the way it points, a negative one back.
    const float d = float(5.0 * std::sin(5.0 * seconds));
    const ArrowInfo& a = Arrows[int(direction)];
    return {a.x * d, a.y * d};
}

double helpArrowTime() {
    if (ui::UiClock::isManual()) return ui::UiClock::now();
    // Kept in double on purpose: at today's count of seconds since the epoch a float can only step
    // by 128 s, and the arrow would stand still. Rounding down gives arrows drawn within the same
    // thirtieth the same offset.
    const double t = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return std::floor(t * 30.0) / 30.0;
}

ui::Vec2 helpArrowSize(HelpArrowDirection direction) {
    // Uses the same symbol font and size as HelpArrowView(), so the measured box matches the one
    // drawn there.
    const ImVec2 size = ds::textSize(ds::symbols(28.0), ui::symbolText(helpArrowSymbol(direction)));
    return {size.x, size.y};
}

ui::Vec2 HelpArrowView(HelpArrowDirection direction, bool moving) {
    ImFont* font = ds::symbols(28.0);
    const std::string symbol = ui::symbolText(helpArrowSymbol(direction));
    const ImVec2 size = ds::textSize(font, symbol);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ui::Vec2 offset = moving ? helpArrowOffset(direction, helpArrowTime()) : ui::Vec2{};
    // It bobs while it is shown and in view, in steps of a thirtieth.
    if (moving) ui::requestAnimationFrame(1.0 / 30.0);
    // The offset goes into the drawing position only. The cursor stays put and the box below keeps
    // the resting size, so the bobbing does not shift what is laid out around the arrow.
    ds::drawText(ImGui::GetWindowDrawList(), font, ImVec2(at.x + offset.x, at.y + offset.y),
                 ds::u32(DSEnvironment::theme().colors().accent), symbol);
    ImGui::Dummy(size);
    return {size.x, size.y};
}

ui::Vec2 measureHelpStepCard(const HelpStepCard& card) {
    const CardLayout layout = layoutStepCard(card);
    return {layout.width, layout.height};
}

ui::Vec2 HelpStepCardView(const HelpStepCard& card) {
    const ThemeManager& theme = DSEnvironment::theme();
    const CardLayout layout = layoutStepCard(card);
    const ImVec2 min = ImGui::GetCursorScreenPos(), max(min.x + layout.width, min.y + layout.height);
    // The plate is drawn before the texts so that it lies behind them; this is possible because
    // the size is already known.
    helpCardPlate({min.x, min.y, max.x - min.x, max.y - min.y}, 0.92, 0.3, 12.f, 4.f);
    const float textWidth = layout.width - 2 * CardPadding;
    // Keeps the button's ImGui id apart from that of a card with another title, even if both
    // buttons read the same.
    ImGui::PushID(card.title.c_str());
    ImGui::SetCursorScreenPos(ImVec2(min.x + CardPadding, min.y + CardPadding));
    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(CardSpacing, CardSpacing));
    // The wrap position is local to the window, not the screen, so it is counted from the local
    // cursor, which the group has just started at the padded corner.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + textWidth);
    DSText(card.title, DSTextStyle::h3);
    if (card.bodyText) DSText(*card.bodyText, DSTextStyle::body, theme.colors().textSecondary);
    if (card.secondaryText) DSText(*card.secondaryText, DSTextStyle::caption, theme.colors().textTertiary);
    ImGui::PopTextWrapPos();
    // The same test as in layoutStepCard(); if the two differed, the plate would not fit the
    // content.
    if (card.buttonTitle && card.onButton) {
        ImGui::Dummy(ImVec2(0, 4.f - CardSpacing));
        DSButton(*card.buttonTitle, DSButtonVariant::primary, DSButtonSize::sm, std::nullopt, false, card.onButton);
    }
    ImGui::PopStyleVar();
    ImGui::EndGroup();
    ImGui::PopID();
    // Goes back to the corner and reserves the whole measured box, so that what follows is laid
    // out after the card with its padding, not after its last text. The box has no id and does not
    // take clicks from the button.
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(layout.width, layout.height));
    return {layout.width, layout.height};
}

namespace {

// The arrow of each side, pointing at the node.
constexpr HelpArrowDirection TooltipArrows[] = {HelpArrowDirection::right, HelpArrowDirection::left,
                                                HelpArrowDirection::up, HelpArrowDirection::down};
constexpr float TooltipGap = 8;  // between the node and the tooltip, and between the arrow and the card

// True where card and arrow stand side by side, so that the tooltip needs room in width; otherwise
// it needs room in height.
bool across(HelpTooltipSide side) { return side == HelpTooltipSide::leading || side == HelpTooltipSide::trailing; }

HelpTooltipSide opposite(HelpTooltipSide side) {
    // Indexed by the side's numeric value in the same order as TooltipArrows: leading, trailing,
    // below, above.
    constexpr HelpTooltipSide Opposites[] = {HelpTooltipSide::trailing, HelpTooltipSide::leading, HelpTooltipSide::above,
                                             HelpTooltipSide::below};
    return Opposites[int(side)];
}

// The tooltip's size: the card with its arrow beside it, or over or under it.
ui::Vec2 tooltipSize(HelpTooltipSide side, ui::Vec2 card, ui::Vec2 arrow) {
    // With a card of 200 x 90 and an arrow of 28 x 30 this gives 28 + 8 + 200 = 236 by 90.
    if (across(side)) return {arrow.x + TooltipGap + card.x, std::max(card.y, arrow.y)};
    // Uses ImGui's item spacing instead of TooltipGap, because drawNodeTooltip() puts these two
    // under each other as ordinary items. Measure and draw under the same style, or the window
    // will not fit.
    return {std::max(card.x, arrow.x), arrow.y + ImGui::GetStyle().ItemSpacing.y + card.y};
}

// The room for the tooltip on the side of the node, inside the bounds.
float roomOn(HelpTooltipSide side, ui::Rect node, ui::Rect bounds) {
    // The gap to the node is already taken off, so the result compares directly with the tooltip's
    // size. It is negative when the node is closer than the gap to that edge, or past it.
    switch (side) {
    case HelpTooltipSide::leading: return node.x - TooltipGap - bounds.x;
    case HelpTooltipSide::trailing: return bounds.maxX() - node.maxX() - TooltipGap;
    case HelpTooltipSide::below: return bounds.maxY() - node.maxY() - TooltipGap;
    case HelpTooltipSide::above: return node.y - TooltipGap - bounds.y;
    }
    return 0;
}

// Where `length` starting at `start` stays inside [low, high] (at `low` when it is longer).
float inside(float start, float length, float low, float high) { return std::max(low, std::min(start, high - length)); }

// Draws the tooltip in a window of its own at the place (its size is known beforehand: the
// window takes it at once, where a window fitting its content would take it a frame late).
ui::Rect drawNodeTooltip(const std::string& nodeId, const HelpStepCard& card, const HelpTooltipPlace& place,
                         ui::Vec2 size) {
    const HelpTooltipSide side = place.side;
    const HelpArrowDirection arrow = TooltipArrows[int(side)];
    ImGui::SetNextWindowPos(ImVec2(place.at.x, place.at.y), ImGuiCond_Always);
    ImGui::SetNextWindowSize(ImVec2(size.x, size.y), ImGuiCond_Always);
    // Without padding and border the content starts at the window's corner, and the size computed
    // beforehand fits it exactly.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.f);
    // The text after ## is not shown but counts for the id, so each node has a tooltip window of
    // its own.
    const std::string name = "##tour-tooltip-" + nodeId;
    ImGui::Begin(name.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoFocusOnAppearing);
    const ui::Vec2 cardSize = measureHelpStepCard(card), arrowSize = helpArrowSize(arrow);
    const ImVec2 origin = ImGui::GetCursorPos();
    switch (side) {
    case HelpTooltipSide::leading:
        HelpStepCardView(card);
        ImGui::SameLine(0, TooltipGap);
        // Centres the arrow on the card's height: 90 and 30 put it 30 down.
        ImGui::SetCursorPosY(origin.y + (cardSize.y - arrowSize.y) / 2);
        HelpArrowView(arrow);
        break;
    case HelpTooltipSide::trailing:
        ImGui::SetCursorPosY(origin.y + (cardSize.y - arrowSize.y) / 2);
        HelpArrowView(arrow);
        ImGui::SameLine(0, TooltipGap);
        // SameLine continues at the height of the arrow, which was moved down, so the card has to
        // be brought back to the top.
        ImGui::SetCursorPosY(origin.y);
        HelpStepCardView(card);
        break;
    case HelpTooltipSide::below:
        ImGui::SetCursorPosX(origin.x + (cardSize.x - arrowSize.x) / 2);
        HelpArrowView(arrow);
        ImGui::SetCursorPosX(origin.x);
        HelpStepCardView(card);
        break;
    case HelpTooltipSide::above:
        HelpStepCardView(card);
        ImGui::SetCursorPosX(origin.x + (cardSize.x - arrowSize.x) / 2);
        HelpArrowView(arrow);
        break;
    }
    // Read before End(), after which another window is the current one.
    const ImVec2 pos = ImGui::GetWindowPos();
    ImGui::End();
    ImGui::PopStyleVar(2);
    return {pos.x, pos.y, size.x, size.y};
}

}  // namespace

namespace {
// The comparisons are strict: rectangles that merely share an edge do not overlap.
bool overlaps(ui::Rect a, ui::Rect b) { return a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY(); }

// On its side (or the opposite one), centred, moved inside the bounds.
HelpTooltipPlace placeBeside(HelpTooltipSide side, ui::Vec2 size, ui::Rect node, ui::Rect bounds) {
    const float needed = across(side) ? size.x : size.y;
    const HelpTooltipSide other = opposite(side);
    // Changes sides only when the wanted one is too small and the other fits or is at least
    // roomier. Needing 236 with 92 here and 150 there, it changes although neither fits; with
    // equal room it stays.
    if (roomOn(side, node, bounds) < needed &&
        (roomOn(other, node, bounds) >= needed || roomOn(other, node, bounds) > roomOn(side, node, bounds)))
        side = other;
    ui::Vec2 at;
    switch (side) {
    case HelpTooltipSide::leading: at.x = node.x - TooltipGap - size.x; break;
    case HelpTooltipSide::trailing: at.x = node.maxX() + TooltipGap; break;
    case HelpTooltipSide::below: at.y = node.maxY() + TooltipGap; break;
    case HelpTooltipSide::above: at.y = node.y - TooltipGap - size.y; break;
    }
    // Centred on the node along its edge; inside the bounds both ways.
    if (across(side))
        at.y = node.center().y - size.y / 2;
    else
        at.x = node.center().x - size.x / 2;
    // With a width of 236 and bounds ending at 800, a start of 700 moves back to 564. Where
    // neither side has room, this shift can push the tooltip over the node.
    at.x = inside(at.x, size.x, bounds.x, bounds.maxX());
    at.y = inside(at.y, size.y, bounds.y, bounds.maxY());
    return {side, at};
}
}  // namespace

HelpTooltipPlace placeHelpTooltip(HelpTooltipSide side, ui::Vec2 size, ui::Rect node, ui::Rect bounds,
                                  const std::vector<ui::Rect>& keepClear) {
    const HelpTooltipPlace first = placeBeside(side, size, node, bounds);
    // The places tried below are not moved inside the bounds as the first one is, so the bounds
    // and the node are tested here along with the rectangles to keep clear.
    const auto clear = [&](ui::Vec2 at) {
        const ui::Rect r{at.x, at.y, size.x, size.y};
        if (r.x < bounds.x || r.y < bounds.y || r.maxX() > bounds.maxX() || r.maxY() > bounds.maxY() || overlaps(r, node))
            return false;
        return std::none_of(keepClear.begin(), keepClear.end(), [&](const ui::Rect& k) { return overlaps(r, k); });
    };
    // With nothing to keep clear the first place stands as it is, even where it covers the node.
    if (keepClear.empty() || clear(first.at)) return first;
    // On each side in turn, centred on the node and then slid along its edge while the arrow (in
    // the middle of the tooltip's edge) still meets it.
    for (const HelpTooltipSide on : {side, HelpTooltipSide::below, HelpTooltipSide::above, opposite(side)}) {
        // The fraction is the point of the node's edge that the tooltip is centred on: the middle
        // first, then the quarters, then the ends. For a node at x 100, 80 wide, and a tooltip 200
        // wide, 0.25 gives 100 + 20 - 100 = 20.
        for (const float along : {0.5f, 0.25f, 0.75f, 0.f, 1.f}) {
            ui::Vec2 at;
            switch (on) {
            case HelpTooltipSide::leading: at = {node.x - TooltipGap - size.x, node.y + node.h * along - size.y / 2}; break;
            case HelpTooltipSide::trailing: at = {node.maxX() + TooltipGap, node.y + node.h * along - size.y / 2}; break;
            case HelpTooltipSide::below: at = {node.x + node.w * along - size.x / 2, node.maxY() + TooltipGap}; break;
            case HelpTooltipSide::above: at = {node.x + node.w * along - size.x / 2, node.y - TooltipGap - size.y}; break;
            }
            if (clear(at)) return {on, at};
        }
    }
    return first;
}


ui::Rect HelpNodeTooltipView(const std::string& nodeId, const std::string& title, const std::optional<std::string>& bodyText,
                             HelpTooltipSide side, ui::Rect node, ui::Rect bounds, const std::vector<ui::Rect>& keepClear) {
    // Has no button, as the tooltip's window takes no input.
    const HelpStepCard card{title, bodyText, std::nullopt, std::nullopt, {}};
    const ui::Vec2 cardSize = measureHelpStepCard(card);
    const auto sizeOn = [&](HelpTooltipSide on) { return tooltipSize(on, cardSize, helpArrowSize(TooltipArrows[int(on)])); };
    // (Opposite sides take the same size; a place on another side takes that side's.)
    const HelpTooltipPlace place = placeHelpTooltip(side, sizeOn(side), node, bounds, keepClear);
    // On the same axis the size used for placing still holds, so the place can be drawn as it is.
    if (across(place.side) == across(side)) return drawNodeTooltip(nodeId, card, place, sizeOn(side));
    // Reached when a leading or trailing tooltip ended up below or above: it was placed with the
    // side-by-side size, so it is placed again with the stacked one. Once is enough, because a
    // search that starts below or above stays on those two sides.
    const HelpTooltipPlace turned = placeHelpTooltip(place.side, sizeOn(place.side), node, bounds, keepClear);
    return drawNodeTooltip(nodeId, card, turned, sizeOn(turned.side));
}

ui::Vec2 HelpCompletionView(const HelpCompletionCard& card) {
    const ThemeManager& theme = DSEnvironment::theme();
    const ColorTokens& colors = theme.colors();
    // 440 less 28 on each side leaves 384 for the content.
    const float width = HelpCompletionMaxWidth, inner = width - 2 * CompletionPadding;
    const ImVec2 min = ImGui::GetCursorScreenPos();
    ImDrawList* list = ImGui::GetWindowDrawList();
    // The content first on the upper channel; the plate behind it once its height is known.
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(min.x + CompletionPadding, min.y + CompletionPadding));
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + inner);
    const float x0 = ImGui::GetCursorPosX();
    // Moves the cursor so that an item of this width sits in the middle: 200 wide in 384 starts 92
    // in. An item wider than the space starts at the left edge.
    auto centred = [&](float itemWidth) { ImGui::SetCursorPosX(x0 + std::max(0.f, (inner - itemWidth) / 2)); };
    centred(std::min(inner, textSize(card.title, DSTextStyle::h1, inner).x));
    DSText(card.title, DSTextStyle::h1);
    ImGui::Dummy(ImVec2(0, 16.f - ImGui::GetStyle().ItemSpacing.y));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(12.f, 12.f));
    DSText(card.intro, DSTextStyle::bodyLarge, colors.textSecondary);
    DSText(card.invite, DSTextStyle::bodyLarge, colors.textSecondary);
    DSText(card.feedback, DSTextStyle::body, colors.textTertiary);
    ImGui::PopStyleVar();
    ImGui::Dummy(ImVec2(0, 20.f - ImGui::GetStyle().ItemSpacing.y));
    DSText(card.signOff, DSTextStyle::h3);
    ImGui::Dummy(ImVec2(0, 20.f - ImGui::GetStyle().ItemSpacing.y));
    const ImVec2 divider = ImGui::GetCursorScreenPos();
    list->AddRectFilled(divider, ImVec2(divider.x + inner, divider.y + 1), ds::u32(colors.border.withOpacity(0.3)));
    ImGui::Dummy(ImVec2(inner, 1.f + 16.f - ImGui::GetStyle().ItemSpacing.y));
    ImGui::PopTextWrapPos();
    // An estimate from the label, used just to centre the button; DSButton is not given this
    // width.
    const float buttonWidth = textSize("Let me in!", DSTextStyle::bodyLarge, inner).x + 40.f;
    centred(buttonWidth);
    DSButton("Let me in!", DSButtonVariant::primary, DSButtonSize::lg, std::nullopt, false, card.onDone);
    ImGui::EndGroup();
    // Right after EndGroup() the last item is the whole group, so this is the height of the
    // content; the padding above and below adds 56.
    const float height = ImGui::GetItemRectSize().y + 2 * CompletionPadding;
    const ImVec2 max(min.x + width, min.y + height);
    // Channel 0 is merged before channel 1, so the plate lands behind the content although it is
    // drawn later. helpCardPlate() draws to the same window list and so follows the channel set
    // here.
    list->ChannelsSetCurrent(0);
    helpCardPlate({min.x, min.y, max.x - min.x, max.y - min.y}, 0.95, 0.4, 20.f, 8.f);
    list->ChannelsMerge();
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(width, height));
    return {width, height};
}

void helpCardPlate(ui::Rect rect, double fill, double shadow, float blur, float drop) {
    const ImVec2 min(rect.x, rect.y), max(rect.maxX(), rect.maxY());
    const ThemeManager& theme = DSEnvironment::theme();
    const float radius = ds::f(theme.radii().lg);
    ImDrawList* list = ImGui::GetWindowDrawList();
    // The shadow reaches past the card's own window (sized to the card): not clipped by it.
    list->PushClipRectFullScreen();
    // The opacity becomes an alpha byte, with the fraction cut off: 0.3 gives 76 and 0.4 gives
    // 102. `drop` moves the shadow down.
    ui::draw::softShadow(list, min, max, radius, IM_COL32(0, 0, 0, int(shadow * 255)), blur, ImVec2(0, drop));
    list->PopClipRect();
    // Drawn after the full-screen clip is popped, so the fill and outline keep to the window's
    // clipping; the outline comes last to stay on top of the fill.
    ui::draw::fillRoundedRect(list, min, max, radius, ds::u32(theme.colors().surface.withOpacity(fill)));
    ui::draw::strokeRoundedRectInside(list, min, max, radius, ds::u32(theme.colors().accent.withOpacity(0.3)), 1.f);
}
