// DSButton, DSPlainHitAreaButton and DSIconButton.
#include <algorithm>

#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Symbols.h"

namespace {

using ds::u32;

// A colour of the theme at an opacity; no token means transparent.
struct Paint {
    // A pointer to a member rather than a colour, so the constant tables below name a role and
    // resolve() reads it from the theme in use at that draw.
    Color ColorTokens::*token = nullptr;
    double opacity = 1.0;
    Color resolve(const ColorTokens& colors) const {
        return token ? (colors.*token).withOpacity(opacity) : Color::clear();
    }
};

// Colours at rest and under the pointer. The disabled colours are not here because DSButton uses
// the same pair for every variant.
struct ButtonLook {
    Paint text, textHovered, fill, fillHovered;
    bool border;
};

// By DSButtonVariant: primary, secondary, ghost, destructive.
const ButtonLook ButtonLooks[] = {
    {{&ColorTokens::textOnAccent}, {&ColorTokens::textOnAccent}, {&ColorTokens::accent}, {&ColorTokens::accentHover}, false},
    {{&ColorTokens::textSecondary}, {&ColorTokens::textPrimary}, {}, {&ColorTokens::surfaceHover}, true},
    {{&ColorTokens::textSecondary}, {&ColorTokens::textPrimary}, {}, {&ColorTokens::surfaceHover}, false},
    {{&ColorTokens::textOnAccent}, {&ColorTokens::textOnAccent}, {&ColorTokens::destructive}, {&ColorTokens::destructive, 0.85}, false},
};

// Kept between frames under the button's ImGui id, since an easing needs the value it had reached
// in the previous frame.
struct ButtonState {
    ui::Animated<ui::TweenColor> text, fill;
    ds::PressLook press;
};

// Sets the animated colours at once when the control just appeared, else eases them.
void follow(ui::Animated<ui::TweenColor>& value, const Color& target, bool appeared, double seconds) {
    // Without this a button would fade in from whatever colour its state last held, or from the
    // default one, when it comes on screen.
    if (appeared)
        value.set(ds::tween(target));
    else
        value.animateTo(ds::tween(target), ui::Animation::easeOut(seconds));
}

}  // namespace

// Measures the content first, places the hit area from that size, then picks colours from the
// hover result and draws. A click is reported twice, through `action` and through the return
// value, so a caller should respond to just one of them.
bool DSButton(const std::string& title, DSButtonVariant variant, DSButtonSize size, const std::optional<std::string>& icon,
              bool fullWidth, const std::function<void()>& action) {
    const ThemeManager& theme = DSEnvironment::theme();
    const ColorTokens& colors = theme.colors();
    const TypographyTokens& type = theme.typography();
    const bool enabled = DSEnvironment::isEnabled();
    const int s = int(size);

    ImFont* labelFont = size == DSButtonSize::sm
                            ? ds::font(type.captionFont())
                            : ds::font(Font::system(size == DSButtonSize::md ? type.bodySize : type.bodyLargeSize,
                                                    FontWeight::medium, type.fontDesign));
    ImFont* iconFont = ds::symbols(size == DSButtonSize::sm ? 10 : 12);
    const std::string glyph = icon ? ui::symbolText(*icon) : std::string();
    const ImVec2 titleSize = ds::textSize(labelFont, title);
    const ImVec2 iconSize = icon ? ds::textSize(iconFont, glyph) : ImVec2(0, 0);
    // Zero without an icon, so the title alone is centred.
    const float gap = icon ? ds::f(theme.spacing().sm) : 0.f;
    // Indexed by the size's integer value, as are the heights, so both lists must keep the order
    // of DSButtonSize.
    const double paddings[] = {theme.spacing().md, theme.spacing().lg, theme.spacing().xl};
    const double heights[] = {theme.sizing().buttonHeightSm, theme.sizing().buttonHeightMd, theme.sizing().buttonHeightLg};
    const float contentWidth = iconSize.x + gap + titleSize.x;
    float width = contentWidth + 2 * ds::f(paddings[s]);
    // The content and its padding set the minimum: if they need 84, an available width of 300
    // gives 300, but an available width of 50 still gives 84.
    if (fullWidth) width = std::max(width, ImGui::GetContentRegionAvail().x);
    const float height = ds::f(heights[s]);

    // The title and the variant form the id. Two buttons alike in both need different outer ids,
    // or they share one state; a changed title starts a new state.
    ImGui::PushID(title.c_str());
    ImGui::PushID(int(variant));
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + width, min.y + height);
    bool hovered = false, held = false;
    const bool clicked = ds::hitArea("##button", min, max, enabled, &hovered, &held);
    // Read while the hit area is still the last item; the Dummy at the end would replace it.
    const ImGuiID id = ImGui::GetItemID();
    ButtonState& state = ds::stateFor<ButtonState>(id);
    const bool appeared = ds::cameOnScreen(id);

    const ButtonLook& look = ButtonLooks[int(variant)];
    const bool hot = hovered && enabled;
    // Disabled wins over hover and variant, so a disabled ghost button gets a visible fill
    // although its resting fill is transparent.
    const Color text = !enabled ? colors.textTertiary : (hot ? look.textHovered : look.text).resolve(colors);
    const Color fill = !enabled ? colors.backgroundTertiary : (hot ? look.fillHovered : look.fill).resolve(colors);
    follow(state.text, text, appeared, 0.15);
    follow(state.fill, fill, appeared, 0.15);
    state.press.update(held);

    ImDrawList* list = ImGui::GetWindowDrawList();
    // What is drawn from here to group.end() fades and scales as one, about the button's centre.
    ui::draw::Group group(list);
    const float radius = ds::f(theme.radii().md);
    ui::draw::fillRoundedRect(list, min, max, radius, u32(state.fill.value()));
    if (look.border) ui::draw::strokeRoundedRectInside(list, min, max, radius, u32(colors.border), 1.f);
    const ImU32 ink = u32(state.text.value());
    // Centres icon, gap and title as one run. With width 200, icon 12, gap 8 and title 60, the
    // content is 80 wide: the icon starts 60 from the left edge and the title 80.
    float x = min.x + (width - contentWidth) * 0.5f;
    const float cy = (min.y + max.y) * 0.5f;
    if (icon) {
        ds::drawText(list, iconFont, ImVec2(x, cy - iconSize.y * 0.5f), ink, glyph);
        x += iconSize.x + gap;
    }
    ds::drawText(list, labelFont, ImVec2(x, cy - titleSize.y * 0.5f), ink, title);
    group.end(state.press.opacity.value(), state.press.scale.value(), ImVec2((min.x + max.x) * 0.5f, cy));

    ds::recordControl(min, max, title, enabled);
    ImGui::PopID();
    ImGui::PopID();
    // Returns to the corner and reserves exactly the button's size, so the layout continues from
    // there whatever moved the cursor meanwhile.
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(width, height));
    // Runs last, when the ids are popped and the space is reserved, so the action meets a balanced
    // ImGui stack. An empty action is skipped, but the click is still returned.
    if (clicked && enabled && action) action();
    return clicked && enabled;
}

// The caller draws the label and must know its size beforehand, because the hit area is laid out
// first. It keeps no state between frames, so the press dims at once instead of easing.
bool DSPlainHitAreaButton(const std::string& id, ui::Vec2 labelSize, const std::function<void(ui::Vec2)>& label,
                          const std::function<void()>& action, const std::string& shown) {
    constexpr float Pad = 4.f;
    const bool enabled = DSEnvironment::isEnabled();
    ImGui::PushID(id.c_str());
    const ImVec2 min = ImGui::GetCursorScreenPos();
    // The padding counts on both sides: a 20 by 16 label gives a 28 by 24 hit area.
    const ImVec2 max(min.x + labelSize.x + 2 * Pad, min.y + labelSize.y + 2 * Pad);
    bool hovered = false, held = false;
    const bool clicked = ds::hitArea("##plain", min, max, enabled, &hovered, &held);
    ImDrawList* list = ImGui::GetWindowDrawList();
    ui::draw::Group group(list);
    if (label) label(ui::Vec2{min.x + Pad, min.y + Pad});
    // The scale stays 1, so only the opacity changes.
    group.end(held ? 0.6f : 1.f, 1.f, min);
    ds::recordControl(min, max, shown, enabled);
    ImGui::PopID();
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(max.x - min.x, max.y - min.y));
    if (clicked && enabled && action) action();
    return clicked && enabled;
}

namespace {

struct IconState {
    ui::Animated<ui::TweenColor> ink, fill;
    ds::PressLook press;
};

// Foreground by variant (standard, accent, destructive) when enabled and not active.
const Paint IconRest[] = {{&ColorTokens::textSecondary}, {&ColorTokens::accent}, {&ColorTokens::destructive, 0.7}};
// Destructive keeps its token and goes from 0.7 to full opacity; the other two variants switch
// tokens.
const Paint IconHovered[] = {{&ColorTokens::textPrimary}, {&ColorTokens::accentHover}, {&ColorTokens::destructive}};

}  // namespace

// `isActive` affects only the look and the recorded control; a click does not flip it, so the
// caller keeps that state. The id comes from the icon name alone, so equal icons in one scope need
// different outer ids.
bool DSIconButton(const std::string& icon, DSIconButtonVariant variant, DSIconButtonSize size, bool isActive,
                  const std::optional<std::string>& tooltip, const std::function<void()>& action) {
    const ThemeManager& theme = DSEnvironment::theme();
    const ColorTokens& colors = theme.colors();
    const bool enabled = DSEnvironment::isEnabled();
    const int s = int(size);
    const double symbolSizes[] = {11, 14, 18};
    // The small side is 4 less than a small DSButton's height: a height of 28 gives a square of
    // 24.
    const double sides[] = {theme.sizing().buttonHeightSm - 4, theme.sizing().buttonHeightMd, theme.sizing().buttonHeightLg};
    const double radii[] = {theme.radii().sm, theme.radii().md, theme.radii().lg};
    const float side = ds::f(sides[s]);

    ImGui::PushID(icon.c_str());
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + side, min.y + side);
    bool hovered = false, held = false;
    const bool clicked = ds::hitArea("##icon", min, max, enabled, &hovered, &held);
    if (tooltip) ui::draw::tooltip(*tooltip);
    const ImGuiID id = ImGui::GetItemID();
    IconState& state = ds::stateFor<IconState>(id);
    const bool appeared = ds::cameOnScreen(id);

    Color ink = colors.textTertiary;
    // Active takes the accent whatever the variant or hover, while a disabled button keeps the
    // tertiary ink even when active.
    if (enabled) ink = isActive ? colors.accent : (hovered ? IconHovered : IconRest)[int(variant)].resolve(colors);
    Color fill = Color::clear();
    // Hover is tested before active, so an active button under the pointer shows the hover fill
    // and only its ink still marks it as active.
    if (enabled && hovered)
        fill = colors.surfaceHover;
    else if (enabled && isActive)
        fill = colors.accentSubtle;
    follow(state.ink, ink, appeared, 0.12);
    follow(state.fill, fill, appeared, 0.12);
    state.press.update(held);

    ImDrawList* list = ImGui::GetWindowDrawList();
    ui::draw::Group group(list);
    ui::draw::fillRoundedRect(list, min, max, ds::f(radii[s]), u32(state.fill.value()));
    ImFont* symbolFont = ds::symbols(symbolSizes[s]);
    const std::string glyph = ui::symbolText(icon);
    const ImVec2 glyphSize = ds::textSize(symbolFont, glyph);
    ds::drawText(list, symbolFont, ImVec2(min.x + (side - glyphSize.x) * 0.5f, min.y + (side - glyphSize.y) * 0.5f),
                 u32(state.ink.value()), glyph);
    group.end(state.press.opacity.value(), state.press.scale.value(), ImVec2(min.x + side * 0.5f, min.y + side * 0.5f));

    // The glyph has no readable text, so the tooltip serves as the recorded text, empty when there
    // is none.
    ds::recordControl(min, max, tooltip.value_or(std::string()), enabled, isActive);
    ImGui::PopID();
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(side, side));
    if (clicked && enabled && action) action();
    return clicked && enabled;
}
