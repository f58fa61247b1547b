/*
 * Builds a source's chain of optional effects from a fixed list of types and adjusts some of them
 * from a table of defaults. Running the chain and drawing its panel are passed on to Shader, which
 * receives the list in the order it was built here.
 */
#include "engine/sources/OptionalSourceShaders.h"

#include <nlohmann/json.hpp>

#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderKind.h"
#include "engine/model/Identifiers.h"
#include "engine/shaders/settings/ShaderSettings.h"

namespace {

// The defaults a source's chain gives some of its effects, by ShaderType and parameter name.
struct EffectDefault {
    int shaderType;
    const char* parameterName;
    void (*apply)(Parameter& parameter);
};

// The lambdas capture nothing, so they convert to plain function pointers and the table can be
// constexpr.
constexpr EffectDefault EffectDefaults[] = {
    {45, "Draw Miss", [](Parameter& p) { p.setBoolValue(true); }},
    {45, "Color", [](Parameter& p) { p.setColor({0.0f, 0.0f, 0.0f, 1.0f}); }},
    {45, "Tolerance", [](Parameter& p) { p.setValue(0.1f); }},
    {41, "Draw Input", [](Parameter& p) { p.setBoolValue(true); }},
};

}  // namespace

void createSourceOptionalShaders(std::vector<std::shared_ptr<Shader>>& list) {
    createSourceOptionalShaders(list, [](int type, const std::string& id, const nlohmann::json& settings) {
        return makeOptionalEffectOfKind(type, id, settings);
    });
}

void createSourceOptionalShaders(std::vector<std::shared_ptr<Shader>>& list, const OptionalShaderMaker& maker) {
    for (int type : SourceOptionalShaderTypes) {
        auto effect = maker(type, generateUUID(), nlohmann::json(0));
        if (!effect) continue;  // a kind that is not built yet
        effect->isOptional = true;
        effect->setOptionalEnabled(false);
        // The scan continues after a match because one type can have several entries: type 45
        // receives three, type 41 one, the others none. A parameter name the effect does not have
        // is passed over, leaving its own default.
        if (effect->shaderSettings)
            for (const EffectDefault& entry : EffectDefaults)
                if (entry.shaderType == type)
                    if (auto parameter = effect->shaderSettings->findParameter(entry.parameterName)) entry.apply(*parameter);
        list.push_back(std::move(effect));
    }
}

void runSourceOptionalShaders(const std::vector<std::shared_ptr<Shader>>& list, const std::shared_ptr<ofFbo>& frame) {
    Shader::runOptionalShaders(list, frame);
}

void drawSourceOptionalSettings(const std::vector<std::shared_ptr<Shader>>& list) { Shader::drawOptionalShaders(list); }
