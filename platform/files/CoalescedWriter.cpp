/*
 * Keeps one slot, waiting_, between the submitting threads and a single writer thread, with mutex_
 * guarding it and the counters. submit fills the slot and numbers the write, loop takes the newest
 * and runs it without the lock, and flush compares numbers to learn when its write is covered.
 */
#include "platform/files/CoalescedWriter.h"

#include <algorithm>
#include <chrono>

namespace platformfiles {

CoalescedWriter::CoalescedWriter(double delaySeconds) : delay(delaySeconds) {}

CoalescedWriter::~CoalescedWriter() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    // Joining lets loop finish a write that is still waiting; closing_ cuts its delay short.
    if (thread_.joinable()) thread_.join();
}

uint64_t CoalescedWriter::submit(Write write) {
    uint64_t number = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting_ = std::move(write);
        number = ++submitted_;
        // The thread starts with the first write, so a writer that is never used costs none.
        if (!thread_.joinable()) thread_ = std::thread([this] { loop(); });
    }
    wake_.notify_all();
    return number;
}

std::optional<std::string> CoalescedWriter::flush(uint64_t upTo) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Caps the default of UINT64_MAX to the writes given so far; otherwise the wait would never
    // end.
    const uint64_t wanted = std::min(upTo, submitted_);
    if (settled_ < wanted) {
        hurry_ = true;
        wake_.notify_all();
        written_.wait(lock, [&] { return settled_ >= wanted; });
    }
    return lastFailure_;
}

void CoalescedWriter::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return closing_ || waiting_; });
        if (!waiting_) return;  // closing with nothing left to write
        // The writes that follow within a moment replace this one.
        wake_.wait_for(lock, std::chrono::duration<double>(delay), [&] { return closing_ || hurry_; });
        hurry_ = false;
        Write write = std::move(waiting_);
        waiting_ = nullptr;
        // Read under the same lock as the slot: if writes 1, 2 and 3 came in one burst, running 3
        // settles all three, while a fourth that arrives during the write stays unsettled.
        const uint64_t covered = submitted_;
        lock.unlock();
        std::optional<std::string> failure = write();
        write = nullptr;  // what it held goes before the lock is taken again
        lock.lock();
        settled_ = covered;
        lastFailure_ = std::move(failure);
        written_.notify_all();
    }
}

}  // namespace platformfiles
