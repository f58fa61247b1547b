#include "engine/runtime/TickPacer.h"

#include <time.h>

#include <cerrno>

void TickPacer::sleepUntil(Clock::time_point deadline) {
    // The steady clock reads CLOCK_MONOTONIC, so its time points are that clock's.
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    timespec at{};
    at.tv_sec = static_cast<time_t>(since / 1'000'000'000);
    at.tv_nsec = static_cast<long>(since % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}
