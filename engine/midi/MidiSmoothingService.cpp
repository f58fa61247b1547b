/*
 * Eases parameters towards target values over a number of ticks. setTarget stores one glide per
 * paramId, and update turns the elapsed time of each into a value and writes it through the
 * parameter's setValue. A glide leaves the map when it lands, is cancelled or has lost its
 * parameter. transitionCount is refreshed under the lock after the map changes, so a tick with no
 * glides returns without taking the lock.
 */
#include "engine/midi/MidiSmoothingService.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/model/Parameter.h"
#include "platform/kit/ofUtils.h"

MidiSmoothingService* MidiSmoothingService::getInstance() {
    static MidiSmoothingService* instance = new MidiSmoothingService();  // lives until the process ends
    return instance;
}

MidiSmoothingService::MidiSmoothingService() : clock([] { return static_cast<double>(ofGetElapsedTimef()); }) {}

void MidiSmoothingService::setEnabled(bool on) {
    enabled = on;
    if (on) return;
    std::lock_guard<std::mutex> guard(lock);
    // The glides stay in the map: a zero duration sends each one into the landing branch of
    // update, which does the write.
    for (auto& [paramId, transition] : transitions) transition.duration = 0.0f;
}

void MidiSmoothingService::setDurationMs(float ms) {
    if (!std::isfinite(ms)) return;  // a NaN would pass the clamp and glide parameters to NaN
    durationMs = std::clamp(ms, 0.0f, MaxDurationMs);
}

void MidiSmoothingService::setTarget(const std::shared_ptr<Parameter>& parameter, float v) {
    if (!parameter) return;
    SmoothingTransition transition;
    transition.parameter = parameter;
    // Starting from the current value lets a new target take over in mid-glide without a jump.
    // With min 0, max 10 and v 0.5 the target is 5; v is not clamped here.
    transition.startValue = parameter->value.load();
    transition.targetValue = parameter->min + v * (parameter->max - parameter->min);
    transition.startTime = clock();
    // Copied per glide, so a later setDurationMs affects only glides started after it.
    transition.duration = durationMs.load() / 1000.0f;
    std::lock_guard<std::mutex> guard(lock);
    transitions[parameter->paramId] = transition;
    transitionCount = transitions.size();
}

void MidiSmoothingService::cancelTransition(const std::string& paramId) {
    std::lock_guard<std::mutex> guard(lock);
    transitions.erase(paramId);
    transitionCount = transitions.size();
}

bool MidiSmoothingService::isGliding(const std::string& paramId) {
    std::lock_guard<std::mutex> guard(lock);
    return transitions.count(paramId) > 0;
}

void MidiSmoothingService::update() {
    if (transitionCount.load() == 0) return;
    const double now = clock();
    std::lock_guard<std::mutex> guard(lock);
    for (auto it = transitions.begin(); it != transitions.end();) {
        SmoothingTransition& transition = it->second;
        auto parameter = transition.parameter.lock();
        if (!parameter) {
            it = transitions.erase(it);
            continue;
        }
        const float elapsed = static_cast<float>(now - transition.startTime);
        // Testing for a zero duration here also keeps the division below from dividing by zero.
        if (transition.duration <= 0.0f || elapsed >= transition.duration) {
            parameter->setValue(transition.targetValue);
            it = transitions.erase(it);
            continue;
        }
        const float t = elapsed / transition.duration;
        // At 20 ms of an 80 ms glide t is 0.25 and k about 0.578, so a glide from 0 to 10 stands
        // near 5.78. A t below 0 would give a negative k and move the value away from its target.
        const float k = t <= 0.0f ? 0.0f : 1.0f - (1.0f - t) * (1.0f - t) * (1.0f - t);
        parameter->setValue(transition.startValue + (transition.targetValue - transition.startValue) * k);
        ++it;
    }
    transitionCount = transitions.size();
}

nlohmann::json MidiSmoothingService::config() {
    return nlohmann::json{{"enabled", enabled.load()}, {"durationMs", durationMs.load()}};
}

void MidiSmoothingService::loadConfig(const nlohmann::json& section) {
    if (!section.is_object()) return;
    if (auto it = section.find("enabled"); it != section.end() && it->is_boolean()) enabled = it->get<bool>();
    if (auto it = section.find("durationMs"); it != section.end() && it->is_number()) {
        const double ms = it->get<double>();  // clamped before narrowing: 1e300 is above the range
        if (std::isfinite(ms)) setDurationMs(static_cast<float>(std::clamp(ms, 0.0, double(MaxDurationMs))));
    }
}
