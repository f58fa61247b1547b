// The line of one community job's requests: one at the service at a time, each reply to its own
// request, replies after a stop dropped; and the worker's order and closing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/client/GatewayWorker.h"
#include "app/client/RequestLine.h"

namespace clienttest {
namespace {

// A stand-in service: records what was sent; the test answers when it likes.
struct Service {
    std::vector<int> sent;
    RequestLine<std::string> line;
    std::vector<std::pair<int, std::string>> answers;  // request, reply

    void request(int n) {
        line.add([this, n] { sent.push_back(n); }, [this, n](std::string reply) { answers.push_back({n, reply}); });
    }
};

TEST(RequestLine, OverlappingRequestsReachTheirOwnCompletionsWhenTheFirstReplyIsLate) {
    Service service;
    service.request(1);
    service.request(2);
    service.request(3);
    // Only the first is at the service until it is answered, however long that takes.
    EXPECT_EQ(service.sent, (std::vector<int>{1}));
    EXPECT_TRUE(service.answers.empty());
    service.line.deliver("page 1");
    EXPECT_EQ(service.sent, (std::vector<int>{1, 2}));
    service.line.deliver("page 2");
    service.line.deliver("page 3");
    using Answers = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(service.answers, (Answers{{1, "page 1"}, {2, "page 2"}, {3, "page 3"}}));
    // A reply that nothing waits for is dropped.
    service.line.deliver("stray");
    EXPECT_EQ(service.answers.size(), 3u);
    EXPECT_EQ(service.line.inFlight(), 0u);
}

TEST(RequestLine, StoppingAnswersEveryRequestEmptyAndDropsTheLateReply) {
    Service service;
    service.request(1);
    service.request(2);
    const auto answerAll = service.line.abandonAll("");
    EXPECT_TRUE(service.answers.empty()) << "the answers run when the caller runs them";
    answerAll();
    using Answers = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(service.answers, (Answers{{1, ""}, {2, ""}}));
    // A request made after the stop waits for the late reply of the abandoned one.
    service.request(3);
    EXPECT_EQ(service.sent, (std::vector<int>{1}));
    service.line.deliver("late reply to 1");
    EXPECT_EQ(service.sent, (std::vector<int>{1, 3}));
    service.line.deliver("reply to 3");
    EXPECT_EQ(service.answers, (Answers{{1, ""}, {2, ""}, {3, "reply to 3"}}));
}

TEST(RequestLine, ACompletionMayStartTheNextRequestOfItsJob) {
    RequestLine<int> line;
    std::vector<int> sent, answered;
    std::function<void(int)> next = [&](int page) {
        line.add([&sent, page] { sent.push_back(page); },
                 [&, page](int reply) {
                     answered.push_back(reply);
                     if (page < 3) next(page + 1);
                 });
    };
    next(1);
    for (int reply = 10; reply <= 30; reply += 10) line.deliver(reply);
    EXPECT_EQ(sent, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(answered, (std::vector<int>{10, 20, 30}));
}

TEST(GatewayWorker, RunsJobsInOrderAndDropsWhatWaitsWhenClosed) {
    GatewayWorker worker;
    std::vector<std::string> events;  // written by the worker, then (after close) by this thread
    std::atomic<bool> release{false}, started{false};
    auto job = [&](std::string name, bool block = false) {
        return GatewayWorker::Job{[&, name, block] {
                                      started = true;
                                      while (block && !release)
                                          std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                      events.push_back("ran " + name);
                                  },
                                  [&events, name] { events.push_back("dropped " + name); }};
    };
    worker.submit(job("before open"));
    worker.open();
    worker.submit(job("first", true));
    worker.submit(job("second"));
    while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread releaser([&] {
        while (worker.isOpen()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        release = true;
    });
    worker.close();  // waits for "first", then drops "second"
    releaser.join();
    worker.submit(job("after close"));
    EXPECT_EQ(events,
              (std::vector<std::string>{"dropped before open", "ran first", "dropped second", "dropped after close"}));
}

}  // namespace
}  // namespace clienttest
