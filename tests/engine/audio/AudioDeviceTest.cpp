// The sources on a real sound server: scripts/test.sh runs a private PulseAudio whose default sink
// is a null sink and whose default microphone is a remap of that sink's monitor, so what a test
// plays comes back through both the microphone and the system-audio source. Without a server
// (PULSE_SERVER unset and none running) these tests skip; with PULSE_SERVER set they never do.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceKinds.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "platform/audio/ofSoundStream.h"
#include "platform/audio/ofxAudioFile.h"
#include "tests/engine/audio/AudioTestSignals.h"
#include "tests/engine/audio/SoundServer.h"

using namespace audiotest;
namespace fs = std::filesystem;

namespace {

// Plays mono samples into the default sink once, then silence, until destroyed. Its stream keeps
// two seconds of audio at the server: a test thread starved for a while on a loaded machine leaves
// no gap in what is played (a gap of silence is not analysed, which would shorten the beats around
// it).
class Player {
public:
    static constexpr int BlockFrames = 512;
    static constexpr int BufferedBlocks = 2 * Rate / BlockFrames;

    explicit Player(std::vector<float> samples) : samples(std::move(samples)) {
        ofSoundStreamSettings settings;
        settings.numOutputChannels = 1;
        settings.bufferSize = BlockFrames;
        settings.numBuffers = BufferedBlocks;
        settings.outCallback = [this](ofSoundBuffer& out) {
            const std::size_t from = handedOver.load();
            for (std::size_t i = 0; i < out.size(); ++i)
                out[i] = from + i < this->samples.size() ? this->samples[from + i] : 0.0f;
            handedOver.store(from + out.size());
        };
        started = stream.setup(settings);
        EXPECT_TRUE(started) << stream.getLastError();
    }
    // The stream's thread reads the samples: it ends before they go.
    ~Player() { stream.close(); }
    // Whether the server has played every sample: they and a whole buffer after them were handed over.
    bool playedOut() const {
        return handedOver.load() >= samples.size() + static_cast<std::size_t>(BufferedBlocks * BlockFrames);
    }

    std::vector<float> samples;
    std::atomic<std::size_t> handedOver{0};
    bool started = false;
    ofSoundStream stream;  // last: made after, and destroyed before, what its callback uses
};

// Records the default sink's monitor into a buffer.
class Recorder {
public:
    Recorder() {
        ofSoundStreamSettings settings;
        settings.inDevice.pulseName = pulse::defaultSinkMonitor();
        settings.numInputChannels = 2;
        settings.inCallback = [this](ofSoundBuffer& in) {
            std::lock_guard<std::mutex> guard(lock);
            samples.insert(samples.end(), in.getBuffer().begin(), in.getBuffer().end());
        };
        EXPECT_TRUE(stream.setup(settings)) << stream.getLastError();
    }
    // What was recorded once at least `count` samples are in, or after `seconds` (a loaded machine
    // may start the monitor's stream late: the test waits for the audio, not for a fixed time).
    std::vector<float> takeAtLeast(std::size_t count, double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            {
                std::lock_guard<std::mutex> guard(lock);
                if (samples.size() >= count) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::lock_guard<std::mutex> guard(lock);
        return std::move(samples);
    }
    // The stream's thread appends to the samples under the lock: it ends before they go.
    ~Recorder() { stream.close(); }
    std::mutex lock;
    std::vector<float> samples;
    ofSoundStream stream;  // last: made after, and destroyed before, what its callback uses
};

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Runs the service's tick until `done` holds (false when `seconds` passed first).
template <typename Done>
bool tickUntil(Done done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        AudioSourceService::getInstance()->update();
        sleepMs(16);
    }
    AudioSourceService::getInstance()->update();
    return true;
}

// Ticks until the source has analysed everything it was given: no frame published for half a
// second (silence is not analysed).
bool tickUntilAnalysed(const AudioSource& source, double seconds) {
    auto last = source.snapshot();
    auto lastChange = std::chrono::steady_clock::now();
    return tickUntil(
        [&] {
            auto now = source.snapshot();
            if (now != last) {
                last = std::move(now);
                lastChange = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - lastChange > std::chrono::milliseconds(500);
        },
        seconds);
}

std::shared_ptr<AudioSource> sourceOfType(AudioSourceType type) {
    for (const auto& s : AudioSourceService::getInstance()->getAudioSources())
        if (s->getType() == static_cast<int>(type)) return s;
    return nullptr;
}

}  // namespace

TEST(AudioDeviceTest, ClickTracksGiveTheirTempoThroughMicrophoneAndSystemAudio) {
    REQUIRE_SOUND_SERVER();
    struct Case {
        AudioSourceType type;
        double bpm;
    };
    for (const Case& c : {Case{AudioSourceType::microphone, 120}, Case{AudioSourceType::microphone, 128},
                          Case{AudioSourceType::system, 120}, Case{AudioSourceType::system, 128}}) {
        auto source = sourceOfType(c.type);
        ASSERT_TRUE(source) << "no source of type " << static_cast<int>(c.type);
        BeatTracker::resetSharedState();
        vlr_select_audio_source(source->id.c_str());
        ASSERT_TRUE(vlr_get_audio_enabled()) << source->lastError();
        const uint32_t beatsBefore = source->analysis.beatCount.load();
        {
            // 8 s of clicks, judged by the audio: the test waits until all of it was played and
            // analysed, however late a loaded machine runs the threads.
            Player player(clickTrack(c.bpm, 8.0));
            ASSERT_TRUE(player.started);
            ASSERT_TRUE(tickUntil([&] { return player.playedOut(); }, 60.0)) << "the track did not play out";
            ASSERT_TRUE(tickUntilAnalysed(*source, 30.0)) << "the analysis did not settle";
        }
        EXPECT_NEAR(vlr_get_bpm(), c.bpm, 1.0) << source->name << " at " << c.bpm;
        EXPECT_GE(source->analysis.beatCount.load() - beatsBefore, 8u) << source->name << " at " << c.bpm;
        vlr_toggle_audio_source();
        EXPECT_FALSE(vlr_get_audio_enabled());
    }
}

TEST(AudioDeviceTest, FilesWithoutAudioAreRefused) {
    const fs::path empty = fs::temp_directory_path() / "empty.wav";
    ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i anullsrc=r=44100:cl=mono -t 0 " + empty.string()).c_str()), 0);
    const fs::path text = fs::temp_directory_path() / "notes.mp3";
    { std::ofstream(text) << "not audio"; }
    for (const fs::path& path : {empty, text, fs::temp_directory_path() / "missing.flac"}) {
        ofxAudioFile file;
        EXPECT_FALSE(file.load(path.string())) << path;
        EXPECT_FALSE(file.error().empty()) << path;
        FileAudioSource source;
        source.loadTrack(std::make_shared<AudioTrack>(AudioTrack{"Broken", path.string(), 120}));
        EXPECT_FALSE(source.active.load()) << path;  // not marked running after a failed load
        EXPECT_TRUE(source.analysis.bpmEnabled.load());
        EXPECT_NE(source.lastError().find(path.string()), std::string::npos) << source.lastError();
    }
}

TEST(AudioDeviceTest, TheSampleTrackPlaysTheMonoMixTimesTheVolumeAndLoops) {
    REQUIRE_SOUND_SERVER();
    auto* service = AudioSourceService::getInstance();
    auto a = std::make_shared<AudioTrack>(AudioTrack{"Short", makeToneFile("120Short.wav", 0.25), 120});
    auto b = std::make_shared<AudioTrack>(AudioTrack{"Long", makeToneFile("090Long.flac", 2.0), 90});
    service->sampleTracks = {a, b};
    service->currentTrack = a;
    auto file = std::dynamic_pointer_cast<FileAudioSource>(sourceOfType(AudioSourceType::file));
    ASSERT_TRUE(file);
    file->track = a;
    vlr_select_audio_source("file-audio-source");
    ASSERT_TRUE(vlr_get_audio_enabled()) << file->lastError();
    vlr_set_file_audio_volume(0.5f);
    sleepMs(300);
    Recorder recorder;
    const auto heard = recorder.takeAtLeast(2 * 44100 + 2048, 10.0);
    // Left 0.4 and right 0 mix to 0.2; at volume 0.5 both channels carry 0.1. (The middle block of the
    // last second: a loaded machine may starve the playback for a moment, which says nothing of the
    // track; the loop itself is checked sample by sample below.)
    ASSERT_GT(heard.size(), 2u * 44100u);
    std::vector<double> levels;
    for (std::size_t at = heard.size() - 2 * 44100; at + 1024 <= heard.size(); at += 1024)
        levels.push_back(rms(heard.data() + at, 1024));
    std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 2), levels.end());
    EXPECT_NEAR(levels[levels.size() / 2], 0.1 / std::sqrt(2.0), 0.01);

    vlr_toggle_file_audio_pause();
    VLRFileAudioState state = vlr_get_file_audio_state();
    EXPECT_TRUE(state.isPaused);
    EXPECT_FALSE(vlr_get_audio_analysis().bpmEnabled);
    vlr_toggle_file_audio_pause();
    EXPECT_TRUE(vlr_get_audio_analysis().bpmEnabled);

    vlr_select_sample_track(1);
    state = vlr_get_file_audio_state();
    EXPECT_EQ(state.selectedTrackIndex, 1);
    EXPECT_NEAR(state.totalDuration, 2.0f, 0.01f);
    EXPECT_EQ(vlr_get_bpm(), 90.0f);
    vlr_set_file_audio_position(0.5f);
    EXPECT_NEAR(vlr_get_file_audio_state().playbackPosition, 0.5f, 0.05f);
    vlr_select_sample_track(2);  // past the list: nothing
    EXPECT_EQ(vlr_get_file_audio_state().selectedTrackIndex, 1);
    service->selectAudioSource(nullptr);
    EXPECT_FALSE(file->active.load());
}

// What the sample track hands to the sound server across its loop point: the 0.25 s track holds
// exactly 250 periods of its tone, so a gapless loop plays one unbroken sine.
TEST(AudioDeviceTest, TheSampleTrackLoopsWithoutAGap) {
    FileAudioSource file;
    ASSERT_TRUE(file.audioFile.load(makeToneFile("120Loop.wav", 0.25))) << file.audioFile.error();
    file.active.store(true);  // no stream: the test calls the output callback itself
    file.setVolume(0.5f);
    ofSoundBuffer out(512, 2, 44100);
    for (std::size_t block = 0; block < 50; ++block) {  // about 2.3 loops
        file.audioOut(out);
        for (std::size_t i = 0; i < 512; ++i) {
            const double n = static_cast<double>(block * 512 + i);
            const double expected = 0.1 * std::sin(2.0 * M_PI * 1000.0 * n / 44100.0);
            ASSERT_NEAR(out[2 * i], expected, 2e-3) << "sample " << n;
            ASSERT_NEAR(out[2 * i + 1], expected, 2e-3) << "sample " << n;
        }
    }
    file.active.store(false);
}

TEST(AudioDeviceTest, WithoutAServerSourcesStayOffWithTheCause) {
    const char* previous = std::getenv("PULSE_SERVER");
    const std::string saved = previous ? previous : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/veloran-no-server", 1);
    MicrophoneAudioSource microphone;
    microphone.setup();
    EXPECT_FALSE(microphone.active.load());
    EXPECT_NE(microphone.lastError().find("No PulseAudio server"), std::string::npos) << microphone.lastError();
    SystemAudioSource system;
    system.setup();
    EXPECT_FALSE(system.active.load());
    EXPECT_FALSE(system.lastError().empty());
    if (previous) setenv("PULSE_SERVER", saved.c_str(), 1);
    else unsetenv("PULSE_SERVER");
}
