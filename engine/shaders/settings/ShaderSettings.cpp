/*
 * Provides the base that settings kinds build on: the canvas position and selector, helpers that
 * make parameters and oscillators, and a guarded load. deserialize strips stored ids that belong
 * elsewhere from a copy of the document and passes the result to Settings::deserialize. The guard
 * looks only at listed parameters, so a kind fills its lists before it calls applyAndRegister.
 */
#include "engine/shaders/settings/ShaderSettings.h"

#include <set>

#include <nlohmann/json.hpp>

#include "engine/model/ParameterService.h"

ShaderSettings::ShaderSettings(const std::string& shaderId, const nlohmann::json& /*document*/,
                               const std::string& settingsName)
    : shaderId(shaderId),
      x(std::make_shared<Parameter>("x", 0.0f, 0.0f, 10000.0f)),
      y(std::make_shared<Parameter>("y", 0.0f, 0.0f, 10000.0f)),
      selector(std::make_shared<Parameter>("Selector", 0.0f, 0.0f, 1000.0f, ParameterType::int_)) {
    name = settingsName;
    x->hiddenFromNode = true;
    y->hiddenFromNode = true;
}

ShaderSettings::~ShaderSettings() = default;

namespace {

// True when `storedId` must not be given to `target`: it is empty, it was claimed by an earlier
// entry of the same document, or another live parameter already holds it.
bool idBelongsElsewhere(const std::string& storedId, const std::shared_ptr<Parameter>& target,
                        const std::vector<std::shared_ptr<Parameter>>& siblings, std::set<std::string>& claimed) {
    if (storedId.empty()) return true;
    // The first entry to name an id claims it: if "A" and "B" both store "p1", A is visited first
    // and may keep it, while B is refused.
    if (!claimed.insert(storedId).second) return true;
    // Siblings are compared directly because during construction they are not registered yet, so
    // the service may not know their ids.
    for (const auto& sibling : siblings) {
        if (sibling && sibling != target && sibling->paramId == storedId) return true;
    }
    auto holder = ParameterService::getInstance()->getParameter(storedId);
    // An id already held by the target itself is accepted, so the same document can be applied
    // again.
    return holder && holder != target;
}

}  // namespace

void ShaderSettings::deserialize(const nlohmann::json& document) {
    if (!document.is_object()) return Settings::deserialize(document);
    auto param = document.find("param");
    if (param == document.end() || !param->is_object()) return Settings::deserialize(document);

    // Only what the base would apply is examined: entries named after a listed parameter.
    nlohmann::json guarded;
    bool changed = false;
    std::set<std::string> claimed;
    for (const auto& [key, entry] : param->items()) {
        if (!entry.is_object()) continue;
        auto storedId = entry.find("paramId");
        if (storedId == entry.end() || !storedId->is_string()) continue;
        auto target = findParameter(key);
        if (!target) continue;
        if (!idBelongsElsewhere(storedId->get<std::string>(), target, parameters, claimed)) continue;
        // The copy is made only at the first refused id. The loop keeps walking the original, so
        // erasing from the copy cannot disturb it.
        if (!changed) {
            guarded = document;
            changed = true;
        }
        // Only the id is dropped; the rest of the entry still reaches the base.
        guarded["param"][key].erase("paramId");
    }
    Settings::deserialize(changed ? guarded : document);
}

std::shared_ptr<Parameter> ShaderSettings::makeParameter(const std::string& name, float value, float min, float max,
                                                         ParameterType type) {
    return std::make_shared<Parameter>(name, value, min, max, type);
}

std::shared_ptr<WaveformOscillator> ShaderSettings::makeOscillator(const std::shared_ptr<Parameter>& target) {
    return std::make_shared<WaveformOscillator>(target);
}

// When a constructor calls this, deserialize resolves to the override of the class under
// construction, not to one in a class derived from it.
void ShaderSettings::applyAndRegister(const nlohmann::json& document) {
    deserialize(document);
    registerParameters();
}
