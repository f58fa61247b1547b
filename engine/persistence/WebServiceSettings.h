#pragma once
// Where the clip library and the community service live: two https base URLs kept in the
// "webServices" section of the configuration, each overridden by an environment variable
// (VELORAN_LIBRARY_URL, VELORAN_COMMUNITY_URL) when that is set and not empty. With neither, the
// service is not configured: its requests fail at once and no host is contacted.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/model/ConfigurableService.h"
#include "platform/net/HttpsClient.h"

// The text of every request that fails because its service has no base URL (constants without a
// destructor: a request's worker may still read them while the process ends).
inline constexpr char LibraryNotConfiguredMessage[] =
    "The clip library is not configured (set VELORAN_LIBRARY_URL or \"libraryUrl\" in the configuration)";
inline constexpr char CommunityNotConfiguredMessage[] =
    "The community service is not configured (set VELORAN_COMMUNITY_URL or \"communityUrl\" in the "
    "configuration)";

// The limits of each request of the services, suited to what it fetches: a reply that is larger or
// slower fails with a clear error. A clip's download has no total time but a pace, so that a big
// clip on a slow line still comes while one that trickles does not hold its transfer for ever.
namespace WebCallLimits {
using std::chrono::seconds;
inline constexpr net::Limits Share{.connect = seconds(10), .read = seconds(30), .total = seconds(120),
                                   .maxBodyBytes = 64u << 10};
inline constexpr net::Limits Feed{.connect = seconds(10), .read = seconds(30), .total = seconds(30),
                                  .maxBodyBytes = 2u << 20};
inline constexpr net::Limits Vote{.connect = seconds(10), .read = seconds(15), .total = seconds(20),
                                  .maxBodyBytes = 64u << 10};
// A shared strand's document, from a link or the feed.
inline constexpr net::Limits SharedStrand{.connect = seconds(15), .read = seconds(30), .total = seconds(60),
                                          .maxBodyBytes = 16u << 20};
inline constexpr net::Limits LibraryIndex{.connect = seconds(10), .read = seconds(30), .total = seconds(60),
                                          .maxBodyBytes = 16u << 20};
inline constexpr net::Limits Thumbnail{.connect = seconds(10), .read = seconds(30), .total = seconds(30),
                                       .maxBodyBytes = 8u << 20};
inline constexpr net::Limits Download{.connect = seconds(15), .read = seconds(120), .total = seconds(0),
                                      .paceWindow = seconds(60), .paceBytes = 64u << 10,
                                      .maxBodyBytes = uint64_t{4} << 30};
}  // namespace WebCallLimits

// Requests with no reply text of their own (the feed, votes, the library's index, thumbnails,
// downloads) tell of a reply given up for its size or time through this handler (the bridge's),
// as "<what>: <reason>", on the request's thread.
void setWebServiceNoticeHandler(std::function<void(const std::string&)> handler);
// Tells the handler, and the log, when the response was refused (net::Response::refused).
void noticeRefusedReply(const std::string& what, const net::Response& response);
// The message of a request that got no reply, for requests that report one: why a refused reply
// was given up ("The reply is larger than 16 MB"), else `otherwise`.
std::string noReplyMessage(const net::Response& response, const std::string& otherwise);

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
