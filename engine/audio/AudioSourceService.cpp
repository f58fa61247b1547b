/*
 * Finds the sample tracks and sound inputs once, keeps one audio source selected, and turns that
 * source's tempo into a beat phase, pulse and count on each update. Setup scans the tracks before
 * it creates the sources, because the file source is given the first track. `lock` covers short
 * reads and writes of the slot and the map, while `switchLock` spans a whole switch with its stop
 * and start. Tempo and phase origin live in the source's analysis: update derives the beat from
 * them, and setTempoKeepingPhase moves the origin so that a new tempo does not make the beat jump.
 */
#include "engine/audio/AudioSourceService.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceKinds.h"
#include "engine/model/Identifiers.h"
#include "engine/model/Parameter.h"
#include "platform/kit/ofFileUtils.h"
#include "platform/kit/ofLog.h"
#include "platform/kit/ofUtils.h"

using json = nlohmann::json;

namespace {

double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The tempo prefix of a sample track's file name: the first three characters read as a decimal
// number (leading blanks, a sign, digits); 0 when they do not form one.
int tempoPrefix(const std::string& fileName) {
    if (fileName.size() < 3) return 0;
    // strtol stops at the first character that is no digit, so "98 Song.wav" gives 98 and
    // "1a8.wav" gives 1.
    const std::string head = fileName.substr(0, 3);
    char* end = nullptr;
    const long value = std::strtol(head.c_str(), &end, 10);
    if (end == head.c_str()) return 0;
    return static_cast<int>(value);
}

// Wraps a phase offset into [0, 1).
float wrapUnit(float z) {
    if (!std::isfinite(z)) return 0.0f;
    // floor rounds down for negative values too: -0.25 becomes 0.75 and 1.25 becomes 0.25.
    z -= std::floor(z);
    // A tiny negative offset rounds to exactly 1.0 in float after the step above, which would fall
    // outside the range.
    return z >= 1.0f ? 0.0f : z;
}

}  // namespace

// ---- Tap tempo --------------------------------------------------------------------------------

BPM::BPM() : clock(monotonicSeconds) {
    lastTapTime = startTime = clock();
    startFresh();
}

void BPM::startFresh() {
    std::cout << "BPM::startFresh" << std::endl;
    // The tap that opens a run counts as one, so at the next tap tapCount equals the number of
    // intervals since startTime.
    tapCount = 1;
    startTime = clock();
}

void BPM::tap() {
    const double now = static_cast<float>(clock());
    const float gap = static_cast<float>(now - lastTapTime);
    lastTapTime = now;
    if (!std::isfinite(gap)) return;  // a clock that failed: keep the run and the tempo
    if (gap > 4.0f) {
        startFresh();
    } else {
        // Mean over the whole run: with a run started at 10.0 s, a tap at 10.5 gives 0.5 / 1 = 0.5
        // s (120 BPM), and one at 11.2 gives 1.2 / 2 = 0.6 s (100 BPM).
        const float interval = static_cast<float>((clock() - startTime) / tapCount);
        // Two taps at one instant give no interval: the tempo stays as it was.
        if (std::isfinite(interval) && interval > 0.0f) {
            beatInterval = interval;
            bpm = 60.0f / beatInterval;
        }
        ++tapCount;
    }
    std::printf("BPM %i %f\n", tapCount, static_cast<double>(bpm));
    std::fflush(stdout);
}

void BPM::setBpm(float value) {
    // The tap run is left alone, so the next tap within it replaces this tempo with the measured
    // one.
    bpm = value;
    beatInterval = 60.0f / value;
}

// ---- The service ------------------------------------------------------------------------------

AudioSourceService::AudioSourceService()
    : clockNs(steadyNowNs), sampleTrackParameter(std::make_shared<Parameter>("Sample Track", ParameterType::int_)) {}

AudioSourceService* AudioSourceService::getInstance() {
    // Setup finishes inside the initialiser, so no caller gets a half-built service. Code reached
    // from setup must not call getInstance, as that would re-enter the initialisation of the
    // static.
    static AudioSourceService* instance = [] {
        auto* service = new AudioSourceService();  // lives until the process ends
        service->setup();
        return service;
    }();
    return instance;
}

void AudioSourceService::setup() {
    if (isSetUp) return;
    isSetUp = true;
    scanSampleTracks();
    createSources();
}

void AudioSourceService::scanSampleTracks() {
    ofDirectory folder(ofToDataPath("audio/"));
    std::vector<std::shared_ptr<AudioTrack>> tracks;
    if (folder.exists()) folder.listDir();
    for (std::size_t i = 0; i < folder.size(); ++i) {
        const std::string fileName = folder.getName(i);
        const int tempo = tempoPrefix(fileName);
        // A prefix of "000" is skipped as well, since it also reads as 0.
        if (tempo == 0) continue;
        auto track = std::make_shared<AudioTrack>();
        // "120Night Drive.mp3" becomes "Night Drive"; just the last dot ends the name, so
        // "120Mix.v2.wav" becomes "Mix.v2".
        track->name = fileName.substr(3);
        if (const auto dot = track->name.rfind('.'); dot != std::string::npos) track->name.resize(dot);
        track->path = folder.getPath(i);
        track->bpm = tempo;
        tracks.push_back(std::move(track));
    }
    // The "Sample Track" index counts in this sorted order. Tracks of equal name keep the order in
    // which the folder listed them.
    std::stable_sort(tracks.begin(), tracks.end(), [](const auto& a, const auto& b) { return a->name < b->name; });
    sampleTracks = std::move(tracks);
    currentTrack = sampleTracks.empty() ? nullptr : sampleTracks.front();
}

void AudioSourceService::createSources() {
    std::shared_ptr<AudioSource> defaultInput;
    std::string error;
    for (const ofSoundDevice& device : pulse::listSources(&error)) {
        if (device.inputChannels == 0 || device.isMonitor) continue;  // monitors are the system source's
        auto microphone = std::make_shared<MicrophoneAudioSource>();
        microphone->device = device;
        microphone->deviceIdText = std::to_string(device.deviceID);
        microphone->name = device.name;
        // config saves this id and loadConfig looks it up, so a saved choice is found again only
        // while the device number stays the same.
        microphone->id = "mic-" + microphone->deviceIdText;
        addAudioSource(microphone);
        if (device.isDefaultInput) defaultInput = microphone;
    }
    deviceError = error;
    // No sound server is usual on a machine without sound: one notice of what it means.
    if (!error.empty())
        ofLogNotice("AudioSourceService") << "No sound server (" << error
                                          << "): audio input and analysis are off; video, MIDI and the rest of "
                                             "Veloran work";

    auto file = std::make_shared<FileAudioSource>();
    file->track = currentTrack;
    addAudioSource(file);
    auto system = std::make_shared<SystemAudioSource>();
    system->id = "system-audio-source";
    addAudioSource(system);

    // Taken only now because addAudioSource locks the same non-recursive mutex.
    std::lock_guard<std::mutex> guard(lock);
    // Writes the slot directly instead of calling selectAudioSource, which would also start the
    // source.
    if (defaultInput) selectedAudioSource = defaultInput;
}

void AudioSourceService::addAudioSource(const std::shared_ptr<AudioSource>& source) {
    if (!source) return;
    std::lock_guard<std::mutex> guard(lock);
    audioSources[source->id] = source;
}

std::shared_ptr<AudioSource> AudioSourceService::currentSource() const {
    std::lock_guard<std::mutex> guard(lock);
    // The caller gets its own share, so the source stays alive even if another thread switches
    // away right after.
    return selectedAudioSource;
}

void AudioSourceService::selectAudioSource(std::shared_ptr<AudioSource> source) {
    // Recursive, so a thread that already has holdSelection can still switch. `lock` is not held
    // across stop and setup, which leaves currentSource usable by other threads meanwhile.
    std::lock_guard<std::recursive_mutex> switching(switchLock);
    // The replaced source stops first: only one audio thread runs the analysis at a time.
    if (auto previous = currentSource()) previous->stop();
    {
        std::lock_guard<std::mutex> guard(lock);
        selectedAudioSource = source;
    }
    if (source) source->setup();
}

std::vector<std::shared_ptr<AudioSource>> AudioSourceService::getAudioSources() const {
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::shared_ptr<AudioSource>> sources;
    // The order is that of the id strings: "mic-10" comes before "mic-2".
    for (const auto& [id, source] : audioSources) sources.push_back(source);
    return sources;
}

std::optional<std::vector<std::shared_ptr<Parameter>>> AudioSourceService::driverParameters() const {
    const auto source = currentSource();
    if (!source) return std::nullopt;
    return source->analysis.driverParameters;
}

std::shared_ptr<AudioSource> AudioSourceService::getAudioSource(const std::string& id) const {
    {
        std::lock_guard<std::mutex> guard(lock);
        if (auto found = audioSources.find(id); found != audioSources.end()) return found->second;
    }
    logFormatted("Tried to get AudioSource %s, but it doesn't exist", id.c_str());
    return nullptr;
}

void AudioSourceService::selectSampleTrack() {
    std::lock_guard<std::recursive_mutex> switching(switchLock);
    const int index = sampleTrackParameter->intValue.load();
    if (index < 0 || index >= static_cast<int>(sampleTracks.size())) return;
    // Stored before the source is checked, so the choice is kept even while a source other than
    // the file source is current.
    currentTrack = sampleTracks[static_cast<std::size_t>(index)];
    auto file = std::dynamic_pointer_cast<FileAudioSource>(currentSource());
    if (!file) return;
    // A locked tempo survives a change of track.
    if (!file->analysis.bpmLocked->boolValue.load()) file->analysis.bpm->setValue(static_cast<float>(currentTrack->bpm));
    file->loadTrack(currentTrack);
}

void AudioSourceService::selectSampleTrackAt(int index) {
    if (index < 0 || index >= static_cast<int>(sampleTracks.size())) return;
    currentTrack = sampleTracks[static_cast<std::size_t>(index)];
    // selectSampleTrack reads the index back from the parameter, so this has to come first.
    sampleTrackParameter->setIntValue(index);
    selectSampleTrack();
}

int AudioSourceService::currentTrackIndex() const {
    // Compares the track objects, not their names, so two tracks of the same name stay apart.
    for (std::size_t i = 0; i < sampleTracks.size(); ++i)
        if (sampleTracks[i] == currentTrack) return static_cast<int>(i);
    return -1;
}

void AudioSourceService::update() { update(clockNs()); }

void AudioSourceService::update(int64_t nowNs) {
    const auto source = currentSource();
    if (!source || !source->active.load()) return;
    AudioAnalysis& a = source->analysis;
    if (!a.bpmEnabled.load()) return;
    const bool autoMode = a.bpmMode.load() == static_cast<int>(BpmMode::autoMode);
    if (autoMode) {
        if (!a.bpmLocked->boolValue.load()) a.bpm->setValue(source->detectedBpm.load());
        const int64_t lastBeat = source->lastBeatTime.load();
        // A detected beat less than 100 ms old becomes the new phase origin. Without one the
        // origin stays, and the phase runs on from it at the current tempo.
        if (nowNs - lastBeat <= 99999999) a.beatPhaseOriginMs.store(lastBeat / 1000000);
    }
    const double elapsed = static_cast<double>(nowNs / 1000000 - a.beatPhaseOriginMs.load()) / 1000.0;
    const float period = 60.0f / a.bpm->value.load();
    // At 120 BPM the period is 0.5 s, so 1.3 s after the origin leaves 0.3 s, a phase of 0.6.
    float phase = static_cast<float>(std::fmod(elapsed, static_cast<double>(period)) / period);
    // Ticks seldom land right on a beat, so a near miss is moved onto it: with a 0.5 s period,
    // phase 0.97 has 15 ms left and becomes 1. wrapUnit then makes 0 of that 1, so without a nudge
    // both snaps give the full pulse.
    if (period * (1.0f - phase) * 1000.0f < 17.0f) phase = 1.0f;
    else if (phase < 0.017f) phase = 0.0f;
    if (!(phase >= 0.0f && phase <= 1.0f)) return;  // a tempo of 0 or a NaN leaves the beat as it was
    a.beatPhase.store(phase);
    // The nudge shifts the pulse alone; the stored phase stays without it.
    const float z = wrapUnit(phase + a.bpmNudge->value.load());
    // 1 on the beat, about 0.29 a quarter of the way to the next and 0.08 halfway.
    a.beatPulse->value.store(std::exp(-5.0f * z));
    if (!autoMode) {
        const float pulse = a.beatPulse->value.load();
        // Two thresholds make several ticks near one beat count once: the count rises above 0.9 (z
        // below about 0.021), and the edge is armed again only under 0.3 (z above about 0.24).
        if (pulse > 0.9f && !a.beatEdge) {
            a.beatCount.fetch_add(1);
            a.beatEdge = true;
        } else if (pulse < 0.3f) {
            a.beatEdge = false;
        }
    }
}

void AudioSourceService::setTempoKeepingPhase(AudioSource& source, float tempo) {
    if (!std::isfinite(tempo) || tempo <= 0.0f) return;
    AudioAnalysis& a = source.analysis;
    const int64_t nowMs = clockNs() / 1000000;
    // Read before setValue below, since the phase so far belongs to the old tempo.
    const float oldPeriod = 60.0f / a.bpm->value.load();
    // Stays 0 when the old tempo gives no usable period, so the new beat starts now.
    float keep = 0.0f;
    if (std::isfinite(oldPeriod) && oldPeriod > 0.0f) {
        const float phase = static_cast<float>(
            std::fmod(static_cast<double>(nowMs - a.beatPhaseOriginMs.load()) / 1000.0, static_cast<double>(oldPeriod)) /
            oldPeriod);
        const float remaining = (1.0f - phase) * oldPeriod * 1000.0f;
        // The same snapping as in update, so the phase kept is the one update would have stored.
        keep = remaining < 17.0f ? 1.0f : (phase < 0.017f ? 0.0f : phase);
    }
    a.bpm->setValue(tempo);
    const float newPeriod = 60.0f / tempo;
    // Going from 120 to 60 BPM at phase 0.25 puts the origin 1 s * 0.25 = 250 ms back, and update
    // again finds 0.25.
    a.beatPhaseOriginMs.store(clockNs() / 1000000 - static_cast<int64_t>(newPeriod * keep * 1000.0f));
}

json AudioSourceService::config() {
    const auto source = currentSource();
    if (!source) return json::object();  // nothing is current: nothing to keep
    const AudioAnalysis& a = source->analysis;
    return {{"selectedAudioSourceId", source->id},
            {"active", source->active.load()},
            {"frequencyRelease", a.frequencyRelease->value.load()},
            {"frequencyScale", a.frequencyScale->value.load()},
            {"bpmNudge", a.bpmNudge->value.load()},
            {"bpmLocked", a.bpmLocked->boolValue.load()},
            {"smoothingMode", a.smoothingMode.load()},
            {"loudnessRelease", a.loudnessPulse.release->value.load()}};
}

void AudioSourceService::loadConfig(const json& section) {
    if (!section.is_object()) return;
    if (section.contains("selectedAudioSourceId")) {
        // A value that is not a string throws here, before anything has changed.
        const auto id = section.at("selectedAudioSourceId").get<std::string>();
        std::lock_guard<std::mutex> guard(lock);
        // An unknown id keeps the present selection, and the settings below then go to that
        // source. The switch neither stops nor starts a source, and the saved "active" is not
        // applied.
        if (auto found = audioSources.find(id); found != audioSources.end()) selectedAudioSource = found->second;
    }
    const auto source = currentSource();
    if (!source) return;
    AudioAnalysis& a = source->analysis;
    // In the section's order; a wrongly typed value stops here and keeps what came before it.
    const std::pair<const char*, std::shared_ptr<Parameter>> numbers[] = {
        {"frequencyRelease", a.frequencyRelease}, {"frequencyScale", a.frequencyScale}, {"bpmNudge", a.bpmNudge}};
    for (const auto& [key, parameter] : numbers)
        if (section.contains(key)) parameter->setValue(section.at(key).get<float>());
    if (section.contains("bpmLocked")) a.bpmLocked->setBoolValue(section.at("bpmLocked").get<bool>());
    // Read as a double, so 1 and 1.0 both load as 1; a fraction is cut off.
    if (section.contains("smoothingMode")) a.smoothingMode.store(static_cast<int>(section.at("smoothingMode").get<double>()));
    if (section.contains("loudnessRelease"))
        a.loudnessPulse.release->setValue(section.at("loudnessRelease").get<float>());
}
