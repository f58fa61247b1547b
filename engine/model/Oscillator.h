#pragma once
// Oscillators attached to one parameter. A WaveformOscillator moves its parameter along one of
// eleven wave shapes; ValueOscillator and PulseOscillator only record the parameter's recent
// values for plotting. OscillationService ticks the switched-on ones once per frame.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/model/Lifecycle.h"
#include "engine/model/Parameter.h"

enum class OscillatorKind : int { value = 0, pulse = 1, waveform = 2 };

// The intValue of "Wave Shape".
enum class WaveShape : int {
    sine = 0,
    square,
    sawtooth,
    triangle,
    pulseTrain,
    exponentialSine,
    harmonicStack,
    rectifiedSine,
    noiseModulatedSine,
    bitcrushedSine,
    moireOscillation,
};
inline constexpr int WaveShapeCount = 11;

struct PlotPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// Recorded (x, y) points for plotting, oldest first. appendBounded keeps the newest `limit`
// points by overwriting the oldest in place once full, so a full history no longer allocates.
class PlotHistory {
public:
    size_t size() const { return points_.size(); }
    bool empty() const { return points_.empty(); }
    // The i-th point, oldest first.
    const PlotPoint& operator[](size_t i) const { return points_[(head_ + i) % points_.size()]; }
    void append(PlotPoint p) {
        unwrap();
        points_.push_back(p);
    }
    void appendBounded(PlotPoint p, size_t limit) {
        if (points_.size() < limit) {
            append(p);
        } else if (limit > 0) {
            if (points_.size() > limit) {
                unwrap();
                points_.erase(points_.begin(), points_.end() - static_cast<std::ptrdiff_t>(limit));
            }
            points_[head_] = p;
            head_ = (head_ + 1) % points_.size();
        }
    }
    void clear() {
        points_.clear();
        head_ = 0;
    }
    void reserve(size_t n) { points_.reserve(n); }
    // The points in order, oldest first.
    std::vector<PlotPoint> toVector() const;

private:
    void unwrap();
    std::vector<PlotPoint> points_;
    size_t head_ = 0;  // index of the oldest point
};

class Oscillator : public std::enable_shared_from_this<Oscillator> {
public:
    explicit Oscillator(std::shared_ptr<Parameter> target);
    virtual ~Oscillator() = default;

    virtual OscillatorKind kind() const = 0;
    // One frame's work.
    virtual void tick() = 0;

    // One key per entry of `parameters` whose value differs from its default: its name -> its
    // Parameter JSON. An oscillator at its defaults writes {}.
    virtual nlohmann::json serialize() const;
    // For each entry of `parameters`, reads the object stored under its name when there is one.
    virtual void deserialize(const nlohmann::json& j);

    std::shared_ptr<Parameter> enabled;  // "enabled": on while its boolValue is true
    std::shared_ptr<Parameter> parameter;  // the target
    std::vector<std::shared_ptr<Parameter>> parameters;
    float plotSpan = 10.0f;
    std::string paramId;  // the target's paramId
    std::string name;     // "<settings name> - <parameter name>"
    std::vector<float> plotXRange;
    std::vector<float> plotYRange;
    PlotHistory history;

private:
    lifecycle::Tracker tracker{"Oscillator"};
};

class WaveformOscillator : public Oscillator {
public:
    explicit WaveformOscillator(std::shared_ptr<Parameter> target);

    OscillatorKind kind() const override { return OscillatorKind::waveform; }
    // Advances at the kit's clock (ofGetElapsedTimef).
    void tick() override;
    // Advances at the given time in seconds; does nothing while switched off.
    void tickAt(float t);
    // The output of a shape for the given time, in -1..1 for most shapes; 0 outside 0..10.
    static double shapeValue(int shape, double a, float t, float frequency, float phase);

    // Adds "Wave Shape" when it differs from sine.
    nlohmann::json serialize() const override;
    // Also reads "Wave Shape"; a missing one means sine, as in files written before it was saved.
    void deserialize(const nlohmann::json& j) override;

    static constexpr size_t HistoryLimit = 1000;

    std::shared_ptr<Parameter> minOutput;  // "Min Output"
    std::shared_ptr<Parameter> maxOutput;  // "Max Output"
    std::shared_ptr<Parameter> frequency;  // "Frequency", radians per second
    std::shared_ptr<Parameter> waveShape;  // "Wave Shape", its intValue selects the WaveShape
    float phase = 0.0f;

private:
    lifecycle::Tracker waveformTracker{"WaveformOscillator"};
};

class ValueOscillator : public Oscillator {
public:
    explicit ValueOscillator(std::shared_ptr<Parameter> target);
    OscillatorKind kind() const override { return OscillatorKind::value; }
    void tick() override;

    std::shared_ptr<Parameter> source;
    bool active = true;
    float lastValue = 0.0f;
    float capacity = 400.0f;
    std::vector<float> samplePlotXRange;
    std::vector<float> samplePlotYRange;
    std::vector<float> samples;
};

class PulseOscillator : public Oscillator {
public:
    explicit PulseOscillator(std::shared_ptr<Parameter> target);
    OscillatorKind kind() const override { return OscillatorKind::pulse; }
    void tick() override;

    static constexpr size_t HistoryLimit = 600;
    // Shared by every pulse oscillator.
    static inline float pulseCounter = 0.0f;

    bool recording = false;
    std::shared_ptr<Parameter> source;
    std::vector<float> pulsePlotXRange;
    std::vector<float> pulsePlotYRange;
};
