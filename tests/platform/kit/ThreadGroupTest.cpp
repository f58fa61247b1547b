// The threads of a group end with it: a stop asks them to end and joins them, drops what came
// before it, hands nothing on afterwards, and leaves only a thread that ignores it past the bound.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/kit/ThreadGroup.h"

namespace {

using namespace std::chrono_literals;

// Waits (briefly) until the condition holds.
template <class Condition>
bool eventually(Condition condition) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(ThreadGroupTest, AStopEndsTheWorkInProgressJoinsItAndHandsNothingOnAfterwards) {
    ThreadGroup group("test");
    std::atomic<int> started{0}, delivered{0}, refused{0};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(group.start([&](const ThreadGroup::Stop& stop) {
            ++started;
            while (!stop.requested()) std::this_thread::sleep_for(1ms);
            if (!stop.unlessRequested([&] { ++delivered; })) ++refused;
        }));
    ASSERT_TRUE(eventually([&] { return started == 3; }));
    EXPECT_EQ(group.threads(), 3u);
    EXPECT_EQ(group.stop(5), 0u);
    EXPECT_EQ(group.threads(), 0u);
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(delivered, 0);

    // The group takes work again, and the work's stop is a new one.
    std::atomic<bool> ran{false};
    ASSERT_TRUE(group.start([&](const ThreadGroup::Stop& stop) { ran = stop.unlessRequested([] {}); }));
    group.wait();
    EXPECT_TRUE(ran);
    EXPECT_EQ(group.threads(), 0u);
}

TEST(ThreadGroupTest, AThreadThatIgnoresTheStopIsLeftAfterTheBoundAndDeliversNothing) {
    ThreadGroup patient("patient"), outside("outside", 0);
    std::atomic<bool> release{false}, delivered{false}, ended{false};
    const auto stubborn = [&](const ThreadGroup::Stop& stop) {
        while (!release) std::this_thread::sleep_for(1ms);
        delivered = stop.unlessRequested([] {});
        ended = true;
    };
    ASSERT_TRUE(patient.start(stubborn));
    ASSERT_TRUE(outside.start(stubborn));
    const auto before = std::chrono::steady_clock::now();
    // Both groups together, one bound for both; a group of outside waits does not wait at all.
    EXPECT_EQ(ThreadGroup::stop({&patient, &outside}, 0.2), 2u);
    const auto waited = std::chrono::steady_clock::now() - before;
    EXPECT_GE(waited, 150ms);
    EXPECT_LT(waited, 3s);
    EXPECT_EQ(patient.threads(), 0u);
    release = true;
    ASSERT_TRUE(eventually([&] { return ended.load(); }));
    EXPECT_FALSE(delivered);
}

TEST(ThreadGroupTest, StopAllReachesEveryGroupAndAStoppingGroupRefusesNewWork) {
    ThreadGroup first("first"), second("second");
    std::atomic<int> ends{0};
    std::atomic<bool> refusedWhileStopping{false};
    ASSERT_TRUE(first.start([&](const ThreadGroup::Stop& stop) {
        while (!stop.requested()) std::this_thread::sleep_for(1ms);
        // Started from within the stop: refused, the work is dropped.
        refusedWhileStopping = !first.start([](const ThreadGroup::Stop&) {});
        ++ends;
    }));
    ASSERT_TRUE(second.start([&](const ThreadGroup::Stop& stop) {
        while (!stop.requested()) std::this_thread::sleep_for(1ms);
        ++ends;
    }));
    EXPECT_EQ(ThreadGroup::stopAll(5), 0u);
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(refusedWhileStopping);
    EXPECT_EQ(first.threads() + second.threads(), 0u);
}

}  // namespace
