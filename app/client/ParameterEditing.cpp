/*
 * Works out how a parameter is shown and turns its numbers into ones its controls can use: the
 * kind of control, the slider's span, the integers made of floats, the texts and the oscillator's
 * curve. Nothing here keeps state; each result depends on the arguments alone. The kind is settled
 * first, by parameterControlKind(), and sliderRange() goes by it to span either the float bounds
 * or the integer ones. Integers made of floats all pass through saturated(), after the callers
 * have ruled out NaN.
 */
#include "app/client/ParameterEditing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <numbers>

namespace {

// 2^63: the first double past int64_t's range (-2^63 is its least value, exactly).
constexpr double TwoTo63 = 9223372036854775808.0;

// The range is tested before the cast, because converting a double outside int64_t's range is
// undefined. A NaN passes both tests, so the caller must rule it out.
int64_t saturated(double whole) {
    if (whole >= TwoTo63) return std::numeric_limits<int64_t>::max();
    if (whole <= -TwoTo63) return std::numeric_limits<int64_t>::min();
    return int64_t(whole);
}

}  // namespace

namespace {

template <auto Member>
void copyMember(ParameterInfo& to, const ParameterInfo& from) {
    to.*Member = from.*Member;
}

// By ParameterField.
constexpr void (*FieldCopies[])(ParameterInfo&, const ParameterInfo&) = {
    copyMember<&ParameterInfo::value>,      copyMember<&ParameterInfo::intValue>,
    copyMember<&ParameterInfo::boolValue>,  copyMember<&ParameterInfo::color>,
    copyMember<&ParameterInfo::stringValue>, copyMember<&ParameterInfo::oscillatorEnabled>,
    copyMember<&ParameterInfo::oscillatorWaveShape>, copyMember<&ParameterInfo::oscillatorFrequency>,
    copyMember<&ParameterInfo::oscillatorMinOutput>, copyMember<&ParameterInfo::oscillatorMaxOutput>,
    copyMember<&ParameterInfo::driverShift>, copyMember<&ParameterInfo::driverScale>,
};
// Only the count is checked. The entries must also stand in ParameterField's order: two swapped
// ones would compile and copy the wrong member.
static_assert(std::size(FieldCopies) == size_t(ParameterField::driverScale) + 1, "one copy per field");

}  // namespace

void copyParameterField(ParameterInfo& to, const ParameterInfo& from, ParameterField field) {
    FieldCopies[size_t(field)](to, from);
}

std::optional<int64_t> integerBound(float bound) {
    if (!std::isfinite(bound)) return std::nullopt;
    return saturated(std::trunc(double(bound)));
}

std::optional<int64_t> roundedInteger(double value) {
    if (std::isnan(value)) return std::nullopt;
    // An infinite value goes to the end of the range it points at, whereas an infinite bound means
    // no bound.
    if (std::isinf(value)) return value > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return saturated(std::round(value));
}

ParameterControlKind parameterControlKind(const ParameterInfo& p) {
    using Type = ParameterInfo::ParameterType;
    switch (p.parameterType) {
        case Type::standard: return ParameterControlKind::slider;
        case Type::int_: return p.options.empty() ? ParameterControlKind::intSlider : ParameterControlKind::optionPicker;
        case Type::bool_: return ParameterControlKind::toggle;
        case Type::color: return ParameterControlKind::color;
        case Type::text: return ParameterControlKind::text;
        case Type::hidden: return ParameterControlKind::none;
    }
    return ParameterControlKind::none;
}

IntegerBounds integerBounds(const ParameterInfo& p) { return {integerBound(p.minValue), integerBound(p.maxValue)}; }

SliderRange sliderRange(float lower, float upper) {
    if (std::isfinite(lower) && std::isfinite(upper) && upper > lower) return {lower, upper, true};
    return {};
}

SliderRange sliderRange(const ParameterInfo& p) {
    if (parameterControlKind(p) != ParameterControlKind::intSlider) return sliderRange(p.minValue, p.maxValue);
    const IntegerBounds bounds = integerBounds(p);
    // Compared after truncation: bounds of 0.2 and 0.8 both become 0, so an integer slider over
    // them is disabled.
    if (bounds.lower && bounds.upper && *bounds.lower < *bounds.upper)
        return {float(*bounds.lower), float(*bounds.upper), true};
    return {};
}

std::string valueText(float value) {
    // The longest float has 39 digits before the point; with sign, point, decimals and terminator
    // that is 44 characters.
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", double(value));
    return text;
}

std::string integerText(int64_t value) { return std::to_string(value); }

double waveValue(WaveShape shape, double a, double t, double frequency, double randOffset) {
    const double s = std::sin(a);
    double turns = a / (2 * std::numbers::pi);
    double f = turns - std::trunc(turns);
    // trunc() goes toward zero, so a negative angle leaves a negative fraction: -0.25 turns
    // becomes 0.75.
    if (f < 0) f += 1;
    const auto clampUnit = [](double v) { return !(v >= -1) ? -1.0 : std::min(1.0, v); };
    switch (shape) {
        case WaveShape::sine: return s;
        case WaveShape::square: return s >= 0 ? 1 : -1;
        case WaveShape::sawtooth: return 2 * f - 1;
        // Starts at its top: f = 0 gives 1, 0.25 gives 0 and 0.5 gives -1.
        case WaveShape::triangle: return 2 * std::fabs(2 * f - 1) - 1;
        case WaveShape::pulseTrain: return f < 0.1 ? 1 : -1;
        case WaveShape::exponentialSine: return clampUnit((s * std::exp(s) - 1.175) / 1.55);
        // 1.75 is the sum of the three weights, which keeps the result within -1..1.
        case WaveShape::harmonicStack: return (s + 0.5 * std::sin(2 * a) + 0.25 * std::sin(3 * a)) / 1.75;
        case WaveShape::rectifiedSine: return 2 * std::fabs(s) - 1;
        case WaveShape::noiseModulatedSine:
            return std::sin(a + 5 * (0.5 * std::sin(0.73 * t) + 0.3 * std::sin(1.31 * t)));
        // Steps of an eighth, stretched by 8/7: s = 0.9 floors to 7 and gives 1, while s = 1
        // floors to 8 and needs the clamp.
        case WaveShape::bitcrushedSine: return clampUnit(std::floor(8 * s) * 0.125 * 1.1428571428571428);
        case WaveShape::moireOscillation: return 0.5 * s + 0.5 * std::sin(1.05 * frequency * t + randOffset);
    }
    return s;
}
