/*
 * Holds three configured base URLs behind one mutex and resolves them at the moment of asking, so
 * an environment variable wins over the stored text without replacing it. The setters and
 * loadConfig change the stored texts, and config writes those back out. Beside this, a
 * process-wide handler under its own mutex receives the reasons for refused replies, while
 * noReplyMessage turns such a reason into text for a request that reports its own failure.
 */
#include "engine/persistence/WebServiceSettings.h"

#include <cctype>
#include <cstdlib>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/model/Constants.h"
#include "engine/model/Identifiers.h"
#include "platform/net/HttpsClient.h"

namespace {

// An empty variable counts as unset. Callers hold mutex_, because `configured` refers to a member
// that a setter could change during the copy.
std::string withOverride(const char* variable, const std::string& configured) {
    const char* value = std::getenv(variable);
    return value && *value ? std::string(value) : configured;
}

std::mutex noticeMutex;
std::function<void(const std::string&)> noticeHandler;

}  // namespace

void setWebServiceNoticeHandler(std::function<void(const std::string&)> handler) {
    std::lock_guard<std::mutex> lock(noticeMutex);
    noticeHandler = std::move(handler);
}

void noticeRefusedReply(const std::string& what, const net::Response& response) {
    if (!response.refused()) return;
    logFormatted("%s: %s", what.c_str(), response.error.c_str());
    std::function<void(const std::string&)> handler;
    {
        // The handler is copied under the lock and called after it is released: the mutex is not
        // recursive, so a handler that set a new handler would otherwise deadlock.
        std::lock_guard<std::mutex> lock(noticeMutex);
        handler = noticeHandler;
    }
    if (handler) handler(what + ": " + response.error);
}

std::string noReplyMessage(const net::Response& response, const std::string& otherwise) {
    if (!response.refused() || response.error.empty()) return otherwise;
    std::string reason = response.error;
    // The cast to unsigned char is needed because toupper is undefined for negative char values,
    // such as bytes of UTF-8 text.
    reason[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(reason[0])));
    return reason;
}

WebServiceSettings* WebServiceSettings::getInstance() {
    // Never deleted, so threads still running at process exit can keep using it.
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

std::string WebServiceSettings::communityWebBaseUrl() const {
    std::string url;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        url = withOverride(CommunityWebUrlEnvironmentVariable, communityWebUrl_);
    }
    while (!url.empty() && url.back() == '/') url.pop_back();
    // The check runs on a copy after the slashes are cut; a text of slashes alone has become empty
    // by now.
    return net::parseHttpsUrl(url) ? url : std::string();
}

void WebServiceSettings::setLibraryBaseUrl(const std::string& url) {
    std::lock_guard<std::mutex> lock(mutex_);
    libraryUrl_ = url;
}

void WebServiceSettings::setCommunityBaseUrl(const std::string& url) {
    std::lock_guard<std::mutex> lock(mutex_);
    communityUrl_ = url;
}

void WebServiceSettings::setCommunityWebBaseUrl(const std::string& url) {
    std::lock_guard<std::mutex> lock(mutex_);
    communityWebUrl_ = url;
}

nlohmann::json WebServiceSettings::config() {
    std::lock_guard<std::mutex> lock(mutex_);
    return {{LibraryUrlJsonKey, libraryUrl_},
            {CommunityUrlJsonKey, communityUrl_},
            {CommunityWebUrlJsonKey, communityWebUrl_}};
}

void WebServiceSettings::loadConfig(const nlohmann::json& section) {
    // Each text that is present replaces its value.
    const std::pair<const std::string*, std::string WebServiceSettings::*> keys[] = {
        {&LibraryUrlJsonKey, &WebServiceSettings::libraryUrl_},
        {&CommunityUrlJsonKey, &WebServiceSettings::communityUrl_},
        {&CommunityWebUrlJsonKey, &WebServiceSettings::communityWebUrl_}};
    // Values are gathered before any member changes, since get throws on a non-string: with a good
    // libraryUrl and a number for communityUrl, the stored library URL stays as it was.
    std::vector<std::pair<std::string WebServiceSettings::*, std::string>> read;
    for (const auto& [key, member] : keys)
        if (auto it = section.find(*key); it != section.end()) read.emplace_back(member, it->get<std::string>());
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [member, value] : read) this->*member = std::move(value);
}
