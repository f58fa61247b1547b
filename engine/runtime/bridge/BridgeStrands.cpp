// The bridge's strand calls (saved and template strands) and community calls (share, feed, vote,
// fetch). Community requests run on detached workers that hold copies of their arguments and touch
// no engine state; the share's strand text is built on the engine thread first.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/graph/ShaderChainerService.h"
#include "engine/graph/Strand.h"
#include "engine/model/Identifiers.h"
#include "engine/persistence/StrandCommunityClient.h"
#include "engine/persistence/StrandService.h"
#include "engine/persistence/WebServiceSettings.h"
#include "engine/runtime/bridge/BridgeNodes.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/workspace/ConfigService.h"

namespace {

// Carries strand calls from the front end to the engine's services and copies the answers into C
// strings and arrays that the front end frees. A load that brought nodes announces a changed
// graph, while saving, deleting and renaming announce changed strands through the callback held
// here. Community calls copy their arguments into a web request and answer through their callback,
// with a second path for a request that fails. The callback is atomic because registering and
// notifying can happen on different threads.
std::atomic<VLRStrandsUpdatedCallback> strandsUpdatedCallback{nullptr};
std::once_flag strandsSubscription;

void notifyStrandsUpdated() {
    // Loaded once into a local, so a callback cleared between the test and the call cannot lead to
    // a call through null.
    if (auto callback = strandsUpdatedCallback.load()) callback();
}

VLRStrandInfo* strandList(const std::vector<std::shared_ptr<AvailableStrand>>& strands, int* outCount) {
    // The strings copied here are the ones vlr_free_strand_infos frees; a new string field needs a
    // line in both.
    return bridge::makeList<VLRStrandInfo>(strands, outCount, [](VLRStrandInfo& info, const auto& strand) {
        info.id = bridge::copyString(strand->id);
        info.name = bridge::copyString(strand->name);
        info.imagePath = bridge::copyString(strand->imagePath);
    });
}

// Queued load of a strand's nodes; their ids for the front end, graph-changed when any came.
template <class Load>
char** loadNodes(Load&& load, int* outCount) {
    if (outCount) *outCount = 0;
    auto ids = bridge::runOnEngineThread([&] { return load(); }, std::vector<std::string>{});
    // Empty covers a strand that was not found, a load that brought nothing and an engine that did
    // not run the work; in each case the count stays 0 and no graph change is announced.
    if (ids.empty()) return nullptr;
    char** result = bridge::copyStringArray(ids, outCount);
    bridge::notifyGraphChanged();
    return result;
}

// Seven of these fields are copied strings, and vlr_free_shared_strand_infos must free the same
// seven.
void fillShared(VLRSharedStrandInfo& info, const SharedStrandRecord& record) {
    info.slug = bridge::copyString(record.slug);
    info.title = bridge::copyString(record.title);
    info.description = bridge::copyString(record.description);
    info.previewUrl = bridge::copyString(record.previewUrl);
    info.author = bridge::copyString(record.author);
    info.upvotes = record.upvotes;
    info.downvotes = record.downvotes;
    info.score = record.score;
    info.views = record.views;
    info.opens = record.opens;
    info.createdAt = bridge::copyString(record.createdAt);
    info.userVote = bridge::copyString(record.userVote);
}

}  // namespace

extern "C" {

char* vlr_get_strands_directory(void) { return bridge::copyString(ConfigService::strandsFolderPath()); }

bool vlr_save_strand_from_node(const char* nodeId, const char* filePath, const char* strandName) {
    if (!nodeId || !filePath || !strandName) return false;
    const std::string id = nodeId, path = filePath, name = strandName;
    const bool saved = bridge::runOnEngineThread(
        [&] {
            // Looked up inside the engine's work, so the node found is the one present when the
            // strand is built.
            auto node = bridge::findConnectable(id.c_str());
            if (!node) return false;
            Strand strand = ShaderChainerService::getInstance()->strandForConnectable(node);
            strand.name = name;
            if (!ConfigService::getInstance()->saveStrand(strand, path, "")) return false;
            // The rescan comes before the notification below, so a front end that asks for the
            // list in its callback finds the new strand.
            StrandService::getInstance()->scanStrandFolders();
            return true;
        },
        false);
    if (saved) notifyStrandsUpdated();
    return saved;
}

VLRStrandInfo* vlr_get_strands(int* outCount) {
    return strandList(StrandService::getInstance()->availableStrands(), outCount);
}

VLRStrandInfo* vlr_get_template_strands(int* outCount) {
    return strandList(StrandService::getInstance()->availableTemplates(), outCount);
}

void vlr_free_strand_infos(VLRStrandInfo* infos, int count) {
    bridge::freeList(infos, count, [](VLRStrandInfo& info) {
        std::free(info.id);
        std::free(info.name);
        std::free(info.imagePath);
    });
}

char** vlr_load_strand(const char* strandId, int* outCount) {
    if (outCount) *outCount = 0;
    if (!strandId) return nullptr;
    const std::string id = strandId;
    return loadNodes(
        [&] {
            auto strand = StrandService::getInstance()->getStrand(id);
            return strand ? ConfigService::getInstance()->loadStrandFile(strand->path) : std::vector<std::string>{};
        },
        outCount);
}

char** vlr_load_strand_from_json(const char* json, int* outCount) {
    if (outCount) *outCount = 0;
    if (!json) return nullptr;
    const std::string text = json;
    return loadNodes([&] { return ConfigService::getInstance()->loadStrandFromJson(text, true); }, outCount);
}

void vlr_delete_strand(const char* strandId) {
    if (!strandId) return;
    const std::string id = strandId;
    bridge::runOnEngineThread([&] { StrandService::getInstance()->deleteStrand(id); });
    // Sent whether or not a strand was deleted, so listeners should read the list again and not
    // assume a change.
    notifyStrandsUpdated();
}

char* vlr_rename_strand(const char* strandId, const char* newName) {
    // Null means the rename succeeded; a returned string is the reason it did not, and the caller
    // owns it.
    if (!strandId || !newName) return bridge::copyString("no strand or name was given");
    const std::string id = strandId, name = newName;
    const std::string refused = bridge::runOnEngineThread(
        [&] { return StrandService::getInstance()->renameStrand(id, name); }, std::string("the engine is not running"));
    notifyStrandsUpdated();
    return refused.empty() ? nullptr : bridge::copyString(refused);
}

void vlr_register_strands_updated_callback(VLRStrandsUpdatedCallback callback) {
    // Stored before subscribing, so the first notification already finds it. Later registrations
    // only replace the callback: two calls still leave one subscription, and null silences it.
    strandsUpdatedCallback = callback;
    std::call_once(strandsSubscription, [] { StrandService::getInstance()->subscribe(notifyStrandsUpdated); });
}

void vlr_share_strand(const char* nodeId, const char* title, const char* description, const char* author,
                      const void* previewBytes, int previewLength, VLRShareStrandCallback callback) {
    // Without a node, a title or a callback nothing is sent and nothing is reported.
    if (!nodeId || !title || !callback) return;
    const std::string id = nodeId;
    std::string strandText = bridge::runOnEngineThread(
        [&] {
            auto node = bridge::findConnectable(id.c_str());
            if (!node) return std::string();
            // Invalid UTF-8 in a strand is replaced in the output; by default dump would throw on
            // it. The -1 keeps the JSON on one line.
            return strandToJson(ShaderChainerService::getInstance()->strandForConnectable(node))
                .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        },
        std::string());
    // A missing node and a stopped engine both end here, and the callback runs on the caller's
    // thread before this function returns.
    if (strandText.empty()) {
        callback(0, bridge::copyString("Failed to serialize strand"));
        return;
    }
    std::string preview;
    // Copied by length, so zero bytes in the picture survive and the caller may free its buffer
    // after the call. Without bytes the preview stays empty.
    if (previewBytes && previewLength > 0)
        preview.assign(static_cast<const char*>(previewBytes), static_cast<size_t>(previewLength));
    bridge::startWebRequest(
        [title = std::string(title), strandText = std::move(strandText),
         description = std::string(description ? description : ""), author = std::string(author ? author : ""),
         preview = std::move(preview), callback](const ThreadGroup::Stop& stop) {
            // The reply handler refers to the worker's own callback and stop, so it is valid only
            // while shareStrand is running.
            StrandCommunityClient::shareStrand(
                title, strandText, description, author, preview, [&](bool ok, const std::string& text) {
                    // The text is copied inside the guard, so a reply dropped because of a stop
                    // allocates nothing that nobody would free.
                    stop.unlessRequested([&] { callback(ok ? 1 : 0, bridge::copyString(text)); });
                });
        },
        [callback] { callback(0, bridge::copyString("Network error")); });
}

void vlr_fetch_strand_feed(int page, int limit, const char* voterId, VLRStrandFeedCallback callback) {
    if (!callback) return;
    bridge::startWebRequest(
        [page, limit, voter = std::string(voterId ? voterId : ""), callback](const ThreadGroup::Stop& stop) {
            StrandCommunityClient::fetchStrandFeed(page, limit, voter, [&](bool ok, const StrandFeedPage& result) {
                stop.unlessRequested([&] {
                    if (!ok) return callback(0, nullptr, 0, 0);
                    int count = 0;
                    // The records pass to the callback, which frees them with
                    // vlr_free_shared_strand_infos and the same count.
                    VLRSharedStrandInfo* records =
                        bridge::makeList<VLRSharedStrandInfo>(result.records, &count, fillShared);
                    callback(1, records, count, result.totalPages);
                });
            });
        },
        [callback] { callback(0, nullptr, 0, 0); });
}

void vlr_vote_strand(const char* slug, const char* voterId, const char* vote, VLRVoteStrandCallback callback) {
    if (!slug || !voterId || !vote || !callback) return;
    // Shaped like a normal reply with zero counts, so the callback must check its first argument
    // before using the numbers.
    auto fail = [callback] { callback(0, 0, 0, 0, bridge::copyString("")); };
    bridge::startWebRequest(
        [slug = std::string(slug), voter = std::string(voterId), vote = std::string(vote),
         callback](const ThreadGroup::Stop& stop) {
            StrandCommunityClient::voteStrand(
                voter, vote, slug, [&](bool ok, int up, int down, int score, const std::string& mine) {
                    stop.unlessRequested([&] { callback(ok ? 1 : 0, up, down, score, bridge::copyString(mine)); });
                });
        },
        fail);
}

void vlr_fetch_shared_strand(const char* slug, VLRFetchSharedStrandCallback callback) {
    if (!slug || !callback) return;
    bridge::startWebRequest(
        [slug = std::string(slug), callback](const ThreadGroup::Stop& stop) {
            StrandCommunityClient::fetchSharedStrand(slug, [&](bool ok, const std::string& text) {
                stop.unlessRequested([&] { callback(ok ? 1 : 0, bridge::copyString(text)); });
            });
        },
        [callback] { callback(0, bridge::copyString("Network error")); });
}

void vlr_free_shared_strand_infos(VLRSharedStrandInfo* infos, int count) {
    bridge::freeList(infos, count, [](VLRSharedStrandInfo& info) {
        for (char* text : {info.slug, info.title, info.description, info.previewUrl, info.author, info.createdAt,
                           info.userVote})
            std::free(text);
    });
}

void vlr_register_web_service_notice_callback(VLRWebServiceNoticeCallback callback) {
    // Null removes the handler, so no notice can reach a callback that is gone.
    if (!callback) return setWebServiceNoticeHandler(nullptr);
    // Each notice hands the callback its own copy of the message to free.
    setWebServiceNoticeHandler([callback](const std::string& message) { callback(bridge::copyString(message)); });
}

char* vlr_get_community_web_url(void) {
    const std::string url = WebServiceSettings::getInstance()->communityWebBaseUrl();
    // An unset address becomes null, so the caller can test for it without reading a string.
    return url.empty() ? nullptr : bridge::copyString(url);
}

}  // extern "C"
