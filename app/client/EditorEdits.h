#pragma once
// The engine edits that are not gestures on the graph: a parameter's value and what drives it
// (oscillator, audio driver, MIDI), a node's own controls, and the engine's settings. A plain edit
// is one operation of the engine client run by edit (EditingPart, EditorCore.h):
//   edits.edit(&VeloranEngine::setParameterValue, paramId, value, done);
// what does more than that (MIDI learning, reads, a shader's program) is named here. Every edit
// runs as a job of the engine client's worker, after every edit and gesture asked for before it;
// its completion (EditorDone) gets true once the engine has the edit. Views edit the engine only
// through these and the other parts' operations. Part of the editor model (EditorCore.h).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/client/EditorCore.h"
#include "app/client/Mirrors.h"

class EditorEdits : public EditingPart {
public:
    explicit EditorEdits(EditorCore& core) : EditingPart(core) {}

    // ---- MIDI learning and the audio driver options of a parameter
    // The engine keeps one parameter learning at a time; the last one asked for here is it.
    void beginMidiLearning(const std::string& paramId, EditorDone done = {});
    void stopMidiLearning(EditorDone done = {});
    // Stops learning only while this parameter is the one learning (another that began since
    // keeps learning); the completion gets false when nothing was sent.
    void stopMidiLearning(const std::string& paramId, EditorDone done);
    // The parameter asked to learn last and not stopped since, if any.
    const std::optional<std::string>& midiLearningParameterId() const { return midiLearnTarget_; }
    // The audio driver options: the analysis values of the audio source selected now, in the
    // engine's order (empty when none is selected, or when the read did not run).
    void readAudioDriverOptions(std::function<void(std::vector<AudioDriverOption>)> done);

    // ---- A node's optional effects and its kind's own actions
    struct OptionalEffect {
        std::string name;
        bool enabled = false;
        int64_t index = 0;  // its place in the node's list: how the engine names it
        bool operator==(const OptionalEffect&) const = default;
    };
    using OptionalEffects = std::function<void(std::vector<OptionalEffect>)>;
    // The node's optional effects in the engine's order (empty for an unknown node, or when the
    // read did not run).
    void readOptionalEffects(const std::string& nodeId, OptionalEffects done);
    // Switches each listed effect on or off where the engine does not have it so already (an
    // effect switched elsewhere meanwhile is left as it is), then reads the list again for `done`.
    void setOptionalEffectsEnabled(const std::string& nodeId, std::vector<int64_t> indexes, bool enabled,
                                   OptionalEffects done);
    void readOptionalEffectParameters(const std::string& nodeId, int64_t index,
                                      std::function<void(std::vector<ParameterInfo>)> done);

    // ---- A shader node's fragment program, edited for this session only
    struct ShaderSourceRead {
        std::string text;  // empty when the engine has none for the node
        bool hasCustomSource = false;
    };
    struct ShaderCompile {
        bool ok = false;
        std::optional<std::string> errorLog;
        int64_t errorLine = 0;  // 0: no line known
        bool hasCustomSource = false;  // read after the compile
        bool refused = false;  // compiled, but too slow in its trial (errorLog says why)
    };
    void readShaderSource(const std::string& nodeId, std::function<void(ShaderSourceRead)> done);
    // Compiles the text, tries it (a few seconds at most, while the engine runs on) and, when both
    // succeed, makes it the node's program; a failed or refused text leaves the node on the program
    // it ran. A job that did not run gives a failure without a log.
    void compileShaderSource(const std::string& nodeId, const std::string& text,
                             std::function<void(ShaderCompile)> done);
    // Drops the edit: the node runs its file's program again; `done` gets the text read after.
    void revertShaderSource(const std::string& nodeId, std::function<void(ShaderSourceRead)> done);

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

    // The engine's measured frame rate (direct).
    double engineFps() const;
    // Whether the engine refreshes the pictures shown in turn, cards among them (direct).
    bool picturesRefreshedInTurn() const;

private:
    // A read on the worker: `done` gets what it read, or the empty result when the job did not run.
    template <class R>
    void readOnWorker(std::function<R(VeloranEngine&)> read, std::function<void(R)> done);

    std::optional<std::string> midiLearnTarget_;
};
