/*
 * Answers questions about a source type number from the record of its shader kind, and builds the
 * generator that the record asks for. Lookups by number share findSourceKind, and a number without
 * a record gives a fallback value instead of an error. The factory makes a new generator with a
 * new id on each call, so callers never share one through it.
 */
#include "engine/sources/ShaderSourceTypes.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/model/Identifiers.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/generators/EmptyShader.h"

namespace {

const std::vector<int>& offeredTypes() {
    // Built on the first call and kept until the program ends, which keeps the span handed out by
    // offeredShaderSourceTypes valid.
    static const std::vector<int> types = [] {
        std::vector<int> result;
        for (const ShaderKind* kind : offeredSourceKinds()) result.push_back(kind->source.type);
        return result;
    }();
    return types;
}

}  // namespace

int shaderTypeForSourceType(int shaderSourceType) {
    const ShaderKind* kind = findSourceKind(shaderSourceType);
    return kind ? kind->id : ShaderTypeNone;
}

std::string shaderSourceTypeName(int shaderSourceType) { return shaderTypeName(shaderTypeForSourceType(shaderSourceType)); }

std::string shaderSourceTypeCategory(int shaderSourceType) {
    const ShaderKind* kind = findSourceKind(shaderSourceType);
    // A record may also have a null category, which must not reach the string constructor.
    return kind && kind->source.category ? kind->source.category : "Unknown";
}

std::span<const int> offeredShaderSourceTypes() { return offeredTypes(); }

bool isOfferedShaderSourceType(int shaderSourceType) {
    const ShaderKind* kind = findSourceKind(shaderSourceType);
    return kind && kind->source.offered;
}

SourceGeneratorKind sourceGeneratorKind(int shaderSourceType) {
    const ShaderKind* kind = findSourceKind(shaderSourceType);
    return kind ? kind->source.generator : SourceGeneratorKind::none;
}

std::shared_ptr<Shader> makeSourceGenerator(int shaderSourceType) {
    const ShaderKind* kind = findSourceKind(shaderSourceType);
    if (!kind) return nullptr;
    std::shared_ptr<Shader> generator;
    switch (kind->source.generator) {
        case SourceGeneratorKind::none:
            return nullptr;
        case SourceGeneratorKind::empty:
            generator = std::make_shared<EmptyShader>(new EmptySettings(generateUUID(), nlohmann::json(0), kind->name));
            // This kind is constructed directly instead of through makeShaderOfKind, so its setup
            // is run here.
            generator->setup();
            return generator;
        case SourceGeneratorKind::graph:
            return makeShaderOfKind(kind->id, generateUUID(), nlohmann::json(0));
        case SourceGeneratorKind::ownName:
            return makeShaderOfKind(kind->id, generateUUID(), nlohmann::json(0), kind->source.generatorName);
    }
    // Reached only when the record's value matches no case above.
    return nullptr;
}
