#pragma once
// Small pieces shared by the shader kinds written as classes: the parameters a kind reads, their
// panel oscillators, the global time and one-pixel stand-in pictures.
#include <cstdint>
#include <initializer_list>
#include <memory>

class ofTexture;
class Parameter;
class ShaderSettings;
class WaveformOscillator;

// The settings' parameter of that name; a stand-in when the settings lack it, so a shade never fails.
std::shared_ptr<Parameter> requiredParameter(ShaderSettings* settings, const char* name);
// The oscillator a catalogue kind made for the parameter; empty for other settings.
std::shared_ptr<WaveformOscillator> tableOscillatorOf(ShaderSettings* settings, const std::shared_ptr<Parameter>& p);
// The "Time" value of the global time parameters.
float globalTimeValue();
// A 1x1 picture of one colour (components 0..255), made on first use with the engine's context
// current and kept for the process.
const ofTexture& onePixelTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
// Clears the current target to opaque black and then to transparent black.
void clearOpaqueThenTransparent();
// The panel's slider, with its oscillator, for each parameter in turn.
void parameterSliders(ShaderSettings* settings, std::initializer_list<std::shared_ptr<Parameter>> parameters);
