#pragma once
// The front end's windows and its main-thread loop.
//
// A UiWindow is a GLFW window (through the kit, so it shares OpenGL objects with every other
// window: the first window made becomes the share root) with its own Dear ImGui context and
// renderer. Its input is queued and given to its own context's frames in order (InputQueue.h),
// whichever context is current. Each frame the window's `draw` runs inside a borderless
// full-window ImGui window.
//
// UiApp runs the loop on the main thread: wait for events or for the next due work, run the main
// queue's due work, give each key event to the key monitors, and build and show a frame of each
// visible window that needs one (FrameRequests.h), at most 60 a second. A window where nothing
// changes draws nothing, so an idle program takes next to no time.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/InputQueue.h"

struct GLFWwindow;
struct ImGuiContext;
class ofAppBaseWindow;

namespace ui {

class Context;
class Renderer;

struct WindowOptions {
    std::string id;     // the window's name in the control table ("main")
    std::string title;
    int width = 1280;
    int height = 800;
    bool visible = true;
    bool resizable = true;
    bool decorated = true;
    // Pixels per point: 0 takes the screen's content scale (GLFW's, from the desktop's
    // setting); a test may fix one.
    float contentScale = 0;
};

class UiWindow {
public:
    // Null, after a message in the log, when no window can be made (no display).
    static std::shared_ptr<UiWindow> create(const WindowOptions& options);
    ~UiWindow();
    UiWindow(const UiWindow&) = delete;
    UiWindow& operator=(const UiWindow&) = delete;

    const std::string& id() const { return id_; }
    GLFWwindow* glfw() const;
    std::shared_ptr<ofAppBaseWindow> kitWindow() const { return kit_; }
    ImGuiContext* imgui() const;
    // The window's size in points, and its pixels per point (the content scale).
    int width() const;
    int height() const;
    float contentScale() const;

    // The content, drawn every frame with the window's context current.
    std::function<void()> draw;
    // Files dropped on the window (absolute paths).
    std::function<void(const std::vector<std::string>&)> onDrop;
    // The user asked to close the window; return false to keep it open. Default: it closes.
    std::function<bool()> onCloseRequest;
    // The colour the frame is cleared to before the content (0..1 components).
    float clearColor[4] = {0.f, 0.f, 0.f, 1.f};

    // One frame: input state, NewFrame, draw, render, swap.
    void frame();
    // Whether the window has a frame to draw at the UI clock's `now`, and when its next one is due
    // (now when it has one, a large number when none is asked for).
    bool needsFrame(double now) const;
    double nextFrameDue() const;
    // Asks for the next `count` frames (input and outside changes take a few to settle), or for a
    // frame at the UI clock's `time`.
    void requestFrames(int count);
    void requestFrameAt(double time);
    // The window whose frame is being built (null between frames).
    static UiWindow* drawing();
    // Runs after every window's draw data has been rendered, with that window's context current
    // (ends the reads of shared pictures begun while the frame was built).
    static void addRenderedHook(std::function<void()> hook);
    // The last frame as RGBA pixels, row 0 at the top (empty when there is none).
    std::vector<unsigned char> readPixels(int* width, int* height);
    // Writes the last frame as a PNG file. False when it cannot.
    bool screenshot(const std::string& path);
    bool visible() const;
    void show();
    void hide();
    void setTitle(const std::string& title);
    // The least size the user can give the window, in points.
    void setMinimumSize(int width, int height);
    bool closeRequested() const;
    void requestClose();
    void makeCurrent() const;

private:
    UiWindow() = default;
    friend struct WindowCallbacks;
    std::string id_;
    std::shared_ptr<ofAppBaseWindow> kit_;
    std::unique_ptr<Context> context_;
    std::unique_ptr<Renderer> renderer_;
    double lastTime_ = 0;
    float fixedScale_ = 0;
    struct Metrics {
        float pointsX = 0, pointsY = 0;      // the size in points
        float framebufferScale = 1;          // framebuffer pixels per point
        float screenToPoints = 1;            // GLFW's screen coordinates (cursor, window size) to points
        int framebufferWidth = 0, framebufferHeight = 0;
    };
    Metrics metrics() const;
    // Keys, characters, buttons and focus changes, given to the frames in order.
    InputQueue input_;
    // The pointer where its last move was reported (GLFW's screen coordinates), once one was.
    std::optional<std::pair<double, double>> pointer_;
    bool closeRequested_ = false;
    int framesLeft_ = 0;    // frames asked for by input and outside changes
    double frameDueAt_ = 0; // a frame asked for at this time (a large number when none)
};

// Where a key was typed and what has the focus there.
struct KeyContext {
    std::string window;          // the window's id ("main", a preview window's "preview-...")
    bool textInputFocused = false;
    bool modalOpen = false;      // a dialog or popup is open in that window
};
// The window's focus state as its own ImGui context has it.
KeyContext keyContextOf(const std::string& windowId);

class UiApp {
public:
    static UiApp& shared();

    void add(const std::shared_ptr<UiWindow>& window);
    void remove(const std::shared_ptr<UiWindow>& window);
    std::vector<std::shared_ptr<UiWindow>> windows() const { return windows_; }
    std::shared_ptr<UiWindow> window(const std::string& id) const;

    // A key monitor sees every key press (GLFW key, modifiers) before the windows do; returning
    // true swallows the key.
    using KeyMonitor = std::function<bool(int key, int mods)>;
    [[nodiscard]] std::shared_ptr<void> addKeyMonitor(KeyMonitor monitor);
    // Gives the key to the monitors; `window` names the window it was typed in, which the
    // monitors read through keyWindow() while they run.
    bool dispatchKey(int key, int mods, const std::string& window = {});
    // The id of the window whose key the monitors are looking at (empty outside dispatchKey or
    // when the caller named none).
    const std::string& keyWindow() const { return keyWindow_; }

    // One turn of the loop without waiting: every visible window draws a frame.
    void turn();
    // Runs the loop until quit() or until every window closed, drawing only the frames something
    // asked for. Writes the control table to $VLR_UI_DUMP once a second when it is set
    // ($VLR_UI_DUMP_INTERVAL seconds apart when that is a positive number), whether or not a
    // frame was drawn since.
    void run();
    void quit() { quit_ = true; }
    bool quitting() const { return quit_; }

private:
    std::vector<std::shared_ptr<UiWindow>> windows_;
    std::vector<std::weak_ptr<KeyMonitor>> monitors_;
    std::string keyWindow_;
    bool quit_ = false;
};

}  // namespace ui
