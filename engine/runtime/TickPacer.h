#pragma once
// The engine thread's pace: ticks start on a grid of one period, and the thread sleeps between
// them to the next point of the grid, an absolute deadline on the monotonic clock, so neither the
// tick's own length nor the time a wake-up takes moves the ticks after it. A tick that starts at
// most `tolerance` behind its deadline (a wake-up's usual delay) keeps the grid; one that starts
// later (the tick before it ran long, or the thread waited for a core) lays the grid again from
// its own start, so the next tick comes a whole period after it: late ticks lower the rate and
// are never made up with shorter gaps.
#include <chrono>

class TickPacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit TickPacer(std::chrono::nanoseconds period,
                       std::chrono::nanoseconds tolerance = std::chrono::milliseconds(1))
        : period_(period), tolerance_(tolerance) {}

    // When the tick after the one that starts at `now` is due; the first call lays the grid.
    Clock::time_point begin(Clock::time_point now) {
        if (!started_ || now > deadline_ + tolerance_) {
            // The first tick, or a late one: the grid starts again here.
            started_ = true;
            deadline_ = now;
        }
        deadline_ += period_;
        return deadline_;
    }

    // Sleeps until `deadline` on the monotonic clock (the steady clock's), whatever signals come.
    static void sleepUntil(Clock::time_point deadline);

    // Asks the kernel to wake the calling thread on time: the shortest timer slack (a sleep ends
    // at its deadline, not up to 50 µs after it) and, where the kernel's fair scheduler takes
    // one, a short time slice, with which a thread that wakes takes the core from one that has
    // been computing instead of waiting for the end of that one's slice (threads it starts later
    // get the default slice). Neither needs privileges nor changes the thread's share of the
    // processor; a thread under another policy (one a user gave the program) keeps it.
    static void wakePromptly();

private:
    std::chrono::nanoseconds period_;
    std::chrono::nanoseconds tolerance_;
    Clock::time_point deadline_{};
    bool started_ = false;
};
