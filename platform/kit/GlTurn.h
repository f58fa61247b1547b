#pragma once
// The driver's turn: the process's OpenGL contexts issue commands one thread at a time.
//
// Mesa's software renderer (llvmpipe), whenever a context binds a texture, or maps, copies or
// shows a resource, asks every other context of the process whether it still uses that resource:
// it walks their pending scenes and frame buffers without a lock, while the thread owning such a
// context frees those lists as it begins its next scene. Two threads drawing at once, each in its
// own context, can so crash inside the driver whatever objects they share. Every thread with a
// context current holds the turn while it issues commands: the engine for a tick (handing it over
// between its passes), the front end for a window's frame. Frames cross between the contexts
// only through shared surfaces and their fences (platform/surface), drawn in the holder's turn.
//
// The turn is re-entrant (a thread that holds it takes it again at once) and handed over fairly:
// yield() lets a waiting thread have it before the yielding thread goes on. A window's frame asks
// for it first (GlTurn(First)): it goes ahead of the other waiting threads, and the holder hands it
// over at its next yield() however briefly it has held it, so a frame waits for one pass of the
// engine rather than a slice of them. The engine still draws while the frame is rasterized. A thread never waits
// for a lock in its turn that another thread may hold while it waits for the turn: the engine
// hands the turn over in the middle of a long queued task, under its state lock, so the other
// threads wait for that lock with the turn given up (EngineStateLock of the bridge). Nor does it
// wait for the GPU in its turn: fences and read-backs are waited for with the turn handed over
// (platform/kit/GlTurnWait.h), so a draw that keeps the rasterizer busy keeps no other thread
// from the turn.
#include <chrono>

namespace ofkit {

class GlTurn {
public:
    struct First {};
    // Waits for the turn (at once when this thread holds it already).
    GlTurn();
    // The same, ahead of the threads waiting without it, and handed over at the holder's next
    // yield().
    explicit GlTurn(First);
    // Waits at most `patience` for the turn; owns() tells whether it came.
    explicit GlTurn(std::chrono::milliseconds patience);
    ~GlTurn();
    GlTurn(const GlTurn&) = delete;
    GlTurn& operator=(const GlTurn&) = delete;
    bool owns() const { return owns_; }

    // Between two pieces of drawing: when another thread waits for the turn and this one has held
    // it for a while, hands it over and waits for it again. Nothing when this thread holds none.
    static void yield();
    // True when the calling thread holds the turn.
    static bool held();
    // How long the calling thread has waited for the turn in all (taking it, and again after a
    // yield or a Released scope): what a thread's own work took is its wall time less this.
    static std::chrono::nanoseconds waited();

    // Gives up the turn this thread holds for a scope that waits on another thread (a queued call,
    // a join), and takes it again after.
    class Released {
    public:
        Released();
        ~Released();
        Released(const Released&) = delete;
        Released& operator=(const Released&) = delete;

    private:
        int depth_ = 0;
    };

private:
    void enter(bool first);
    bool owns_ = false;
};

// The calling thread's own time from the clock's making on: the wall time less its waits for the
// turn (a pass that handed the turn to a window's frame did not draw meanwhile).
class OwnClock {
public:
    OwnClock() : since_(std::chrono::steady_clock::now()), waited_(GlTurn::waited()) {}
    double seconds() const {
        const auto wall = std::chrono::steady_clock::now() - since_;
        return std::chrono::duration<double>(wall - (GlTurn::waited() - waited_)).count();
    }

private:
    std::chrono::steady_clock::time_point since_;
    std::chrono::nanoseconds waited_;
};

}  // namespace ofkit
