/*
 * Samples the oscillator's wave over a sliding six-second window and draws it against the
 * parameter's range. waveformPicture turns the numbers into points and line heights relative to
 * the preview's top-left corner; WaveformPreviewView::draw steps the time, calls it and shifts the
 * result to the screen. The view keeps nothing between frames but its random offset, which has to
 * stay fixed for the curve to scroll without jumping.
 */
#include "app/widgets/WaveformPreview.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>

#include "app/client/ParameterEditing.h"
#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "app/design/TextStyles.h"
#include "app/design/Theme.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"
#include "platform/ui/FrameRequests.h"
#include "platform/ui/Symbols.h"

WaveformPicture waveformPicture(WaveShape shape, float frequency, float minOutput, float maxOutput, float paramMin,
                                float paramMax, double phase, double randOffset, double w, double h) {
    WaveformPicture picture;
    const double range = double(paramMax) - double(paramMin);
    // Written as a negation so that a NaN range is turned away along with an empty or reversed
    // one; range is a divisor below.
    if (!(range > 0)) return picture;
    picture.hasRange = true;
    const float lo = std::min(minOutput, maxOutput), hi = std::max(minOutput, maxOutput);
    picture.boundsInside = hi <= paramMax && paramMin <= lo;
    // Screen y grows downward, hence the 1 minus: for a range of -1 to 1 and h of 80, a lower
    // bound of -0.5 lands at 60 and an upper one of 0.5 at 20.
    picture.yLo = (1 - (double(lo) - paramMin) / range) * h;
    picture.yHi = (1 - (double(hi) - paramMin) / range) * h;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", double(minOutput));
    picture.loLabel = text;
    std::snprintf(text, sizeof text, "%.1f", double(maxOutput));
    picture.hiLabel = text;
    // One sample per point of width; a width that is no number gives none.
    const double n = std::isfinite(w) && w >= 0 ? std::trunc(std::min(w, 1e6)) : 0;
    // The samples span x from 0 to 1 inclusive through a division by n - 1, which a single sample
    // would make zero. A width of 300.7 gives 300 samples, the last at 300.7.
    if (n < 2) return picture;
    picture.curve.reserve(size_t(n));
    for (int i = 0; i < int(n); ++i) {
        const double x = double(i) / (n - 1);
        const double t = phase - 6 + 6 * x;
        const double a = t * double(frequency) + randOffset;
        const double v = waveValue(shape, a, t, frequency, randOffset);
        // Maps -1 to lo, 0 to the midpoint and 1 to hi.
        double value = double(lo) + (v + 1) / 2 * (double(hi) - double(lo));
        // Values past the range run flat along its edge. A NaN fails both comparisons and reaches
        // the isfinite test.
        if (value < paramMin) value = paramMin;
        if (value > paramMax) value = paramMax;
        const double y = (1 - (value - paramMin) / range) * h;
        // A point that is no number (a frequency or bound that is none) leaves a gap.
        if (std::isfinite(y)) picture.curve.emplace_back(x * w, y);
    }
    return picture;
}

WaveformPreviewView::WaveformPreviewView() {
    // One generator, seeded once, serves every view, and each view draws its own offset from 0 up
    // to 2π.
    static std::mt19937_64 generator{std::random_device{}()};
    randOffset_ = std::uniform_real_distribution<double>(0.0, 2 * std::numbers::pi)(generator);
}

void WaveformPreviewView::draw(const std::string& id, WaveShape shape, bool enabled, float frequency, float minOutput,
                               float maxOutput, float paramMin, float paramMax, const ThemeManager& theme, double now) {
    const ColorTokens& colors = theme.colors();
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const float w = std::max(0.f, ImGui::GetContentRegionAvail().x), h = Height;
    const ImVec2 max(min.x + w, min.y + h);
    const float radius = float(theme.radii().md);
    ImGui::Dummy(ImVec2(w, h));
    ui::setNextControlId(id);
    if (!enabled) {
        ui::draw::fillRoundedRect(list, min, max, radius, ds::u32(colors.backgroundSecondary.withOpacity(0.5)));
        ImFont* icon = ds::symbols(16);
        const std::string glyph = ui::symbolText("waveform.path");
        ImFont* caption = ds::font(systemTextFont(SystemTextStyle::caption2));
        const std::string label = "Oscillator Off";
        const ImVec2 gs = ds::textSize(icon, glyph), ls = ds::textSize(caption, label);
        const float top = min.y + (h - gs.y - 4 - ls.y) * 0.5f;
        ds::drawText(list, icon, ImVec2(min.x + (w - gs.x) * 0.5f, top), ds::u32(colors.textTertiary), glyph);
        ds::drawText(list, caption, ImVec2(min.x + (w - ls.x) * 0.5f, top + gs.y + 4), ds::u32(colors.textTertiary),
                     label);
        ui::draw::strokeRoundedRectInside(list, min, max, radius, ds::u32(colors.borderSubtle.withOpacity(0.5)), 1.f);
        ds::recordControl(min, max, label, true);
        return;
    }
    // The picture moves on at most 30 times a second.
    const double phase = std::floor(now * 30.0) / 30.0;
    // At now = 10.05, phase is 301 / 30 = 10.033 and the time left to the next step is 0.017 s. An
    // oscillator that is off has returned before this and requests no frames here.
    ui::requestAnimationFrame(phase + 1.0 / 30.0 - now);
    const WaveformPicture picture =
        waveformPicture(shape, frequency, minOutput, maxOutput, paramMin, paramMax, phase, randOffset_, w, h);
    // A bound outside the parameter's range has its line above or below the preview, and the clip
    // hides it.
    list->PushClipRect(min, max, true);
    ui::draw::fillRoundedRect(list, min, max, 6, ds::u32(colors.backgroundSecondary));
    for (float r : {0.25f, 0.5f, 0.75f})
        list->AddLine(ImVec2(min.x, min.y + r * h), ImVec2(max.x, min.y + r * h), ds::u32(colors.border.withOpacity(0.3)),
                      0.5f);
    if (picture.hasRange) {
        const Color bound = (picture.boundsInside ? colors.success : colors.warning).withOpacity(0.6);
        ImFont* mono = ds::font(Font::mono(8, FontWeight::medium));
        // Control points at thirds of the width on one height make the curve a straight dashed
        // line. Labels are centred 7 points below the lower line and 7 above the upper.
        const auto line = [&](double y, const std::string& label, float labelDy) {
            const float ly = min.y + float(y);
            ui::draw::dashedBezier(list, ImVec2(min.x, ly), ImVec2(min.x + w / 3, ly), ImVec2(min.x + 2 * w / 3, ly),
                                   ImVec2(max.x, ly), ds::u32(bound), 1.f, 4.f, 3.f);
            const ImVec2 ts = ds::textSize(mono, label);
            ds::drawText(list, mono, ImVec2(max.x - 18 - ts.x * 0.5f, ly + labelDy - ts.y * 0.5f), ds::u32(bound), label);
        };
        line(picture.yLo, picture.loLabel, 7);
        line(picture.yHi, picture.hiLabel, -7);
        if (picture.curve.size() >= 2) {
            std::vector<ImVec2> points;
            points.reserve(picture.curve.size());
            for (const auto& [x, y] : picture.curve) points.emplace_back(min.x + float(x), min.y + float(y));
            // The wide faint stroke goes down first, so the thin solid one lies on top of it.
            list->AddPolyline(points.data(), int(points.size()), ds::u32(colors.accent.withOpacity(0.25)), 0, 5.f);
            list->AddPolyline(points.data(), int(points.size()), ds::u32(colors.accent), 0, 1.5f);
        }
    }
    list->PopClipRect();
    ui::draw::strokeRoundedRectInside(list, min, max, radius, ds::u32(colors.borderSubtle), 1.f);
    ds::recordControl(min, max, std::string(), true);
}
