// The engine edits that do more than run one operation of the engine client: MIDI learning, the
// reads of a node's effects and drivers, a shader's program and the engine's settings.
#include "app/client/EditorEdits.h"

#include <algorithm>
#include <memory>

#include "app/client/VeloranEngine.h"

// Runs engine work that takes more than one plain edit, and hands each result to a completion.
// Most reads, and the edits that read back, go through readOnWorker, where one job does the whole
// sequence so that no other job falls between its steps. MIDI learning is an edit plus
// midiLearnTarget_, written when the call is made rather than when its job runs, so it tells what
// the engine will hold once the queue has drained. The settings and frame rate getters skip the
// worker and ask the engine at once.
void EditorEdits::beginMidiLearning(const std::string& p, EditorDone done) {
    midiLearnTarget_ = p;
    edit(&VeloranEngine::beginMidiLearning, p, std::move(done));
}
void EditorEdits::stopMidiLearning(EditorDone done) {
    // Forgotten before the job runs, so a second stop for the same parameter finds no target and
    // gets false.
    midiLearnTarget_.reset();
    edit(&VeloranEngine::stopMidiLearning, std::move(done));
}
// After learning began on A and then on B, a stop for A finds B as the target: `done` gets false
// before this returns, and B keeps learning. An empty target differs from every id, so it takes
// the same way out.
void EditorEdits::stopMidiLearning(const std::string& p, EditorDone done) {
    // Jobs run in the order they are asked for, so the target asked for last is the engine's
    // once this job runs.
    if (midiLearnTarget_ != p) {
        if (done) done(false);
        return;
    }
    stopMidiLearning(std::move(done));
}

// Defined in this source file, so it can be instantiated only here; R has to be named at the call,
// since a lambda does not deduce it.
template <class R>
void EditorEdits::readOnWorker(std::function<R(VeloranEngine&)> read, std::function<void(R)> done) {
    core_.run<R>(std::move(read), [done = std::move(done)](R read) {
        if (done) done(std::move(read));
    });
}

namespace {

// Called inside worker jobs by both the read and the switch, so the two hand back the same form of
// list.
std::vector<EditorEdits::OptionalEffect> optionalEffects(VeloranEngine& e, const std::string& nodeId) {
    std::vector<EditorEdits::OptionalEffect> list;
    for (const auto& info : e.getOptionalShaders(nodeId)) list.push_back({info.name, info.enabled, info.index});
    return list;
}

}  // namespace

void EditorEdits::readAudioDriverOptions(std::function<void(std::vector<AudioDriverOption>)> done) {
    readOnWorker<std::vector<AudioDriverOption>>(
        [](VeloranEngine& e) { return e.getAudioSourceEntries(); }, std::move(done));
}

void EditorEdits::readOptionalEffects(const std::string& nodeId, OptionalEffects done) {
    // The id is captured by value because the caller's string may be gone when the job runs.
    readOnWorker<std::vector<OptionalEffect>>(
        [nodeId](VeloranEngine& e) { return optionalEffects(e, nodeId); }, std::move(done));
}

void EditorEdits::setOptionalEffectsEnabled(const std::string& nodeId, std::vector<int64_t> indexes, bool enabled,
                                            OptionalEffects done) {
    // With effects 0 on, 1 off and 2 off, asking for {0, 1} on flips only 1. The loop goes over
    // the effects and not over the indexes, so an index listed twice still flips once and one that
    // matches no effect does nothing.
    readOnWorker<std::vector<OptionalEffect>>(
        [=](VeloranEngine& e) {
            // The engine only flips an effect: flip those whose state differs from the one asked for.
            for (const auto& effect : optionalEffects(e, nodeId))
                if (effect.enabled != enabled && std::count(indexes.begin(), indexes.end(), effect.index))
                    e.toggleOptionalShader(nodeId, effect.index);
            // Read anew, because the list looped over above still has the states from before the
            // flips.
            return optionalEffects(e, nodeId);
        },
        std::move(done));
}

void EditorEdits::readOptionalEffectParameters(const std::string& nodeId, int64_t index,
                                               std::function<void(std::vector<ParameterInfo>)> done) {
    readOnWorker<std::vector<ParameterInfo>>(
        [=](VeloranEngine& e) { return e.getOptionalShaderParameters(nodeId, index); }, std::move(done));
}

// ---------------------------------------------------------------------------------------------
// A shader node's fragment program

namespace {
EditorEdits::ShaderSourceRead shaderSource(VeloranEngine& e, const std::string& nodeId) {
    // A node without a source and one with an empty source both give an empty text.
    return {e.getShaderFragmentSource(nodeId).value_or(""), e.shaderHasCustomSource(nodeId)};
}
}  // namespace

void EditorEdits::readShaderSource(const std::string& nodeId, std::function<void(ShaderSourceRead)> done) {
    readOnWorker<ShaderSourceRead>([nodeId](VeloranEngine& e) { return shaderSource(e, nodeId); }, std::move(done));
}

void EditorEdits::compileShaderSource(const std::string& nodeId, const std::string& text,
                                      std::function<void(ShaderCompile)> done) {
    readOnWorker<ShaderCompile>(
        [nodeId, text](VeloranEngine& e) {
            const auto result = e.setShaderFragmentSource(nodeId, text);
            // The values follow the order of ShaderCompile's fields; two of its bools are
            // adjacent, so swapping them would still compile. The custom source flag is asked for
            // after the compile, so it tells what the node has now.
            return ShaderCompile{result.ok, result.errorLog, result.errorLine, e.shaderHasCustomSource(nodeId),
                                 result.refused};
        },
        std::move(done));
}

void EditorEdits::revertShaderSource(const std::string& nodeId, std::function<void(ShaderSourceRead)> done) {
    readOnWorker<ShaderSourceRead>(
        [nodeId](VeloranEngine& e) {
            // Must come before the read in the same job, or `done` would get the edited text.
            e.revertShaderSource(nodeId);
            return shaderSource(e, nodeId);
        },
        std::move(done));
}

// ---------------------------------------------------------------------------------------------
// The engine's settings

EditorEdits::EngineSettings EditorEdits::engineSettings() const {
    // Not queued behind the worker's jobs, so an edit asked for just before may not show here yet.
    VeloranEngine& e = core_.engine;
    return {e.getResolutionIndex(), e.getMidiSmoothingEnabled(), e.getMidiSmoothingDurationMs()};
}

void EditorEdits::readMidiLists(MidiLists done) {
    using Lists = std::pair<std::vector<MidiInputInfo>, std::vector<MidiAssignmentInfo>>;
    // One job reads both lists, so no queued edit can come between them; they travel as a pair
    // because a job gives back one result.
    core_.run<Lists>([](VeloranEngine& e) { return Lists{e.getMidiInputs(), e.getMidiAssignments()}; },
                     [done = std::move(done)](Lists lists) {
                         if (done) done(std::move(lists.first), std::move(lists.second));
                     });
}

double EditorEdits::engineFps() const { return double(core_.engine.getEngineFps()); }

bool EditorEdits::picturesRefreshedInTurn() const { return core_.engine.picturesRefreshedInTurn(); }
