/*
 * Keeps one mutex-guarded clock function for the whole process, which now() calls, falling back to
 * the kit's elapsed time while it is empty.
 */
#include "platform/media/MediaClock.h"

#include <mutex>

#include "platform/kit/ofUtils.h"

namespace media {
namespace {

struct ClockHolder {
    std::mutex mutex;
    std::function<double()> clock;
};

ClockHolder& holder() {
    static ClockHolder* h = new ClockHolder();
    return *h;
}

}  // namespace

double now() {
    ClockHolder& h = holder();
    std::lock_guard<std::mutex> lock(h.mutex);
    // Runs under the lock, so the clock function must not call now() or setClock() itself.
    if (h.clock) return h.clock();
    return static_cast<double>(ofGetElapsedTimef());
}

void setClock(std::function<double()> clock) {
    ClockHolder& h = holder();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.clock = std::move(clock);
}

}  // namespace media
