#pragma once
// Where the clip library and the community service live: two https base URLs kept in the
// "webServices" section of the configuration, each overridden by an environment variable
// (VELORAN_LIBRARY_URL, VELORAN_COMMUNITY_URL) when that is set and not empty. With neither, the
// service is not configured: its requests fail at once and no host is contacted.
#include <mutex>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/model/ConfigurableService.h"

// The text of every request that fails because its service has no base URL (constants without a
// destructor: a request's worker may still read them while the process ends).
inline constexpr char LibraryNotConfiguredMessage[] =
    "The clip library is not configured (set VELORAN_LIBRARY_URL or \"libraryUrl\" in the configuration)";
inline constexpr char CommunityNotConfiguredMessage[] =
    "The community service is not configured (set VELORAN_COMMUNITY_URL or \"communityUrl\" in the "
    "configuration)";

class WebServiceSettings : public ConfigurableService {
public:
    static WebServiceSettings* getInstance();

    // The base URL in force; empty when the service is not configured.
    std::string libraryBaseUrl() const;
    std::string communityBaseUrl() const;
    // The community's public web pages ("communityWebUrl", VELORAN_COMMUNITY_WEB_URL): an https
    // URL without its trailing slashes; empty when none is set or the one set is no https URL.
    std::string communityWebBaseUrl() const;
    void setLibraryBaseUrl(const std::string& url);
    void setCommunityBaseUrl(const std::string& url);
    void setCommunityWebBaseUrl(const std::string& url);

    // {"libraryUrl", "communityUrl", "communityWebUrl"}: the configured values (not the
    // environment's).
    nlohmann::json config() override;
    // Reads either text when present; other kinds raise the JSON library's type error.
    void loadConfig(const nlohmann::json& section) override;

private:
    WebServiceSettings() = default;
    mutable std::mutex mutex_;
    std::string libraryUrl_;
    std::string communityUrl_;
    std::string communityWebUrl_;
};
