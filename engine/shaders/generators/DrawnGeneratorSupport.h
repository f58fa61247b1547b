#pragma once
// What the generators that draw on the processor share: counts read safely from parameters, colours
// for the kit, and the random buttons of their panels.
#include <array>
#include <memory>
#include <vector>

#include "platform/kit/ofColor.h"

class Oscillator;
class Parameter;

// The count a parameter holds: its value no greater than its maximum, truncated toward zero; NaN
// gives the minimum. Values below the minimum stay as they are (a count of 0 or less draws
// nothing), so a huge or broken value from a document or the bridge cannot stall the engine.
int countFrom(const Parameter& parameter);

// A 0..1 colour as the kit's 8-bit colour: each channel times 255, truncated.
ofColor byteColor(const std::array<float, 4>& rgba);

// Gives a colour parameter a random opaque colour (red, green, blue each random in 0..1).
void setRandomColor(Parameter& parameter);

// The "Randomize Oscillators" button: each oscillator, in list order, is left alone with even odds;
// otherwise a waveform oscillator is switched on at a random frequency in half its range, and any
// other oscillator is switched off.
void randomizeOscillators(const std::vector<std::shared_ptr<Oscillator>>& oscillators);
