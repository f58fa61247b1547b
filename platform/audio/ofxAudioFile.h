#pragma once
// Decodes a whole audio file (wav, mp3, flac, ogg and whatever else FFmpeg reads) into memory as
// interleaved 32-bit floats at the file's own rate and channel count.
#include <cstdint>
#include <string>
#include <vector>

class ofxAudioFile {
public:
    // Decodes the file; false with the cause in error() when it cannot be read, holds no audio
    // stream, or decodes to no samples. A failed load leaves nothing loaded.
    bool load(const std::string& path);
    void free();

    bool loaded() const { return !samples.empty(); }
    const float* data() const { return samples.data(); }
    const std::vector<float>& getSamples() const { return samples; }
    unsigned channels() const { return channelCount; }
    uint64_t length() const { return frames; }  // in frames
    unsigned samplerate() const { return rate; }
    const std::string& path() const { return filePath; }
    const std::string& error() const { return lastError; }

private:
    std::vector<float> samples;
    unsigned channelCount = 0;
    uint64_t frames = 0;
    unsigned rate = 0;
    std::string filePath;
    std::string lastError;
};
