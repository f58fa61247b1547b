// DSColorPicker.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "platform/ui/Draw.h"

namespace {
// Converts between RGB and HSB, and draws a swatch whose popover edits a bound colour by dragging.
// DSColorPicker loads the bound colour into an HSB working copy kept across frames, the pad and
// bars change that copy, and apply converts it back for the binding and the callback. The copy,
// not the binding, drives the popover, so a hue survives a drag through grey or black, where RGB
// holds no hue.
double clamped(double v) { return v >= 1.0 ? 1.0 : (v > 0.0 ? v : 0.0); }
}  // namespace

// Splits the hue circle into six sectors; in each, one component holds v, one holds p and one
// moves along q (falling) or t (rising). Hue 0.5 at full saturation and brightness gives sector 3,
// f 0, and the row {p, q, v} = (0, 1, 1).
Color DSColorMath::fromHsb(double hue, double saturation, double brightness, double opacity) {
    const double h = (hue - std::floor(hue)) * 6.0;  // hue 1 is red again
    // A tiny negative hue can round to exactly 1 after the floor, giving h = 6; the remainder
    // keeps the table index at 0.
    const int sector = int(h) % 6;
    const double f = h - std::floor(h);
    const double v = brightness, s = saturation;
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    const double rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    return Color{rgb[sector][0], rgb[sector][1], rgb[sector][2], opacity};
}

DSHsb DSColorMath::toHsb(const Color& color) {
    // Components as the colour resolves them: 32-bit floats, widened.
    const double r = float(color.red), g = float(color.green), b = float(color.blue), a = float(color.opacity);
    DSHsb hsb;
    hsb.alpha = a;
    const double max = std::max({r, g, b}), min = std::min({r, g, b}), delta = max - min;
    hsb.brightness = max;
    hsb.saturation = max > 0 ? delta / max : 0;
    if (delta > 0) {
        // Exact comparison works because max is a copy of one component. Ties go to the earlier
        // branch: yellow (1, 1, 0) takes red's and gives 1/6.
        if (r == max) {
            // fmod keeps the sign, so reds leaning to blue come out negative: (1, 0, 0.5) gives
            // -0.5, then 5.5, then hue 0.917.
            double h = std::fmod((g - b) / delta, 6.0);
            if (h < 0) h += 6;
            hsb.hue = h / 6;
        } else if (g == max) {
            hsb.hue = ((b - r) / delta + 2) / 6;
        } else {
            hsb.hue = ((r - g) / delta + 4) / 6;
        }
    } else {
        hsb.hue = 0;
    }
    return hsb;
}

// Alpha is left out of the text. A grey of brightness 0.5 gives 127.5 per component, which rounds
// to 128 and prints #808080.
std::string DSColorMath::hexString(const DSHsb& hsb) {
    const Color c = fromHsb(hsb.hue, hsb.saturation, hsb.brightness, 1);
    auto byte = [](double v) { return int(std::round(double(float(v)) * 255.0)); };
    char text[16];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", byte(c.red), byte(c.green), byte(c.blue));
    return text;
}

// Truncates rather than rounds, so 0.999 reads 99%.
std::string DSColorMath::percentText(double alpha) { return std::to_string(int(std::trunc(alpha * 100))) + "%"; }

std::optional<std::pair<double, double>> DSColorMath::padFractions(double x, double y, double width, double height) {
    // An area of no measurable size gives no position: the drag is not taken (never a NaN).
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height) || !std::isfinite(x) ||
        !std::isfinite(y))
        return std::nullopt;
    // Screen y grows downward but brightness grows upward, so y is flipped: (51, 30) on a 204 by
    // 150 pad gives (0.25, 0.8). A held pointer may leave the pad; clamping then pins the result
    // to the edge.
    return std::make_pair(clamped(x / width), clamped(1.0 - y / height));
}

std::optional<double> DSColorMath::barFraction(double x, double width) {
    if (!(width > 0) || !std::isfinite(width) || !std::isfinite(x)) return std::nullopt;
    return clamped(x / width);
}

namespace {

// Kept under the swatch's item id from frame to frame; hsb is the working copy that the popover's
// drags edit.
struct PickerState {
    DSHsb hsb;
    bool isExpanded = false;
    bool didInit = false;
    bool closedByPressOnSwatch = false;  // the press that closed the popover is not a new open
};

constexpr float PadHeight = 150, BarHeight = 14, ThumbSize = 14, PopoverWidth = 220, Inset = 8;

// Takes the whole working copy, so the caller must update its component first. The binding is
// written before the callback runs, and an empty callback is skipped.
void apply(const DSBinding<Color>& color, const DSColorChange& onChange, const DSHsb& hsb) {
    const Color c = DSColorMath::fromHsb(hsb.hue, hsb.saturation, hsb.brightness, hsb.alpha);
    color.set(c);
    if (onChange) onChange(float(c.red), float(c.green), float(c.blue), float(c.opacity));
}

void thumb(ImDrawList* list, ImVec2 center, ImU32 fill, float shadowOpacity) {
    const float r = ThumbSize / 2;
    ui::draw::softShadow(list, ImVec2(center.x - r, center.y - r), ImVec2(center.x + r, center.y + r), r,
                         IM_COL32(0, 0, 0, int(std::lround(255 * shadowOpacity))), 2, ImVec2(0, 0));
    ui::draw::fillCircle(list, center, r, fill);
    ui::draw::strokeCircleInside(list, center, r, IM_COL32_WHITE, 2);
}

// A drag area: the pointer in the area's coordinates on each change of a drag (its press, then
// every move while held); none in frames where the pointer rests or nothing is held.
std::optional<ImVec2> dragArea(const char* id, ImVec2 min, ImVec2 size) {
    ImGui::SetCursorScreenPos(min);
    // InvisibleButton asserts on a zero size, hence the floor of 1.
    ImGui::InvisibleButton(id, ImVec2(std::max(1.f, size.x), std::max(1.f, size.y)));
    ImVec2& last = ds::stateFor<ImVec2>(ImGui::GetItemID());
    if (!(ImGui::IsItemActive() && ImGui::IsMouseDown(0))) {
        // No real pointer position equals this value, so nothing left from an earlier drag can
        // make the next one look unmoved.
        last = ImVec2(-FLT_MAX, -FLT_MAX);
        return std::nullopt;
    }
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // The activation test makes a press count even without movement, so a plain click on a bar
    // sets its value.
    const bool change = ImGui::IsItemActivated() || mouse.x != last.x || mouse.y != last.y;
    last = mouse;
    if (!change) return std::nullopt;
    // Not clamped: a pointer dragged outside gives negative or oversized coordinates, which the
    // fraction functions bring back into range.
    return ImVec2(mouse.x - min.x, mouse.y - min.y);
}

}  // namespace

void DSColorPicker(const DSBinding<Color>& binding, const DSColorChange& onChange) {
    const Color color = binding.get();
    const ThemeManager& theme = DSEnvironment::theme();
    const ColorTokens& colors = theme.colors();
    const bool enabled = DSEnvironment::isEnabled();
    // The identity separates pickers that share the literal names below. OpenPopup and IsPopupOpen
    // must both run inside this scope, because ImGui hashes the popup name with it.
    ImGui::PushID(binding.identity());
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + 28, min.y + 18);
    bool hovered = false, held = false;
    const bool clicked = ds::hitArea("##swatch", min, max, enabled, &hovered, &held);
    // Must directly follow hitArea, while its item is still the last one submitted.
    const ImGuiID id = ImGui::GetItemID();
    PickerState& state = ds::stateFor<PickerState>(id);
    // Read the colour whenever the swatch comes on screen, and on changes only until then.
    if (ds::cameOnScreen(id) || !state.didInit) {
        state.hsb = DSColorMath::toHsb(color);
        state.didInit = true;
    }
    ImDrawList* list = ImGui::GetWindowDrawList();
    ui::draw::fillRoundedRect(list, min, max, 4, ds::u32(color));
    ui::draw::strokeRoundedRectInside(list, min, max, 4, ds::u32(colors.border), 1);
    ds::recordControl(min, max, DSColorMath::hexString(DSColorMath::toHsb(color)), enabled, state.isExpanded);
    // A click completes on release, after the press has already dismissed the popover; this branch
    // uses up that click instead of reopening.
    if (clicked && state.closedByPressOnSwatch) {
        state.closedByPressOnSwatch = false;
    } else if (clicked) {
        state.isExpanded = !state.isExpanded;
        if (state.isExpanded) ImGui::OpenPopup("##popover");
    }

    // OpenPopup takes effect at once, so a popover opened just above already passes this test in
    // the same frame.
    if (state.isExpanded && !ImGui::IsPopupOpen("##popover")) {
        // Dismissed from outside (a click elsewhere closed it); a press on the swatch that did
        // so is not also a click that opens it again.
        state.isExpanded = false;
        state.closedByPressOnSwatch = held;
    }
    if (state.isExpanded) {
        if (ui::draw::beginPopover("##popover", min, max, PopoverWidth, ds::u32(colors.surface), ds::u32(colors.border),
                                   ds::f(theme.radii().md))) {
            ImDrawList* pop = ImGui::GetWindowDrawList();
            const ImVec2 base = ImGui::GetCursorScreenPos();
            const float W = PopoverWidth - 2 * Inset;
            DSHsb& hsb = state.hsb;
            float y = base.y + Inset;
            const float x = base.x + Inset;

            // Saturation and brightness pad.
            const ImVec2 pmin(x, y), pmax(x + W, y + PadHeight);
            // Drags are handled before the drawing, so the gradients and thumb show the new values
            // in the same frame.
            if (auto p = dragArea("##pad", pmin, ImVec2(W, PadHeight))) {
                if (auto fr = DSColorMath::padFractions(p->x, p->y, W, PadHeight)) {
                    hsb.saturation = fr->first;
                    hsb.brightness = fr->second;
                    apply(binding, onChange, hsb);
                }
            }
            // The three layers multiply out to fromHsb, so their order matters: for red at
            // saturation and brightness 0.5, white gives (1, 0.5, 0.5) and black then halves it to
            // (0.5, 0.25, 0.25).
            ui::draw::fillRoundedRect(pop, pmin, pmax, 4, ds::u32(DSColorMath::fromHsb(hsb.hue, 1, 1, 1)));
            ui::draw::linearGradient(pop, pmin, pmax, 4, pmin, ImVec2(pmax.x, pmin.y),
                                     {{0, IM_COL32(255, 255, 255, 255)}, {1, IM_COL32(255, 255, 255, 0)}});
            ui::draw::linearGradient(pop, pmin, pmax, 4, pmin, ImVec2(pmin.x, pmax.y),
                                     {{0, IM_COL32(0, 0, 0, 0)}, {1, IM_COL32(0, 0, 0, 255)}});
            const ImVec2 padThumb(pmin.x + float(hsb.saturation) * W, pmin.y + float(1 - hsb.brightness) * PadHeight);
            ui::draw::softShadow(pop, ImVec2(padThumb.x - 7, padThumb.y - 7), ImVec2(padThumb.x + 7, padThumb.y + 7), 7,
                                 IM_COL32(0, 0, 0, 102), 2, ImVec2(0, 0));
            ui::draw::strokeCircleInside(pop, padThumb, ThumbSize / 2, IM_COL32_WHITE, 2);
            y += PadHeight + 8;

            // A bar's drag sets its component from the pointer's fraction of the full width.
            auto barDrag = [&](const char* name, ImVec2 at, double& component) {
                if (auto p = dragArea(name, at, ImVec2(W, BarHeight)))
                    if (auto fr = DSColorMath::barFraction(p->x, W)) {
                        // The component must be a field of hsb, since apply converts that whole
                        // copy.
                        component = *fr;
                        apply(binding, onChange, hsb);
                    }
            };

            // Hue bar.
            const ImVec2 hmin(x, y), hmax(x + W, y + BarHeight);
            // Hue 1 at the right end is the same red as hue 0. The working copy keeps the 1, so
            // the thumb stays there; reading the colour back through toHsb would send it to the
            // left end.
            barDrag("##hue", hmin, hsb.hue);
            std::vector<ui::draw::Stop> hues;
            // At full saturation and brightness fromHsb is linear between sixths of the circle, so
            // seven stops reproduce the hues between them.
            for (int k = 0; k <= 6; ++k) hues.push_back({k / 6.f, ds::u32(DSColorMath::fromHsb(k / 6.0, 1, 1, 1))});
            ui::draw::linearGradient(pop, hmin, hmax, BarHeight / 2, hmin, ImVec2(hmax.x, hmin.y), hues);
            // The thumb's centre travels W - ThumbSize = 190 points to stay inside the bar, while
            // the drag uses all 204. A pointer at 51 gives 0.25 and puts the centre at 54.5.
            thumb(pop, ImVec2(hmin.x + (W - ThumbSize) * float(hsb.hue) + ThumbSize / 2, hmin.y + BarHeight / 2),
                  ds::u32(DSColorMath::fromHsb(hsb.hue, 1, 1, 1)), 0.3f);
            y += BarHeight + 8;

            // Alpha bar over a checkerboard.
            const ImVec2 amin(x, y), amax(x + W, y + BarHeight);
            barDrag("##alpha", amin, hsb.alpha);
            pop->PushClipRect(amin, amax, true);
            const Color solid = DSColorMath::fromHsb(hsb.hue, hsb.saturation, hsb.brightness, 1);
            // 204 / 4 gives 51 columns; 14 / 4 = 3.5 rounds up to 4 rows, 16 points high, and the
            // clip rectangle cuts the extra 2.
            const int columns = int(std::ceil(W / 4)), rows = int(std::ceil(BarHeight / 4));
            for (int i = 0; i < rows; ++i)
                for (int j = 0; j < columns; ++j) {
                    const ImU32 square = (i + j) % 2 == 0 ? IM_COL32_WHITE : IM_COL32(204, 204, 204, 255);
                    const ImVec2 smin(amin.x + j * 4.f, amin.y + i * 4.f);
                    pop->AddRectFilled(smin, ImVec2(smin.x + 4, smin.y + 4), square);
                }
            pop->PopClipRect();
            // The capsule's corners show the popover again over the squares.
            ui::draw::linearGradient(pop, amin, amax, BarHeight / 2, amin, ImVec2(amax.x, amin.y),
                                     {{0, ds::u32(solid.withOpacity(0))}, {1, ds::u32(solid)}});
            thumb(pop, ImVec2(amin.x + (W - ThumbSize) * float(hsb.alpha) + ThumbSize / 2, amin.y + BarHeight / 2),
                  ds::u32(solid.withOpacity(hsb.alpha)), 0.3f);
            y += BarHeight + 8;

            // Read-out row.
            ImFont* mono = ds::font(Font::mono(10, FontWeight::medium));
            const std::string hex = DSColorMath::hexString(hsb);
            const std::string percent = DSColorMath::percentText(hsb.alpha);
            ds::drawText(pop, mono, ImVec2(x, y), ds::u32(colors.textSecondary), hex);
            const ImVec2 ps = ds::textSize(mono, percent);
            ds::drawText(pop, mono, ImVec2(x + W - ps.x, y), ds::u32(colors.textTertiary), percent);
            ds::recordControl(ImVec2(x, y), ImVec2(x + W, y + ds::pointSize(mono)), hex + " " + percent, enabled);
            y += ds::pointSize(mono) + Inset;
            // Draw-list calls don't advance the layout, so a Dummy claims the full content size,
            // insets included.
            ImGui::SetCursorScreenPos(base);
            ImGui::Dummy(ImVec2(PopoverWidth, y - base.y));
            ui::draw::endPopover();
        } else {
            // Keeps the flag in step when the popover did not begin, so the next click opens it
            // instead of toggling it shut.
            state.isExpanded = false;
        }
    }
    // A press that closed the popover may be released off the swatch and never become a click.
    // Clearing the flag once the button is up keeps it from swallowing the next real click.
    if (!held && !clicked && !ImGui::IsMouseDown(0)) state.closedByPressOnSwatch = false;
    // The popover and hit area have moved the cursor; going back and claiming 28 by 18 makes the
    // swatch the only space taken in the caller's layout.
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(ImVec2(28, 18));
    ImGui::PopID();
}
