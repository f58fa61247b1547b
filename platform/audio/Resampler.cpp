/*
 * Feeds successive blocks through one libsamplerate converter held in State. process reuses that
 * converter while the channel count and the ratio stay the same and otherwise rebuilds it through
 * reset. The result sits in the member output, so a returned reference shows a block only until
 * the next call.
 */
#include "platform/audio/Resampler.h"

#include <samplerate.h>

#include <cmath>

struct Resampler::State {
    ~State() {
        if (converter) src_delete(converter);
    }
    SRC_STATE* converter = nullptr;
    int channels = 0;
    double ratio = 0;
};

Resampler::Resampler() : state(std::make_unique<State>()) {}
Resampler::~Resampler() = default;

void Resampler::reset() {
    // The ratio can stay as it is: a null converter alone makes process build a new one.
    if (state->converter) src_delete(state->converter);
    state->converter = nullptr;
    state->channels = 0;
}

const std::vector<float>& Resampler::process(const float* samples, std::size_t frames, int channels, double fromRate,
                                             double toRate) {
    output.clear();
    if (channels <= 0 || frames == 0 || fromRate <= 0 || toRate <= 0) return output;
    const double ratio = toRate / fromRate;
    if (!state->converter || state->channels != channels || state->ratio != ratio) {
        reset();
        int error = 0;
        state->converter = src_new(SRC_SINC_FASTEST, channels, &error);
        if (!state->converter) return output;
        state->channels = channels;
        state->ratio = ratio;
    }
    // The ratio gives the expected length and 16 frames are headroom: 512 stereo frames from 44100
    // to 48000 Hz need ceil(557.3) + 16 = 574 frames, or 1148 floats.
    output.resize((static_cast<std::size_t>(std::ceil(static_cast<double>(frames) * ratio)) + 16) *
                  static_cast<std::size_t>(channels));
    SRC_DATA data{};
    data.data_in = samples;
    data.input_frames = static_cast<long>(frames);
    data.data_out = output.data();
    data.output_frames = static_cast<long>(output.size() / static_cast<std::size_t>(channels));
    data.src_ratio = ratio;
    // More blocks may follow, so the converter keeps its filter's tail for them and the frames
    // made can differ from the ratio's estimate.
    data.end_of_input = 0;
    if (src_process(state->converter, &data) != 0) {
        output.clear();
        return output;
    }
    output.resize(static_cast<std::size_t>(data.output_frames_gen) * static_cast<std::size_t>(channels));
    return output;
}
