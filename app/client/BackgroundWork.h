#pragma once
// A few threads of the front end's own for slow work off the main thread (fetching and decoding
// pictures): work runs in the order it is added, by at most `threads` threads at a time, each
// thread ending when nothing waits. The threads are a ThreadGroup's: at quit and at a test's end
// (ThreadGroup::stopAll) the work still waiting is dropped and the work in progress is asked to
// end and joined. Work hands its result to the main queue through its Stop's unlessRequested, so
// nothing arrives once the stop was asked. A pool made as a static goes before the main queue.
#include <algorithm>
#include <deque>
#include <list>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/kit/ThreadGroup.h"
#include "platform/ui/MainQueue.h"

class BackgroundWork {
public:
    using Work = ThreadGroup::Work;

    BackgroundWork(std::string name, int threads) : threads_(threads), group_(std::move(name)) {
        ui::MainQueue::shared();  // made first, so it outlives a static pool
    }

    // Any thread.
    void add(Work work) {
        std::lock_guard<std::mutex> lock(queue_->mutex);
        queue_->waiting.push_back({group_.current(), std::move(work)});
        // Threads asked to stop take no more work: they do not count.
        const auto busy = std::count_if(queue_->runners.begin(), queue_->runners.end(),
                                        [](const ThreadGroup::Stop& stop) { return !stop.requested(); });
        if (busy >= threads_) return;
        const auto runner = queue_->runners.insert(queue_->runners.end(), group_.current());
        if (!group_.start([queue = queue_, runner](const ThreadGroup::Stop& stop) { run(*queue, runner, stop); }))
            queue_->runners.erase(runner);
    }

private:
    struct Item {
        ThreadGroup::Stop stop;  // the stop current when the work came: a later stop drops it
        Work work;
    };
    struct Queue {
        std::mutex mutex;
        std::deque<Item> waiting;
        std::list<ThreadGroup::Stop> runners;  // one per thread
    };

    static void run(Queue& queue, std::list<ThreadGroup::Stop>::iterator runner, const ThreadGroup::Stop& stop) {
        for (;;) {
            Item next;
            std::deque<Item> dropped;
            {
                std::lock_guard<std::mutex> lock(queue.mutex);
                // Work that came before a stop is dropped (outside the lock).
                for (auto it = queue.waiting.begin(); it != queue.waiting.end();) {
                    if (!it->stop.requested()) {
                        ++it;
                        continue;
                    }
                    dropped.push_back(std::move(*it));
                    it = queue.waiting.erase(it);
                }
                if (stop.requested() || queue.waiting.empty()) {
                    queue.runners.erase(runner);
                    return;
                }
                next = std::move(queue.waiting.front());
                queue.waiting.pop_front();
            }
            next.work(next.stop);
        }
    }

    const int threads_;
    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
    ThreadGroup group_;
};
