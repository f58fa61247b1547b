#pragma once
// The base of every engine service that owns one section of the configuration document: it
// produces its section as JSON and restores itself from such a section. Services live until the
// process ends and are never deleted through this base.
#include <nlohmann/json_fwd.hpp>

class ConfigurableService {
public:
    virtual nlohmann::json config() = 0;
    virtual void loadConfig(const nlohmann::json& section) = 0;

protected:
    ConfigurableService() = default;
    ~ConfigurableService() = default;
};
