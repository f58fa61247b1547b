#pragma once
// The frame-rate badge: the engine's rendering rate and the rate at which the interface redraws
// the badge, in two lines ("Engine 60 FPS", "UI 120 FPS") on a translucent rounded plate. The
// preview windows and the editor show it in their top-leading corner while Shift is held; it only
// shows the two numbers it is given. FPSCounter measures the redraws; PictureRate the rate of new
// pictures of the node a window shows (an output window's engine rate is its output's own).
#include <cstdint>
#include <string>

#include "platform/ui/Geometry.h"

class ThemeManager;

// Frames per second of the redraws that tick it; the rate changes at most once a second.
class FPSCounter {
public:
    FPSCounter();
    explicit FPSCounter(double now) : lastTime_(now) {}
    double tick();
    double tick(double now);
    double currentFPS() const { return currentFPS_; }

private:
    double lastTime_;
    long frameCount_ = 0;
    double currentFPS_ = 0;
};

// New pictures a second of a node's picture as a window draws it, from the pictures' frame serials
// (the node's pass count), so pictures the window drew no frame for count too; the rate changes
// at most once a second, and a serial unknown (-1) or lower than the last (another node) starts
// the count afresh.
class PictureRate {
public:
    double note(int64_t frameSerial);
    double note(int64_t frameSerial, double now);
    double currentFPS() const { return currentFPS_; }

private:
    int64_t lastSerial_ = -1;
    double lastTime_ = 0;
    double currentFPS_ = 0;
};

struct FPSOverlayView {
    int64_t engineFPS = 0;
    int64_t uiFPS = 0;

    // A rate as the badge takes it: truncated toward zero; 0 for one that is not a number.
    static int64_t whole(double fps);
    std::string engineLine() const;
    std::string uiLine() const;
    // The badge's size: the longer line and the padding (8 left and right, 4 top and bottom).
    ui::Vec2 size() const;
    // Draws the badge in the theme's colours with its top-left corner at the point (screen points)
    // and records it under the id, its text the two lines.
    void draw(const ThemeManager& theme, ui::Vec2 topLeft, const std::string& id) const;
};
