/*
 * Moves one node's parameters and oscillators between memory, the global services and JSON.
 * registerParameters publishes them, serialize writes them and deserialize applies a stored
 * document by parameter name. Because a document can carry another paramId, reading goes through
 * readParameter, which has the registry and the oscillator service follow the new id. A per-thread
 * depth counter tells deserialize whether stored MIDI descriptors are bound or dropped.
 */
#include "engine/model/Settings.h"

#include <nlohmann/json.hpp>

#include "engine/model/MidiBindings.h"
#include "engine/model/Identifiers.h"
#include "engine/model/OscillationService.h"
#include "engine/model/ParameterService.h"

namespace {
// A depth rather than a flag, so scopes can nest: with two alive the count is 2, and when the
// inner one ends it is 1 and still active.
thread_local int fetchedDocumentDepth = 0;
}

FetchedDocumentScope::FetchedDocumentScope() { ++fetchedDocumentDepth; }
FetchedDocumentScope::~FetchedDocumentScope() { --fetchedDocumentDepth; }
bool FetchedDocumentScope::active() { return fetchedDocumentDepth > 0; }

Settings::Settings() : id(generateUUID()) {}

void Settings::registerParameters() {
    auto* parameterService = ParameterService::getInstance();
    for (const auto& p : parameters) {
        if (!p) continue;
        parameterService->addParameter(p);
        p->settingsName = name;
        p->settingsId = id;
    }
    auto* oscillationService = OscillationService::getInstance();
    for (const auto& o : oscillators) {
        if (o) oscillationService->addOscillator(o);
    }
}

nlohmann::json Settings::serialize() {
    nlohmann::json param = nlohmann::json::object();
    for (const auto& p : parameters) {
        // The name is the key, so names must be unique within one Settings; a later parameter of
        // the same name would overwrite the earlier entry.
        if (p) param[p->name] = p->serialize();
    }
    nlohmann::json osc = nlohmann::json::object();
    for (const auto& o : oscillators) {
        if (o && o->enabled->boolValue.load()) osc[o->parameter->name] = o->serialize();
    }
    return nlohmann::json{{"param", std::move(param)}, {"osc", std::move(osc)}};
}

void Settings::deserialize(const nlohmann::json& j) {
    if (!j.is_object()) return;
    auto param = j.find("param");
    auto osc = j.find("osc");
    // Both members are required even when empty: {"param": {}} alone is refused and no value
    // changes.
    if (param == j.end() || !param->is_object() || osc == j.end() || !osc->is_object()) {
        logFormatted("Invalid JSON format for Settings");
        return;
    }
    const nlohmann::json& P = *param;
    const nlohmann::json& O = *osc;
    for (const auto& [key, stored] : P.items()) {
        auto p = findParameter(key);
        if (!p) continue;
        readParameter(p, stored);
        if (FetchedDocumentScope::active())
            p->midiDescriptor.clear();
        else if (!p->midiDescriptor.empty())
            bindStoredMidiControl(p, p->midiDescriptor);
        // Looked up only for names that also appear under "param", so an "osc" entry on its own is
        // ignored. An absent entry leaves the oscillator as it is and does not switch it off.
        auto storedOsc = O.find(p->name);
        if (storedOsc != O.end() && storedOsc->is_object()) {
            if (auto o = findOscillator(p->name)) {
                o->deserialize(*storedOsc);
                o->enabled->setValue(1.0f);
                // Settings registered before the document was applied: the oscillator runs now.
                // Others start running when their settings register.
                auto* oscillation = OscillationService::getInstance();
                if (oscillation->getOscillator(p) == o) oscillation->setOscillatorEnabled(o, true);
            }
        }
    }
}

void Settings::readParameter(const std::shared_ptr<Parameter>& p, const nlohmann::json& stored) {
    if (!p) return;
    // Copied, because deserialize can replace paramId and the old id is needed below to find the
    // entries to move.
    const std::string previousId = p->paramId;
    p->deserialize(stored);
    if (p->paramId == previousId) return;
    ParameterService::getInstance()->reregisterParameter(previousId, p);
    for (const auto& o : oscillators) {
        if (!o || o->parameter != p) continue;
        OscillationService::getInstance()->rekeyOscillator(previousId, o);
        o->paramId = p->paramId;
    }
}

std::shared_ptr<Parameter> Settings::findParameter(const std::string& parameterName) const {
    for (const auto& p : parameters) {
        if (p && p->name == parameterName) return p;
    }
    return nullptr;
}

std::shared_ptr<Oscillator> Settings::findOscillator(const std::string& parameterName) const {
    for (const auto& o : oscillators) {
        if (o && o->parameter && o->parameter->name == parameterName) return o;
    }
    return nullptr;
}

void copyParameterValues(Settings& destination, const Settings& source) {
    // Pairs by index, so both lists must have the same layout; with 4 and 6 entries only the first
    // 4 are copied.
    const size_t count = std::min(destination.parameters.size(), source.parameters.size());
    for (size_t i = 0; i < count; ++i) {
        const auto& to = destination.parameters[i];
        const auto& from = source.parameters[i];
        if (!to || !from || to == from) continue;
        // The views are copied one by one, not through setValue, which would derive the other two
        // from the float again. Ids, names and ranges stay the destination's own.
        to->value = from->value.load();
        to->intValue = from->intValue.load();
        to->boolValue = from->boolValue.load();
        to->midiDescriptor = from->midiDescriptor;
        to->favorited = from->favorited.load();
        // The copy gets colour values of its own: editing one node's colour leaves the other alone.
        to->setColor(from->getColor());
    }
}

VideoSourceSettings::VideoSourceSettings(const std::string& sourceId, const nlohmann::json& config)
    : width(std::make_shared<Parameter>("width", 720.0f, 100.0f, 2000.0f)),
      height(std::make_shared<Parameter>("height", 480.0f, 100.0f, 2000.0f)),
      start(std::make_shared<Parameter>("start", 0.0f, 0.0f, 1.0f)),
      end(std::make_shared<Parameter>("end", 1.0f, 0.0f, 1.0f)),
      selector(std::make_shared<Parameter>("Selector", 0.0f, 0.0f, 1.0f, ParameterType::int_)) {
    // The list must be filled before deserialize, which finds parameters by name in it; with an
    // empty list the stored values would all be ignored.
    parameters = {width, height, start, end};
    deserialize(config);
}

std::shared_ptr<VideoSourceSettings> VideoSourceSettings::makeDefault() {
    return std::make_shared<VideoSourceSettings>(generateUUID(), nlohmann::json(0));
}
