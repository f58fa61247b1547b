#include "engine/audio/AudioSourceService.h"

#include "engine/audio/AudioSource.h"

AudioSourceService* AudioSourceService::getInstance() {
    static AudioSourceService* instance = new AudioSourceService();  // lives until the process ends
    return instance;
}

std::shared_ptr<AudioSource> AudioSourceService::currentSource() const {
    std::lock_guard<std::mutex> guard(lock);
    return selectedAudioSource;
}

void AudioSourceService::selectAudioSource(std::shared_ptr<AudioSource> source) {
    std::lock_guard<std::mutex> guard(lock);
    selectedAudioSource.swap(source);
}
