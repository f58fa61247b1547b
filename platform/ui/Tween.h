#pragma once
// Tweens: values that move to a new target over time on the UI clock, along a curve.
//
//   Animated<float> opacity{1.f};
//   opacity.animateTo(0.75f, Animation::easeOut(0.1));   // in an event
//   float now = opacity.value();                          // while drawing
//
// An animation that changes target midway starts from the value shown at that moment. A value on
// its way asks for the frames that show it moving.
#include <cmath>

#include "platform/ui/FrameRequests.h"
#include "platform/ui/MainQueue.h"

namespace ui {

enum class Curve { linear, easeOut, easeInOut, spring };

struct Animation {
    Curve curve = Curve::easeOut;
    double duration = 0.0;  // seconds; for a spring, the time it takes to settle
    bool repeatForever = false;
    bool autoreverses = true;  // with repeatForever: back and forth rather than restarting

    static Animation linear(double seconds) { return {Curve::linear, seconds}; }
    static Animation easeOut(double seconds) { return {Curve::easeOut, seconds}; }
    static Animation easeInOut(double seconds) { return {Curve::easeInOut, seconds}; }
    // A damped spring that settles in about `response` × 1.5 seconds.
    static Animation spring(double response = 0.55) { return {Curve::spring, response * 1.5}; }
    Animation repeatingForever(bool autoreverse = true) const {
        Animation a = *this;
        a.repeatForever = true;
        a.autoreverses = autoreverse;
        return a;
    }
};

// The curve's progress 0..1 at the fraction t (0..1) of its duration (a spring may overshoot 1).
double curveProgress(Curve curve, double t);

struct TweenColor {
    double r = 0, g = 0, b = 0, a = 0;
    bool operator==(const TweenColor&) const = default;
};

inline float mix(float a, float b, double p) { return float(a + (b - a) * p); }
inline double mix(double a, double b, double p) { return a + (b - a) * p; }
inline TweenColor mix(const TweenColor& a, const TweenColor& b, double p) {
    return {mix(a.r, b.r, p), mix(a.g, b.g, p), mix(a.b, b.b, p), mix(a.a, b.a, p)};
}

template <class T>
class Animated {
public:
    Animated() = default;
    explicit Animated(T value) : from_(value), to_(value) {}

    // Moves to the target along the animation from the value shown now. A target equal to the
    // current one starts nothing.
    void animateTo(const T& target, const Animation& animation) {
        if (target == to_ && !animation.repeatForever) return;
        from_ = value();
        to_ = target;
        animation_ = animation;
        start_ = UiClock::now();
        running_ = animation.duration > 0;
        if (!running_) from_ = to_;
        requestFrame();
    }
    void set(const T& value) {
        from_ = to_ = value;
        running_ = false;
    }
    // Read while drawing, a value still on its way asks for the next frame.
    T value() const {
        if (!running_) return to_;
        const double elapsed = UiClock::now() - start_;
        double t = animation_.duration > 0 ? elapsed / animation_.duration : 1.0;
        if (animation_.repeatForever) {
            const double cycle = std::floor(t);
            t -= cycle;
            if (animation_.autoreverses && (long long)cycle % 2 == 1) t = 1.0 - t;
        } else if (t >= 1.0) {
            return to_;
        }
        requestFrame();
        return mix(from_, to_, curveProgress(animation_.curve, t));
    }
    const T& target() const { return to_; }
    bool isAnimating() const {
        return running_ && (animation_.repeatForever || UiClock::now() - start_ < animation_.duration);
    }

private:
    T from_{};
    T to_{};
    Animation animation_{};
    double start_ = 0;
    bool running_ = false;
};

}  // namespace ui
