#pragma once
// The monitors of the desktop, for windows that go full screen on one or open on the one another
// window stands on. Main thread, once a window exists (the window system is up from then on).
//
// Places on the desktop are in screen coordinates, as the window system measures monitors and
// window frames (on X11: pixels, the desktop's origin at the top left of its bounding box).
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ui {

struct ScreenRect {
    int x = 0, y = 0, w = 0, h = 0;
    int centerX() const { return x + w / 2; }
    int centerY() const { return y + h / 2; }
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    bool operator==(const ScreenRect&) const = default;
};

struct Monitor {
    // Which monitor it is, while it stays connected (compare monitors by it).
    const void* handle = nullptr;
    // The system's name for it ("DUMMY1"), or "Monitor <n>" (its place in monitors(), from 1)
    // when the system gives none.
    std::string name;
    // Its area on the desktop at its current video mode.
    ScreenRect area;
    bool operator==(const Monitor& other) const { return handle == other.handle; }
};

// The monitors connected now, in the system's order (the primary one first).
std::vector<Monitor> monitors();
// The system's primary monitor; none when no monitor is connected.
std::optional<Monitor> primaryMonitor();
// The monitor whose area holds the point; none when no monitor's does.
std::optional<Monitor> monitorAt(int x, int y);

// A window's proportions (width / height) in the least whole numbers that give them to a
// millionth, as a frame's size does (16:9 for 1280 x 720, 71:40 for 426 x 240), for the window
// manager's aspect hint; 0:0 for a ratio that is not a finite positive number.
std::pair<int, int> ratioOf(double aspect);

}  // namespace ui
