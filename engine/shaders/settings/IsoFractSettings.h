#pragma once
// Settings of the Isofractal generator. Settings name "Isofractal"; the parameter names are lower
// case, and "delta" is made first but listed (with its oscillator) last.
#include <memory>
#include <string>

#include "engine/shaders/settings/ShaderSettings.h"

class IsoFractSettings : public ShaderSettings {
public:
    IsoFractSettings(const std::string& shaderId, const nlohmann::json& document);
    ~IsoFractSettings() override;

    std::shared_ptr<Parameter> delta;  // "delta", 1 in 0.1..2
    std::shared_ptr<WaveformOscillator> deltaOscillator;
    std::shared_ptr<Parameter> alpha;  // "alpha", 1 in 0..5
    std::shared_ptr<WaveformOscillator> alphaOscillator;
    std::shared_ptr<Parameter> beta;  // "beta", 2 in -2..2
    std::shared_ptr<WaveformOscillator> betaOscillator;
    std::shared_ptr<Parameter> gamma;  // "gamma", -2 in -2..2
    std::shared_ptr<WaveformOscillator> gammaOscillator;
};
