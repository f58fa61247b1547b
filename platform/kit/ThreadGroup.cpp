/*
 * Runs work on threads that can be told to stop and are then waited for within a bound. Each
 * thread gets a token with the generation of the moment it started; a stop raises the generation,
 * which makes older tokens report it, waits until the deadline, joins the threads that finished
 * and detaches the others. What a group and its threads have in common lives in a
 * reference-counted Shared, so a detached thread can still do its bookkeeping when the group
 * object is gone. One mutex guards the list of threads, another orders deliveries against stops.
 */
#include "platform/kit/ThreadGroup.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/kit/ofLog.h"

namespace {
using Clock = std::chrono::steady_clock;

// Negative seconds count as 0, a deadline that has passed already.
Clock::time_point after(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(0.0, seconds)));
}
}  // namespace

// Held by the group, by its running threads and by the tokens, and freed with the last of them.
struct ThreadGroup::Shared {
    struct Entry {
        std::thread thread;
        std::thread::id id;
        bool done = false;  // guarded by mutex
    };

    Shared(std::string name, double stopWait) : name(std::move(name)), stopWait(stopWait) {}

    const std::string name;
    const double stopWait;
    mutable std::mutex mutex;           // guards entries and stopping
    std::condition_variable ended;      // an entry is done
    std::list<std::shared_ptr<Entry>> entries;
    bool stopping = false;
    // Separate from `mutex`, so threads can be started and marked done while a delivery runs.
    std::mutex delivery;                // held by a delivery and by the raise of the generation
    std::atomic<uint64_t> generation{0};  // raised by each stop

    // Joins the entries that are done (their threads have finished their work). Under mutex.
    void reap() {
        for (auto it = entries.begin(); it != entries.end();) {
            if (!(*it)->done) {
                ++it;
                continue;
            }
            (*it)->thread.join();
            it = entries.erase(it);
        }
    }

    void requestStop() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Set before the generation is raised. In the other order a start in between would
            // hand out a token of the new generation, and its thread would miss this stop.
            stopping = true;
        }
        // Waits for a delivery in progress; once the generation is raised, tokens given out before
        // deliver nothing more.
        std::lock_guard<std::mutex> hold(delivery);
        ++generation;
    }

    // Waits until every entry is done or the deadline passed, then joins those done and leaves the
    // others running; takes threads again afterwards. The calling thread, when it is one of the
    // group's, is not waited for.
    size_t finishStop(Clock::time_point deadline) {
        // The group's own stopWait caps whatever the caller allows.
        deadline = std::min(deadline, after(stopWait));
        const std::thread::id self = std::this_thread::get_id();
        std::list<std::shared_ptr<Entry>> taken;
        {
            std::unique_lock<std::mutex> lock(mutex);
            ended.wait_until(lock, deadline, [&] {
                return std::all_of(entries.begin(), entries.end(),
                                   [&](const auto& entry) { return entry->done || entry->id == self; });
            });
            taken.swap(entries);
            // Tested and detached under the mutex, where `done` cannot change in between. A caller
            // that is one of the group's threads is detached too and counts among those left.
            for (const auto& entry : taken)
                if (!entry->done) entry->thread.detach();
            stopping = false;
        }
        size_t left = 0;
        for (const auto& entry : taken) {
            // Joined without the mutex; a thread that was detached is no longer joinable, which is
            // how the busy ones are counted.
            if (entry->thread.joinable()) entry->thread.join();
            else ++left;
        }
        if (left > 0 && stopWait > 0)
            ofLogWarning("ThreadGroup", "%s: %zu thread(s) still busy after the stop are left to end by themselves",
                         name.c_str(), left);
        return left;
    }
};

namespace {

// Every group of the process; never destroyed, so groups that are statics may leave it at exit.
struct Registry {
    std::mutex mutex;
    std::vector<std::weak_ptr<ThreadGroup::Shared>> groups;

    static Registry& shared() {
        static Registry* registry = new Registry;
        return *registry;
    }
    std::vector<std::shared_ptr<ThreadGroup::Shared>> live() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::shared_ptr<ThreadGroup::Shared>> found;
        std::erase_if(groups, [&](const auto& weak) {
            auto group = weak.lock();
            if (group) found.push_back(std::move(group));
            return !group;
        });
        return found;
    }
};

}  // namespace

// Any difference counts: a token of generation 3 reports a stop from 4 on, while one taken after
// that stop holds 4 and does not. A token without a group reports none.
bool ThreadGroup::Stop::requested() const { return shared_ && shared_->generation.load() != generation_; }

// Check and delivery happen under one lock, so a stop cannot fall between them. `deliver` must not
// stop its own group: that would lock the same mutex again.
bool ThreadGroup::Stop::unlessRequested(const std::function<void()>& deliver) const {
    if (!shared_) return false;
    std::lock_guard<std::mutex> hold(shared_->delivery);
    if (shared_->generation.load() != generation_) return false;
    deliver();
    return true;
}

ThreadGroup::ThreadGroup(std::string name, double stopWait)
    : shared_(std::make_shared<Shared>(std::move(name), stopWait)) {
    Registry& registry = Registry::shared();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.groups.push_back(shared_);
}

ThreadGroup::~ThreadGroup() { stop(); }

ThreadGroup::Stop ThreadGroup::current() const {
    Stop stop;
    stop.shared_ = shared_;
    stop.generation_ = shared_->generation.load();
    return stop;
}

// False when a stop is under way or the system gives no thread. The mutex is held to the end, so
// even a thread that finishes at once cannot mark itself done before its entry has an id and is in
// the list.
bool ThreadGroup::start(Work work) {
    Shared& shared = *shared_;
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (shared.stopping) return false;
    // Clears finished threads at each start, so a group in long use does not pile them up.
    shared.reap();
    auto entry = std::make_shared<Shared::Entry>();
    Stop stop = current();
    try {
        // Captures the shared state and not the group, which may be gone before the thread ends.
        // An exception that left this function would end the process, hence the two handlers.
        entry->thread = std::thread([shared = shared_, entry, stop, work = std::move(work)]() mutable {
            try {
                work(stop);
            } catch (const std::exception& e) {
                ofLogError("ThreadGroup", "%s: a thread's work failed: %s", shared->name.c_str(), e.what());
            } catch (...) {
                ofLogError("ThreadGroup", "%s: a thread's work failed", shared->name.c_str());
            }
            work = nullptr;  // what the work holds goes before the thread counts as done
            {
                std::lock_guard<std::mutex> lock(shared->mutex);
                entry->done = true;
            }
            shared->ended.notify_all();
        });
    } catch (const std::system_error& e) {
        ofLogError("ThreadGroup", "%s: could not start a thread: %s", shared.name.c_str(), e.what());
        return false;
    }
    entry->id = entry->thread.get_id();
    shared.entries.push_back(std::move(entry));
    return true;
}

// Goes round again because the work may have started more threads during the joins. Not for the
// group's own threads, which cannot join themselves.
void ThreadGroup::wait() {
    for (;;) {
        std::list<std::shared_ptr<Shared::Entry>> taken;
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            taken.swap(shared_->entries);
        }
        if (taken.empty()) return;
        for (const auto& entry : taken) entry->thread.join();
    }
}

size_t ThreadGroup::stop(double seconds) { return stop({this}, seconds); }

// Includes threads that have finished but are not joined yet.
size_t ThreadGroup::threads() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->entries.size();
}

namespace {
// All groups are told first and then waited for against one deadline, so three groups given 2
// seconds share those 2 seconds instead of taking up to 6.
size_t stopTogether(const std::vector<std::shared_ptr<ThreadGroup::Shared>>& groups, double seconds) {
    const auto deadline = after(seconds);
    for (const auto& group : groups) group->requestStop();
    size_t left = 0;
    for (const auto& group : groups) left += group->finishStop(deadline);
    return left;
}
}  // namespace

size_t ThreadGroup::stop(std::initializer_list<ThreadGroup*> groups, double seconds) {
    std::vector<std::shared_ptr<Shared>> shared;
    for (ThreadGroup* group : groups) shared.push_back(group->shared_);
    return stopTogether(shared, seconds);
}

size_t ThreadGroup::stopAll(double seconds) { return stopTogether(Registry::shared().live(), seconds); }
