#pragma once
// The three kinds of audio source: the sample track played through the default output, an input
// device (microphone), and the computer's own sound (the default sink's monitor).
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "engine/audio/AudioSource.h"
#include "platform/audio/ofSoundStream.h"
#include "platform/audio/ofxAudioFile.h"

// One sample track of the data folder's "audio/" folder.
struct AudioTrack {
    std::string name;
    std::string path;
    int bpm = 0;
};

class FileAudioSource : public AudioSource {
public:
    FileAudioSource();
    ~FileAudioSource() override;

    int getType() const override { return static_cast<int>(AudioSourceType::file); }
    // Loads the track and starts playing it from its beginning; `active` only while it plays.
    void setup() override;
    void stop() override;
    // The output callback: plays the mono mix of the track, times the volume, on every channel and
    // analyses the unscaled mix.
    void audioOut(ofSoundBuffer& out);
    // Plays another track (stop, load, start).
    void loadTrack(std::shared_ptr<AudioTrack> next);
    bool pause();   // returns the previous paused state
    bool resume();  // returns the previous paused state
    void setVolume(float v);
    float getVolume() const { return volume.load(); }
    float getTotalDuration() const;
    float getPlaybackPosition();
    void setPlaybackPosition(float fraction);

    std::shared_ptr<AudioTrack> track;
    ofxAudioFile audioFile;
    uint64_t playPosition = 0;
    int bufferSize = 512;
    ofSoundStream soundStream;
    std::atomic<float> volume{1.0f};
    std::atomic<bool> paused{false};
    bool looping = true;
    std::mutex playbackMutex;
};

class MicrophoneAudioSource : public AudioSource {
public:
    ~MicrophoneAudioSource() override;
    int getType() const override { return static_cast<int>(AudioSourceType::microphone); }
    // Opens a mono 44100 Hz input on `device`; `active` only when it opened.
    void setup() override;
    void stop() override;

    std::string deviceIdText;
    ofSoundDevice device;
    ofSoundStream soundStream;
};

class SystemAudioSource : public AudioSource {
public:
    SystemAudioSource();
    ~SystemAudioSource() override;
    int getType() const override { return static_cast<int>(AudioSourceType::system); }
    float getSampleRate() const override { return static_cast<float>(sampleRate); }
    // Captures the default sink's monitor, mixed to mono, at 44100 Hz.
    void setup() override;
    void stop() override;
    nlohmann::json serialize() override;
    void deserialize(const nlohmann::json& j) override;

    bool globalTap = true;  // stored only
    int targetPid = -1;     // stored only
    int sampleRate = AnalysisRate;
    // Mono: the analysis counts a frame of 512 values as 512 / 44100 s, so interleaved stereo would
    // halve every tempo. PulseAudio mixes the monitor down.
    int channels = 1;
    int bufferFrameSize = 512;
    std::string monitorName;  // the source captured while active
    ofSoundStream soundStream;
};
