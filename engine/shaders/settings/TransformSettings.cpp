/*
 * Adds the transform block's parameters and oscillators to the lists of the settings first, so
 * that applyAndRegister() works with full lists when it receives the document.
 */
#include "engine/shaders/settings/TransformSettings.h"

#include <nlohmann/json.hpp>

TransformSettings::TransformSettings(const std::string& shaderId, const nlohmann::json& document,
                                     const std::string& name)
    : ShaderSettings(shaderId, document, name), transformParameters(shaderId) {
    transformParameters.appendParameters(parameters);
    transformParameters.appendOscillators(oscillators);
    applyAndRegister(document);
}

TransformSettings::~TransformSettings() = default;
