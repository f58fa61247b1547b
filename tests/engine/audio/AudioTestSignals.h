#pragma once
// Signals for the audio tests: tones, click tracks, and feeding them to a source as a sound
// stream would.
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"

namespace audiotest {

constexpr int Rate = 44100;

inline std::vector<float> sine(double hz, float amplitude, double seconds, int rate = Rate) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(i) / rate));
    return samples;
}

// A click (20 ms of a decaying 1 kHz burst) on every beat, over a faint hiss so that no buffer falls
// under the silence gate; with no hiss the clicks stand in silence.
inline std::vector<float> clickTrack(double bpm, double seconds, int rate = Rate, float hiss = 0.004f) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * rate));
    unsigned noise = 12345;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        noise = noise * 1103515245u + 12345u;
        samples[i] = hiss * (static_cast<float>((noise >> 16) & 0x7fff) / 16384.0f - 1.0f);
    }
    const double period = 60.0 / bpm;
    const auto clickLength = static_cast<std::size_t>(0.02 * rate);
    for (double t = 0.0; t < seconds; t += period) {
        const auto start = static_cast<std::size_t>(t * rate);
        for (std::size_t i = 0; i < clickLength && start + i < samples.size(); ++i) {
            const double decay = std::exp(-static_cast<double>(i) / (0.004 * rate));
            samples[start + i] += static_cast<float>(0.9 * decay * std::sin(2.0 * M_PI * 1000.0 * i / rate));
        }
    }
    return samples;
}

// Hands the mono samples to the source in buffers of 512 frames.
inline void feed(AudioSource& source, const std::vector<float>& samples, int rate = Rate) {
    for (std::size_t at = 0; at + 512 <= samples.size(); at += 512) {
        ofSoundBuffer buffer(512, 1, rate);
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), 512, buffer.getBuffer().begin());
        source.audioIn(buffer);
    }
}

inline double rms(const float* samples, std::size_t n) {
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) sum += static_cast<double>(samples[i]) * samples[i];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

// A file made with the ffmpeg tool: a stereo tone of `seconds` (left 0.4, right silent).
inline std::string makeToneFile(const std::string& name, double seconds) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i \"aevalsrc=0.4*sin(2*PI*1000*t)|0:s=44100:d=" +
                                std::to_string(seconds) + "\" " + path.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path.string();
}

}  // namespace audiotest
