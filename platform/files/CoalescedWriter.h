#pragma once
// A file's writes run on a thread of their own, so the thread that changes what the file holds
// never waits for the disk: each write given replaces the one still waiting, and the writer runs
// the newest a moment after the first of a burst came (CoalescedWriter::delay), so a burst of
// changes is written once. A write is a function that writes the file and says why it failed
// (nothing when it succeeded); it may serialise a document it took over, off the caller's thread.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platformfiles {

class CoalescedWriter {
public:
    using Write = std::function<std::optional<std::string>()>;

    explicit CoalescedWriter(double delaySeconds);
    // Runs the write still waiting, then ends the thread.
    ~CoalescedWriter();
    CoalescedWriter(const CoalescedWriter&) = delete;
    CoalescedWriter& operator=(const CoalescedWriter&) = delete;

    // Replaces the waiting write with this one (a write under way finishes first). Returns the
    // write's number, which flush takes. Any thread.
    uint64_t submit(Write write);
    // Runs the waiting write now and waits until the write numbered `upTo` (every write submitted
    // so far, by default) has run or was replaced by a later one that ran. Nothing, or why the
    // last write that ran failed. Any thread but the writer's.
    std::optional<std::string> flush(uint64_t upTo = UINT64_MAX);

    const double delay;

private:
    void loop();

    std::mutex mutex_;
    std::condition_variable wake_;     // the writer: a write, a flush or the end
    std::condition_variable written_;  // flushers: a write finished
    Write waiting_;
    uint64_t submitted_ = 0;  // writes given so far
    uint64_t settled_ = 0;    // the writes that the last finished write covered
    std::optional<std::string> lastFailure_;
    bool hurry_ = false;
    bool closing_ = false;
    std::thread thread_;
};

}  // namespace platformfiles
