#pragma once
// Settings of the two mixers whose parameters are made in a loop: Blend (a blend mode, an input
// swap and one strength per input) and Multi-Mix (one mix amount per input slot).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/shaders/settings/ShaderSettings.h"

class BlendSettings : public ShaderSettings {
public:
    // Settings name "Blend". Lists "Mode", "Swap Inputs", "Main Input Strength", then
    // "Input 2 Strength" to "Input 9 Strength"; every strength has an oscillator.
    BlendSettings(const std::string& shaderId, const nlohmann::json& document);
    ~BlendSettings() override;

    std::shared_ptr<Parameter> mode;        // "Mode", int 0..13 over the blend-mode names; starts at "Lighten"
    std::shared_ptr<Parameter> swapInputs;  // "Swap Inputs", bool
    std::shared_ptr<Parameter> mainInputStrength;  // "Main Input Strength"
    std::shared_ptr<WaveformOscillator> mainInputStrengthOscillator;
    std::vector<std::shared_ptr<Parameter>> inputStrengths;  // "Input 2 Strength" .. "Input 9 Strength"
    std::vector<std::shared_ptr<WaveformOscillator>> inputStrengthOscillators;  // same order
};

class MultiMixSettings : public ShaderSettings {
public:
    // Settings name "MultiMix". Lists "Mix 1" to "Mix 10"; no oscillators.
    MultiMixSettings(const std::string& shaderId, const nlohmann::json& document);
    ~MultiMixSettings() override;

    static constexpr int SlotCount = 10;
    std::vector<std::shared_ptr<Parameter>> mixes;  // "Mix 1" .. "Mix 10"
    // Input slot 0..9 -> its mix parameter ("Mix 1" .. "Mix 10").
    std::map<int, std::shared_ptr<Parameter>> mixParameters;
};
