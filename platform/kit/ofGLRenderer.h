#pragma once
// The kit's renderer, shared by the kit's own classes (not meant for engine code).
//
// Every OpenGL context has one RenderState: the matrix stack, the drawing style, the stack of
// frame buffers being drawn into, the active program, the default program and the vertex array
// and buffers (VAOs are per context). It is found through the context that is current on the
// calling thread, so the engine context keeps its state when it moves from the start-up thread to
// the engine thread.
//
// Shapes, textures, meshes and glyphs are collected into one batch of triangles with positions
// already transformed by the model-view matrix on the processor; the batch is drawn when anything
// that affects the result changes (texture, program, uniform, target, blending, clear, read-back).
// Code that issues raw GL calls between kit draws calls ofkit::flush() first.
#include <cstdint>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "platform/kit/ofColor.h"
#include "platform/kit/ofGLUtils.h"

struct GLFWwindow;
class ofShader;

namespace ofkit {

// Attribute locations of every kit program (ofShader::bindDefaults binds them by name).
enum AttributeLocation : GLuint {
    POSITION_ATTRIBUTE = 0,
    COLOR_ATTRIBUTE = 1,
    NORMAL_ATTRIBUTE = 2,
    TEXCOORD_ATTRIBUTE = 3,
};

struct Vertex {
    float x, y, z;
    uint8_t r, g, b, a;
    float u, v;
};

// One frame buffer being drawn into (pushed by ofFbo::begin).
struct Target {
    GLuint fbo = 0;
    int width = 0, height = 0;
    glm::mat4 savedModelView{1.f};
    std::vector<glm::mat4> savedStack;
};

struct RenderState {
    GLFWwindow* context = nullptr;  // null: the thread has no current context
    bool glReady = false;

    // Drawing state.
    glm::mat4 modelView{1.f};
    std::vector<glm::mat4> matrixStack;
    std::vector<Target> targets;
    ofFloatColor color = ofFloatColor::white;
    float lineWidth = 1.f;
    int circleResolution = 20;
    bool alphaBlending = true;
    bool smoothing = false;

    // Styles saved by ofPushStyle.
    struct Style {
        ofFloatColor color;
        float lineWidth;
        int circleResolution;
        bool alphaBlending;
        bool smoothing;
    };
    std::vector<Style> styleStack;

    // Program of the ofShader between begin() and end(), 0 for the default program.
    GLuint activeProgram = 0;
    const ofShader* activeShader = nullptr;  // that ofShader
    GLint activeMvpLocation = -1;

    // Per-context GL objects. Draws without a program of their own use one of the kit's two default
    // programs: the textured one multiplies the vertex colour by the texture on unit 0, the
    // untextured one has no sampler, so untextured shapes read no texture at all.
    struct DefaultProgram {
        GLuint id = 0;
        GLint mvpLocation = -1;
    };
    GLuint vao = 0, vbo = 0, ibo = 0;
    DefaultProgram texturedProgram, untexturedProgram;

    // The pending batch.
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    GLuint batchTexture = 0;

    // Appends geometry: positions are in the current model-view space unless `transformed`.
    uint32_t addVertex(float x, float y, float z, float u, float v, const ofFloatColor& color, bool transformed = false);
    void addIndex(uint32_t i) { indices.push_back(i); }
    // Starts a run of geometry that samples `texture` (0: untextured), flushing when it differs.
    void useTexture(GLuint texture);
    void drawTexturedQuad(GLuint texture, float x, float y, float w, float h, float u0, float v0, float u1, float v1);
    // A thick line through the points (already in target pixels) as a strip of quads with mitred joins.
    void addThickLine(const std::vector<glm::vec2>& screenPoints, bool closed, float width, const ofFloatColor& color);
    glm::vec2 toScreen(float x, float y, float z = 0.f) const;

    void flush();
    glm::mat4 projection() const;
    int targetWidth() const;
    int targetHeight() const;
};

// The state of the context current on this thread (a context-less state when there is none).
RenderState& state();
// Draws the pending batch of the current context.
void flush();
// The same, then waits until the driver has drawn all the context issued (the software
// rasterizer draws behind the calls: a step timed or handed over after this is done drawing).
void finish();
// True once the kit has initialised GLFW (ofCreateWindow does it on the main thread).
bool glfwReady();
// A window's framebuffer size as its last resize event told it (asked of the display server once,
// the first time): binding the default framebuffer after every pass asks no round trip of it.
// The window's framebuffer-size callback (the kit's own, or one that replaced it) notes each
// change; the window's destruction forgets it.
void windowFramebufferSize(GLFWwindow* window, int* width, int* height);
void noteFramebufferSize(GLFWwindow* window, int width, int height);
void forgetFramebufferSize(GLFWwindow* window);
// Runs glewInit once per process; needs a current context. False when GLEW failed.
bool ensureGlew();
// Frees the state and GL objects kept for a context that is about to be destroyed; the context
// must be current on the calling thread.
void releaseContext(GLFWwindow* context);
// Deletes a shared GL object now when a context is current, otherwise the next time one is.
void deleteTexture(GLuint id);
void deleteProgram(GLuint id);

// Reads a whole file below the data root (relative paths) as text; false when it cannot be read.
bool readTextFile(const std::string& path, std::string& text);

}  // namespace ofkit
