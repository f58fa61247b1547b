/*
 * Turns time into parameter values and records values for plots. A waveform tick makes an angle
 * from frequency, time and phase, sends it through a table of shape functions, scales the result
 * to the output range, holds it within the target's bounds, and stores it in the target and the
 * history. The two recording kinds only read their source, and drop their whole record once it is
 * full. JSON is matched by parameter name in the base class, with the wave shape handled apart.
 */
#include "engine/model/Oscillator.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/model/Identifiers.h"
#include "platform/kit/ofUtils.h"

namespace {

constexpr double TwoPi = 6.283185307179586476925286766559;

struct ShapeInput {
    double a;  // angle: frequency * t + phase
    double h;  // fractional turn, with the sign of a
    float t;
    float frequency;
    float phase;
};

using ShapeFunction = double (*)(const ShapeInput&);

// Indexed by WaveShape.
constexpr std::array<ShapeFunction, WaveShapeCount> Shapes = {
    [](const ShapeInput& in) { return std::sin(in.a); },
    [](const ShapeInput& in) { return std::sin(in.a) >= 0.0 ? 1.0 : -1.0; },
    [](const ShapeInput& in) { return 2.0 * in.h - 1.0; },
    [](const ShapeInput& in) { return 2.0 * std::fabs(2.0 * in.h - 1.0) - 1.0; },
    [](const ShapeInput& in) { return in.h < 0.1 ? 1.0 : -1.0; },
    [](const ShapeInput& in) { return std::exp(std::sin(in.a)) * std::sin(in.a); },
    [](const ShapeInput& in) {
        // The weights add up to 1.75, so the division keeps the sum within -1..1.
        return (std::sin(in.a) + 0.5 * std::sin(2.0 * in.a) + 0.25 * std::sin(3.0 * in.a)) / 1.75;
    },
    [](const ShapeInput& in) { return 2.0 * std::fabs(std::sin(in.a)) - 1.0; },
    [](const ShapeInput& in) { return std::sin(in.a + 5.0 * ofNoise(0.1f * in.t)); },
    [](const ShapeInput& in) {
        // Floor leaves steps of 1/8, and 8/7 stretches them so that step 7 reaches 1. A sine of
        // 0.5 gives 4/8 * 8/7 = 0.571; a sine of exactly 1 gives 1.143 and needs the clamp, as
        // does the lowest step, -8.
        double d = std::floor(8.0 * std::sin(in.a)) * 0.125 * (8.0 / 7.0);
        return d < -1.0 ? -1.0 : (d > 1.0 ? 1.0 : d);
    },
    [](const ShapeInput& in) {
        // The second sine runs 5% faster, so the two drift between adding up and cancelling; at
        // frequency 1 one such cycle takes about 126 seconds.
        return 0.5 * std::sin(in.a) + 0.5 * std::sin(1.05 * in.frequency * in.t + in.phase);
    },
};

}  // namespace

std::vector<PlotPoint> PlotHistory::toVector() const {
    std::vector<PlotPoint> out;
    out.reserve(points_.size());
    for (size_t i = 0; i < points_.size(); ++i) out.push_back((*this)[i]);
    return out;
}

// Restores plain order before points are added at the end or erased from the front. With limit 3,
// appending a to e leaves d, e, c stored and head_ at 2; the rotation gives c, d, e.
void PlotHistory::unwrap() {
    if (head_ == 0) return;
    std::rotate(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(head_), points_.end());
    head_ = 0;
}

// The argument is moved into `parameter`, so the later initialisers read the member; it must stay
// declared ahead of them. The target must not be null. paramId and name are copies taken at this
// moment.
Oscillator::Oscillator(std::shared_ptr<Parameter> target)
    : enabled(std::make_shared<Parameter>("enabled", 0.0f, ParameterType::hidden)),
      parameter(std::move(target)),
      parameters{enabled},
      paramId(parameter->paramId),
      name(formatString("%s - %s", parameter->settingsName.c_str(), parameter->name.c_str())),
      plotXRange{0.0f, 10.0f},
      plotYRange{parameter->min, parameter->max} {}

nlohmann::json Oscillator::serialize() const {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& p : parameters) {
        // NaN on either side counts as a change.
        if (p && p->value.load() != p->defaultValue) j[p->name] = p->serialize();
    }
    return j;
}

void Oscillator::deserialize(const nlohmann::json& j) {
    if (!j.is_object()) return;
    for (const auto& p : parameters) {
        if (!p) continue;
        auto it = j.find(p->name);
        if (it != j.end() && it->is_object()) p->deserialize(*it);
    }
}

WaveformOscillator::WaveformOscillator(std::shared_ptr<Parameter> target) : Oscillator(std::move(target)) {
    const float lo = parameter->min;
    const float hi = parameter->max;
    // Taken in double so that a very wide range cannot overflow. The outputs start at 30% and 70%
    // of it: a target of -1..1 gets -0.4 and 0.4.
    const double r = static_cast<double>(hi) - static_cast<double>(lo);
    minOutput = std::make_shared<Parameter>("Min Output", static_cast<float>(lo + 0.3 * r), lo, hi, ParameterType::hidden);
    maxOutput = std::make_shared<Parameter>("Max Output", static_cast<float>(lo + 0.7 * r), lo, hi, ParameterType::hidden);
    frequency = std::make_shared<Parameter>("Frequency", 1.0f, 0.0f, 4.0f, ParameterType::hidden);
    waveShape = std::make_shared<Parameter>("Wave Shape", 0.0f, 0.0f, 10.0f, ParameterType::standard);
    phase = ofRandom(0.0f, static_cast<float>(TwoPi));
    // Replaces the base class's list, so "enabled" is not in this oscillator's JSON. The wave
    // shape is left out because a missing one must reset to sine, while the base class leaves
    // missing entries unchanged.
    parameters = {minOutput, maxOutput, frequency};
}

void WaveformOscillator::tick() {
    if (!enabled->boolValue.load()) return;
    tickAt(ofGetElapsedTimef());
}

double WaveformOscillator::shapeValue(int shape, double a, float t, float freq, float ph) {
    // An unknown shape gives 0, which tickAt maps to the middle of the output range.
    if (shape < 0 || shape >= WaveShapeCount) return 0.0;
    const ShapeInput in{a, std::fmod(a / TwoPi, 1.0), t, freq, ph};
    return Shapes[static_cast<size_t>(shape)](in);
}

void WaveformOscillator::tickAt(float t) {
    if (!enabled->boolValue.load()) return;
    const float freq = frequency->value.load();
    const double a = static_cast<double>(freq) * t + phase;
    const double d = shapeValue(waveShape->intValue.load(), a, t, freq, phase);
    // Maps -1..1 to 0..1: with outputs 0.3 and 0.7, a shape value of 0 gives 0.5.
    const double n = (d + 1.0) * 0.5;
    double lo = minOutput->value.load();
    double hi = maxOutput->value.load();
    if (hi < lo) std::swap(lo, hi);
    double v = n * (hi - lo) + lo;
    // Lower bound first, so a NaN becomes the target's minimum.
    if (!(v >= parameter->min)) v = parameter->min;
    // The exponential sine peaks near 2.718, so the result can pass the output range: outputs 0.3
    // and 0.7 on a 0..1 target give 1.04, held to 1 here.
    if (v > parameter->max) v = parameter->max;
    parameter->setValue(static_cast<float>(v));
    history.appendBounded({t, static_cast<float>(v)}, HistoryLimit);
}

nlohmann::json WaveformOscillator::serialize() const {
    nlohmann::json j = Oscillator::serialize();
    if (waveShape->value.load() != waveShape->defaultValue) j[waveShape->name] = waveShape->serialize();
    return j;
}

void WaveformOscillator::deserialize(const nlohmann::json& j) {
    if (!j.is_object()) return;
    Oscillator::deserialize(j);
    auto it = j.find(waveShape->name);
    if (it != j.end() && it->is_object())
        waveShape->deserialize(*it);
    else
        waveShape->setValue(0.0f);
}

ValueOscillator::ValueOscillator(std::shared_ptr<Parameter> target)
    : Oscillator(std::move(target)),
      source(parameter),
      samplePlotXRange{0.0f, 400.0f},
      samplePlotYRange{parameter->min, parameter->max} {
    samples.reserve(400);
}

void ValueOscillator::tick() {
    if (!active) return;
    // The plot starts over instead of scrolling: the tick that finds 400 samples empties the list
    // and then stores its own as the first.
    if (static_cast<float>(samples.size()) >= capacity) samples.clear();  // keeps the reserved room
    lastValue = source->value.load();
    samples.push_back(lastValue);
}

PulseOscillator::PulseOscillator(std::shared_ptr<Parameter> target)
    : Oscillator(std::move(target)),
      source(parameter),
      pulsePlotXRange{0.0f, 600.0f},
      pulsePlotYRange{parameter->min, parameter->max} {
    history.reserve(HistoryLimit);
}

void PulseOscillator::tick() {
    if (!recording) return;
    pulseCounter += 1.0f;
    const size_t before = history.size();
    history.append({pulseCounter, source->value.load()});
    // The tick that finds 600 points adds one more and then clears them all. The counter restarts
    // for every pulse oscillator, so the next point recorded by one of them has x = 1.
    if (before >= HistoryLimit) {
        pulseCounter = 0.0f;
        history.clear();
    }
}
