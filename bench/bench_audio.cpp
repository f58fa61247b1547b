// The audio analysis of one 512-sample frame (FFT, mel bands, smoothing, levels, beat tracking,
// publishing the frame) beside the bare real FFT of the same frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <kissfft/kiss_fftr.h>

#include "bench/BenchMain.h"
#include "engine/audio/AudioSource.h"
#include "platform/audio/Gist.h"

namespace {

constexpr int Frame = AudioSource::FrameSize;

// A 440 Hz tone over a faint hiss: loud enough to pass the silence gate.
std::vector<float> testSignal(std::size_t frames) {
    std::vector<float> samples(frames);
    unsigned noise = 1;
    for (std::size_t i = 0; i < frames; ++i) {
        // The fixed seed makes each call return the same noise, and unsigned arithmetic lets the
        // product wrap without undefined behaviour.
        noise = noise * 1103515245u + 12345u;
        // Bits 16 to 30 give 0 to 32767, which maps to -1 up to just under 1, then shrinks to a
        // hundredth.
        const float hiss = 0.01f * (static_cast<float>((noise >> 16) & 0x7fff) / 16384.0f - 1.0f);
        samples[i] = 0.5f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / 44100.0)) + hiss;
    }
    return samples;
}

void BM_AnalysisPerFrame(benchmark::State& state) {
    AudioSource source;
    // The length must stay a whole multiple of Frame: with 512, the offset runs 0, 512, up to
    // 32256 and then wraps to 0, so the copy never passes the end.
    const auto signal = testSignal(Frame * 64);
    ofSoundBuffer buffer(Frame, 1, AudioSource::AnalysisRate);
    std::size_t at = 0;
    for (auto _ : state) {
        // This copy is inside the timed loop, so its cost counts in the figure.
        std::copy_n(signal.begin() + static_cast<std::ptrdiff_t>(at), Frame, buffer.getBuffer().begin());
        at = (at + Frame) % signal.size();
        source.audioIn(buffer);
    }
    benchmark::DoNotOptimize(source.snapshot());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnalysisPerFrame);

void BM_FeaturesPerFrame(benchmark::State& state) {
    Gist gist(Frame, AudioSource::AnalysisRate);
    const auto signal = testSignal(Frame);
    for (auto _ : state) {
        gist.processAudioFrame(signal);
        benchmark::DoNotOptimize(gist.getMelFrequencySpectrum().data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FeaturesPerFrame);

void BM_BareFft(benchmark::State& state) {
    // Planned once outside the loop, so the timing holds transforms only; kissfft allocates the
    // plan itself, hence the free below.
    kiss_fftr_cfg config = kiss_fftr_alloc(Frame, 0, nullptr, nullptr);
    const auto signal = testSignal(Frame);
    // A real transform of N samples yields N/2 + 1 bins, 257 for 512.
    std::vector<kiss_fft_cpx> out(Frame / 2 + 1);
    for (auto _ : state) {
        kiss_fftr(config, signal.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    kiss_fftr_free(config);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareFft);

}  // namespace

VELORAN_BENCHMARK_MAIN()
