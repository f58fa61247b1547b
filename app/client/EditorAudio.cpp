// The audio part of the editor model: direct reads of the engine's audio analysis and its edits,
// one worker job each.
#include "app/client/EditorAudio.h"

#include "app/client/VeloranEngine.h"

bool EditorAudio::audioEnabled() const { return core_.engine.getAudioEnabled(); }
ExtendedAudioAnalysisSnapshot EditorAudio::analysis() const { return core_.engine.getAudioAnalysis(); }
std::vector<AudioSourceInfo> EditorAudio::sources() const { return core_.engine.getAudioSources(); }
std::optional<std::string> EditorAudio::currentSourceId() const { return core_.engine.getCurrentAudioSourceId(); }
std::vector<AudioTrackInfo> EditorAudio::sampleTracks() const { return core_.engine.getSampleTracks(); }
FileAudioState EditorAudio::fileState() const { return core_.engine.getFileAudioState(); }
float EditorAudio::bpm() const { return core_.engine.getBpm(); }

void EditorAudio::toggleListening(EditorDone done) {
    core_.run<bool>(
        [](VeloranEngine& e) {
            e.toggleAudioSource();
            return true;
        },
        [this, done = std::move(done)](bool ran) {
            if (ran) listening_.set(core_.engine.getAudioEnabled());
            if (done) done(ran);
        });
}

void EditorAudio::selectSource(const std::string& id, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.selectAudioSource(id); }, std::move(done));
}
void EditorAudio::selectSampleTrack(int64_t index, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.selectSampleTrack(index); }, std::move(done));
}
void EditorAudio::setFileVolume(float volume, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setFileAudioVolume(volume); }, std::move(done));
}
void EditorAudio::toggleFilePause(EditorDone done) {
    core_.edit([](VeloranEngine& e) { e.toggleFileAudioPause(); }, std::move(done));
}
void EditorAudio::setFilePosition(float position, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setFileAudioPosition(position); }, std::move(done));
}
void EditorAudio::setSmoothingMode(SmoothingMode mode, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setAudioSmoothingMode(mode); }, std::move(done));
}
void EditorAudio::setFrequencyRelease(float value, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setFrequencyRelease(value); }, std::move(done));
}
void EditorAudio::setFrequencyScale(float value, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setFrequencyScale(value); }, std::move(done));
}
void EditorAudio::setLoudnessRelease(float value, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setLoudnessRelease(value); }, std::move(done));
}
void EditorAudio::setLoudnessScale(float value, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setLoudnessScale(value); }, std::move(done));
}
void EditorAudio::setBpmMode(BpmMode mode, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setBpmMode(mode); }, std::move(done));
}
void EditorAudio::setBpmLocked(bool locked, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setBpmLocked(locked); }, std::move(done));
}
void EditorAudio::setBpmValue(float bpm, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setBpmValue(bpm); }, std::move(done));
}
void EditorAudio::nudgeBpm(float delta, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.nudgeBpm(delta); }, std::move(done));
}
void EditorAudio::tapBpm(EditorDone done) {
    core_.edit([](VeloranEngine& e) { e.tapBpm(); }, std::move(done));
}
void EditorAudio::setBpmEnabled(bool enabled, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setBpmEnabled(enabled); }, std::move(done));
}
