/*
 * Ties platform sound streams to `audioIn`, where the analysis happens. The two capture kinds
 * register `audioIn` as their input callback; the sample track is driven by its output callback,
 * which plays a buffer and analyses the same samples. Each setup calls `beginStream` while no
 * stream of its own is running and before the new one opens, because that call drops state the
 * audio thread works on. Failures end up in `setLastError` with `active` false. For the sample
 * track, `playbackMutex` guards the play position between the audio thread and callers.
 */
#include "engine/audio/AudioSourceKinds.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/model/Identifiers.h"
#include "platform/kit/ofLog.h"
#include "platform/kit/ofUtils.h"

// ---- Sample track -----------------------------------------------------------------------------

FileAudioSource::FileAudioSource() {
    id = "file-audio-source";
    name = "Sample Track";
}

// The stream must be closed here because its callback captures `this`, and `playbackMutex`,
// declared after `soundStream`, would otherwise be destroyed before it.
FileAudioSource::~FileAudioSource() {
    active.store(false);
    soundStream.close();
}

void FileAudioSource::setup() {
    soundStream.close();
    if (!track) {
        setLastError("No sample track");
        active.store(false);
        return;
    }
    // Loading comes after the stream is closed, since `audioOut` reads the sample data. A file
    // without channels or samples counts as a failure too.
    if (!audioFile.load(track->path) || audioFile.channels() == 0 || audioFile.length() == 0) {
        ofLogError("FileAudioSource") << "Failed to load audio file: " << track->path << " (" << audioFile.error() << ")";
        setLastError("Failed to load audio file: " + track->path + ": " + audioFile.error());
        active.store(false);
        return;
    }
    // The analysis converts the track's rate to its own; its frame stays 512 samples.
    gist.setAudioFrameSize(bufferSize);
    beginStream();
    {
        std::lock_guard<std::mutex> guard(playbackMutex);
        playPosition = 0;
    }
    paused.store(false);
    // Set before the stream starts, because `audioOut` gives silence while this is false; a failed
    // start takes it back.
    active.store(true);
    ofSoundStreamSettings settings;
    // The output runs at the track's own rate, so `audioOut` can advance one track frame per
    // output frame.
    settings.sampleRate = static_cast<int>(audioFile.samplerate());
    settings.numOutputChannels = static_cast<int>(audioFile.channels());
    settings.bufferSize = bufferSize;
    settings.outCallback = [this](ofSoundBuffer& out) { audioOut(out); };
    if (!soundStream.setup(settings)) {
        active.store(false);
        ofLogError("FileAudioSource") << "Cannot play " << track->path << ": " << soundStream.getLastError();
        setLastError(soundStream.getLastError());
        return;
    }
    setLastError("");
}

// The stream is closed before the mutex is taken: a callback still running needs that mutex to
// finish. Leftover samples go too, so they don't join the next track's audio.
void FileAudioSource::stop() {
    active.store(false);
    soundStream.close();
    std::lock_guard<std::mutex> guard(playbackMutex);
    playPosition = 0;
    paused.store(false);
    pendingSamples.clear();
}

void FileAudioSource::audioOut(ofSoundBuffer& out) {
    std::lock_guard<std::mutex> guard(playbackMutex);
    const uint64_t length = audioFile.length();
    const unsigned channels = audioFile.channels();
    // Silence returns before the position moves or anything is analysed, so a paused track resumes
    // where it was. The length check also protects the modulo below.
    if (!active.load() || paused.load() || length == 0 || channels == 0) {
        out.set(0.0f);
        return;
    }
    const std::size_t outChannels = out.getNumChannels();
    const std::size_t frames = out.getNumFrames();
    ofSoundBuffer mono(frames, 1, static_cast<int>(audioFile.samplerate()));
    const float gain = volume.load();
    const float* samples = audioFile.data();
    for (std::size_t a = 0; a < frames; ++a) {
        // Playback loops within a buffer: with 1000 track frames, position 900 and 512 frames to
        // fill, index 100 reads frame 0 and the next buffer starts at 412.
        const uint64_t p = (playPosition + a) % length;
        float sum = 0.0f;
        for (unsigned c = 0; c < channels; ++c) sum += samples[p * channels + c];
        const float sample = sum / static_cast<float>(channels);
        mono[a] = sample;
        for (std::size_t c = 0; c < outChannels; ++c) out[a * outChannels + c] = gain * sample;
    }
    // Runs with `playbackMutex` held, so nothing reached from the analysis may call the position
    // or volume methods.
    audioIn(mono);
    playPosition = (playPosition + frames) % length;
}

// A null track is accepted: setup then reports the error and the source stays inactive.
void FileAudioSource::loadTrack(std::shared_ptr<AudioTrack> next) {
    track = std::move(next);
    stop();
    setup();
    // Tempo tracking runs again with the new track; the source runs only when the track plays.
    analysis.bpmEnabled.store(true);
    analysis.beatPhaseOriginMs.store(static_cast<int64_t>(ofGetSystemTimeMillis()));
}

// The stream stays open and plays silence. Tempo tracking is switched off until `resume` or
// `loadTrack`.
bool FileAudioSource::pause() {
    const bool was = paused.exchange(true);
    analysis.bpmEnabled.store(false);
    return was;
}

bool FileAudioSource::resume() {
    const bool was = paused.exchange(false);
    analysis.bpmEnabled.store(true);
    return was;
}

void FileAudioSource::setVolume(float v) {
    std::lock_guard<std::mutex> guard(playbackMutex);
    volume.store(v);
}

float FileAudioSource::getTotalDuration() const {
    return audioFile.samplerate() ? static_cast<float>(audioFile.length()) / static_cast<float>(audioFile.samplerate())
                                  : 0.0f;
}

float FileAudioSource::getPlaybackPosition() {
    std::lock_guard<std::mutex> guard(playbackMutex);
    const uint64_t length = audioFile.length();
    return length ? static_cast<float>(playPosition % length) / static_cast<float>(length) : 0.0f;
}

void FileAudioSource::setPlaybackPosition(float fraction) {
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    std::lock_guard<std::mutex> guard(playbackMutex);
    // A fraction of 1 lands at the end of the track, which the modulo in the readers wraps to the
    // beginning.
    playPosition = static_cast<uint64_t>(fraction * static_cast<float>(audioFile.length()));
}

// ---- Input device -----------------------------------------------------------------------------

MicrophoneAudioSource::~MicrophoneAudioSource() {
    active.store(false);
    soundStream.close();
}

void MicrophoneAudioSource::setup() {
    soundStream.close();
    ofSoundStreamSettings settings;
    settings.setInDevice(device);
    settings.sampleRate = AnalysisRate;
    settings.numInputChannels = 1;
    settings.bufferSize = FrameSize;
    settings.inCallback = [this](ofSoundBuffer& in) { audioIn(in); };
    gist.setAudioFrameSize(FrameSize);
    gist.setSamplingFrequency(AnalysisRate);
    beginStream();
    analysis.beatPhaseOriginMs.store(steadyNowMs());
    if (!soundStream.setup(settings)) {
        active.store(false);
        ofLogError("MicrophoneAudioSource") << "Cannot open " << name << ": " << soundStream.getLastError();
        setLastError(soundStream.getLastError());
        return;
    }
    // Set only once the device has opened, unlike the sample track, whose callback checks the
    // flag.
    active.store(true);
    setLastError("");
}

void MicrophoneAudioSource::stop() {
    active.store(false);
    soundStream.close();
}

// ---- System audio -----------------------------------------------------------------------------

SystemAudioSource::SystemAudioSource() {
    name = "System Audio";
    id = "system_audio_tap";
}

// Inside a destructor this call resolves to this class's own `stop`.
SystemAudioSource::~SystemAudioSource() { stop(); }

void SystemAudioSource::setup() {
    if (active.load()) {
        logFormatted("SystemAudioSource already active");
        return;
    }
    std::string cause;
    // Looked up at each start, so a changed default output is followed only after a stop and a new
    // setup.
    monitorName = pulse::defaultSinkMonitor(&cause);
    if (monitorName.empty()) {
        logFormatted("Failed to create system audio tap: %s", cause.c_str());
        setLastError("Failed to create system audio tap: " + cause);
        return;
    }
    gist.setAudioFrameSize(bufferFrameSize);
    gist.setSamplingFrequency(AnalysisRate);
    beginStream();
    ofSoundStreamSettings settings;
    settings.inDevice.pulseName = monitorName;
    settings.sampleRate = sampleRate;
    settings.numInputChannels = channels;
    settings.bufferSize = bufferFrameSize;
    settings.inCallback = [this](ofSoundBuffer& in) { audioIn(in); };
    if (!soundStream.setup(settings)) {
        logFormatted("Failed to start audio device: %s", soundStream.getLastError().c_str());
        setLastError("Failed to start audio device: " + soundStream.getLastError());
        return;
    }
    analysis.beatPhaseOriginMs.store(steadyNowMs());
    active.store(true);
    setLastError("");
    logFormatted("SystemAudioSource activated successfully");
}

void SystemAudioSource::stop() {
    if (!active.load()) return;
    soundStream.close();
    active.store(false);
    logFormatted("SystemAudioSource disabled");
}

nlohmann::json SystemAudioSource::serialize() {
    return {{"type", "system"}, {"globalTap", globalTap}, {"targetPID", targetPid}};
}

// Absent keys keep their current values; a value of the wrong type throws.
void SystemAudioSource::deserialize(const nlohmann::json& j) {
    if (!j.is_object()) return;
    if (j.contains("globalTap")) globalTap = j.at("globalTap").get<bool>();
    if (j.contains("targetPID")) targetPid = j.at("targetPID").get<int>();
}
