#pragma once
// The community's side of the editor model: the shared strands' feed with its pages, sorting and
// votes, shared strands opened by link, and sharing a strand. Part of the editor model
// (EditorCore.h).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "app/client/EditorCore.h"
#include "app/client/Published.h"

class EditorBrowsers;
class EditorCanvas;
class EditorPanels;

class EditorCommunity {
public:
    // A strand shared turns the browsers' sidebar to the community's strands; a shared strand
    // opened is fitted into the canvas; what cannot be opened is told in the panels' toast.
    EditorCommunity(EditorCore& core, EditorBrowsers& browsers, EditorCanvas& canvas, EditorPanels& panels)
        : core_(core), browsers_(browsers), canvas_(canvas), panels_(panels) {}

    enum class StrandViewMode { local, community };
    enum class CommunitySortOrder { newest, popular, mostViewed, topRated };
    static constexpr std::array allCommunitySortOrders = {CommunitySortOrder::newest, CommunitySortOrder::popular,
                                                          CommunitySortOrder::mostViewed,
                                                          CommunitySortOrder::topRated};
    static std::string rawValue(CommunitySortOrder order);
    static std::optional<CommunitySortOrder> sortOrderFromRawValue(const std::string& rawValue);

    struct ShareSuccess {
        std::string slug;
    };
    struct ShareError {
        std::string message;
    };
    using ShareResult = std::variant<ShareSuccess, ShareError>;

    Published<std::vector<SharedStrandInfo>> communityStrands;
    Published<int64_t> communityPage{1};
    Published<int64_t> communityTotalPages{1};
    Published<bool> communityLoading{false};
    Published<CommunitySortOrder> communitySortOrder{CommunitySortOrder::newest};
    Published<StrandViewMode> strandViewMode{StrandViewMode::local};
    Published<std::optional<std::string>> shareNodeId;
    Published<bool> showShareSheet{false};
    Published<bool> shareInProgress{false};
    Published<std::optional<ShareResult>, Notify::always> shareResult;

    void loadCommunityPage(int64_t page);
    // The page after the last one loaded; ignored while a page is loading (a refresh under way
    // would otherwise be overtaken and the next page appended to the list it replaces).
    void loadNextCommunityPage();
    std::vector<SharedStrandInfo> sortedCommunityStrands() const;
    void voteOnStrand(const std::string& slug, const std::string& vote);
    void shareStrand(const std::string& nodeId, const std::string& title, const std::string& description,
                     const std::string& author, std::optional<std::vector<uint8_t>> previewPng);
    // This installation's voter id, made once and stored.
    static std::string voterId();
    // The community's public web pages (no trailing slash); none when none is configured.
    std::optional<std::string> communityWebUrl() const;
    // A strand's web link: the base, "/strands/" and the slug; none when the slug is no plain slug
    // (as opening and voting refuse it).
    static std::optional<std::string> strandLink(const std::string& webUrl, const std::string& slug);

    // A feed preview picture's file, fetched off the main thread: the bytes on the main thread, or
    // none when the address is no https URL, the server does not answer 200, sends more than
    // MaxPreviewBytes or takes more than 30 s (and none once the model is gone or cleaned up). A
    // fetch still waiting or running when the front end's threads stop (quit) is dropped and
    // answers nothing.
    static constexpr size_t MaxPreviewBytes = 8u << 20;
    // Whether the address is one fetchPreviewImage would fetch (an https URL with a host).
    static bool isFetchablePreviewUrl(const std::string& url);
    using PreviewBytes = std::function<void(std::optional<std::string>)>;
    void fetchPreviewImage(const std::string& url, PreviewBytes done);
    void openSharedStrand(const std::string& slug);
    // The fetched strand's document (ok), or the error's description; a strand that cannot be
    // opened (no reply, no service, nothing loadable) is said in a toast.
    void sharedStrandArrived(bool ok, const std::string& jsonOrError);
    static constexpr double SharedStrandToastSeconds = 5.0;

private:
    EditorCore& core_;
    EditorBrowsers& browsers_;
    EditorCanvas& canvas_;
    EditorPanels& panels_;
    // The newest feed request and the votes in flight per slug.
    uint64_t feedRequest_ = 0;
    struct PendingVote {
        uint64_t latest;
        int64_t upvotes, downvotes, score;
        std::optional<std::string> userVote;
    };
    std::unordered_map<std::string, PendingVote> voteRequest_;
    uint64_t lastVote_ = 0;
};
