#pragma once
// An audio input and its analysis. Each kind (sample track, input device, system audio) delivers
// sample buffers on an audio thread of its own to `audioIn`, which analyses them there into a
// spectrum, mel bands, a waveform, levels, beats and a detected tempo. Each finished frame is handed
// over whole with `publish`; readers on other threads take `snapshot` once per pass and so always
// see the values of one complete frame. The level and tempo parameters are atomics read directly.
//
// The base class itself is an input fed by its owner (tests and tools hand it buffers or frames);
// the kinds derive from it and start and stop their own streams.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/audio/BTrack.h"
#include "platform/audio/Gist.h"
#include "platform/audio/Resampler.h"
#include "platform/audio/ofSoundBuffer.h"

class Parameter;
class Oscillator;

// The results of one analysis frame.
struct AudioAnalysisFrame {
    static constexpr std::size_t kBufferSize = 256;
    using Buffer = std::array<float, kBufferSize>;

    // The lists as the analysis made them (empty before a source's first analysis): the smoothed
    // spectrum (`spectrum`), mel bands (`melSpectrum`) and waveform (`waveform`).
    std::vector<float> spectrumValues;
    std::vector<float> melValues;
    std::vector<float> waveformValues;
    // The first 256 values of each list, zero past its length: what programs get as "audio".
    // `AudioSource::publish` fills them from the lists.
    Buffer spectrumBuffer{};
    Buffer melBuffer{};
    Buffer waveformBuffer{};
    // Levels, 0 to 1 ("Loudness", the frame's root mean square, "Lows", "Mids", "Highs").
    float loudness = 0;
    float rms = 0;
    float lows = 0;
    float mids = 0;
    float highs = 0;
    // Beat: the pulse (1 on the beat, falling within it), the tempo in use and the beats counted.
    float beatPulse = 0;
    float bpm = 120;
    unsigned beatCount = 0;

    // Fills the three buffers from the three lists.
    void fillBuffers();
};

enum class AudioSourceType : int { microphone = 0, file = 1, system = 2 };
enum class BpmMode : int { autoMode = 0, manual = 1, link = 2 };
enum class SmoothingMode : int { exponential = 0, movingAverage = 1, none = 2, peakHold = 3 };

// The running mean of the last `window` values pushed.
class MovingAverage {
public:
    explicit MovingAverage(std::size_t window) : window(window) {}
    void push(double value);
    double mean() const { return values.empty() ? 0.0 : sum / static_cast<double>(values.size()); }

private:
    std::size_t window;
    std::deque<double> values;
    double sum = 0.0;
};

// The loudness detector of one level: a one-pole smoothing, a short running mean, and a history of
// 800 smoothed values whose spread normalises the mean.
class PulseSettings {
public:
    explicit PulseSettings(std::shared_ptr<Parameter> level);
    // Evaluates one input value and writes the result to the level's parameter and `autoPulse`.
    void evaluate(float x);

    static constexpr std::size_t HistoryLimit = 800;

    float minLevel = 0, maxLevel = 0, rawLevel = 0, averageLevel = 0, smoothedLevel = 0, normalizedLevel = 0;
    std::shared_ptr<Parameter> pulseLength;     // "pulseLength"
    std::shared_ptr<Parameter> pulseThreshold;  // "pulseThreshold"
    std::shared_ptr<Parameter> release;         // "Release": the smoothing coefficient
    std::shared_ptr<Parameter> source;          // the level's parameter
    std::shared_ptr<Parameter> autoPulse;       // "autoPulse"
    std::shared_ptr<Oscillator> autoPulseOscillator;
    std::shared_ptr<Oscillator> thresholdOscillator;
    MovingAverage average{2};
    std::deque<double> history;
};

// The analysis state of one source and the parameters other parameters can be driven by.
class AudioAnalysis {
public:
    AudioAnalysis();

    std::atomic<bool> bpmEnabled{true};
    std::atomic<int> bpmMode{0};        // BpmMode
    std::atomic<int> smoothingMode{1};  // SmoothingMode; any other value smooths as movingAverage

    std::shared_ptr<Parameter> loudness, highs, lows, mids, beatPulse, bpm, bpmModeParameter, bpmLocked, bpmNudge,
        frequencyRelease, frequencyScale, loudnessScale;
    std::shared_ptr<Oscillator> loudnessOscillator, beatPulseOscillator, highsOscillator, midsOscillator,
        lowsOscillator;

    // Working and output vectors, touched only by the thread that analyses.
    std::vector<float> melInput, magnitudeSpectrum, spectrum, melSpectrum, waveformInput, waveform;
    std::deque<std::vector<float>> spectrumHistory, melHistory, waveformHistory;
    std::vector<float> spectrumPeaks, melPeaks, waveformPeaks;
    int movingAverageLength = 3;
    std::chrono::steady_clock::time_point lastAnalysisTime;
    float releaseFactor = 1.0f;

    PulseSettings loudnessPulse, highsPulse, midsPulse, lowsPulse;

    std::atomic<int64_t> beatPhaseOriginMs{0};  // steady-clock milliseconds of a beat
    std::atomic<uint32_t> beatCount{0};
    bool beatEdge = false;  // engine thread only
    std::atomic<float> beatPhase{0.0f};

    // "BPM", "Loudness", "Highs", "Mids", "Lows".
    std::vector<std::shared_ptr<Parameter>> driverParameters;

    // The parameter of `driverParameters` with that name; empty when none has it.
    std::shared_ptr<Parameter> driver(const std::string& name) const;
};

// Beat tracking over frames of one hop: keeps the last two hops as BTrack's frame and turns its
// beats into a tempo from the intervals between them, counted in hops of 512 / 44100 s (the tempo
// state is shared by every tracker of the process: only the current source runs). The beat flag
// comes with the hop the tracker predicts the beat in; the tempo follows the beats as the tracker
// places them on their onsets, a few hops later, so that it holds within a beat per minute of a
// steady beat.
class BeatTracker {
public:
    BeatTracker(int hopSize = 512, float sampleRate = 44100.0f);

    struct Result {
        float bpm;
        bool beat;
    };
    Result process(const std::vector<float>& frame);

    // The length of one hop in seconds, as the tempo arithmetic counts it.
    static constexpr float HopSeconds = 0.011609977f;
    // Clears the process-wide tempo state (tests).
    static void resetSharedState();
    // Forgets the audio of an earlier stream: a new tracker (warmed up), an empty window and no last
    // beat to measure the next interval from. The tempo reported so far (`currentBpm`) and the
    // intervals behind it stay until new beats replace them.
    void restart();

    float currentBpm = 120.0f;
    bool beatNow = false;
    float sampleRate;
    uint64_t hopSize;
    std::vector<float> window;
    uint64_t windowFill = 0;

private:
    void startTracker();

    std::unique_ptr<BTrack> tracker;
    std::vector<double> frameOfDoubles;
};

class AudioSource {
public:
    AudioSource();
    virtual ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    virtual nlohmann::json serialize();
    virtual void deserialize(const nlohmann::json& j);
    virtual int getType() const { return static_cast<int>(AudioSourceType::microphone); }
    virtual float getSampleRate() const { return 44100.0f; }
    // Starts the source; `active` tells whether it runs. The base only marks itself running.
    virtual void setup();
    virtual void toggle();
    virtual void stop();
    // One buffer of interleaved samples, on the source's audio thread.
    virtual void audioIn(ofSoundBuffer& buffer);
    virtual void analyze(const std::vector<float>& samples);
    virtual void postAnalyze() {}

    // Replaces the published analysis with `frame` (its buffers filled from its lists). Safe from
    // any thread.
    void publish(AudioAnalysisFrame frame);
    // Puts back a frame taken earlier with `snapshot` (the previews' stand-in beat restores the real
    // analysis with it).
    void restore(std::shared_ptr<const AudioAnalysisFrame> frame);
    // The newest complete frame; never null (all zeros and empty lists before the first publish).
    // Hold the pointer for the whole pass.
    std::shared_ptr<const AudioAnalysisFrame> snapshot() const;

    // Why the last start failed ("" after a successful start).
    std::string lastError() const;

    static constexpr int FrameSize = 512;
    static constexpr int AnalysisRate = 44100;
    static constexpr std::size_t PendingLimit = 4096;

    std::string id;
    std::string name;
    std::atomic<bool> active{false};
    AudioAnalysis analysis;
    Gist gist{FrameSize, AnalysisRate, WindowType::HanningWindow};
    BeatTracker beatTracker{FrameSize, static_cast<float>(AnalysisRate)};
    std::atomic<float> detectedBpm{120.0f};
    std::atomic<int64_t> lastBeatTime{0};  // steady-clock nanoseconds
    std::vector<float> pendingSamples;

protected:
    void setLastError(const std::string& error);
    // Called by a kind before it opens a new stream (its audio thread not running): samples and beat
    // tracking of the earlier stream are dropped, so the tracker follows the new audio from its
    // start. Levels, tempo and counters keep their values.
    void beginStream();
    // Runs the analysis of one 512-sample frame (features, bands, waveform, beats).
    void analyzeFrame(const std::vector<float>& frame);
    // The beat tracking of one frame alone (tempo and beats in auto mode): all a silent frame gets.
    void trackBeats(const std::vector<float>& frame);

private:
    // Cuts the samples into frames (with those left from before): each is analysed, or, for
    // silence, only tracked for beats.
    void take(const std::vector<float>& samples, bool silent);
    std::vector<float> smooth(const std::vector<float>& input, const std::vector<float>& previous,
                              std::deque<std::vector<float>>& history, std::vector<float>& peaks) const;
    void publishAnalysis(float rms);

    Resampler resampler;
    mutable std::mutex frameLock;
    std::shared_ptr<const AudioAnalysisFrame> frame;
    mutable std::mutex errorLock;
    std::string error;
};

// Steady-clock time in nanoseconds and milliseconds.
int64_t steadyNowNs();
inline int64_t steadyNowMs() { return steadyNowNs() / 1000000; }
