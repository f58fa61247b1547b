#include "platform/ui/Window.h"

#include "platform/kit/ofGLRenderer.h"  // GLEW before GLFW

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_internal.h>
#include <stb_image_write.h>

#include <algorithm>
#include <utility>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/kit/GlTurn.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/kit/ofLog.h"
#include "platform/ui/BufferAge.h"
#include "platform/ui/Context.h"
#include "platform/ui/FieldFocus.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/FrameRequests.h"
#include "platform/ui/Keys.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Renderer.h"

// GLFW's X11 access (declared here: its glfw3native.h also wants the XRandR headers): the
// window's X11 id.
extern "C" unsigned long glfwGetX11Window(GLFWwindow* window);

namespace ui {

namespace {

constexpr const char* Module = "UiWindow";
// Frames drawn after input or an outside change: Dear ImGui settles sizes, popups and hovers over
// a frame or two.
constexpr int SettleFrames = 3;
constexpr double NoFrame = 1e300;
// While a text field takes typing, its caret blinks: a frame this often.
constexpr double CaretFrameSeconds = 0.1;

UiWindow* drawingWindow = nullptr;

// The key codes and modifier bits key monitors see are GLFW's.
static_assert(key::Space == GLFW_KEY_SPACE && key::Comma == GLFW_KEY_COMMA && key::Minus == GLFW_KEY_MINUS &&
              key::Period == GLFW_KEY_PERIOD && key::Digit0 == GLFW_KEY_0 && key::Digit9 == GLFW_KEY_9);
static_assert(key::A == GLFW_KEY_A && key::C == GLFW_KEY_C && key::N == GLFW_KEY_N && key::O == GLFW_KEY_O &&
              key::Q == GLFW_KEY_Q && key::S == GLFW_KEY_S && key::V == GLFW_KEY_V && key::W == GLFW_KEY_W &&
              key::Z == GLFW_KEY_Z);
static_assert(key::Escape == GLFW_KEY_ESCAPE && key::Enter == GLFW_KEY_ENTER && key::Tab == GLFW_KEY_TAB &&
              key::Backspace == GLFW_KEY_BACKSPACE && key::Delete == GLFW_KEY_DELETE && key::Right == GLFW_KEY_RIGHT &&
              key::Left == GLFW_KEY_LEFT && key::Down == GLFW_KEY_DOWN && key::Up == GLFW_KEY_UP);
static_assert(key::F10 == GLFW_KEY_F10 && key::F11 == GLFW_KEY_F11 && key::Keypad0 == GLFW_KEY_KP_0 &&
              key::Keypad9 == GLFW_KEY_KP_9 && key::KeypadDecimal == GLFW_KEY_KP_DECIMAL &&
              key::KeypadSubtract == GLFW_KEY_KP_SUBTRACT && key::LeftShift == GLFW_KEY_LEFT_SHIFT &&
              key::RightShift == GLFW_KEY_RIGHT_SHIFT);
static_assert(modifier::Shift == GLFW_MOD_SHIFT && modifier::Control == GLFW_MOD_CONTROL &&
              modifier::Alt == GLFW_MOD_ALT && modifier::Super == GLFW_MOD_SUPER &&
              modifier::CapsLock == GLFW_MOD_CAPS_LOCK && modifier::NumLock == GLFW_MOD_NUM_LOCK);

UiWindow* owner(GLFWwindow* window) { return static_cast<UiWindow*>(glfwGetWindowUserPointer(window)); }

// GLFW keys for Dear ImGui's navigation and editing keys.
const std::pair<ImGuiKey, int> KeyMap[] = {
    {ImGuiKey_Tab, GLFW_KEY_TAB},         {ImGuiKey_LeftArrow, GLFW_KEY_LEFT},   {ImGuiKey_RightArrow, GLFW_KEY_RIGHT},
    {ImGuiKey_UpArrow, GLFW_KEY_UP},      {ImGuiKey_DownArrow, GLFW_KEY_DOWN},   {ImGuiKey_PageUp, GLFW_KEY_PAGE_UP},
    {ImGuiKey_PageDown, GLFW_KEY_PAGE_DOWN}, {ImGuiKey_Home, GLFW_KEY_HOME},     {ImGuiKey_End, GLFW_KEY_END},
    {ImGuiKey_Insert, GLFW_KEY_INSERT},   {ImGuiKey_Delete, GLFW_KEY_DELETE},    {ImGuiKey_Backspace, GLFW_KEY_BACKSPACE},
    {ImGuiKey_Space, GLFW_KEY_SPACE},     {ImGuiKey_Enter, GLFW_KEY_ENTER},      {ImGuiKey_Escape, GLFW_KEY_ESCAPE},
    {ImGuiKey_KeyPadEnter, GLFW_KEY_KP_ENTER}, {ImGuiKey_A, GLFW_KEY_A},         {ImGuiKey_C, GLFW_KEY_C},
    {ImGuiKey_V, GLFW_KEY_V},             {ImGuiKey_X, GLFW_KEY_X},              {ImGuiKey_Y, GLFW_KEY_Y},
    {ImGuiKey_Z, GLFW_KEY_Z},
};

// The key of the other side for a modifier's key (left and right); the key itself otherwise.
int otherSide(int key) {
    static constexpr std::pair<int, int> Sides[] = {{GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL},
                                                    {GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT},
                                                    {GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT},
                                                    {GLFW_KEY_LEFT_SUPER, GLFW_KEY_RIGHT_SUPER}};
    for (const auto& [left, right] : Sides) {
        if (key == left) return right;
        if (key == right) return left;
    }
    return key;
}

const char* clipboardText(void* user) { return glfwGetClipboardString(static_cast<GLFWwindow*>(user)); }
void setClipboardText(void* user, const char* text) { glfwSetClipboardString(static_cast<GLFWwindow*>(user), text); }

}  // namespace

// GLFW's callbacks, each routed to the window's own context.
struct WindowCallbacks {
    static void mouseButton(GLFWwindow* w, int button, int action, int mods) {
        UiWindow* window = owner(w);
        if (!window || button < 0 || button >= 5 || action == GLFW_REPEAT) return;
        window->requestFrames(SettleFrames);
        double x = 0, y = 0;
        if (window->pointer_)
            std::tie(x, y) = *window->pointer_;
        else
            glfwGetCursorPos(w, &x, &y);
        const float toPoints = window->metrics().screenToPoints;
        window->input_.button(button, action == GLFW_PRESS, mods, float(x) * toPoints, float(y) * toPoints);
    }
    static void scroll(GLFWwindow* w, double dx, double dy) {
        UiWindow* window = owner(w);
        if (!window) return;
        window->requestFrames(SettleFrames);
        Context::Scope scope(*window->context_);
        ImGui::GetIO().MouseWheelH += float(dx);
        ImGui::GetIO().MouseWheel += float(dy);
    }
    static void key(GLFWwindow* w, int key, int, int action, int mods) {
        UiWindow* window = owner(w);
        if (!window || key < 0 || key >= 512) return;
        window->requestFrames(SettleFrames);
        if (action == GLFW_REPEAT) return;  // Dear ImGui repeats a held key itself
        const bool down = action == GLFW_PRESS;
        const int held = InputQueue::modifiersAfter(key, down, mods, glfwGetKey(w, otherSide(key)) == GLFW_PRESS);
        // A key behind input that no frame has taken yet (a click that may give a field the
        // focus) goes to the monitors once the frames have taken what came before it.
        if (down && window->input_.decidesLater()) {
            window->input_.key(key, down, held, false);
            return;
        }
        if (down && UiApp::shared().dispatchKey(key, held, window->id())) {
            window->input_.dropCharactersOfTakenKey();
            return;
        }
        window->input_.key(key, down, held);
    }
    static void character(GLFWwindow* w, unsigned int c) {
        UiWindow* window = owner(w);
        if (!window) return;
        window->requestFrames(SettleFrames);
        window->input_.character(c);
    }
    // A window that gains the focus takes the modifiers held then; one that loses it holds none
    // (GLFW releases its keys and buttons).
    static void focus(GLFWwindow* w, int focused) {
        UiWindow* window = owner(w);
        if (!window) return;
        window->requestFrames(SettleFrames);
        window->input_.focus(focused != 0, focused ? InputQueue::modifiersHeldNow(glfwGetX11Window(w)) : 0);
    }
    static void drop(GLFWwindow* w, int count, const char** paths) {
        UiWindow* window = owner(w);
        if (window) window->requestFrames(SettleFrames);
        if (!window || !window->onDrop) return;
        std::vector<std::string> files(paths, paths + count);
        window->onDrop(files);
    }
    // The pointer moved or crossed the window's edge, the window was resized, uncovered or
    // rescaled: what it shows may change.
    static void changed(GLFWwindow* w) {
        if (UiWindow* window = owner(w)) window->requestFrames(SettleFrames);
    }
    static void cursor(GLFWwindow* w, double x, double y) {
        if (UiWindow* window = owner(w)) window->pointer_ = std::make_pair(x, y);
        changed(w);
    }
    static void cursorEnter(GLFWwindow* w, int) { changed(w); }
    static void resized(GLFWwindow* w, int width, int height) {
        ofkit::noteFramebufferSize(w, width, height);  // the kit's own callback, replaced here
        changed(w);
    }
    static void rescaled(GLFWwindow* w, float, float) { changed(w); }
    static void iconified(GLFWwindow* w, int) { changed(w); }
    static void close(GLFWwindow* w) {
        UiWindow* window = owner(w);
        if (!window) return;
        const bool closes = !window->onCloseRequest || window->onCloseRequest();
        glfwSetWindowShouldClose(w, GLFW_FALSE);
        if (closes) window->closeRequested_ = true;
    }
};

std::shared_ptr<UiWindow> UiWindow::create(const WindowOptions& options) {
    ofGLFWWindowSettings settings;
    settings.title = options.title;
    settings.setSize(options.width, options.height);
    settings.setGLVersion(3, 2);
    settings.numSamples = 0;
    // The interface draws without depth testing: no depth buffer beside the window's colours.
    settings.depthBits = 0;
    settings.visible = options.visible;
    settings.resizable = options.resizable;
    settings.decorated = options.decorated;
    ofkit::GlTurn turn;
    GLFWwindow* previous = ofkit::glfwReady() ? glfwGetCurrentContext() : nullptr;
    auto kit = ofCreateWindow(settings);
    if (!kit) {
        ofLogError(Module) << "could not open the window \"" << options.id << "\"";
        return nullptr;
    }
    // The first window of the front end is the root of the share group.
    if (!ofGetShareRootWindow()) ofSetShareRootWindow(kit);
    std::shared_ptr<UiWindow> window(new UiWindow());
    window->id_ = options.id;
    window->kit_ = kit;
    window->context_ = std::make_unique<Context>();
    window->renderer_ = std::make_unique<Renderer>();
    window->lastTime_ = UiClock::now();
    window->fixedScale_ = options.contentScale > 0 ? options.contentScale : 0;
    GLFWwindow* w = window->glfw();
    {
        // Where screen coordinates are pixels (X11), a window of so many points needs content
        // scale times as many pixels.
        int sw = 0, sh = 0, fw = 0, fh = 0;
        glfwGetWindowSize(w, &sw, &sh);
        glfwGetFramebufferSize(w, &fw, &fh);
        const float scale = window->contentScale();
        if (scale != 1.f && fw == sw && fh == sh)
            glfwSetWindowSize(w, int(std::lround(options.width * scale)), int(std::lround(options.height * scale)));
    }
    // A full-screen window stays shown when the focus goes to another window (GLFW would minimise
    // it): an output on a projector never goes away by itself.
    glfwSetWindowAttrib(w, GLFW_AUTO_ICONIFY, GLFW_FALSE);
    if (options.lockKeysAsModifiers) glfwSetInputMode(w, GLFW_LOCK_KEY_MODS, GLFW_TRUE);
    glfwSetWindowUserPointer(w, window.get());
    glfwSetMouseButtonCallback(w, WindowCallbacks::mouseButton);
    glfwSetScrollCallback(w, WindowCallbacks::scroll);
    glfwSetKeyCallback(w, WindowCallbacks::key);
    glfwSetCharCallback(w, WindowCallbacks::character);
    glfwSetWindowFocusCallback(w, WindowCallbacks::focus);
    glfwSetDropCallback(w, WindowCallbacks::drop);
    glfwSetWindowCloseCallback(w, WindowCallbacks::close);
    glfwSetCursorPosCallback(w, WindowCallbacks::cursor);
    glfwSetCursorEnterCallback(w, WindowCallbacks::cursorEnter);
    glfwSetFramebufferSizeCallback(w, WindowCallbacks::resized);
    glfwSetWindowRefreshCallback(w, WindowCallbacks::changed);
    glfwSetWindowContentScaleCallback(w, WindowCallbacks::rescaled);
    glfwSetWindowIconifyCallback(w, WindowCallbacks::iconified);
    window->requestFrames(SettleFrames);
    glfwSwapInterval(0);  // the loop paces itself
    {
        Context::Scope scope(*window->context_);
        ImGuiIO& io = ImGui::GetIO();
        for (const auto& [imguiKey, glfwKey] : KeyMap) io.KeyMap[imguiKey] = glfwKey;
        io.ClipboardUserData = w;
        io.GetClipboardTextFn = clipboardText;
        io.SetClipboardTextFn = setClipboardText;
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    }
    if (previous && previous != w) glfwMakeContextCurrent(previous);
    living().push_back(window.get());
    return window;
}

UiWindow::~UiWindow() {
    std::erase(living(), this);
    ControlTable::shared().removeWindow(id_);
    if (!kit_) return;
    ofkit::GlTurn turn;
    GLFWwindow* w = glfw();
    GLFWwindow* previous = glfwGetCurrentContext();
    glfwMakeContextCurrent(w);
    if (rendered_) glDeleteSync(std::exchange(rendered_, nullptr));
    renderer_.reset();
    if (living().empty()) Renderer::releaseShared();
    glfwMakeContextCurrent(previous == w ? nullptr : previous);
    glfwSetWindowUserPointer(w, nullptr);
    if (ofGetShareRootWindow() == kit_) ofSetShareRootWindow(nullptr);
}

std::vector<UiWindow*>& UiWindow::living() {
    static std::vector<UiWindow*> windows;
    return windows;
}

GLFWwindow* UiWindow::glfw() const { return std::static_pointer_cast<ofAppGLFWWindow>(kit_)->getGLFWWindow(); }
ImGuiContext* UiWindow::imgui() const { return context_->imgui(); }
int UiWindow::width() const { return int(std::lround(metrics().pointsX)); }
int UiWindow::height() const { return int(std::lround(metrics().pointsY)); }

float UiWindow::contentScale() const {
    if (fixedScale_ > 0) return fixedScale_;
    float sx = 1, sy = 1;
    glfwGetWindowContentScale(glfw(), &sx, &sy);
    return sx > 0 && std::isfinite(sx) ? sx : 1.f;
}

UiWindow::Metrics UiWindow::metrics() const {
    Metrics m;
    int sw = 0, sh = 0;
    glfwGetWindowSize(glfw(), &sw, &sh);
    glfwGetFramebufferSize(glfw(), &m.framebufferWidth, &m.framebufferHeight);
    if (sw <= 0 || sh <= 0) return m;
    const float ratio = float(m.framebufferWidth) / float(sw);
    if (ratio > 1.01f) {
        // Screen coordinates are points already; the framebuffer is denser.
        m.framebufferScale = ratio;
        m.screenToPoints = 1;
    } else {
        // Screen coordinates are pixels: points are content-scale pixels.
        m.framebufferScale = contentScale();
        m.screenToPoints = 1.f / m.framebufferScale;
    }
    m.pointsX = float(sw) * m.screenToPoints;
    m.pointsY = float(sh) * m.screenToPoints;
    return m;
}
bool UiWindow::visible() const { return glfwGetWindowAttrib(glfw(), GLFW_VISIBLE) != 0; }
bool UiWindow::showing() const { return visible() && glfwGetWindowAttrib(glfw(), GLFW_ICONIFIED) == 0; }

UiWindow* UiWindow::forContext(const void* glContext) {
    for (UiWindow* window : living())
        if (window->glContext() == glContext) return window;
    return nullptr;
}
void UiWindow::show() {
    glfwShowWindow(glfw());
    requestFrames(SettleFrames);
}

bool UiWindow::needsFrame(double now) const { return framesLeft_ > 0 || frameDueAt_ <= now; }
double UiWindow::nextFrameDue() const { return framesLeft_ > 0 ? 0.0 : frameDueAt_; }
void UiWindow::requestFrames(int count) { framesLeft_ = std::max(framesLeft_, count); }
void UiWindow::requestFrameAt(double time) { frameDueAt_ = std::min(frameDueAt_, time); }
UiWindow* UiWindow::drawing() { return drawingWindow; }

void UiWindow::holdKeysForField(int frames) {
    keysHeldUntil_ = framesDrawn_ + frames;
    requestFrames(SettleFrames);
}

void UiWindow::decideKeys() {
    const std::string window = id_;
    input_.decide([&](int key, int mods) { return UiApp::shared().dispatchKey(key, mods, window); });
}

// The window that asks: the one drawing now, else the one whose key the monitors are handling.
void FieldFocus::request() {
    requested_ = true;
    UiWindow* window = drawingWindow;
    std::shared_ptr<UiWindow> keyed;
    if (!window && (keyed = UiApp::shared().window(UiApp::shared().keyWindow()))) window = keyed.get();
    // The field comes in the next frame or the one after.
    if (window) window->holdKeysForField(3);
}

void FieldFocus::apply() {
    if (!std::exchange(requested_, false)) return;
    ImGui::SetKeyboardFocusHere();
    // Dear ImGui gives the focus in the next frame; the keys go to the frame after it.
    if (drawingWindow) drawingWindow->holdKeysForField(1);
}

void requestFrame() {
    if (UiWindow* window = UiWindow::drawing()) return window->requestFrameAt(UiClock::now());
    for (const auto& window : UiApp::shared().windows()) window->requestFrames(SettleFrames);
}

void noteMoving() {
    if (UiWindow::drawing()) ControlTable::shared().noteMoving();
}

void requestFrameAfter(double seconds) {
    const double at = UiClock::now() + std::max(0.0, seconds);
    if (UiWindow* window = UiWindow::drawing()) return window->requestFrameAt(at);
    for (const auto& window : UiApp::shared().windows()) window->requestFrameAt(at);
}

void requestAnimationFrame(double seconds) {
    if (UiWindow::drawing() && underCover()) return;
    requestFrameAfter(seconds);
}

void coverBelow() {
    UiWindow* window = UiWindow::drawing();
    if (window && ImGui::GetCurrentContext() && ImGui::GetCurrentWindowRead())
        window->covers_.push_back(ImGui::GetCurrentWindowRead()->RootWindow);
}

bool underCover() {
    const UiWindow* window = UiWindow::drawing();
    if (!window || !ImGui::GetCurrentContext() || !ImGui::GetCurrentWindowRead()) return false;
    const void* root = ImGui::GetCurrentWindowRead()->RootWindow;
    return std::find(window->covered_.begin(), window->covered_.end(), root) != window->covered_.end();
}

void UiWindow::findCovered() {
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (ImGuiWindow* modal = ImGui::GetTopMostPopupModal()) covers_.push_back(modal->RootWindow);
    // The lowest cover in the display's order: every root window beneath it is covered.
    int lowest = -1;
    for (const void* cover : covers_) {
        const int index = ImGui::FindWindowDisplayIndex(static_cast<ImGuiWindow*>(const_cast<void*>(cover)));
        if (index >= 0) lowest = lowest < 0 ? index : std::min(lowest, index);
    }
    std::vector<const void*> covered;
    for (int i = 0; i < lowest; ++i) {
        ImGuiWindow* window = g.Windows[i];
        if (window->RootWindow == window && window->Active) covered.push_back(window);
    }
    covers_.clear();
    // What comes out from under a cover moves again from the next frame on.
    for (const void* was : covered_)
        if (std::find(covered.begin(), covered.end(), was) == covered.end()) {
            requestFrames(1);
            break;
        }
    covered_ = std::move(covered);
}
void UiWindow::hide() { glfwHideWindow(glfw()); }
void UiWindow::setTitle(const std::string& title) { glfwSetWindowTitle(glfw(), title.c_str()); }
void UiWindow::setMinimumSize(int width, int height) {
    const float toScreen = 1.f / metrics().screenToPoints;
    glfwSetWindowSizeLimits(glfw(), int(std::lround(width * toScreen)), int(std::lround(height * toScreen)),
                            GLFW_DONT_CARE, GLFW_DONT_CARE);
}
bool UiWindow::closeRequested() const { return closeRequested_; }
void UiWindow::requestClose() { closeRequested_ = true; }
void UiWindow::makeCurrent() const { glfwMakeContextCurrent(glfw()); }
void UiWindow::focus() { glfwFocusWindow(glfw()); }
bool UiWindow::shiftHeld() const {
    return glfwGetKey(glfw(), GLFW_KEY_LEFT_SHIFT) == GLFW_PRESS || glfwGetKey(glfw(), GLFW_KEY_RIGHT_SHIFT) == GLFW_PRESS;
}
const void* UiWindow::glContext() const { return glfw(); }
const void* currentGlContext() { return glfwGetCurrentContext(); }

namespace {
std::vector<std::function<void()>>& renderedHooks() {
    static std::vector<std::function<void()>> hooks;
    return hooks;
}
}  // namespace

void UiWindow::addRenderedHook(std::function<void()> hook) { renderedHooks().push_back(std::move(hook)); }

void UiWindow::frame() {
    // Keys that waited behind input the frames before have taken go to the monitors first, as
    // they would have as they came. One may close this window: it draws no more then.
    decideKeys();
    if (closeRequested_) return;
    // A frame before still in flight: this one is built while the rasterizer still draws it, and
    // it is shown (once drawn, waited for outside the driver's turn) before this one is drawn.
    // When the control table is due to be copied, the frame before is shown first: the copy is of
    // the frames on screen, taken before this one changes the table.
    const bool buildFirst = rendering() && !UiApp::shared().tableDue_;
    if (!buildFirst) drawn(true);
    // The engine hands the turn over at its next pass or queued task.
    std::optional<ofkit::GlTurn> turn;
    turn.emplace(ofkit::GlTurn::First{});
    if (framesLeft_ > 0) --framesLeft_;
    frameDueAt_ = NoFrame;
    GLFWwindow* w = glfw();
    glfwMakeContextCurrent(w);
    const auto showBefore = [&] {
        showDrawn();
        UiApp::shared().frameShown();
    };
    if (!buildFirst) showBefore();
    Context::Scope scope(*context_);
    ImGuiIO& io = ImGui::GetIO();
    const Metrics m = metrics();
    const int fbWidth = m.framebufferWidth, fbHeight = m.framebufferHeight;
    const int width = int(std::lround(m.pointsX)), height = int(std::lround(m.pointsY));
    io.DisplaySize = ImVec2(m.pointsX, m.pointsY);
    io.DisplayFramebufferScale = ImVec2(m.framebufferScale, m.framebufferScale);
    // This frame's share of the input; a click is seen where it was made.
    const InputQueue::Fed fed = input_.feed(io, fieldFocusPending());
    ++framesDrawn_;
    double mx = 0, my = 0;
    glfwGetCursorPos(w, &mx, &my);
    const bool hovered = glfwGetWindowAttrib(w, GLFW_HOVERED) != 0;
    io.MousePos = fed.clicked                         ? ImVec2(fed.x, fed.y)
                  : hovered || ImGui::IsAnyMouseDown() ? ImVec2(float(mx) * m.screenToPoints, float(my) * m.screenToPoints)
                                                       : ImVec2(-FLT_MAX, -FLT_MAX);
    // Text is baked for the densest screen a window shows on.
    FontAtlas::shared().requireScale(m.framebufferScale);
    prepareFrame(lastTime_);
    // A rebuilt atlas has lost its texture's name: give it back (uploading the new pixels) before
    // the frame's draw lists record it, or the frame would draw its text and fills untextured.
    Renderer::syncFontTexture();

    ControlTable::shared().beginFrame(id_, width, height, visible(), glfwGetX11Window(w));
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 0, 0));
    ImGui::Begin(("##content-" + id_).c_str(), nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleColor();
    drawingWindow = this;
    if (draw) draw();
    ImGui::End();
    ImGui::Render();
    findCovered();
    if (io.WantTextInput) requestFrameAfter(CaretFrameSeconds);
    drawingWindow = nullptr;
    ControlTable::shared().endFrame();

    // Input still queued, or a field's focus on its way, has frames to come.
    if (!input_.empty() || fieldFocusPending()) requestFrames(SettleFrames);
    if (buildFirst) {
        turn.reset();
        drawn(true);
        turn.emplace(ofkit::GlTurn::First{});
        glfwMakeContextCurrent(w);
        showBefore();
    }
    // Resized since the frame was built: its frame buffer is a new one, whose pixels are not kept.
    int nowWidth = 0, nowHeight = 0;
    glfwGetFramebufferSize(w, &nowWidth, &nowHeight);
    if (nowWidth != fbWidth || nowHeight != fbHeight) renderer_->forgetFrame();
    renderer_->render(ImGui::GetDrawData(), fbWidth, fbHeight, clearColor, backBufferAge(w));
    for (const auto& hook : renderedHooks()) hook();
    // Shown once drawn: the rasterizer may have the engine's passes queued before this frame.
    rendered_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
}

bool UiWindow::present(bool wait) {
    if (!drawn(wait)) return false;
    if (!rendered_) return true;
    ofkit::GlTurn turn{ofkit::GlTurn::First{}};
    glfwMakeContextCurrent(glfw());
    showDrawn();
    return true;
}

void UiWindow::showDrawn() {
    if (!rendered_) return;
    glDeleteSync(std::exchange(rendered_, nullptr));
    glfwSwapBuffers(glfw());
}

bool UiWindow::drawn(bool wait) {
    if (!rendered_) return true;
    if (glfwGetCurrentContext() != glfw()) {
        ofkit::GlTurn turn{ofkit::GlTurn::First{}};
        glfwMakeContextCurrent(glfw());
    }
    // Outside the driver's turn (given up for the wait when this thread holds it): reading a fence
    // issues nothing, and the engine draws meanwhile.
    ofkit::GlTurn::Released outside;
    return glClientWaitSync(rendered_, 0, wait ? GL_TIMEOUT_IGNORED : 0) != GL_TIMEOUT_EXPIRED;
}

void UiWindow::discardRendered() {
    if (!rendered_) return;
    ofkit::GlTurn turn;
    GLFWwindow* previous = glfwGetCurrentContext();
    glfwMakeContextCurrent(glfw());
    glDeleteSync(std::exchange(rendered_, nullptr));
    if (previous && previous != glfw()) glfwMakeContextCurrent(previous);
}

std::vector<unsigned char> UiWindow::readPixels(int* width, int* height) {
    drawn(true);
    ofkit::GlTurn turn;
    GLFWwindow* w = glfw();
    glfwMakeContextCurrent(w);
    int fbWidth = 0, fbHeight = 0;
    glfwGetFramebufferSize(w, &fbWidth, &fbHeight);
    *width = fbWidth;
    *height = fbHeight;
    if (fbWidth <= 0 || fbHeight <= 0) return {};
    // A frame not shown yet is still in the back buffer, as drawn: read once the rasterizer has
    // drawn it. A shown one is gone from there: the last draw data is drawn again (the renderer's
    // kept picture, unchanged) and read.
    if (!rendered_) {
        Context::Scope scope(*context_);
        renderer_->render(ImGui::GetDrawData(), fbWidth, fbHeight, clearColor, backBufferAge(w));
    }
    std::vector<unsigned char> pixels(size_t(fbWidth) * size_t(fbHeight) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, fbWidth, fbHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Rows come bottom-up; the picture is top-down and opaque.
    std::vector<unsigned char> flipped(pixels.size());
    const size_t row = size_t(fbWidth) * 4;
    for (int y = 0; y < fbHeight; ++y)
        std::copy_n(&pixels[size_t(fbHeight - 1 - y) * row], row, &flipped[size_t(y) * row]);
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    return flipped;
}

int UiWindow::keptLayers() const { return renderer_ ? renderer_->keptLayers() : 0; }
Renderer::Drawn UiWindow::lastDrawn() const { return renderer_ ? renderer_->lastDrawn() : Renderer::Drawn{}; }
void UiWindow::forgetFrame() {
    if (renderer_) renderer_->forgetFrame();
}

bool UiWindow::screenshot(const std::string& path) {
    int width = 0, height = 0;
    const std::vector<unsigned char> pixels = readPixels(&width, &height);
    if (pixels.empty()) return false;
    return stbi_write_png(path.c_str(), width, height, 4, pixels.data(), width * 4) != 0;
}

namespace {

// Seconds between two writes of $VLR_UI_DUMP: $VLR_UI_DUMP_INTERVAL when it is a positive number,
// else one.
double dumpIntervalFromEnvironment() {
    const char* text = std::getenv("VLR_UI_DUMP_INTERVAL");
    if (!text || !*text) return 1.0;
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    return *end == '\0' && std::isfinite(seconds) && seconds > 0 ? seconds : 1.0;
}

}  // namespace

UiApp& UiApp::shared() {
    static UiApp app;
    return app;
}

void UiApp::add(const std::shared_ptr<UiWindow>& window) {
    if (window && std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
}

void UiApp::remove(const std::shared_ptr<UiWindow>& window) {
    // A window the loop lets go of shows nothing more: its frame in flight is dropped.
    if (window) window->discardRendered();
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

std::shared_ptr<UiWindow> UiApp::window(const std::string& id) const {
    for (const auto& window : windows_)
        if (window->id() == id) return window;
    return nullptr;
}

std::shared_ptr<void> UiApp::addKeyMonitor(KeyMonitor monitor) {
    auto held = std::make_shared<KeyMonitor>(std::move(monitor));
    monitors_.push_back(held);
    return held;
}

bool UiApp::dispatchKey(int key, int mods, const std::string& window) {
    monitors_.erase(std::remove_if(monitors_.begin(), monitors_.end(), [](const auto& m) { return m.expired(); }),
                    monitors_.end());
    auto monitors = monitors_;
    const std::string previous = std::exchange(keyWindow_, window);
    bool consumed = false;
    for (const auto& weak : monitors)
        if (auto monitor = weak.lock())
            if ((consumed = (*monitor)(key, mods))) break;
    keyWindow_ = previous;
    return consumed;
}

void UiApp::frameShown() {
    if (!tableDue_) return;
    for (const auto& window : windows_)
        if (window->rendering()) return;
    tableShown_ = ControlTable::shared().copy();
    tableDue_ = false;
}

void UiApp::turn() {
    MainQueue::shared().bindToCurrentThread();
    glfwPollEvents();
    MainQueue::shared().runDue();
    auto windows = windows_;
    for (const auto& window : windows) {
        if (window->closeRequested()) {
            remove(window);
            continue;
        }
        if (window->showing()) {
            window->frame();
            window->present(true);
        }
    }
}

void UiApp::run() {
    constexpr double Period = 1.0 / 60.0;
    // The longest the loop sleeps without anything due (a bound, not a beat).
    constexpr double LongestWait = 1.0;
    // How often the loop looks whether the rasterizer has drawn a frame it rendered.
    constexpr double PresentPoll = 0.002;
    const char* dump = std::getenv("VLR_UI_DUMP");
    const bool dumping = dump && *dump;
    const double dumpInterval = dumpIntervalFromEnvironment();
    double lastDump = -1, lastFrame = -1;
    MainQueue& queue = MainQueue::shared();
    queue.bindToCurrentThread();
    // Work posted from other threads wakes the loop.
    MainQueue::setWakeUp(&glfwPostEmptyEvent);
    requestFrame();
    while (!quit_ && !windows_.empty()) {
        double now = UiClock::now();
        double due = NoFrame;
        bool showing = false;  // a frame rendered and not shown yet
        for (const auto& window : windows_) {
            if (window->showing()) due = std::min(due, window->nextFrameDue());
            showing = showing || window->rendering();
        }
        double wait = 0;
        if (due <= now) {
            wait = lastFrame + Period - now;  // paced: at most 60 frames a second
        } else {
            wait = std::min({due - now, queue.secondsUntilNext(), LongestWait});
            if (dumping) wait = std::min(wait, lastDump + dumpInterval - now);
        }
        // Whether the rasterizer has drawn a frame is looked at again shortly.
        if (showing) wait = std::min(wait, PresentPoll);
        if (wait > 1e-4)
            glfwWaitEventsTimeout(wait);
        else
            glfwPollEvents();
        queue.runDue();
        now = UiClock::now();
        bool drew = false;
        auto windows = windows_;
        for (const auto& window : windows) {
            if (window->closeRequested()) {
                remove(window);
                continue;
            }
            if (window->showing() && window->needsFrame(now) && now - lastFrame >= Period - 1e-4) {
                window->frame();
                drew = true;
            } else {
                window->present(false);  // a frame drawn and no later one due: shown now
            }
        }
        if (drew) lastFrame = now;
        if (dumping) {
            // The frames the table counts are on screen when it is read: it is copied when no
            // window has a frame in flight, now or as a window shows its frame before building the
            // next. Windows that kept frames in flight for an interval are shown first.
            if (!tableDue_ && now - lastDump >= dumpInterval) {
                lastDump = now;
                tableDue_ = true;
            } else if (tableDue_ && now - lastDump >= dumpInterval) {
                for (const auto& window : windows_) window->present(true);
            }
            frameShown();
            if (tableShown_) std::exchange(tableShown_, std::nullopt)->writeJson(dump);
        }
    }
    MainQueue::setWakeUp(nullptr);
    for (const auto& window : windows_) window->present(true);
    if (dumping) ControlTable::shared().writeJson(dump);
}

KeyContext keyContextOf(const std::string& windowId) {
    KeyContext context;
    context.window = windowId;
    const auto window = UiApp::shared().window(windowId);
    if (!window || !window->imgui()) return context;
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(window->imgui());
    // Dear ImGui's flag follows its text fields a frame late: a field that took the focus in the
    // last frame has the keys too, and so has one whose focus is on its way.
    const ImGuiContext& g = *window->imgui();
    context.textInputFocused = ImGui::GetIO().WantTextInput || (g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID) ||
                               window->fieldFocusPending();
    context.modalOpen = ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
    ImGui::SetCurrentContext(previous);
    return context;
}

}  // namespace ui
