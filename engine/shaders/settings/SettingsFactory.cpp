/*
 * Derives the table of settings makers from the kinds' records and searches it by class name.
 */
#include "engine/shaders/settings/SettingsFactory.h"

#include <nlohmann/json.hpp>

#include "engine/shaders/ShaderKind.h"
#include "engine/shaders/settings/ShaderSettings.h"

const std::vector<ShaderSettingsKind>& shaderSettingsKinds() {
    // Built once, on the first call. The makers capture pointers to the records, which must
    // therefore stay alive as long as the table.
    static const std::vector<ShaderSettingsKind> kinds = [] {
        std::vector<ShaderSettingsKind> result;
        for (const ShaderKind* kind : shaderKinds()) {
            // A record without a class name gets no entry, so it cannot be found by the lookup
            // below.
            if (!kind->className) continue;
            result.push_back({kind->settingsClass(), !kind->ownName || kind->takesName,
                              [kind](const std::string& shaderId, const nlohmann::json& document,
                                     const std::string& name) {
                                  return makeSettingsOfKind(*kind, shaderId, document, name);
                              }});
        }
        return result;
    }();
    return kinds;
}

ShaderSettingsMaker findShaderSettingsMaker(std::string_view className) {
    for (const auto& kind : shaderSettingsKinds()) {
        if (kind.className == className) return kind.make;
    }
    // Becomes an empty std::function; test it before calling, since calling an empty one throws.
    return nullptr;
}
