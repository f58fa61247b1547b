/*
 * Exercises the UI's main-thread queue, its timers, the notification center and animated values on
 * a hand-driven clock, so no test sleeps. The queue and the clock are shared by the whole process,
 * and the fixture resets both around each test. Work is posted or scheduled, the clock is
 * advanced, and runDue then runs what is due on the calling thread, so the checks after it see a
 * settled result.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ui/MainQueue.h"
#include "platform/ui/Notifications.h"
#include "platform/ui/Tween.h"

using namespace ui;

class MainQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        UiClock::useManual(100.0);
        MainQueue::shared().clear();
        MainQueue::shared().bindToCurrentThread();
    }
    void TearDown() override {
        // Queued callbacks capture locals of the test body by reference, and those are gone by
        // now, so leftovers must not survive into a later turn.
        MainQueue::shared().clear();
        UiClock::useSteady();
    }
    MainQueue& queue = MainQueue::shared();
};

TEST_F(MainQueueTest, TasksFromManyThreadsRunOnTheMainThreadInEachThreadsOrder) {
    std::mutex mutex;
    std::vector<std::pair<int, int>> ran;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                queue.post([&, t, i] {
                    EXPECT_TRUE(queue.isMainThread());
                    std::lock_guard<std::mutex> lock(mutex);
                    ran.emplace_back(t, i);
                });
        });
    // Joining first puts all 4 x 200 tasks in the queue before the single turn below, which would
    // otherwise miss late posts.
    for (auto& thread : threads) thread.join();
    queue.runDue();
    ASSERT_EQ(ran.size(), 800u);
    // Threads may interleave freely; each thread's own numbers must still count up from 0 without
    // a gap.
    int next[4] = {};
    for (const auto& [t, i] : ran) EXPECT_EQ(i, next[t]++) << "thread " << t;
}

TEST_F(MainQueueTest, WorkPostedWhileRunningWaitsForTheNextTurn) {
    std::vector<int> ran;
    queue.post([&] {
        ran.push_back(1);
        queue.post([&] { ran.push_back(2); });
    });
    queue.runDue();
    EXPECT_EQ(ran, (std::vector<int>{1}));
    queue.runDue();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(MainQueueTest, DelayedTasksRunWhenTheClockReachesThemInDueOrder) {
    std::vector<int> ran;
    queue.postAfter(0.5, [&] { ran.push_back(5); });
    queue.postAfter(0.2, [&] { ran.push_back(2); });
    queue.runDue();
    EXPECT_TRUE(ran.empty());
    EXPECT_NEAR(queue.secondsUntilNext(), 0.2, 1e-9);
    // This lands exactly on the second task's due time, which must count as due.
    UiClock::advance(0.2);
    queue.runDue();
    EXPECT_EQ(ran, (std::vector<int>{2}));
    UiClock::advance(1.0);
    queue.runDue();
    EXPECT_EQ(ran, (std::vector<int>{2, 5}));
}

TEST_F(MainQueueTest, RepeatingTimerFiresEachIntervalUntilItCancelsItselfInItsCallback) {
    int fired = 0;
    auto timer = queue.schedule(0.1, true, [&](Timer& self) {
        if (++fired == 3) self.cancel();
    });
    // Ten intervals pass but the third firing cancels, so the seven later turns must add nothing.
    for (int i = 0; i < 10; ++i) {
        UiClock::advance(0.1);
        queue.runDue();
    }
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(timer->isValid());
}

TEST_F(MainQueueTest, CancelledTimerAndTaskOfAGoneOwnerNeverRun) {
    bool timerRan = false, ownedRan = false, aliveRan = false;
    auto timer = queue.schedule(0.1, false, [&](Timer&) { timerRan = true; });
    timer->cancel();
    auto gone = std::make_shared<int>(1);
    auto alive = std::make_shared<int>(2);
    queue.post(gone, [&] { ownedRan = true; });
    queue.post(alive, [&] { aliveRan = true; });
    // Drops the test's only strong reference, so the task is skipped only if the queue did not
    // keep its owner alive.
    gone.reset();
    // Well past the timer's 0.1 s, so only the cancellation can have kept it from firing.
    UiClock::advance(1);
    queue.runDue();
    EXPECT_FALSE(timerRan);
    EXPECT_FALSE(ownedRan);
    EXPECT_TRUE(aliveRan);
}

TEST_F(MainQueueTest, NotificationsReachLiveObserversOfTheirNameOnlyAndHopThreads) {
    auto& center = NotificationCenter::shared();
    std::vector<int> seen;
    auto token = center.observe("parameterBeginEdit", [&](const Notification& n) { seen.push_back(std::any_cast<int>(n.payload)); });
    auto other = center.observe("other", [&](const Notification&) { seen.push_back(-1); });
    center.post("parameterBeginEdit", 7);
    std::thread([&] { center.postFromAnyThread("parameterBeginEdit", 8); }).join();
    // The 7 arrived inside post itself, while the 8 waits for a turn of the queue even though its
    // thread has finished.
    EXPECT_EQ(seen, (std::vector<int>{7}));
    queue.runDue();
    EXPECT_EQ(seen, (std::vector<int>{7, 8}));
    // The token's lifetime is the subscription's, so the 9 below reaches nobody.
    token.reset();
    center.post("parameterBeginEdit", 9);
    EXPECT_EQ(seen, (std::vector<int>{7, 8}));
}

TEST_F(MainQueueTest, TweensFollowTheirCurvesOnTheTestClock) {
    struct Case {
        Animation animation;
        double at;  // seconds after the start
        float expected;
    };
    // Halfway through, easeOut gives 1 - 0.5^3 = 0.875; a quarter through, easeInOut gives 4 x
    // 0.25^3 = 0.0625. The repeating one has turned round at 1 s, so 1.25 s reads 1 - 0.25 = 0.75.
    const Case cases[] = {
        {Animation::easeOut(0.2), 0.1, 0.875f},  // 1 - (1/2)^3
        {Animation::easeInOut(0.2), 0.1, 0.5f},
        {Animation::easeInOut(0.2), 0.05, 0.0625f},
        {Animation::easeOut(0.2), 0.2, 1.f},
        {Animation::spring(), 1.0, 1.f},
        {Animation::linear(1.0).repeatingForever(), 1.25, 0.75f},  // on its way back
    };
    for (const Case& c : cases) {
        // Set before the animation starts, so that advancing by `at` gives the time since its
        // start.
        UiClock::useManual(0);
        Animated<float> value(0.f);
        value.animateTo(1.f, c.animation);
        UiClock::advance(c.at);
        EXPECT_NEAR(value.value(), c.expected, 1e-4) << c.at;
    }
}
