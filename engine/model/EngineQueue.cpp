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
    post(std::move(task));
}

void provideEngineQueue(void (*post)(EngineTask task)) {
    Queue& q = queue();
    std::vector<EngineTask> waiting;
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        q.post = post;
        waiting.swap(q.waiting);
    }
    for (auto& task : waiting) post(std::move(task));
}

bool engineStopping() { return stopping.load(std::memory_order_relaxed); }

void setEngineStopping(bool on) { stopping.store(on, std::memory_order_relaxed); }
