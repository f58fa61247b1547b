/*
 * Checks the counts of live, constructed and destroyed objects that the lifecycle registry keeps
 * under type names. The registry is shared by the whole process, so tests either compare with
 * counts taken beforehand or use a type name of their own.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "engine/model/Lifecycle.h"
#include "engine/model/Oscillator.h"
#include "engine/model/Parameter.h"

namespace {

using lifecycle::Counts;
using lifecycle::Registry;

Counts delta(const Counts& before, const Counts& after) {
    return {after.live - before.live, after.constructed - before.constructed, after.destroyed - before.destroyed};
}

void expectCounts(const Counts& c, int live, int constructed, int destroyed) {
    EXPECT_EQ(c.live, live);
    EXPECT_EQ(c.constructed, constructed);
    EXPECT_EQ(c.destroyed, destroyed);
}

TEST(Lifecycle, FirstReportByDestructionCountsBelowZero) {
    // A destruction without a construction is recorded as it comes, giving live -1, while a name
    // that was never reported reads as zeros.
    Registry::instance().onDestroyed("LifecycleTestOnlyDestroyed");
    expectCounts(Registry::instance().counts("LifecycleTestOnlyDestroyed"), -1, 0, 1);
    expectCounts(Registry::instance().counts("LifecycleTestNeverSeen"), 0, 0, 0);
}

TEST(Lifecycle, ParametersAndWaveformOscillatorsAreCounted) {
    auto& registry = Registry::instance();
    // Held by value, so it keeps the earlier numbers while the registry moves on.
    const Counts parametersBefore = registry.counts("Parameter");
    {
        auto a = std::make_shared<Parameter>("A", ParameterType::standard);
        auto b = std::make_shared<Parameter>("B", ParameterType::standard);
        auto c = std::make_shared<Parameter>("C", ParameterType::standard);
        expectCounts(delta(parametersBefore, registry.counts("Parameter")), 3, 3, 0);
    }
    // Leaving the block destroyed the three parameters: live returns to its start, but constructed
    // and destroyed have both grown by 3.
    expectCounts(delta(parametersBefore, registry.counts("Parameter")), 0, 3, 3);

    auto target = std::make_shared<Parameter>("Speed", 0.5f, 0.0f, 1.0f);
    const Counts oscillatorBefore = registry.counts("Oscillator");
    const Counts waveformBefore = registry.counts("WaveformOscillator");
    // One object counts under two names, its base class and its own, and both must fall again on
    // reset.
    auto oscillator = std::make_shared<WaveformOscillator>(target);
    EXPECT_EQ(delta(oscillatorBefore, registry.counts("Oscillator")).live, 1);
    EXPECT_EQ(delta(waveformBefore, registry.counts("WaveformOscillator")).live, 1);
    oscillator.reset();
    EXPECT_EQ(delta(oscillatorBefore, registry.counts("Oscillator")).live, 0);
    EXPECT_EQ(delta(waveformBefore, registry.counts("WaveformOscillator")).live, 0);

    const auto snapshot = registry.snapshot();
    // Fatal on failure, because at() below would throw for a missing name.
    ASSERT_TRUE(snapshot.count("Parameter"));
    const Counts& p = snapshot.at("Parameter");
    EXPECT_EQ(p.live, p.constructed - p.destroyed);
}

// The tracker member is built before the constructor body runs. When the body throws, the
// destructor of ThrowingTracked does not run, but the finished member is still destroyed, which
// gives one construction, one destruction and none live.
struct ThrowingTracked {
    ThrowingTracked() { throw std::runtime_error("no"); }
    lifecycle::Tracker tracker{"LifecycleTestThrowing"};
};

TEST(Lifecycle, ThrowingConstructorStaysBalanced) {
    EXPECT_THROW(ThrowingTracked(), std::runtime_error);
    expectCounts(Registry::instance().counts("LifecycleTestThrowing"), 0, 1, 1);
}

// Constant-initialised, so it is destroyed after every function-local static: the parameter it
// holds reports its end during exit, which must find a live registry.
std::shared_ptr<Parameter> heldUntilExit;

// The statement runs in a child process, so heldUntilExit stays empty in the parent. std::exit
// runs the destructors of static objects, and a crash among them would change the exit status that
// is expected to be 0.
TEST(Lifecycle, ObjectsDestroyedAtExitStillReport) {
    EXPECT_EXIT(
        {
            heldUntilExit = std::make_shared<Parameter>("Exit", ParameterType::standard);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
