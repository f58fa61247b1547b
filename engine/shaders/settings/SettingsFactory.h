#pragma once
// One lookup for every settings kind, for the shader factories: a kind's class name (as
// "AuroraSettings") gives a maker that constructs it from (shaderId, document, name). The name is
// the settings name for kinds that take one from the factory (the shader type's display name);
// kinds that name themselves ignore it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class ShaderSettings;

using ShaderSettingsMaker = std::unique_ptr<ShaderSettings> (*)(const std::string& shaderId,
                                                              const nlohmann::json& document,
                                                              const std::string& name);

struct ShaderSettingsKind {
    std::string_view className;  // "AuroraSettings"
    bool takesName;              // the constructor has a name argument (the factory passes the display name)
    ShaderSettingsMaker make;
};

// Every settings kind.
const std::vector<ShaderSettingsKind>& shaderSettingsKinds();
// The maker of a class name; nullptr for a name that is no settings kind.
ShaderSettingsMaker findShaderSettingsMaker(std::string_view className);
