// The engine edits that are not graph gestures: parameters, what drives them, and the engine's
// settings, each one job of the engine client's worker.
#include "app/client/EditorEdits.h"

#include <algorithm>
#include <memory>

#include "app/client/VeloranEngine.h"

void EditorEdits::setParameterValue(const std::string& p, float v, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setParameterValue(p, v); }, std::move(done));
}
void EditorEdits::setParameterIntValue(const std::string& p, int64_t v, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setParameterIntValue(p, v); }, std::move(done));
}
void EditorEdits::setParameterBoolValue(const std::string& p, bool v, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setParameterBoolValue(p, v); }, std::move(done));
}
void EditorEdits::setParameterColor(const std::string& p, float r, float g, float b, float a, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setParameterColor(p, r, g, b, a); }, std::move(done));
}
void EditorEdits::setParameterText(const std::string& p, const std::string& text, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setParameterStringValue(p, text); }, std::move(done));
}
void EditorEdits::resetParameter(const std::string& p, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.resetParameter(p); }, std::move(done));
}
void EditorEdits::resetNodeParameters(const std::string& nodeId, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.resetConnectableParameters(nodeId); }, std::move(done));
}
void EditorEdits::toggleParameterFavorite(const std::string& p, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.toggleParameterFavorite(p); }, std::move(done));
}

void EditorEdits::setOscillatorEnabled(const std::string& p, bool enabled, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setOscillatorEnabled(p, enabled); }, std::move(done));
}
void EditorEdits::setOscillatorFrequency(const std::string& p, float v, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setOscillatorFrequency(p, v); }, std::move(done));
}
void EditorEdits::setOscillatorMinOutput(const std::string& p, float v, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setOscillatorMinOutput(p, v); }, std::move(done));
}
void EditorEdits::setOscillatorMaxOutput(const std::string& p, float v, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setOscillatorMaxOutput(p, v); }, std::move(done));
}
void EditorEdits::setOscillatorWaveShape(const std::string& p, WaveShape shape, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setOscillatorWaveShape(p, shape); }, std::move(done));
}
void EditorEdits::setParameterDriver(const std::string& p, const std::string& driverName, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setParameterDriver(p, driverName); }, std::move(done));
}
void EditorEdits::removeParameterDriver(const std::string& p, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.removeParameterDriver(p); }, std::move(done));
}
void EditorEdits::setParameterDriverShift(const std::string& p, float v, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setParameterDriverShift(p, v); }, std::move(done));
}
void EditorEdits::setParameterDriverScale(const std::string& p, float v, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setParameterDriverScale(p, v); }, std::move(done));
}
void EditorEdits::beginMidiLearning(const std::string& p, EditorDone done) {
    midiLearnTarget_ = p;
    core_.edit([=](VeloranEngine& e) { e.beginMidiLearning(p); }, std::move(done));
}
void EditorEdits::stopMidiLearning(EditorDone done) {
    midiLearnTarget_.reset();
    core_.edit([](VeloranEngine& e) { e.stopMidiLearning(); }, std::move(done));
}
void EditorEdits::stopMidiLearning(const std::string& p, EditorDone done) {
    // Jobs run in the order they are asked for, so the target asked for last is the engine's
    // once this job runs.
    if (midiLearnTarget_ != p) {
        if (done) done(false);
        return;
    }
    stopMidiLearning(std::move(done));
}
void EditorEdits::removeMidiBinding(const std::string& p, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.removeMidiBinding(p); }, std::move(done));
}

template <class R>
void EditorEdits::readOnWorker(std::function<R(VeloranEngine&)> read, std::function<void(R)> done) {
    core_.run<R>(std::move(read), [done = std::move(done)](R read) {
        if (done) done(std::move(read));
    });
}

namespace {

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
    readOnWorker<std::vector<OptionalEffect>>(
        [nodeId](VeloranEngine& e) { return optionalEffects(e, nodeId); }, std::move(done));
}

void EditorEdits::setOptionalEffectsEnabled(const std::string& nodeId, std::vector<int64_t> indexes, bool enabled,
                                            OptionalEffects done) {
    readOnWorker<std::vector<OptionalEffect>>(
        [=](VeloranEngine& e) {
            // The engine only flips an effect: flip those whose state differs from the one asked for.
            for (const auto& effect : optionalEffects(e, nodeId))
                if (effect.enabled != enabled && std::count(indexes.begin(), indexes.end(), effect.index))
                    e.toggleOptionalShader(nodeId, effect.index);
            return optionalEffects(e, nodeId);
        },
        std::move(done));
}

void EditorEdits::readOptionalEffectParameters(const std::string& nodeId, int64_t index,
                                               std::function<void(std::vector<ParameterInfo>)> done) {
    readOnWorker<std::vector<ParameterInfo>>(
        [=](VeloranEngine& e) { return e.getOptionalShaderParameters(nodeId, index); }, std::move(done));
}

void EditorEdits::clearFeedbackBuffer(const std::string& nodeId, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.clearFeedbackBuffer(nodeId); }, std::move(done));
}
void EditorEdits::resetBouncePosition(const std::string& nodeId, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.resetBouncePosition(nodeId); }, std::move(done));
}

// ---------------------------------------------------------------------------------------------
// A source node's own controls

void EditorEdits::setFileSourcePlaying(const std::string& n, bool playing, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setFileSourcePlaying(n, playing); }, std::move(done));
}
void EditorEdits::setFileSourcePosition(const std::string& n, float position, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setFileSourcePosition(n, position); }, std::move(done));
}
void EditorEdits::setFileSourceMuted(const std::string& n, bool muted, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setFileSourceMuted(n, muted); }, std::move(done));
}
void EditorEdits::setFileSourceVolume(const std::string& n, float volume, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setFileSourceVolume(n, volume); }, std::move(done));
}
void EditorEdits::setFileSourceSpeed(const std::string& n, float speed, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setFileSourceSpeed(n, speed); }, std::move(done));
}
void EditorEdits::setFileSourceCachedMode(const std::string& n, bool useCache, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setFileSourceCachedMode(n, useCache); }, std::move(done));
}
void EditorEdits::setTextSourceText(const std::string& n, const std::string& text, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setTextSourceText(n, text); }, std::move(done));
}
void EditorEdits::setTextSourceFontSize(const std::string& n, int64_t size, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setTextSourceFontSize(n, size); }, std::move(done));
}
void EditorEdits::setTextSourceFontIndex(const std::string& n, int64_t index, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setTextSourceFontIndex(n, index); }, std::move(done));
}
void EditorEdits::setTextSourcePosition(const std::string& n, float x, float y, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setTextSourcePosition(n, x, y); }, std::move(done));
}
void EditorEdits::centerTextSource(const std::string& n, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.refreshTextSource(n); }, std::move(done));
}
void EditorEdits::setIconSourceIcon(const std::string& n, int64_t index, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setIconSourceIcon(n, index); }, std::move(done));
}

// ---------------------------------------------------------------------------------------------
// A shader node's fragment program

namespace {
EditorEdits::ShaderSourceRead shaderSource(VeloranEngine& e, const std::string& nodeId) {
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
            return ShaderCompile{result.ok, result.errorLog, result.errorLine, e.shaderHasCustomSource(nodeId),
                                 result.refused};
        },
        std::move(done));
}

void EditorEdits::revertShaderSource(const std::string& nodeId, std::function<void(ShaderSourceRead)> done) {
    readOnWorker<ShaderSourceRead>(
        [nodeId](VeloranEngine& e) {
            e.revertShaderSource(nodeId);
            return shaderSource(e, nodeId);
        },
        std::move(done));
}

// ---------------------------------------------------------------------------------------------
// The engine's settings

EditorEdits::EngineSettings EditorEdits::engineSettings() const {
    VeloranEngine& e = core_.engine;
    return {e.getResolutionIndex(), e.getMidiSmoothingEnabled(), e.getMidiSmoothingDurationMs()};
}

void EditorEdits::readMidiLists(MidiLists done) {
    using Lists = std::pair<std::vector<MidiInputInfo>, std::vector<MidiAssignmentInfo>>;
    core_.run<Lists>([](VeloranEngine& e) { return Lists{e.getMidiInputs(), e.getMidiAssignments()}; },
                     [done = std::move(done)](Lists lists) {
                         if (done) done(std::move(lists.first), std::move(lists.second));
                     });
}

void EditorEdits::setResolution(int64_t presetIndex, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setResolution(presetIndex); }, std::move(done));
}
void EditorEdits::setMidiSmoothingEnabled(bool enabled, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setMidiSmoothingEnabled(enabled); }, std::move(done));
}
void EditorEdits::setMidiSmoothingDurationMs(float ms, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setMidiSmoothingDurationMs(ms); }, std::move(done));
}
void EditorEdits::setClearOnDisconnect(bool clear, EditorDone done) {
    core_.edit([=](VeloranEngine& e) { e.setClearOnDisconnect(clear); }, std::move(done));
}

double EditorEdits::engineFps() const { return double(core_.engine.getEngineFps()); }

bool EditorEdits::picturesRefreshedInTurn() const { return core_.engine.picturesRefreshedInTurn(); }
