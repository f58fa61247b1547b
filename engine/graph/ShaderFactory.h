#pragma once
// The rows of the shader factory, one per ShaderType (see ShaderChainerService::makeShader).
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

class Shader;

using ShaderMaker = std::shared_ptr<Shader> (*)(const std::string& id, const nlohmann::json& document);

struct ShaderKindRow {
    const char* shaderClass;    // nullptr: the value has no kind
    const char* settingsClass;
    const char* settingsName;   // nullptr: the settings take the type's display name
    ShaderMaker make;           // nullptr: the kind is not built
};

// The row of a type, or nullptr outside 0..183.
const ShaderKindRow* shaderKindRow(int shaderType);
