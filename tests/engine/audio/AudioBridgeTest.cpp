// The audio calls of the bridge and the audio source service: selection, tempo and tap tempo with a
// test clock, the per-tick beat, the "audio" configuration section, and the calls' guards.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceKinds.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/audio/SyntheticBeat.h"
#include "engine/model/Parameter.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/workspace/ConfigService.h"

namespace {

constexpr int64_t Ms = 1000000;

// A fed source made current, with the service's clocks under the test's control.
class AudioBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        service = AudioSourceService::getInstance();
        service->clockNs = [this] { return nowNs; };
        service->tapTempo = BPM();  // a counter of its own, untapped for a minute
        service->tapTempo.clock = [this] { return static_cast<double>(nowNs) / 1e9; };
        service->tapTempo.lastTapTime = static_cast<double>(nowNs) / 1e9 - 60.0;
        source = std::make_shared<AudioSource>();
        source->id = "fed";
        service->selectAudioSource(source);
    }
    void TearDown() override {
        service->selectAudioSource(nullptr);
        service->clockNs = steadyNowNs;
        // The test's clock goes with the test.
        service->tapTempo.clock = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
    }
    // The beat phase the tick computes now.
    float phaseNow() {
        service->update(nowNs);
        return source->analysis.beatPhase.load();
    }

    AudioSourceService* service = nullptr;
    std::shared_ptr<AudioSource> source;
    // Whole milliseconds, well after every earlier reading of the real clock.
    int64_t nowNs = (steadyNowNs() / Ms + 100000) * Ms;
};

}  // namespace

TEST_F(AudioBridgeTest, WithoutASourceEveryCallIsHarmless) {
    service->selectAudioSource(nullptr);
    const VLRExtendedAudioAnalysisSnapshot snapshot = vlr_get_audio_analysis();
    EXPECT_EQ(snapshot.bpm, 0.0f);
    EXPECT_EQ(vlr_get_bpm(), 120.0f);
    EXPECT_FALSE(vlr_get_audio_enabled());
    EXPECT_EQ(vlr_get_current_audio_source_id(), nullptr);
    vlr_tap_bpm();
    vlr_set_bpm_value(90.0f);
    vlr_toggle_audio_source();
    EXPECT_TRUE(service->config().is_object());  // nothing current: nothing to write, no crash
    service->loadConfig({{"frequencyScale", 1.5}});
}

TEST_F(AudioBridgeTest, SelectingAnotherSourceStopsTheOneItReplaces) {
    ASSERT_TRUE(source->active.load());
    auto next = std::make_shared<AudioSource>();
    next->id = "next";
    service->selectAudioSource(next);
    EXPECT_FALSE(source->active.load());
    EXPECT_TRUE(next->active.load());
    service->selectAudioSource(next);  // the current one again: restarted
    EXPECT_TRUE(next->active.load());
}

TEST_F(AudioBridgeTest, TapTempoSetsTheTempoAndKeepsThePhase) {
    vlr_set_bpm_mode(1);  // manual: the tick keeps the tapped tempo
    source->analysis.beatPhaseOriginMs.store(nowNs / Ms - 125);  // a quarter into a beat at 120
    EXPECT_NEAR(phaseNow(), 0.25f, 1e-3f);
    // The first tap after a long pause starts a run and applies the counter's tempo, 60.
    vlr_tap_bpm();
    EXPECT_EQ(vlr_get_bpm(), 60.0f);
    EXPECT_NEAR(phaseNow(), 0.25f, 1e-3f);
    for (int tap = 1; tap <= 3; ++tap) {
        nowNs += 500 * Ms;
        const float phase = phaseNow();
        vlr_tap_bpm();
        EXPECT_NEAR(vlr_get_bpm(), 120.0f, 0.01f) << tap;
        EXPECT_NEAR(phaseNow(), phase, 2e-3f) << tap;
    }
    // A clock that fails gives no interval: the tempo stays finite and unchanged.
    service->tapTempo.clock = [] { return std::numeric_limits<double>::quiet_NaN(); };
    vlr_tap_bpm();
    EXPECT_NEAR(vlr_get_bpm(), 120.0f, 0.01f);
}

TEST_F(AudioBridgeTest, SetTempoKeepsThePhaseAndIgnoresTemposWithoutAPeriod) {
    vlr_set_bpm_mode(1);
    source->analysis.beatPhaseOriginMs.store(nowNs / Ms - 20);  // 20 ms after a beat at 120
    vlr_set_bpm_value(90.0f);
    EXPECT_EQ(vlr_get_bpm(), 90.0f);
    EXPECT_NEAR(phaseNow(), 0.04f, 2e-3f);
    EXPECT_EQ(service->tapTempo.getBpm(), 90.0f);
    const int64_t origin = source->analysis.beatPhaseOriginMs.load();
    for (float bad : {0.0f, -30.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        vlr_set_bpm_value(bad);
        EXPECT_EQ(vlr_get_bpm(), 90.0f) << bad;
        EXPECT_EQ(source->analysis.beatPhaseOriginMs.load(), origin) << bad;
    }
}

TEST_F(AudioBridgeTest, TheTickPulsesOnTheBeatAndCountsInManualMode) {
    vlr_set_bpm_mode(1);
    source->analysis.bpm->setValue(120.0f);
    source->analysis.beatPhaseOriginMs.store(nowNs / Ms);
    struct Step {
        int64_t afterMs;
        float pulse;
    };
    // 5 ms before a beat: snapped to 1; 8 ms after: snapped to 0; 20 ms after: e^-0.2.
    for (const Step& s : {Step{495, 1.0f}, Step{508, 1.0f}, Step{520, std::exp(-0.2f)}}) {
        service->update(nowNs + s.afterMs * Ms);
        EXPECT_NEAR(source->analysis.beatPulse->value.load(), s.pulse, 1e-3f) << s.afterMs;
    }
    const uint32_t before = source->analysis.beatCount.load();
    for (int64_t t = 0; t < 2000; t += 16) service->update(nowNs + 600 * Ms + t * Ms);
    EXPECT_EQ(source->analysis.beatCount.load() - before, 4u);
}

TEST_F(AudioBridgeTest, NudgeAndSettersReachTheCurrentSource) {
    vlr_nudge_bpm(0.7f);
    vlr_nudge_bpm(0.7f);
    EXPECT_EQ(source->analysis.bpmNudge->value.load(), 1.0f);
    vlr_nudge_bpm(-5.0f);
    EXPECT_EQ(source->analysis.bpmNudge->value.load(), -1.0f);
    vlr_set_audio_smoothing_mode(3);
    vlr_set_frequency_release(0.5f);
    vlr_set_frequency_scale(1.5f);
    vlr_set_loudness_release(0.3f);
    vlr_set_loudness_scale(2.0f);
    vlr_set_bpm_locked(true);
    vlr_set_bpm_enabled(false);
    const VLRExtendedAudioAnalysisSnapshot s = vlr_get_audio_analysis();
    EXPECT_EQ(s.smoothingMode, 3);
    EXPECT_EQ(s.frequencyRelease, 0.5f);
    EXPECT_EQ(s.frequencyScale, 1.5f);
    EXPECT_EQ(s.loudnessRelease, 0.3f);
    EXPECT_EQ(s.loudnessScale, 2.0f);
    EXPECT_TRUE(s.bpmLocked);
    EXPECT_FALSE(s.bpmEnabled);
    EXPECT_TRUE(s.audioActive);
}

TEST_F(AudioBridgeTest, TheSnapshotCutsMelBandsAndDecimatesLongWaveforms) {
    AudioAnalysisFrame frame;
    frame.melValues.assign(20, 0.5f);
    for (int i = 0; i < 257; ++i) frame.waveformValues.push_back(static_cast<float>(i));
    source->publish(frame);
    const VLRExtendedAudioAnalysisSnapshot s = vlr_get_audio_analysis();
    EXPECT_EQ(s.melSpectrumCount, 13);
    EXPECT_EQ(s.waveformCount, 256);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(s.waveform[i], std::trunc(i * (257.0f / 256.0f))) << i;
}

TEST_F(AudioBridgeTest, DriverListIsTheCurrentSourcesAnalysis) {
    int count = 0;
    VLRAudioDriverOption* options = vlr_get_audio_source_entries(&count);
    ASSERT_EQ(count, 5);
    EXPECT_STREQ(options[0].name, "BPM");
    EXPECT_STREQ(options[4].name, "Lows");
    vlr_free_audio_driver_options(options, count);
}

// A parameter driven by "Loudness" follows the analysis.
TEST_F(AudioBridgeTest, ADrivenParameterFollowsTheLoudness) {
    auto parameter = std::make_shared<Parameter>("Size", 0.0f, 0.0f, 1.0f);
    parameter->setDriver(source->analysis.driver("Loudness"));
    source->analysis.loudness->value.store(0.8f);
    parameter->applyDriver();
    const float loud = parameter->value.load();
    source->analysis.loudness->value.store(0.1f);
    parameter->applyDriver();
    EXPECT_GT(loud, parameter->value.load());
}

TEST_F(AudioBridgeTest, TheAudioSectionRoundTripsAndAMistypedKeyKeepsEarlierKeys) {
    service->addAudioSource(source);
    const nlohmann::json written = {{"selectedAudioSourceId", "fed"}, {"active", true},  {"frequencyRelease", 0.5},
                                    {"frequencyScale", 1.5},          {"bpmNudge", -0.25}, {"bpmLocked", true},
                                    {"smoothingMode", 3},             {"loudnessRelease", 0.375}};
    service->loadConfig(written);
    EXPECT_EQ(service->config(), written);

    auto* config = ConfigService::getInstance();
    testing::internal::CaptureStderr();
    config->loadConfigDocument({{"audio", {{"frequencyRelease", 1.0}, {"bpmNudge", "fast"}, {"smoothingMode", 0}}}});
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find("Error loading Audio config: "), std::string::npos) << errors;
    EXPECT_EQ(source->analysis.frequencyRelease->value.load(), 1.0f);
    EXPECT_EQ(source->analysis.bpmNudge->value.load(), -0.25f);
    EXPECT_EQ(source->analysis.smoothingMode.load(), 3);
}

// The previews' stand-in beat: at kit time 0 it is on the beat; a quarter second later the pulse has
// decayed to exp(-3).
TEST(SyntheticBeatTest, TheStandInBeatAtItsKnownTimes) {
    const AudioAnalysisFrame start = syntheticBeatFrame(0.0);
    EXPECT_FLOAT_EQ(start.beatPulse, 1.0f);
    EXPECT_FLOAT_EQ(start.lows, 0.95f);
    EXPECT_FLOAT_EQ(start.mids, 0.525f);
    EXPECT_NEAR(start.highs, 0.4657f, 1e-3);
    EXPECT_NEAR(start.loudness, 0.6648f, 1e-3);
    ASSERT_EQ(start.spectrumValues.size(), 256u);
    EXPECT_EQ(start.melValues, start.spectrumValues);
    EXPECT_EQ(start.spectrumValues.back(), 0.0f);  // the spectrum falls to nothing at the top bin
    EXPECT_NEAR(syntheticBeatFrame(0.25).beatPulse, std::exp(-3.0f), 1e-5);
}

// The stand-in beat replaces the analysis only while the current source is off, and gives the real
// values back when the render is over.
TEST_F(AudioBridgeTest, PreviewsBeatSyntheticallyOnlyWhileTheSourceIsOff) {
    AudioAnalysisFrame real;
    real.loudness = 0.125f;
    real.melValues = {0.5f, 0.25f};
    source->publish(real);
    source->analysis.loudness->value.store(0.125f);
    {
        const SyntheticBeat beat(0.0);  // the source runs: the real analysis stays
        EXPECT_FALSE(beat.applied());
        EXPECT_EQ(source->snapshot()->loudness, 0.125f);
    }
    source->stop();
    {
        const SyntheticBeat beat(0.0);
        EXPECT_TRUE(beat.applied());
        EXPECT_FLOAT_EQ(source->analysis.lows->value.load(), 0.95f);
        EXPECT_FLOAT_EQ(source->analysis.beatPulse->value.load(), 1.0f);
        EXPECT_EQ(source->snapshot()->melValues.size(), 256u);
        EXPECT_EQ(source->analysis.melSpectrum.size(), 256u);
    }
    EXPECT_EQ(source->analysis.loudness->value.load(), 0.125f);
    EXPECT_EQ(source->snapshot()->melValues, real.melValues);
    EXPECT_TRUE(source->analysis.melSpectrum.empty());
}
