#pragma once
// The configuration document: one JSON object with a section per service, saved to config.json in
// the application folder and loaded back section by section.
#include <atomic>
#include <string>

#include <nlohmann/json_fwd.hpp>

class ConfigService {
public:
    static ConfigService* getInstance();

    // The whole document (also the form of a workspace file).
    nlohmann::json currentConfig();
    // Writes currentConfig() to config.json; does nothing while a load is in progress.
    void saveConfig();
    void loadConfig();
    void loadConfigFromPath(const std::string& path);
    bool isLoading() const { return loading_.load(); }
    // Number of completed writes of config.json (for diagnostics and tests).
    int saveCount() const { return saveCount_.load(); }

private:
    ConfigService() = default;
    std::atomic<bool> loading_{false};
    std::atomic<int> saveCount_{0};
};
