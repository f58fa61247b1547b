#pragma once
#include <cstdint>
#include <optional>

#include "app/client/Published.h"

// A white layer over a picture that flashes once per capture: 0.6 at once, then down to 0 over
// 0.25 s (ease-out) on the UI clock. Reacts to changes of the counter after it is first shown.
class ScreenshotFlashOverlay {
public:
    explicit ScreenshotFlashOverlay(const Published<int64_t>& tick) : tick_(tick) {}
    // Watches the counter; returns the opacity to draw now.
    double update();
    double opacity() const;
    // Draws the layer over the rectangle (screen coordinates) of the current ImGui window; it
    // takes no input.
    void draw(float x, float y, float width, float height);

    static constexpr double StartOpacity = 0.6;
    static constexpr double FadeSeconds = 0.25;

private:
    const Published<int64_t>& tick_;
    std::optional<uint64_t> seen_;
    std::optional<double> flashStart_;
};
