/*
 * Keeps one replaceable instance for each service type and falls back to a default-built one while
 * none is installed. The fallback for recent workspaces works on a JSON list in the user defaults:
 * an addition reads the whole list, edits it and writes it back, so reader and writer must agree
 * on the keys. The random UUIDs made at the end identify those entries.
 */
#include "app/client/EditorServices.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>

#include "app/client/TextureProvider.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/MainQueue.h"

namespace {
template <class Service>
std::shared_ptr<Service>& installed() {
    static std::shared_ptr<Service> service;
    return service;
}
template <class Service>
Service& sharedOrStandIn() {
    static Service standIn;
    auto& service = installed<Service>();
    return service ? *service : standIn;
}

const char* const RecentKey = "veloran.recentWorkspaces";
constexpr size_t MaxRecent = 10;
}  // namespace

PreviewWindowManager& PreviewWindowManager::shared() { return sharedOrStandIn<PreviewWindowManager>(); }
void PreviewWindowManager::install(std::shared_ptr<PreviewWindowManager> manager) {
    installed<PreviewWindowManager>() = std::move(manager);
}

ScreenshotService& ScreenshotService::shared() { return sharedOrStandIn<ScreenshotService>(); }
void ScreenshotService::install(std::shared_ptr<ScreenshotService> service) {
    installed<ScreenshotService>() = std::move(service);
}

ScreenshotResult ScreenshotService::captureScreenshot(const std::string& connectableId, ScreenshotMode) {
    if (!TextureProvider::shared().snapshot(connectableId)) return {ScreenshotResult::NoTexture{}};
    return {ScreenshotResult::Cancelled{}};
}

RecentWorkspacesService& RecentWorkspacesService::shared() { return sharedOrStandIn<RecentWorkspacesService>(); }
void RecentWorkspacesService::install(std::shared_ptr<RecentWorkspacesService> service) {
    installed<RecentWorkspacesService>() = std::move(service);
}

std::vector<RecentWorkspacesService::RecentWorkspace> RecentWorkspacesService::recentWorkspaces() const {
    std::vector<RecentWorkspace> list;
    const auto text = ui::UserDefaults::standard().jsonForKey(RecentKey);
    if (!text) return list;
    // Parsing without exceptions turns malformed text into a discarded value, which is no array,
    // so damaged data reads as an empty list.
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_array()) return list;
    for (const auto& entry : json) {
        if (!entry.is_object()) continue;
        RecentWorkspace w;
        w.id = entry.value("id", "");
        w.name = entry.value("name", "");
        w.path = entry.value("path", "");
        w.lastOpened = entry.value("lastOpened", 0.0);
        if (!w.path.empty()) list.push_back(std::move(w));
    }
    return list;
}

void RecentWorkspacesService::addRecentWorkspace(const std::string& path) {
    auto list = recentWorkspaces();
    std::erase_if(list, [&](const RecentWorkspace& w) { return w.path == path; });
    // The clock counts from 1970 and the stored time from 2001, 978307200 seconds later: a clock
    // reading of 978307260 is stored as 60.
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() - 978307200.0;
    // A path already listed gets a new id too, since its old entry was erased above.
    list.insert(list.begin(),
                {makeRandomUuid(), std::filesystem::path(path).stem().string(), path, std::nullopt, now});
    if (list.size() > MaxRecent) list.resize(MaxRecent);
    nlohmann::json json = nlohmann::json::array();
    for (const auto& w : list)
        json.push_back({{"id", w.id}, {"name", w.name}, {"path", w.path}, {"lastOpened", w.lastOpened}});
    ui::UserDefaults::standard().setJson(RecentKey, json.dump());
}

std::string makeRandomUuid() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    std::uniform_int_distribution<uint64_t> bits;
    uint64_t high = bits(random), low = bits(random);
    // Only bits 12 to 15 change, the first digit of the third group: abcd becomes 4bcd.
    high = (high & ~0xF000ull) | 0x4000ull;                        // version 4
    low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;  // the variant
    char text[37];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%012llx", unsigned(high >> 32), unsigned((high >> 16) & 0xFFFF),
                  unsigned(high & 0xFFFF), unsigned(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}
