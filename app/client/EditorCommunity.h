#pragma once
// The community's side of the editor model: the shared strands' feed with its pages, sorting and
// votes, shared strands opened by link, and sharing a strand. Part of the editor model
// (EditorPart.h).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "app/client/EditorPart.h"
#include "app/client/Published.h"

class EditorCommunity : public EditorPart<EditorCommunity> {
public:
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
    std::vector<SharedStrandInfo> sortedCommunityStrands() const;
    void voteOnStrand(const std::string& slug, const std::string& vote);
    void shareStrand(const std::string& nodeId, const std::string& title, const std::string& description,
                     const std::string& author, std::optional<std::vector<uint8_t>> previewPng);
    // This installation's voter id, made once and stored.
    static std::string voterId();
    void openSharedStrand(const std::string& slug);
    // The fetched strand's document (ok), or the error's description.
    void sharedStrandArrived(bool ok, const std::string& jsonOrError);

private:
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
