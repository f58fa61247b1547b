#include "engine/nodes/SharedTextureRegistry.h"

#include "platform/kit/ofGLRenderer.h"  // GLEW before GLFW's GL header

#include <GLFW/glfw3.h>

#include "engine/nodes/Connectable.h"
#include "engine/nodes/NodeDemand.h"
#include "engine/nodes/NodeGraph.h"
#include "platform/kit/ofFbo.h"

namespace {

// The node published under an id: a video source first, then a shader. (Browser previews are
// looked up before both once they exist.)
std::shared_ptr<Connectable> nodeForId(const std::string& id) {
    auto* graph = NodeGraph::shared();
    return graph ? graph->nodeForId(id) : nullptr;
}

}  // namespace

SharedTextureRegistry* SharedTextureRegistry::getInstance() {
    static SharedTextureRegistry* instance = new SharedTextureRegistry();  // never destroyed
    return instance;
}

SharedTextureRegistry::SharedTextureRegistry() { entries.max_load_factor(1.0f); }

void SharedTextureRegistry::registerId(const std::string& id) {
    std::lock_guard<std::mutex> lock(mutex);
    entries.try_emplace(id);
}

void SharedTextureRegistry::unregisterId(const std::string& id) {
    surface::SurfaceRef released;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = entries.find(id);
        if (it == entries.end()) return;
        released = std::move(it->second.surface);
        entries.erase(it);
    }
    // `released` goes here: when it was the last reference, the engine thread deletes the
    // surface's GL objects at its next publish.
}

bool SharedTextureRegistry::isRegistered(const std::string& id) {
    std::lock_guard<std::mutex> lock(mutex);
    return entries.count(id) > 0;
}

surface::SurfaceRef SharedTextureRegistry::surfaceFor(const std::string& id) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = entries.find(id);
    return it == entries.end() ? surface::SurfaceRef() : it->second.surface;
}

surface::SurfaceRef SharedTextureRegistry::wholeSurfaceFor(const std::string& id) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = entries.find(id);
    return it == entries.end() || it->second.reduced ? surface::SurfaceRef() : it->second.surface;
}

int SharedTextureRegistry::widthFor(const std::string& id) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = entries.find(id);
    return it == entries.end() ? 0 : it->second.width;
}

int SharedTextureRegistry::heightFor(const std::string& id) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = entries.find(id);
    return it == entries.end() ? 0 : it->second.height;
}

void SharedTextureRegistry::releaseSurface(Entry& entry) {
    entry.surface = surface::SurfaceRef();
    entry.needsRecreate = true;
    entry.pendingCommit = false;
}

bool SharedTextureRegistry::recreate(Entry& entry, int width, int height) {
    releaseSurface(entry);
    entry.width = 0;
    entry.height = 0;
    entry.surface = surface::SurfaceRef::adopt(surface::SharedSurface::create(width, height, ClearColor));
    if (!entry.surface) return false;
    entry.width = width;
    entry.height = height;
    entry.needsRecreate = false;
    return true;
}

unsigned int SharedTextureRegistry::drawFramebuffer() {
    GLFWwindow* context = glfwGetCurrentContext();
    if (!drawFbo || drawFboContext != context) {
        // Frame buffers belong to one context; one made in another context is left to it.
        glGenFramebuffers(1, &drawFbo);
        drawFboContext = context;
    }
    return drawFbo;
}

bool SharedTextureRegistry::copy(Entry& entry, unsigned int framebuffer, int width, int height,
                                 int64_t frameSerial) {
    const GLuint target = entry.surface->beginWrite();
    if (!target) return false;
    {
        surface::FramebufferBindingsGuard keep;  // owners publish from inside a drawing
        glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFramebuffer());
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        const GLenum filter = width == entry.width && height == entry.height ? GL_NEAREST : GL_LINEAR;
        glBlitFramebuffer(0, 0, width, height, 0, 0, entry.width, entry.height, GL_COLOR_BUFFER_BIT, filter);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    }
    entry.surface->endWrite(frameSerial);
    entry.lastFrameSerial = frameSerial;
    entry.pendingCommit = true;
    return true;
}

void SharedTextureRegistry::setPicturesShared(void (*callback)()) { picturesShared = callback; }

void SharedTextureRegistry::publishAll() {
    bool shared = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Counted once the pass has ended, whatever it had to copy.
        struct Counted {
            std::atomic<uint64_t>& count;
            ~Counted() { count.fetch_add(1, std::memory_order_release); }
        } counted{publishes};
        shared = publishLocked();
    }
    if (auto callback = picturesShared.load(); shared && callback) callback();
}

bool SharedTextureRegistry::publishLocked() {
    surface::reclaimReleasedSurfaces();
    if (entries.empty()) return false;
    ofkit::flush();  // the kit's pending drawing reaches the frames before they are copied
    const auto shown = NodeDemand::getInstance()->shownSizes();
    const auto now = std::chrono::steady_clock::now();
    for (auto& [id, entry] : entries) {
        if (id.find(':') != std::string::npos) continue;
        auto node = nodeForId(id);
        if (!node) continue;
        auto frame = node->frame();
        if (!frame || !frame->isAllocated()) continue;
        const int width = static_cast<int>(frame->getWidth());
        const int height = static_cast<int>(frame->getHeight());
        if (width < 1 || height < 1) continue;
        // The picture is shared at the size it is shown at: a node drawn whole but seen only on
        // small cards shares a copy scaled down to the smallest power-of-two fraction of its frame
        // that covers its largest look, as a node drawn reduced does.
        int divisor = 1;
        const auto look = shown ? shown->find(id) : std::unordered_map<std::string, std::pair<int, int>>::iterator{};
        if (!shown || look != shown->end()) {
            entry.lastShown = now;
            if (shown) divisor = NodeDemand::reduction(width, height, look->second.first, look->second.second);
        } else if (!entry.surface || now - entry.lastShown >= ReleaseAfter) {
            // Nobody reads the picture: no surface for it, but its size is told.
            if (entry.surface) releaseSurface(entry);
            entry.width = width;
            entry.height = height;
            continue;
        } else if (entry.reduced) {
            // Out of sight but not let go yet: the share keeps the size it was last shown at.
            divisor = std::max(1, width / std::max(1, entry.width));
        }
        const int sharedWidth = std::max(1, width / divisor), sharedHeight = std::max(1, height / divisor);
        const auto serial = static_cast<int64_t>(node->frameCounter);
        if (entry.needsRecreate || sharedWidth != entry.width || sharedHeight != entry.height) {
            if (!recreate(entry, sharedWidth, sharedHeight)) continue;
        } else if (serial == entry.lastFrameSerial) {
            continue;
        }
        // A surface keeps its size: a picture drawn or shared reduced never shares one with a
        // full-size one.
        entry.reduced = node->drawnReduced() || divisor > 1;
        copy(entry, frame->getIdDrawBuffer(), width, height, serial);
    }
    glFlush();
    // Only flushed fences may be waited on by other contexts: the new pictures show from here on.
    bool shared = false;
    for (auto& [id, entry] : entries) {
        if (!entry.pendingCommit) continue;
        entry.surface->commit();
        entry.pendingCommit = false;
        shared = true;
    }
    return shared;
}

void SharedTextureRegistry::publishFramebuffer(const std::string& id, unsigned int framebuffer, int width,
                                               int height, bool reduced) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = entries.find(id);
    if (it == entries.end() || width <= 0 || height <= 0) return;
    Entry& entry = it->second;
    if (entry.needsRecreate || width != entry.width || height != entry.height) {
        if (!recreate(entry, width, height)) return;
    }
    entry.reduced = reduced;
    copy(entry, framebuffer, width, height, entry.lastFrameSerial + 1);
}
