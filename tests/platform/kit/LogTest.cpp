/*
 * Checks that messages sent through the kit's log functions arrive at the installed channel with
 * the right level, module and finished text. The fixture swaps in a channel that stores what it
 * gets, the tests log and then read the stored lines, and the earlier channel is put back
 * afterwards. The last test swaps counting channels while a second thread logs, with atomic
 * counters shared between the channels and the test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/kit/ofLog.h"

namespace {

struct Captured {
    ofLogLevel level;
    std::string module;
    std::string message;
};

class CaptureChannel : public ofBaseLoggerChannel {
public:
    void log(ofLogLevel level, const std::string& module, const std::string& message) override {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back({level, module, message});
    }
    std::mutex mutex;
    std::vector<Captured> lines;
};

class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = ofGetLoggerChannel();
        ofSetLoggerChannel(channel);
        // The channel and level outlive a single test, so each test starts again from notice,
        // whatever level the one before it left.
        ofSetLogLevel(OF_LOG_NOTICE);
    }
    void TearDown() override { ofSetLoggerChannel(previous); }
    std::shared_ptr<CaptureChannel> channel = std::make_shared<CaptureChannel>();
    std::shared_ptr<ofBaseLoggerChannel> previous;
};

TEST_F(LogTest, FormatsAndStreamsWithModuleAndLevel) {
    ofLogError("ConfigService", "Failed to save config to: %s (%d)", "/x/config.json", 5);
    ofLogWarning("Bridge") << "value " << 3;
    ofLog(OF_LOG_NOTICE, "plain %s", "text");
    // Stops the test here on a wrong count, since the lines below index the vector.
    ASSERT_EQ(channel->lines.size(), 3u);
    EXPECT_EQ(channel->lines[0].level, OF_LOG_ERROR);
    EXPECT_EQ(channel->lines[0].module, "ConfigService");
    EXPECT_EQ(channel->lines[0].message, "Failed to save config to: /x/config.json (5)");
    EXPECT_EQ(channel->lines[1].module, "Bridge");
    EXPECT_EQ(channel->lines[1].message, "value 3");
    EXPECT_EQ(channel->lines[2].module, "");
    EXPECT_EQ(channel->lines[2].message, "plain text");
}

TEST_F(LogTest, DropsMessagesBelowTheLevel) {
    ofLogVerbose("Engine") << "hidden";
    // The verbose line fell below notice; raising the level to error now drops the warning too, so
    // just the fatal error is stored.
    ofSetLogLevel(OF_LOG_ERROR);
    ofLogWarning("Engine", "hidden too");
    ofLogFatalError("Engine", "shown");
    ASSERT_EQ(channel->lines.size(), 1u);
    EXPECT_EQ(channel->lines[0].level, OF_LOG_FATAL_ERROR);
}

// Counts the lines that are not the writer's "tick", whichever channel they reach.
class TickChannel : public ofBaseLoggerChannel {
public:
    // Holds references, so both counters must outlive the channel and any thread still logging to
    // it.
    explicit TickChannel(std::atomic<int>& foreign, std::atomic<int>& received)
        : foreign_(foreign), received_(received) {}
    void log(ofLogLevel level, const std::string& module, const std::string& message) override {
        if (level != OF_LOG_NOTICE || module != "Worker" || message != "tick") ++foreign_;
        ++received_;
    }

private:
    std::atomic<int>& foreign_;
    std::atomic<int>& received_;
};

TEST_F(LogTest, ChannelCanBeSwappedWhileOtherThreadsLog) {
    std::atomic<int> foreign{0}, swappedOut{0}, kept{0};
    auto keptChannel = std::make_shared<TickChannel>(foreign, kept);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop) ofLogNotice("Worker", "tick");
    });
    // Each swapped-out channel is released here while the writer may still be using it.
    for (int i = 0; i < 200; ++i) {
        // The test keeps no pointer to this channel, so the next call drops the kit's hold on it.
        ofSetLoggerChannel(std::make_shared<TickChannel>(foreign, swappedOut));
        ofSetLoggerChannel(keptChannel);
    }
    // The channel left in place goes on receiving the writer's lines.
    const int before = kept;
    // The deadline turns a writer that no longer reaches the kept channel into a failed
    // expectation instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (kept == before && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    stop = true;
    writer.join();
    EXPECT_GT(kept.load(), before);
    EXPECT_EQ(foreign.load(), 0);
}

}  // namespace
