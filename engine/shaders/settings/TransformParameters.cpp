/*
 * Creates the transform block's parameters with their defaults and hands them to an owner's lists.
 * Parameters and oscillators are shared pointers, so after the append calls the owner's lists and
 * this block refer to the same objects. The owner appends first and applies its document
 * afterwards, so that the entries find their parameters.
 */
#include "engine/shaders/settings/TransformParameters.h"

#include "engine/model/Constants.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofShader.h"

namespace {

std::shared_ptr<Parameter> make(const char* name, float value, float min, float max,
                                ParameterType type = ParameterType::standard) {
    return std::make_shared<Parameter>(name, value, min, max, type);
}

}  // namespace

// Members are initialised in the order the class declares them, so the parameters must stay
// declared above the oscillators that take them; otherwise an oscillator would receive a null
// target. The default crop of 0 to 1 on both axes is exactly what apply tests for as uncropped.
TransformParameters::TransformParameters(const std::string& ownerId)
    : minX(make("Min X", 0, 0, 1)),
      maxX(make("Max X", 1, 0, 1)),
      minY(make("Min Y", 0, 0, 1)),
      maxY(make("Max Y", 1, 0, 1)),
      x(make("X", 0, -1, 1)),
      y(make("Y", 0, -1, 1)),
      scale(make("Scale", 1, 0, 5)),
      scaleFromCenter(make("Scale From Center", 0, 0, 1, ParameterType::bool_)),
      mode(make("Mode", 0, 0, 1, ParameterType::int_)),
      center(make("Center", 0, 0, 1, ParameterType::bool_)),
      verticalFlip(make("Vertical Flip", 0, 0, 1, ParameterType::bool_)),
      horizontalFlip(make("Horizontal Flip", 0, 0, 1, ParameterType::bool_)),
      backgroundEnabled(make("Background Enabled", 0, 0, 1, ParameterType::bool_)),
      backgroundColor(make("Background Color", 0, 0, 1, ParameterType::color)),
      minXOscillator(std::make_shared<WaveformOscillator>(minX)),
      maxXOscillator(std::make_shared<WaveformOscillator>(maxX)),
      minYOscillator(std::make_shared<WaveformOscillator>(minY)),
      maxYOscillator(std::make_shared<WaveformOscillator>(maxY)),
      xOscillator(std::make_shared<WaveformOscillator>(x)),
      yOscillator(std::make_shared<WaveformOscillator>(y)),
      scaleOscillator(std::make_shared<WaveformOscillator>(scale)),
      ownerId(ownerId) {
    backgroundColor->setColor({0.0f, 0.0f, 0.0f, 1.0f});
    mode->setOptions({PlacementModeNames.begin(), PlacementModeNames.end()});
}

// Defined here, where ofShader is a complete type, because the header only forward-declares it and
// the unique_ptr members need the full type to delete it.
TransformParameters::~TransformParameters() = default;

// Inserts at the end, so entries the owner has already listed keep their places.
void TransformParameters::appendParameters(std::vector<std::shared_ptr<Parameter>>& list) const {
    list.insert(list.end(), {minX, maxX, minY, maxY, scale, scaleFromCenter, x, y, mode, center, verticalFlip,
                             horizontalFlip, backgroundEnabled, backgroundColor});
}

// Only the crop, position and scale parameters are animated; the switches, the mode and the colour
// have no oscillator. Here "Scale" comes after "X" and "Y", unlike in the parameter list.
void TransformParameters::appendOscillators(std::vector<std::shared_ptr<Oscillator>>& list) const {
    list.insert(list.end(), {minXOscillator, maxXOscillator, minYOscillator, maxYOscillator, xOscillator,
                             yOscillator, scaleOscillator});
}
