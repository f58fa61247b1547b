/*
 * Converts parameter values to bounded counts and 8-bit colours, and writes random colours and
 * oscillator settings into the objects passed in, keeping no state of its own.
 */
#include "engine/shaders/generators/DrawnGeneratorSupport.h"

#include <algorithm>
#include <cmath>

#include "engine/model/Oscillator.h"
#include "engine/model/Parameter.h"
#include "platform/kit/ofUtils.h"

// For a range of 1 to 100, 7.9 gives 7, a billion gives 100 and -50 gives -1.
int countFrom(const Parameter& parameter) {
    const float value = parameter.value.load();
    // Tested first because std::clamp lets NaN through and converting NaN to int is undefined.
    if (std::isnan(value)) return static_cast<int>(parameter.min);
    // The lower bound only keeps the conversion defined; counts below 1 draw nothing anyway.
    return static_cast<int>(std::clamp(value, std::min(parameter.min, -1.0f), parameter.max));
}

ofColor byteColor(const std::array<float, 4>& rgba) {
    return ofColor(rgba[0] * 255.0f, rgba[1] * 255.0f, rgba[2] * 255.0f, rgba[3] * 255.0f);
}

void setRandomColor(Parameter& parameter) {
    const float red = ofRandom(0.0f, 1.0f);
    const float green = ofRandom(0.0f, 1.0f);
    const float blue = ofRandom(0.0f, 1.0f);
    parameter.setColor({red, green, blue, 1.0f});
}

void randomizeOscillators(const std::vector<std::shared_ptr<Oscillator>>& oscillators) {
    for (const auto& oscillator : oscillators) {
        // A null entry is skipped before the random draw, so it uses up no random number.
        if (!oscillator || ofRandom(0.0f, 1.0f) >= 0.5f) continue;
        if (auto waveform = std::dynamic_pointer_cast<WaveformOscillator>(oscillator)) {
            waveform->enabled->setValue(1.0f);
            const auto& frequency = waveform->frequency;
            // Both ends are halved: a range of 2 to 10 draws from 1 to 5.
            frequency->setValue(ofRandom(frequency->min * 0.5f, frequency->max * 0.5f));
        } else {
            oscillator->enabled->setValue(0.0f);
        }
    }
}
