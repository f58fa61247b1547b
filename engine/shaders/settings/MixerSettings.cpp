/*
 * Builds the settings of two mixers whose parameter count follows the number of inputs. Each
 * constructor makes its parameters, fills the base's lists and applies the document last, so that
 * the parameters made in the loop are listed by then.
 */
#include "engine/shaders/settings/MixerSettings.h"

#include <nlohmann/json.hpp>

#include "engine/model/Constants.h"

BlendSettings::BlendSettings(const std::string& shaderId, const nlohmann::json& document)
    : ShaderSettings(shaderId, document, "Blend") {
    mode = makeParameter("Mode", 4, 0, 13, ParameterType::int_);
    swapInputs = makeParameter("Swap Inputs", 0, 0, 1, ParameterType::bool_);
    mainInputStrength = makeParameter("Main Input Strength", 1, 0, 1);
    mainInputStrengthOscillator = makeOscillator(mainInputStrength);
    mode->setOptions(std::vector<std::string>(BlendModeNames.begin(), BlendModeNames.end()));
    mode->expanded = true;

    parameters = {mode, swapInputs, mainInputStrength};
    oscillators = {mainInputStrengthOscillator};
    // The main input has its own strength above, so numbering starts at 2; "Input n Strength" sits
    // at index n - 2 of both vectors, for example input 9 at index 7.
    for (int n = 2; n <= 9; ++n) {
        auto strength = makeParameter("Input " + std::to_string(n) + " Strength", 1, 0, 1);
        auto oscillator = makeOscillator(strength);
        inputStrengths.push_back(strength);
        inputStrengthOscillators.push_back(oscillator);
        parameters.push_back(strength);
        oscillators.push_back(oscillator);
    }
    applyAndRegister(document);
}

BlendSettings::~BlendSettings() = default;

MultiMixSettings::MultiMixSettings(const std::string& shaderId, const nlohmann::json& document)
    : ShaderSettings(shaderId, document, "MultiMix") {
    for (int slot = 0; slot < SlotCount; ++slot) {
        mixes.push_back(makeParameter("Mix " + std::to_string(slot + 1), 0, 0, 1));
        // The map shares the Parameter object with `mixes`, so an edit through either is seen by
        // both.
        mixParameters[slot] = mixes.back();
    }
    parameters = mixes;
    applyAndRegister(document);
}

MultiMixSettings::~MultiMixSettings() = default;
