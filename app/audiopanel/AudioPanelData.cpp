/*
 * Copies engine state into published properties through the functions in AudioReads.
 * AudioGraphData also keeps history between polls: levels go into rings, which are then unrolled
 * into plain vectors for the graphs, and beat changes are timed for the flash. AudioControlData
 * passes on what it reads without working anything out.
 */
#include "app/audiopanel/AudioPanelData.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/client/EditorAudio.h"
#include "platform/ui/MainQueue.h"

// At least one slot, so the modulo in push never divides by zero.
RingBuffer::RingBuffer(int64_t slots) : storage(size_t(std::max<int64_t>(slots, 1)), 0.f), capacity(std::max<int64_t>(slots, 1)) {}

void RingBuffer::push(float value) {
    storage[size_t(writeIndex % capacity)] = value;
    ++writeIndex;
}

std::vector<float> RingBuffer::orderedValues() const {
    if (writeIndex < capacity) return std::vector<float>(storage.begin(), storage.begin() + writeIndex);
    // Once full, the next slot to write holds the oldest value. With 120 slots and 125 pushes the
    // split is at 5: slots 5 to 119 come first, then 0 to 4.
    const auto split = storage.begin() + writeIndex % capacity;
    std::vector<float> ordered(split, storage.end());
    ordered.insert(ordered.end(), storage.begin(), split);
    return ordered;
}

// The functions keep a plain pointer, so the EditorAudio must outlive them.
AudioReads AudioReads::of(const EditorAudio& audio) {
    const EditorAudio* a = &audio;
    return AudioReads{[a] { return a->analysis(); }, [a] { return a->fileState(); },
                      [a] { return a->currentSourceId(); }, [a] { return a->sources(); },
                      [a] { return a->sampleTracks(); }};
}

AudioGraphData::AudioGraphData(AudioReads reads)
    : beatStartTime(-std::numeric_limits<double>::infinity()), reads_(std::move(reads)) {}

void AudioGraphData::update() {
    const ExtendedAudioAnalysisSnapshot s = reads_.analysis();
    const std::pair<Published<RingBuffer, Notify::always>*, float> levels[] = {
        {&rmsRing, s.rms}, {&lowsRing, s.lows}, {&midsRing, s.mids}, {&highsRing, s.highs}};
    for (const auto& [ring, level] : levels) ring->modify([level = level](RingBuffer& r) { r.push(level); });

    // Any change of the engine's counter is a beat, also one that goes down (another source).
    if (s.beatCount != *lastBeatCount) {
        lastBeatCount.set(s.beatCount);
        beatStartTime.set(ui::UiClock::now());
    }
    // Before the first beat the start is minus infinity, so the flash is exp(-inf) = 0. A tenth of
    // a second after a beat it is exp(-0.8), about 0.45.
    beatFlash.set(std::max(0.0, std::exp(-8.0 * (ui::UiClock::now() - *beatStartTime))));
    bpm.set(s.bpm);

    const std::pair<Published<std::vector<float>>*, const Published<RingBuffer, Notify::always>*> histories[] = {
        {&rmsValues, &rmsRing}, {&lowsValues, &lowsRing}, {&midsValues, &midsRing}, {&highsValues, &highsRing}};
    for (const auto& [values, ring] : histories) values->set((*ring)->orderedValues());
    melSpectrum.set(s.melSpectrum);
    waveform.set(s.waveform);
}

// Order counts, and lists of different length are unequal.
bool AudioSourceList::operator==(const AudioSourceList& other) const {
    return std::equal(items.begin(), items.end(), other.items.begin(), other.items.end(),
                      [](const AudioSourceInfo& a, const AudioSourceInfo& b) {
                          return a.id == b.id && a.name == b.name && a.sourceType == b.sourceType;
                      });
}

AudioControlData::AudioControlData(AudioReads reads) : reads_(std::move(reads)) {}

FileAudioState AudioControlData::initialFileState() {
    FileAudioState state;
    state.volume = 1;
    state.selectedTrackIndex = -1;
    return state;
}

void AudioControlData::update() {
    snapshot.set(reads_.analysis());
    fileState.set(reads_.fileState());
    selectedSourceId.set(reads_.currentSourceId());
    audioSources.set(AudioSourceList{reads_.sources()});
    tracks.set(reads_.tracks());
}
