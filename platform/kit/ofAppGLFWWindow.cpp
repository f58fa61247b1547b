/*
 * Opens GLFW windows with OpenGL contexts and keeps the state they share: whether GLFW is up, the
 * window others share with, and the last known framebuffer sizes. Creation starts GLFW on first
 * use, turns the settings into hints, makes the context current and sets up GLEW, and only then
 * hands the window to an owning object. Sizes come from the resize callback or a first query and
 * are read back from a locked map. The destructor releases the context first, then the window,
 * then its size entry.
 */
#include "platform/kit/ofAppGLFWWindow.h"

#include "platform/kit/ofGLRenderer.h"  // GLEW before GLFW's GL header

#include <GLFW/glfw3.h>

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <thread>
#include <tuple>
#include <chrono>

#include "platform/kit/GlTurn.h"
#include "platform/kit/ofLog.h"

namespace {

std::atomic<bool> glfwInitialised{false};

void logGlfwError(int code, const char* description) {
    ofLogError("ofAppGLFWWindow") << "GLFW error " << code << ": " << (description ? description : "");
}

// Sizes in pixels by window handle; the mutex guards the map, since the resize callback and a
// drawing thread can use it at once.
struct FramebufferSizes {
    std::mutex mutex;
    std::unordered_map<GLFWwindow*, std::pair<int, int>> sizes;
};

FramebufferSizes& framebufferSizes() {
    static FramebufferSizes* sizes = new FramebufferSizes();  // the engine thread may draw during exit
    return *sizes;
}

// The lock makes other callers wait and then see the flag. A failure leaves the flag false, so a
// later call tries again; this one sleeps 750 ms in all before giving up.
bool initGlfw() {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    if (glfwInitialised) return true;
    glfwSetErrorCallback(logGlfwError);
    // A display server that is there can refuse a connection for a moment when many clients
    // connect at once: tried three times, a quarter of a second apart.
    bool initialised = false;
    for (int attempt = 0; attempt < 3 && !(initialised = glfwInit()); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    if (!initialised) {
        ofLogError("ofAppGLFWWindow") << "GLFW could not be initialised (no display?)";
        return false;
    }
    glfwInitialised = true;
    return true;
}

// Held weakly, so naming a root does not keep its window open; once it is gone, lock() gives null
// and new windows share with nobody.
std::weak_ptr<ofAppBaseWindow>& shareRootSlot() {
    static std::weak_ptr<ofAppBaseWindow> root;
    return root;
}

}  // namespace

void ofSetShareRootWindow(std::shared_ptr<ofAppBaseWindow> window) { shareRootSlot() = window; }

std::shared_ptr<ofAppBaseWindow> ofGetShareRootWindow() { return shareRootSlot().lock(); }

bool ofkit::glfwReady() { return glfwInitialised.load(std::memory_order_acquire); }

void ofkit::windowFramebufferSize(GLFWwindow* window, int* width, int* height) {
    FramebufferSizes& known = framebufferSizes();
    {
        std::lock_guard<std::mutex> lock(known.mutex);
        const auto it = known.sizes.find(window);
        if (it != known.sizes.end()) {
            std::tie(*width, *height) = it->second;
            return;
        }
    }
    // The query runs outside the lock, so two threads may both miss and ask; the entry stored
    // first is kept.
    glfwGetFramebufferSize(window, width, height);
    std::lock_guard<std::mutex> lock(known.mutex);
    known.sizes.try_emplace(window, *width, *height);  // a resize noted meanwhile stands
}

void ofkit::noteFramebufferSize(GLFWwindow* window, int width, int height) {
    std::lock_guard<std::mutex> lock(framebufferSizes().mutex);
    framebufferSizes().sizes[window] = {width, height};
}

void ofkit::forgetFramebufferSize(GLFWwindow* window) {
    std::lock_guard<std::mutex> lock(framebufferSizes().mutex);
    framebufferSizes().sizes.erase(window);
}

ofAppGLFWWindow::ofAppGLFWWindow(GLFWwindow* window, const ofGLFWWindowSettings& settings)
    : window_(window), settings_(settings) {}

ofAppGLFWWindow::~ofAppGLFWWindow() {
    if (!window_) return;
    ofkit::GlTurn turn;
    GLFWwindow* previous = glfwGetCurrentContext();
    glfwMakeContextCurrent(window_);
    // releaseContext runs with this window's context current; the check skips it when GLFW could
    // not switch.
    if (glfwGetCurrentContext() == window_) ofkit::releaseContext(window_);
    // If this window was the current one, nothing is put back, as its handle is about to be
    // destroyed.
    glfwMakeContextCurrent(previous == window_ ? nullptr : previous);
    glfwDestroyWindow(window_);
    // A later window may get the same address and would otherwise start with this one's size.
    ofkit::forgetFramebufferSize(window_);
}

// In screen coordinates, which on a scaled display differ from the pixels given by
// windowFramebufferSize.
int ofAppGLFWWindow::getWidth() const {
    int w = 0, h = 0;
    glfwGetWindowSize(window_, &w, &h);
    return w;
}

int ofAppGLFWWindow::getHeight() const {
    int w = 0, h = 0;
    glfwGetWindowSize(window_, &w, &h);
    return h;
}

void ofAppGLFWWindow::makeCurrent() const { glfwMakeContextCurrent(window_); }

void ofAppGLFWWindow::clearCurrent() {
    if (ofkit::glfwReady()) glfwMakeContextCurrent(nullptr);
}

void ofAppGLFWWindow::swapBuffers() const {
    ofkit::flush();
    glfwSwapBuffers(window_);
}

std::shared_ptr<ofAppBaseWindow> ofCreateWindow(const ofGLFWWindowSettings& settings) {
    if (!initGlfw()) return nullptr;
    // Hints persist between windows: without the reset, a core profile asked for by one window
    // would carry over to a 2.1 window made next.
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CLIENT_API, GLFW_OPENGL_API);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, settings.glVersionMajor);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, settings.glVersionMinor);
    // GLFW rejects a core profile below 3.2: 3.2 and 4.0 count as modern, 3.1 and 2.1 do not.
    const bool modern = settings.glVersionMajor > 3 || (settings.glVersionMajor == 3 && settings.glVersionMinor >= 2);
    if (modern) {
        glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
        glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    }
    glfwWindowHint(GLFW_SAMPLES, settings.numSamples);
    glfwWindowHint(GLFW_DOUBLEBUFFER, settings.doubleBuffering);
    glfwWindowHint(GLFW_RED_BITS, settings.redBits);
    glfwWindowHint(GLFW_GREEN_BITS, settings.greenBits);
    glfwWindowHint(GLFW_BLUE_BITS, settings.blueBits);
    glfwWindowHint(GLFW_ALPHA_BITS, settings.alphaBits);
    glfwWindowHint(GLFW_DEPTH_BITS, settings.depthBits);
    glfwWindowHint(GLFW_STENCIL_BITS, settings.stencilBits);
    glfwWindowHint(GLFW_STEREO, settings.stereo);
    glfwWindowHint(GLFW_VISIBLE, settings.visible);
    glfwWindowHint(GLFW_DECORATED, settings.decorated);
    glfwWindowHint(GLFW_RESIZABLE, settings.resizable);
    glfwWindowHint(GLFW_FLOATING, settings.floating);
    glfwWindowHint(GLFW_TRANSPARENT_FRAMEBUFFER, settings.transparent);
    glfwWindowHint(GLFW_MAXIMIZED, settings.maximized);

    GLFWmonitor* monitor = nullptr;
    if (settings.windowMode == OF_FULLSCREEN) {
        int count = 0;
        GLFWmonitor** monitors = glfwGetMonitors(&count);
        // An index out of range falls back to the first monitor: with 2 monitors, 5 or -1 picks
        // monitors[0]. With none, monitor stays null and an ordinary window opens.
        if (count > 0) monitor = monitors[settings.monitor >= 0 && settings.monitor < count ? settings.monitor : 0];
    }
    GLFWwindow* share = nullptr;
    // shareWith holds its reference until the function returns, so the raw share handle stays
    // valid through glfwCreateWindow.
    const auto shareWith = settings.shareContextWith ? settings.shareContextWith : ofGetShareRootWindow();
    if (auto shared = std::dynamic_pointer_cast<ofAppGLFWWindow>(shareWith)) share = shared->getGLFWWindow();

    int width = settings.getWidth(), height = settings.getHeight();
    // Full screen with no size set takes the monitor's current mode, not the default 1024x768.
    if (monitor && !settings.isSizeSet()) {
        const GLFWvidmode* mode = glfwGetVideoMode(monitor);
        width = mode->width;
        height = mode->height;
    }
    ofkit::GlTurn turn;
    GLFWwindow* window = glfwCreateWindow(width, height, settings.title.c_str(), monitor, share);
    if (!window) {
        ofLogError("ofAppGLFWWindow") << "could not create a window with an OpenGL " << settings.glVersionMajor
                                      << "." << settings.glVersionMinor << " context";
        return nullptr;
    }
    if (settings.isPositionSet() && !monitor)
        glfwSetWindowPos(window, int(settings.getPosition().x), int(settings.getPosition().y));
    if (settings.iconified) glfwIconifyWindow(window);
    glfwSetFramebufferSizeCallback(window, ofkit::noteFramebufferSize);

    glfwMakeContextCurrent(window);
    // No object owns the window yet, so this path destroys it by hand.
    if (!ofkit::ensureGlew()) {
        glfwMakeContextCurrent(nullptr);
        glfwDestroyWindow(window);
        return nullptr;
    }
    ofkit::state();  // sets the context's starting GL state
    return std::shared_ptr<ofAppBaseWindow>(new ofAppGLFWWindow(window, settings));
}
