// The coalesced writer: writes run on its own thread, a burst of them runs once (the newest), a
// flush hurries the waiting one and tells why the last write failed, and the end runs what waits.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/CoalescedWriter.h"

using platformfiles::CoalescedWriter;

namespace {

TEST(CoalescedWriterTest, ABurstOfWritesRunsOnceTheNewestOnTheWritersThread) {
    CoalescedWriter writer(60.0);  // only a flush makes it write in this test's time
    std::vector<int> ran;
    std::thread::id ranOn;
    for (int i = 1; i <= 10; ++i)
        writer.submit([&, i]() -> std::optional<std::string> {
            ran.push_back(i);
            ranOn = std::this_thread::get_id();
            return std::nullopt;
        });
    EXPECT_EQ(writer.flush(), std::nullopt);
    EXPECT_EQ(ran, std::vector<int>{10});
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(writer.flush(), std::nullopt);  // nothing waits: at once
    EXPECT_EQ(ran.size(), 1u);
}

TEST(CoalescedWriterTest, AFailureIsToldUntilAWriteSucceeds) {
    CoalescedWriter writer(0.01);
    bool full = true;
    auto write = [&]() -> std::optional<std::string> {
        if (full) return std::string("No space left on device");
        return std::nullopt;
    };
    const uint64_t first = writer.submit(write);
    EXPECT_EQ(writer.flush(first), "No space left on device");
    EXPECT_EQ(writer.flush(), "No space left on device");
    full = false;
    writer.submit(write);
    EXPECT_EQ(writer.flush(), std::nullopt);
}

TEST(CoalescedWriterTest, TheWriteWaitingWhenTheWriterEndsStillRuns) {
    std::atomic<int> runs{0};
    {
        CoalescedWriter writer(60.0);
        writer.submit([&]() -> std::optional<std::string> {
            ++runs;
            return std::nullopt;
        });
    }
    EXPECT_EQ(runs.load(), 1);
    CoalescedWriter unused(60.0);  // never given a write: ends at once
}

}  // namespace
