/*
 * Runs jobs on one thread fed by two queues, which share a mutex with the open flag. submit()
 * appends and signals, loop() takes one job under the lock and runs it with the lock released, and
 * close() clears the flag, joins the thread and then calls drop on what is still queued.
 */
#include "app/client/GatewayWorker.h"

#include <exception>

#include "platform/kit/ThreadName.h"
#include "platform/kit/ofLog.h"

GatewayWorker::~GatewayWorker() { close(); }

void GatewayWorker::open() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_) return;
    open_ = true;
    thread_ = std::thread([this] {
        ofkit::nameThisThread("vlr-client");
        loop();
    });
}

void GatewayWorker::close() {
    // join() from the thread being joined would wait for itself, so a job that calls this gets a
    // log line and the worker stays open.
    if (isWorkerThread()) {
        ofLogError("VeloranEngine", "The gateway worker cannot close itself from one of its jobs");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!open_ && !thread_.joinable()) return;
        open_ = false;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    // The leftovers move to a local list so that their drop callbacks run without the
    // non-recursive mutex and may call submit() or isOpen().
    std::deque<Job> left;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        left.swap(jobs_);
        for (Job& job : background_) left.push_back(std::move(job));
        background_.clear();
    }
    for (Job& job : left)
        if (job.drop) job.drop();
}

void GatewayWorker::submit(Job job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (open_) {
            (job.background ? background_ : jobs_).push_back(std::move(job));
            wake_.notify_one();
            return;
        }
    }
    if (job.drop) job.drop();
}

bool GatewayWorker::isOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}

void GatewayWorker::loop() {
    workerId_.store(std::this_thread::get_id());
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return !open_ || !jobs_.empty() || !background_.empty(); });
            // Checked before the queues, so closing leaves waiting jobs for close() to drop.
            if (!open_) break;
            std::deque<Job>& next = jobs_.empty() ? background_ : jobs_;
            job = std::move(next.front());
            next.pop_front();
        }
        try {
            job.run();
        } catch (const std::exception& e) {
            ofLogError("VeloranEngine", "A gateway job failed: %s", e.what());
            if (job.drop) job.drop();
        } catch (...) {
            ofLogError("VeloranEngine", "A gateway job failed");
            if (job.drop) job.drop();
        }
    }
    workerId_.store(std::thread::id{});
}
