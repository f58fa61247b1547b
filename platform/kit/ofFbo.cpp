/*
 * Manages an off-screen frame buffer and redirects drawing into it. allocate() builds the texture
 * and GL objects, begin() pushes a target on the render state's stack and end() pops it, so the
 * top of that stack says where drawing goes. With multisampling, drawing lands in a renderbuffer
 * and reaches the texture only when end() resolves it. Pending drawing is flushed before a target
 * changes, or it would land in the wrong one. Frame buffers are used only in the context that made
 * them.
 */
#include "platform/kit/ofFbo.h"

#include <GLFW/glfw3.h>

#include <algorithm>
#include <utility>

#include "platform/kit/ofGLRenderer.h"
#include "platform/kit/ofLog.h"

namespace {

// Binds the innermost begun target, or the window's frame buffer 0 when none is begun, and sets
// the viewport to match.
void bindTarget(const ofkit::RenderState& s) {
    const GLuint fbo = s.targets.empty() ? 0 : s.targets.back().fbo;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, s.targetWidth(), s.targetHeight());
}

}  // namespace

ofFbo::~ofFbo() { clear(); }

// The members start from their defaults, so the clear() inside the assignment finds nothing to
// free.
ofFbo::ofFbo(ofFbo&& other) noexcept { *this = std::move(other); }

// Frees this buffer's own objects first, then takes the other's and zeroes its ids so that its
// destructor deletes nothing. Moving between begin() and end() works: the target stack knows the
// buffer by its GL id, and beginDepth_ moves along.
ofFbo& ofFbo::operator=(ofFbo&& other) noexcept {
    if (this == &other) return *this;
    clear();
    settings_ = other.settings_;
    texture_ = std::move(other.texture_);
    fbo_ = std::exchange(other.fbo_, 0);
    resolveFbo_ = std::exchange(other.resolveFbo_, 0);
    colorBuffer_ = std::exchange(other.colorBuffer_, 0);
    depthBuffer_ = std::exchange(other.depthBuffer_, 0);
    context_ = std::exchange(other.context_, nullptr);
    beginDepth_ = std::exchange(other.beginDepth_, 0);
    other.settings_ = ofFboSettings();
    return *this;
}

void ofFbo::allocate(int width, int height, GLint internalformat, int numSamples) {
    ofFboSettings settings;
    settings.width = width;
    settings.height = height;
    settings.internalformat = internalformat;
    settings.numSamples = numSamples;
    allocate(settings);
}

// The old picture is freed before the checks, so a failed call leaves the buffer unallocated.
void ofFbo::allocate(const ofFboSettings& requested) {
    clear();
    ofkit::RenderState& s = ofkit::state();
    if (!s.context) {
        ofLogError("ofFbo") << "allocate(): no OpenGL context is current";
        return;
    }
    if (requested.width <= 0 || requested.height <= 0) {
        ofLogError("ofFbo") << "allocate(): invalid size " << requested.width << "x" << requested.height;
        return;
    }
    s.flush();
    ofFboSettings settings = requested;
    if (settings.numSamples > 0) {
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // Asking for 16 samples where the driver allows 8 gives 8. The inner max keeps a reported
        // 0 from turning multisampling off.
        settings.numSamples = std::min(settings.numSamples, std::max(maxSamples, 1));
    }
    texture_.allocate(settings.width, settings.height, settings.internalformat);
    if (!texture_.isAllocated()) return;
    texture_.setTextureMinMagFilter(settings.minFilter, settings.maxFilter);
    texture_.setTextureWrap(settings.wrapModeHorizontal, settings.wrapModeVertical);
    settings_ = settings;
    // Set before the GL objects exist, because clear() on the failure path below frees the frame
    // buffers only when context_ matches.
    context_ = s.context;

    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    // Stencil comes packed with depth, so useStencil alone brings a depth buffer as well.
    const GLenum depthFormat = settings.useStencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24;
    const GLenum depthAttachment = settings.useStencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    if (settings.numSamples > 0) {
        glGenRenderbuffers(1, &colorBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
        // Uses the texture's own internal format, since a multisample resolve needs matching
        // colour formats.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, settings.numSamples, texture_.getTextureData().glInternalFormat,
                                         settings.width, settings.height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
    } else {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_.getId(), 0);
    }
    if (settings.useDepth || settings.useStencil) {
        glGenRenderbuffers(1, &depthBuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        // The depth buffer needs the same sample count as the colour buffer, or the frame buffer
        // is incomplete.
        if (settings.numSamples > 0) {
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, settings.numSamples, depthFormat, settings.width,
                                             settings.height);
        } else {
            glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, settings.width, settings.height);
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, depthAttachment, GL_RENDERBUFFER, depthBuffer_);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete && settings.numSamples > 0) {
        glGenFramebuffers(1, &resolveFbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_.getId(), 0);
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (!complete) {
        ofLogError("ofFbo") << "allocate(): frame buffer " << settings.width << "x" << settings.height
                            << " is incomplete";
        // Deleting a bound frame buffer makes GL fall back to 0, so the previous target is bound
        // before clear().
        bindTarget(s);
        clear();
        return;
    }
    // Start transparent black, multisampled buffer and texture alike.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glClearColor(0.f, 0.f, 0.f, 0.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // New storage has undefined content; without this the texture would show it until the first
    // end().
    if (resolveFbo_) {
        glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    bindTarget(s);
}

void ofFbo::clear() {
    if (fbo_ || resolveFbo_ || colorBuffer_ || depthBuffer_) {
        ofkit::RenderState& s = ofkit::state();
        // Frame buffer ids are per context: in another one the same number may name a different
        // buffer, so they are not deleted there. With no context current, nothing is deleted here
        // and the ids are just dropped.
        if (s.context && s.context == context_) {
            s.flush();
            if (fbo_) glDeleteFramebuffers(1, &fbo_);
            if (resolveFbo_) glDeleteFramebuffers(1, &resolveFbo_);
            if (colorBuffer_) glDeleteRenderbuffers(1, &colorBuffer_);
            if (depthBuffer_) glDeleteRenderbuffers(1, &depthBuffer_);
        } else if (s.context && (colorBuffer_ || depthBuffer_)) {
            // Render buffers are shared objects; the frame buffers are left to their context.
            if (colorBuffer_) glDeleteRenderbuffers(1, &colorBuffer_);
            if (depthBuffer_) glDeleteRenderbuffers(1, &depthBuffer_);
        }
    }
    fbo_ = resolveFbo_ = colorBuffer_ = depthBuffer_ = 0;
    context_ = nullptr;
    texture_.clear();
    settings_ = ofFboSettings();
}

void ofFbo::begin() {
    ofkit::RenderState& s = ofkit::state();
    if (!isAllocated()) {
        ofLogError("ofFbo") << "begin(): frame buffer is not allocated";
        return;
    }
    if (s.context != context_) {
        ofLogError("ofFbo") << "begin(): frame buffer belongs to another OpenGL context";
        return;
    }
    s.flush();
    ofkit::Target target;
    target.fbo = fbo_;
    target.width = settings_.width;
    target.height = settings_.height;
    target.savedModelView = s.modelView;
    // The stack is moved into the target and then emptied, so pushes and pops inside this buffer
    // cannot touch the outer matrices.
    target.savedStack = std::move(s.matrixStack);
    s.matrixStack.clear();
    s.modelView = glm::mat4(1.f);
    s.targets.push_back(std::move(target));
    ++beginDepth_;
    bindTarget(s);
}

void ofFbo::end() {
    // A begin() that failed pushed nothing, so its matching end() returns quietly here.
    if (beginDepth_ == 0) return;
    ofkit::RenderState& s = ofkit::state();
    // Pairs must close in reverse order: after A.begin() and B.begin(), A.end() logs an error and
    // changes nothing.
    if (s.targets.empty() || s.targets.back().fbo != fbo_) {
        ofLogError("ofFbo") << "end(): frame buffer is not the current target";
        return;
    }
    s.flush();
    --beginDepth_;
    ofkit::Target target = std::move(s.targets.back());
    s.targets.pop_back();
    s.modelView = target.savedModelView;
    s.matrixStack = std::move(target.savedStack);
    // resolve() leaves frame buffer 0 bound, so the outer target has to be bound after it.
    resolve();
    bindTarget(s);
}

// Averages the samples into the texture, colour only. The two rectangles have equal size, as GL
// requires when resolving. Without multisampling drawing went straight into the texture and there
// is nothing to do.
void ofFbo::resolve() {
    if (!resolveFbo_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    glBlitFramebuffer(0, 0, settings_.width, settings_.height, 0, 0, settings_.width, settings_.height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Shows the texture, so multisampled drawing appears only after end(); readToPixels() reads the
// same texture.
void ofFbo::draw(float x, float y, float w, float h) const { texture_.draw(x, y, w, h); }

bool ofFbo::readToPixels(ofPixels& pixels) const { return texture_.readToPixels(pixels); }
