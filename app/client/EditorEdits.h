#pragma once
// The engine edits that are not gestures on the graph: a parameter's value and what drives it
// (oscillator, audio driver, MIDI), and the engine's settings. Every edit runs as a job of the
// engine client's worker, after every edit and gesture asked for before it; its completion
// (EditorDone) gets true once the engine has the edit. Views edit the engine only through these and the other
// parts' operations. Part of the editor model (EditorPart.h).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/client/EditorPart.h"

class EditorEdits : public EditorPart<EditorEdits> {
public:
    // ---- A parameter's value, by its kind's own setter
    void setParameterValue(const std::string& paramId, float value, EditorDone done = {});
    void setParameterIntValue(const std::string& paramId, int64_t value, EditorDone done = {});
    void setParameterBoolValue(const std::string& paramId, bool value, EditorDone done = {});
    void setParameterColor(const std::string& paramId, float r, float g, float b, float a, EditorDone done = {});
    void setParameterText(const std::string& paramId, const std::string& text, EditorDone done = {});
    void resetParameter(const std::string& paramId, EditorDone done = {});
    void resetNodeParameters(const std::string& nodeId, EditorDone done = {});
    void toggleParameterFavorite(const std::string& paramId, EditorDone done = {});

    // ---- Oscillator, audio driver and MIDI of a parameter
    void setOscillatorEnabled(const std::string& paramId, bool enabled, EditorDone done = {});
    void setOscillatorFrequency(const std::string& paramId, float value, EditorDone done = {});
    void setOscillatorMinOutput(const std::string& paramId, float value, EditorDone done = {});
    void setOscillatorMaxOutput(const std::string& paramId, float value, EditorDone done = {});
    void setOscillatorWaveShape(const std::string& paramId, WaveShape shape, EditorDone done = {});
    void setParameterDriver(const std::string& paramId, const std::string& driverName, EditorDone done = {});
    void removeParameterDriver(const std::string& paramId, EditorDone done = {});
    void setParameterDriverShift(const std::string& paramId, float value, EditorDone done = {});
    void setParameterDriverScale(const std::string& paramId, float value, EditorDone done = {});
    void beginMidiLearning(const std::string& paramId, EditorDone done = {});
    void stopMidiLearning(EditorDone done = {});
    void removeMidiBinding(const std::string& paramId, EditorDone done = {});

    // ---- The engine's settings
    struct EngineSettings {
        int64_t resolutionIndex = 3;
        bool midiSmoothingEnabled = false;
        float midiSmoothingDurationMs = 80;
    };
    // The engine's current settings (direct reads).
    EngineSettings engineSettings() const;
    // The MIDI inputs and the parameters' MIDI bindings, read on the worker (empty lists when the
    // read did not run).
    using MidiLists = std::function<void(std::vector<MidiInputInfo>, std::vector<MidiAssignmentInfo>)>;
    void readMidiLists(MidiLists done);
    void setResolution(int64_t presetIndex, EditorDone done = {});
    void setMidiSmoothingEnabled(bool enabled, EditorDone done = {});
    void setMidiSmoothingDurationMs(float ms, EditorDone done = {});
    // Whether a node that loses its input clears its picture.
    void setClearOnDisconnect(bool clear, EditorDone done = {});

    // The engine's measured frame rate (direct).
    double engineFps() const;
};
