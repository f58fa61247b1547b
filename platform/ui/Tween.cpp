#include "platform/ui/Tween.h"

#include <algorithm>

namespace ui {

double curveProgress(Curve curve, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
    case Curve::linear:
        return t;
    case Curve::easeOut:
        return 1.0 - (1.0 - t) * (1.0 - t) * (1.0 - t);
    case Curve::easeInOut:
        return t < 0.5 ? 4.0 * t * t * t : 1.0 - std::pow(-2.0 * t + 2.0, 3.0) / 2.0;
    case Curve::spring: {
        // An under-damped spring (damping ratio 0.825) scaled so that it has settled at t = 1.
        if (t >= 1.0) return 1.0;
        constexpr double zeta = 0.825;
        constexpr double omega = 7.0;  // natural frequency over the whole duration
        const double damped = omega * std::sqrt(1.0 - zeta * zeta);
        const double decay = std::exp(-zeta * omega * t);
        return 1.0 - decay * (std::cos(damped * t) + zeta * omega / damped * std::sin(damped * t));
    }
    }
    return t;
}

}  // namespace ui
