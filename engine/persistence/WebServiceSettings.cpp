#include "engine/persistence/WebServiceSettings.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/model/Constants.h"

namespace {

std::string withOverride(const char* variable, const std::string& configured) {
    const char* value = std::getenv(variable);
    return value && *value ? std::string(value) : configured;
}

}  // namespace

WebServiceSettings* WebServiceSettings::getInstance() {
    static WebServiceSettings* instance = new WebServiceSettings();
    return instance;
}

std::string WebServiceSettings::libraryBaseUrl() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return withOverride(LibraryUrlEnvironmentVariable, libraryUrl_);
}

std::string WebServiceSettings::communityBaseUrl() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return withOverride(CommunityUrlEnvironmentVariable, communityUrl_);
}

void WebServiceSettings::setLibraryBaseUrl(const std::string& url) {
    std::lock_guard<std::mutex> lock(mutex_);
    libraryUrl_ = url;
}

void WebServiceSettings::setCommunityBaseUrl(const std::string& url) {
    std::lock_guard<std::mutex> lock(mutex_);
    communityUrl_ = url;
}

nlohmann::json WebServiceSettings::config() {
    std::lock_guard<std::mutex> lock(mutex_);
    return {{LibraryUrlJsonKey, libraryUrl_}, {CommunityUrlJsonKey, communityUrl_}};
}

void WebServiceSettings::loadConfig(const nlohmann::json& section) {
    std::string library, community;
    bool hasLibrary = false, hasCommunity = false;
    if (auto it = section.find(LibraryUrlJsonKey); it != section.end()) library = it->get<std::string>(), hasLibrary = true;
    if (auto it = section.find(CommunityUrlJsonKey); it != section.end())
        community = it->get<std::string>(), hasCommunity = true;
    std::lock_guard<std::mutex> lock(mutex_);
    if (hasLibrary) libraryUrl_ = std::move(library);
    if (hasCommunity) communityUrl_ = std::move(community);
}
