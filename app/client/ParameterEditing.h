#pragma once
// What every control of a parameter shares, in the inspector and on the stage alike: the three
// notifications that keep the controls in step with changes made elsewhere (the engine's values
// read again, a value typed from the keyboard, a value stepped with the arrow keys), and the rules
// of how a parameter is shown: the control its kind takes, the range its slider spans, the
// integers made of its floats, the texts of its values and the values of its oscillator's waves.
// Notifications go through ui::NotificationCenter on the main thread; the payload of the two
// edits is the struct below (any other payload counts as none).
#include <cstdint>
#include <optional>
#include <string>

#include "app/client/Mirrors.h"

// The inspector's parameter list was just read again; no payload.
inline constexpr const char* ParameterRefreshName = "parameterRefresh";

struct ParameterBeginEdit {
    static constexpr const char* Name = "parameterBeginEdit";
    std::string paramId;
    std::string initialText;  // one character
};

struct ParameterStepAnimated {
    static constexpr const char* Name = "parameterStepAnimated";
    std::string paramId;
    // Exactly one is set.
    std::optional<float> value;
    std::optional<int64_t> intValue;
    std::optional<bool> boolValue;
    bool operator==(const ParameterStepAnimated&) const = default;
};

// The fields of a parameter's record that its controls edit. While an edit of one is on its way,
// the inspector's reads keep the field as the controls wrote it (a read may predate the edit).
enum class ParameterField {
    value,
    intValue,
    boolValue,
    color,
    text,
    oscillatorEnabled,
    oscillatorWaveShape,
    oscillatorFrequency,
    oscillatorMinOutput,
    oscillatorMaxOutput,
    driverShift,
    driverScale,
};
// Copies the one field from one record to the other.
void copyParameterField(ParameterInfo& to, const ParameterInfo& from, ParameterField field);

// A float bound as an integer bound: truncated toward zero and kept inside 64 bits (in wide
// arithmetic, never by an undefined conversion); none when it is not finite.
std::optional<int64_t> integerBound(float bound);
// A float rounded to the nearest integer, halves away from zero, kept inside 64 bits; none for
// a value that is not a number.
std::optional<int64_t> roundedInteger(double value);

// ---- How a parameter is shown

// The control a parameter is edited with, by its type; an integer with options is a menu of them.
enum class ParameterControlKind { none, slider, intSlider, optionPicker, toggle, color, text };
ParameterControlKind parameterControlKind(const ParameterInfo& p);

// The integer bounds of an integer parameter: its float bounds with the fraction dropped; a bound
// that is not finite bounds nothing.
struct IntegerBounds {
    std::optional<int64_t> lower, upper;
    bool canStepDown(int64_t v) const { return !lower || v > *lower; }
    bool canStepUp(int64_t v) const { return !upper || v < *upper; }
};
IntegerBounds integerBounds(const ParameterInfo& p);

// The range a slider spans. A range it cannot span (an end that is not finite, or the upper end not
// above the lower, as a parameter whose minimum equals its maximum) makes a disabled slider over
// 0...1 with its thumb at the start; the value then shows as text only.
struct SliderRange {
    float lower = 0, upper = 1;
    bool usable = false;
    // Where the thumb stands for the value.
    float shown(float value) const { return usable ? value : lower; }
};
SliderRange sliderRange(float lower, float upper);
// A parameter's own slider: over its float bounds, or for an integer over its integer bounds.
SliderRange sliderRange(const ParameterInfo& p);

// "%.2f" and "%lld", as the controls show values.
std::string valueText(float value);
std::string integerText(int64_t value);

// The oscillator's wave in -1..1 at the angle a (radians) and the time t (seconds), for the
// oscillator's frequency and the curve's phase offset, which two shapes read again. A clamped
// shape maps a value that is no number to -1.
double waveValue(WaveShape shape, double a, double t, double frequency, double randOffset);
