// The audio part of the editor model: direct reads of the engine's audio analysis and its edits,
// one worker job each.
#include "app/client/EditorAudio.h"

#include "app/client/NodeEditorViewModel.h"
#include "app/client/VeloranEngine.h"

bool EditorAudio::audioEnabled() const { return model().engine.getAudioEnabled(); }
ExtendedAudioAnalysisSnapshot EditorAudio::analysis() const { return model().engine.getAudioAnalysis(); }
std::vector<AudioSourceInfo> EditorAudio::sources() const { return model().engine.getAudioSources(); }
std::optional<std::string> EditorAudio::currentSourceId() const { return model().engine.getCurrentAudioSourceId(); }
std::vector<AudioTrackInfo> EditorAudio::sampleTracks() const { return model().engine.getSampleTracks(); }
FileAudioState EditorAudio::fileState() const { return model().engine.getFileAudioState(); }
float EditorAudio::bpm() const { return model().engine.getBpm(); }

void EditorAudio::toggleListening(EditorDone done) {
    model().run<bool>(
        [](VeloranEngine& e) {
            e.toggleAudioSource();
            return true;
        },
        [done = std::move(done)](NodeEditorViewModel& model, bool ran) {
            if (ran) model.isAudioActive.set(model.engine.getAudioEnabled());
            if (done) done(ran);
        });
}

void EditorAudio::selectSource(const std::string& id, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.selectAudioSource(id); }, std::move(done));
}
void EditorAudio::selectSampleTrack(int64_t index, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.selectSampleTrack(index); }, std::move(done));
}
void EditorAudio::setFileVolume(float volume, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setFileAudioVolume(volume); }, std::move(done));
}
void EditorAudio::toggleFilePause(EditorDone done) {
    model().edit([](VeloranEngine& e) { e.toggleFileAudioPause(); }, std::move(done));
}
void EditorAudio::setFilePosition(float position, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setFileAudioPosition(position); }, std::move(done));
}
void EditorAudio::setSmoothingMode(SmoothingMode mode, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setAudioSmoothingMode(mode); }, std::move(done));
}
void EditorAudio::setFrequencyRelease(float value, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setFrequencyRelease(value); }, std::move(done));
}
void EditorAudio::setFrequencyScale(float value, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setFrequencyScale(value); }, std::move(done));
}
void EditorAudio::setLoudnessRelease(float value, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setLoudnessRelease(value); }, std::move(done));
}
void EditorAudio::setLoudnessScale(float value, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setLoudnessScale(value); }, std::move(done));
}
void EditorAudio::setBpmMode(BpmMode mode, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setBpmMode(mode); }, std::move(done));
}
void EditorAudio::setBpmLocked(bool locked, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setBpmLocked(locked); }, std::move(done));
}
void EditorAudio::setBpmValue(float bpm, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setBpmValue(bpm); }, std::move(done));
}
void EditorAudio::nudgeBpm(float delta, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.nudgeBpm(delta); }, std::move(done));
}
void EditorAudio::tapBpm(EditorDone done) {
    model().edit([](VeloranEngine& e) { e.tapBpm(); }, std::move(done));
}
void EditorAudio::setBpmEnabled(bool enabled, EditorDone done) {
    model().edit([=](VeloranEngine& e) { e.setBpmEnabled(enabled); }, std::move(done));
}
