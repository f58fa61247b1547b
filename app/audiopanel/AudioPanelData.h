#pragma once
// What the audio panel shows, polled from the engine: the fast-changing values the graphs draw
// (AudioGraphData, 15 polls a second) and the settings the controls show (AudioControlData, 3
// polls a second). The panel owns one of each for its life and calls their update from its timers;
// its views read the published properties. Main thread.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/client/Mirrors.h"
#include "app/client/Published.h"

class EditorAudio;

// A fixed number of float slots written round and round: the history behind a scrolling graph.
struct RingBuffer {
    std::vector<float> storage;
    int64_t writeIndex = 0;  // values pushed since creation; never wraps or resets
    int64_t capacity = 0;

    // Capacity slots of zero; the capacity must be positive.
    explicit RingBuffer(int64_t capacity);
    void push(float value);
    // The pushed values, oldest first: the first writeIndex slots until the ring is full, then
    // always `capacity` values.
    std::vector<float> orderedValues() const;
};

// Where the panel's data reads the engine: the audio part of the editor model (direct reads), or a
// test's stand-in.
struct AudioReads {
    std::function<ExtendedAudioAnalysisSnapshot()> analysis;
    std::function<FileAudioState()> fileState;
    std::function<std::optional<std::string>()> currentSourceId;
    std::function<std::vector<AudioSourceInfo>()> sources;
    std::function<std::vector<AudioTrackInfo>()> tracks;

    static AudioReads of(const EditorAudio& audio);
};

// The fast-polled values: level histories of the last 120 polls (8 s), the beat flash, the tempo,
// the mel spectrum and the waveform.
class AudioGraphData {
public:
    static constexpr int64_t HistoryLength = 120;

    explicit AudioGraphData(AudioReads reads);

    // One fast poll: the four levels into their rings, a changed beat count starts the flash, the
    // flash decays as exp(-8 t) on the UI clock, then tempo, histories, spectrum and waveform.
    void update();

    Published<std::vector<float>> rmsValues;
    Published<double> beatFlash{0.0};
    Published<float> bpm{120.f};
    Published<uint32_t> lastBeatCount{0};
    // When the last beat was seen on the UI clock; none seen yet is long ago.
    Published<double> beatStartTime;
    Published<std::vector<float>> lowsValues;
    Published<std::vector<float>> midsValues;
    Published<std::vector<float>> highsValues;
    Published<std::vector<float>> melSpectrum;
    Published<std::vector<float>> waveform;
    Published<RingBuffer, Notify::always> rmsRing{RingBuffer(HistoryLength)};
    Published<RingBuffer, Notify::always> lowsRing{RingBuffer(HistoryLength)};
    Published<RingBuffer, Notify::always> midsRing{RingBuffer(HistoryLength)};
    Published<RingBuffer, Notify::always> highsRing{RingBuffer(HistoryLength)};

private:
    AudioReads reads_;
};

// The engine's audio sources compared over id, name and kind: a renamed source is a change.
struct AudioSourceList {
    std::vector<AudioSourceInfo> items;
    bool operator==(const AudioSourceList& other) const;
};

// The slow-polled state of the controls.
class AudioControlData {
public:
    explicit AudioControlData(AudioReads reads);

    // One slow poll: snapshot, file state, current source, source list, tracks. The snapshot,
    // file state and tracks notify on every poll; the source id and list only when they change.
    void update();

    static FileAudioState initialFileState();

    Published<ExtendedAudioAnalysisSnapshot, Notify::always> snapshot{ExtendedAudioAnalysisSnapshot::empty()};
    Published<AudioSourceList> audioSources;
    Published<std::optional<std::string>> selectedSourceId;
    Published<FileAudioState, Notify::always> fileState{initialFileState()};
    Published<std::vector<AudioTrackInfo>, Notify::always> tracks;

private:
    AudioReads reads_;
};
