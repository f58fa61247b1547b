#pragma once
// The engine thread's pace: ticks start on a grid of one period laid from the first tick, and the
// thread sleeps between them to the next point of the grid, an absolute deadline on the monotonic
// clock, so neither the tick's own length nor the time a wake-up takes moves the ticks after it.
// A tick that ends past its deadline starts the next at once; the grid stays while a tick starts
// less than a period late and is laid again from one that starts later, so ticks that came late
// are not made up in a burst.
#include <chrono>

class TickPacer {
public:
    using Clock = std::chrono::steady_clock;

    explicit TickPacer(std::chrono::nanoseconds period) : period_(period) {}

    // When the tick after the one that starts at `now` is due; the first call lays the grid.
    Clock::time_point begin(Clock::time_point now) {
        if (!started_ || now >= deadline_ + period_) {
            // The first tick, or one more than a period late: the grid starts again here.
            started_ = true;
            deadline_ = now;
        }
        deadline_ += period_;
        return deadline_;
    }

    // Sleeps until `deadline` on the monotonic clock (the steady clock's), whatever signals come.
    static void sleepUntil(Clock::time_point deadline);

private:
    std::chrono::nanoseconds period_;
    Clock::time_point deadline_{};
    bool started_ = false;
};
