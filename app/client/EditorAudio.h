#pragma once
// What the engine hears and how it listens: the analysis of the current audio source (loudness,
// bands, beats and tempo), the sources and the sample tracks of a file source, and the edits of
// listening, tempo, loudness and smoothing. Reads are direct; each edit is one job of the engine
// client's worker with its completion: `audio.edit(&VeloranEngine::setBpmValue, bpm)` (EditingPart,
// EditorCore.h). Part of the editor model (EditorCore.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/client/EditorCore.h"

class EditorAudio : public EditingPart {
public:
    // `listening` is the editor's flag of whether the engine listens (EditorPanels::isAudioActive).
    EditorAudio(EditorCore& core, Published<bool>& listening) : EditingPart(core), listening_(listening) {}

    // ---- Reads
    bool audioEnabled() const;
    ExtendedAudioAnalysisSnapshot analysis() const;
    std::vector<AudioSourceInfo> sources() const;
    std::optional<std::string> currentSourceId() const;
    std::vector<AudioTrackInfo> sampleTracks() const;
    FileAudioState fileState() const;
    float bpm() const;

    // ---- Edits (the others are the engine client's own, by edit: EditingPart in EditorCore.h)
    // Starts or stops listening; the editor's isAudioActive follows the engine once it has.
    void toggleListening(EditorDone done = {});

private:
    Published<bool>& listening_;
};
