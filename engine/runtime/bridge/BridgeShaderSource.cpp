// The bridge's live GLSL editing: the source a node runs, compiling an edited source into the
// running node with the compiler's error and its line, going back to the files, and whether a
// node's kind reacts to audio. Compiling runs on the engine thread, where the GL context lives; an
// edited program that compiled is tried in the trial's helper (platform/kit/ProgramTrial.h) on the
// caller's thread before it replaces the node's.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "engine/graph/ShaderChainerService.h"
#include "engine/model/EngineQueue.h"
#include "engine/runtime/bridge/BridgeNodes.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/shaders/Shader.h"
#include "engine/sources/ShaderSource.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/kit/ProgramTrial.h"
#include "platform/kit/ofLog.h"
#include "platform/kit/ofUtils.h"

namespace {

// The shader types that draw from the audio analysis.
const std::set<int> AudioReactiveShaderTypes = {16,  17,  18,  46,  100, 105, 109, 110, 111, 126, 134,
                                                140, 141, 142, 150, 152, 154, 155, 164, 168, 169};

struct CompileOutcome {
    bool ok = false;
    std::string errorLog;
    int errorLine = 0;
    bool refused = false;
};

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, value < 10 ? "%.1f" : "%.0f", value);
    return text;
}

// Why a program that compiled is not applied after its trial; empty when it is. A trial that
// cannot tell (no helper, its driver refused what ours compiled) lets the program run untried.
std::string refusalOf(const ofkit::ProgramTrialOutcome& trial, const ofkit::ProgramTrialRequest& request,
                      const ofkit::ProgramTrialLimits& limits) {
    using Result = ofkit::ProgramTrialOutcome::Result;
    constexpr const char* Kept = ", so the node keeps the program it runs. Does a loop run without end, or too long?";
    switch (trial.result) {
    case Result::drawn:
        return {};
    case Result::tooSlow:
        return "The program would need about " + seconds(trial.frameProcessorSeconds.value_or(0)) +
               " seconds of processor time to draw each " + std::to_string(request.width) + " x " +
               std::to_string(request.height) + " frame" + Kept;
    case Result::timedOut:
        return "The program did not finish drawing a small test frame within " +
               seconds(std::chrono::duration<double>(limits.bound).count()) + " seconds" + Kept;
    case Result::cancelled:
        return "The engine stopped before the program was tried.";
    case Result::notCompiled:
    case Result::unavailable:
        break;
    }
    ofLogWarning("Shader") << "the edited program runs untried: its trial could not run ("
                           << (trial.log.empty() ? "no reason given" : trial.log) << ")";
    return {};
}

}  // namespace

namespace bridge {

std::shared_ptr<Shader> editableShaderForId(const char* id) {
    if (!id) return nullptr;
    std::shared_ptr<Shader> shader = ShaderChainerService::getInstance()->shaderForId(id);
    if (!shader) {
        auto source = VideoSourceService::getInstance()->videoSourceForId(id);
        if (!source || source->type != VideoSource_Shader) return nullptr;
        auto generatorSource = std::dynamic_pointer_cast<ShaderSource>(source);
        if (generatorSource) shader = generatorSource->shader;
    }
    return shader;
}

}  // namespace bridge

extern "C" {

char* vlr_get_shader_fragment_source(const char* id) {
    bridge::EngineStateLock lock;  // the edited source is replaced by the engine thread
    auto shader = bridge::editableShaderForId(id);
    if (!shader) return nullptr;
    const std::string text = shader->fragmentSource();
    return text.empty() ? nullptr : bridge::copyString(text);
}

VLRShaderCompileResult vlr_set_shader_fragment_source(const char* id, const char* source) {
    VLRShaderCompileResult result{};
    if (!id || !source) return result;
    const std::string text = source;
    CompileOutcome failed;
    failed.errorLog = "Shader compile failed (no detail).";
    // Compiled on the engine thread, apart from the program the node runs.
    std::optional<ofkit::ProgramTrialRequest> trial;
    CompileOutcome outcome = bridge::runOnEngineThread(
        [&] {
            CompileOutcome done;
            auto shader = bridge::editableShaderForId(id);
            if (!shader) {
                done.errorLog = "Shader not found";
                return done;
            }
            done.ok = shader->compileEdited(text);
            done.errorLog = shader->compileErrorLog;
            done.errorLine = shader->compileErrorLine;
            if (done.ok) shader->editedTrialRequest(trial.emplace());
            return done;
        },
        failed);
    if (outcome.ok && trial) {
        // Tried on this thread while the engine ticks on; installed only when the trial drew it.
        // A stop of the engine ends the trial at once.
        ofkit::ProgramTrialLimits limits = ofkit::defaultTrialLimits();
        limits.stop = [] { return engineStopping(); };
        const std::string refusal = refusalOf(ofkit::tryProgram(*trial, limits), *trial, limits);
        outcome = bridge::runOnEngineThread(
            [&] {
                CompileOutcome done;
                auto shader = bridge::editableShaderForId(id);
                if (!shader) {
                    done.errorLog = "Shader not found";
                } else if (!refusal.empty()) {
                    shader->dropEdited();
                    done.errorLog = refusal;
                    done.refused = true;
                } else {
                    done.ok = shader->installEdited(text);
                    done.errorLog = shader->compileErrorLog;
                    done.errorLine = shader->compileErrorLine;
                }
                return done;
            },
            failed);
    }
    result.ok = outcome.ok;
    result.errorLine = outcome.errorLine;
    result.refused = outcome.refused;
    if (!outcome.ok && !outcome.errorLog.empty()) result.errorLog = bridge::copyString(outcome.errorLog);
    return result;
}

void vlr_free_compile_result(VLRShaderCompileResult result) { std::free(result.errorLog); }

void vlr_revert_shader_source(const char* id) {
    if (!id) return;
    bridge::runOnEngineThread([&] {
        if (auto shader = bridge::editableShaderForId(id)) shader->revertSource();
    });
}

bool vlr_shader_has_custom_source(const char* id) {
    bridge::EngineStateLock lock;
    auto shader = bridge::editableShaderForId(id);
    return shader && !shader->customFragmentSource.empty();
}

char* vlr_get_shader_original_source(const char* id) {
    bridge::EngineStateLock lock;
    auto shader = bridge::editableShaderForId(id);
    if (!shader) return nullptr;
    return bridge::copyString(ofToDataPath(shader->shaderPath() + ".frag", true));
}

bool vlr_shader_is_audio_reactive(const char* id) {
    bridge::EngineStateLock lock;
    auto shader = bridge::editableShaderForId(id);
    return shader && AudioReactiveShaderTypes.count(shader->type()) > 0;
}

}  // extern "C"
