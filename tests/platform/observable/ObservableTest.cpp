#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/observable/observable.h"

namespace {

TEST(Observable, NotifiesNewestSubscriberFirstWithArguments) {
    observable::subject<void(int)> subject;
    std::vector<std::string> calls;
    auto a = subject.subscribe([&](int v) { calls.push_back("a" + std::to_string(v)); });
    auto b = subject.subscribe([&](int v) { calls.push_back("b" + std::to_string(v)); });
    subject.notify(7);
    EXPECT_EQ(calls, (std::vector<std::string>{"b7", "a7"}));
}

TEST(Observable, UniqueSubscriptionEndsWhenDestroyedOrReplaced) {
    observable::subject<void()> subject;
    int first = 0, second = 0;
    {
        observable::unique_subscription handle = subject.subscribe([&] { ++first; });
        subject.notify();
        handle = subject.subscribe([&] { ++second; });  // replacing ends the first
        subject.notify();
    }
    subject.notify();  // destroyed: neither is called
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(subject.empty());
}

TEST(Observable, InfiniteSubscriptionStaysUntilUnsubscribed) {
    observable::subject<void()> subject;
    int calls = 0;
    {
        auto sub = subject.subscribe([&] { ++calls; });
        sub.release();  // forgetting the handle keeps the callback
    }
    subject.notify();
    EXPECT_EQ(calls, 1);
    auto sub = subject.subscribe([] {});
    sub.unsubscribe();
    sub.unsubscribe();  // a second time does nothing
    EXPECT_EQ(subject.size(), 1u);
}

TEST(Observable, CallbackRemovedDuringNotificationIsSkipped) {
    observable::subject<void()> subject;
    int laterCalls = 0;
    observable::infinite_subscription older = subject.subscribe([&] { ++laterCalls; });
    auto newer = subject.subscribe([&] { older.unsubscribe(); });
    subject.notify();  // newer runs first and removes older before its turn
    EXPECT_EQ(laterCalls, 0);
}

TEST(Observable, SubscriptionOutlivingItsSubjectLeavesTheNextSubjectAlone) {
    // The next subject takes the same storage, so a handle that still pointed at its old subject
    // would remove the new subject's callback.
    std::optional<observable::subject<void()>> subject;
    subject.emplace();
    observable::unique_subscription handle = subject->subscribe([] {});
    subject.reset();
    subject.emplace();
    int calls = 0;
    auto kept = subject->subscribe([&] { ++calls; });
    handle.unsubscribe();
    EXPECT_FALSE(handle.valid());
    subject->notify();
    EXPECT_EQ(calls, 1);
}

}  // namespace
