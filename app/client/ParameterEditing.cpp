#include "app/client/ParameterEditing.h"

#include <cmath>
#include <limits>

namespace {

// 2^63: the first double past int64_t's range (-2^63 is its least value, exactly).
constexpr double TwoTo63 = 9223372036854775808.0;

int64_t saturated(double whole) {
    if (whole >= TwoTo63) return std::numeric_limits<int64_t>::max();
    if (whole <= -TwoTo63) return std::numeric_limits<int64_t>::min();
    return int64_t(whole);
}

}  // namespace

std::optional<int64_t> integerBound(float bound) {
    if (!std::isfinite(bound)) return std::nullopt;
    return saturated(std::trunc(double(bound)));
}

std::optional<int64_t> roundedInteger(double value) {
    if (std::isnan(value)) return std::nullopt;
    if (std::isinf(value)) return value > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    return saturated(std::round(value));
}
