#pragma once
// The community strand service's four requests: share, feed, vote and fetch. Each runs its whole
// exchange on the calling thread (the bridge gives each a worker of its own) and calls its
// completion exactly once before it returns. Slugs must be plain slugs and voter ids are
// percent-encoded: nothing from outside is pasted into a request target as it stands.
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct SharedStrandRecord {
    std::string slug, title, description, previewUrl, author;
    int upvotes = 0, downvotes = 0, score = 0, views = 0, opens = 0;
    std::string createdAt, userVote;
};

struct StrandFeedPage {
    std::vector<SharedStrandRecord> records;
    int totalPages = 0;
};

namespace StrandCommunityClient {

inline const char* const UserAgent = "veloran-app/1.0";

// (success, slug or URL / error message)
using TextCompletion = std::function<void(bool, const std::string&)>;
using FeedCompletion = std::function<void(bool, const StrandFeedPage&)>;
// (success, upvotes, downvotes, score, the voter's vote)
using VoteCompletion = std::function<void(bool, int, int, int, const std::string&)>;

void shareStrand(const std::string& title, const std::string& strandJson, const std::string& description,
                 const std::string& author, const std::string& previewPng, const TextCompletion& completion);
void fetchStrandFeed(int page, int limit, const std::string& voterId, const FeedCompletion& completion);
void voteStrand(const std::string& voterId, const std::string& vote, const std::string& slug,
                const VoteCompletion& completion);
void fetchSharedStrand(const std::string& slug, const TextCompletion& completion);

// The feed's target: "/api/strands/feed?page=<page>&limit=<limit>[&voter_id=<encoded id>]".
std::string feedTarget(int page, int limit, const std::string& voterId);

// The readers of the service's replies (the bodies of its successful answers), as the requests
// above read them. A body nested deeper than MaxJsonDepth is no JSON to them (parseJsonInput,
// which logs it).
// A share reply: its "slug", else its "url"; empty when it has neither text.
std::string readShareReply(const std::string& body);
// A feed page; none when the reply is not one (logged).
std::optional<StrandFeedPage> readFeedPage(const std::string& body);
struct VoteReply {
    int upvotes = 0, downvotes = 0, score = 0;
    std::string userVote;
};
// A vote reply; none when the reply is not one (logged).
std::optional<VoteReply> readVoteReply(const std::string& body);
// A shared strand reply: the text of its "strand" ("" when it has none); none when the reply is
// not an object or its "strand" is not a text.
std::optional<std::string> readSharedStrandReply(const std::string& body);

}  // namespace StrandCommunityClient
