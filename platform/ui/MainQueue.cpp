/*
 * Runs work on the main thread: plain tasks wait in `now_`, delayed tasks and timers in `delayed_`
 * with a due time, until runDue() takes out what is due and runs it. Posting wakes the main loop
 * through the function given to setWakeUp, and secondsUntilNext() tells how long the loop may
 * sleep. Due times come from UiClock, which reads either steady time or a manual time that moves
 * only when told to. `mutex_` guards the queues but is not held while work runs, so a task may
 * post more.
 */
#include "platform/ui/MainQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>

#include "platform/ui/FrameRequests.h"

namespace ui {

namespace {
std::atomic<bool> manualClock{false};
std::atomic<double> manualNow{0.0};
std::atomic<void (*)()> wakeUp{nullptr};

void wake() {
    // Loaded once, so the pointer tested is the one called even if setWakeUp changes it meanwhile.
    if (auto call = wakeUp.load()) call();
}
}  // namespace

void MainQueue::setWakeUp(void (*call)()) { wakeUp = call; }

double UiClock::now() {
    if (manualClock.load()) return manualNow.load();
    using Clock = std::chrono::steady_clock;
    // Fixed by the first steady reading, so that time starts near 0.
    static const Clock::time_point start = Clock::now();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void UiClock::useManual(double start) {
    // The time is stored before the flag, so a thread that sees the manual clock on also sees its
    // start.
    manualNow = start;
    manualClock = true;
}

void UiClock::useSteady() { manualClock = false; }

bool UiClock::isManual() { return manualClock.load(); }

void UiClock::advance(double seconds) {
    // Written as a negation so that NaN is turned away along with zero and negative steps.
    if (!manualClock.load() || !(seconds > 0)) return;
    double current = manualNow.load();
    // A failed exchange reloads `current`, so steps made by two threads at once both count.
    while (!manualNow.compare_exchange_weak(current, current + seconds)) {
    }
}

MainQueue& MainQueue::shared() {
    // Never destroyed: workers of the front end and the bridge may post to it while the process ends.
    static MainQueue& queue = *new MainQueue;
    return queue;
}

void MainQueue::bindToCurrentThread() {
    std::lock_guard<std::mutex> lock(mutex_);
    mainThread_ = std::this_thread::get_id();
    bound_ = true;
}

bool MainQueue::isMainThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bound_ && mainThread_ == std::this_thread::get_id();
}

void MainQueue::post(Task task) {
    if (!task) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        now_.push_back({std::move(task), false});
    }
    // Called once the lock is released, so that the thread it wakes can take the mutex at once.
    wake();
}

void MainQueue::postQuiet(Task task) {
    if (!task) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        now_.push_back({std::move(task), true});
    }
    wake();
}

void MainQueue::postAfter(double seconds, Task task) {
    if (!task) return;
    const double due = UiClock::now() + std::max(0.0, seconds);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        delayed_.push_back(Delayed{due, nextOrder_++, std::move(task), nullptr});
    }
    wake();
}

std::shared_ptr<Timer> MainQueue::schedule(double interval, bool repeats, std::function<void(Timer&)> callback) {
    auto timer = std::make_shared<Timer>();
    timer->callback_ = std::move(callback);
    timer->interval_ = std::max(0.0, interval);
    timer->repeats_ = repeats;
    const double due = UiClock::now() + timer->interval_;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        delayed_.push_back(Delayed{due, nextOrder_++, nullptr, timer});
    }
    wake();
    return timer;
}

int MainQueue::runDue() {
    std::vector<Now> tasks;
    std::vector<Delayed> due;
    const double now = UiClock::now();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!bound_) {
            mainThread_ = std::this_thread::get_id();
            bound_ = true;
        }
        // Work posted by the tasks below lands in the emptied queue and waits for the next call,
        // so one turn always has a fixed amount to do.
        tasks.swap(now_);
        // Entries still waiting move to the front and the due ones to the back; one due exactly
        // now runs.
        auto split = std::stable_partition(delayed_.begin(), delayed_.end(),
                                           [now](const Delayed& d) { return d.due > now; });
        due.assign(std::make_move_iterator(split), std::make_move_iterator(delayed_.end()));
        delayed_.erase(split, delayed_.end());
    }
    // Equal due times run in the order they were queued.
    std::sort(due.begin(), due.end(), [](const Delayed& a, const Delayed& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    int ran = 0;
    bool shows = false;  // some work that ran may change what the windows show
    for (Now& task : tasks) {
        task.task();
        ++ran;
        shows |= !task.quiet;
    }
    for (Delayed& entry : due) {
        if (entry.task) {
            entry.task();
            ++ran;
            shows = true;
            continue;
        }
        Timer& timer = *entry.timer;
        // Checked only now, so a cancel by work that ran earlier in this turn still holds.
        if (timer.cancelled_) continue;
        timer.callback_(timer);
        ++ran;
        shows |= !timer.quiet_;
        if (timer.repeats_ && !timer.cancelled_) {
            // The next firing counts from this one's due time; firings missed by a late turn are
            // skipped, not caught up.
            const double interval = std::max(timer.interval_, 1e-3);
            // With an interval of 0.5 and a due time of 10.0, a turn at 10.2 sets 10.5; a turn at
            // 11.7 finds 10.5 past and sets 12.2.
            double next = entry.due + interval;
            if (next <= now) next = now + interval;
            std::lock_guard<std::mutex> lock(mutex_);
            delayed_.push_back(Delayed{next, nextOrder_++, nullptr, entry.timer});
        } else {
            timer.cancelled_ = true;
        }
    }
    if (shows) requestFrame();
    return ran;
}

double MainQueue::secondsUntilNext() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!now_.empty()) return 0;
    double earliest = std::numeric_limits<double>::max();
    // A cancelled timer stays queued until its due time, but must not shorten the loop's sleep.
    // With nothing left to wait for, the result is the largest double.
    for (const Delayed& d : delayed_)
        if (!d.timer || !d.timer->cancelled_) earliest = std::min(earliest, d.due);
    if (earliest == std::numeric_limits<double>::max()) return earliest;
    return std::max(0.0, earliest - UiClock::now());
}

void MainQueue::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    now_.clear();
    delayed_.clear();
}

}  // namespace ui
