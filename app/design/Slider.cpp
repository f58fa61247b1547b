// DSSlider.
#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include <imgui.h>
#include <imgui_stdlib.h>

#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "platform/ui/Draw.h"

std::optional<float> DSSliderMath::valueAt(double x, double width, float lower, float upper, std::optional<float> step) {
    // A track of no measurable width gives no position: the drag is not taken (never a NaN).
    if (!(width > 0) || !std::isfinite(width) || !std::isfinite(x)) return std::nullopt;
    double r = x / width;
    r = r >= 1.0 ? 1.0 : std::max(r, 0.0);
    const float u = (upper - lower) * float(r) + lower;
    if (step && *step > 0) {
        const float q = std::round(u / *step) * *step;
        const float m = q <= lower ? lower : q;
        return m > upper ? upper : m;
    }
    return u;
}

// The inverse of an unstepped valueAt, used to place the thumb. It does not clamp, so a value
// outside the range gives a fraction below 0 or above 1.
double DSSliderMath::fraction(float value, float lower, float upper) {
    const float span = upper - lower;
    // The negated comparison also catches a NaN span, along with empty and reversed ranges, so the
    // division below never sees zero.
    if (!(span > 0)) return 0.0;
    return double(value - lower) / double(span);
}

// Reads the whole text as one number and clamps it; unlike a drag, it does not snap to the step.
// For a range of 0 to 10, "12" and "inf" both give 10, while "5 " and "5,5" give nothing because
// characters are left over.
std::optional<float> DSSliderMath::typedValue(const std::string& text, float lower, float upper) {
    // strtof skips leading white space by itself, so such text has to be refused before parsing.
    // The empty test must come first because front() needs a character.
    if (text.empty() || std::strchr(" \t\n\v\f\r", text.front()) || text.find('\0') != std::string::npos)
        return std::nullopt;
    // Created on the first call and kept for the life of the process. The C locale fixes the
    // decimal separator as a point, whatever locale the process has set.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    char* end = nullptr;
    const float parsed = strtof_l(text.c_str(), &end, cLocale);
    if (end != text.c_str() + text.size()) return std::nullopt;
    // Not a number: nothing to write (the value must stay a number within the range).
    if (std::isnan(parsed)) return std::nullopt;
    const float m = parsed <= lower ? lower : parsed;
    return std::min(upper, m);
}

namespace {

// Kept between frames and found again by the slider's ImGui id.
struct SliderState {
    bool isDragging = false;
    bool isEditingValue = false;
    std::string editText;
    ui::Animated<float> look{0.f};  // 0 idle, 1 dragging
    ImVec2 lastPointer{-FLT_MAX, -FLT_MAX};  // where the drag's last change was
};

// The format must take a single floating-point argument, since the value is passed as a double.
// Text longer than 63 characters is cut off.
std::string formatted(const std::string& format, float value) {
    char text[64];
    std::snprintf(text, sizeof text, format.c_str(), double(value));
    return text;
}

}  // namespace

void DSSlider(const DSBinding<float>& binding, float lower, float upper, std::optional<float> step, const std::optional<std::string>& label,
              bool showValue, const std::string& formatString) {
    const ThemeManager& theme = DSEnvironment::theme();
    const ColorTokens& colors = theme.colors();
    const TypographyTokens& type = theme.typography();
    const bool enabled = DSEnvironment::isEnabled();
    const float h = ds::f(theme.sizing().sliderTrackHeight);
    const float d = ds::f(theme.sizing().sliderThumbSize);
    ImDrawList* list = ImGui::GetWindowDrawList();

    // Read once per frame. A drag further down updates shown instead, so the value text keeps the
    // old number until the next frame.
    const float value = binding.get();
    // The binding's identity scopes every id below, so the fixed ## names do not clash between
    // sliders on different bindings.
    ImGui::PushID(binding.identity());
    const ImGuiID id = ImGui::GetID("##slider");
    SliderState& state = ds::stateFor<SliderState>(id);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ImGui::GetContentRegionAvail().x;
    float y = origin.y;

    if (label || showValue) {
        ImFont* caption = ds::font(type.captionFont());
        ImFont* valueFont = ds::font(Font::mono(type.captionSize, FontWeight::medium));
        const float rowHeight = std::max(ds::pointSize(caption), ds::pointSize(valueFont) + 4);
        if (label)
            ds::drawText(list, caption, ImVec2(origin.x, y + (rowHeight - ds::pointSize(caption)) * 0.5f),
                         ds::u32(colors.textSecondary), *label);
        if (showValue && state.isEditingValue) {
            // 54 for the text plus 4 of padding on each side; the cursor offset and the item width
            // below rely on the same numbers.
            const float fieldWidth = 54 + 8;
            const ImVec2 fmin(origin.x + width - fieldWidth, y);
            const ImVec2 fmax(origin.x + width, y + ds::pointSize(valueFont) + 4);
            const float r = ds::f(theme.radii().sm);
            ui::draw::fillRoundedRect(list, fmin, fmax, r, ds::u32(colors.backgroundTertiary));
            ui::draw::strokeRoundedRectInside(list, fmin, fmax, r, ds::u32(colors.accent.withOpacity(0.5)), 1.f);
            ImGui::SetCursorScreenPos(ImVec2(fmin.x + 4, fmin.y + 2));
            ImGui::PushFont(valueFont);
            ImGui::PushStyleColor(ImGuiCol_Text, ds::u32(colors.textPrimary));
            // A clear frame background lets the rounded box drawn above show through.
            ImGui::PushStyleColor(ImGuiCol_FrameBg, IM_COL32(0, 0, 0, 0));
            ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
            ImGui::SetNextItemWidth(54);
            // With this flag the call returns true only when Enter is pressed, so the binding is
            // not written on each keystroke.
            const bool committed = ImGui::InputText("##edit", &state.editText, ImGuiInputTextFlags_EnterReturnsTrue);
            const bool escaped = ImGui::IsItemActive() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape));
            ImGui::PopStyleVar();
            ImGui::PopStyleColor(2);
            ImGui::PopFont();
            if (committed) {
                // Text that does not parse leaves the binding as it was; the editor closes either
                // way.
                if (auto typed = DSSliderMath::typedValue(state.editText, lower, upper)) binding.set(*typed);
                state.isEditingValue = false;
            } else if (escaped) {
                state.isEditingValue = false;
            }
            ds::recordControl(fmin, fmax, state.editText, enabled);
        } else if (showValue) {
            const std::string text = formatted(formatString, value);
            const ImVec2 size = ds::textSize(valueFont, text);
            const ImVec2 tmin(origin.x + width - size.x - 8, y);
            const ImVec2 tmax(origin.x + width, y + size.y + 4);
            ds::drawText(list, valueFont, ImVec2(tmin.x + 4, tmin.y + 2), ds::u32(colors.textTertiary), text);
            bool hovered = false, held = false;
            if (ds::hitArea("##value", tmin, tmax, enabled, &hovered, &held)) {
                // Editing starts from the displayed text, with its rounding. The field appears on
                // the next frame, because this one has already taken the display branch.
                state.editText = text;
                state.isEditingValue = true;
            }
            ds::recordControl(tmin, tmax, text, enabled);
        }
        y += rowHeight + ds::f(theme.spacing().xs);
    }

    // The track area: the full width, d high; all of it takes the pointer.
    const ImVec2 amin(origin.x, y), amax(origin.x + width, y + d);
    ImGui::SetCursorScreenPos(amin);
    // ImGui does not accept an invisible button of zero width, hence the minimum of 1.
    ImGui::InvisibleButton("##track", ImVec2(std::max(1.f, width), d));
    const bool active = enabled && ImGui::IsItemActive();
    float shown = value;
    bool previewHovered = false, previewHeld = false, previewClicked = false;
    ds::applyPreview(&previewHovered, &previewHeld, &previewClicked);
    if (previewHeld) {
        // A previewed press shows the dragging look and writes nothing.
        if (!state.isDragging) state.look.animateTo(1.f, ui::Animation::easeOut(0.15));
        state.isDragging = true;
    } else if (active && ImGui::IsMouseDown(0)) {
        // A drag changes when it starts and whenever the pointer moves; frames in between, with
        // the pointer at rest, change nothing and write nothing.
        const ImVec2 pointer = ImGui::GetIO().MousePos;
        // IsItemActivated covers the press itself, so a click without movement still sets the
        // value.
        const bool change = ImGui::IsItemActivated() || pointer.x != state.lastPointer.x || pointer.y != state.lastPointer.y;
        state.lastPointer = pointer;
        if (change) {
            if (auto next = DSSliderMath::valueAt(pointer.x - amin.x, width, lower, upper, step)) {
                binding.set(*next);
                shown = *next;
                // The look eases over 0.15 s both ways: the track area's own animation.
                if (!state.isDragging) state.look.animateTo(1.f, ui::Animation::easeOut(0.15));
                state.isDragging = true;
            }
        }
    } else {
        // Forgetting the position makes the first frame of the next press count as a move.
        state.lastPointer = ImVec2(-FLT_MAX, -FLT_MAX);
        if (state.isDragging) {
            state.isDragging = false;
            state.look.animateTo(0.f, ui::Animation::easeOut(0.15));
        }
    }

    const double f = DSSliderMath::fraction(shown, lower, upper);
    // The thumb's centre travels width - d, so for fractions from 0 to 1 the resting thumb stays
    // inside the track. With width 200, d 16 and f 0.5, t is 92 and the centre lies at 8 + 92 =
    // 100.
    const float t = float((width - d) * f);
    // The fill ends under the thumb's centre but is never narrower than the bar is high, which
    // leaves room for its rounded ends.
    const float w = std::max(h, d / 2 + t);
    const float cy = y + d * 0.5f;
    const float look = state.look.value();
    ui::draw::fillRoundedRect(list, ImVec2(amin.x, cy - h / 2), ImVec2(amax.x, cy + h / 2), h / 2,
                              ds::u32(colors.backgroundTertiary));
    const Color fill = ds::color(ui::mix(ds::tween(colors.accent), ds::tween(colors.accentHover), look));
    ui::draw::fillRoundedRect(list, ImVec2(amin.x, cy - h / 2), ImVec2(amin.x + w, cy + h / 2), h / 2, ds::u32(fill));
    const ImVec2 thumb(amin.x + d / 2 + t, cy);
    // The thumb grows by up to 15 % during a drag: a d of 16 gives a radius of 8 at rest and 9.2
    // once the look has eased in.
    const float radius = d / 2 * (1.f + 0.15f * look);
    const float shadowOpacity = 0.15f + 0.15f * look;
    const float shadowBlur = 2.f + 2.f * look;
    ui::draw::softShadow(list, ImVec2(thumb.x - radius, thumb.y - radius), ImVec2(thumb.x + radius, thumb.y + radius),
                         radius, IM_COL32(0, 0, 0, int(std::lround(255 * shadowOpacity))), shadowBlur, ImVec2(0, 1));
    ui::draw::fillCircle(list, thumb, radius, ds::u32(colors.accent));
    ds::recordControl(amin, amax, label.value_or(std::string()), enabled, state.isDragging);

    // The parts above were placed at absolute positions. One Dummy over the whole area makes the
    // layout advance past the slider as a single item.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(width, amax.y - origin.y));
    ImGui::PopID();
}
