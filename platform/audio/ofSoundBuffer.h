/*
 * Keeps the samples in one flat vector and derives the frame count from its size and the channel
 * count, so there is no separate frame count to keep in step. Sample c of frame f is at index f *
 * channels + c.
 */
#pragma once
// A block of interleaved float samples with its channel count and sample rate, as the kit's sound
// streams hand them to their callbacks.
#include <cstddef>
#include <vector>

class ofSoundBuffer {
public:
    ofSoundBuffer() = default;
    // The parameters hide the members of the same name, so the sample count is taken from the
    // arguments and not from a member that is not yet initialised.
    ofSoundBuffer(std::size_t frames, std::size_t channels, int sampleRate)
        : samples(frames * channels, 0.0f), channels(channels), sampleRate(sampleRate) {}

    void allocate(std::size_t frames, std::size_t channelCount) {
        channels = channelCount;
        samples.assign(frames * channelCount, 0.0f);
    }
    // Zero channels give zero frames instead of a division by zero.
    std::size_t getNumFrames() const { return channels ? samples.size() / channels : 0; }
    std::size_t getNumChannels() const { return channels; }
    // Regroups the samples without resizing them: 1024 samples are 512 frames at 2 channels and
    // 1024 frames at 1.
    void setNumChannels(std::size_t channelCount) { channels = channelCount; }
    int getSampleRate() const { return sampleRate; }
    void setSampleRate(int rate) { sampleRate = rate; }
    std::size_t size() const { return samples.size(); }
    float& operator[](std::size_t i) { return samples[i]; }
    float operator[](std::size_t i) const { return samples[i]; }
    std::vector<float>& getBuffer() { return samples; }
    const std::vector<float>& getBuffer() const { return samples; }
    void set(float value) { std::fill(samples.begin(), samples.end(), value); }

private:
    std::vector<float> samples;
    std::size_t channels = 1;
    int sampleRate = 44100;
};
