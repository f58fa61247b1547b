#pragma once
// Threads of one owner that end with it instead of running on past it. Each thread a group starts
// is kept until it has ended and been joined. stop() asks the running threads to end (their work
// reads Stop::requested), waits for them up to a bound and joins them; a thread still running
// after the bound (a request waiting on a silent server) is left to end by itself, logged: its
// work holds what it uses, and hands nothing on once the stop was asked (Stop::unlessRequested).
// After a stop the group starts threads again.
//
// Every group of the process is listed: stopAll() stops them all at once, at quit and at a test's
// end, before the main queue, the windows and the libraries' own state go. Any thread but the
// group's own.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

class ThreadGroup {
public:
    struct Shared;

    // What a thread's work is handed: whether its group has been asked to stop since it started.
    class Stop {
    public:
        bool requested() const;
        // Runs `deliver` unless the stop was asked; a stop waits for a delivery in progress, so
        // nothing is handed on once stop() has returned. True when it ran.
        bool unlessRequested(const std::function<void()>& deliver) const;

    private:
        friend class ThreadGroup;
        std::shared_ptr<Shared> shared_;
        uint64_t generation_ = 0;
    };
    using Work = std::function<void(const Stop&)>;

    // How long a stop waits for the work in progress by default.
    static constexpr double StopWait = 1.0;

    // `stopWait` bounds how long a stop waits for this group's threads: 0 for threads that wait on
    // something outside (a child process) and touch nothing of ours meanwhile.
    explicit ThreadGroup(std::string name, double stopWait = StopWait);
    // Stops the group.
    ~ThreadGroup();
    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;

    // Runs the work on a thread of its own; false (the work dropped) while the group stops or
    // when no thread could start.
    bool start(Work work);
    // The stop that work added now for a later thread should follow.
    Stop current() const;
    // Waits until every thread started so far has ended, and joins them; asks none to stop.
    void wait();
    // Asks every running thread to end, waits up to `seconds` (and the group's stopWait) for them
    // and joins them. Returns how many were left running.
    size_t stop(double seconds = StopWait);
    // Threads started and not yet joined.
    size_t threads() const;

    // Stops the groups together, waiting `seconds` at most in all.
    static size_t stop(std::initializer_list<ThreadGroup*> groups, double seconds = StopWait);
    // Stops every group of the process, waiting `seconds` at most in all.
    static size_t stopAll(double seconds = StopWait);

private:
    std::shared_ptr<Shared> shared_;
};
