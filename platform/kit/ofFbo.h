#pragma once
// An off-screen picture: a frame buffer with one RGBA texture, optionally multisampled (drawing
// then goes into a multisampled buffer that end() resolves into the texture).
//
// begin() draws into it with the origin at the top-left and y down, in pixels of the buffer;
// the model-view matrix starts as identity, and end() puts back the previous target (another
// frame buffer or the window) with its viewport and matrices, so begin/end pairs nest. The
// texture's row 0 is the picture's top row.
//
// A frame buffer object belongs to the context it was allocated in; its texture is shared with
// every context of the group.
#include "platform/kit/ofGLUtils.h"
#include "platform/kit/ofPixels.h"
#include "platform/kit/ofTexture.h"

struct GLFWwindow;

struct ofFboSettings {
    int width = 0;
    int height = 0;
    GLint internalformat = GL_RGBA;
    int numSamples = 0;
    bool useDepth = false;
    bool useStencil = false;
    GLint minFilter = GL_LINEAR;
    GLint maxFilter = GL_LINEAR;
    GLint wrapModeHorizontal = GL_CLAMP_TO_EDGE;
    GLint wrapModeVertical = GL_CLAMP_TO_EDGE;
};

class ofFbo : public ofBaseDraws, public ofBaseHasTexture {
public:
    ofFbo() = default;
    ~ofFbo() override;
    ofFbo(const ofFbo&) = delete;
    ofFbo& operator=(const ofFbo&) = delete;
    ofFbo(ofFbo&& other) noexcept;
    ofFbo& operator=(ofFbo&& other) noexcept;

    // (Re)allocates at the size; a transparent black picture. Needs a current GL context.
    void allocate(int width, int height, GLint internalformat = GL_RGBA, int numSamples = 0);
    void allocate(const ofFboSettings& settings);
    bool isAllocated() const { return fbo_ != 0; }
    // Frees the GL objects; the buffer is unallocated afterwards (copies of its texture live on).
    void clear();

    void begin();
    void end();

    using ofBaseDraws::draw;
    void draw(float x, float y, float w, float h) const override;
    float getWidth() const override { return float(settings_.width); }
    float getHeight() const override { return float(settings_.height); }
    ofTexture& getTexture() override { return texture_; }
    const ofTexture& getTexture() const override { return texture_; }
    const ofFboSettings& getSettings() const { return settings_; }
    int getNumSamples() const { return settings_.numSamples; }

    // The frame buffer that drawing goes into (the multisampled one when multisampling), and the
    // one holding the texture.
    GLuint getId() const { return fbo_; }
    GLuint getIdDrawBuffer() const { return resolveFbo_ ? resolveFbo_ : fbo_; }

    // Reads the picture as RGBA, row 0 = top.
    bool readToPixels(ofPixels& pixels) const;

private:
    void resolve();

    ofFboSettings settings_;
    ofTexture texture_;
    GLuint fbo_ = 0;            // drawing goes here
    GLuint resolveFbo_ = 0;     // holds the texture when multisampling, else 0
    GLuint colorBuffer_ = 0;    // multisampled colour renderbuffer
    GLuint depthBuffer_ = 0;    // depth (and stencil) renderbuffer
    GLFWwindow* context_ = nullptr;
    int beginDepth_ = 0;        // begin() calls that pushed a target and wait for end()
};
