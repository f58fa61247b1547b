#pragma once
// The gateway's one worker thread: it runs the jobs given to it one at a time, in the order they
// came, so that work which waits for the engine never waits on the interface's thread. Background
// jobs (the browsers' previews) keep their own order but wait while other jobs do: a user's edit
// passes the preview work queued before it.
//
// A job is a pair: `run` does the work on the worker (and reports its result), `drop` reports the
// empty result instead when the job will never run. Open and close on one thread (the main thread).
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class GatewayWorker {
public:
    struct Job {
        std::function<void()> run;
        std::function<void()> drop;
        bool background = false;
    };

    GatewayWorker() = default;
    GatewayWorker(const GatewayWorker&) = delete;
    GatewayWorker& operator=(const GatewayWorker&) = delete;
    ~GatewayWorker();

    // Starts the thread (nothing while it is open).
    void open();
    // Stops taking jobs, lets the job in progress finish, joins the thread and then drops every job
    // still waiting, in order (the others before the background ones). Refused on the worker itself.
    void close();
    // Queues the job; while the worker is closed the job is dropped at once instead.
    void submit(Job job);
    bool isOpen() const;
    bool isWorkerThread() const { return workerId_.load() == std::this_thread::get_id(); }

private:
    void loop();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::deque<Job> background_;
    bool open_ = false;
    std::thread thread_;
    std::atomic<std::thread::id> workerId_{};
};
