#pragma once
// The shared-texture registry: hands node frames from the engine to the front end's contexts as
// shared surfaces (platform/surface), copied on the GPU, never through the CPU.
//
// For every id the front end asks to share, the registry keeps an entry; a node's entry holds a
// surface only while its picture is read, of the size it is shown at (the frame's size, or a copy
// scaled down by a power of two while every look at it is small): from the tick the front end first
// shows the node (its looks, NodeDemand) until ReleaseAfter after the last window stopped
// showing it, when the surface is let go (its GL objects go once the front end let go of it too)
// and the entry waits for the next look, which makes a new surface with the node's last picture.
// Until the front end first says what it shows, every node's entry has a surface. Once per tick
// publishAll blits the output frame of each node with a surface into it when the node's frame
// serial moved. Ids with a colon ("transformCrop:<id>", "sourceRaw:<id>") and browser previews
// are published by their owners through publishFramebuffer, for as long as they are registered.
//
// Threads: every operation takes the registry's mutex, publishAll for its whole pass. The GL work
// (making surfaces, blits, deleting released surfaces) runs in publishAll and publishFramebuffer,
// on the engine thread. Unregistering removes the entry at once on any thread; the surface's GL
// objects are deleted by the engine thread once the last holder released it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/surface/SharedSurface.h"

struct GLFWwindow;

class SharedTextureRegistry {
public:
    static SharedTextureRegistry* getInstance();

    // The colour a fresh surface shows until its first copy.
    static constexpr float ClearColor[4] = {0.15f, 0.15f, 0.15f, 1.0f};
    // How long a node's surface outlives the last look at its picture.
    static constexpr std::chrono::milliseconds ReleaseAfter{2000};

    // Adds an entry without a surface (made on the next publish); an existing entry stays as it is.
    void registerId(const std::string& id);
    // Removes the entry; its surface lives on for holders that retained it.
    void unregisterId(const std::string& id);
    bool isRegistered(const std::string& id);
    // A counted reference to the entry's current surface; empty without one.
    surface::SurfaceRef surfaceFor(const std::string& id);
    // As surfaceFor, but empty while the surface holds a picture its node drew reduced (seen only
    // small): for readers of the picture's pixels, which take it at its full size only.
    surface::SurfaceRef wholeSurfaceFor(const std::string& id);
    // The size of the entry's picture, also while it has no surface (0 before the first publish).
    int widthFor(const std::string& id);
    int heightFor(const std::string& id);

    // The per-tick copy of every shared node whose frame serial moved, then one flush, after which
    // the new pictures become visible to readers. Also deletes the GL objects of released surfaces.
    void publishAll();
    // How many publishAll passes have ended: a reader that told a look before the count was n
    // finds the pictures drawn for it once the count has passed n + 1 (the tick in progress may
    // have planned its passes before the look came).
    uint64_t publishCount() const { return publishes.load(std::memory_order_acquire); }
    // Copies the frame buffer (of the current context) of the given size into the id's entry, on
    // every call; the following publishAll flushes and shows it. Nothing for an unknown id.
    // `reduced`: the picture is drawn smaller than its full size (wholeSurfaceFor hands none out).
    void publishFramebuffer(const std::string& id, unsigned int framebuffer, int width, int height,
                            bool reduced = false);
    // Called (on the engine thread, outside the registry's mutex) after a publishAll that made new
    // pictures readable; null for none.
    void setPicturesShared(void (*callback)());

    SharedTextureRegistry(const SharedTextureRegistry&) = delete;
    SharedTextureRegistry& operator=(const SharedTextureRegistry&) = delete;

private:
    SharedTextureRegistry();

    struct Entry {
        surface::SurfaceRef surface;
        int width = 0;
        int height = 0;
        bool needsRecreate = true;
        int64_t lastFrameSerial = -1;
        bool pendingCommit = false;  // written since the last flush
        bool reduced = false;        // the last picture copied was drawn reduced
        std::chrono::steady_clock::time_point lastShown{};  // a node's: the last tick it was shown
    };

    // publishAll's work, under the mutex; true when it made new pictures readable.
    bool publishLocked();
    // Lets the entry's surface go; the next publish makes a new one.
    static void releaseSurface(Entry& entry);

    // Releases the entry's surface and makes a new one of the size; false when GL refused.
    bool recreate(Entry& entry, int width, int height);
    // Blits the read frame buffer into the entry's next buffer; false when it was skipped (the
    // buffer is still being read).
    bool copy(Entry& entry, unsigned int framebuffer, int width, int height, int64_t frameSerial);
    unsigned int drawFramebuffer();

    std::mutex mutex;
    std::atomic<uint64_t> publishes{0};
    std::unordered_map<std::string, Entry> entries;
    std::atomic<void (*)()> picturesShared{nullptr};
    unsigned int drawFbo = 0;              // the frame buffer the copies draw through
    GLFWwindow* drawFboContext = nullptr;  // the context it belongs to
};
