/*
 * Passes pictures from a producer to consumers in other GL contexts by alternating two textures,
 * with fences that make the GPU wait rather than the calling thread. A write goes to the buffer
 * that is not the front, endWrite fences it and commit swaps the index, while beginRead and
 * endRead count readers so that a buffer in use is not rewritten. The surface's mutex guards those
 * indices, counts and fence handles. The last release needs no GL context: it moves the GL names
 * to a process-wide list, which reclaimReleasedSurfaces empties later.
 */
#include "platform/surface/SharedSurface.h"

#include <utility>

namespace surface {
namespace {

// Starts at 1, so the generation 0 of a default ReadFrame matches no surface and endRead ignores
// such a frame.
std::atomic<uint64_t> nextGeneration{1};
// Surfaces made whose GL objects are not deleted yet.
std::atomic<size_t> surfacesHoldingTextures{0};

// GL objects of released surfaces, deleted later on a thread with a context of the group.
struct Graveyard {
    std::mutex mutex;
    std::vector<GLuint> textures;
    std::vector<GLsync> syncs;
    // Counted apart from the lists, because one surface adds two textures but a varying number of
    // fences.
    size_t surfaces = 0;
};

Graveyard& graveyard() {
    static Graveyard* g = new Graveyard();  // outlives every surface released during exit
    return *g;
}

void deleteSyncs(std::vector<GLsync>& syncs) {
    for (GLsync sync : syncs)
        if (sync) glDeleteSync(sync);
    syncs.clear();
}

}  // namespace

FramebufferBindingsGuard::FramebufferBindingsGuard() {
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_);
}

FramebufferBindingsGuard::~FramebufferBindingsGuard() {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(draw_));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_));
}

SharedSurface::SharedSurface(int width, int height)
    : width_(width), height_(height), generation_(nextGeneration.fetch_add(1)) {}

// Deletes no GL objects: release has already queued them, and a failed create deletes its textures
// itself.
SharedSurface::~SharedSurface() = default;

SharedSurface* SharedSurface::create(int width, int height, const float clearColor[4]) {
    if (width < 1 || height < 1) return nullptr;
    // Clears errors left by earlier GL calls, so that the check further down reports only what
    // happened here.
    while (glGetError() != GL_NO_ERROR) {
    }
    auto* surface = new SharedSurface(width, height);
    GLuint textures[2] = {0, 0};
    glGenTextures(2, textures);
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    for (GLuint texture : textures) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter needs mipmaps; with level 0 alone the texture would be
        // incomplete and could not be sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture));

    bool complete = true;
    {
        FramebufferBindingsGuard keep;
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
        // The guard restores only the frame buffer bindings, so the clear colour is saved and put
        // back by hand.
        GLfloat previousClear[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, previousClear);
        glClearColor(clearColor[0], clearColor[1], clearColor[2], clearColor[3]);
        for (GLuint texture : textures) {
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
            if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                complete = false;
                break;
            }
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glClearColor(previousClear[0], previousClear[1], previousClear[2], previousClear[3]);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
    }
    if (!complete || glGetError() != GL_NO_ERROR) {
        glDeleteTextures(2, textures);
        delete surface;
        return nullptr;
    }
    for (int i = 0; i < 2; ++i) {
        surface->buffers_[i].texture = textures[i];
        // Lets the first beginRead wait for the clear, just as later ones wait for a drawn
        // picture.
        surface->buffers_[i].produced = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }
    glFlush();  // other contexts may wait on the fences only once they reached the GPU
    surfacesHoldingTextures.fetch_add(1);
    return surface;
}

void SharedSurface::retain() { references_.fetch_add(1, std::memory_order_relaxed); }

void SharedSurface::release() {
    // fetch_sub returns the count before the subtraction: with two references the first release
    // sees 2 and returns, the second sees 1 and goes on to dispose of the surface.
    if (references_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    Graveyard& g = graveyard();
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        for (Buffer& buffer : buffers_) {
            if (buffer.texture) g.textures.push_back(buffer.texture);
            if (buffer.produced) g.syncs.push_back(buffer.produced);
            for (GLsync sync : buffer.consumed) g.syncs.push_back(sync);
        }
        ++g.surfaces;
    }
    delete this;
}

GLuint SharedSurface::beginWrite() {
    std::vector<GLsync> waits;
    GLuint texture = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // An uncommitted buffer is written again; otherwise the back buffer is taken. With front_
        // 0 and nothing pending the target is 1, and once that is committed the next target is 0.
        const int target = pending_ >= 0 ? pending_ : 1 - front_;
        Buffer& buffer = buffers_[target];
        // A consumer may still be reading the former front after a commit. Returning before any
        // change keeps the buffer's fences and the pending index intact.
        if (buffer.readers > 0 || !buffer.texture) return 0;
        waits.swap(buffer.consumed);
        if (buffer.produced) waits.push_back(buffer.produced);
        // With no fence here, commit refuses the buffer until endWrite has placed a new one, so a
        // half-drawn picture cannot become the front.
        buffer.produced = nullptr;
        pending_ = target;
        texture = buffer.texture;
    }
    for (GLsync sync : waits) glWaitSync(sync, 0, GL_TIMEOUT_IGNORED);
    // Deleting right after the wait is allowed: GL keeps a sync object until the waits already
    // issued on it are over.
    deleteSyncs(waits);
    return texture;
}

void SharedSurface::endWrite(int64_t frameSerial) {
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    std::lock_guard<std::mutex> lock(mutex_);
    // No write is open, for example after beginWrite returned 0, so the fence belongs to no
    // buffer.
    if (pending_ < 0) {
        glDeleteSync(fence);
        return;
    }
    Buffer& buffer = buffers_[pending_];
    if (buffer.produced) glDeleteSync(buffer.produced);
    buffer.produced = fence;
    buffer.serial = frameSerial;
}

void SharedSurface::commit() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pending_ < 0 || !buffers_[pending_].produced) return;
    front_ = pending_;
    pending_ = -1;
}

int64_t SharedSurface::frontSerial() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return buffers_[front_].serial;
}

bool SharedSurface::beginRead(ReadFrame& frame) {
    GLsync produced = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Buffer& buffer = buffers_[front_];
        if (!buffer.texture) return false;
        // Counted under the same lock that picks the front, so beginWrite cannot take this buffer
        // in between, even if a commit makes the other one the front.
        ++buffer.readers;
        produced = buffer.produced;
        frame.texture = buffer.texture;
        frame.width = width_;
        frame.height = height_;
        frame.frameSerial = buffer.serial;
        frame.generation = generation_;
        frame.buffer = front_;
    }
    // The fence stays alive while this read is open: the producer does not touch a read buffer.
    if (produced) glWaitSync(produced, 0, GL_TIMEOUT_IGNORED);
    return true;
}

void SharedSurface::endRead(const ReadFrame& frame) {
    if (frame.buffer < 0 || frame.buffer > 1 || frame.generation != generation_) return;
    // Fenced and flushed before the reader count drops: a producer that finds no readers also
    // finds this fence in the list, and its wait can finish.
    GLsync fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();
    std::lock_guard<std::mutex> lock(mutex_);
    Buffer& buffer = buffers_[frame.buffer];
    if (buffer.readers > 0) --buffer.readers;
    // A front buffer may be read for many frames without being rewritten: drop the fences that
    // already signalled, so the list stays short.
    auto& consumed = buffer.consumed;
    for (size_t i = 0; i < consumed.size();) {
        GLint status = GL_UNSIGNALED;
        glGetSynciv(consumed[i], GL_SYNC_STATUS, 1, nullptr, &status);
        if (status == GL_SIGNALED) {
            glDeleteSync(consumed[i]);
            // The last fence fills the gap and i stays, so the moved one is checked next: A, B, C
            // with A signalled becomes C, B, still at index 0.
            consumed[i] = consumed.back();
            consumed.pop_back();
        } else {
            ++i;
        }
    }
    if (fence) consumed.push_back(fence);
}

void reclaimReleasedSurfaces() {
    Graveyard& g = graveyard();
    std::vector<GLuint> textures;
    std::vector<GLsync> syncs;
    size_t surfaces = 0;
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        if (g.surfaces == 0) return;
        // Only the swap happens under the lock, so a release on another thread does not wait for
        // the GL deletions.
        textures.swap(g.textures);
        syncs.swap(g.syncs);
        surfaces = std::exchange(g.surfaces, 0);
    }
    surfacesHoldingTextures.fetch_sub(surfaces);
    if (!textures.empty()) glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
    deleteSyncs(syncs);
}

size_t liveSurfaces() { return surfacesHoldingTextures.load(); }

// With three surfaces made and one of them released, this gives 1 and liveSurfaces 3; after a
// reclaim they give 0 and 2.
size_t releasedSurfacesWaiting() {
    Graveyard& g = graveyard();
    std::lock_guard<std::mutex> lock(g.mutex);
    return g.surfaces;
}

}  // namespace surface
