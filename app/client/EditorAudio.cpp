// The audio part of the editor model: direct reads of the engine's audio analysis, and listening.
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
            // The job answers true whatever the toggle led to, so `ran` says that it went through,
            // not that the engine listens now. That is why the flag is read back from the engine
            // instead of being flipped here. It is set before done is called, so the caller's
            // completion comes after the update.
            if (ran) listening_.set(core_.engine.getAudioEnabled());
            if (done) done(ran);
        });
}
