#pragma once
// The settings of the kinds whose parameters their record lists (ShaderKind.h): one class,
// CatalogueSettings, made from the record. It makes the parameters in the record's order (with a
// WaveformOscillator for each animated one), fills `parameters` and `oscillators` and applies and
// registers as the record's steps say. A kind written as classes may derive its own settings
// class from it to keep its parameters as members (each from tableParameter).
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/shaders/ShaderKind.h"
#include "engine/shaders/settings/ShaderSettings.h"

class CatalogueSettings : public ShaderSettings {
public:
    // `name` is the settings name unless the record names its settings itself.
    CatalogueSettings(const ShaderKind& kind, const std::string& shaderId, const nlohmann::json& document,
                      const std::string& name);
    ~CatalogueSettings() override;

    // A parameter the kind made, listed or not, by its exact name; throws std::out_of_range for a
    // name the kind does not have.
    const std::shared_ptr<Parameter>& tableParameter(const std::string& parameterName) const;
    // The oscillator made for that parameter; empty when it has none.
    std::shared_ptr<WaveformOscillator> tableOscillator(const std::string& parameterName) const;
    // Every parameter the kind made, in the order it made them.
    const std::vector<std::shared_ptr<Parameter>>& madeParameters() const { return made; }

    const ShaderKind& kind;
    // The names of the shader texture library's pictures, for kinds that choose one; filled by the
    // kind's shader.
    std::vector<std::string> textureNames;

private:
    std::vector<std::shared_ptr<Parameter>> made;
    std::vector<std::shared_ptr<WaveformOscillator>> madeOscillators;  // by index of `made`; empty when none
};
