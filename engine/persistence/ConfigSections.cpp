// The sections of the configuration document and of strand files, one row per service. A service
// that owns a section adds its row here; the document's order is fixed by ConfigService.
#include <nlohmann/json.hpp>

#include "engine/graph/ShaderChainerService.h"
#include "engine/model/Constants.h"
#include "engine/model/OscillationService.h"
#include "engine/model/ParameterService.h"
#include "engine/persistence/ConfigService.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/persistence/StrandService.h"

using json = nlohmann::json;

namespace {

// A row whose service is a plain ConfigurableService reached through its getter.
template <class Service>
ConfigSection serviceSection(const std::string& key, const std::string& displayName) {
    return {key, displayName, [] { return Service::getInstance()->config(); },
            [](const json& section) { Service::getInstance()->loadConfig(section); }, nullptr};
}

}  // namespace

std::vector<ConfigSection> defaultConfigSections() {
    std::vector<ConfigSection> rows = {
        serviceSection<LayoutStateService>(LayoutJsonKey, "Layout"),
        serviceSection<OscillationService>(OscJsonKey, "OSC"),
        serviceSection<StrandService>(StrandsJsonKey, "Strands"),
        {ParametersJsonKey, "Parameters", [] { return ParameterService::getInstance()->config(); },
         [](const json& section) {
             ParameterService::getInstance()->loadConfig(section, ParameterService::DocumentKind::full);
         },
         [](const json& section, std::vector<std::string>&) {
             ParameterService::getInstance()->loadConfig(section, ParameterService::DocumentKind::strand);
         }},
        {ShadersJsonKey, "Shaders", [] { return ShaderChainerService::getInstance()->config(); },
         [](const json& section) {
             ShaderChainerService::getInstance()->clear();
             ShaderChainerService::getInstance()->loadConfig(section);
         },
         [](const json& section, std::vector<std::string>& addedIds) {
             for (auto& id : ShaderChainerService::getInstance()->loadShaders(section)) addedIds.push_back(id);
         }},
        {ConnectionsJsonKey, "Connections", [] { return ShaderChainerService::getInstance()->connectionsConfig(); },
         [](const json& section) { ShaderChainerService::getInstance()->loadConnections(section); },
         [](const json& section, std::vector<std::string>&) {
             ShaderChainerService::getInstance()->loadConnections(section);
         }},
    };
    // Still to come, each with its service: "midi" (MIDI), "midiSmoothing" (MIDI Smoothing),
    // "sources" (Sources: clear, then load; strands add and return the source ids) and "audio"
    // (Audio).
    return rows;
}
