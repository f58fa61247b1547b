/*
 * Turns a change of the watched counter into a fading white layer whose opacity comes from elapsed
 * time alone, so slow frames do not stretch the fade. draw() runs update() first, which notes the
 * change before the opacity is read.
 */
#include "app/stage/ScreenshotFlash.h"

#include <imgui.h>

#include "platform/ui/FrameRequests.h"
#include "platform/ui/Tween.h"

double ScreenshotFlashOverlay::update() {
    if (!seen_) {
        seen_ = tick_.revision();  // the value found when first shown does not flash
    } else if (*seen_ != tick_.revision()) {
        seen_ = tick_.revision();
        flashStart_ = ui::UiClock::now();
    }
    return opacity();
}

double ScreenshotFlashOverlay::opacity() const {
    if (!flashStart_) return 0.0;
    const double t = (ui::UiClock::now() - *flashStart_) / FadeSeconds;
    if (t >= 1.0) return 0.0;
    // A clock reading earlier than the start counts as t = 0.
    return StartOpacity * (1.0 - ui::curveProgress(ui::Curve::easeOut, t < 0 ? 0 : t));
}

void ScreenshotFlashOverlay::draw(float x, float y, float width, float height) {
    const double alpha = update();
    if (alpha <= 0.0) return;
    ui::requestFrame();  // the flash fades
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(x, y), ImVec2(x + width, y + height),
                                              ImGui::GetColorU32(ImVec4(1, 1, 1, float(alpha))));
}
