/*
 * Reduces each audio frame to its RMS level, a magnitude spectrum and mel band energies. configure
 * builds the transform, window and band weights for one frame size and rate, and processAudioFrame
 * applies them, overwriting the previous results. Changing the size or rate rebuilds the tables
 * and zeroes both spectra.
 */
#include "platform/audio/Gist.h"

#include <kissfft/kiss_fftr.h>

#include <algorithm>
#include <cmath>

// A real transform of n samples yields n / 2 + 1 bins, and `out` must hold them all: 513 for 1024
// samples.
struct Gist::Fft {
    explicit Fft(int n) : config(kiss_fftr_alloc(n, 0, nullptr, nullptr)), out(static_cast<size_t>(n / 2 + 1)) {}
    ~Fft() { kiss_fftr_free(config); }
    kiss_fftr_cfg config;
    std::vector<kiss_fft_cpx> out;
};

namespace {
// The mel scale is nearly linear at low frequencies and logarithmic above; 1000 Hz lies at about
// 1000 mel.
double hzToMel(double hz) { return 2595.0 * std::log10(1.0 + hz / 700.0); }
double melToHz(double mel) { return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0); }
}  // namespace

Gist::Gist(int frameSize, int samplingFrequency, WindowType) : frameSize(frameSize), samplingFrequency(samplingFrequency) {
    configure();
}

Gist::~Gist() = default;

void Gist::setAudioFrameSize(int size) {
    if (size == frameSize) return;
    frameSize = size;
    configure();
}

void Gist::setSamplingFrequency(int rate) {
    if (rate == samplingFrequency) return;
    samplingFrequency = rate;
    configure();
}

// Edges are evenly spaced in mel, not in hertz: edge 0 is 0 Hz and edge MelBandCount + 1 is half
// the rate, so bands widen towards the top.
double Gist::melEdgeHz(int edge, int rate) {
    const double top = hzToMel(rate / 2.0);
    return melToHz(top * edge / (MelBandCount + 1));
}

void Gist::configure() {
    // kissfft's real transform needs an even length; frames are at least 2 samples.
    frameSize = std::max(2, frameSize + (frameSize & 1));
    // Keeps the top edge above 0, so the band slopes below never divide by zero.
    samplingFrequency = std::max(1, samplingFrequency);
    fft = std::make_unique<Fft>(frameSize);
    window.resize(static_cast<size_t>(frameSize));
    // A Hann window, zero at both ends; four samples give 0, 0.75, 0.75, 0. The minimum size of 2
    // keeps the divisor above zero.
    for (int i = 0; i < frameSize; ++i)
        window[static_cast<size_t>(i)] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / (frameSize - 1)));
    windowed.assign(static_cast<size_t>(frameSize), 0.0f);
    const int bins = frameSize / 2;
    magnitudes.assign(static_cast<size_t>(bins), 0.0f);
    mel.assign(MelBandCount, 0.0f);
    melWeights.assign(MelBandCount, std::vector<float>(static_cast<size_t>(bins), 0.0f));
    const double binHz = static_cast<double>(samplingFrequency) / frameSize;
    // Each band is a triangle peaking at the next band's lower edge, so neighbours overlap and
    // their weights sum to 1 there. A band narrower than the bin spacing may catch no bin and then
    // stays 0.
    for (int b = 0; b < MelBandCount; ++b) {
        const double low = melEdgeHz(b, samplingFrequency);
        const double centre = melEdgeHz(b + 1, samplingFrequency);
        const double high = melEdgeHz(b + 2, samplingFrequency);
        for (int k = 0; k < bins; ++k) {
            const double f = k * binHz;
            double w = 0.0;
            if (f > low && f <= centre) w = (f - low) / (centre - low);
            else if (f > centre && f < high) w = (high - f) / (high - centre);
            melWeights[static_cast<size_t>(b)][static_cast<size_t>(k)] = static_cast<float>(w);
        }
    }
}

void Gist::processAudioFrame(const std::vector<float>& frame) {
    processAudioFrame(frame.data(), static_cast<int>(frame.size()));
}

// A short frame is padded with zeros and a long one cut to frameSize. Padding counts in the RMS:
// 512 samples of 1.0 in a frame of 1024 give about 0.707.
void Gist::processAudioFrame(const float* frame, int count) {
    const int n = std::min(count, frameSize);
    double sumSquares = 0.0;
    for (int i = 0; i < frameSize; ++i) {
        const float x = i < n ? frame[i] : 0.0f;
        // The level is taken before windowing, which would lower it.
        sumSquares += static_cast<double>(x) * x;
        windowed[static_cast<size_t>(i)] = x * window[static_cast<size_t>(i)];
    }
    rms = static_cast<float>(std::sqrt(sumSquares / frameSize));
    kiss_fftr(fft->config, windowed.data(), fft->out.data());
    // Covers frameSize / 2 bins, leaving out the last one, at half the rate.
    for (size_t k = 0; k < magnitudes.size(); ++k)
        magnitudes[k] = std::sqrt(fft->out[k].r * fft->out[k].r + fft->out[k].i * fft->out[k].i);
    for (size_t b = 0; b < mel.size(); ++b) {
        double energy = 0.0;
        const auto& weights = melWeights[b];
        // Sums weighted power, not magnitude: a bin of magnitude 3 with weight 0.5 adds 4.5.
        for (size_t k = 0; k < magnitudes.size(); ++k)
            energy += static_cast<double>(magnitudes[k]) * magnitudes[k] * weights[k];
        mel[b] = static_cast<float>(energy);
    }
}
