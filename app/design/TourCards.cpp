#include "app/design/TourCards.h"

#include <chrono>
#include <cmath>

#include "app/design/Controls.h"
#include "app/design/DSSupport.h"
#include "platform/ui/Draw.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Symbols.h"

namespace {
constexpr float CardPadding = 16.f, CardSpacing = 8.f, CompletionPadding = 28.f;

struct ArrowInfo {
    const char* symbol;
    float x, y;  // the unit of movement along the arrow's axis
};
constexpr ArrowInfo Arrows[] = {
    {"arrow.left", -1, 0},
    {"arrow.right", 1, 0},
    {"arrow.up", 0, -1},
    {"arrow.down", 0, 1},
};

// Text wrapped to `width`, its size in the style's font.
ImVec2 textSize(const std::string& text, DSTextStyle style, float width) {
    ImFont* font = ds::font(DSTextFont(style, DSEnvironment::theme().typography()));
    return font->CalcTextSizeA(ds::pointSize(font), width, width, text.c_str());
}

// The items of a card: text blocks and an optional button, laid out in a column.
struct CardLayout {
    float width = 0, height = 0;
};
CardLayout layoutStepCard(const HelpStepCard& card) {
    const float textWidth = HelpCardMaxWidth - 2 * CardPadding;
    CardLayout layout;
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
    layout.width = std::min(textWidth, std::ceil(layout.width)) + 2 * CardPadding;
    layout.height += 2 * CardPadding;
    return layout;
}

}  // namespace

const char* helpArrowSymbol(HelpArrowDirection direction) { return Arrows[int(direction)].symbol; }

ui::Vec2 helpArrowOffset(HelpArrowDirection direction, double seconds) {
    const float d = float(5.0 * std::sin(5.0 * seconds));
    const ArrowInfo& a = Arrows[int(direction)];
    return {a.x * d, a.y * d};
}

double helpArrowTime() {
    if (ui::UiClock::isManual()) return ui::UiClock::now();
    const double t = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return std::floor(t * 30.0) / 30.0;
}

ui::Vec2 helpArrowSize(HelpArrowDirection direction) {
    const ImVec2 size = ds::textSize(ds::symbols(28.0), ui::symbolText(helpArrowSymbol(direction)));
    return {size.x, size.y};
}

ui::Vec2 HelpArrowView(HelpArrowDirection direction) {
    ImFont* font = ds::symbols(28.0);
    const std::string symbol = ui::symbolText(helpArrowSymbol(direction));
    const ImVec2 size = ds::textSize(font, symbol);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ui::Vec2 offset = helpArrowOffset(direction, helpArrowTime());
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
    helpCardPlate({min.x, min.y, max.x - min.x, max.y - min.y}, 0.92, 0.3, 12.f, 4.f);
    const float textWidth = layout.width - 2 * CardPadding;
    ImGui::PushID(card.title.c_str());
    ImGui::SetCursorScreenPos(ImVec2(min.x + CardPadding, min.y + CardPadding));
    ImGui::BeginGroup();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(CardSpacing, CardSpacing));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + textWidth);
    DSText(card.title, DSTextStyle::h3);
    if (card.bodyText) DSText(*card.bodyText, DSTextStyle::body, theme.colors().textSecondary);
    if (card.secondaryText) DSText(*card.secondaryText, DSTextStyle::caption, theme.colors().textTertiary);
    ImGui::PopTextWrapPos();
    if (card.buttonTitle && card.onButton) {
        ImGui::Dummy(ImVec2(0, 4.f - CardSpacing));
        DSButton(*card.buttonTitle, DSButtonVariant::primary, DSButtonSize::sm, std::nullopt, false, card.onButton);
    }
    ImGui::PopStyleVar();
    ImGui::EndGroup();
    ImGui::PopID();
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(layout.width, layout.height));
    return {layout.width, layout.height};
}

namespace {

struct TooltipPlacement {
    HelpArrowDirection arrow;
    ImVec2 pivot;
};
const TooltipPlacement TooltipPlacements[] = {
    {HelpArrowDirection::right, {1.f, 0.5f}},
    {HelpArrowDirection::left, {0.f, 0.5f}},
    {HelpArrowDirection::up, {0.5f, 0.f}},
};

ui::Rect drawNodeTooltip(const std::string& nodeId, const std::string& title, const std::optional<std::string>& bodyText,
                         HelpTooltipSide side, ImVec2 anchor, ImVec2 pivot);

}  // namespace

ui::Rect HelpNodeTooltipView(const std::string& nodeId, const std::string& title, const std::optional<std::string>& bodyText,
                             HelpTooltipSide side, ui::Rect node) {
    const ImVec2 anchor = side == HelpTooltipSide::leading    ? ImVec2(node.x - 8, node.center().y)
                          : side == HelpTooltipSide::trailing ? ImVec2(node.maxX() + 8, node.center().y)
                                                              : ImVec2(node.center().x, node.maxY() + 8);
    return drawNodeTooltip(nodeId, title, bodyText, side, anchor, TooltipPlacements[int(side)].pivot);
}

ui::Rect HelpNodeTooltipView(const std::string& nodeId, const std::string& title, const std::optional<std::string>& bodyText,
                             HelpTooltipSide side, ui::Vec2 centre) {
    return drawNodeTooltip(nodeId, title, bodyText, side, ImVec2(centre.x, centre.y), ImVec2(0.5f, 0.5f));
}

namespace {

ui::Rect drawNodeTooltip(const std::string& nodeId, const std::string& title, const std::optional<std::string>& bodyText,
                         HelpTooltipSide side, ImVec2 anchor, ImVec2 pivot) {
    const TooltipPlacement& p = TooltipPlacements[int(side)];
    ImGui::SetNextWindowPos(anchor, ImGuiCond_Always, pivot);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.f);
    const std::string name = "##tour-tooltip-" + nodeId;
    ImGui::Begin(name.c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoInputs |
                     ImGuiWindowFlags_NoFocusOnAppearing);
    const HelpStepCard card{title, bodyText, std::nullopt, std::nullopt, {}};
    const ui::Vec2 cardSize = measureHelpStepCard(card), arrowSize = helpArrowSize(p.arrow);
    const ImVec2 origin = ImGui::GetCursorPos();
    switch (side) {
    case HelpTooltipSide::leading:
        HelpStepCardView(card);
        ImGui::SameLine(0, 8);
        ImGui::SetCursorPosY(origin.y + (cardSize.y - arrowSize.y) / 2);
        HelpArrowView(p.arrow);
        break;
    case HelpTooltipSide::trailing:
        ImGui::SetCursorPosY(origin.y + (cardSize.y - arrowSize.y) / 2);
        HelpArrowView(p.arrow);
        ImGui::SameLine(0, 8);
        ImGui::SetCursorPosY(origin.y);
        HelpStepCardView(card);
        break;
    case HelpTooltipSide::below:
        ImGui::SetCursorPosX(origin.x + (cardSize.x - arrowSize.x) / 2);
        HelpArrowView(p.arrow);
        ImGui::SetCursorPosX(origin.x);
        HelpStepCardView(card);
        break;
    }
    const ImVec2 at = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
    ImGui::End();
    ImGui::PopStyleVar(2);
    return {at.x, at.y, size.x, size.y};
}

}  // namespace

ui::Vec2 HelpCompletionView(const HelpCompletionCard& card) {
    const ThemeManager& theme = DSEnvironment::theme();
    const ColorTokens& colors = theme.colors();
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
    const float buttonWidth = textSize("Let me in!", DSTextStyle::bodyLarge, inner).x + 40.f;
    centred(buttonWidth);
    DSButton("Let me in!", DSButtonVariant::primary, DSButtonSize::lg, std::nullopt, false, card.onDone);
    ImGui::EndGroup();
    const float height = ImGui::GetItemRectSize().y + 2 * CompletionPadding;
    const ImVec2 max(min.x + width, min.y + height);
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
    ui::draw::softShadow(list, min, max, radius, IM_COL32(0, 0, 0, int(shadow * 255)), blur, ImVec2(0, drop));
    list->PopClipRect();
    ui::draw::fillRoundedRect(list, min, max, radius, ds::u32(theme.colors().surface.withOpacity(fill)));
    ui::draw::strokeRoundedRectInside(list, min, max, radius, ds::u32(theme.colors().accent.withOpacity(0.3)), 1.f);
}
