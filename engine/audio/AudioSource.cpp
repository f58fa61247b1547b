#include "engine/audio/AudioSource.h"

#include <algorithm>

namespace {
void copyPadded(const std::vector<float>& values, AudioAnalysisFrame::Buffer& buffer) {
    const std::size_t n = std::min(values.size(), buffer.size());
    std::copy_n(values.begin(), n, buffer.begin());
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(n), buffer.end(), 0.0f);
}
}  // namespace

void AudioAnalysisFrame::fillBuffers() {
    copyPadded(spectrumValues, spectrumBuffer);
    copyPadded(melValues, melBuffer);
    copyPadded(waveformValues, waveformBuffer);
}

AudioSource::AudioSource() : frame(std::make_shared<const AudioAnalysisFrame>()) {}

AudioSource::~AudioSource() = default;

void AudioSource::publish(AudioAnalysisFrame next) {
    next.fillBuffers();
    auto published = std::make_shared<const AudioAnalysisFrame>(std::move(next));
    std::lock_guard<std::mutex> guard(frameLock);
    frame.swap(published);
    // `published` now holds the previous frame; it is released after the guard unlocks.
}

std::shared_ptr<const AudioAnalysisFrame> AudioSource::snapshot() const {
    std::lock_guard<std::mutex> guard(frameLock);
    return frame;
}
