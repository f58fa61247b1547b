#pragma once
// What every control of a parameter shares: the three notifications that keep the controls in
// step with changes made elsewhere (the engine's values read again, a value typed from the
// keyboard, a value stepped with the arrow keys), and the integers made of a parameter's floats.
// Notifications go through ui::NotificationCenter on the main thread; the payload of the two
// edits is the struct below (any other payload counts as none).
#include <cstdint>
#include <optional>
#include <string>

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

// A float bound as an integer bound: truncated toward zero and kept inside 64 bits (in wide
// arithmetic, never by an undefined conversion); none when it is not finite.
std::optional<int64_t> integerBound(float bound);
// A float rounded to the nearest integer, halves away from zero, kept inside 64 bits; none for
// a value that is not a number.
std::optional<int64_t> roundedInteger(double value);
