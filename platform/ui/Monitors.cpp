// The monitors, and a window's place among them: its frame, its proportions and full screen.
#include "platform/ui/Monitors.h"

#include "platform/kit/ofGLRenderer.h"  // GLEW before GLFW

#include <GLFW/glfw3.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/ui/Window.h"

namespace ui {

namespace {

// The monitor's area at its current video mode (empty without one).
ScreenRect areaOf(GLFWmonitor* monitor) {
    ScreenRect area;
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    if (!mode) return area;
    glfwGetMonitorPos(monitor, &area.x, &area.y);
    area.w = mode->width;
    area.h = mode->height;
    return area;
}

std::vector<GLFWmonitor*> connected() {
    int count = 0;
    GLFWmonitor** all = glfwGetMonitors(&count);
    return all ? std::vector<GLFWmonitor*>(all, all + count) : std::vector<GLFWmonitor*>{};
}

Monitor describe(GLFWmonitor* monitor, size_t index) {
    const char* name = glfwGetMonitorName(monitor);
    return {monitor, name && *name ? std::string(name) : "Monitor " + std::to_string(index + 1), areaOf(monitor)};
}

// The monitor behind the handle while it is connected; null once it is gone.
GLFWmonitor* stillConnected(const void* handle) {
    for (GLFWmonitor* monitor : connected())
        if (monitor == handle) return monitor;
    return nullptr;
}

// A frame of the size centred on the area, its top left corner kept on the area.
ScreenRect centredOn(const ScreenRect& area, int width, int height) {
    return {area.x + std::max(0, (area.w - width) / 2), area.y + std::max(0, (area.h - height) / 2), width, height};
}

}  // namespace

std::vector<Monitor> monitors() {
    const std::vector<GLFWmonitor*> all = connected();
    std::vector<Monitor> described;
    described.reserve(all.size());
    for (size_t i = 0; i < all.size(); ++i) described.push_back(describe(all[i], i));
    return described;
}

std::optional<Monitor> primaryMonitor() {
    const std::vector<Monitor> all = monitors();
    GLFWmonitor* primary = glfwGetPrimaryMonitor();
    for (const Monitor& monitor : all)
        if (monitor.handle == primary) return monitor;
    return std::nullopt;
}

std::optional<Monitor> monitorAt(int x, int y) {
    for (const Monitor& monitor : monitors())
        if (monitor.area.contains(x, y)) return monitor;
    return std::nullopt;
}

// GLFW has one monitor callback for the process: it reaches every window.
struct MonitorEvents {
    static void changed(GLFWmonitor* monitor, int event) {
        if (event != GLFW_DISCONNECTED) return;
        const std::vector<UiWindow*> windows = UiWindow::living();
        for (UiWindow* window : windows) window->monitorGone(monitor);
    }
};

ScreenRect UiWindow::screenRect() const {
    ScreenRect rect;
    glfwGetWindowPos(glfw(), &rect.x, &rect.y);
    glfwGetWindowSize(glfw(), &rect.w, &rect.h);
    return rect;
}

void UiWindow::moveTo(int x, int y) { glfwSetWindowPos(glfw(), x, y); }

void UiWindow::setMinimumFrameSize(int width, int height) {
    glfwSetWindowSizeLimits(glfw(), width, height, GLFW_DONT_CARE, GLFW_DONT_CARE);
}

std::optional<Monitor> UiWindow::monitor() const {
    const ScreenRect at = screenRect();
    return monitorAt(at.centerX(), at.centerY());
}

std::pair<int, int> ratioOf(double aspect) {
    if (!(aspect > 0) || !std::isfinite(aspect)) return {0, 0};
    // The convergents of the continued fraction, until one is close enough or too large.
    constexpr double Largest = 1 << 16;
    double rest = aspect;
    double p0 = 1, q0 = 0, p1 = std::floor(rest), q1 = 1;
    while (std::fabs(p1 / q1 - aspect) > aspect * 1e-6) {
        const double fraction = rest - std::floor(rest);
        if (fraction < 1e-12) break;
        rest = 1 / fraction;
        const double whole = std::floor(rest);
        const double p2 = whole * p1 + p0, q2 = whole * q1 + q0;
        if (p2 > Largest || q2 > Largest) break;
        p0 = p1, q0 = q1, p1 = p2, q1 = q2;
    }
    if (p1 < 1) return {0, 0};
    return {int(p1), int(q1)};
}

void UiWindow::keepAspect(double aspect) {
    if (!(aspect > 0) || !std::isfinite(aspect)) {
        glfwSetWindowAspectRatio(glfw(), GLFW_DONT_CARE, GLFW_DONT_CARE);
        return;
    }
    // The ratio in the least whole numbers that give it to a millionth, as the frame's size gives
    // it (16:9 for 1280 x 720, 71:40 for 426 x 240): a window manager holds the content to it, and
    // one rounded to a thousandth (889:500) made 640 x 360 into 640 x 359.
    const auto [numerator, denominator] = ratioOf(aspect);
    if (numerator > 0 && denominator > 0) glfwSetWindowAspectRatio(glfw(), numerator, denominator);
}

void UiWindow::resizeToAspect(double aspect) {
    if (fullScreen() || !(aspect > 0) || !std::isfinite(aspect)) return;
    int width = 0, height = 0;
    glfwGetWindowSize(glfw(), &width, &height);
    const int next = int(std::round(double(width) / aspect));
    if (next != height && next > 0) glfwSetWindowSize(glfw(), width, next);
}

void UiWindow::enterFullScreen(const Monitor& target) {
    GLFWmonitor* monitor = stillConnected(target.handle);
    const GLFWvidmode* mode = monitor ? glfwGetVideoMode(monitor) : nullptr;
    if (!mode) return;
    glfwSetMonitorCallback(MonitorEvents::changed);
    GLFWwindow* w = glfw();
    if (!fullScreenOn_) windowed_ = screenRect();
    // A window manager makes a window full screen on the monitor it stands on: it moves there
    // first (out of full screen on another monitor).
    const ScreenRect there = centredOn(areaOf(monitor), windowed_.w, windowed_.h);
    if (!fullScreenOn_)
        glfwSetWindowPos(w, there.x, there.y);
    else if (fullScreenOn_ != monitor)
        glfwSetWindowMonitor(w, nullptr, there.x, there.y, there.w, there.h, GLFW_DONT_CARE);
    fullScreenOn_ = monitor;
    glfwSetWindowMonitor(w, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
}

void UiWindow::exitFullScreen() {
    if (!fullScreenOn_) return;
    fullScreenOn_ = nullptr;
    glfwSetWindowMonitor(glfw(), nullptr, windowed_.x, windowed_.y, windowed_.w, windowed_.h, GLFW_DONT_CARE);
}

void UiWindow::monitorGone(const void* monitor) {
    if (!fullScreenOn_ || fullScreenOn_ != monitor) return;
    fullScreenOn_ = nullptr;
    // Back where it stood when that place is still on a monitor, else centred on the primary one.
    if (!monitorAt(windowed_.centerX(), windowed_.centerY()))
        windowed_ = centredOn(areaOf(glfwGetPrimaryMonitor()), windowed_.w, windowed_.h);
    glfwSetWindowMonitor(glfw(), nullptr, windowed_.x, windowed_.y, windowed_.w, windowed_.h, GLFW_DONT_CARE);
}

}  // namespace ui
