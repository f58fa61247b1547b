// The bridge's live GLSL editing: the source a node runs, compiling an edited source into the
// running node with the compiler's error and its line, going back to the files, and whether a
// node's kind reacts to audio. Compiling runs on the engine thread, where the GL context lives.
#include <cstdlib>
#include <set>
#include <string>

#include "engine/graph/ShaderChainerService.h"
#include "engine/runtime/bridge/BridgeNodes.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/shaders/Shader.h"
#include "engine/sources/ShaderSource.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/kit/ofUtils.h"

namespace {

// The shader types that draw from the audio analysis.
const std::set<int> AudioReactiveShaderTypes = {16,  17,  18,  46,  100, 105, 109, 110, 111, 126, 134,
                                                140, 141, 142, 150, 152, 154, 155, 164, 168, 169};

struct CompileOutcome {
    bool ok = false;
    std::string errorLog;
    int errorLine = 0;
};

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
    const CompileOutcome outcome = bridge::runOnEngineThread(
        [&] {
            CompileOutcome done;
            auto shader = bridge::editableShaderForId(id);
            if (!shader) {
                done.errorLog = "Shader not found";
                return done;
            }
            done.ok = shader->setFragmentSource(text);
            done.errorLog = shader->compileErrorLog;
            done.errorLine = shader->compileErrorLine;
            return done;
        },
        failed);
    result.ok = outcome.ok;
    result.errorLine = outcome.errorLine;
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
