#include "platform/kit/GlTurn.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace ofkit {
namespace {

using Clock = std::chrono::steady_clock;
// How long a holder keeps the turn before yield() hands it to a waiting thread.
constexpr auto Slice = std::chrono::milliseconds(4);

struct Turn {
    std::mutex mutex;
    std::condition_variable changed;
    std::thread::id owner;        // none: the turn is free
    std::deque<uint64_t> queue;   // the waiting threads' tickets, first come first
    size_t firsts = 0;            // how many of the front tickets asked for the turn first
    uint64_t nextTicket = 0;
};

Turn& turn() {
    static Turn* t = new Turn();  // never destroyed: threads may draw during exit
    return *t;
}

thread_local int depth = 0;  // how often this thread holds the turn
thread_local Clock::time_point heldSince;
thread_local Clock::duration waitedFor{};  // in all, by this thread

// Queues for the turn (behind the other tickets that asked first when `first`, else at the end)
// and waits until it is free and this thread is first in the queue.
bool take(std::unique_lock<std::mutex>& lock, std::optional<Clock::time_point> deadline, bool first = false) {
    Turn& t = turn();
    const uint64_t ticket = t.nextTicket++;
    if (first)
        t.queue.insert(t.queue.begin() + std::ptrdiff_t(t.firsts++), ticket);
    else
        t.queue.push_back(ticket);
    const auto mine = [&t, ticket] { return t.owner == std::thread::id() && t.queue.front() == ticket; };
    bool got = true;
    if (!mine()) {
        const auto since = Clock::now();
        if (deadline)
            got = t.changed.wait_until(lock, *deadline, mine);
        else
            t.changed.wait(lock, mine);
        waitedFor += Clock::now() - since;
    }
    const auto at = std::find(t.queue.begin(), t.queue.end(), ticket);
    if (at - t.queue.begin() < std::ptrdiff_t(t.firsts)) --t.firsts;
    t.queue.erase(at);
    if (got) {
        t.owner = std::this_thread::get_id();
        heldSince = Clock::now();
    } else {
        t.changed.notify_all();  // the next in the queue may be first now
    }
    return got;
}

void give() {
    Turn& t = turn();
    t.owner = std::thread::id();
    t.changed.notify_all();
}

}  // namespace

GlTurn::GlTurn() { enter(false); }

GlTurn::GlTurn(First) { enter(true); }

void GlTurn::enter(bool first) {
    if (depth == 0) {
        std::unique_lock<std::mutex> lock(turn().mutex);
        take(lock, std::nullopt, first);
    }
    ++depth;
    owns_ = true;
}

GlTurn::GlTurn(std::chrono::milliseconds patience) {
    if (depth == 0) {
        std::unique_lock<std::mutex> lock(turn().mutex);
        if (!take(lock, Clock::now() + patience)) return;
    }
    ++depth;
    owns_ = true;
}

GlTurn::~GlTurn() {
    if (!owns_ || --depth > 0) return;
    std::lock_guard<std::mutex> lock(turn().mutex);
    give();
}

void GlTurn::yield() {
    if (depth == 0) return;
    Turn& t = turn();
    std::unique_lock<std::mutex> lock(t.mutex);
    if (t.queue.empty() || (t.firsts == 0 && Clock::now() - heldSince < Slice)) return;
    give();
    take(lock, std::nullopt);  // behind the threads that waited
}

bool GlTurn::held() { return depth > 0; }

std::chrono::nanoseconds GlTurn::waited() { return std::chrono::duration_cast<std::chrono::nanoseconds>(waitedFor); }

GlTurn::Released::Released() : depth_(depth) {
    if (depth_ == 0) return;
    depth = 0;
    std::lock_guard<std::mutex> lock(turn().mutex);
    give();
}

GlTurn::Released::~Released() {
    if (depth_ == 0) return;
    std::unique_lock<std::mutex> lock(turn().mutex);
    take(lock, std::nullopt);
    depth = depth_;
}

}  // namespace ofkit
