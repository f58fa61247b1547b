#pragma once
// The front end's windows and its main-thread loop.
//
// A UiWindow is a GLFW window (through the kit, so it shares OpenGL objects with every other
// window: the first window made becomes the share root) with its own Dear ImGui context and
// renderer. Its input is queued and given to its own context's frames in order (InputQueue.h),
// whichever context is current. Each frame the window's `draw` runs inside a borderless
// full-window ImGui window. It keeps its own place on the desktop: its proportions, and full
// screen on a monitor (Monitors.h) and back, also when that monitor goes away.
//
// UiApp runs the loop on the main thread: wait for events or for the next due work, run the main
// queue's due work, give each key event to the key monitors, and build and show a frame of each
// visible window that needs one (FrameRequests.h), at most 60 a second. A window where nothing
// changes draws nothing, so an idle program takes next to no time.
//
// A frame does not wait for the rasterizer, which Mesa's software renderer shares between the
// window's and the engine's contexts: the window issues its frame in the driver's turn
// (platform/kit/GlTurn.h, asked for first: the engine hands it over at its next pass), flushes it
// behind a fence and gives the turn back, so the engine
// draws while the frame is rasterized. The frame is shown (swapped) once its fence has signalled:
// by the window's next frame, which waits for that outside the turn, or by the loop once drawn.
// A frame not shown yet is what readPixels reads; a window the loop lets go of drops it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/ControlTable.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/InputQueue.h"
#include "platform/ui/Monitors.h"
#include "platform/ui/Renderer.h"

struct GLFWwindow;
struct ImGuiContext;
typedef struct __GLsync* GLsync;
class ofAppBaseWindow;

namespace ui {

class Context;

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
    // Keys typed in the window carry Caps Lock and Num Lock among their modifiers (Keys.h).
    bool lockKeysAsModifiers = false;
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

    // One frame: input state, NewFrame, draw, render, handed to the rasterizer behind a fence and
    // shown by the next frame or by present(). The frame before is shown first, once drawn.
    void frame();
    // Shows the frame last rendered once the rasterizer has drawn it (its fence signalled, never
    // before): waiting for that outside the driver's turn with `wait`, else only when it is drawn
    // already. True when no frame is left to show.
    bool present(bool wait);
    // A frame rendered and not shown yet.
    bool rendering() const { return rendered_ != nullptr; }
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
    // The window of that OpenGL context (glContext()), null when none is open.
    static UiWindow* forContext(const void* glContext);
    // Shown on the desktop: visible and not minimised. Only such a window draws frames.
    bool showing() const;
    // A text field of the window takes the keyboard focus within `frames` frames from the last
    // one drawn (FieldFocus.h): meanwhile the window counts as typing into a field and holds its
    // keys and characters for it.
    void holdKeysForField(int frames);
    bool fieldFocusPending() const { return framesDrawn_ < keysHeldUntil_; }
    // Runs after every window's draw data has been rendered, with that window's context current
    // (ends the reads of shared pictures begun while the frame was built).
    static void addRenderedHook(std::function<void()> hook);
    // The last frame as RGBA pixels, row 0 at the top (empty when there is none).
    std::vector<unsigned char> readPixels(int* width, int* height);
    // Writes the last frame as a PNG file. False when it cannot.
    bool screenshot(const std::string& path);
    // The layers' pictures kept for the next frame (ui::draw::Layer).
    int keptLayers() const;
    // What the last frame drew afresh: the whole window or only where it changed (Renderer.h).
    Renderer::Drawn lastDrawn() const;
    // The next frame (or reading of the last) is drawn whole.
    void forgetFrame();
    bool visible() const;
    void show();
    void hide();
    void setTitle(const std::string& title);
    // The least size the user can give the window, in points.
    void setMinimumSize(int width, int height);
    bool closeRequested() const;
    void requestClose();
    void makeCurrent() const;
    // Raises the window and gives it the keyboard.
    void focus();
    // Whether a Shift key is held down while the window has the keyboard.
    bool shiftHeld() const;
    // The window's OpenGL context, as currentGlContext() names it.
    const void* glContext() const;

    // ---- Its place on the desktop, in screen coordinates (Monitors.h)
    // Where its content area stands and its size.
    ScreenRect screenRect() const;
    void moveTo(int x, int y);
    // The least size the user can give it.
    void setMinimumFrameSize(int width, int height);
    // The monitor its centre stands on; none when it stands on none.
    std::optional<Monitor> monitor() const;
    // The user resizes it only at these proportions (width / height); 0 or a ratio that is not a
    // finite positive number lets them free. The ratio is kept as ratioOf gives it (Monitors.h).
    void keepAspect(double aspect);
    // Its height follows the proportions, its width and top edge staying; nothing while it is
    // full screen.
    void resizeToAspect(double aspect);

    // ---- Full screen
    // Covers the monitor (from windowed, or from full screen on another one; nothing when the
    // monitor is gone). The window moves onto the monitor first, as window managers make a
    // window full screen where it stands. Its windowed frame is kept for exitFullScreen.
    void enterFullScreen(const Monitor& monitor);
    // Windowed again at the frame it had before full screen.
    void exitFullScreen();
    bool fullScreen() const { return fullScreenOn_ != nullptr; }
    // The handle of the monitor it covers (null when windowed).
    const void* fullScreenMonitor() const { return fullScreenOn_; }

private:
    UiWindow() = default;
    friend struct WindowCallbacks;
    friend struct MonitorEvents;
    // Every window made and not destroyed yet (a monitor's going away reaches them).
    static std::vector<UiWindow*>& living();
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
    // Whether the rasterizer has drawn the frame last rendered (true when there is none); with
    // `wait`, waits for it outside the driver's turn.
    bool drawn(bool wait);
    // Shows the frame drawn (after drawn()), in the driver's turn with the window's context current.
    void showDrawn();
    // Drops the frame rendered and not shown, with its fence (the loop lets go of the window).
    void discardRendered();
    friend class UiApp;
    // Keys, characters, buttons and focus changes, given to the frames in order.
    InputQueue input_;
    // Where the pointer's last motion event put it (screen coordinates): a button's event takes
    // its place from it, since the X server's pointer may have moved on by the time GLFW reads it.
    std::optional<std::pair<double, double>> pointer_;
    bool closeRequested_ = false;
    // Full screen: the monitor covered, and the windowed frame to come back to.
    const void* fullScreenOn_ = nullptr;
    ScreenRect windowed_;
    // Its monitor went away while it covered it: windowed again where it stood, or centred on
    // the primary monitor when that place is on no monitor any more.
    void monitorGone(const void* monitor);
    // The ImGui windows under a cover in the last frame, and the covers of the frame being built
    // (ImGuiWindow pointers, root windows).
    std::vector<const void*> covered_, covers_;
    friend void coverBelow();
    friend bool underCover();
    // After the frame's Render: which windows its covers lie over.
    void findCovered();
    GLsync rendered_ = nullptr;  // signals once the rasterizer has drawn the frame not shown yet
    int framesLeft_ = 0;    // frames asked for by input and outside changes
    // Frames built so far, and the frame up to which a text field's focus is pending.
    long framesDrawn_ = 0, keysHeldUntil_ = 0;
    // Keys that came behind input not given to a frame yet go to the key monitors once the frames
    // before have taken that input (at the start of a frame).
    void decideKeys();
    double frameDueAt_ = 0; // a frame asked for at this time (a large number when none)
};

// The OpenGL context current on this thread (a window's, or the engine's), null when none is:
// tells the windows' contexts apart.
const void* currentGlContext();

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

    // A key monitor sees every key press (key code and modifier bits, Keys.h) before the windows
    // do; returning true swallows the key.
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
    friend class UiWindow;
    // A window showed its frame before building the next one: the control table is copied for a
    // write due, when no window has a frame in flight now.
    void frameShown();
    std::vector<std::shared_ptr<UiWindow>> windows_;
    std::vector<std::weak_ptr<KeyMonitor>> monitors_;
    // The control table's write waits for a moment when every frame it counts is on screen.
    bool tableDue_ = false;
    std::optional<ControlTable::Copy> tableShown_;
    std::string keyWindow_;
    bool quit_ = false;
};

}  // namespace ui
