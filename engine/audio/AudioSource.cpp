/*
 * Turns incoming sound buffers into analysis frames that other code reads as immutable snapshots.
 * audioIn() converts the sample rate where needed and passes samples to take(), which cuts them
 * into fixed frames; a loud frame goes through analyzeFrame(), which smooths the spectra, sets the
 * level parameters, tracks beats and publishes, while a near-silent one only reaches the beat
 * tracker. The analysis state in `analysis` carries over from frame to frame, so frames must
 * arrive in order, and beginStream() drops what must not cross from one stream to the next. Beat
 * history is shared by all trackers of the process under one lock, while the published frame and
 * the error text each have a lock of their own.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include <nlohmann/json.hpp>

#include "engine/model/Oscillator.h"
#include "engine/model/Parameter.h"

namespace {

// Values past the buffer's end are cut off and a short vector is filled up with zeros, so nothing
// from an earlier fill stays in the buffer.
void copyPadded(const std::vector<float>& values, AudioAnalysisFrame::Buffer& buffer) {
    const std::size_t n = std::min(values.size(), buffer.size());
    std::copy_n(values.begin(), n, buffer.begin());
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(n), buffer.end(), 0.0f);
}

std::shared_ptr<Parameter> makeParameter(const char* name, float value, float min, float max) {
    return std::make_shared<Parameter>(name, value, min, max);
}

// Sets value, int value and bool value together.
void setLevel(Parameter& parameter, float value) { parameter.setValue(value); }

// The means of `values` split into `k` consecutive groups, the first (n mod k) one value wider.
std::vector<float> groupMeans(const std::vector<float>& values, std::size_t k) {
    std::vector<float> means;
    const std::size_t base = values.size() / k;
    // With 38 values and k = 3, base is 12 and wider is 2, so the groups are 13, 13 and 12 values
    // wide.
    const std::size_t wider = values.size() % k;
    std::size_t at = 0;
    for (std::size_t g = 0; g < k; ++g) {
        const std::size_t width = base + (g < wider ? 1 : 0);
        // With fewer values than groups the later widths are 0, and the result is shorter than k:
        // 2 values in 3 groups give 2 means. Callers must check the size, as analyzeFrame() does.
        if (width == 0 || at + width > values.size()) break;
        double sum = 0.0;
        for (std::size_t i = 0; i < width; ++i) sum += values[at + i];
        means.push_back(static_cast<float>(sum / static_cast<double>(width)));
        at += width;
    }
    return means;
}

// The tempo state of the beat trackers, kept for the life of the process.
struct TempoState {
    // Guards every other field here, since trackers on different threads may share this state.
    std::mutex lock;
    int32_t hopCounter = 0;
    double lastBeatHop = -1.0;  // where the last beat fell, in hops of `hopCounter`; -1 before one
    std::vector<float> tempoHistory;
    int32_t statusCounter = 0;
};

// The median of a few values.
float median(std::vector<float> values) {
    // The vector is taken by value because nth_element reorders it, and the history must keep its
    // order of age. An even count gives the upper of the two middle values. The vector must not be
    // empty, or the iterator read below points at nothing.
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Keeps the tempo of one beat interval in the history (the latest 8). An interval that spans two to
// four beats of the tempo heard so far (beats the tracker missed) counts as that many beats.
void keepIntervalTempo(std::vector<float>& history, float tempo) {
    if (!history.empty()) {
        // With a median of 120, an interval that measures 60 BPM gives a ratio of 2 and is kept as
        // 120. The tolerance grows with the count: ratios within 0.2 of 2 or within 0.4 of 4 are
        // accepted.
        const float ratio = median(history) / tempo;
        const float beats = std::round(ratio);
        if (beats >= 2.0f && beats <= 4.0f && std::fabs(ratio - beats) < 0.1f * beats) tempo *= beats;
    }
    // Tested after the correction, so a slow reading that stands for several beats is judged by
    // its corrected tempo. A rejected tempo leaves the history as it was.
    if (tempo < 40.0f || tempo > 200.0f) return;
    history.push_back(tempo);
    while (history.size() > 8) history.erase(history.begin());
}

// The tempo of the history: the mean of its values weighted 1 + 0.5 i from the oldest, leaving out
// values more than 8 % away from their median (a beat the tracker put off the music, or its first
// guesses while it settles).
float historyTempo(const std::vector<float>& history) {
    // The history must not be empty. The median is itself one of the values, so at least one value
    // passes the 8 % test and the weights never sum to zero.
    const float middle = median(history);
    double weighted = 0.0, weights = 0.0;
    for (std::size_t i = 0; i < history.size(); ++i) {
        if (std::fabs(history[i] - middle) > 0.08f * middle) continue;
        // The weight follows the place in the whole history, counting values left out. For 120,
        // 121, 150 the median is 121 and 150 is dropped; 120 weighs 1 and 121 weighs 1.5, which
        // gives 120.6.
        const double w = 1.0 + 0.5 * static_cast<double>(i);
        weighted += w * history[i];
        weights += w;
    }
    return static_cast<float>(weighted / weights);
}

TempoState& tempoState() {
    static auto* state = new TempoState();  // lives until the process ends
    return *state;
}

}  // namespace

// Steady time has no relation to the calendar: only differences between two readings mean
// anything, and setting the system clock does not disturb them.
int64_t steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void AudioAnalysisFrame::fillBuffers() {
    copyPadded(spectrumValues, spectrumBuffer);
    copyPadded(melValues, melBuffer);
    copyPadded(waveformValues, waveformBuffer);
}

// ---- Levels -----------------------------------------------------------------------------------

void MovingAverage::push(double value) {
    // The sum is carried along rather than added up anew, so each change to `values` needs its
    // matching change to `sum`.
    values.push_back(value);
    sum += value;
    if (values.size() > window) {
        sum -= values.front();
        values.pop_front();
    }
}

// The oscillators are built from parameters created in this same list, so the class must declare
// those parameters before them: members are initialised in order of declaration, not in the order
// written here. `level` may be null; evaluate() then skips it.
PulseSettings::PulseSettings(std::shared_ptr<Parameter> level)
    : pulseLength(makeParameter("pulseLength", 0.8f, 0.0f, 1.0f)),
      pulseThreshold(makeParameter("pulseThreshold", 0.6f, 0.0f, 1.0f)),
      release(makeParameter("Release", 0.6f, 0.0f, 1.0f)),
      source(std::move(level)),
      autoPulse(makeParameter("autoPulse", 0.0f, 0.0f, 1.0f)),
      autoPulseOscillator(std::make_shared<ValueOscillator>(autoPulse)),
      thresholdOscillator(std::make_shared<ValueOscillator>(pulseThreshold)) {}

void PulseSettings::evaluate(float x) {
    rawLevel = x;
    const float r = release->value.load();
    // A higher release holds the old level longer: with 0.6, an old level of 0.5 and an input of
    // 1.0, the result is 0.6 * 0.5 + 0.4 * 1.0 = 0.7.
    smoothedLevel = r * smoothedLevel + (1.0f - r) * x;
    average.push(smoothedLevel);
    averageLevel = static_cast<float>(average.mean());
    history.push_back(smoothedLevel);
    if (history.size() > HistoryLimit) history.pop_front();
    // The new level was pushed just above, so the history is not empty and both iterators can be
    // read.
    const auto [lo, hi] = std::minmax_element(history.begin(), history.end());
    minLevel = static_cast<float>(*lo);
    maxLevel = static_cast<float>(*hi);
    const float spread = maxLevel - minLevel;
    // The average is divided by the range of recent levels, so the result is not limited to 1: a
    // mean of 0.45 over levels from 0.4 to 0.5 gives 4.5. A history of equal values, such as the
    // first call's single one, has no spread and gives 0.
    normalizedLevel = spread != 0.0f ? averageLevel / spread : 0.0f;
    if (source) source->value.store(normalizedLevel);
    autoPulse->value.store(normalizedLevel);
}

AudioAnalysis::AudioAnalysis()
    : loudness(makeParameter("Loudness", 0, 0, 1)),
      highs(makeParameter("Highs", 0, 0, 1)),
      lows(makeParameter("Lows", 0, 0, 1)),
      mids(makeParameter("Mids", 0, 0, 1)),
      beatPulse(makeParameter("BPM", 0, 0, 1)),
      bpm(makeParameter("bpm", 120, 0, 300)),
      bpmModeParameter(makeParameter("", 0, 0, 2)),
      bpmLocked(std::make_shared<Parameter>("BPM Locked", 0.0f, ParameterType::bool_)),
      bpmNudge(makeParameter("BPM Nudge", 0, -1, 1)),
      frequencyRelease(makeParameter("Release", 0.25f, 0, 2)),
      frequencyScale(makeParameter("Scale", 1, 0.01f, 2)),
      loudnessScale(makeParameter("Loudness Scale", 1, 0.1f, 5)),
      loudnessOscillator(std::make_shared<ValueOscillator>(loudness)),
      beatPulseOscillator(std::make_shared<PulseOscillator>(beatPulse)),
      highsOscillator(std::make_shared<ValueOscillator>(highs)),
      midsOscillator(std::make_shared<ValueOscillator>(mids)),
      lowsOscillator(std::make_shared<ValueOscillator>(lows)),
      lastAnalysisTime(std::chrono::steady_clock::now()),
      loudnessPulse(loudness),
      highsPulse(highs),
      midsPulse(mids),
      lowsPulse(lows),
      beatPhaseOriginMs(steadyNowMs()),
      driverParameters{beatPulse, loudness, highs, mids, lows} {
    // Brings the parameter into line with the mode's initial value, as it was created with 0.
    bpmModeParameter->setIntValue(bpmMode.load());
}

// Matches the exact name, case included: "BPM" finds beatPulse, whereas "bpm" finds nothing
// because the tempo parameter is not among the drivers. The pointer returned is the same parameter
// that the analysis writes, and an unknown name gives null.
std::shared_ptr<Parameter> AudioAnalysis::driver(const std::string& driverName) const {
    for (const auto& p : driverParameters)
        if (p && p->name == driverName) return p;
    return nullptr;
}

// ---- Beat tracking ----------------------------------------------------------------------------

BeatTracker::BeatTracker(int hop, float rate)
    : sampleRate(rate),
      hopSize(static_cast<uint64_t>(hop)),
      window(2 * static_cast<std::size_t>(hop), 0.0f),
      frameOfDoubles(2 * static_cast<std::size_t>(hop), 0.0) {
    // Must come after the members are set, as it reads the hop size and sample rate and clears
    // both two-hop buffers.
    startTracker();
}

// Rebuilds the tracker but keeps the tempo history and currentBpm, so the last known tempo is
// still reported until new beats replace it.
void BeatTracker::restart() {
    startTracker();
    // No beat interval spans the end of one stream and the start of the next.
    TempoState& state = tempoState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.lastBeatHop = -1.0;
}

void BeatTracker::startTracker() {
    tracker = std::make_unique<BTrack>(static_cast<int>(hopSize), static_cast<int>(sampleRate));
    std::fill(window.begin(), window.end(), 0.0f);
    windowFill = 0;
    beatNow = false;
    // Warm-up: ten frames of silence.
    std::fill(frameOfDoubles.begin(), frameOfDoubles.end(), 0.0);
    for (int i = 0; i < 10; ++i) tracker->processAudioFrame(frameOfDoubles.data());
}

// Affects all trackers of the process at once, as the state is shared. A tracker's own window and
// currentBpm are left alone.
void BeatTracker::resetSharedState() {
    TempoState& state = tempoState();
    std::lock_guard<std::mutex> guard(state.lock);
    state.hopCounter = 0;
    state.lastBeatHop = -1.0;
    state.tempoHistory.clear();
    state.statusCounter = 0;
}

BeatTracker::Result BeatTracker::process(const std::vector<float>& frame) {
    if (!tracker) return {currentBpm, beatNow};
    for (float sample : frame) {
        // Samples that do not fit in the window are dropped. A caller that feeds exactly one hop
        // at a time loses none.
        if (windowFill >= window.size()) break;
        window[windowFill++] = sample;
    }
    // Until the window is full the previous result is repeated. After a restart this takes two
    // hops of samples, later only one, because half the window is carried over.
    if (windowFill < window.size()) return {currentBpm, beatNow};
    std::copy(window.begin(), window.end(), frameOfDoubles.begin());
    tracker->processAudioFrame(frameOfDoubles.data());
    // Moves the newer hop to the front, so that successive windows overlap by one hop.
    std::copy(window.begin() + static_cast<std::ptrdiff_t>(hopSize), window.end(), window.begin());
    windowFill = hopSize;

    const bool beat = tracker->beatDueInCurrentFrame();
    const double trackerTempo = tracker->getCurrentTempoEstimate();
    float tempo = currentBpm;
    TempoState& state = tempoState();
    std::lock_guard<std::mutex> guard(state.lock);
    // The tempo follows the beats as the tracker places them on their onsets, a few hops after
    // their flags: where each fell, in (fractional) hops of the shared count.
    double placed = 0.0;
    while (tracker->settledBeat(placed)) {
        // Turns a position in this tracker's own hop count into the shared count. With a shared
        // count of 1000, 210 hops processed and a beat placed at 205.5, the beat lies at 995.5.
        const double at = state.hopCounter - static_cast<double>(tracker->hopsProcessed()) + placed;
        // The first beat after a restart has no earlier one to measure from. Requiring a later
        // position also keeps the division below from meeting a zero or negative interval.
        if (state.lastBeatHop >= 0.0 && at > state.lastBeatHop) {
            // With hops of 512 samples at 44100 Hz, 43 hops between beats last about 0.499 s,
            // which is about 120.2 BPM.
            keepIntervalTempo(state.tempoHistory, 60.0f / (static_cast<float>(at - state.lastBeatHop) * HopSeconds));
            if (!state.tempoHistory.empty()) tempo = historyTempo(state.tempoHistory);
        }
        state.lastBeatHop = at;
    }
    // At 512 samples per hop and 44100 Hz, 430 hops are about 5 seconds.
    if (++state.statusCounter % 430 == 0) {
        std::cout << "[BPM Status] Current: " << tempo << " BPM, BTrack: " << trackerTempo
                  << " BPM, Beats detected: " << (state.lastBeatHop >= 0 ? "Yes" : "No") << std::endl;
    }
    // Advanced for silent frames too, as they also come through here, so a pause lengthens the
    // measured interval by its real duration.
    ++state.hopCounter;
    currentBpm = tempo;
    beatNow = beat;
    return {tempo, beat};
}

// ---- The source -------------------------------------------------------------------------------

AudioSource::AudioSource() : frame(std::make_shared<const AudioAnalysisFrame>()) {}

AudioSource::~AudioSource() = default;

// Nothing is saved at this level: an empty object is returned, and deserialize() ignores what it
// is given.
nlohmann::json AudioSource::serialize() { return nlohmann::json::object(); }

void AudioSource::deserialize(const nlohmann::json&) {}

void AudioSource::setup() {
    setLastError("");
    active.store(true);
}

void AudioSource::toggle() {
    if (active.load()) stop();
    else setup();
}

void AudioSource::stop() { active.store(false); }

// Returns a copy made under the lock, so the caller's text does not change when a new error is
// set.
std::string AudioSource::lastError() const {
    std::lock_guard<std::mutex> guard(errorLock);
    return error;
}

// The unfinished frame of the old stream is thrown away, as joining it to the new stream's samples
// would make a frame that was never heard.
void AudioSource::beginStream() {
    pendingSamples.clear();
    beatTracker.restart();
}

void AudioSource::setLastError(const std::string& text) {
    std::lock_guard<std::mutex> guard(errorLock);
    error = text;
}

void AudioSource::audioIn(ofSoundBuffer& buffer) {
    const std::size_t channels = buffer.getNumChannels();
    if (channels == 0 || buffer.size() == 0) return;  // nothing to divide into frames
    double sum = 0.0;
    // Magnitudes are summed because positive and negative samples would otherwise cancel, making a
    // loud tone look silent.
    for (float s : buffer.getBuffer()) sum += std::fabs(s);
    // Near silence is not analysed (every level keeps its value), but the beat tracker still hears
    // its time pass: a gap between beats then lasts as long as it does.
    const bool silent = sum / static_cast<double>(buffer.size()) < 0.001;
    // The analysis counts time in hops of 512 samples at 44100 Hz: other rates are converted first.
    const bool converting = buffer.getSampleRate() != AnalysisRate && buffer.getSampleRate() > 0;
    const std::vector<float>& samples =
        converting ? resampler.process(buffer.getBuffer().data(), buffer.getNumFrames(), static_cast<int>(channels),
                                       buffer.getSampleRate(), AnalysisRate)
                   : buffer.getBuffer();
    if (silent) {
        take(samples, true);
        return;
    }
    analyze(samples);
    postAnalyze();
}

// Samples given here directly skip the silence test and the rate conversion of audioIn(), so they
// must already be at the analysis rate.
void AudioSource::analyze(const std::vector<float>& samples) { take(samples, false); }

void AudioSource::take(const std::vector<float>& samples, bool silent) {
    pendingSamples.insert(pendingSamples.end(), samples.begin(), samples.end());
    // When too much has piled up, only the newest frame's worth is kept: the analysis skips ahead
    // instead of falling further behind.
    if (pendingSamples.size() > PendingLimit)
        pendingSamples.erase(pendingSamples.begin(), pendingSamples.end() - FrameSize);
    std::size_t at = 0;
    std::vector<float> frameSamples(FrameSize);
    // Takes whole frames only and leaves the rest for the next call. If a frame were 512 samples,
    // 1200 pending samples would give two frames and leave 176. Advancing `at` lets the used
    // samples be erased once, after the loop.
    while (pendingSamples.size() - at >= static_cast<std::size_t>(FrameSize)) {
        std::copy_n(pendingSamples.begin() + static_cast<std::ptrdiff_t>(at), FrameSize, frameSamples.begin());
        if (silent)
            trackBeats(frameSamples);
        else
            analyzeFrame(frameSamples);
        at += FrameSize;
    }
    pendingSamples.erase(pendingSamples.begin(), pendingSamples.begin() + static_cast<std::ptrdiff_t>(at));
}

// Returns the smoothed values; `history` and `peaks` belong to the caller, one pair per signal,
// and must be passed again on the next frame. `previous` is the caller's last output.
std::vector<float> AudioSource::smooth(const std::vector<float>& input, const std::vector<float>& previous,
                                       std::deque<std::vector<float>>& history, std::vector<float>& peaks) const {
    const float release = analysis.releaseFactor;
    auto exponential = [&](const std::vector<float>& in) {
        std::vector<float> out(in.size(), 0.0f);
        // Without a previous output of the same length there is nothing to fall from, and zeros
        // are returned for this frame.
        if (previous.size() != in.size()) return out;
        // Rises at once and falls by the release factor: from 0.8 with a factor of 0.5, an input
        // of 0.3 gives 0.4.
        for (std::size_t i = 0; i < in.size(); ++i) out[i] = in[i] > previous[i] ? in[i] : previous[i] * release;
        return out;
    };
    switch (static_cast<SmoothingMode>(analysis.smoothingMode.load())) {
        case SmoothingMode::exponential:
            return exponential(input);
        case SmoothingMode::none:
            return input;
        case SmoothingMode::peakHold: {
            if (peaks.empty()) peaks = input;
            std::vector<float> out(input.size(), 0.0f);
            for (std::size_t i = 0; i < std::min(input.size(), peaks.size()); ++i) {
                // Falls from its own stored peaks, which are kept before analyzeFrame() applies
                // any scale or clamp.
                const float v = input[i] > peaks[i] ? input[i] : peaks[i] * release;
                peaks[i] = v;
                out[i] = v;
            }
            return out;
        }
        case SmoothingMode::movingAverage:
        default: {  // a mode stored from outside that names no smoothing averages as movingAverage does
            history.push_back(input);
            // At least one entry stays even if the length is set to 0 or less, so the division
            // below is by 1 or more.
            while (history.size() > static_cast<std::size_t>(std::max(analysis.movingAverageLength, 1)))
                history.pop_front();
            std::vector<float> mean(input.size(), 0.0f);
            for (const auto& past : history)
                for (std::size_t i = 0; i < std::min(past.size(), mean.size()); ++i) mean[i] += past[i];
            // Divides by the entries actually held, so the first frames are not dimmed while the
            // history fills.
            for (float& v : mean) v /= static_cast<float>(history.size());
            return exponential(mean);
        }
    }
}

void AudioSource::analyzeFrame(const std::vector<float>& frameSamples) {
    AudioAnalysis& a = analysis;
    gist.processAudioFrame(frameSamples);

    // Release: the "Release" value is the half-life of the fall, in seconds.
    const auto now = std::chrono::steady_clock::now();
    // Time is taken from the clock, not from the sample count: frames analysed back to back in one
    // take() barely fall between them, and the first frame after a silence falls for its whole
    // length.
    const double dt = std::chrono::duration<double>(now - a.lastAnalysisTime).count();
    a.lastAnalysisTime = now;
    const float release = a.frequencyRelease->value.load();
    // With a release of 0.25 s, a gap of 0.25 s gives 0.5 and a gap of 0.0116 s about 0.97. A
    // release of 0 would divide by zero, so it is treated as an immediate drop.
    a.releaseFactor = release > 0.0f ? static_cast<float>(std::pow(2.0, -dt / release)) : 0.0f;

    a.magnitudeSpectrum = gist.getMagnitudeSpectrum();
    const auto& mel = gist.getMelFrequencySpectrum();
    // Leaves out the two lowest mel bands; with two bands or fewer the input becomes empty.
    a.melInput.assign(mel.size() > 2 ? mel.begin() + 2 : mel.end(), mel.end());
    float largest = 0.0f;
    for (float& v : a.melInput) {
        // The square root lifts weak bands, and dividing by the largest then makes each frame's
        // strongest band 1: 0.04 and 0.01 become 0.2 and 0.1, then 1 and 0.5. The mel values thus
        // show the shape of the sound, not its loudness.
        v = std::sqrt(std::max(v, 0.0f));
        largest = std::max(largest, v);
    }
    // All-zero bands stay zeros (no division by zero).
    for (float& v : a.melInput) v = largest > 0.0f ? v / largest : 0.0f;

    const float scale = a.frequencyScale->value.load();
    a.spectrum = smooth(a.magnitudeSpectrum, a.spectrum, a.spectrumHistory, a.spectrumPeaks);
    for (float& v : a.spectrum) v *= scale;
    if (a.spectrum.size() < AudioAnalysisFrame::kBufferSize) a.spectrum.resize(AudioAnalysisFrame::kBufferSize, 0.0f);
    for (float& v : a.spectrum) v = std::clamp(v, 0.0f, 1.0f);

    a.melSpectrum = smooth(a.melInput, a.melSpectrum, a.melHistory, a.melPeaks);
    for (float& v : a.melSpectrum) v = std::clamp(v, 0.0f, 1.0f);

    // waveformInput still holds the previous frame here, as it is refilled further down, so the
    // waveform runs one frame behind the spectrum. When the lengths differ it is taken over
    // unsmoothed and unscaled.
    if (a.waveformInput.size() == a.waveform.size()) {
        a.waveform = smooth(a.waveformInput, a.waveform, a.waveformHistory, a.waveformPeaks);
        for (float& v : a.waveform) v = std::clamp(v * scale, -1.0f, 1.0f);
    } else {
        a.waveform = a.waveformInput;
    }

    // evaluate() writes its normalised level into `loudness`, which this pulse was built on. The
    // next line scales and caps that value in place, so the two must stay in this order.
    a.loudnessPulse.evaluate(gist.rootMeanSquare());
    a.loudness->value.store(std::min(a.loudness->value.load() * a.loudnessScale->value.load(), 1.0f));

    const auto bands = groupMeans(a.melSpectrum, 3);
    // Same order as the groups, from the lowest bands to the highest.
    const std::shared_ptr<Parameter>* levels[3] = {&a.lows, &a.mids, &a.highs};
    for (std::size_t i = 0; i < 3; ++i)
        setLevel(**levels[i], i < bands.size() ? std::min(bands[i] * scale, 1.0f) : 0.0f);

    // The waveform input of the next frame: pairs of samples averaged.
    a.waveformInput.resize(AudioAnalysisFrame::kBufferSize);
    // Needs a frame of at least twice kBufferSize samples; entry 3, for instance, is the mean of
    // samples 6 and 7.
    for (std::size_t i = 0; i < AudioAnalysisFrame::kBufferSize; ++i)
        a.waveformInput[i] = (frameSamples[2 * i] + frameSamples[2 * i + 1]) * 0.5f;

    // Runs before publishing, so that a beat found in this frame is already in the published beat
    // count.
    trackBeats(frameSamples);
    publishAnalysis(gist.rootMeanSquare());
}

void AudioSource::trackBeats(const std::vector<float>& frameSamples) {
    AudioAnalysis& a = analysis;
    // Outside automatic mode the tracker is not fed at all, so its window and the shared hop count
    // stand still meanwhile.
    if (!a.bpmEnabled.load() || a.bpmMode.load() != static_cast<int>(BpmMode::autoMode)) return;
    const auto [tempo, beat] = beatTracker.process(frameSamples);
    if (tempo >= 50.0f && tempo <= 200.0f) detectedBpm.store(tempo);
    if (beat) {
        const int64_t nowNs = steadyNowNs();
        const int64_t elapsedMs = (nowNs - lastBeatTime.load()) / 1000000;
        // 36000 / bpm is 60 % of a beat in milliseconds: at 120 BPM a beat lasts 500 ms, and a
        // second one within 300 ms is not counted. The floor of 1 BPM prevents division by zero.
        const float limit = 36000.0f / std::max(a.bpm->value.load(), 1.0f);
        if (static_cast<float>(elapsedMs) > limit) {
            // Only counted beats move this time, so a run of rejected ones cannot keep postponing
            // the next.
            lastBeatTime.store(nowNs);
            a.beatCount.fetch_add(1);
        }
    }
}

// `rms` is the plain measured level, whereas `loudness` is the normalised and scaled one.
void AudioSource::publishAnalysis(float rms) {
    AudioAnalysisFrame next;
    next.spectrumValues = analysis.spectrum;
    next.melValues = analysis.melSpectrum;
    next.waveformValues = analysis.waveform;
    next.loudness = analysis.loudness->value.load();
    next.rms = rms;
    next.lows = analysis.lows->value.load();
    next.mids = analysis.mids->value.load();
    next.highs = analysis.highs->value.load();
    next.beatPulse = analysis.beatPulse->value.load();
    next.bpm = analysis.bpm->value.load();
    next.beatCount = analysis.beatCount.load();
    publish(std::move(next));
}

void AudioSource::publish(AudioAnalysisFrame next) {
    // The fixed buffers must be filled before the frame becomes const and visible to readers. This
    // and the allocation happen before the lock, which is then held only for a pointer swap.
    next.fillBuffers();
    auto published = std::make_shared<const AudioAnalysisFrame>(std::move(next));
    std::lock_guard<std::mutex> guard(frameLock);
    frame.swap(published);
    // `published` now holds the previous frame; it is released after the guard unlocks.
}

// Makes an earlier snapshot current again; its buffers were filled when it was published. Null is
// ignored, so the current frame is never replaced by nothing.
void AudioSource::restore(std::shared_ptr<const AudioAnalysisFrame> earlier) {
    if (!earlier) return;
    std::lock_guard<std::mutex> guard(frameLock);
    frame.swap(earlier);
}

std::shared_ptr<const AudioAnalysisFrame> AudioSource::snapshot() const {
    std::lock_guard<std::mutex> guard(frameLock);
    // Copies the pointer, not the frame. The reader's frame stays alive and unchanged however many
    // newer ones are published.
    return frame;
}
