#pragma once
// An audio input and the results of its analysis. The analysis runs on the thread that delivers the
// audio and hands each finished frame over whole with `publish`; readers on the engine thread take
// `snapshot` once per pass and so always see the values of one complete frame.
#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The results of one analysis frame.
struct AudioAnalysisFrame {
    static constexpr std::size_t kBufferSize = 256;
    using Buffer = std::array<float, kBufferSize>;

    // The lists as the analysis made them (empty before a source's first analysis).
    std::vector<float> spectrumValues;
    std::vector<float> melValues;
    std::vector<float> waveformValues;
    // The first 256 values of each list, zero past its length: what programs get as "audio".
    // `AudioSource::publish` fills them from the lists.
    Buffer spectrumBuffer{};
    Buffer melBuffer{};
    Buffer waveformBuffer{};
    // Levels, 0 to 1.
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

class AudioSource {
public:
    AudioSource();
    virtual ~AudioSource();

    // Replaces the published analysis with `frame` (its buffers filled from its lists). Safe from
    // any thread.
    void publish(AudioAnalysisFrame frame);
    // The newest complete frame; never null (all zeros and empty lists before the first publish).
    // Hold the pointer for the whole pass.
    std::shared_ptr<const AudioAnalysisFrame> snapshot() const;

    std::string id;
    std::string name;

private:
    mutable std::mutex frameLock;
    std::shared_ptr<const AudioAnalysisFrame> frame;
};
