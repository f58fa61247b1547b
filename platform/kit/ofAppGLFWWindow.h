#pragma once
// Windows and OpenGL contexts of the kit, over GLFW.
//
// ofCreateWindow makes a GLFW window with an OpenGL 3.2 core, forward-compatible context (create
// windows on the main thread, as GLFW requires) and leaves its context current on the calling
// thread. GLEW is initialised once per process, with the first context. A window made with
// `shareContextWith` set shares textures, buffers and programs with that window's context; frame
// buffers and vertex arrays stay per context. Hand a context to another thread with
// makeCurrent() on that thread after the owning thread released it (glfwMakeContextCurrent(nullptr)
// or ofAppGLFWWindow::clearCurrent()).
#include <memory>
#include <string>

#include <glm/vec2.hpp>

struct GLFWwindow;

enum ofWindowMode { OF_WINDOW = 0, OF_FULLSCREEN = 1 };

class ofAppBaseWindow {
public:
    virtual ~ofAppBaseWindow() = default;
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
};

struct ofGLFWWindowSettings {
    std::string title;
    ofWindowMode windowMode = OF_WINDOW;
    int glVersionMajor = 3;
    int glVersionMinor = 2;
    int numSamples = 4;
    bool doubleBuffering = true;
    int redBits = 8, greenBits = 8, blueBits = 8, alphaBits = 8;
    int depthBits = 24, stencilBits = 0;
    bool stereo = false;
    bool visible = true;
    bool iconified = false;
    bool decorated = true;
    bool resizable = true;
    bool floating = false;
    bool transparent = false;
    bool mousePassThrough = false;  // not offered by GLFW 3.3: ignored
    bool maximized = false;
    int monitor = 0;
    bool multiMonitorFullScreen = false;  // full screen uses the one monitor `monitor`
    std::shared_ptr<ofAppBaseWindow> shareContextWith;

    void setGLVersion(int major, int minor) {
        glVersionMajor = major;
        glVersionMinor = minor;
    }
    void setSize(int width, int height) {
        width_ = width;
        height_ = height;
        sizeSet_ = true;
    }
    void setPosition(const glm::vec2& position) {
        position_ = position;
        positionSet_ = true;
    }
    int getWidth() const { return width_; }
    int getHeight() const { return height_; }
    bool isSizeSet() const { return sizeSet_; }
    glm::vec2 getPosition() const { return position_; }
    bool isPositionSet() const { return positionSet_; }

private:
    int width_ = 1024, height_ = 768;
    bool sizeSet_ = false;
    glm::vec2 position_{0.f, 0.f};
    bool positionSet_ = false;
};

class ofAppGLFWWindow : public ofAppBaseWindow {
public:
    ~ofAppGLFWWindow() override;
    ofAppGLFWWindow(const ofAppGLFWWindow&) = delete;
    ofAppGLFWWindow& operator=(const ofAppGLFWWindow&) = delete;

    GLFWwindow* getGLFWWindow() const { return window_; }
    const ofGLFWWindowSettings& getSettings() const { return settings_; }
    int getWidth() const override;
    int getHeight() const override;

    // Makes this window's context current on the calling thread.
    void makeCurrent() const;
    // Makes no context current on the calling thread.
    static void clearCurrent();
    void swapBuffers() const;

private:
    friend std::shared_ptr<ofAppBaseWindow> ofCreateWindow(const ofGLFWWindowSettings& settings);
    ofAppGLFWWindow(GLFWwindow* window, const ofGLFWWindowSettings& settings);
    GLFWwindow* window_ = nullptr;
    ofGLFWWindowSettings settings_;
};

// The window every later window shares its OpenGL objects with when its settings name none: the
// front end's main window, made before the engine starts, so the engine's hidden window joins the
// main window's share group. Empty by default (then a window without `shareContextWith` shares
// with nobody).
void ofSetShareRootWindow(std::shared_ptr<ofAppBaseWindow> window);
std::shared_ptr<ofAppBaseWindow> ofGetShareRootWindow();

// Creates the window (on the main thread) and makes its context current. Null, after an error in
// the log under "ofAppGLFWWindow", when GLFW, the display or the context is not available.
std::shared_ptr<ofAppBaseWindow> ofCreateWindow(const ofGLFWWindowSettings& settings);
