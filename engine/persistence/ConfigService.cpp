/*
 * Holds one process-wide instance, made on first use and never destroyed, and counts save
 * requests, ignoring those that arrive while the loading flag is set.
 */
#include "engine/persistence/ConfigService.h"

#include <nlohmann/json.hpp>

ConfigService* ConfigService::getInstance() {
    static ConfigService* instance = new ConfigService();
    return instance;
}

nlohmann::json ConfigService::currentConfig() { return nlohmann::json::object(); }

void ConfigService::saveConfig() {
    if (loading_) return;
    ++saveCount_;
}

void ConfigService::loadConfig() {}

void ConfigService::loadConfigFromPath(const std::string&) {}
