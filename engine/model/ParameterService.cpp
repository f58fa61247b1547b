/*
 * Keeps parameters findable by id, along with the driven parameters, the marks of the current
 * frame, the favourites and the stage shaders. Parameters enter through addParameter, and one
 * whose id changes comes back through reregisterParameter so that its registry key follows. Each
 * update() drops the previous frame's marks and then runs the drivers. config() and loadConfig()
 * turn the favourites into JSON and back; loading finds favourite parameters by id, so they must
 * be registered first. ParameterLinkService is a separate table that copies values between pairs
 * of parameters.
 */
#include "engine/model/ParameterService.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/model/Constants.h"
#include "engine/model/Identifiers.h"
#include "engine/model/ConfigurationChanged.h"

namespace {

const char* const NullParameterMessage = "Attempting to add null parameter";

// A member of an object; a missing member reads as null, so converting it raises the library's
// type error.
const nlohmann::json& member(const nlohmann::json& object, const std::string& key) {
    // Static so that the returned reference stays valid after the call; a local null would dangle
    // as soon as the function returned.
    static const nlohmann::json null;
    auto it = object.find(key);
    return it == object.end() ? null : *it;
}

// Compares pointers, not ids, and keeps the order of what stays, which matters for
// drivenParameters because drivers run in list order.
void eraseListed(std::vector<std::shared_ptr<Parameter>>& from, const std::vector<std::shared_ptr<Parameter>>& listed) {
    from.erase(std::remove_if(from.begin(), from.end(),
                              [&](const std::shared_ptr<Parameter>& p) {
                                  return std::find(listed.begin(), listed.end(), p) != listed.end();
                              }),
               from.end());
}

}  // namespace

// The names are read before the pointer is moved because settingsName and name are declared ahead
// of parameter in the struct, and members initialise in declaration order. With parameter declared
// first, both names would come out empty.
FavoriteParameter::FavoriteParameter(std::shared_ptr<Parameter> favorite)
    : settingsName(favorite ? favorite->settingsName : std::string()),
      name(favorite ? favorite->name : std::string()),
      parameter(std::move(favorite)) {}

nlohmann::json FavoriteParameter::serialize() const {
    return nlohmann::json{{"settingsName", settingsName},
                          {"name", name},
                          {"paramId", parameter ? parameter->paramId : std::string()}};
}

void FavoriteParameter::deserialize(const nlohmann::json& element, const ParameterService& service) {
    parameter = service.getParameter(element.at("paramId").get<std::string>());
    settingsName = member(element, "settingsName").get<std::string>();
    name = member(element, "name").get<std::string>();
}

ParameterService* ParameterService::getInstance() {
    static ParameterService* instance = new ParameterService();  // lives until the process ends
    return instance;
}

std::shared_ptr<Parameter> ParameterService::getParameter(const std::string& id) const {
    // Uses find rather than operator[], which would insert an empty entry for an unknown id.
    auto it = parameters.find(id);
    if (it == parameters.end()) return nullptr;
    if (!it->second) {
        logFormatted("Requesting a deleted Parameter");
        return nullptr;
    }
    return it->second;
}

void ParameterService::addParameter(std::shared_ptr<Parameter> parameter) {
    if (!parameter) {
        writeLogLine(NullParameterMessage);
        return;
    }
    parameters[parameter->paramId] = parameter;
    // The flag may have come from a stored document before registration; the record made here
    // brings the favourites table in line with it.
    if (parameter->favorited.load()) addFavoriteParameter(parameter);
}

void ParameterService::reregisterParameter(const std::string& previousId, const std::shared_ptr<Parameter>& parameter) {
    if (!parameter) {
        writeLogLine(NullParameterMessage);
        return;
    }
    if (previousId != parameter->paramId) {
        auto it = parameters.find(previousId);
        // The old entry goes only if it still holds this object. If A moves from id x to y after B
        // has registered under x, B keeps x and A is simply added under y.
        if (it != parameters.end() && it->second == parameter) parameters.erase(it);
    }
    addParameter(parameter);
}

void ParameterService::removeParameters(const std::vector<std::shared_ptr<Parameter>>& list) {
    for (const auto& p : list) {
        if (p) parameters.erase(p->paramId);
    }
    eraseListed(drivenParameters, list);
    eraseListed(parametersInUse, list);
}

void ParameterService::addDrivenParameter(const std::shared_ptr<Parameter>& parameter) {
    if (!parameter) return;
    if (std::find(drivenParameters.begin(), drivenParameters.end(), parameter) == drivenParameters.end())
        drivenParameters.push_back(parameter);
}

void ParameterService::removeDrivenParameter(const std::shared_ptr<Parameter>& parameter) {
    if (!parameter) return;
    auto it = std::find(drivenParameters.begin(), drivenParameters.end(), parameter);
    if (it != drivenParameters.end()) drivenParameters.erase(it);
}

void ParameterService::markParameterInUse(const std::shared_ptr<Parameter>& parameter) {
    if (!parameter || parameter->inUse) return;
    parameter->inUse = true;
    parametersInUse.push_back(parameter);
}

void ParameterService::update() {
    // The flags must be reset while the list still names their parameters. One left true would
    // make markParameterInUse return early from then on, and the parameter would not be listed
    // again.
    for (const auto& p : parametersInUse) p->inUse = false;
    parametersInUse.clear();  // keeps its capacity
    // Iterates the member vector itself, so nothing reached from applyDriver may add or remove
    // driven parameters: that could invalidate the iterator.
    for (const auto& p : drivenParameters) p->applyDriver();
}

std::shared_ptr<FavoriteParameter> ParameterService::addFavoriteParameter(const std::shared_ptr<Parameter>& parameter) {
    if (!parameter) {
        writeLogLine(NullParameterMessage);
        return nullptr;
    }
    parameter->favorited = true;
    auto record = std::make_shared<FavoriteParameter>(parameter);
    favoriteParameters[parameter->paramId] = record;
    return record;
}

bool ParameterService::isFavoriteParameter(const std::shared_ptr<Parameter>& parameter) const {
    if (!parameter) {
        writeLogLine(NullParameterMessage);
        return false;
    }
    return favoriteParameters.count(parameter->paramId) > 0;
}

void ParameterService::removeFavoriteParameter(const std::shared_ptr<Parameter>& parameter) {
    if (!parameter) {
        writeLogLine(NullParameterMessage);
        return;
    }
    parameter->favorited = false;
    favoriteParameters.erase(parameter->paramId);
}

// Flips membership: with {3, 5}, toggling 5 leaves {3} and toggling it again restores {3, 5}. Both
// notifications come after the change, so a listener that reads the set sees the new state.
template <class Set, class Value>
void ParameterService::toggle(Set& set, const Value& value) {
    auto it = set.find(value);
    if (it != set.end())
        set.erase(it);
    else
        set.insert(value);
    configurationChanged().notify();
    subject.notify();
}

void ParameterService::toggleFavoriteShader(int shaderType) { toggle(favoriteShaders, shaderType); }
bool ParameterService::isFavoriteShader(int shaderType) const { return favoriteShaders.count(shaderType) > 0; }
void ParameterService::toggleFavoriteSource(int sourceCode) { toggle(favoriteSources, sourceCode); }
bool ParameterService::isFavoriteSource(int sourceCode) const { return favoriteSources.count(sourceCode) > 0; }
void ParameterService::toggleStageShader(const std::string& connectableId) { toggle(stageShaders, connectableId); }
bool ParameterService::isStageShader(const std::string& connectableId) const {
    return stageShaders.count(connectableId) > 0;
}
// Unlike the toggles this sends no notification, and an unknown id changes nothing.
void ParameterService::removeStageShader(const std::string& connectableId) { stageShaders.erase(connectableId); }

nlohmann::json ParameterService::config() {
    nlohmann::json favorites = nlohmann::json::array();
    for (const auto& [id, record] : favoriteParameters) {
        if (record) favorites.push_back(record->serialize());
    }
    nlohmann::json section = nlohmann::json::object();
    section[FavoriteParametersJsonKey] = std::move(favorites);
    section[FavoriteShadersJsonKey] = favoriteShaders;
    section[FavoriteSourcesJsonKey] = favoriteSources;
    section[StageShadersJsonKey] = stageShaders;
    return section;
}

void ParameterService::loadConfig(const nlohmann::json& section) { loadConfig(section, DocumentKind::full); }

void ParameterService::loadConfig(const nlohmann::json& section, DocumentKind kind) {
    if (!section.is_object()) return;

    for (const auto& element : member(section, FavoriteParametersJsonKey).get<std::vector<nlohmann::json>>()) {
        // An element without "paramId" names nothing and is skipped like an unknown id.
        if (element.is_object() && !element.contains("paramId")) continue;
        auto parameter = getParameter(element.at("paramId").get<std::string>());
        if (!parameter) continue;
        // The record starts with the parameter's current names, then the stored names overwrite
        // them.
        addFavoriteParameter(parameter)->deserialize(element, *this);
    }

    // Only these two sets are replaced. Favourite parameters and stage shaders are merged for both
    // kinds: stage shaders {a, b} with a section listing b and c become {a, b, c}.
    if (kind == DocumentKind::full) {
        favoriteShaders.clear();
        for (int type : member(section, FavoriteShadersJsonKey).get<std::vector<int>>()) favoriteShaders.insert(type);
        favoriteSources.clear();
        // Optional, unlike the other members: a full document without it leaves the set empty
        // instead of raising an error.
        if (section.contains(FavoriteSourcesJsonKey)) {
            for (int code : section.at(FavoriteSourcesJsonKey).get<std::vector<int>>()) favoriteSources.insert(code);
        }
    }

    for (auto& id : member(section, StageShadersJsonKey).get<std::vector<std::string>>()) stageShaders.insert(std::move(id));
}

ParameterLinkService* ParameterLinkService::getInstance() {
    static ParameterLinkService* instance = new ParameterLinkService();  // lives until the process ends
    return instance;
}

void ParameterLinkService::update() {
    // Visits links in key order, so a link whose source is the target of an earlier key passes on
    // the value written in this same call. A source at 2.5 sets the target's value to 2.5 while
    // its intValue stays as it was.
    for (auto& [key, link] : links) {
        if (link.first && link.second) link.first->value = link.second->value.load();
    }
}
