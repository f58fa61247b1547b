// Audio kinds drawn by their own programs from a source that analyses real audio: a tone gives
// another picture than silence, through generators and through an effect.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceService.h"
#include "tests/engine/audio/AudioTestSignals.h"
#include "tests/engine/shaders/generators/GeneratorTestSupport.h"

namespace {

using namespace gentest;

// A source made current for the test's lifetime; what it was fed is analysed as a stream would be.
class FedSource {
public:
    explicit FedSource(const std::vector<float>& samples) : source(std::make_shared<AudioSource>()) {
        audiotest::feed(*source, samples);
        AudioSourceService::getInstance()->selectAudioSource(source);
    }
    ~FedSource() { AudioSourceService::getInstance()->selectAudioSource(nullptr); }
    std::shared_ptr<AudioSource> source;
};

// Music of a kind: a chord of 110 Hz, 880 Hz and 5 kHz over a noise that fills every band, half
// a second.
std::vector<float> music() {
    auto samples = audiotest::sine(110.0, 0.3f, 0.5);
    for (double hz : {880.0, 5000.0}) {
        const auto more = audiotest::sine(hz, 0.2f, 0.5);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] += more[i];
    }
    unsigned noise = 7;
    for (float& s : samples) {
        noise = noise * 1103515245u + 12345u;
        s += 0.2f * (static_cast<float>((noise >> 16) & 0x7fff) / 16384.0f - 1.0f);
    }
    return samples;
}

// The mean difference of every channel of every pixel between two pictures of one size.
double meanDifference(const ofPixels& a, const ofPixels& b) {
    const std::size_t n = std::min(a.size(), b.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return n ? sum / static_cast<double>(n) : 0.0;
}

class AudioKindsConnectedTest : public GeneratorTest {
protected:
    // The kind's picture at a fixed time while `samples` were the source's audio.
    ofPixels pictureWith(int type, const std::vector<float>& samples) {
        FedSource fed(samples);
        auto node = make(type);
        if (!node) {
            ADD_FAILURE() << "no kind " << type;
            return {};
        }
        return render(*node, 2.5f);
    }
};

TEST_F(AudioKindsConnectedTest, ASoundDrawsAnotherPictureThanSilence) {
    struct Case {
        int type;
        const char* name;
    };
    // Generators reading the spectrum, the mel bands and the waveform; an effect reading the spectrum.
    for (const Case& c : {Case{150, "AudioBall"}, Case{152, "AudioGlowBars"}, Case{154, "AudioOscillator"},
                          Case{100, "Glitch Audio"}}) {
        const ofPixels silent = pictureWith(c.type, std::vector<float>(22050, 0.0f));
        const ofPixels sounding = pictureWith(c.type, music());
        ASSERT_TRUE(silent.isAllocated() && sounding.isAllocated()) << c.name;
        // Not a stray pixel: the picture as a whole changes, by more than 1 of 255 on average.
        EXPECT_GT(meanDifference(silent, sounding), 1.0) << c.name;
    }
}

}  // namespace
