/*
 * Links other threads to the engine loop through function pointers that the loop provides. Tasks
 * are kept in a mutex-guarded list until the loop's post function is known, then go straight to
 * it. The stop flag, the walk cut and the reshape counter are separate relaxed atomics: each is
 * read for its own value and orders no other data.
 */
#include "engine/model/EngineQueue.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace {

struct Queue {
    std::mutex mutex;
    void (*post)(EngineTask task) = nullptr;
    std::vector<EngineTask> waiting;  // posted before the loop provided its queue
};

std::atomic<bool> stopping{false};
std::atomic<bool> walkCut{false};
std::atomic<uint64_t> shape{0};
std::atomic<void (*)()> handOverStep{nullptr};

Queue& queue() {
    static auto* instance = new Queue();  // lives until the process ends
    return *instance;
}

}  // namespace

void postToEngine(EngineTask task) {
    Queue& q = queue();
    void (*post)(EngineTask) = nullptr;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        post = q.post;
        if (!post) {
            q.waiting.push_back(std::move(task));
            return;
        }
    }
    // Called after the mutex is released, so a post function that itself calls postToEngine does
    // not deadlock.
    post(std::move(task));
}

void provideEngineQueue(void (*post)(EngineTask task)) {
    Queue& q = queue();
    std::vector<EngineTask> waiting;
    {
        // Setting the function and taking the list under one lock means a concurrent task is
        // either in the list or sees the function, so none is left behind.
        std::lock_guard<std::mutex> lock(q.mutex);
        q.post = post;
        waiting.swap(q.waiting);
    }
    for (auto& task : waiting) post(std::move(task));
}

bool engineStopping() { return stopping.load(std::memory_order_relaxed); }

void setEngineStopping(bool on) { stopping.store(on, std::memory_order_relaxed); }

void engineHandOver() {
    if (auto step = handOverStep.load(std::memory_order_acquire)) step();
}

void provideEngineHandOver(void (*handOver)()) { handOverStep.store(handOver, std::memory_order_release); }

bool engineWalkCut() { return walkCut.load(std::memory_order_relaxed); }

void setEngineWalkCut(bool cut) { walkCut.store(cut, std::memory_order_relaxed); }

void noteGraphReshaped() { shape.fetch_add(1, std::memory_order_relaxed); }

uint64_t graphShape() { return shape.load(std::memory_order_relaxed); }
