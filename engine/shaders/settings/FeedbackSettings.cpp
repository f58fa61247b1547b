/*
 * Builds the settings of the feedback effect: its parameters with their starting values and
 * ranges, the oscillators attached to some of them, and the lists the base class works with.
 * Construction goes from parameters to oscillators to lists, and the saved document is applied
 * last, when there is something to receive its values. A later deserialize reads a document into
 * the same objects and registers them again.
 */
#include "engine/shaders/settings/FeedbackSettings.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "engine/model/Constants.h"

FeedbackSettings::FeedbackSettings(const std::string& shaderId, const nlohmann::json& document,
                                   const std::string& name)
    : ShaderSettings(shaderId, document, name) {
    using T = ParameterType;
    // The numbers are the starting value, the minimum and the maximum. On/off switches use the
    // range 0 to 1.
    lumaKeyEnabled = makeParameter("Luma Key Enabled", 0, 0, 1, T::bool_);
    mainTakesPriority = makeParameter("Main Takes Priority", 0, 0, 1, T::bool_);
    blendMode = makeParameter("Blend Mode", 0, 0, 15, T::int_);
    scale = makeParameter("Scale", 1, 0, 2);
    // An oscillator is made from its parameter, so each parameter must be created before its own
    // oscillator.
    scaleOscillator = makeOscillator(scale);
    feedbackX = makeParameter("X", 0, -1, 1);
    feedbackXOscillator = makeOscillator(feedbackX);
    feedbackY = makeParameter("Y", 0, -1, 1);
    feedbackYOscillator = makeOscillator(feedbackY);
    positionDropdown = makeParameter("Position Dropdown", 0, 0, 1);
    mainAlpha = makeParameter("Main Alpha", 1, 0, 1);
    mainAlphaOscillator = makeOscillator(mainAlpha);
    feedbackAlpha = makeParameter("Feedback Alpha", 0.5f, 0, 1);
    feedbackAlphaOscillator = makeOscillator(feedbackAlpha);
    feedbackMix = makeParameter("Feedback Mix", 0.6f, 0, 1);
    feedbackMixOscillator = makeOscillator(feedbackMix);
    delayAmount = makeParameter("Delay Amount", 20, 0, 28);
    delayAmountOscillator = makeOscillator(delayAmount);
    keyValue = makeParameter("Key Value", 0.5f, 0, 1);
    keyValueOscillator = makeOscillator(keyValue);
    keyThreshold = makeParameter("Key Threshold", 0.5f, 0, 1);
    keyThresholdOscillator = makeOscillator(keyThreshold);
    rotation = makeParameter("Rotation", 0, -1.5707964f, 1.5707964f);
    rotationOscillator = makeOscillator(rotation);
    source = makeParameter("Source", 1, 0, 3, T::int_);
    allowAuxillary = makeParameter("Allow Auxillary", 0, 0, 1, T::bool_);

    blendMode->setOptions(std::vector<std::string>(BlendModeNames.begin(), BlendModeNames.end()));
    // Labels stand in value order, counted from 0, so the starting value 1 means "Feedback". A new
    // label also needs the maximum of 3 raised.
    source->setOptions({"Origin Source", "Feedback", "Final Node", "Original"});

    // These lists have their own order, which differs from the order of creation above. A new
    // parameter or oscillator must be added here as well as created.
    parameters = {allowAuxillary, mainAlpha, feedbackMix, feedbackAlpha, keyValue,
                  keyThreshold,   delayAmount, lumaKeyEnabled, feedbackX, feedbackY,
                  scale,          source,    blendMode,   mainTakesPriority, rotation};
    oscillators = {mainAlphaOscillator, feedbackMixOscillator, feedbackAlphaOscillator, keyValueOscillator,
                   keyThresholdOscillator, delayAmountOscillator, feedbackXOscillator, feedbackYOscillator,
                   scaleOscillator, rotationOscillator};

    // The slot is this kind's deserialize, which already registers; registering once more only
    // replaces the same entries.
    applyAndRegister(document);
}

FeedbackSettings::~FeedbackSettings() = default;

// The base class reads the document first, and registration follows on the parameters it has just
// updated.
void FeedbackSettings::deserialize(const nlohmann::json& document) {
    ShaderSettings::deserialize(document);
    registerParameters();
}
