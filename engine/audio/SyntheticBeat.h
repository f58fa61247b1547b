#pragma once
// A stand-in beat for the browser previews: while the current audio source is off, audio-reactive
// tiles still move. A `SyntheticBeat` takes over the source's analysis for one preview render and
// gives the real values back when it goes out of scope.
#include <array>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/audio/AudioSource.h"

// The stand-in analysis at kit time `t` seconds: a beat at 120 BPM that decays after each beat,
// with bands, a 256-bin spectrum and a waveform that move with it.
AudioAnalysisFrame syntheticBeatFrame(double t);

class SyntheticBeat {
public:
    // Overwrites the analysis of the service's current source with the frame of time `t` when
    // there is a current source and it is not running; does nothing otherwise. While the beat
    // stands in, the current source is neither replaced nor started through the service.
    explicit SyntheticBeat(double t);
    ~SyntheticBeat();
    SyntheticBeat(const SyntheticBeat&) = delete;
    SyntheticBeat& operator=(const SyntheticBeat&) = delete;

    bool applied() const { return source != nullptr; }

private:
    std::unique_lock<std::recursive_mutex> selection;
    std::shared_ptr<AudioSource> source;
    // "Loudness", "Lows", "Mids", "Highs" and "BPM" (the beat pulse), in that order.
    std::array<float, 5> levels{};
    std::vector<float> spectrum, melSpectrum, waveform;
    std::shared_ptr<const AudioAnalysisFrame> frame;
};
