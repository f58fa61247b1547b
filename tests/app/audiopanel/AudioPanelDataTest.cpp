// The audio panel's polled data on the test clock: the history rings, the fast poll's beat flash
// and tempo, which writes notify, and the slow poll's source list compared over id, name and kind.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "app/audiopanel/AudioPanelData.h"
#include "platform/ui/MainQueue.h"
#include "tests/app/audiopanel/AudioPanelTestSupport.h"

using audiopaneltest::FakeEngine;

namespace {

// Both ends are included, so counting(2, 121) gives 120 values. `to` must not be below `from - 1`,
// or the negative size turns into a huge size_t.
std::vector<float> counting(int from, int to) {
    std::vector<float> values(size_t(to - from + 1));
    std::iota(values.begin(), values.end(), float(from));
    return values;
}

// The UI clock is the test's while a fixture lives.
struct TestClock : ::testing::Test {
    void SetUp() override { ui::UiClock::useManual(1000.0); }
    // The clock is set through static calls and outlives the fixture, so without this a later test
    // in the same process would run on stopped time.
    void TearDown() override { ui::UiClock::useSteady(); }
};

}  // namespace

TEST(RingBufferTest, HoldsTheLastValuesOldestFirst) {
    const struct {
        const char* name;
        int pushes;
        std::vector<float> ordered;
        // The slot the next push would write, which is pushes % 120: 300 % 120 = 60. Once the ring
        // is full, that slot also holds the oldest value: after 121 pushes slot 0 holds 121 and
        // slot 1 holds 2.
        int64_t nextSlot;
    } cases[] = {
        {"empty", 0, {}, 0},
        {"partial", 3, {1, 2, 3}, 3},
        {"full", 120, counting(1, 120), 0},
        {"wrapped", 121, counting(2, 121), 1},
        {"300 pushes", 300, counting(181, 300), 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RingBuffer ring(120);
        // Each value is its own push number, so the expected order can be read straight from the
        // count.
        for (int i = 1; i <= c.pushes; ++i) ring.push(float(i));
        EXPECT_EQ(ring.orderedValues(), c.ordered);
        EXPECT_EQ(ring.writeIndex, c.pushes) << "the count never wraps";
        EXPECT_EQ(ring.writeIndex % ring.capacity, c.nextSlot);
        EXPECT_EQ(ring.storage.size(), 120u) << "the slots are made once";
    }
    // After exactly 120 pushes the next slot is 0 again, so the oldest value sits first and
    // reading in order needs no rotation. One more push would break this equality.
    RingBuffer full(120);
    for (int i = 1; i <= 120; ++i) full.push(float(i));
    EXPECT_EQ(full.orderedValues(), full.storage) << "a ring just full reads in slot order";
}

TEST_F(TestClock, AChangedBeatCountStartsTheFlashWhichDecaysWithTheClock) {
    FakeEngine engine;
    // The data reads the fake again at each update(), so a change to engine.snapshot shows at the
    // next poll. The fake is declared first and so outlives the data.
    AudioGraphData data(engine.reads());
    EXPECT_EQ(*data.bpm, 120.f) << "before the first poll";
    EXPECT_EQ(*data.beatFlash, 0.0);

    // No source: the all-zero snapshot gives a tempo of 0 and no flash.
    engine.snapshot = ExtendedAudioAnalysisSnapshot{};
    data.update();
    EXPECT_EQ(*data.bpm, 0.f);
    EXPECT_EQ(*data.beatFlash, 0.0) << "no beat seen yet";

    engine.snapshot.bpm = 128;
    engine.snapshot.beatCount = 5;
    data.update();
    EXPECT_EQ(*data.lastBeatCount, 5u);
    // The clock has not moved since SetUp, so the beat is stamped with exactly the starting time.
    EXPECT_EQ(*data.beatStartTime, 1000.0);
    EXPECT_EQ(*data.beatFlash, 1.0) << "a new beat flashes fully";
    EXPECT_EQ(*data.bpm, 128.f);

    // The flash per delay since the beat, with no new beat.
    const struct {
        double after;
        // The expected values follow exp(-8 * after): exp(-0.8) = 0.4493 and exp(-4) = 0.0183.
        double flash;
    } decay[] = {{0.1, 0.4493}, {0.2, 0.2019}, {0.5, 0.0183}, {1.0, 0.00033546}};
    double elapsed = 0;
    for (const auto& step : decay) {
        // `after` counts from the beat but advance() adds to the current time, so only the
        // difference is passed: 0.1, 0.1, 0.3, then 0.5.
        ui::UiClock::advance(step.after - elapsed);
        elapsed = step.after;
        data.update();
        // The tolerance is 0.1 % of the expected value. A fixed one of 0.001 would accept 0 for
        // the last step.
        EXPECT_NEAR(*data.beatFlash, step.flash, step.flash * 1e-3) << step.after << " s after the beat";
    }

    // A counter that goes down (another source) counts as a beat too.
    engine.snapshot.beatCount = 0;
    data.update();
    EXPECT_EQ(*data.beatFlash, 1.0);
    engine.snapshot.beatCount = 1;
    ui::UiClock::advance(0.25);
    // Without a restart the flash would have decayed to exp(-2), about 0.135, by now.
    data.update();
    EXPECT_EQ(*data.beatFlash, 1.0) << "every change restarts the flash";

    // Long after the last beat the exponential underflows to exactly 0, and then stays quiet.
    ui::UiClock::advance(100);
    // exp(-800) lies below the smallest positive double, about exp(-744), so the result is 0 and
    // not merely close to it.
    data.update();
    EXPECT_EQ(*data.beatFlash, 0.0);
    // Taken once the flash is already 0, so the next poll writes an equal value, which must not
    // notify.
    const uint64_t revision = data.beatFlash.revision();
    ui::UiClock::advance(1);
    data.update();
    EXPECT_EQ(data.beatFlash.revision(), revision);
}

TEST_F(TestClock, InSilenceTheHistoriesStopNotifyingOnceTheRingsAreFull) {
    FakeEngine engine;
    engine.snapshot = ExtendedAudioAnalysisSnapshot{};
    AudioGraphData data(engine.reads());
    for (int poll = 1; poll <= 120; ++poll) {
        // Silence still adds a zero per poll, so the history differs from the last one by its
        // length. From poll 121 on, a zero leaves as a zero arrives and the two compare equal.
        const uint64_t before = data.rmsValues.revision();
        data.update();
        ASSERT_EQ(data.rmsValues.revision(), before + 1) << "the history grows at poll " << poll;
        ui::UiClock::advance(1.0 / 15);
    }
    EXPECT_EQ(data.rmsValues->size(), 120u);
    const std::vector<uint64_t> quiet = {data.rmsValues.revision(), data.lowsValues.revision(),
                                         data.midsValues.revision(), data.highsValues.revision(),
                                         data.melSpectrum.revision(), data.waveform.revision(), data.bpm.revision()};
    const uint64_t ring = data.rmsRing.revision();
    for (int poll = 0; poll < 5; ++poll) data.update();
    // Same order as in `quiet`, since the two vectors are compared place by place.
    EXPECT_EQ((std::vector<uint64_t>{data.rmsValues.revision(), data.lowsValues.revision(), data.midsValues.revision(),
                                     data.highsValues.revision(), data.melSpectrum.revision(),
                                     data.waveform.revision(), data.bpm.revision()}),
              quiet);
    EXPECT_EQ(data.rmsRing.revision(), ring + 5) << "a push always notifies its ring";
    // 120 polls to fill the rings and 5 more; constructing the data reads no snapshot.
    EXPECT_EQ(engine.analysisReads, 125) << "one snapshot per poll";

    // A level that is not a number always counts as a change.
    engine.snapshot.rms = std::nanf("");
    data.update();
    // NaN is unequal to itself, so a history holding one never compares equal, even to an exact
    // copy.
    const uint64_t withNaN = data.rmsValues.revision();
    data.update();
    EXPECT_EQ(data.rmsValues.revision(), withNaN + 1);
}

TEST(AudioControlDataTest, StartsAtTheDefaultsAndTheSourceListNotifiesOnlyWhenASourceChanges) {
    FakeEngine engine;
    AudioControlData data(engine.reads());
    EXPECT_EQ(data.snapshot->bpm, 120.f);
    EXPECT_EQ(data.snapshot->smoothingMode, SmoothingMode::movingAverage);
    EXPECT_FLOAT_EQ(data.snapshot->frequencyRelease, 0.7f);
    EXPECT_FLOAT_EQ(data.snapshot->loudnessRelease, 0.6f);
    EXPECT_TRUE(data.snapshot->bpmEnabled);
    EXPECT_EQ(data.fileState->volume, 1.f);
    EXPECT_EQ(data.fileState->selectedTrackIndex, -1);
    EXPECT_FALSE(data.fileState->isFileSource);
    EXPECT_FALSE(data.selectedSourceId->has_value());

    engine.sources = {{"system-audio-source", "System Audio", 2}, {"mic-1", "Built-in", 0}};
    engine.currentSourceId = "mic-1";
    // Reads the counters afresh at each call, in the order the expected lists below rely on.
    const auto revisions = [&] {
        return std::vector<uint64_t>{data.snapshot.revision(), data.fileState.revision(), data.tracks.revision(),
                                     data.audioSources.revision(), data.selectedSourceId.revision()};
    };
    data.update();
    // The first poll replaces an empty list and no id with two sources and "mic-1", so these two
    // notify along with the rest.
    EXPECT_EQ(revisions(), (std::vector<uint64_t>{1, 1, 1, 1, 1}));
    data.update();
    EXPECT_EQ(revisions(), (std::vector<uint64_t>{2, 2, 2, 1, 1}))
        << "snapshot, file state and tracks notify on every poll; an unchanged list and id do not";

    // The same ids under another name, or of another kind, are a change.
    engine.sources[1].name = "USB Microphone";
    // The id is still "mic-1", so a comparison by id alone would miss this change and leave the
    // old name in the list.
    data.update();
    EXPECT_EQ(data.audioSources.revision(), 2u);
    EXPECT_EQ(data.audioSources->items[1].name, "USB Microphone");
    engine.sources[1].sourceType = 1;
    data.update();
    EXPECT_EQ(data.audioSources.revision(), 3u);
    engine.currentSourceId.reset();
    data.update();
    // This is only the second notification: the id stayed "mic-1" through the polls that changed
    // the source's name and kind.
    EXPECT_EQ(data.selectedSourceId.revision(), 2u) << "to none is a change";
}
