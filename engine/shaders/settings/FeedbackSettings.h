#pragma once
// Settings of the Feedback node, which mixes its input with its own earlier output frames.
// Unlike the other kinds, every application of a document also registers the node's listed
// parameters and oscillators again, so an oscillator that a document switches on becomes active
// at once, whoever applies the document.
#include <memory>
#include <string>

#include "engine/shaders/settings/ShaderSettings.h"

class FeedbackSettings : public ShaderSettings {
public:
    // The settings name is the one the factory passes (the display name "Feedback").
    FeedbackSettings(const std::string& shaderId, const nlohmann::json& document, const std::string& name);
    ~FeedbackSettings() override;

    // ShaderSettings::deserialize, then registerParameters.
    void deserialize(const nlohmann::json& document) override;

    std::shared_ptr<Parameter> lumaKeyEnabled;     // "Luma Key Enabled", bool
    std::shared_ptr<Parameter> mainTakesPriority;  // "Main Takes Priority", bool
    std::shared_ptr<Parameter> blendMode;          // "Blend Mode", int 0..15, the fourteen blend-mode names
    std::shared_ptr<Parameter> scale;              // "Scale"
    std::shared_ptr<WaveformOscillator> scaleOscillator;
    // "X" and "Y": named apart from the base's canvas position `x` and `y`.
    std::shared_ptr<Parameter> feedbackX;  // "X"
    std::shared_ptr<WaveformOscillator> feedbackXOscillator;
    std::shared_ptr<Parameter> feedbackY;  // "Y", used negated by the shader
    std::shared_ptr<WaveformOscillator> feedbackYOscillator;
    // "Position Dropdown": made but not listed; only the open state of a panel section, never read.
    std::shared_ptr<Parameter> positionDropdown;
    std::shared_ptr<Parameter> mainAlpha;  // "Main Alpha"
    std::shared_ptr<WaveformOscillator> mainAlphaOscillator;
    std::shared_ptr<Parameter> feedbackAlpha;  // "Feedback Alpha", the shader uses 0.95 + 0.05 * value
    std::shared_ptr<WaveformOscillator> feedbackAlphaOscillator;
    std::shared_ptr<Parameter> feedbackMix;  // "Feedback Mix"
    std::shared_ptr<WaveformOscillator> feedbackMixOscillator;
    std::shared_ptr<Parameter> delayAmount;  // "Delay Amount", 0..28 frames back from the newest
    std::shared_ptr<WaveformOscillator> delayAmountOscillator;
    std::shared_ptr<Parameter> keyValue;  // "Key Value"
    std::shared_ptr<WaveformOscillator> keyValueOscillator;
    std::shared_ptr<Parameter> keyThreshold;  // "Key Threshold"
    std::shared_ptr<WaveformOscillator> keyThresholdOscillator;
    std::shared_ptr<Parameter> rotation;  // "Rotation", -pi/2..pi/2
    std::shared_ptr<WaveformOscillator> rotationOscillator;
    std::shared_ptr<Parameter> source;          // "Source", int 0..3: which frame the loop takes
    std::shared_ptr<Parameter> allowAuxillary;  // "Allow Auxillary", bool: the node offers an auxiliary output
};
