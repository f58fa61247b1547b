#pragma once
// A kind's settings as the factory makes them from its record, for the tests that build settings
// on their own: KindSettings aurora(165, "node", document), then aurora["Speed"] and
// aurora.oscillator("Speed").
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/shaders/ShaderKind.h"
#include "engine/shaders/settings/SettingsCatalogue.h"

struct KindSettings : CatalogueSettings {
    // `name` is what the factory would pass; empty: the record's name for its settings.
    KindSettings(ShaderType type, const std::string& shaderId, const nlohmann::json& document,
                 const std::string& name = {})
        : CatalogueSettings(*findShaderKind(type), shaderId, document,
                            name.empty() ? findShaderKind(type)->settingsName() : name) {}

    const std::shared_ptr<Parameter>& operator[](const std::string& parameterName) const {
        return tableParameter(parameterName);
    }
    std::shared_ptr<WaveformOscillator> oscillator(const std::string& parameterName) const {
        return tableOscillator(parameterName);
    }
};

// A kind's own settings class, made as the factory makes it.
template <class Settings>
std::unique_ptr<Settings> makeKindSettings(ShaderType type, const std::string& shaderId, const nlohmann::json& document) {
    const ShaderKind& kind = *findShaderKind(type);
    return std::make_unique<Settings>(kind, shaderId, document, kind.settingsName());
}
