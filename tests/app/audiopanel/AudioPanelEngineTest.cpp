// The audio panel over a real engine on the run's sound server (a null sink whose monitor is the
// system audio): every control's change reaches the engine through the editor model and comes back
// at the next slow poll; the top bar listens, switches sources and drives the sample track; the
// click track played into the null sink flashes the beat indicator on every engine beat; tones
// move the peak bar and cross the waveform's centre line as often as they should. Without a sound
// server the graphs read zeros.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <mutex>
#include <thread>

#include "app/design/DSSupport.h"
#include "platform/audio/ofSoundStream.h"
#include "tests/app/audiopanel/PanelInEditor.h"
#include "tests/engine/audio/SoundServer.h"

using namespace audiopaneltest;

namespace {

// The level of what reaches the default sink's monitor over a quarter of a second.
double monitorLevel() {
    std::mutex lock;
    std::vector<float> samples;
    ofSoundStream stream;
    ofSoundStreamSettings settings;
    settings.inDevice.pulseName = pulse::defaultSinkMonitor();
    settings.numInputChannels = 1;
    settings.inCallback = [&](ofSoundBuffer& in) {
        std::lock_guard<std::mutex> guard(lock);
        samples.insert(samples.end(), in.getBuffer().begin(), in.getBuffer().end());
    };
    if (!stream.setup(settings)) {
        ADD_FAILURE() << stream.getLastError();
        return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    stream.close();
    std::lock_guard<std::mutex> guard(lock);
    // The last quarter second: what the server held before the change has played out.
    const size_t keep = std::min<size_t>(samples.size(), 11025);
    double sum = 0;
    for (size_t i = samples.size() - keep; i < samples.size(); ++i) sum += double(samples[i]) * samples[i];
    return keep ? std::sqrt(sum / double(keep)) : 0;
}

// Whether the monitor's level comes to satisfy `ok` within `seconds` (what the server held before a
// change plays out first).
bool monitorReaches(const std::function<bool(double)>& ok, double seconds = 5) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
        const double level = monitorLevel();
        if (level >= 0 && ok(level)) return true;
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

int peakBand(const std::vector<float>& bands) {
    return bands.empty() ? -1 : int(std::max_element(bands.begin(), bands.end()) - bands.begin());
}

int zeroCrossings(const std::vector<float>& samples) {
    int crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i)
        if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
    return crossings;
}

}  // namespace

TEST(AudioPanelEngineTest, EachControlReachesTheEngineAndShowsItsValueAtTheNextSlowPoll) {
    REQUIRE_SOUND_SERVER();
    PanelInEditor panel;
    ASSERT_NO_FATAL_FAILURE(panel.start());
    // The controls show the engine's state from the first frame.
    EXPECT_EQ(*panel.view->controls()->selectedSourceId, panel.engine().getCurrentAudioSourceId());
    ASSERT_TRUE(panel.choose("audio-source", "System Audio"));
    panel.settle();
    EXPECT_EQ(panel.engine().getCurrentAudioSourceId(), std::optional<std::string>("system-audio-source"));
    EXPECT_NE(textOf("audio-source"), "System Audio") << "the picker shows the engine's choice once polled";
    panel.slowPoll();
    EXPECT_EQ(textOf("audio-source"), "System Audio");

    struct Row {
        const char* name;
        std::function<bool()> act;
        std::function<void(const ExtendedAudioAnalysisSnapshot&)> check;
        const char* shownBy;
        std::function<std::string(const ExtendedAudioAnalysisSnapshot&)> shown;
    };
    const auto twoDecimals = [](float v) {
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", double(v));
        return std::string(text);
    };
    const std::vector<Row> rows = {
        {"loudness release", [&] { return panel.clickSlider("audio-loudness-release", 0.5f); },
         [](const auto& a) { EXPECT_NEAR(a.loudnessRelease, 0.505, 0.01); }, "audio-loudness-release",
         [&](const auto& a) { return twoDecimals(a.loudnessRelease); }},
        {"loudness scale", [&] { return panel.clickSlider("audio-loudness-scale", 0.25f); },
         [](const auto& a) { EXPECT_NEAR(a.loudnessScale, 1.325, 0.05); }, "audio-loudness-scale",
         [](const auto& a) {
             char text[16];
             std::snprintf(text, sizeof text, "%.1fx", double(a.loudnessScale));
             return std::string(text);
         }},
        {"frequency release", [&] { return panel.clickSlider("audio-freq-release", 0.75f); },
         [](const auto& a) { EXPECT_NEAR(a.frequencyRelease, 1.5, 0.02); }, "audio-freq-release",
         [&](const auto& a) { return twoDecimals(a.frequencyRelease); }},
        {"frequency scale", [&] { return panel.clickSlider("audio-freq-scale", 0.5f); },
         [](const auto& a) { EXPECT_NEAR(a.frequencyScale, 1.005, 0.02); }, "audio-freq-scale",
         [&](const auto& a) { return twoDecimals(a.frequencyScale); }},
        {"smoothing", [&] { return panel.choose("audio-smoothing", "Peak Hold"); },
         [](const auto& a) { EXPECT_EQ(a.smoothingMode, SmoothingMode::peakHold); }, "audio-smoothing",
         [](const auto&) { return std::string("Peak Hold"); }},
        {"tempo mode", [&] { return panel.clickText("Manual"); },
         [](const auto& a) { EXPECT_EQ(a.bpmMode, BpmMode::manual); }, "audio-bpm-mode",
         [](const auto&) { return std::string("Manual"); }},
        {"tempo slider", [&] { return panel.clickSlider("audio-bpm-slider", 0.5f); },
         [](const auto& a) { EXPECT_NEAR(a.bpm, 150.5, 1.5); }, "audio-bpm-slider",
         [](const auto& a) {
             char text[16];
             std::snprintf(text, sizeof text, "%.0f", double(a.bpm));
             return std::string(text);
         }},
        {"nudge up three times",
         [&] { return panel.click("audio-bpm-nudge-plus") && panel.click("audio-bpm-nudge-plus") &&
                      panel.click("audio-bpm-nudge-plus"); },
         [](const auto& a) { EXPECT_NEAR(a.bpmNudge, 0.3, 1e-5); }, "audio-bpm-nudge-value",
         [](const auto&) { return std::string("0.30"); }},
        {"nudge held at 1",
         [&] {
             for (int i = 0; i < 9; ++i)
                 if (!panel.click("audio-bpm-nudge-plus")) return false;
             return true;
         },
         [](const auto& a) { EXPECT_FLOAT_EQ(a.bpmNudge, 1.f); }, "audio-bpm-nudge-value",
         [](const auto&) { return std::string("1.00"); }},
        {"nudge down", [&] { return panel.click("audio-bpm-nudge-minus"); },
         [](const auto& a) { EXPECT_NEAR(a.bpmNudge, 0.9, 1e-5); }, "audio-bpm-nudge-value",
         [](const auto&) { return std::string("0.90"); }},
        {"lock", [&] { return panel.click("audio-bpm-lock"); }, [](const auto& a) { EXPECT_TRUE(a.bpmLocked); },
         "audio-bpm-lock", [](const auto&) { return std::string("Unlock BPM"); }},
        {"pause tempo tracking", [&] { return panel.click("audio-bpm-pause"); },
         [](const auto& a) { EXPECT_FALSE(a.bpmEnabled); }, "audio-bpm-pause",
         [](const auto&) { return std::string("Resume BPM"); }},
        {"resume tempo tracking", [&] { return panel.click("audio-bpm-pause"); },
         [](const auto& a) { EXPECT_TRUE(a.bpmEnabled); }, "audio-bpm-pause",
         [](const auto&) { return std::string("Pause BPM"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.act()) << "a control is missing";
        panel.settle();
        const ExtendedAudioAnalysisSnapshot engine = panel.analysis();
        row.check(engine);
        panel.slowPoll();
        EXPECT_EQ(textOf(row.shownBy), row.shown(engine));
    }

    // The tempo buttons step from the polled tempo, without a limit of their own; the engine
    // ignores a tempo of 0.
    const struct {
        float from;
        const char* button;
        float to;
    } steps[] = {{120, "audio-bpm-minus", 119}, {120, "audio-bpm-plus", 121}, {300, "audio-bpm-plus", 301},
                 {1, "audio-bpm-minus", 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.button) + " from " + std::to_string(step.from));
        panel.editor.vm->audio.edit(&VeloranEngine::setBpmValue, step.from);
        panel.settle();
        panel.slowPoll();
        ASSERT_TRUE(panel.click(step.button));
        panel.settle();
        EXPECT_FLOAT_EQ(panel.analysis().bpm, step.to);
        panel.slowPoll();
        EXPECT_EQ(textOf("audio-bpm-value"), tempoText(step.to));
    }

    // Taps reach the engine's tap counter. What tempo they give depends on when the counter last
    // started afresh (four seconds without a tap); that they arrived shows in a tempo other than
    // the one set before.
    panel.editor.vm->audio.edit(&VeloranEngine::setBpmValue, 90);
    panel.settle();
    for (int tap = 0; tap < 2; ++tap) {
        if (tap) std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(panel.click("audio-bpm-tap"));
        panel.settle();
    }
    EXPECT_NE(panel.analysis().bpm, 90.f);
    EXPECT_GT(panel.analysis().bpm, 0.f);

    // Back to auto: the manual row goes at the next slow poll.
    ASSERT_TRUE(panel.clickText("Auto"));
    panel.settle();
    EXPECT_TRUE(control("audio-bpm-slider"));
    panel.slowPoll();
    EXPECT_FALSE(control("audio-bpm-slider"));
}

TEST(AudioPanelEngineTest, TheTopBarListensSwitchesSourcesAndDrivesTheSampleTrack) {
    REQUIRE_SOUND_SERVER();
    PanelInEditor panel;
    ASSERT_NO_FATAL_FAILURE(panel.start());
    auto& vm = *panel.editor.vm;
    ASSERT_TRUE(panel.choose("audio-source", "System Audio"));
    panel.settle();
    ASSERT_TRUE(panel.editor.engine.framesUntil([&] { return panel.engine().getAudioEnabled(); }, 20));
    panel.slowPoll();
    EXPECT_EQ(textOf("audio-start-stop"), "Stop");
    EXPECT_EQ(textOf("audio-status"), "Listening via System Audio");

    // Stop: the model's flag follows once the engine has stopped, then onToggleAudio runs; the bar
    // changes at the next slow poll.
    ASSERT_TRUE(panel.click("audio-start-stop"));
    panel.settle();
    EXPECT_FALSE(panel.engine().getAudioEnabled());
    EXPECT_FALSE(*vm.panels.isAudioActive) << "the flag copied after the toggle was carried out";
    EXPECT_EQ(panel.enabledAtToggle, std::vector<bool>{false}) << "onToggleAudio after the engine stopped";
    EXPECT_EQ(textOf("audio-start-stop"), "Stop") << "not before the slow poll";
    panel.slowPoll();
    EXPECT_EQ(textOf("audio-start-stop"), "Start");
    EXPECT_EQ(textOf("audio-status"), "Inactive");
    ASSERT_TRUE(panel.click("audio-start-stop"));
    panel.settle();
    EXPECT_TRUE(*vm.panels.isAudioActive);
    EXPECT_EQ(panel.enabledAtToggle, (std::vector<bool>{false, true}));
    panel.slowPoll();
    EXPECT_EQ(textOf("audio-status"), "Listening via System Audio");
    ASSERT_TRUE(panel.view->controls());

    // The sample track: the transport comes, the tempo mode picker goes.
    EXPECT_FALSE(control("audio-play-pause"));
    ASSERT_TRUE(panel.choose("audio-source", "Sample Track"));
    panel.settle();
    panel.slowPoll();
    ASSERT_TRUE(control("audio-play-pause")) << "the transport of the sample track";
    EXPECT_FALSE(control("audio-bpm-mode"));
    const auto tracks = panel.engine().getSampleTracks();
    ASSERT_EQ(tracks.size(), 5u) << "the test's tracks are listed";
    ASSERT_TRUE(panel.choose("audio-track", "Tone"));
    panel.settle();
    EXPECT_EQ(panel.engine().getFileAudioState().selectedTrackIndex, Tone);
    panel.slowPoll();
    EXPECT_EQ(textOf("audio-track"), "Tone");
    EXPECT_EQ(textOf("audio-total"), "0:02");

    // Play and pause.
    EXPECT_EQ(textOf("audio-play-pause"), "pause.fill");
    ASSERT_TRUE(panel.click("audio-play-pause"));
    panel.settle();
    EXPECT_TRUE(panel.engine().getFileAudioState().isPaused);
    panel.slowPoll();
    EXPECT_EQ(textOf("audio-play-pause"), "play.fill");
    ASSERT_TRUE(panel.click("audio-play-pause"));
    panel.settle();
    EXPECT_FALSE(panel.engine().getFileAudioState().isPaused);

    // Volume 0 silences what the track plays into the sink; 1 brings it back.
    ASSERT_TRUE(panel.clickSlider("audio-volume", 0));
    panel.settle();
    EXPECT_EQ(panel.engine().getFileAudioState().volume, 0.f);
    EXPECT_TRUE(monitorReaches([](double level) { return level < 0.001; })) << "silence";
    ASSERT_TRUE(panel.clickSlider("audio-volume", 1));
    panel.settle();
    EXPECT_GT(panel.engine().getFileAudioState().volume, 0.95f);
    EXPECT_TRUE(monitorReaches([](double level) { return level > 0.2; })) << "a tone of amplitude 0.5";

    // Seeking: the middle of the position slider is the middle of the track.
    panel.engine().toggleFileAudioPause();  // held still, so the position stays where it was sent
    ASSERT_TRUE(panel.clickSlider("audio-position", 0.5f));
    panel.settle();
    EXPECT_NEAR(panel.engine().getFileAudioState().playbackPosition, 0.5, 0.02);
    panel.slowPoll();
    EXPECT_EQ(textOf("audio-elapsed"), "0:01");
    panel.engine().toggleFileAudioPause();

    // The tone crosses the waveform's centre line as often as 1 kHz does over the 512 samples the
    // waveform shows (without smoothing, which would average frames of other phases).
    ASSERT_TRUE(panel.choose("audio-smoothing", "None"));
    panel.settle();
    panel.view->frequencyColumn().viewMode = FreqViewMode::waveform;
    panel.pollInRealTime(0.5);
    const double expected = 2 * 1000 * 512 / 44100.0;
    const int crossings = zeroCrossings(*panel.view->graphs()->waveform);
    EXPECT_EQ(panel.view->graphs()->waveform->size(), 256u);
    EXPECT_NEAR(crossings, expected, 2) << "crossings of the 1 kHz tone";

    // Two tones in different mel bands move the peak bar.
    panel.view->frequencyColumn().viewMode = FreqViewMode::bars;
    std::vector<int> peaks;
    for (const char* track : {"Low", "High"}) {
        ASSERT_TRUE(panel.choose("audio-track", track));
        panel.settle();
        panel.pollInRealTime(0.6);
        peaks.push_back(peakBand(*panel.view->graphs()->melSpectrum));
    }
    EXPECT_LE(panel.view->graphs()->melSpectrum->size(), 13u);
    EXPECT_GE(peaks[0], 0);
    EXPECT_GT(peaks[1], peaks[0] + 3) << "the peak moves up the bands";
    panel.editor.vm->audio.edit(&VeloranEngine::setAudioSmoothingMode, SmoothingMode::movingAverage);
    panel.settle();
}

TEST(AudioPanelEngineTest, TheClickTrackInTheNullSinkShowsTheEnginesTempoAndFlashesOnEveryBeat) {
    REQUIRE_SOUND_SERVER();
    PanelInEditor panel;
    ASSERT_NO_FATAL_FAILURE(panel.start());
    ASSERT_TRUE(panel.choose("audio-source", "System Audio"));
    panel.settle();
    panel.editor.vm->audio.edit(&VeloranEngine::setBpmMode, BpmMode::auto_);
    panel.editor.vm->audio.edit(&VeloranEngine::setBpmLocked, false);
    panel.editor.vm->audio.edit(&VeloranEngine::setBpmEnabled, true);
    panel.settle();
    ASSERT_TRUE(panel.editor.engine.framesUntil([&] { return panel.engine().getAudioEnabled(); }, 20));

    const fs::path clicks = sampleTracks() / "120Click.wav";
    const pid_t player = veloran::test::spawn({"paplay", clicks.string()}, {}, veloran::test::testRoot() / "paplay.log",
                                              veloran::test::testRoot());
    ASSERT_GT(player, 0);
    // Every poll that sees a new engine beat flashes at once: the indicator is orange in its frame.
    const Color orange = systemColor(SystemColor::orange, ColorScheme::dark);
    int beats = 0, flashed = 0;
    uint32_t seen = panel.view->graphs()->lastBeatCount.get();
    panel.pollInRealTime(9, [&] {
        const AudioGraphData& g = *panel.view->graphs();
        if (g.lastBeatCount.get() == seen) return;
        seen = g.lastBeatCount.get();
        ++beats;
        if (*g.beatFlash == 1.0 && control("audio-beat-indicator")->selected &&
            panel.editor.harness.drewColor(ds::u32(orange.withOpacity(0.08))))
            ++flashed;
    });
    kill(player, SIGTERM);
    veloran::test::waitExit(player, 5);
    EXPECT_GE(beats, 10) << "16 clicks in 8 s at 120";
    EXPECT_EQ(flashed, beats);
    // The engine's tempo is what the indicator shows, and it is the click track's.
    const float bpm = panel.view->graphs()->bpm.get();
    EXPECT_EQ(textOf("audio-bpm-value"), tempoText(bpm));
    EXPECT_NEAR(bpm, 120, 3);
}

TEST(AudioPanelEngineTest, WithoutASoundServerTheGraphsReadZerosAndNothingFails) {
    if (VeloranEngine::shared().isInitialized())
        GTEST_SKIP() << "this process's engine already met a sound server (ctest runs each test alone)";
    setenv("PULSE_SERVER", ("unix:" + (veloran::test::testRoot() / "no-server").string()).c_str(), 1);
    PanelInEditor panel;
    ASSERT_NO_FATAL_FAILURE(panel.start());
    ASSERT_TRUE(panel.choose("audio-source", "System Audio"));
    panel.settle();
    EXPECT_FALSE(panel.engine().getAudioEnabled()) << "nothing to capture";
    ASSERT_TRUE(panel.click("audio-start-stop"));
    panel.settle();
    EXPECT_EQ(panel.enabledAtToggle, std::vector<bool>{false});
    EXPECT_FALSE(*panel.editor.vm->panels.isAudioActive);
    for (int i = 0; i < 10; ++i) panel.fastPoll();
    panel.slowPoll();
    const AudioGraphData& graphs = *panel.view->graphs();
    for (const auto* history : {&graphs.rmsValues, &graphs.lowsValues, &graphs.midsValues, &graphs.highsValues}) {
        ASSERT_EQ((*history)->size(), 11u);
        EXPECT_EQ(std::count((*history)->begin(), (*history)->end(), 0.f), 11);
    }
    EXPECT_EQ(*graphs.beatFlash, 0.0);
    EXPECT_EQ(textOf("audio-start-stop"), "Start");
    EXPECT_EQ(textOf("audio-status"), "Inactive");
    EXPECT_EQ(textOf("audio-source"), "System Audio");
    // The sample track cannot play either; its tracks are listed all the same.
    ASSERT_TRUE(panel.choose("audio-source", "Sample Track"));
    panel.settle();
    panel.slowPoll();
    EXPECT_TRUE(control("audio-track"));
    EXPECT_EQ(textOf("audio-status"), "Inactive");
}
