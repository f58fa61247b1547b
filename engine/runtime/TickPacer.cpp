#include "engine/runtime/TickPacer.h"

#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

// The kernel's scheduling attributes as sched_getattr and sched_setattr take them (the first
// version of the record, which every kernel that has the calls reads).
struct SchedulingAttributes {
    uint32_t size;
    uint32_t policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtime;  // for the fair policies: the time slice asked for (kernels from 6.12 on)
    uint64_t deadline;
    uint64_t period;
};

constexpr uint64_t ResetOnFork = 0x01;       // SCHED_FLAG_RESET_ON_FORK
constexpr uint64_t ShortSliceNs = 100'000;  // the shortest slice the kernel grants

}  // namespace

void TickPacer::sleepUntil(Clock::time_point deadline) {
    // The steady clock reads CLOCK_MONOTONIC, so its time points are that clock's.
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    timespec at{};
    at.tv_sec = static_cast<time_t>(since / 1'000'000'000);
    at.tv_nsec = static_cast<long>(since % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

void TickPacer::wakePromptly() {
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // 0 would mean the default again
    SchedulingAttributes attributes{};
    if (syscall(SYS_sched_getattr, 0, &attributes, sizeof attributes, 0) != 0) return;
    if (attributes.policy != SCHED_OTHER) return;
    // The same policy and nice value; kernels without custom slices ignore the runtime. Threads
    // this one starts (workers of the engine's tasks) get the default slice again.
    attributes.size = sizeof attributes;
    attributes.flags = ResetOnFork;
    attributes.runtime = ShortSliceNs;
    attributes.deadline = attributes.period = 0;
    syscall(SYS_sched_setattr, 0, &attributes, 0);
}
