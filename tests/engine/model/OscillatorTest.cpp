/*
 * Checks the oscillators that attach to a Parameter: the waveform kind computes a shape from time,
 * frequency and phase and writes it into its target, while the value and pulse kinds only collect
 * samples from repeated ticks. Waveform tests pass the time to tickAt by hand, so results don't
 * depend on a clock. Shapes are first checked as bare numbers through shapeValue, then after
 * scaling into the target. The pulse counter is static, so a test that reads it must reset it
 * first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/model/Oscillator.h"
#include "platform/kit/ofUtils.h"

namespace {

using nlohmann::json;
// Kept in double because the shape table compares to 1e-9; Pi rounded to float is already off by
// about 9e-8.
constexpr double Pi = 3.14159265358979323846;

// Googletest builds a new fixture for each test, so value changes never carry over. The target's
// range is 0 to 1 and its start value 0.5, which the switched-off check relies on.
struct WaveformFixture : testing::Test {
    std::shared_ptr<Parameter> target = std::make_shared<Parameter>("Speed", 0.5f, 0.0f, 1.0f);
    std::shared_ptr<WaveformOscillator> oscillator = std::make_shared<WaveformOscillator>(target);

    // Fixes the phase as well as the shape, because a new oscillator may start anywhere from 0 up
    // to 2 Pi and expected values would otherwise shift from run to run. Enabling goes through
    // setValue so that the boolean view follows the float.
    void switchOn(int shape, float phase = 0.0f) {
        oscillator->enabled->setValue(1.0f);
        oscillator->waveShape->setValue(static_cast<float>(shape));
        oscillator->phase = phase;
    }
};

TEST_F(WaveformFixture, NewOscillatorDefaults) {
    EXPECT_FLOAT_EQ(oscillator->minOutput->value.load(), 0.3f);
    EXPECT_FLOAT_EQ(oscillator->maxOutput->value.load(), 0.7f);
    EXPECT_FLOAT_EQ(oscillator->frequency->value.load(), 1.0f);
    EXPECT_EQ(oscillator->frequency->max, 4.0f);
    EXPECT_EQ(oscillator->waveShape->intValue.load(), 0);
    EXPECT_FALSE(oscillator->enabled->boolValue.load());
    EXPECT_EQ(oscillator->kind(), OscillatorKind::waveform);
    EXPECT_EQ(oscillator->name, " - Speed");
    // The oscillator carries its target's id, which is how OscillationService finds it again for a
    // parameter.
    EXPECT_EQ(oscillator->paramId, target->paramId);
    // Only the range can be asserted, since no exact starting phase is promised.
    EXPECT_GE(oscillator->phase, 0.0f);
    EXPECT_LT(oscillator->phase, 2 * Pi);
    ASSERT_EQ(oscillator->parameters.size(), 3u);
    EXPECT_EQ(oscillator->parameters[0]->name, "Min Output");
    EXPECT_EQ(oscillator->parameters[2]->name, "Frequency");
    EXPECT_EQ(oscillator->plotYRange, (std::vector<float>{0.0f, 1.0f}));

    // Switched off, a tick writes nothing.
    oscillator->tickAt(3.0f);
    EXPECT_FLOAT_EQ(target->value.load(), 0.5f);
}

// Calls the static shapeValue directly, so neither a target nor the enabled flag takes part.
// Shapes 8 and 10 are missing from the table because they also depend on time; they are checked
// separately below it.
TEST(WaveShapes, ShapeTable) {
    struct Case {
        int shape;
        double a;
        double expected;
    };
    const double e = std::exp(1.0);
    // Each row gives a shape, an angle and the raw value before scaling. Shape 5 fits sin(a) *
    // exp(sin(a)): 1 * e at the top, -1 / e at the bottom. Shape 9 moves in sevenths: a sine of
    // 0.3 times 7 is 2.1, which gives 2/7. Comparisons with NaN are false, so the two-level shapes
    // 1 and 4 must end on -1. Shapes outside 0 to 10 give 0.
    const Case cases[] = {
        {0, Pi / 2, 1.0},
        {1, Pi / 2, 1.0},
        {1, 3 * Pi / 2, -1.0},
        {1, std::nan(""), -1.0},
        {2, Pi / 2, -0.5},
        {2, 3 * Pi / 2, 0.5},
        {3, Pi / 2, 0.0},
        {3, Pi, -1.0},
        {4, 0.1 * Pi, 1.0},
        {4, Pi, -1.0},
        {4, std::nan(""), -1.0},
        {5, Pi / 2, e},
        {5, 3 * Pi / 2, -1.0 / e},
        {6, Pi / 2, 0.75 / 1.75},
        {7, 3 * Pi / 2, 1.0},
        {7, Pi, -1.0},
        {9, Pi / 2, 1.0},
        {9, std::asin(0.3), 2.0 / 7.0},
        {9, -Pi / 2, -1.0},
        {11, Pi / 2, 0.0},
        {-1, Pi / 2, 0.0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(WaveformOscillator::shapeValue(c.shape, c.a, 0.0f, 0.0f, 0.0f), c.expected, 1e-9)
            << "shape " << c.shape << " a " << c.a;
    }
    // Noise-modulated sine: sin(a + 5 * noise(0.1 t)).
    EXPECT_NEAR(WaveformOscillator::shapeValue(8, 0.5, 2.0f, 1.0f, 0.0f), std::sin(0.5 + 5.0 * ofNoise(0.2f)), 1e-6);
    // Moire: 0.5 sin a + 0.5 sin(1.05 * frequency * t + phase).
    EXPECT_NEAR(WaveformOscillator::shapeValue(10, Pi / 2, static_cast<float>(Pi / 2), 1.0f, 0.0f),
                0.5 + 0.5 * std::sin(1.05 * static_cast<float>(Pi / 2)), 1e-6);
}

// Frequency 1 and phase 0 make the angle equal to the time: 1.0 lies in the high half, 4.0 is past
// Pi and so low, and 1.0 + 2 Pi is high again.
TEST_F(WaveformFixture, SquareAlternatesBetweenOutputsWithPeriodTwoPi) {
    switchOn(static_cast<int>(WaveShape::square));
    oscillator->tickAt(1.0f);
    EXPECT_FLOAT_EQ(target->value.load(), 0.7f);
    EXPECT_TRUE(target->boolValue.load());
    oscillator->tickAt(4.0f);
    EXPECT_FLOAT_EQ(target->value.load(), 0.3f);
    oscillator->tickAt(static_cast<float>(1.0 + 2 * Pi));
    EXPECT_FLOAT_EQ(target->value.load(), 0.7f);

    // Swapped outputs behave the same.
    oscillator->minOutput->setValue(0.8f);
    // The top of the wave goes to the greater output, whichever parameter holds it: with min 0.8
    // and max 0.2, time 1.0 still gives 0.8.
    oscillator->maxOutput->setValue(0.2f);
    oscillator->tickAt(1.0f);
    EXPECT_FLOAT_EQ(target->value.load(), 0.8f);
    oscillator->tickAt(4.0f);
    EXPECT_FLOAT_EQ(target->value.load(), 0.2f);
}

// An unknown shape has the raw value 0, which scales to the middle of 0.3 and 0.7. Shape 5 peaks
// at e, not 1, so scaling gives 0.3 + 0.4 * (2.718 + 1) / 2, about 1.04, and the result must be
// held at 1.0.
TEST_F(WaveformFixture, OutOfRangeShapesHoldTheMiddleAndShapeFiveIsClamped) {
    for (int shape : {11, -1}) {
        switchOn(shape);
        oscillator->tickAt(1.3f);
        EXPECT_FLOAT_EQ(target->value.load(), 0.5f) << shape;
    }
    switchOn(static_cast<int>(WaveShape::exponentialSine));
    oscillator->tickAt(static_cast<float>(Pi / 2));  // top of the wave
    EXPECT_FLOAT_EQ(target->value.load(), 1.0f);
}

TEST_F(WaveformFixture, ZeroFrequencyHoldsEveryShapeButNoise) {
    oscillator->frequency->setValue(0.0f);
    for (int shape = 0; shape < WaveShapeCount; ++shape) {
        // This shape feeds time straight into the noise, so it keeps moving at frequency 0. The
        // others see time only multiplied by the frequency, which leaves the phase of 1.0 as their
        // whole angle.
        if (shape == static_cast<int>(WaveShape::noiseModulatedSine)) continue;
        switchOn(shape, 1.0f);
        oscillator->tickAt(2.0f);
        const float first = target->value.load();
        oscillator->tickAt(50.0f);
        EXPECT_FLOAT_EQ(target->value.load(), first) << shape;
    }
}

TEST_F(WaveformFixture, HistoryKeepsTheNewestThousandPoints) {
    switchOn(0);
    // Times 0 to 1004 make 1005 points, five over the limit; the oldest five go, so the first kept
    // x is 5.
    for (int i = 0; i < 1005; ++i) oscillator->tickAt(static_cast<float>(i));
    ASSERT_EQ(oscillator->history.size(), 1000u);
    EXPECT_EQ(oscillator->history[0].x, 5.0f);
    EXPECT_EQ(oscillator->history[999].x, 1004.0f);
    EXPECT_FLOAT_EQ(oscillator->history[999].y, target->value.load());
}

TEST_F(WaveformFixture, JsonWritesOnlyChangedValuesAndTheWaveShape) {
    // Unchanged values are left out, so an oscillator at its defaults becomes an empty object and
    // not null.
    EXPECT_EQ(oscillator->serialize(), json::object());

    oscillator->frequency->setValue(2.0f);
    json j = oscillator->serialize();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j["Frequency"]["value"], 2.0);
    EXPECT_EQ(j["Frequency"]["name"], "Frequency");

    // The wave shape is saved with the oscillator...
    oscillator->frequency->setValue(1.0f);
    oscillator->waveShape->setValue(3.0f);
    j = oscillator->serialize();
    // The frequency is back at its default of 1.0 and disappears again, which leaves the shape as
    // the single key.
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j["Wave Shape"]["intValue"], 3);

    // ...and read back.
    auto other = std::make_shared<WaveformOscillator>(std::make_shared<Parameter>("Speed", 0.5f, 0.0f, 1.0f));
    other->deserialize(j);
    EXPECT_EQ(other->waveShape->intValue.load(), 3);

    // A document written before the shape was saved holds none: the oscillator is a sine.
    other->deserialize(json{{"Frequency", {{"value", 3.0}}}});
    EXPECT_EQ(other->waveShape->intValue.load(), 0);
    EXPECT_FLOAT_EQ(other->frequency->value.load(), 3.0f);
    EXPECT_FLOAT_EQ(other->minOutput->value.load(), 0.3f);  // missing keys keep their values
}

// The tick after a full buffer clears it and records in the same call, so the size goes from 400
// to 1, not 0. The target is only read.
TEST(ValueOscillator, RecordsUpToFourHundredSamplesThenStartsAgain) {
    auto target = std::make_shared<Parameter>("Loudness", 0.25f, 0.0f, 1.0f);
    ValueOscillator oscillator(target);
    EXPECT_EQ(oscillator.kind(), OscillatorKind::value);
    for (int i = 0; i < 400; ++i) oscillator.tick();
    EXPECT_EQ(oscillator.samples.size(), 400u);
    target->setValue(0.5f);
    oscillator.tick();
    EXPECT_EQ(oscillator.samples.size(), 1u);
    EXPECT_FLOAT_EQ(oscillator.lastValue, 0.5f);
    EXPECT_FLOAT_EQ(target->value.load(), 0.5f);
}

// Unlike the value kind, the tick that finds 600 points only clears the history and zeroes the
// counter; it records nothing itself.
TEST(PulseOscillator, RecordsOnlyWhileRecordingAndRestartsAfterSixHundred) {
    auto target = std::make_shared<Parameter>("BPM", 120.0f, 0.0f, 300.0f);
    PulseOscillator oscillator(target);
    EXPECT_EQ(oscillator.kind(), OscillatorKind::pulse);
    oscillator.tick();
    EXPECT_TRUE(oscillator.history.empty());
    oscillator.recording = true;
    // The counter is shared by all pulse oscillators, so it is zeroed to make the x values
    // predictable. It advances before a point is stored: the first x is 1 and the 600th is 600.
    PulseOscillator::pulseCounter = 0.0f;
    for (int i = 0; i < 600; ++i) oscillator.tick();
    EXPECT_EQ(oscillator.history.size(), 600u);
    EXPECT_EQ(oscillator.history[599].x, 600.0f);
    oscillator.tick();
    EXPECT_TRUE(oscillator.history.empty());
    EXPECT_EQ(PulseOscillator::pulseCounter, 0.0f);
}

}  // namespace
