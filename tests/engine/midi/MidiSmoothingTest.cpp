// Glides of MIDI-driven parameters, advanced against a clock the test drives, and the bridge's
// smoothing calls.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include <nlohmann/json.hpp>

#include "engine/midi/MidiService.h"
#include "engine/midi/MidiSmoothingService.h"
#include "engine/model/Parameter.h"
#include "engine/model/ParameterService.h"
#include "engine/runtime/bridge/veloran_bridge.h"

namespace {

// The tests move a fake clock by hand and check what the shared MidiSmoothingService writes into
// two registered parameters. A glide starts with setTarget or an applied MIDI message, and at()
// sets the time and runs one update, which advances it, so no test has to sleep. Settings are
// changed directly, through the bridge or from JSON. Because the service outlives each test, its
// clock, settings and glides are put back afterwards.
class MidiSmoothingTest : public ::testing::Test {
protected:
    void SetUp() override {
        smoothing->clock = [this] { return now; };
        smoothing->setEnabled(true);
        smoothing->setDurationMs(80.0f);
        ParameterService::getInstance()->addParameter(level);
        ParameterService::getInstance()->addParameter(steps);
    }
    void TearDown() override {
        // Switching smoothing off does not end a glide until the next update, so both are
        // cancelled here and none is left for a later test.
        smoothing->cancelTransition(level->paramId);
        smoothing->cancelTransition(steps->paramId);
        smoothing->setEnabled(false);
        smoothing->setDurationMs(80.0f);
        // The clock set in SetUp captures this fixture. Left in place, it would read a destroyed
        // object at the next call.
        smoothing->clock = [] { return 0.0; };
        ParameterService::getInstance()->removeParameters({level, steps});
    }
    // The ease-out curve of a glide from a to b at fraction t of its duration.
    static float eased(float a, float b, float t) { return a + (b - a) * (1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t)); }
    void at(double seconds) {
        now = seconds;
        smoothing->update();
    }

    MidiSmoothingService* smoothing = MidiSmoothingService::getInstance();
    // Starting away from zero shows that glides use elapsed time; from zero, absolute time would
    // give the same results.
    double now = 10.0;
    std::shared_ptr<Parameter> level = std::make_shared<Parameter>("Level", 0.0f, 0.0f, 1.0f);
    std::shared_ptr<Parameter> steps = std::make_shared<Parameter>("Steps", 0.0f, 0.0f, 10.0f, ParameterType::int_);
};

TEST_F(MidiSmoothingTest, GlidesFollowTheEaseOutCurveAndEndExactlyOnTarget) {
    smoothing->setTarget(level, 1.0f);
    // At 79 ms the curve is within 0.000002 of the target, so it is isGliding that shows the glide
    // has not ended early.
    for (double ms : {0.0, 10.0, 20.0, 40.0, 60.0, 79.0}) {
        at(10.0 + ms / 1000.0);
        EXPECT_NEAR(level->value.load(), eased(0.0f, 1.0f, static_cast<float>(ms / 80.0)), 1e-5) << ms << " ms";
        EXPECT_TRUE(smoothing->isGliding(level->paramId));
    }
    // Checks the helper itself: half the time leaves 0.5 cubed, or 0.125, of the way to go.
    EXPECT_NEAR(eased(0.0f, 1.0f, 0.5f), 0.875f, 1e-6);
    at(10.080);
    // Compared exactly, unlike the steps before, because a finished glide must store the target
    // and not a value close to it.
    EXPECT_EQ(level->value.load(), 1.0f);
    EXPECT_EQ(level->intValue.load(), 1);
    EXPECT_TRUE(level->boolValue.load());
    EXPECT_FALSE(smoothing->isGliding(level->paramId));
}

TEST_F(MidiSmoothingTest, ANewTargetRestartsTheGlideFromWhereTheParameterIs) {
    smoothing->setTarget(level, 1.0f);
    at(10.040);
    const float midway = level->value.load();
    smoothing->setTarget(level, 0.25f);  // restarts at 10.040 with the full duration
    at(10.080);
    // Midway is 0.875, so half of the new glide gives 0.875 - 0.625 * 0.875, about 0.328. Had the
    // first start time been kept, the parameter would already be at 0.25.
    EXPECT_NEAR(level->value.load(), eased(midway, 0.25f, 0.5f), 1e-5);
    at(10.120);
    EXPECT_EQ(level->value.load(), 0.25f);
}

TEST_F(MidiSmoothingTest, SwitchingOffLandsEveryGlideAtTheNextUpdate) {
    smoothing->setTarget(level, 1.0f);
    // Targets are fractions of the parameter's range, so 0.5 on a range of 0 to 10 means 5.
    smoothing->setTarget(steps, 0.5f);
    at(10.010);
    smoothing->setEnabled(false);
    // Only 11 of the 80 ms have passed, so reaching the targets here is due to the switch and not
    // to the curve.
    at(10.011);
    EXPECT_EQ(level->value.load(), 1.0f);
    EXPECT_EQ(steps->value.load(), 5.0f);
    EXPECT_FALSE(smoothing->isGliding(level->paramId));
    EXPECT_FALSE(smoothing->isGliding(steps->paramId));
}

TEST_F(MidiSmoothingTest, IntParametersShowTheTruncatedEasedValues) {
    smoothing->setTarget(steps, 1.0f);
    for (double ms : {0.0, 20.0, 40.0, 70.0}) {
        at(10.0 + ms / 1000.0);
        const float expected = eased(0.0f, 10.0f, static_cast<float>(ms / 80.0));
        EXPECT_NEAR(steps->value.load(), expected, 1e-4);
        // Truncates the stored value and not the computed one, since a tiny difference near a
        // whole number could change the result. At 20 ms the value is about 5.78 and shows as 5,
        // where rounding would give 6.
        EXPECT_EQ(steps->intValue.load(), static_cast<int>(steps->value.load())) << ms << " ms";
    }
    EXPECT_EQ(steps->intValue.load(), 9);  // 9.98 after 70 ms
    at(10.080);
    EXPECT_EQ(steps->intValue.load(), 10);
}

TEST_F(MidiSmoothingTest, AGlideDoesNotKeepItsParameterAlive) {
    auto gone = std::make_shared<Parameter>("Gone", 0.0f, 0.0f, 1.0f);
    smoothing->setTarget(gone, 1.0f);
    // The id is copied first because the parameter is destroyed by the reset below. It was never
    // registered with ParameterService, and a glide holding a strong reference would keep it
    // alive.
    const std::string id = gone->paramId;
    gone.reset();
    at(10.010);
    EXPECT_FALSE(smoothing->isGliding(id));
}

TEST_F(MidiSmoothingTest, DurationsAreClampedAndNonFiniteOnesIgnored) {
    // Finite durations are limited to 0 through 4000 ms, while the last three must leave the
    // stored 80 alone.
    const std::pair<float, float> cases[] = {
        {250.0f, 250.0f},
        {5000.0f, 4000.0f},
        {-10.0f, 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 80.0f},
        {std::numeric_limits<float>::infinity(), 80.0f},
        {-std::numeric_limits<float>::infinity(), 80.0f},
    };
    for (const auto& [given, stored] : cases) {
        // Goes back to 80 before each case, so an ignored value cannot be mistaken for one left by
        // the case before.
        vlr_set_midi_smoothing_duration_ms(80.0f);
        vlr_set_midi_smoothing_duration_ms(given);
        EXPECT_EQ(vlr_get_midi_smoothing_duration_ms(), stored) << given;
    }
    // A NaN duration never reaches a glide.
    vlr_set_midi_smoothing_duration_ms(std::numeric_limits<float>::quiet_NaN());
    smoothing->setTarget(level, 1.0f);
    at(10.040);
    EXPECT_FALSE(std::isnan(level->value.load()));
}

TEST_F(MidiSmoothingTest, BridgeCallsSwitchSmoothingAndMidiValuesGoDirectWithoutIt) {
    ofxMidiMessage cc;
    cc.status = 176;
    // 127 is the top of the control change range, so the target is the parameter's maximum.
    cc.value = 127;
    vlr_set_midi_smoothing_enabled(true);
    EXPECT_TRUE(vlr_get_midi_smoothing_enabled());
    MidiService::getInstance()->applyMessage(level->paramId, cc);
    EXPECT_EQ(level->value.load(), 0.0f) << "gliding, not set";
    EXPECT_TRUE(smoothing->isGliding(level->paramId));
    at(10.080);
    EXPECT_EQ(level->value.load(), 1.0f);

    // Either condition alone, smoothing off or a duration of zero, must make a message set the
    // value at once.
    for (auto [enabled, durationMs] : {std::pair{false, 80.0f}, std::pair{true, 0.0f}}) {
        vlr_set_midi_smoothing_enabled(enabled);
        vlr_set_midi_smoothing_duration_ms(durationMs);
        EXPECT_EQ(vlr_get_midi_smoothing_enabled(), enabled);
        // The parameter is at 1 from the step before; without this reset the check would pass even
        // if the message did nothing. No update follows, so applyMessage itself has to write the
        // value.
        level->setValue(0.0f);
        MidiService::getInstance()->applyMessage(level->paramId, cc);
        EXPECT_EQ(level->value.load(), 1.0f) << "direct";
        EXPECT_FALSE(smoothing->isGliding(level->paramId));
    }
}

TEST_F(MidiSmoothingTest, RemovingTheBindingStopsTheGlideWhereItIs) {
    MidiService::getInstance()->bindParameter(level, "0:Bus:176:1:5:$");
    smoothing->setTarget(level, 1.0f);
    at(10.040);
    const float stopped = level->value.load();
    MidiService::getInstance()->removeBinding(level);
    // By now an uncancelled glide would have reached 1, while the stopped one stays near 0.875.
    at(10.080);
    EXPECT_EQ(level->value.load(), stopped);
}

TEST_F(MidiSmoothingTest, ConfigurationRoundTripsAndMistypedKeysAreIgnored) {
    smoothing->setEnabled(true);
    smoothing->setDurationMs(120.0f);
    const nlohmann::json saved = smoothing->config();
    EXPECT_EQ(saved, (nlohmann::json{{"enabled", true}, {"durationMs", 120.0}}));
    // Both settings are moved away from the saved ones, so loading has to restore each of them.
    smoothing->setEnabled(false);
    smoothing->setDurationMs(80.0f);
    smoothing->loadConfig(saved);
    EXPECT_TRUE(smoothing->isEnabled());
    EXPECT_EQ(smoothing->getDurationMs(), 120.0f);

    // The rows run in order on the same service, and a rejected or absent key keeps what the row
    // before left. The third row has no "enabled", so true remains, and 1e300, too large for a
    // float, still ends at 4000. The final array is no object and changes nothing, which leaves
    // the false and 0 of the fourth row. Reordering the rows would change the expected values.
    const std::pair<nlohmann::json, std::pair<bool, float>> cases[] = {
        {{{"enabled", 1}, {"durationMs", "100"}}, {true, 120.0f}},
        {{{"enabled", "false"}, {"durationMs", nullptr}}, {true, 120.0f}},
        {{{"durationMs", 1e300}}, {true, 4000.0f}},
        {{{"enabled", false}, {"durationMs", -3}}, {false, 0.0f}},
        {nlohmann::json::array({1, 2}), {false, 0.0f}},
    };
    for (const auto& [section, expected] : cases) {
        smoothing->loadConfig(section);
        EXPECT_EQ(smoothing->isEnabled(), expected.first) << section;
        EXPECT_EQ(smoothing->getDurationMs(), expected.second) << section;
    }
}

}  // namespace
