// DSToggle.
#include <algorithm>

#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "platform/ui/Draw.h"
#include "platform/ui/Symbols.h"

namespace {

// Animation state kept between frames for each toggle, so the drawn look can lag behind the value
// it is heading for.
struct ToggleState {
    ui::Animated<float> on{0.f};       // knob position and checkmark
    ui::Animated<ui::TweenColor> fill, border;
};

// The target colours for one frame; ToggleState eases towards them.
struct ToggleLook {
    Color fill, border;
};

// Chooses the colours by style first, then disabled, on and off, so a disabled toggle ignores
// hover. A switch gets a clear border, which DSToggle does not draw for it. A disabled checkbox
// that is on keeps a grey fill so that its mark still has a box behind it.
ToggleLook lookFor(const ColorTokens& c, DSToggleStyle style, bool enabled, bool on, bool hovered) {
    if (style == DSToggleStyle::switch_) {
        if (!enabled) return {c.backgroundTertiary, Color::clear()};
        if (on) return {hovered ? c.accentHover : c.accent, Color::clear()};
        // Off, the track stands out from any panel (3:1): the tertiary text's colour.
        return {hovered ? c.textSecondary : c.textTertiary, Color::clear()};
    }
    if (!enabled) return {on ? c.backgroundTertiary : Color::clear(), c.border};
    if (on) return {hovered ? c.accentHover : c.accent, hovered ? c.accentHover : c.accent};
    return {hovered ? c.surfaceHover : Color::clear(), hovered ? c.textSecondary : c.border};
}

}  // namespace

void DSToggle(bool& isOn, const std::optional<std::string>& label, DSToggleStyle style, DSToggleSize size) {
    const ThemeManager& theme = DSEnvironment::theme();
    const ColorTokens& colors = theme.colors();
    const SizingTokens& sizing = theme.sizing();
    const bool enabled = DSEnvironment::isEnabled();
    const float k = size == DSToggleSize::sm ? 0.85f : 1.f;
    const bool isSwitch = style == DSToggleStyle::switch_;
    const float W = ds::f(sizing.toggleTrackWidth) * k, H = ds::f(sizing.toggleTrackHeight) * k;
    const float D = ds::f(sizing.toggleThumbSize) * k, S = ds::f(sizing.checkboxSize) * k;
    const ImVec2 control = isSwitch ? ImVec2(W, H) : ImVec2(S, S);

    ImFont* labelFont = ds::font(theme.typography().bodyFont());
    const ImVec2 labelSize = label ? ds::textSize(labelFont, *label) : ImVec2(0, 0);
    const float gap = label ? ds::f(theme.spacing().sm) : 0.f;
    const float height = std::max(control.y, labelSize.y);
    const float width = control.x + gap + labelSize.x;

    // The address of the bool is part of the id, so it must stay the same from frame to frame for
    // the animation state to be found again. Label and style tell apart several toggles bound to
    // the same bool.
    ImGui::PushID(&isOn);
    ImGui::PushID(label ? label->c_str() : "");
    ImGui::PushID(int(style));
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + width, min.y + height);
    bool hovered = false;
    // The control and its label are one button; a disabled toggle still follows the pointer.
    ImGui::SetCursorScreenPos(min);
    // The button stands before the && so that it is submitted even when disabled; only the click
    // is dropped.
    bool clicked = ImGui::InvisibleButton("##toggle", ImVec2(width, height)) && enabled;
    hovered = ImGui::IsItemHovered();
    bool held = false;
    ds::applyPreview(&hovered, &held, &clicked);
    // The id is that of the last item, so no other item may be submitted between the button and
    // this line.
    const ImGuiID id = ImGui::GetItemID();
    ToggleState& state = ds::stateFor<ToggleState>(id);
    const bool appeared = ds::cameOnScreen(id);
    // Flipped before the look is chosen, so the new colours start to ease in the same frame.
    if (clicked) isOn = !isOn;

    const ToggleLook look = lookFor(colors, style, enabled, isOn, hovered && enabled);
    // A toggle that has just come on screen jumps to its state instead of animating from old or
    // default values.
    if (appeared) {
        state.on.set(isOn ? 1.f : 0.f);
        state.fill.set(ds::tween(look.fill));
        state.border.set(ds::tween(look.border));
    } else {
        // Has to run before the duration is chosen below, which asks whether this animation is
        // moving.
        state.on.animateTo(isOn ? 1.f : 0.f, ui::Animation::easeOut(0.15));
        // Colours that follow the pointer ease in 0.12 s, those that follow the value in 0.15 s.
        const double seconds = state.on.isAnimating() ? 0.15 : 0.12;
        state.fill.animateTo(ds::tween(look.fill), ui::Animation::easeOut(seconds));
        state.border.animateTo(ds::tween(look.border), ui::Animation::easeOut(seconds));
    }

    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 cmin(min.x, min.y + (height - control.y) * 0.5f);
    const float on = state.on.value();
    if (isSwitch) {
        ui::draw::fillRoundedRect(list, cmin, ImVec2(cmin.x + W, cmin.y + H), H / 2, ds::u32(state.fill.value()));
        // The gap between knob and track is the same on all sides. With W 40, H 24 and D 20, p is
        // 2 and the travel is 40 - 20 - 4 = 16, so the knob's centre moves from 12 to 28.
        const float p = (H - D) / 2;
        const float x = p + (W - D - 2 * p) * on;
        const ImVec2 knob(cmin.x + x + D / 2, cmin.y + H / 2);
        ui::draw::softShadow(list, ImVec2(knob.x - D / 2, knob.y - D / 2), ImVec2(knob.x + D / 2, knob.y + D / 2), D / 2,
                             IM_COL32(0, 0, 0, 38), 2, ImVec2(0, 1));
        ui::draw::fillCircle(list, knob, D / 2, IM_COL32_WHITE);
    } else {
        const ImVec2 cmax(cmin.x + S, cmin.y + S);
        const float r = ds::f(theme.radii().sm);
        ui::draw::fillRoundedRect(list, cmin, cmax, r, ds::u32(state.fill.value()));
        ui::draw::strokeRoundedRectInside(list, cmin, cmax, r, ds::u32(state.border.value()), 1.f);
        // Tests the animated value rather than isOn, so the mark fades out after the box is
        // cleared instead of vanishing at once.
        if (on > 0.f) {
            ImFont* mark = ds::symbols(S * 0.6f);
            const std::string glyph = ui::symbolText("checkmark");
            const ImVec2 gs = ds::textSize(mark, glyph);
            // The mark's opacity is scaled by on below, so it fades together with the change of
            // value.
            const Color ink = enabled ? colors.textOnAccent : colors.textTertiary;
            ds::drawText(list, mark, ImVec2(cmin.x + (S - gs.x) / 2, cmin.y + (S - gs.y) / 2),
                         ds::u32(ink.withOpacity(ink.opacity * on)), glyph);
        }
    }
    if (label)
        ds::drawText(list, labelFont, ImVec2(min.x + control.x + gap, min.y + (height - labelSize.y) * 0.5f),
                     ds::u32(enabled ? colors.textPrimary : colors.textTertiary), *label);
    ds::recordControl(min, max, label.value_or(std::string()), enabled, isOn);
    // Returns to the start and claims the whole area, so the next widget is laid out after the
    // control and its label.
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(width, height));
    // Three pops match the pushes of address, label and style.
    ImGui::PopID();
    ImGui::PopID();
    ImGui::PopID();
}
