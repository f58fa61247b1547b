// The leak test: its report lines, the live counts back at the baseline once the history is
// cleared, its early end after a failed add, and its start from the environment at start-up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <regex>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/persistence/LayoutStateService.h"
#include "engine/runtime/bridge/LeakTest.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "platform/kit/ofLog.h"
#include "tests/engine/runtime/RuntimeTestSupport.h"

namespace runtimetest {
namespace {


// The cycle with the kinds this build has: a counting source and an Isofractal effect.
LeakTestSteps stepsWithBuiltKinds() {
    LeakTestSteps steps;
    // The copy is needed because `id` ends with the lambda, and a pointer from c_str() would end
    // with it. Null reports a failed add. The type number passed in is ignored.
    steps.addShaderVideoSource = [](int) -> char* {
        const std::string id = EngineTest::addCountingSource();
        return id.empty() ? nullptr : strdup(id.c_str());
    };
    steps.addShader = [](int) { return vlr_add_shader(ShaderTypeIsoFract); };
    return steps;
}

// Keeps the report lines in order and drops whatever else reached stdout. Searching backwards from
// position 0 can match only at the start of a line, so a line that merely mentions LEAK_TEST is
// left out, while "LEAK_TEST: failed ..." is kept.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (line.rfind("LEAK_TEST", 0) == 0) result.push_back(line);
    return result;
}

// The JSON document at the end of a report line.
nlohmann::json documentOf(const std::string& line) { return nlohmann::json::parse(line.substr(line.find('{'))); }

// The steps are set for the whole process, not per run, so they are installed after the base
// set-up and replaced by empty ones before the base tear-down. An empty set selects the leak
// test's own steps.
class LeakTestTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        setLeakTestSteps(stepsWithBuiltKinds());
    }
    void TearDown() override {
        setLeakTestSteps({});
        EngineTest::TearDown();
    }
    // Returns what the leak test printed to stdout. With `document` given, the returned JSON
    // string passes to the caller, who must release it with vlr_free_string; otherwise it is
    // released here.
    static std::string run(int cycles, char** document = nullptr) {
        testing::internal::CaptureStdout();
        char* result = vlr_run_leak_test(cycles);
        std::string out = testing::internal::GetCapturedStdout();
        if (document)
            *document = result;
        else
            vlr_free_string(result);
        return out;
    }
};

TEST_F(LeakTestTest, ReportsEachCycleAndTheLiveCountsReturnToTheBaselineAfterTheHistoryIsCleared) {
    vlr_start_engine_thread();
    run(1);  // services and kinds made on first use stay for the process: not counted as growth
    char* document = nullptr;
    const auto report = lines(run(2, &document));
    ASSERT_NE(document, nullptr);
    // Two cycles give six lines: the baseline, one line for each cycle, two final lines and the
    // maps line. It must be an assertion, since the code below indexes the report up to 5.
    ASSERT_EQ(report.size(), 6u) << testing::PrintToString(report);
    // Only the form of the memory figures is checked, as resident memory differs from run to run;
    // the change may be negative. regex_match has to cover the whole line, hence the trailing
    // wildcards.
    const std::vector<std::regex> expected = {
        std::regex(R"(LEAK_TEST_BASELINE: rss=\d+\.\d MB \{"live":.*)"),
        std::regex(R"(LEAK_TEST_CYCLE 1: rss=\d+\.\d MB \(Δ-?\d+\.\d\) .*Shader:\d+.*)"),
        std::regex(R"(LEAK_TEST_CYCLE 2: rss=\d+\.\d MB \(Δ-?\d+\.\d\) .*)"),
        std::regex(R"(LEAK_TEST_FINAL_BEFORE_UNDO_CLEAR: rss=\d+\.\d MB \(Δ-?\d+\.\d\) \{.*)"),
        std::regex(R"(LEAK_TEST_FINAL_AFTER_UNDO_CLEAR: rss=\d+\.\d MB \(Δ-?\d+\.\d\) \{.*)"),
        std::regex(R"(LEAK_TEST_MAPS: oscillators=\d+ parameterMap=\d+)"),
    };
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(std::regex_match(report[i], expected[i])) << report[i];

    const auto baseline = documentOf(report[0])["live"];
    const auto beforeClear = documentOf(report[3])["live"];
    const auto afterClear = documentOf(report[4]);
    // The returned document is the one printed after the clear. Parsed values are compared, so
    // spacing and key order don't matter.
    EXPECT_EQ(afterClear, nlohmann::json::parse(document));
    vlr_free_string(document);

    // The history held the last cycles' nodes until it was cleared.
    EXPECT_GT(beforeClear.value("Command", 0), baseline.value("Command", 0));
    EXPECT_GT(beforeClear.value("Shader", 0), baseline.value("Shader", 0));
    // A tag missing from the baseline counts as 0, so a kind that first appears during the cycles
    // must be back at 0 too.
    for (const auto& [tag, live] : afterClear["live"].items())
        EXPECT_EQ(live.get<int>(), baseline.value(tag, 0)) << tag;
    for (const char* tag : {"Shader", "VideoSource", "Connection", "Command", "Parameter", "Settings"})
        EXPECT_TRUE(afterClear["constructed"].contains(tag)) << tag;
}

// The leak test's own steps: a Plasma source and an HSB effect, each with its optional chain.
TEST_F(LeakTestTest, ItsOwnPlasmaAndHsbCycleSucceedsAndLeavesNothingBehind) {
    setLeakTestSteps({});
    vlr_start_engine_thread();
    run(1);
    const auto report = lines(run(2));
    ASSERT_EQ(report.size(), 6u) << testing::PrintToString(report);
    // The line count alone would miss a failure in the second cycle: baseline, cycle 1, the
    // failure line and the three closing lines also make six.
    for (const std::string& line : report) EXPECT_EQ(line.find("failed"), std::string::npos) << line;
    const auto baseline = documentOf(report[0])["live"];
    const auto afterClear = documentOf(report[4]);
    for (const auto& [tag, live] : afterClear["live"].items())
        EXPECT_EQ(live.get<int>(), baseline.value(tag, 0)) << tag;
}

TEST_F(LeakTestTest, ZeroCyclesPrintOnlyTheBaselineAndTheFinalLines) {
    // A negative count behaves like zero: no cycle line, just the baseline and the three closing
    // lines.
    for (int cycles : {0, -4}) {
        const auto report = lines(run(cycles));
        ASSERT_EQ(report.size(), 4u) << testing::PrintToString(report);
        EXPECT_EQ(report[0].rfind("LEAK_TEST_BASELINE: ", 0), 0u);
        EXPECT_EQ(report[1].rfind("LEAK_TEST_FINAL_BEFORE_UNDO_CLEAR: ", 0), 0u);
        EXPECT_EQ(report[2].rfind("LEAK_TEST_FINAL_AFTER_UNDO_CLEAR: ", 0), 0u);
        EXPECT_EQ(report[3].rfind("LEAK_TEST_MAPS: ", 0), 0u);
    }
}

TEST_F(LeakTestTest, AFailedAddEndsTheCyclesAfterItsLineAndLeavesNoNodeBehind) {
    LeakTestSteps noSource = stepsWithBuiltKinds();
    noSource.addShaderVideoSource = [](int) -> char* { return nullptr; };
    setLeakTestSteps(noSource);
    auto report = lines(run(3));
    // Three cycles were asked for, but the first failure ends them: baseline, failure line and
    // three closing lines make five. The failure line counts cycles from 0, the ordinary cycle
    // lines from 1.
    ASSERT_EQ(report.size(), 5u) << testing::PrintToString(report);
    EXPECT_EQ(report[1], "LEAK_TEST: failed to add source on cycle 0");

    LeakTestSteps noShader = stepsWithBuiltKinds();
    noShader.addShader = [](int) -> char* { return nullptr; };
    setLeakTestSteps(noShader);
    report = lines(run(3));
    ASSERT_EQ(report.size(), 5u) << testing::PrintToString(report);
    EXPECT_EQ(report[1], "LEAK_TEST: failed to add shader on cycle 0");
    // Here the source had already been added when the shader failed, so a source left behind would
    // show as a higher VideoSource count after the clear (report[3]) than at the baseline
    // (report[0]).
    EXPECT_EQ(documentOf(report[3])["live"].value("VideoSource", 0), documentOf(report[0])["live"].value("VideoSource", 0));
}

// Forwards to the console and notes the leak test's completion.
class CompletionWatcher : public ofConsoleLoggerChannel {
public:
    // The message is forwarded before the flag is set, so the completion line is already written
    // when the waiting thread sees the flag and exits. The text must match exactly.
    void log(ofLogLevel level, const std::string& module, const std::string& message) override {
        ofConsoleLoggerChannel::log(level, module, message);
        if (message == "Leak test complete") complete = true;
    }
    // Atomic because the thread that logs need not be the one that polls it.
    std::atomic<bool> complete{false};
};

TEST(LeakTestDeathTest, StartsFromTheEnvironmentThreeSecondsAfterStartUp) {
    // This style runs the test binary afresh for the child, so the engine's start-up there doesn't
    // inherit threads or services from earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The variable, the logger and the steps are set before vlr_initialize, so that start-up
    // already finds them. Exit code 2 means that initialisation failed, 3 that no completion
    // message came within 60 seconds, and 0 that it was seen. The pattern is matched against
    // stderr, which is why stdout is redirected there.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);  // the report lines reach the checked stream
            setenv("VLR_LEAK_TEST", "2", 1);
            auto watcher = std::make_shared<CompletionWatcher>();
            ofSetLoggerChannel(watcher);
            setLeakTestSteps(stepsWithBuiltKinds());
            if (!vlr_initialize()) std::exit(2);
            LayoutStateService::getInstance()->setCustomResolution(Width, Height);
            vlr_start_engine_thread();
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!watcher->complete && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            vlr_stop_engine_thread();
            std::exit(watcher->complete ? 0 : 3);
        },
        ::testing::ExitedWithCode(0),
        "VLR_LEAK_TEST=2 .* running leak test in 3s(.|\n)*LEAK_TEST_BASELINE(.|\n)*LEAK_TEST_CYCLE 1:(.|\n)*"
        "LEAK_TEST_CYCLE 2:(.|\n)*LEAK_TEST_FINAL_AFTER_UNDO_CLEAR(.|\n)*LEAK_TEST_MAPS(.|\n)*Leak test complete");
}

}  // namespace
}  // namespace runtimetest
