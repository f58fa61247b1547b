#pragma once
// The audio sources of the engine and which of them is current. Audio-reactive shaders copy the
// current source at the start of a pass and read its analysis snapshot.
#include <memory>
#include <mutex>

class AudioSource;

class AudioSourceService {
public:
    // The process-wide service, made on first use and never destroyed.
    static AudioSourceService* getInstance();

    // The selected source; empty when none is selected (the default). Safe from any thread.
    std::shared_ptr<AudioSource> currentSource() const;
    // Makes `source` current (empty to select none).
    void selectAudioSource(std::shared_ptr<AudioSource> source);

private:
    AudioSourceService() = default;

    mutable std::mutex lock;
    std::shared_ptr<AudioSource> selectedAudioSource;
};
