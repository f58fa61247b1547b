#include "engine/shaders/settings/SettingsFactory.h"

#include <nlohmann/json.hpp>

#include "engine/shaders/settings/FeedbackSettings.h"
#include "engine/shaders/settings/IsoFractSettings.h"
#include "engine/shaders/settings/MixerSettings.h"
#include "engine/shaders/settings/SettingsCatalogue.h"
#include "engine/shaders/settings/TransformSettings.h"

namespace {

template <class Kind>
std::unique_ptr<ShaderSettings> makeNamed(const std::string& shaderId, const nlohmann::json& document,
                                          const std::string& name) {
    return std::make_unique<Kind>(shaderId, document, name);
}

template <class Kind>
std::unique_ptr<ShaderSettings> makeSelfNamed(const std::string& shaderId, const nlohmann::json& document,
                                              const std::string& /*name*/) {
    return std::make_unique<Kind>(shaderId, document);
}

}  // namespace

const std::vector<ShaderSettingsKind>& shaderSettingsKinds() {
    static const std::vector<ShaderSettingsKind> kinds = {
        {"TransformSettings", true, &makeNamed<TransformSettings>},
        {"FeedbackSettings", true, &makeNamed<FeedbackSettings>},
        {"BlendSettings", false, &makeSelfNamed<BlendSettings>},
        {"MultiMixSettings", false, &makeSelfNamed<MultiMixSettings>},
        {"IsoFractSettings", false, &makeSelfNamed<IsoFractSettings>},
#define KIND_OWN(Stem, Name, steps) {#Stem "Settings", false, &makeSelfNamed<Stem##Settings>},
#define KIND_PASSED(Stem, steps) {#Stem "Settings", true, &makeNamed<Stem##Settings>},
#define KIND_PASSED_OWN(Stem, Name, steps) {#Stem "Settings", true, &makeNamed<Stem##Settings>},
#include "engine/shaders/settings/SettingsCatalogueExpand.h"
    };
    return kinds;
}

ShaderSettingsMaker findShaderSettingsMaker(std::string_view className) {
    for (const auto& kind : shaderSettingsKinds()) {
        if (kind.className == className) return kind.make;
    }
    return nullptr;
}
