#pragma once
// One lookup for every settings kind, read from the kinds' records: a kind's class name (as
// "AuroraSettings") gives a maker that constructs it from (shaderId, document, name). The name is
// the settings name for kinds that take one from the factory (the shader type's display name);
// kinds that name themselves ignore it.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class ShaderSettings;

using ShaderSettingsMaker = std::function<std::unique_ptr<ShaderSettings>(
    const std::string& shaderId, const nlohmann::json& document, const std::string& name)>;

struct ShaderSettingsKind {
    std::string className;  // "AuroraSettings"
    bool takesName;         // the constructor has a name argument (the factory passes the display name)
    ShaderSettingsMaker make;
};

// Every settings kind, by kind number.
const std::vector<ShaderSettingsKind>& shaderSettingsKinds();
// The maker of a class name; empty for a name that is no settings kind.
ShaderSettingsMaker findShaderSettingsMaker(std::string_view className);
