#pragma once
// What the engine hears and how it listens: the analysis of the current audio source (loudness,
// bands, beats and tempo), the sources and the sample tracks of a file source, and the edits of
// listening, tempo, loudness and smoothing. Reads are direct; each edit is one job of the engine
// client's worker with its completion (EditorEdits.h). Part of the editor model (EditorCore.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/client/EditorCore.h"

class VeloranEngine;

class EditorAudio {
public:
    // `listening` is the editor's flag of whether the engine listens (EditorPanels::isAudioActive).
    EditorAudio(EditorCore& core, Published<bool>& listening) : core_(core), listening_(listening) {}

    // ---- Reads
    bool audioEnabled() const;
    ExtendedAudioAnalysisSnapshot analysis() const;
    std::vector<AudioSourceInfo> sources() const;
    std::optional<std::string> currentSourceId() const;
    std::vector<AudioTrackInfo> sampleTracks() const;
    FileAudioState fileState() const;
    float bpm() const;

    // ---- Edits
    // Starts or stops listening; the editor's isAudioActive follows the engine once it has.
    void toggleListening(EditorDone done = {});
    void selectSource(const std::string& sourceId, EditorDone done = {});
    void selectSampleTrack(int64_t index, EditorDone done = {});
    void setFileVolume(float volume, EditorDone done = {});
    void toggleFilePause(EditorDone done = {});
    void setFilePosition(float position, EditorDone done = {});
    void setSmoothingMode(SmoothingMode mode, EditorDone done = {});
    void setFrequencyRelease(float value, EditorDone done = {});
    void setFrequencyScale(float value, EditorDone done = {});
    void setLoudnessRelease(float value, EditorDone done = {});
    void setLoudnessScale(float value, EditorDone done = {});
    void setBpmMode(BpmMode mode, EditorDone done = {});
    void setBpmLocked(bool locked, EditorDone done = {});
    void setBpmValue(float bpm, EditorDone done = {});
    void nudgeBpm(float delta, EditorDone done = {});
    void tapBpm(EditorDone done = {});
    void setBpmEnabled(bool enabled, EditorDone done = {});

private:
    EditorCore& core_;
    Published<bool>& listening_;
};
