#pragma once
// The placeholder generator of a generator source whose generator is not chosen yet ("Select
// Shader"): it passes its input picture through the "shaders/empty" program.
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/shaders/Shader.h"
#include "engine/shaders/settings/ShaderSettings.h"

// No parameters: the document is not read and nothing is registered.
class EmptySettings : public ShaderSettings {
public:
    EmptySettings(const std::string& shaderId, const nlohmann::json& document, const std::string& name)
        : ShaderSettings(shaderId, document, name) {}
};

class EmptyShader : public Shader {
public:
    explicit EmptyShader(EmptySettings* settings) : Shader(settings) {}

    int inputCount() override { return 0; }
    std::string shaderFileName() override { return "empty"; }
    void setup() override;
    // Draws the input frame at its own size into the canvas through the program; clears nothing.
    void shade(std::shared_ptr<ofFbo> frame, std::shared_ptr<ofFbo> canvas) override;
};
