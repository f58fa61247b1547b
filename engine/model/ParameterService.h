#pragma once
// The registry of every live Parameter by paramId, the audio-driven parameters, the per-frame
// in-use marks, and the user's favourites ("parameters" section of the configuration and of
// strand files). Engine thread only; no lock.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/model/ConfigurableService.h"
#include "engine/model/Parameter.h"
#include "platform/observable/observable.h"

class ParameterService;

// A favourite parameter: the names are copied when the record is made; renames are not followed.
struct FavoriteParameter {
    explicit FavoriteParameter(std::shared_ptr<Parameter> favorite);

    // {"settingsName", "name", "paramId" (the parameter's current id)}.
    nlohmann::json serialize() const;
    // parameter = service's parameter under the element's "paramId", then the two names.
    void deserialize(const nlohmann::json& element, const ParameterService& service);

    std::string settingsName;
    std::string name;
    std::shared_ptr<Parameter> parameter;
};

class ParameterService : public ConfigurableService {
public:
    // Which kind of document a "parameters" section comes from. A full configuration (config.json
    // or a workspace) replaces the favourite shaders and sources; a strand only adds its favourite
    // parameters and stage shaders and leaves the user's favourite shaders and sources alone.
    enum class DocumentKind { full, strand };

    static ParameterService* getInstance();
    ParameterService() = default;
    void setup() {}

    // Registry.
    std::shared_ptr<Parameter> getParameter(const std::string& id) const;
    void addParameter(std::shared_ptr<Parameter> parameter);
    // Registers a parameter whose id changed from previousId: the entry under previousId is
    // erased when it holds this same parameter, then the parameter is added under its new id.
    void reregisterParameter(const std::string& previousId, const std::shared_ptr<Parameter>& parameter);
    void removeParameters(const std::vector<std::shared_ptr<Parameter>>& list);
    void addDrivenParameter(const std::shared_ptr<Parameter>& parameter);
    void removeDrivenParameter(const std::shared_ptr<Parameter>& parameter);
    // Constant time: the parameter's inUse mark stands for its membership of parametersInUse.
    void markParameterInUse(const std::shared_ptr<Parameter>& parameter);
    // Per frame: clears the in-use marks, then applies every driver in list order.
    void update();

    // Favourites. The toggles announce a configuration change (which autosaves), then notify
    // `subject`.
    std::shared_ptr<FavoriteParameter> addFavoriteParameter(const std::shared_ptr<Parameter>& parameter);
    bool isFavoriteParameter(const std::shared_ptr<Parameter>& parameter) const;
    void removeFavoriteParameter(const std::shared_ptr<Parameter>& parameter);
    void toggleFavoriteShader(int shaderType);
    bool isFavoriteShader(int shaderType) const;
    void toggleFavoriteSource(int sourceCode);
    bool isFavoriteSource(int sourceCode) const;
    void toggleStageShader(const std::string& connectableId);
    bool isStageShader(const std::string& connectableId) const;
    void removeStageShader(const std::string& connectableId);

    // The "parameters" section: {"favoriteParameters": [...], "favoriteShaders": [...],
    // "favoriteSources": [...], "stageShaders": [...]}, each in ascending order.
    nlohmann::json config() override;
    // Loads the section of a full configuration or workspace.
    void loadConfig(const nlohmann::json& section) override;
    // Loads the section of the given kind of document. A missing or wrongly typed member raises
    // the JSON library's type error; what was read before it stays applied.
    void loadConfig(const nlohmann::json& section, DocumentKind kind);

    observable::subject<void()> subject;
    std::map<std::string, std::shared_ptr<FavoriteParameter>> favoriteParameters;
    std::map<std::string, std::shared_ptr<Parameter>> parameters;
    std::vector<std::shared_ptr<Parameter>> drivenParameters;
    std::vector<std::shared_ptr<Parameter>> parametersInUse;
    std::shared_ptr<Parameter> selectedParameter;
    std::set<int> favoriteShaders;
    std::set<int> favoriteSources;  // generator ShaderSourceType, or 1000 + VideoSourceType
    std::set<std::string> stageShaders;

private:
    template <class Set, class Value>
    void toggle(Set& set, const Value& value);
};

// Copies each link's source value into its target once per frame (float value only). Nothing in
// the engine adds a link yet, so the table stays empty.
class ParameterLinkService {
public:
    static ParameterLinkService* getInstance();
    void update();

    // key -> (target, source)
    std::map<std::string, std::pair<std::shared_ptr<Parameter>, std::shared_ptr<Parameter>>> links;
};
