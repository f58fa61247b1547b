// The sections of the configuration document and of strand files, one row per service. A service
// that owns a section adds its row here; the document's order is fixed by ConfigService.
#include <nlohmann/json.hpp>

#include "engine/audio/AudioSourceService.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/midi/MidiService.h"
#include "engine/midi/MidiSmoothingService.h"
#include "engine/model/Constants.h"
#include "engine/model/OscillationService.h"
#include "engine/model/ParameterService.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/persistence/StrandService.h"
#include "engine/persistence/WebServiceSettings.h"
#include "engine/sources/VideoSourceService.h"
#include "engine/workspace/ConfigService.h"

using json = nlohmann::json;

namespace {

// A row whose service is a plain ConfigurableService reached through its getter.
template <class Service>
ConfigSection serviceSection(const std::string& key, const std::string& displayName) {
    // The getters run inside the lambdas, so building a row creates no service; that waits until
    // the section is first written or loaded. The two nulls are the strand loaders: without them
    // loadStrandDocument passes the section over.
    return {key, displayName, [] { return Service::getInstance()->config(); },
            [](const json& section) { Service::getInstance()->loadConfig(section); }, nullptr, nullptr};
}

}  // namespace

// ConfigService takes these rows in its constructor and finds them by key. A new row also needs
// its key in BuildOrder to be written and in LoadOrder to be loaded; a row missing from those
// lists is ignored by the document.
std::vector<ConfigSection> defaultConfigSections() {
    std::vector<ConfigSection> rows = {
        serviceSection<LayoutStateService>(LayoutJsonKey, "Layout"),
        serviceSection<MidiService>(MidiJsonKey, "MIDI"),
        serviceSection<MidiSmoothingService>(MidiSmoothingJsonKey, "MIDI Smoothing"),
        serviceSection<OscillationService>(OscJsonKey, "OSC"),
        serviceSection<StrandService>(StrandsJsonKey, "Strands"),
        serviceSection<WebServiceSettings>(WebServicesJsonKey, "Web Services"),
        {ParametersJsonKey, "Parameters", [] { return ParameterService::getInstance()->config(); },
         [](const json& section) {
             // Full and strand documents go through the same loader, and the kind passed is what
             // tells them apart.
             ParameterService::getInstance()->loadConfig(section, ParameterService::DocumentKind::full);
         },
         [](const json& section, std::vector<std::string>&) {
             // Parameters come last among the strand sections, after the nodes that own them, and
             // add no ids to the list.
             ParameterService::getInstance()->loadConfig(section, ParameterService::DocumentKind::strand);
         }},
        {ShadersJsonKey, "Shaders", [] { return ShaderChainerService::getInstance()->config(); },
         [](const json& section) {
             // Clearing has to come before the load, so that the document's shaders replace the
             // present ones; the strand loader below leaves this step out and adds to the graph.
             ShaderChainerService::getInstance()->clear();
             ShaderChainerService::getInstance()->loadConfig(section);
         },
         [](const json& section, std::vector<std::string>& addedIds) {
             // The ids end up in the list loadStrandDocument returns. If the load throws, none
             // from this section are added, but those of earlier sections stay.
             for (auto& id : ShaderChainerService::getInstance()->loadShaders(section)) addedIds.push_back(id);
         }},
        // A configuration replaces the sources; a strand adds its own, renaming ids already taken.
        {SourcesJsonKey, "Sources", [] { return VideoSourceService::getInstance()->config(); },
         [](const json& section) {
             VideoSourceService::getInstance()->clear();
             VideoSourceService::getInstance()->loadConfig(section);
         },
         [](const json& section, std::vector<std::string>& addedIds) {
             // The loop keeps the returned vector alive until it ends, so its strings can be moved
             // out.
             for (auto& id : VideoSourceService::getInstance()->loadVideoSources(section, DocumentOrigin::local, true))
                 addedIds.push_back(std::move(id));
         },
         [](const json& section, std::vector<std::string>& addedIds) {
             // Used when loadStrandDocument is told the document was fetched. This is the only row
             // with such a loader; the others fall back to their ordinary strand loader.
             for (auto& id : VideoSourceService::getInstance()->loadVideoSources(section, DocumentOrigin::fetched, true))
                 addedIds.push_back(std::move(id));
         }},
        {ConnectionsJsonKey, "Connections", [] { return ShaderChainerService::getInstance()->connectionsConfig(); },
         [](const json& section) { ShaderChainerService::getInstance()->loadConnections(section); },
         [](const json& section, std::vector<std::string>&) {
             // Both load orders put shaders and sources before this section, so the nodes a cable
             // joins are already there.
             ShaderChainerService::getInstance()->loadConnections(section);
         }},
    };
    // The place in this list does not matter, as ConfigService goes by its own order lists.
    rows.push_back(serviceSection<AudioSourceService>(AudioJsonKey, "Audio"));
    return rows;
}
