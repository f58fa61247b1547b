// The engine thread and its task queue: order, deferral to the next tick, failures handed to the
// waiting caller, inline runs, start and stop with the thread joined.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <nlohmann/json.hpp>

#include "engine/graph/ShaderChainerService.h"
#include "engine/nodes/NodeDemand.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/runtime/TickPacer.h"
#include "engine/shaders/ShaderKind.h"
#include "engine/sources/VideoSourceService.h"
#include "engine/workspace/ConfigService.h"
#include "tests/engine/runtime/RuntimeTestSupport.h"

namespace runtimetest {
namespace {

using namespace std::chrono_literals;

// Polls until the condition holds or a generous time passed; true when it held.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class EngineLoopTest : public EngineTest {};

TEST_F(EngineLoopTest, TasksRunInPostingOrderAndTasksPostedWhileDrainingWaitForTheNextDrain) {
    std::vector<int> ran;
    for (int i = 0; i < 5; ++i) loop().post([&ran, i] { ran.push_back(i); });
    loop().post([&] {
        ran.push_back(5);
        loop().post([&] { ran.push_back(6); });
    });
    loop().drainQueue();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    loop().drainQueue();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(EngineLoopTest, QueuedWorkRunsOnTheCallersThreadUntilTheEngineThreadRuns) {
    const auto caller = std::this_thread::get_id();
    EXPECT_EQ(bridge::runOnEngineThread([] { return std::this_thread::get_id(); }, std::thread::id()), caller);

    vlr_start_engine_thread();
    const auto engine = bridge::runOnEngineThread([] { return std::this_thread::get_id(); }, std::thread::id());
    EXPECT_NE(engine, caller);
    EXPECT_NE(engine, std::thread::id());
    // A queued call made by queued work runs inline on the engine thread instead of waiting for itself.
    EXPECT_EQ(bridge::runOnEngineThread([] { return bridge::runOnEngineThread([] { return 7; }, -1); }, -1), 7);

    vlr_stop_engine_thread();
    EXPECT_EQ(bridge::runOnEngineThread([] { return std::this_thread::get_id(); }, std::thread::id()), caller);
}

TEST_F(EngineLoopTest, AFailingTaskReachesItsCallerAndTheLoopKeepsTicking) {
    vlr_start_engine_thread();
    testing::internal::CaptureStderr();
    EXPECT_EQ(bridge::runOnEngineThread([]() -> int { throw std::runtime_error("task failed on purpose"); }, -1), -1);
    std::string error;
    EXPECT_FALSE(loop().runSync([] { throw 42; }, &error));
    EXPECT_FALSE(error.empty());
    // Plain posted tasks that throw, and an empty task, are reported and skipped.
    loop().post([] { throw std::logic_error("plain task failed on purpose"); });
    loop().post(EngineLoop::Task());
    EXPECT_EQ(bridge::runOnEngineThread([] { return 5; }, -1), 5);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("task failed on purpose"), std::string::npos) << log;
    EXPECT_NE(log.find("plain task failed on purpose"), std::string::npos) << log;
    EXPECT_EQ(log.find("VLR: engine thread"), std::string::npos) << log;
    EXPECT_TRUE(loop().isRunning());
}

TEST_F(EngineLoopTest, StoppingFailsTheCallsStillQueuedAndKeepsPlainTasksForTheNextStart) {
    vlr_start_engine_thread();
    std::atomic<bool> blocking{false}, release{false};
    loop().post([&] {
        blocking = true;
        while (!release) std::this_thread::sleep_for(1ms);
    });
    ASSERT_TRUE(eventually([&] { return blocking.load(); }));

    std::atomic<bool> ran{false};
    std::atomic<int> result{0};
    std::thread caller([&] {
        result = bridge::runOnEngineThread(
            [&] {
                ran = true;
                return 1;
            },
            -1);
    });
    std::atomic<bool> plainRan{false};
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> lock(loop().queueMutex);
        return loop().taskQueue.size() == 1;
    }));
    loop().post([&] { plainRan = true; });

    std::thread stopper([] { vlr_stop_engine_thread(); });
    ASSERT_TRUE(eventually([&] { return !loop().isRunning(); }));
    release = true;
    stopper.join();
    caller.join();
    EXPECT_EQ(result.load(), -1);
    EXPECT_FALSE(ran.load());
    EXPECT_FALSE(plainRan.load());

    vlr_start_engine_thread();
    EXPECT_TRUE(eventually([&] { return plainRan.load(); }));
}

TEST_F(EngineLoopTest, StopJoinsTheThreadAndStartRunsOneThreadAtATime) {
    vlr_start_engine_thread();
    const auto first = bridge::runOnEngineThread([] { return std::this_thread::get_id(); }, std::thread::id());
    vlr_start_engine_thread();  // already running: nothing
    EXPECT_EQ(bridge::runOnEngineThread([] { return std::this_thread::get_id(); }, std::thread::id()), first);

    // A task that posts itself again counts ticks.
    std::atomic<int> ticks{0};
    std::function<void()> counter = [&] {
        ++ticks;
        loop().post(counter);
    };
    loop().post(counter);
    ASSERT_TRUE(eventually([&] { return ticks.load() >= 3; }));

    vlr_stop_engine_thread();
    EXPECT_FALSE(loop().isRunning());
    const int atStop = ticks.load();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ticks.load(), atStop) << "a tick ran after the stop returned";
    vlr_stop_engine_thread();  // stopped: returns at once

    // Started again: a new thread picks up the queue where it was left.
    vlr_start_engine_thread();
    EXPECT_TRUE(eventually([&] { return ticks.load() > atStop; }));
    EXPECT_NE(bridge::runOnEngineThread([] { return std::this_thread::get_id(); }, std::thread::id()),
              std::this_thread::get_id());
    vlr_stop_engine_thread();
    {
        std::lock_guard<std::mutex> lock(loop().queueMutex);
        loop().taskQueue.clear();  // the counter
    }
}

// A stop begins by leaving frames undrawn, so it never waits for the rest of a big graph's frame;
// the calls queued meanwhile still run, and the next start draws again.
TEST_F(EngineLoopTest, AStopLeavesTheFramesUndrawnWhileQueuedCallsStillRun) {
    const std::string id = addCountingSource();
    auto source = std::dynamic_pointer_cast<CountingSource>(VideoSourceService::getInstance()->videoSourceForId(id));
    ASSERT_TRUE(source);
    const auto updates = [&] { return bridge::runOnEngineThread([&] { return source->updates.load(); }, -1); };
    vlr_start_engine_thread();
    ASSERT_TRUE(eventually([&] { return updates() >= 2; }));

    vlr_stop_engine_drawing();
    const int atStop = updates();  // the tick in progress has ended: every later one draws nothing
    for (int call = 0; call < 3; ++call) EXPECT_EQ(updates(), atStop);

    vlr_stop_engine_thread();
    vlr_start_engine_thread();
    EXPECT_TRUE(eventually([&] { return updates() > atStop; }));
    vlr_stop_engine_thread();
}

// Hand-overs between passes: a chain of a counting source and three effects, ticked by hand. A
// job another thread queues while the tick draws runs at the next hand-over: after the pass in
// progress and before the passes still to come, in the same tick.
class HandOverTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        NodeDemand::getInstance()->clearLooks();  // every node drawn
        source = addCountingSource();
        for (auto* effect : {&first, &second, &third}) *effect = addShaderOfType(ShaderTypeHSB);
        ASSERT_TRUE(connect(source, first));
        ASSERT_TRUE(connect(first, second));
        ASSERT_TRUE(connect(second, third));
        loop().tick();
        counting = std::dynamic_pointer_cast<CountingSource>(VideoSourceService::getInstance()->videoSourceForId(source));
        ASSERT_TRUE(counting);
    }
    void TearDown() override {
        if (counting) counting->onUpdate = nullptr;
        EngineTest::TearDown();
    }
    static std::shared_ptr<Connectable> node(const std::string& id) {
        if (auto found = ShaderChainerService::getInstance()->nodeForId(id)) return found;
        return nullptr;
    }
    // Queues the job from another thread, as the front end's calls come.
    static void postFromElsewhere(std::function<void()> job) {
        std::thread([job = std::move(job)]() mutable { loop().post(std::move(job)); }).join();
    }
    // Queues the job while the source draws, for the hand-over after it; `then` queued by the job,
    // from elsewhere again, for the hand-over after that (the first effect's pass).
    void duringTheTick(std::function<void()> job, std::function<void()> then = {}) {
        auto armed = std::make_shared<bool>(true);
        counting->onUpdate = [armed, job, then] {
            if (!std::exchange(*armed, false)) return;
            postFromElsewhere([job, then] {
                job();
                if (then) postFromElsewhere(then);
            });
        };
    }
    std::string source, first, second, third;
    std::shared_ptr<CountingSource> counting;
};

TEST_F(HandOverTest, AJobQueuedDuringATickRunsBetweenItsPasses) {
    std::map<std::string, uint64_t> before, atFirstJob, atSecondJob;
    const auto passes = [&](std::map<std::string, uint64_t>& into) {
        for (const auto& id : {first, second, third}) into[id] = node(id)->frameCounter;
    };
    passes(before);
    bool firstRan = false, secondRan = false;
    duringTheTick(
        [&] {
            firstRan = true;
            passes(atFirstJob);
        },
        [&] {
            secondRan = true;
            passes(atSecondJob);
        });
    const uint64_t ticksBefore = counting->updates.load();
    loop().tick();
    ASSERT_TRUE(firstRan && secondRan) << "the jobs waited for the next tick";
    EXPECT_EQ(counting->updates.load(), int(ticksBefore) + 1);
    // The first after the source's pass, before any effect's; the second after the first effect's.
    EXPECT_EQ(atFirstJob, before);
    EXPECT_GT(atSecondJob[first], before[first]);
    EXPECT_EQ(atSecondJob[second], before[second]);
    EXPECT_EQ(atSecondJob[third], before[third]);
    for (const auto& id : {first, second, third}) EXPECT_GT(node(id)->frameCounter, atSecondJob[id]) << id;

    // A task the ticking thread queues itself (a step that re-posts itself) waits for the next tick.
    int ran = 0;
    bool posted = false;
    counting->onUpdate = [&] {
        if (!std::exchange(posted, true)) loop().post([&] { ++ran; });
    };
    loop().tick();
    EXPECT_EQ(ran, 0);
    loop().tick();
    EXPECT_EQ(ran, 1);
}

// A job run at a hand-over that reshapes the graph (removes a node, even the one whose pass just
// ended, or one whose pass is still to come) ends the tick's walk: nothing is drawn after it, the
// walk touches no node it let go, and the next tick draws the graph as it is now.
TEST_F(HandOverTest, AJobThatReshapesTheGraphMidTickEndsTheWalkAndTheNextTickDrawsTheRest) {
    struct Case {
        const char* name;
        const char* removed;   // the node the job removes
        bool atFirstsPass;     // at the hand-over after the first effect's pass, else after the source's
    };
    const Case cases[] = {
        {"the second effect, after the source's pass", "second", false},
        {"the second effect, after the first effect's pass", "second", true},
        {"the first effect, after its own pass", "first", true},
        {"the source, after its own pass", "source", false},
        {"the third effect, after the first effect's pass", "third", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::map<std::string, std::string> ids{{"source", source}, {"first", first}, {"second", second}, {"third", third}};
        std::map<std::string, std::shared_ptr<Connectable>> held;  // kept to read their counts
        for (const auto& [name, id] : ids) held[name] = node(id);
        std::map<std::string, uint64_t> atJob;
        const auto remove = [&] {
            vlr_remove_connectable(ids.at(c.removed).c_str());
            // (A node cut from its input shows none: its picture is cleared by the removal.)
            for (const auto& [name, kept] : held) atJob[name] = kept->frameCounter;
        };
        if (c.atFirstsPass)
            duringTheTick([] {}, remove);
        else
            duringTheTick(remove);
        loop().tick();
        ASSERT_FALSE(atJob.empty()) << "the job did not run in the tick";
        EXPECT_EQ(node(ids.at(c.removed)), nullptr);
        for (const auto& [name, kept] : held)
            EXPECT_EQ(kept->frameCounter, atJob[name]) << name << " was drawn after the graph changed";
        // The next tick draws what is still cabled to the source.
        std::map<std::string, uint64_t> after;
        for (const auto& [name, kept] : held) after[name] = kept->frameCounter;
        loop().tick();
        const bool sourceGone = std::string(c.removed) == "source";
        bool cabled = !sourceGone;
        for (const char* name : {"first", "second", "third"}) {
            cabled = cabled && name != std::string(c.removed);
            if (cabled) {
                EXPECT_GT(held[name]->frameCounter, after[name]) << name;
            }
        }
    }
}

TEST_F(EngineLoopTest, TheFrameRateIsMeasuredWhileTheThreadTicks) {
    vlr_start_engine_thread();
    EXPECT_TRUE(eventually([] { return vlr_get_engine_fps() > 0.f; }, 5s));
}

// The engine thread keeps its rate of sixty ticks a second while it sleeps between ticks: ticks
// counted over a second by a task that posts itself again, never more than the grid allows.
TEST_F(EngineLoopTest, TheThreadTicksSixtyTimesASecond) {
    // The count outlives no test: the task still queued when the thread stops (run by the next
    // test's thread) finds it gone and posts nothing.
    struct Count {
        std::atomic<int> ticks{0};
        std::atomic<bool> counting{true};
        std::function<void()> counter;
    };
    auto count = std::make_shared<Count>();
    count->counter = [weak = std::weak_ptr<Count>(count)] {
        auto held = weak.lock();
        if (!held || !held->counting) return;
        ++held->ticks;
        EngineLoop::getInstance()->post(held->counter);
    };
    std::atomic<int>& ticks = count->ticks;
    vlr_start_engine_thread();
    ASSERT_TRUE(eventually([] { return vlr_get_engine_fps() > 0.f; }, 5s));  // past the first ticks
    loop().post(count->counter);
    ASSERT_TRUE(eventually([&] { return ticks.load() >= 1; }));
    const int first = ticks.load();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(1s);
    const int counted = ticks.load() - first;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    count->counting = false;
    vlr_stop_engine_thread();
    // A tick woken late may fall into the second beside the ticks of its grid: one more at most.
    EXPECT_LE(counted, int(elapsed * 60.0) + 2);
    EXPECT_GE(counted, 20) << "the thread sleeps far past its ticks' deadlines";
}

// The engine thread asks to be woken on time: the shortest timer slack and, where the kernel shows
// the fair scheduler's slices, a short one, which a thread it starts does not inherit; its policy
// and nice value stay the caller's.
TEST_F(EngineLoopTest, TheEngineThreadAsksToBeWokenOnTime) {
    struct Attributes {
        unsigned long slack = 0;
        int policy = -1, nice = 0;
        long slice = -1;  // nanoseconds; -1 where the kernel does not show it
    };
    auto read = [] {
        Attributes a;
        a.slack = static_cast<unsigned long>(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0));
        a.policy = sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
        a.nice = getpriority(PRIO_PROCESS, 0);  // the calling thread's
        std::ifstream sched("/proc/thread-self/sched");
        for (std::string line; std::getline(sched, line);)
            if (line.rfind("se.slice", 0) == 0) a.slice = std::atol(line.substr(line.find(':') + 1).c_str());
        return a;
    };
    const Attributes caller = read();
    vlr_start_engine_thread();
    Attributes engine;
    Attributes started;
    ASSERT_TRUE(loop().runSync(
        [&] {
            engine = read();
            std::thread([&] { started = read(); }).join();
        },
        nullptr));
    vlr_stop_engine_thread();
    EXPECT_LE(engine.slack, 1000u);
    EXPECT_EQ(engine.policy, caller.policy);
    EXPECT_EQ(engine.nice, caller.nice);
    if (caller.slice > 0) {
        EXPECT_LT(engine.slice, caller.slice);
        EXPECT_EQ(started.slice, caller.slice);
    }
}

// The ticks' deadlines: one period apart from the first tick on; a tick that starts at most a
// millisecond behind its deadline keeps the grid (the next one is due on it), one that starts
// later lays the grid again from its own start, so the tick after it comes a whole period later.
TEST(TickPacerTest, WakeUpDelaysKeepTheGridAndALateTickIsFollowedAWholePeriodLater) {
    using namespace std::chrono;
    using Ms = duration<double, std::milli>;
    struct Case {
        const char* name;
        std::vector<double> starts;     // ms after the first tick's start
        std::vector<double> deadlines;  // ms, the next tick's due time returned for each start
    };
    const Case cases[] = {
        {"on time", {0, 10, 20, 30}, {10, 20, 30, 40}},
        {"woken a little late", {0, 10.4, 20.9, 30}, {10, 20, 30, 40}},
        {"one long tick", {0, 10, 25, 35, 45}, {10, 20, 35, 45, 55}},
        {"woken late", {0, 10, 21.5, 31.5}, {10, 20, 31.5, 41.5}},
        {"far behind", {0, 10, 45, 55}, {10, 20, 55, 65}},
    };
    for (const Case& c : cases) {
        TickPacer pacer(milliseconds(10));
        const auto origin = TickPacer::Clock::now();
        for (size_t i = 0; i < c.starts.size(); ++i) {
            const auto at = origin + duration_cast<TickPacer::Clock::duration>(Ms(c.starts[i]));
            const double due = Ms(pacer.begin(at) - origin).count();
            EXPECT_NEAR(due, c.deadlines[i], 1e-3) << c.name << ", tick " << i;
        }
    }
}

TEST_F(EngineLoopTest, TheAutosaveChecksAtMostEveryFiftySecondsAndWritesOnlyAChangedConfiguration) {
    auto* config = ConfigService::getInstance();
    auto* layout = LayoutStateService::getInstance();
    loop().lastAutosaveCheckTime = 0.0;
    config->saveConfig();
    config->flushSaves();  // written on the configuration's own thread
    const auto saved = config->lastSavedConfig();
    layout->helpEnabled = !layout->helpEnabled;  // changes the document without saving it
    ASSERT_NE(config->currentConfig(), saved);

    loop().autosaveCheck(49.9);  // not 50 s since the last check
    config->flushSaves();
    EXPECT_EQ(config->lastSavedConfig(), saved);
    loop().autosaveCheck(50.0);
    config->flushSaves();
    EXPECT_EQ(config->lastSavedConfig(), config->currentConfig());
    EXPECT_EQ(loop().lastAutosaveCheckTime, 50.0);

    layout->helpEnabled = !layout->helpEnabled;
    const auto before = config->lastSavedConfig();
    loop().autosaveCheck(99.0);
    config->flushSaves();
    EXPECT_EQ(config->lastSavedConfig(), before);
    loop().autosaveCheck(100.0);
    config->flushSaves();
    EXPECT_EQ(config->lastSavedConfig(), config->currentConfig());

    // Nothing before 10 s of kit time, whatever the last check.
    loop().lastAutosaveCheckTime = -100.0;
    layout->helpEnabled = !layout->helpEnabled;
    loop().autosaveCheck(9.0);
    config->flushSaves();
    EXPECT_NE(config->lastSavedConfig(), config->currentConfig());
    layout->helpEnabled = !layout->helpEnabled;
    loop().lastAutosaveCheckTime = 0.0;
}

TEST(EngineLoopEnvironment, LeakTestStartsOnlyForAPositiveNumber) {
    struct Case {
        const char* value;
        int cycles;
    };
    for (const Case& c : {Case{"2", 2}, Case{"12abc", 12}, Case{"0", 0}, Case{"-3", 0}, Case{"abc", 0}, Case{"", 0}}) {
        setenv("VLR_LEAK_TEST", c.value, 1);
        EXPECT_EQ(EngineLoop::leakTestCyclesFromEnvironment(), c.cycles) << '"' << c.value << '"';
    }
    unsetenv("VLR_LEAK_TEST");
    EXPECT_EQ(EngineLoop::leakTestCyclesFromEnvironment(), 0);
}

TEST(TerminateHandlerDeathTest, ReportsTheUncaughtExceptionAndAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto throwing = [](auto value) {
        std::set_terminate(engineTerminateHandler);
        try {
            throw value;
        } catch (...) {
            std::terminate();  // as an exception leaving a noexcept function
        }
    };
    EXPECT_DEATH(throwing(std::runtime_error("kaboom")), "\\*\\*\\* VLR TERMINATE: kaboom");
    EXPECT_DEATH(throwing(42), "\\*\\*\\* VLR TERMINATE: unknown exception type");
    EXPECT_DEATH(
        {
            std::set_terminate(engineTerminateHandler);
            std::terminate();
        },
        "\\*\\*\\* VLR TERMINATE: no active exception \\(direct std::terminate call\\)");
}

}  // namespace
}  // namespace runtimetest
