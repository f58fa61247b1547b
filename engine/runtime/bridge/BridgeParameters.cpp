// The bridge's parameter controls. Values, texts and colours are written at once from the
// caller's thread (atomic views, and the parameter's own lock for texts and colours), after the
// parameter was found under the engine-state lock. Oscillators, drivers and favourites change the
// services' lists, so that work runs on the engine thread.
#include <array>
#include <cmath>
#include <initializer_list>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSourceService.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/model/OscillationService.h"
#include "engine/model/Oscillator.h"
#include "engine/model/Parameter.h"
#include "engine/model/ParameterService.h"
#include "engine/model/Settings.h"
#include "engine/runtime/bridge/BridgeNodes.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/shaders/Shader.h"
#include "engine/sources/VideoSource.h"
#include "engine/sources/VideoSourceService.h"

namespace {

// Looks in the parameter registry only and takes no lock itself: callers either hold the
// engine-state lock or run on the engine thread. The null test comes first because the id is
// turned into a string for the look-up, which a null pointer does not allow.
std::shared_ptr<Parameter> registeredParameter(const char* paramId) {
    return paramId ? ParameterService::getInstance()->getParameter(paramId) : nullptr;
}

// Runs the change on the registered parameter of the id, under the engine-state lock.
template <class Change>
void changeParameter(const char* paramId, Change change) {
    if (!paramId) return;
    // Held for both the look-up and the change, so the parameter found is still the registered one
    // while it is written. An unknown id ends here without any effect.
    bridge::EngineStateLock lock;
    if (auto parameter = registeredParameter(paramId)) change(*parameter);
}

// The first parameter with the id in the settings list of a node, sources before shaders.
template <class Nodes>
std::shared_ptr<Parameter> listedParameter(const Nodes& nodes, const std::string& paramId) {
    for (const auto& node : nodes) {
        // Nodes without settings and empty entries are passed over, so one incomplete node does
        // not end the search. The scan is linear over all nodes and their parameters, which is why
        // it serves only as a fallback after the registry.
        auto settings = node ? node->settings() : nullptr;
        if (!settings) continue;
        for (const auto& parameter : settings->parameters)
            if (parameter && parameter->paramId == paramId) return parameter;
    }
    return nullptr;
}

// Runs the change on the waveform oscillator of the parameter, on the engine thread.
template <class Change>
void changeWaveform(const char* paramId, Change change) {
    if (!paramId) return;
    // Everything is captured by reference, the raw id pointer included, so the lambda has to be
    // done before this function returns. The same holds for the other engine-thread calls in this
    // file.
    bridge::runOnEngineThread([&] {
        auto parameter = registeredParameter(paramId);
        if (!parameter) return;
        auto oscillator = OscillationService::getInstance()->getOscillator(parameter);
        // The cast gives null both for a parameter without an oscillator and for one driven by
        // another kind of oscillator, so the change is skipped in both cases.
        if (auto waveform = std::dynamic_pointer_cast<WaveformOscillator>(oscillator)) change(*waveform);
    });
}

// Values from the front end that are not finite (NaN, infinities) are ignored: a parameter
// holding one would be saved without its value.
void setIfPresent(const std::shared_ptr<Parameter>& parameter, float value) {
    // A waveform or a driven parameter may lack one of its control parameters; the null test turns
    // such a write into a no-op.
    if (parameter && std::isfinite(value)) parameter->setValue(value);
}

bool allFinite(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// The analysis values of the current audio source that can drive a parameter: "BPM",
// "Loudness", "Highs", "Mids" and "Lows". Empty while no audio source is current.
std::vector<std::shared_ptr<Parameter>> currentAudioDrivers() {
    // With no current audio source the optional is empty and becomes an empty list, so callers can
    // loop over the result without a separate case.
    return AudioSourceService::getInstance()->driverParameters().value_or(std::vector<std::shared_ptr<Parameter>>{});
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------------------------------------
// Values (direct)

void vlr_set_parameter_value(const char* paramId, float value) {
    if (!std::isfinite(value)) return;
    changeParameter(paramId, [&](Parameter& p) { p.setValue(value); });
}

void vlr_set_parameter_int_value(const char* paramId, int value) {
    changeParameter(paramId, [&](Parameter& p) { p.setIntValue(value); });
}

void vlr_set_parameter_bool_value(const char* paramId, bool value) {
    changeParameter(paramId, [&](Parameter& p) { p.setBoolValue(value); });
}

void vlr_set_parameter_string_value(const char* paramId, const char* text) {
    // Only a null text is refused. An empty string goes through and sets the text to empty.
    if (!text) return;
    changeParameter(paramId, [&](Parameter& p) { p.setStringValue(text); });
}

void vlr_set_parameter_color(const char* paramId, float r, float g, float b, float a) {
    // One component that is not finite rejects the whole colour: (1, 0, NaN, 1) changes nothing,
    // rather than writing three of the four components.
    if (!paramId || !allFinite({r, g, b, a})) return;
    bridge::EngineStateLock lock;
    auto parameter = registeredParameter(paramId);
    // Parameters missing from the registry can still be reached through the settings of the nodes.
    // The registry is asked first, then the sources, then the shaders, and the first match wins.
    if (!parameter) parameter = listedParameter(VideoSourceService::getInstance()->allVideoSources(), paramId);
    if (!parameter) parameter = listedParameter(ShaderChainerService::getInstance()->allShaders(), paramId);
    if (parameter) parameter->setColor({r, g, b, a});
}

void vlr_reset_parameter(const char* paramId) {
    // Goes through setValue like any other change, so a reset follows the same path as a value
    // sent by the front end.
    changeParameter(paramId, [](Parameter& p) { p.setValue(p.defaultValue); });
}

void vlr_reset_connectable_parameters(const char* connectableId) {
    if (!connectableId) return;
    bridge::EngineStateLock lock;
    auto node = bridge::findConnectable(connectableId);
    // The parameters come from the node's own settings and not from the registry, so those that
    // are not registered are reset too. An unknown id and a node without settings both end at the
    // test below.
    auto settings = node ? node->settings() : nullptr;
    if (!settings) return;
    for (const auto& parameter : settings->parameters)
        if (parameter) parameter->setValue(parameter->defaultValue);
}

// ---------------------------------------------------------------------------------------------
// Favourites, oscillators and drivers (queued)

void vlr_toggle_parameter_favorite(const char* paramId) {
    if (!paramId) return;
    bridge::runOnEngineThread([&] {
        auto* service = ParameterService::getInstance();
        auto parameter = registeredParameter(paramId);
        if (!parameter) return;
        // The service's list and the parameter's own flag record the same fact and must change
        // together: fillParameterInfo reports the flag, so updating only the list would leave the
        // front end with the old state.
        if (parameter->favorited) {
            service->removeFavoriteParameter(parameter);
            parameter->favorited = false;
        } else {
            service->addFavoriteParameter(parameter);
            parameter->favorited = true;
        }
    });
}

void vlr_set_oscillator_enabled(const char* paramId, bool enabled) {
    if (!paramId) return;
    bridge::runOnEngineThread([&] {
        auto parameter = registeredParameter(paramId);
        if (!parameter) return;
        auto* oscillators = OscillationService::getInstance();
        // Unlike the waveform setters below, this accepts any kind of oscillator and goes through
        // the service instead of writing the oscillator's enabled parameter directly.
        if (auto oscillator = oscillators->getOscillator(parameter)) oscillators->setOscillatorEnabled(oscillator, enabled);
    });
}

void vlr_set_oscillator_frequency(const char* paramId, float value) {
    // Tested here as well as in setIfPresent, so that an unusable value does not cost a call to
    // the engine thread.
    if (!std::isfinite(value)) return;
    changeWaveform(paramId, [&](WaveformOscillator& w) { setIfPresent(w.frequency, value); });
}

void vlr_set_oscillator_min_output(const char* paramId, float value) {
    if (!std::isfinite(value)) return;
    changeWaveform(paramId, [&](WaveformOscillator& w) { setIfPresent(w.minOutput, value); });
}

void vlr_set_oscillator_max_output(const char* paramId, float value) {
    if (!std::isfinite(value)) return;
    changeWaveform(paramId, [&](WaveformOscillator& w) { setIfPresent(w.maxOutput, value); });
}

void vlr_set_oscillator_wave_shape(const char* paramId, int shape) {
    // The shape is stored as a float parameter, so shape 2 is written as 2.0; fillParameterInfo
    // casts it back to an integer. No finite test is needed because an int converts to a finite
    // float.
    changeWaveform(paramId, [&](WaveformOscillator& w) { setIfPresent(w.waveShape, static_cast<float>(shape)); });
}

void vlr_set_parameter_driver(const char* paramId, const char* driverName) {
    if (!paramId || !driverName) return;
    bridge::runOnEngineThread([&] {
        auto parameter = registeredParameter(paramId);
        if (!parameter) return;
        for (const auto& driver : currentAudioDrivers()) {
            // Drivers are matched by exact name and the first match wins. If no name matches, or
            // no audio source is current, the loop ends without a change and a driver set earlier
            // stays in place.
            if (driver && driver->name == driverName) {
                parameter->setDriver(driver);
                return;
            }
        }
    });
}

void vlr_remove_parameter_driver(const char* paramId) {
    if (!paramId) return;
    bridge::runOnEngineThread([&] {
        if (auto parameter = registeredParameter(paramId)) parameter->removeDriver();
    });
}

void vlr_set_parameter_driver_shift(const char* paramId, float value) {
    if (!paramId || !std::isfinite(value)) return;
    bridge::runOnEngineThread([&] {
        // The shift is a parameter of its own that belongs to the driven parameter; where it does
        // not exist the value is dropped.
        if (auto parameter = registeredParameter(paramId)) setIfPresent(parameter->shift, value);
    });
}

void vlr_set_parameter_driver_scale(const char* paramId, float value) {
    if (!paramId || !std::isfinite(value)) return;
    bridge::runOnEngineThread([&] {
        if (auto parameter = registeredParameter(paramId)) setIfPresent(parameter->scale, value);
    });
}

VLRAudioDriverOption* vlr_get_audio_source_entries(int* outCount) {
    bridge::EngineStateLock lock;
    // Counts along with makeList, which fills the records in list order: three drivers get the
    // indices 0, 1 and 2. The index is only a position, since vlr_set_parameter_driver finds a
    // driver by its name.
    int index = 0;
    return bridge::makeList<VLRAudioDriverOption>(currentAudioDrivers(), outCount,
                                                  [&](VLRAudioDriverOption& option, const std::shared_ptr<Parameter>& p) {
                                                      option.name = bridge::copyString(p ? p->name : "");
                                                      option.index = index++;
                                                  });
}

void vlr_free_audio_driver_options(VLRAudioDriverOption* options, int count) {
    bridge::freeList(options, count, [](VLRAudioDriverOption& option) { std::free(option.name); });
}

}  // extern "C"
