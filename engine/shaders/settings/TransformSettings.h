#pragma once
// Settings of the Transform node (and of the Transform post-effect every node offers): exactly
// the transform block's fourteen parameters and seven oscillators.
#include <string>

#include "engine/shaders/settings/ShaderSettings.h"
#include "engine/shaders/settings/TransformParameters.h"

class TransformSettings : public ShaderSettings {
public:
    // The settings name is the one the factory passes (the display name "Transform").
    TransformSettings(const std::string& shaderId, const nlohmann::json& document, const std::string& name);
    ~TransformSettings() override;

    TransformParameters transformParameters;
};
