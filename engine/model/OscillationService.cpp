/*
 * Holds the oscillators in a map by parameter id, and the switched-on ones in a vector that update
 * walks each frame. Adding, selecting, enabling and loading all reach that vector through
 * activate, which keeps it free of duplicates. config and loadConfig carry switched-on waveform
 * oscillators to and from JSON. Loading creates no oscillators, so they have to be registered
 * before the section is applied.
 */
#include "engine/model/OscillationService.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/model/ConfigurationChanged.h"
#include "engine/model/Identifiers.h"
#include "engine/model/ParameterService.h"

namespace {

// A sub-value as the section writes it: one that is not finite is written as its default.
double writtenValue(const Parameter& parameter) {
    // The fallback is screened as well, so the result is finite in every case: NaN with default
    // 0.25 gives 0.25, and NaN with a NaN default gives 0.
    return static_cast<double>(finiteOr(parameter.value.load(), finiteOr(parameter.defaultValue, 0.0f)));
}

}  // namespace

OscillationService* OscillationService::getInstance() {
    static OscillationService* instance = new OscillationService();  // lives until the process ends
    return instance;
}

std::atomic<bool>& OscillationService::oscillationSwitch() {
    static std::atomic<bool> enabled{true};
    return enabled;
}

void OscillationService::activate(const std::shared_ptr<Oscillator>& oscillator) {
    // A second entry for the same oscillator would tick it twice per frame, and
    // setOscillatorEnabled erases just one entry.
    if (std::find(activeOscillators.begin(), activeOscillators.end(), oscillator) == activeOscillators.end())
        activeOscillators.push_back(oscillator);
}

void OscillationService::addOscillator(const std::shared_ptr<Oscillator>& oscillator) {
    oscillators[oscillator->parameter->paramId] = oscillator;
    if (oscillator->enabled->boolValue.load()) activate(oscillator);
}

void OscillationService::rekeyOscillator(const std::string& previousId, const std::shared_ptr<Oscillator>& oscillator) {
    if (!oscillator || !oscillator->parameter) return;
    const std::string& currentId = oscillator->parameter->paramId;
    if (previousId == currentId) return;
    auto it = oscillators.find(previousId);
    // The old id may by now belong to another oscillator, whose entry must stay.
    if (it == oscillators.end() || it->second != oscillator) return;
    oscillators.erase(it);
    oscillators[currentId] = oscillator;
}

void OscillationService::update() {
    if (!oscillationSwitch().load()) return;
    // The loop walks the vector itself, so a tick must not switch oscillators on or off: that
    // could invalidate the iteration.
    for (const auto& oscillator : activeOscillators) oscillator->tick();
}

void OscillationService::setOscillatorEnabled(const std::shared_ptr<Oscillator>& oscillator, bool isEnabled) {
    if (!oscillator) return;
    oscillator->enabled->boolValue = isEnabled;
    if (isEnabled) {
        activate(oscillator);
    } else {
        auto it = std::find(activeOscillators.begin(), activeOscillators.end(), oscillator);
        if (it != activeOscillators.end()) activeOscillators.erase(it);
    }
}

void OscillationService::selectOscillator(const std::shared_ptr<Oscillator>& oscillator,
                                          const std::shared_ptr<Parameter>& parameter) {
    // Choosing the selected oscillator again only clears the selection: it stays switched on, and
    // no change is announced. A null oscillator with nothing selected also ends here.
    if (oscillator == selectedOscillator) {
        selectedOscillator.reset();
        return;
    }
    selectedOscillator = oscillator;
    ParameterService::getInstance()->selectedParameter = parameter;
    if (oscillator) {
        oscillator->enabled->boolValue = true;
        activate(oscillator);
    }
    configurationChanged().notify();
}

std::shared_ptr<Oscillator> OscillationService::getOscillator(const std::shared_ptr<Parameter>& parameter) const {
    auto it = oscillators.find(parameter->paramId);
    return it == oscillators.end() ? nullptr : it->second;
}

void OscillationService::removeOscillators(const std::vector<std::shared_ptr<Parameter>>& list) {
    for (const auto& parameter : list) {
        auto it = oscillators.find(parameter->paramId);
        if (it == oscillators.end()) continue;
        // Switching off comes before the erase, because the call receives a reference to the
        // pointer stored in this map entry.
        setOscillatorEnabled(it->second, false);
        oscillators.erase(it);
    }
}

std::set<std::shared_ptr<Oscillator>> OscillationService::getActiveOscillators() const {
    std::set<std::shared_ptr<Oscillator>> result;
    for (const auto& [id, oscillator] : oscillators) {
        if (oscillator && oscillator->enabled->boolValue.load()) result.insert(oscillator);
    }
    return result;
}

nlohmann::json OscillationService::config() {
    nlohmann::json section = nlohmann::json::object();
    for (const auto& [id, oscillator] : oscillators) {
        // The kind check is what makes the static_cast below valid.
        if (!oscillator || !oscillator->enabled->boolValue.load() || oscillator->kind() != OscillatorKind::waveform)
            continue;
        const auto& waveform = static_cast<const WaveformOscillator&>(*oscillator);
        section[oscillator->parameter->paramId] = {
            {"freq", writtenValue(*waveform.frequency)},
            {"minOutput", writtenValue(*waveform.minOutput)},
            {"maxOutput", writtenValue(*waveform.maxOutput)},
            {"waveShape", waveform.waveShape->intValue.load()},
        };
    }
    return section;
}

void OscillationService::loadConfig(const nlohmann::json& section) {
    if (!section.is_object()) return;
    // Null and non-finite numbers count as missing values (finiteFloat); every entry is read
    // before any is applied.
    std::map<std::string, std::map<std::string, float>> entries;
    // The entry is made even when it holds no usable number, so {"x": {}} still switches x on,
    // with frequency 0, a sine shape and its present output range.
    for (const auto& [id, stored] : section.get<std::map<std::string, std::map<std::string, nlohmann::json>>>())
        for (auto& values = entries[id]; const auto& [key, value] : stored)
            if (auto number = finiteFloat(value)) values[key] = *number;
    for (const auto& entry : entries) {
        // Named apart, not as a structured binding: clang 14 cannot capture those in a lambda.
        const std::string& id = entry.first;
        const auto& values = entry.second;
        auto it = oscillators.find(id);
        if (it == oscillators.end()) {
            logFormatted("Couldn't find %s", id.c_str());
            continue;
        }
        const auto& oscillator = it->second;
        if (!oscillator || oscillator->kind() != OscillatorKind::waveform) continue;
        auto& waveform = static_cast<WaveformOscillator&>(*oscillator);
        auto valueOf = [&values](const char* key, float fallback) {
            auto found = values.find(key);
            return found == values.end() ? fallback : found->second;
        };
        // Only the float is stored here, as tickAt reads nothing else of the frequency and the
        // output range. The wave shape goes through setValue instead, because tickAt reads its
        // intValue.
        waveform.frequency->value = valueOf("freq", 0.0f);
        // A range needs both ends. With just one of them the amp and shift pair is tried, and
        // without that pair the oscillator keeps the range it has.
        if (values.count("minOutput") && values.count("maxOutput")) {
            waveform.minOutput->value = values.at("minOutput");
            waveform.maxOutput->value = values.at("maxOutput");
        } else if (values.count("amp") && values.count("shift")) {
            const float amp = values.at("amp");
            const float shift = values.at("shift");
            // The older pair describes a centre and a swing: amp 1 and shift 0.5 give 0.2 to 0.8.
            // A negative amp yields the ends in reverse, which tickAt swaps.
            waveform.minOutput->value = shift - amp * 0.3f;
            waveform.maxOutput->value = amp * 0.3f + shift;
        }
        // Sections written before the shape was saved hold none: those oscillators are sines.
        waveform.waveShape->setValue(valueOf("waveShape", 0.0f));
        waveform.enabled->boolValue = true;
        activate(oscillator);
    }
}
