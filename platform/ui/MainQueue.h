#pragma once
// The main thread's task queue and the UI clock.
//
// Any thread posts work for the main thread; the main loop runs what is due once per turn
// (runDue): first the tasks posted for now, in the order they were posted, then the delayed tasks
// and timers whose time has come, by due time. Timers repeat until cancelled, also from inside
// their own callback. A task posted with an owner runs only while the owner is still alive. Work
// that ran asks the windows for a frame (FrameRequests.h), except a quiet timer's.
//
// Every due time is read from UiClock, which tests switch to a manual clock they advance.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace ui {

class UiClock {
public:
    // Seconds since an arbitrary start: steady time, or the manual clock's reading.
    static double now();
    // Tests: from now on the clock reads `start` and moves only by advance().
    static void useManual(double start = 0.0);
    static void useSteady();
    static bool isManual();
    // Moves the manual clock forward (nothing on the steady clock).
    static void advance(double seconds);
};

class Timer {
public:
    // Stops the timer: its callback does not run again (safe from inside the callback).
    void cancel() { cancelled_ = true; }
    bool isValid() const { return !cancelled_; }
    double interval() const { return interval_; }
    // A quiet timer's firing asks for no frame: a poll that finds nothing to show most of the time
    // asks for one itself when it does.
    void setQuiet(bool quiet) { quiet_ = quiet; }

private:
    friend class MainQueue;
    std::function<void(Timer&)> callback_;
    double interval_ = 0;
    bool repeats_ = false;
    bool cancelled_ = false;
    bool quiet_ = false;
};

class MainQueue {
public:
    using Task = std::function<void()>;

    static MainQueue& shared();

    // The thread that runs the queue: the first thread that calls runDue (or bindToCurrentThread).
    void bindToCurrentThread();
    bool isMainThread() const;

    // Any thread.
    void post(Task task);
    // A task whose running asks for no frame: a look that finds nothing to show most of the time
    // asks for one itself when it does.
    void postQuiet(Task task);
    void postAfter(double seconds, Task task);
    // Runs the task only if the owner still lives when its turn comes.
    template <class Owner>
    void post(const std::shared_ptr<Owner>& owner, Task task) {
        std::weak_ptr<Owner> weak = owner;
        post([weak, task = std::move(task)] {
            if (auto alive = weak.lock()) task();
        });
    }
    template <class Owner>
    void postAfter(double seconds, const std::shared_ptr<Owner>& owner, Task task) {
        std::weak_ptr<Owner> weak = owner;
        postAfter(seconds, [weak, task = std::move(task)] {
            if (auto alive = weak.lock()) task();
        });
    }
    // A timer firing `interval` seconds from now and then every `interval` seconds while it
    // repeats. Keep the handle to cancel it; dropping the handle does not stop it.
    std::shared_ptr<Timer> schedule(double interval, bool repeats, std::function<void(Timer&)> callback);

    // Main thread: runs the tasks posted so far and every delayed task and timer that is due.
    // Work posted by what runs waits for the next call. Returns the number of callbacks run.
    int runDue();
    // Seconds until the earliest delayed task or timer (0 when a task waits now; a large number
    // when nothing waits).
    double secondsUntilNext() const;
    // Drops everything that waits (tests).
    void clear();
    // Called (from the posting thread) whenever work is posted or scheduled, so that a loop
    // asleep until its next due time looks again; null for none. The main loop sets it.
    static void setWakeUp(void (*wake)());

private:
    struct Delayed {
        double due;
        uint64_t order;
        Task task;
        std::shared_ptr<Timer> timer;
    };
    mutable std::mutex mutex_;
    struct Now {
        Task task;
        bool quiet = false;
    };
    std::vector<Now> now_;
    std::vector<Delayed> delayed_;
    uint64_t nextOrder_ = 0;
    std::thread::id mainThread_{};
    bool bound_ = false;
};

}  // namespace ui
