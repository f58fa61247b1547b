/*
 * Gives the node four animated parameters, lists them with their oscillators and then loads the
 * saved document into them.
 */
#include "engine/shaders/settings/IsoFractSettings.h"

#include <nlohmann/json.hpp>

IsoFractSettings::IsoFractSettings(const std::string& shaderId, const nlohmann::json& document)
    : ShaderSettings(shaderId, document, "Isofractal") {
    delta = makeParameter("delta", 1, 0.1f, 2);
    deltaOscillator = makeOscillator(delta);
    alpha = makeParameter("alpha", 1, 0, 5);
    alphaOscillator = makeOscillator(alpha);
    beta = makeParameter("beta", 2, -2, 2);
    betaOscillator = makeOscillator(beta);
    gamma = makeParameter("gamma", -2, -2, 2);
    gammaOscillator = makeOscillator(gamma);

    // Both lists must be filled before applyAndRegister, which looks document entries up among the
    // listed parameters.
    parameters = {alpha, beta, gamma, delta};
    oscillators = {alphaOscillator, betaOscillator, gammaOscillator, deltaOscillator};
    applyAndRegister(document);
}

IsoFractSettings::~IsoFractSettings() = default;
