// The per-frame analysis on synthetic signals: levels, spectrum, bands, beats and tempo, and the
// analysis' guards against odd input.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "engine/audio/AudioSource.h"
#include "engine/model/Parameter.h"
#include "tests/engine/audio/AudioTestSignals.h"

using namespace audiotest;

TEST(AudioAnalysisTest, ANewSourceStartsAtRest) {
    AudioSource source;
    const AudioAnalysis& a = source.analysis;
    EXPECT_EQ(a.bpm->value.load(), 120.0f);
    EXPECT_EQ(a.bpmMode.load(), 0);
    EXPECT_EQ(a.smoothingMode.load(), 1);
    EXPECT_TRUE(a.bpmEnabled.load());
    EXPECT_EQ(a.beatCount.load(), 0u);
    EXPECT_EQ(a.bpmModeParameter->name, "");
    EXPECT_EQ(a.bpmModeParameter->max, 2.0f);
    std::vector<std::string> names;
    for (const auto& p : a.driverParameters) names.push_back(p->name);
    EXPECT_EQ(names, (std::vector<std::string>{"BPM", "Loudness", "Highs", "Mids", "Lows"}));
}

TEST(AudioAnalysisTest, FrameRmsAndLoudnessOfASine) {
    AudioSource source;
    const float amplitude = 0.5f;
    feed(source, sine(1000.0, amplitude, 2.0));
    EXPECT_NEAR(source.snapshot()->rms, amplitude / std::sqrt(2.0f), 0.01f);
    // A steady tone: the loudness is its mean over the spread of the history, clamped to 1.
    EXPECT_EQ(source.analysis.loudness->value.load(), 1.0f);
    // A quarter of the amplitude: mean x/4 over the spread from x to x/4, a third, times the scale.
    feed(source, sine(1000.0, amplitude / 4, 3.0));
    EXPECT_NEAR(source.analysis.loudness->value.load(), 1.0f / 3.0f, 0.01f);
    source.analysis.loudnessScale->setValue(2.0f);
    feed(source, sine(1000.0, amplitude / 4, 0.1));
    EXPECT_NEAR(source.analysis.loudness->value.load(), 2.0f / 3.0f, 0.02f);
}

TEST(AudioAnalysisTest, OneFrameGivesNoLoudnessAndSilenceChangesNothing) {
    AudioSource source;
    feed(source, sine(1000.0, 0.5f, 512.0 / Rate));
    EXPECT_EQ(source.analysis.loudness->value.load(), 0.0f);  // one value in the history: no spread
    feed(source, sine(1000.0, 0.5f, 0.5));
    const auto before = source.snapshot();
    const float lows = source.analysis.lows->value.load();
    feed(source, sine(1000.0, 0.0005f, 0.5));  // mean level under 0.001
    EXPECT_EQ(source.snapshot(), before);
    EXPECT_EQ(source.analysis.lows->value.load(), lows);
}

TEST(AudioAnalysisTest, PendingSamplesWaitForWholeFrames) {
    AudioSource source;
    const auto tone = sine(1000.0, 0.5f, 1.0);
    source.analyze(std::vector<float>(tone.begin(), tone.begin() + 300));
    EXPECT_EQ(source.pendingSamples.size(), 300u);
    source.analyze(std::vector<float>(tone.begin() + 300, tone.begin() + 600));
    EXPECT_EQ(source.pendingSamples.size(), 88u);
    source.analyze(std::vector<float>(tone.begin(), tone.begin() + 5000));  // too many: the newest 512
    EXPECT_TRUE(source.pendingSamples.empty());
}

// A tone centred on bin k peaks there (k x 86.1 Hz) and moves its own band most.
TEST(AudioAnalysisTest, TonesPeakAtTheirBinAndLeadTheirBand) {
    struct Case {
        int bin;
        const char* band;
    };
    for (const Case& c : {Case{12, "Lows"}, Case{58, "Mids"}, Case{140, "Highs"}}) {
        AudioSource source;
        const double hz = c.bin * static_cast<double>(Rate) / 512.0;
        feed(source, sine(hz, 0.005f, 1.0));
        const auto frame = source.snapshot();
        const auto& spectrum = frame->spectrumValues;
        ASSERT_EQ(spectrum.size(), 256u);
        const auto peak = std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin();
        EXPECT_EQ(peak, c.bin) << hz << " Hz";
        const AudioAnalysis& a = source.analysis;
        const std::pair<const char*, float> bands[] = {
            {"Lows", a.lows->value.load()}, {"Mids", a.mids->value.load()}, {"Highs", a.highs->value.load()}};
        const auto leading = std::max_element(std::begin(bands), std::end(bands),
                                              [](const auto& x, const auto& y) { return x.second < y.second; });
        EXPECT_STREQ(leading->first, c.band) << hz << " Hz";
        EXPECT_GT(leading->second, 0.2f);
        EXPECT_EQ(frame->melValues.size(), 11u);
    }
}

// A mode stored from outside that names no smoothing smooths as movingAverage; it never leaves the
// bands empty.
TEST(AudioAnalysisTest, UnknownSmoothingModesAverage) {
    AudioSource averaged, unknown;
    unknown.analysis.smoothingMode.store(7);
    // Buffer by buffer to one and then the other, so that both see about the same time between
    // their frames (the release between frames follows the clock; a loaded machine still shifts it
    // a little).
    const auto tone = sine(1000.0, 0.3f, 512.0 / Rate);
    for (int buffer = 0; buffer < 40; ++buffer) {
        feed(averaged, tone);
        feed(unknown, tone);
    }
    const auto& mel = unknown.snapshot()->melValues;
    ASSERT_EQ(mel.size(), averaged.snapshot()->melValues.size());
    for (std::size_t i = 0; i < mel.size(); ++i) EXPECT_NEAR(mel[i], averaged.snapshot()->melValues[i], 1e-2f) << i;
    EXPECT_NEAR(unknown.analysis.lows->value.load(), averaged.analysis.lows->value.load(), 1e-2f);
    EXPECT_GT(unknown.analysis.lows->value.load(), 0.0f);
}

// A frame of zeros (the silence gate sees whole buffers, a frame can still be empty): all mel
// values 0, and zeros rather than NaN.
TEST(AudioAnalysisTest, AllZeroMelBandsGiveZeros) {
    AudioSource source;
    source.analyze(std::vector<float>(512, 0.0f));
    const auto frame = source.snapshot();
    ASSERT_EQ(frame->melValues.size(), 11u);
    for (float v : frame->melValues) EXPECT_EQ(v, 0.0f);
    for (const auto& p : {source.analysis.lows, source.analysis.mids, source.analysis.highs})
        EXPECT_EQ(p->value.load(), 0.0f) << p->name;
}

TEST(AudioAnalysisTest, BuffersWithoutChannelsAreIgnored) {
    AudioSource source;
    ofSoundBuffer buffer(512, 1, Rate);
    buffer.set(0.5f);
    buffer.setNumChannels(0);
    source.audioIn(buffer);
    EXPECT_TRUE(source.pendingSamples.empty());
    EXPECT_TRUE(source.snapshot()->spectrumValues.empty());
}

// Exponential mode: a bin that drops from 1 to 0 has halved after "Release" seconds of frames.
TEST(AudioAnalysisTest, ExponentialReleaseHalvesAfterTheHalfLife) {
    AudioSource source;
    source.analysis.smoothingMode.store(0);
    source.analysis.frequencyRelease->setValue(0.25f);
    const auto loud = sine(1033.59375, 0.5f, 0.3);
    feed(source, loud);
    ASSERT_EQ(source.snapshot()->spectrumValues[12], 1.0f);
    // Frames fed faster than real time: the fall follows the clock, not the frame count. A loaded
    // machine may stretch the gaps between frames, so the half-life is reckoned from the clock's
    // times of the loud frame and of the last one.
    const auto loudAt = source.analysis.lastAnalysisTime;
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(250)) {
        feed(source, sine(8000.0, 0.5f, 512.0 / Rate));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double fell = std::chrono::duration<double>(source.analysis.lastAnalysisTime - loudAt).count();
    EXPECT_NEAR(source.snapshot()->spectrumValues[12], std::pow(0.5, fell / 0.25), 0.08f) << fell << " s";
}

// Click tracks: after 8 s of audio the tempo is within a beat per minute of the clicks', whatever
// the phase the track starts in and when a click is missing; after a change of tempo the tracker
// takes some seconds to let go of the old one, and the tempo then follows.
TEST(AudioAnalysisTest, ClickTracksGiveTheirTempo) {
    struct Case {
        const char* what;
        double bpm;
        double startSeconds;  // how much of the track's beginning is cut off
        std::vector<float> (*make)(double bpm);
    };
    const auto steady = [](double bpm) { return clickTrack(bpm, 8.0); };
    // The tenth click left out: 0.02 s of the hiss under it in its place.
    const auto missingClick = [](double bpm) {
        auto track = clickTrack(bpm, 8.0);
        const auto hiss = clickTrack(1.0, 1.0);  // its one click lies at the start
        const auto at = static_cast<std::size_t>(9 * 60.0 / bpm * Rate);
        std::copy_n(hiss.end() - 882, 882, track.begin() + static_cast<std::ptrdiff_t>(at));
        return track;
    };
    // 8 s at 100 BPM, then 12 s at the tempo asked for.
    const auto change = [](double bpm) {
        auto track = clickTrack(100.0, 8.0);
        const auto after = clickTrack(bpm, 12.0);
        track.insert(track.end(), after.begin(), after.end());
        return track;
    };
    const Case cases[] = {
        {"steady", 120, 0.0, steady},        {"steady", 128, 0.0, steady},       {"steady", 120, 0.19, steady},
        {"steady", 128, 0.41, steady},       {"steady", 90, 0.0, steady},        {"steady", 100, 0.29, steady},
        {"steady", 140, 0.13, steady},       {"steady", 160, 0.0, steady},       {"missing click", 120, 0.0, missingClick},
        {"missing click", 128, 0.0, missingClick}, {"tempo change", 128, 0.0, change}, {"tempo change", 90, 0.0, change},
    };
    for (const Case& c : cases) {
        BeatTracker::resetSharedState();
        AudioSource source;
        auto track = c.make(c.bpm);
        track.erase(track.begin(), track.begin() + static_cast<std::ptrdiff_t>(c.startSeconds * Rate));
        feed(source, track);
        EXPECT_NEAR(source.detectedBpm.load(), c.bpm, 1.0) << c.what << " at " << c.bpm << " from " << c.startSeconds << " s";
    }
}

// Clicks in silence: the silent buffers between them are not analysed, but their time counts, so
// the tempo is the clicks' and not a faster one (at the track's own rate and at another).
TEST(AudioAnalysisTest, ClicksInSilenceGiveTheirTempo) {
    for (const int rate : {Rate, 48000})
        for (const double bpm : {93.0, 128.0, 174.0}) {
            BeatTracker::resetSharedState();
            AudioSource source;
            feed(source, clickTrack(bpm, 15.0, rate, 0.0f), rate);
            EXPECT_NEAR(source.detectedBpm.load(), bpm, 1.0) << bpm << " BPM at " << rate << " Hz";
            EXPECT_GT(source.analysis.beatCount.load(), 0u);
        }
}

TEST(AudioAnalysisTest, BeatTrackingWaitsWhileDisabledOrNotAuto) {
    for (int mode : {0, 1}) {
        BeatTracker::resetSharedState();
        AudioSource source;
        source.analysis.bpmEnabled.store(mode != 0);
        source.analysis.bpmMode.store(mode);
        feed(source, clickTrack(90.0, 6.0));
        EXPECT_EQ(source.detectedBpm.load(), 120.0f);
        EXPECT_EQ(source.analysis.beatCount.load(), 0u);
    }
}

TEST(AudioAnalysisTest, OtherRatesAreConvertedBeforeAnalysis) {
    AudioSource source;
    const double hz = 12 * static_cast<double>(Rate) / 512.0;
    feed(source, sine(hz, 0.005f, 1.0, 48000), 48000);
    const auto& spectrum = source.snapshot()->spectrumValues;
    EXPECT_EQ(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin(), 12);
}
