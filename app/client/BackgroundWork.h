#pragma once
// A few threads of the front end's own for slow work off the main thread (fetching and decoding
// pictures): work is run in the order it is added, by at most `threads` threads at a time, each
// thread ending when nothing waits. Made with make() and never destroyed, so that a thread still
// busy at exit touches nothing that is gone; results go back through the main queue.
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class BackgroundWork {
public:
    static BackgroundWork& make(int threads) { return *new BackgroundWork(threads); }

    // Any thread.
    void add(std::function<void()> work) {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_.push_back(std::move(work));
        if (running_ >= threads_) return;
        ++running_;
        std::thread([this] {
            for (;;) {
                std::function<void()> next;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (waiting_.empty()) {
                        --running_;
                        return;
                    }
                    next = std::move(waiting_.front());
                    waiting_.pop_front();
                }
                next();
            }
        }).detach();
    }

private:
    explicit BackgroundWork(int threads) : threads_(threads) {}
    const int threads_;
    std::mutex mutex_;
    std::deque<std::function<void()>> waiting_;
    int running_ = 0;
};
