#pragma once
// Streaming sample-rate conversion of interleaved float samples (libsamplerate), keeping its state
// from one block to the next so that a stream converts without seams.
#include <memory>
#include <vector>

class Resampler {
public:
    Resampler();
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // Converts one block from `fromRate` to `toRate`; a change of rates or channel count starts a
    // fresh stream. Returns the converted samples (interleaved, same channel count).
    const std::vector<float>& process(const float* samples, std::size_t frames, int channels, double fromRate,
                                      double toRate);
    void reset();

private:
    struct State;
    std::unique_ptr<State> state;
    std::vector<float> output;
};
