#pragma once
// A picture shared between OpenGL contexts of one share group without passing through the CPU.
//
// A surface holds two GL_TEXTURE_2D RGBA8 textures of one size (double buffering) and the fences
// that order the producer's writes against the consumers' reads:
//   producer (the engine):  beginWrite() -> draw or blit into the returned texture -> endWrite()
//                           -> glFlush() -> commit(): the written buffer becomes the front.
//   consumer (any context of the group): beginRead() waits on the GPU for the producer's fence of
//                           the front buffer and hands out its texture; endRead() places the
//                           consumer's fence, which the producer waits on before it writes into
//                           that buffer again.
// The producer never writes into a buffer that a consumer is between beginRead and endRead on: it
// skips that write (beginWrite returns 0) and the frame is published by a later write.
//
// Surfaces are reference counted; the last release hands the GL objects to a list that
// reclaimReleasedSurfaces() deletes on the thread that owns a context of the group (the engine
// thread), so releasing is safe on any thread, with or without a context. Every surface gets a
// process-wide generation number at creation: two handles with the same generation are the same
// surface.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/kit/ofGLUtils.h"

namespace surface {

// What a consumer draws from, between beginRead and endRead.
struct ReadFrame {
    GLuint texture = 0;
    int width = 0;
    int height = 0;
    int64_t frameSerial = -1;  // serial of the picture in the texture; -1 before the first write
    uint64_t generation = 0;
    int buffer = -1;           // which of the two buffers is being read
};

class SharedSurface {
public:
    // Makes the textures with a context of the share group current, both cleared to `clearColor`
    // (r, g, b, a in 0..1). The result holds one reference; null when GL refused.
    static SharedSurface* create(int width, int height, const float clearColor[4]);

    void retain();
    // Drops one reference; the last one hands the GL objects to the reclaim list.
    void release();
    int referenceCount() const { return references_.load(std::memory_order_acquire); }

    int width() const { return width_; }
    int height() const { return height_; }
    uint64_t generation() const { return generation_; }

    // Producer side; a context of the group must be current.
    // The texture to write the next picture into, after a GPU-side wait on the fences consumers
    // placed on it; 0 when a consumer still reads that buffer (skip this picture).
    GLuint beginWrite();
    // Places the producer's fence after the drawing into the texture of beginWrite.
    void endWrite(int64_t frameSerial);
    // Once the fences of endWrite are flushed: the written buffer becomes the front.
    void commit();
    // The serial of the front buffer's picture (-1 before the first commit).
    int64_t frontSerial() const;

    // Consumer side; a context of the group must be current. beginRead fails (false) only for a
    // surface whose GL objects are gone.
    bool beginRead(ReadFrame& frame);
    // Places the consumer's fence and flushes, so the producer can wait on it; then ends the read.
    void endRead(const ReadFrame& frame);

    SharedSurface(const SharedSurface&) = delete;
    SharedSurface& operator=(const SharedSurface&) = delete;

private:
    SharedSurface(int width, int height);
    ~SharedSurface();

    struct Buffer {
        GLuint texture = 0;
        GLsync produced = nullptr;        // placed by the producer after its last write
        std::vector<GLsync> consumed;     // placed by consumers after their reads
        int readers = 0;
        int64_t serial = -1;
    };

    const int width_;
    const int height_;
    const uint64_t generation_;
    std::atomic<int> references_{1};

    mutable std::mutex mutex_;  // guards the buffers and the indices below
    Buffer buffers_[2];
    int front_ = 0;
    int pending_ = -1;  // written but not committed yet
};

// A counted reference to a surface (retain on copy, release on destruction).
class SurfaceRef {
public:
    SurfaceRef() = default;
    // Adopts a reference the caller already holds (such as the one create() returns).
    static SurfaceRef adopt(SharedSurface* surface) {
        SurfaceRef ref;
        ref.surface_ = surface;
        return ref;
    }
    SurfaceRef(const SurfaceRef& other) : surface_(other.surface_) {
        if (surface_) surface_->retain();
    }
    SurfaceRef(SurfaceRef&& other) noexcept : surface_(other.surface_) { other.surface_ = nullptr; }
    SurfaceRef& operator=(SurfaceRef other) noexcept {
        std::swap(surface_, other.surface_);
        return *this;
    }
    ~SurfaceRef() {
        if (surface_) surface_->release();
    }
    SharedSurface* get() const { return surface_; }
    SharedSurface* operator->() const { return surface_; }
    explicit operator bool() const { return surface_ != nullptr; }
    // Hands the reference to the caller, who releases it.
    SharedSurface* detach() {
        SharedSurface* s = surface_;
        surface_ = nullptr;
        return s;
    }

private:
    SharedSurface* surface_ = nullptr;
};

// Restores the draw and read frame buffer bindings of the current context when it goes, so code
// that copies through a frame buffer of its own leaves the caller's drawing target as it was.
class FramebufferBindingsGuard {
public:
    FramebufferBindingsGuard();
    ~FramebufferBindingsGuard();
    FramebufferBindingsGuard(const FramebufferBindingsGuard&) = delete;
    FramebufferBindingsGuard& operator=(const FramebufferBindingsGuard&) = delete;

private:
    GLint draw_ = 0;
    GLint read_ = 0;
};

// Deletes the GL objects of released surfaces; call with a context of the share group current.
void reclaimReleasedSurfaces();
// How many surfaces hold GL textures: made and not yet reclaimed (those waiting included).
size_t liveSurfaces();
// How many released surfaces wait for reclaimReleasedSurfaces.
size_t releasedSurfacesWaiting();

}  // namespace surface
