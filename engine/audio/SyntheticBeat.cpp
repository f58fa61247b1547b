/*
 * Computes a made-up analysis frame from a time alone, and lends it to the current audio source
 * while that source is off. The constructor locks the selection, saves the source's levels,
 * vectors and frame, and then overwrites them; the destructor puts them back in the same parameter
 * order.
 */
#include "engine/audio/SyntheticBeat.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioSourceService.h"
#include "engine/model/Parameter.h"

namespace {

float clamp01(double v) { return static_cast<float>(std::clamp(v, 0.0, 1.0)); }

// The level parameters of the analysis in the order of `SyntheticBeat::levels`.
std::array<Parameter*, 5> levelParameters(AudioAnalysis& a) {
    return {a.loudness.get(), a.lows.get(), a.mids.get(), a.highs.get(), a.beatPulse.get()};
}

}  // namespace

AudioAnalysisFrame syntheticBeatFrame(double t) {
    constexpr double TwoPi = 2.0 * M_PI;
    const double beats = 2.0 * t;
    // The fraction of the beat drives the decay: t = 1.6 s is beat 3.2, so the pulse is exp(-1.2),
    // about 0.30.
    const double pulse = std::exp(-6.0 * (beats - std::trunc(beats)));
    const double lows = 0.75 * pulse + 0.2;
    const double mids = 0.15 * pulse + (0.5 * std::sin(3.1 * t) + 0.5) * 0.25 + 0.25;
    const double highs = (0.5 * std::sin(13.0 * t) + 0.5) * 0.2 + (0.5 * std::sin(7.3 * t + 1.0) + 0.5) * 0.18 + 0.2;
    const double loud = (0.25 * lows + 0.45 * pulse + 0.3 * mids) * 0.55 + 0.2;

    AudioAnalysisFrame f;
    f.loudness = clamp01(loud);
    f.lows = clamp01(lows);
    f.mids = clamp01(mids);
    f.highs = clamp01(highs);
    // A negative t makes the fraction negative and the pulse greater than 1, hence the cap.
    f.beatPulse = static_cast<float>(std::min(pulse, 1.0));
    constexpr std::size_t Bins = AudioAnalysisFrame::kBufferSize;
    f.spectrumValues.resize(Bins);
    f.waveformValues.resize(Bins);
    for (std::size_t i = 0; i < Bins; ++i) {
        const double x = static_cast<double>(i) / static_cast<double>(Bins - 1);
        // With 256 bins, bins 0 to 30 follow the lows, 31 to 127 the mids and the rest the highs.
        const double band = x < 0.12 ? lows : (x < 0.5 ? mids : highs);
        const double shimmer = (0.5 * std::sin((9.0 * x + 2.0) * t + 22.0 * x) + 0.5) * 0.65 + 0.35;
        // The last factor tilts the spectrum down towards the high bins and reaches 0 at the last
        // one, where x is 1.
        f.spectrumValues[i] = clamp01((0.85 * band + 0.45) * shimmer * std::pow(1.0 - x, 1.6));
        f.waveformValues[i] = static_cast<float>(std::sin(2.0 * TwoPi * t + 3.0 * TwoPi * x) * (0.75 * loud + 0.25));
    }
    f.melValues = f.spectrumValues;
    f.fillBuffers();
    return f;
}

SyntheticBeat::SyntheticBeat(double t) {
    auto* service = AudioSourceService::getInstance();
    // Locked before `active` is read, so the source cannot be started through the service between
    // the check and the takeover.
    selection = service->holdSelection();
    auto current = service->currentSource();
    if (!current || current->active.load()) {
        // Unlocks at once instead of at the end of the scope; `source` stays empty, which makes
        // the destructor do nothing.
        selection.unlock();
        return;
    }
    source = std::move(current);
    AudioAnalysis& a = source->analysis;
    frame = source->snapshot();
    spectrum = a.spectrum;
    melSpectrum = a.melSpectrum;
    waveform = a.waveform;

    AudioAnalysisFrame next = syntheticBeatFrame(t);
    // Tempo and beat count stay those of the real frame; only the levels, spectrum and waveform
    // are made up.
    next.bpm = frame->bpm;
    next.beatCount = frame->beatCount;
    // Must keep the order of levelParameters, as the loop pairs the two by index.
    const std::array<float, 5> values{next.loudness, next.lows, next.mids, next.highs, next.beatPulse};
    const auto parameters = levelParameters(a);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        if (!parameters[i]) continue;  // a missing parameter is skipped
        levels[i] = parameters[i]->value.load();
        parameters[i]->value.store(values[i]);
    }
    a.spectrum = next.spectrumValues;
    a.melSpectrum = next.melValues;
    a.waveform = next.waveformValues;
    // Comes last because it moves `next` away, after the vectors were copied from it.
    source->publish(std::move(next));
}

SyntheticBeat::~SyntheticBeat() {
    if (!source) return;
    AudioAnalysis& a = source->analysis;
    const auto parameters = levelParameters(a);
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i]) parameters[i]->value.store(levels[i]);
    a.spectrum = std::move(spectrum);
    a.melSpectrum = std::move(melSpectrum);
    a.waveform = std::move(waveform);
    source->restore(frame);
    // `selection` unlocks after the analysis is back.
}
