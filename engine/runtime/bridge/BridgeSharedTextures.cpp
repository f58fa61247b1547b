// The bridge's shared-texture calls: all direct, safe on any thread.
#include "engine/nodes/NodeDemand.h"
#include "engine/nodes/SharedTextureRegistry.h"
#include "engine/runtime/bridge/veloran_bridge.h"

#include <algorithm>
#include <vector>

namespace {

// Lets a front end register textures by id, say which it is showing, and read the published
// frames. VLRSharedSurface is an opaque name for surface::SharedSurface, and the two unwrap
// overloads cast it back, so only pointers handed out here may be passed in. A fetched surface is
// held by reference and given up with vlr_release_shared_surface. Reading is a pair: begin_read
// fills a frame, and end_read takes that same frame back.
surface::SharedSurface* unwrap(VLRSharedSurface* surface) { return reinterpret_cast<surface::SharedSurface*>(surface); }
const surface::SharedSurface* unwrap(const VLRSharedSurface* surface) {
    return reinterpret_cast<const surface::SharedSurface*>(surface);
}

}  // namespace

extern "C" {

void vlr_register_shared_texture(const char* id) {
    if (id) SharedTextureRegistry::getInstance()->registerId(id);
}

void vlr_unregister_shared_texture(const char* id) {
    if (id) SharedTextureRegistry::getInstance()->unregisterId(id);
}

VLRSharedSurface* vlr_get_shared_texture_surface(const char* id) {
    if (!id) return nullptr;
    // detach gives the handle's reference to the caller instead of dropping it on return, so each
    // fetched surface needs its own release.
    return reinterpret_cast<VLRSharedSurface*>(SharedTextureRegistry::getInstance()->surfaceFor(id).detach());
}

VLRSharedSurface* vlr_get_shared_texture_whole_surface(const char* id) {
    if (!id) return nullptr;
    return reinterpret_cast<VLRSharedSurface*>(SharedTextureRegistry::getInstance()->wholeSurfaceFor(id).detach());
}

int vlr_get_shared_texture_width(const char* id) { return id ? SharedTextureRegistry::getInstance()->widthFor(id) : 0; }

int vlr_get_shared_texture_height(const char* id) { return id ? SharedTextureRegistry::getInstance()->heightFor(id) : 0; }

uint64_t vlr_get_shared_texture_publish_count(void) { return SharedTextureRegistry::getInstance()->publishCount(); }

void vlr_set_shown_textures(const VLRTextureLook* looks, int count) {
    // A null list clears the looks, while a non-null list with count 0 goes on to set an empty
    // one.
    if (!looks) {
        NodeDemand::getInstance()->clearLooks();
        return;
    }
    std::vector<NodeDemand::Look> list;
    // A negative count would turn into a huge size_t here; clamped to 0 it reserves nothing, and
    // the loop below does not run.
    list.reserve(static_cast<size_t>(std::max(count, 0)));
    // A value that is neither in turn nor editing counts as audience, unknown numbers included.
    const auto need = [](int value) {
        return value == VLR_LOOK_IN_TURN  ? NodeDemand::Need::inTurn
               : value == VLR_LOOK_EDITING ? NodeDemand::Need::editing
                                           : NodeDemand::Need::audience;
    };
    // Entries without an id are skipped, and negative sizes become 0: a look of -5 x 90 is passed
    // on as 0 x 90.
    for (int i = 0; i < count; ++i)
        if (looks[i].id)
            list.push_back({looks[i].id, std::max(looks[i].width, 0), std::max(looks[i].height, 0), looks[i].waits != 0,
                            need(looks[i].need)});
    NodeDemand::getInstance()->setLooks(list);
}

bool vlr_pictures_refreshed_in_turn(void) { return NodeDemand::getInstance()->refreshesInTurn(); }

void vlr_retain_shared_surface(VLRSharedSurface* surface) {
    if (surface) unwrap(surface)->retain();
}

void vlr_release_shared_surface(VLRSharedSurface* surface) {
    if (surface) unwrap(surface)->release();
}

int vlr_shared_surface_width(const VLRSharedSurface* surface) { return surface ? unwrap(surface)->width() : 0; }

int vlr_shared_surface_height(const VLRSharedSurface* surface) { return surface ? unwrap(surface)->height() : 0; }

uint64_t vlr_shared_surface_generation(const VLRSharedSurface* surface) {
    return surface ? unwrap(surface)->generation() : 0;
}

// A null surface gives -1 here, not the 0 of the other getters.
int64_t vlr_shared_surface_front_serial(const VLRSharedSurface* surface) {
    return surface ? unwrap(surface)->frontSerial() : -1;
}

void vlr_register_pictures_shared_callback(VLRPicturesSharedCallback callback) {
    SharedTextureRegistry::getInstance()->setPicturesShared(callback);
}

bool vlr_shared_surface_begin_read(VLRSharedSurface* surface, VLRSharedFrame* frame) {
    if (!surface || !frame) return false;
    surface::ReadFrame read;
    // When no read begins, the caller's frame keeps its old contents, so it must not be used.
    if (!unwrap(surface)->beginRead(read)) return false;
    frame->texture = read.texture;
    frame->width = read.width;
    frame->height = read.height;
    frame->frameSerial = read.frameSerial;
    frame->generation = read.generation;
    frame->buffer = read.buffer;
    return true;
}

void vlr_shared_surface_end_read(VLRSharedSurface* surface, const VLRSharedFrame* frame) {
    if (!surface || !frame) return;
    // The read is rebuilt from the frame alone, so the caller must hand back all six fields
    // unchanged. A field added to ReadFrame has to be copied in both functions.
    surface::ReadFrame read;
    read.texture = frame->texture;
    read.width = frame->width;
    read.height = frame->height;
    read.frameSerial = frame->frameSerial;
    read.generation = frame->generation;
    read.buffer = frame->buffer;
    unwrap(surface)->endRead(read);
}

}  // extern "C"
