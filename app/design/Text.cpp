// DSText and DSCard.
#include <algorithm>

#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "platform/ui/Draw.h"

// Calls the type scale's getter for the style, so the font follows the theme passed in.
Font DSTextFont(DSTextStyle style, const TypographyTokens& type) {
    using Getter = Font (TypographyTokens::*)() const;
    // The style's number is the index, so the getters must stay in the order of DSTextStyle's
    // values.
    static const Getter fonts[] = {&TypographyTokens::h1Font,        &TypographyTokens::h2Font,
                                   &TypographyTokens::h3Font,        &TypographyTokens::h4Font,
                                   &TypographyTokens::bodyLargeFont, &TypographyTokens::bodyFont,
                                   &TypographyTokens::captionFont};
    return (type.*fonts[int(style)])();
}

// Without an explicit colour, captions take the secondary text colour and other styles the primary
// one.
void DSText(const std::string& text, DSTextStyle style, const std::optional<Color>& color) {
    const ThemeManager& theme = DSEnvironment::theme();
    const Color ink = color ? *color
                            : (style == DSTextStyle::caption ? theme.colors().textSecondary : theme.colors().textPrimary);
    ImFont* font = ds::font(DSTextFont(style, theme.typography()));
    ImGui::PushFont(font);
    ImGui::PushStyleColor(ImGuiCol_Text, ds::u32(ink));
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // Passing both ends of the string draws it as it is: a percent sign is not read as a format.
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    const ImVec2 max = ImGui::GetItemRectMax();
    ImGui::PopStyleColor();
    ImGui::PopFont();
    ds::recordControl(min, max, text, DSEnvironment::isEnabled());
}

void DSCard(const std::function<void()>& content) {
    const ThemeManager& theme = DSEnvironment::theme();
    const float pad = ds::f(theme.spacing().lg);
    const float radius = ds::f(theme.radii().lg);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // At least both paddings wide, so the inner width never goes negative in a narrow region.
    const float width = std::max(2 * pad, ImGui::GetContentRegionAvail().x);
    // The content draws first on the upper channel; the card goes behind it once its height is known.
    list->ChannelsSplit(2);
    list->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(min.x + pad, min.y + pad));
    // The group turns whatever the content draws into one item whose height can be read
    // afterwards.
    ImGui::BeginGroup();
    ImGui::PushItemWidth(width - 2 * pad);
    // An empty function gives a card of padding alone. The content must not split this draw list
    // again, as a DSCard nested in the same window would, because ImGui does not support nested
    // splits.
    if (content) content();
    ImGui::PopItemWidth();
    ImGui::EndGroup();
    // Has to follow EndGroup directly, while the group is still the last item. With a pad of 16,
    // content 40 high gives a card 72 high.
    const float contentHeight = ImGui::GetItemRectSize().y;
    const ImVec2 max(min.x + width, min.y + contentHeight + 2 * pad);
    list->ChannelsSetCurrent(0);
    ui::draw::fillRoundedRect(list, min, max, radius, ds::u32(theme.colors().surface));
    ui::draw::strokeRoundedRectInside(list, min, max, radius, ds::u32(theme.colors().borderSubtle), 1.f);
    list->ChannelsMerge();
    // Claims the card's full area, bottom padding included, which the group did not cover.
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(width, max.y - min.y));
}
