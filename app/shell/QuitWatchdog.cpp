/*
 * Ends the process when shutdown hangs. A helper thread sleeps on a semaphore until the watchdog
 * is armed, then gives the destructor a set number of seconds to mark the work finished. If that
 * time runs out it calls giveUp, which by default saves the preferences and exits at once.
 */
#include "app/shell/QuitWatchdog.h"

#include <semaphore.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/ui/Defaults.h"

struct QuitWatchdog::State {
    double seconds;
    std::function<void()> giveUp;
    sem_t armed;  // posted by arm(): a semaphore is what a signal handler may post
    std::atomic<bool> armedOnce{false};
    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;  // guarded by mutex
    std::thread thread;
};

namespace {

std::atomic<QuitWatchdog*> current{nullptr};

void giveUpOnTheEngine(double seconds) {
    const bool saved = ui::UserDefaults::standard().flush();
    std::fprintf(stderr,
                 "Veloran: the engine did not stop within %.0f s (an engine call has not returned); %s; the "
                 "configuration stays as last saved. Quitting without waiting for the engine.\n",
                 seconds, saved ? "the preferences are saved" : "the preferences could not be saved");
    // _exit does not flush stdio, so buffered output would be lost without this.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(QuitWatchdog::HungExitCode);
}

}  // namespace

QuitWatchdog::QuitWatchdog(double seconds, std::function<void()> giveUp) : state_(new State) {
    state_->seconds = seconds;
    state_->giveUp = giveUp ? std::move(giveUp) : [seconds] { giveUpOnTheEngine(seconds); };
    sem_init(&state_->armed, 0, 0);
    state_->thread = std::thread([state = state_] {
        // A signal can interrupt the wait; without the retry the countdown would start unarmed.
        while (sem_wait(&state->armed) != 0 && errno == EINTR) {
        }
        std::unique_lock<std::mutex> lock(state->mutex);
        if (state->finishedChanged.wait_for(lock, std::chrono::duration<double>(state->seconds),
                                            [state] { return state->finished; }))
            return;
        // Unlocked first, so the destructor can still take the mutex while giveUp runs.
        lock.unlock();
        state->giveUp();
    });
    current.store(this);
}

QuitWatchdog::~QuitWatchdog() {
    QuitWatchdog* self = this;
    // Clears the pointer only if it still names this watchdog; a newer one stays registered.
    current.compare_exchange_strong(self, nullptr);
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->finished = true;
    }
    state_->finishedChanged.notify_all();
    // A thread never armed is still blocked on the semaphore. This post wakes it for the join, and
    // finished, already set, makes it return without calling giveUp.
    if (!state_->armedOnce.exchange(true)) sem_post(&state_->armed);
    state_->thread.join();
    sem_destroy(&state_->armed);
    delete state_;
}

void QuitWatchdog::arm() {
    if (!state_->armedOnce.exchange(true)) sem_post(&state_->armed);
}

void QuitWatchdog::armCurrent() {
    if (QuitWatchdog* watchdog = current.load()) watchdog->arm();
}
