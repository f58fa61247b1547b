/*
 * Counts frames over spans of at least one second and paints two whole-number rates on a
 * translucent plate. Both counters hold their last result between spans, so a caller can feed them
 * at each draw and still read a steady number. They run on a monotonic clock, so setting the
 * system time cannot bend a rate. The plate is measured from the two texts, so it widens with the
 * digits.
 */
#include "app/stage/FPSOverlay.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "app/design/DSSupport.h"
#include "app/stage/StageStyle.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"

namespace {

constexpr float PadX = 8, PadY = 4, LineSpacing = 2, Radius = 6;
// The ultra-thin material: the surface, mostly see-through.
constexpr double MaterialOpacity = 0.55;

double monotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

ImFont* badgeFont() { return stage::imFont(stage::TextStyle::caption, FontWeight::regular, true); }

}  // namespace

FPSCounter::FPSCounter() : lastTime_(monotonicSeconds()) {}

double FPSCounter::tick() { return tick(monotonicSeconds()); }

double FPSCounter::tick(double now) {
    ++frameCount_;
    const double elapsed = now - lastTime_;
    // The divisor is the time that really passed, not one second: 90 ticks over 1.5 s give 60.
    // Until a span is full the previous rate stands, 0 at first.
    if (elapsed >= 1.0) {
        currentFPS_ = double(frameCount_) / elapsed;
        frameCount_ = 0;
        lastTime_ = now;
    }
    return currentFPS_;
}

double PictureRate::note(int64_t frameSerial) { return note(frameSerial, monotonicSeconds()); }

double PictureRate::note(int64_t frameSerial, double now) {
    // Such a serial only sets a new starting point. A known one leaves the last rate in place
    // until a second has passed; an unknown one drops it to 0.
    if (frameSerial < 0 || lastSerial_ < 0 || frameSerial < lastSerial_) {
        lastSerial_ = frameSerial;
        lastTime_ = now;
        if (frameSerial < 0) currentFPS_ = 0;
        return currentFPS_;
    }
    const double elapsed = now - lastTime_;
    if (elapsed >= 1.0) {
        currentFPS_ = double(frameSerial - lastSerial_) / elapsed;
        lastSerial_ = frameSerial;
        lastTime_ = now;
    }
    return currentFPS_;
}

int64_t FPSOverlayView::whole(double fps) {
    // int64_t ends near 9.22e18 and converting a double beyond it is undefined, so such sizes
    // become 0, as infinities and NaN do. 59.94 becomes 59.
    if (!std::isfinite(fps) || std::fabs(fps) >= 9.2e18) return 0;
    return int64_t(std::trunc(fps));
}

std::string FPSOverlayView::engineLine() const {
    char text[48];
    std::snprintf(text, sizeof text, "Engine %lld FPS", static_cast<long long>(engineFPS));
    return text;
}

std::string FPSOverlayView::uiLine() const {
    char text[48];
    std::snprintf(text, sizeof text, "UI %lld FPS", static_cast<long long>(uiFPS));
    return text;
}

ui::Vec2 FPSOverlayView::size() const {
    ImFont* font = badgeFont();
    const ImVec2 a = ds::textSize(font, engineLine()), b = ds::textSize(font, uiLine());
    return {std::max(a.x, b.x) + 2 * PadX, a.y + LineSpacing + b.y + 2 * PadY};
}

void FPSOverlayView::draw(const ThemeManager& theme, ui::Vec2 topLeft, const std::string& id) const {
    const ColorTokens& colors = theme.colors();
    ImDrawList* list = ImGui::GetWindowDrawList();
    ImFont* font = badgeFont();
    const ui::Vec2 badge = size();
    const ImVec2 min(topLeft.x, topLeft.y), max(topLeft.x + badge.x, topLeft.y + badge.y);
    ui::draw::fillRoundedRect(list, min, max, Radius, ds::u32(colors.surface.withOpacity(MaterialOpacity)));
    const ImVec2 first = stage::text(list, font, ImVec2(min.x + PadX, min.y + PadY), colors.textPrimary, engineLine());
    stage::text(list, font, ImVec2(min.x + PadX, min.y + PadY + first.y + LineSpacing), colors.textPrimary, uiLine());
    ui::setNextControlId(id);
    ds::recordControl(min, max, engineLine() + "\n" + uiLine(), true);
}
