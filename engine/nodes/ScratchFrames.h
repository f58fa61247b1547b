#pragma once
// Scratch frames: the working buffers a pass draws through and throws away (a node's optional
// effects, a mixer's passes, a generator source's canvas) come from one pool on the engine thread
// instead of a buffer of the output size in every node. A pass takes a frame of the size it needs
// and holds it only while it draws; frames of one size go from pass to pass within a tick, a pass
// nested inside another (an auxiliary strand drawn from a node's pass) gets a frame of its own, and
// a frame no pass took during a whole tick is freed at the tick's end.
//
// Engine thread only (a GL context of the engine's group current).
#include <cstddef>
#include <memory>
#include <vector>

class ofFbo;

class ScratchFrames {
public:
    static ScratchFrames& shared();

    // An RGBA frame of the size, free for this pass (its picture is undefined: clear it; its
    // texture clamps at the edges, as a new frame's does); it goes back to the pool when the last
    // copy of the pointer goes. Null for a size below 1.
    std::shared_ptr<ofFbo> take(int width, int height);
    // Ends a tick: frees the frames no pass took since the previous call (frames in use stay).
    void endTick();
    // Frees every frame not in use now.
    void freeUnused();
    // The frames the pool holds, in use or not.
    size_t size() const { return slots.size(); }

private:
    struct Slot {
        std::shared_ptr<ofFbo> frame;
        bool inUse = false;
        bool takenThisTick = false;
    };
    void freeWhere(bool keepTaken);

    std::vector<std::shared_ptr<Slot>> slots;
};
