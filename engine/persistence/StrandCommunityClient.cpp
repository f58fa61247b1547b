/*
 * Sends the community service's four requests and turns the replies into values. Each request
 * function looks up the base URL, builds a net::Request, sends it through exchange under limits of
 * its own, and hands the outcome to its completion before it returns. The replies are read by
 * separate functions that go from a body to a value and need no connection. The feed and vote
 * readers throw inside and catch at their own edge, while the share and shared strand readers
 * report a bad body through their return value. Nothing is kept between calls.
 */
#include "engine/persistence/StrandCommunityClient.h"

#include <optional>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "engine/model/Identifiers.h"
#include "engine/persistence/WebServiceSettings.h"
#include "platform/files/JsonInput.h"
#include "platform/net/HttpsClient.h"

using json = nlohmann::json;

namespace StrandCommunityClient {

namespace {

const std::string InvalidSlugMessage = "Invalid strand slug";

// The community service's base, or the message that explains why there is none.
std::optional<net::HttpsUrl> communityBase(std::string& message) {
    // The setting is read again for every request, so no base from an earlier call is held here.
    const std::string base = WebServiceSettings::getInstance()->communityBaseUrl();
    if (base.empty()) {
        message = CommunityNotConfiguredMessage;
        return std::nullopt;
    }
    // The parser's reason goes to the log only; the caller gets the short message. The url is
    // empty in that case and falls through to the return.
    std::string error;
    auto url = net::parseHttpsUrl(base, &error);
    if (!url) {
        logFormatted("The community service URL %s cannot be used: %s", base.c_str(), error.c_str());
        message = "Invalid API URL";
    }
    return url;
}

// Sets the user agent and the limits over whatever the request held. The request is taken by value
// so that it can be moved on with its body or form parts.
net::Response exchange(const net::HttpsUrl& base, net::Request request, const net::Limits& limits) {
    request.userAgent = UserAgent;
    request.limits = limits;
    return net::send(base, std::move(request));
}

// Text rule: absent or null gives empty text, a string its text, anything else fails the reply.
std::string textMember(const json& object, const char* key) {
    // find rather than operator[], which must not be used on a const object for a key it lacks.
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    if (!it->is_string()) throw std::runtime_error(std::string("\"") + key + "\" is not a string");
    return it->get<std::string>();
}

// Number rule: absent gives the default, a number or a boolean its value cut to an int, anything
// else (null included) fails the reply.
int numberMember(const json& object, const char* key, int fallback) {
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    // The JSON library does not count a boolean as a number, so it is handled first; below, it
    // would fail the reply.
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    if (!it->is_number()) throw std::runtime_error(std::string("\"") + key + "\" is not a number");
    const double value = it->get<double>();
    // The bounds lie one beyond the ends of a 32-bit int because the cast cuts toward zero:
    // 2147483647.9 still becomes 2147483647, and 2147483648 is refused. Casting a value outside
    // the range would be undefined behaviour. The negated form also refuses a NaN, for which both
    // comparisons are false.
    if (!(value > -2147483649.0 && value < 2147483648.0)) throw std::runtime_error(std::string("\"") + key + "\" is out of range");
    return static_cast<int>(value);
}

// The reply's document, parsed with the bound on its nesting; thrown with the parser's reason when
// it is none.
json replyDocument(const std::string& body, const char* origin) {
    // Turns the parser's status into an exception, so that the readers handle a malformed body and
    // a member of the wrong kind in one catch.
    json document;
    std::string error;
    if (parseJsonInput(body, document, origin, &error) != JsonInputStatus::ok) throw std::runtime_error(error);
    return document;
}

SharedStrandRecord recordFrom(const json& element) {
    // Without this check an element such as 5 would pass as a record of empty texts and zeros,
    // since find on a value that is not an object finds nothing.
    if (!element.is_object()) throw std::runtime_error("a feed element is not an object");
    SharedStrandRecord record;
    record.slug = textMember(element, "slug");
    record.title = textMember(element, "title");
    record.description = textMember(element, "description");
    record.previewUrl = textMember(element, "preview_url");
    record.author = textMember(element, "author");
    // A missing count is 0, but one of the wrong kind throws out of here and through the loop in
    // readFeedPage, so a single bad element fails the whole page.
    record.upvotes = numberMember(element, "upvotes", 0);
    record.downvotes = numberMember(element, "downvotes", 0);
    record.score = numberMember(element, "score", 0);
    record.views = numberMember(element, "views", 0);
    record.opens = numberMember(element, "opens", 0);
    record.createdAt = textMember(element, "created_at");
    record.userVote = textMember(element, "user_vote");
    return record;
}

}  // namespace

// The voter id is encoded so that an "&" or "=" in it cannot begin another parameter: page 2,
// limit 20 and the id "a&b" end in "page=2&limit=20&voter_id=a%26b".
std::string feedTarget(int page, int limit, const std::string& voterId) {
    std::string target = "/api/strands/feed?page=" + std::to_string(page) + "&limit=" + std::to_string(limit);
    if (!voterId.empty()) target += "&voter_id=" + net::percentEncode(voterId);
    return target;
}

void shareStrand(const std::string& title, const std::string& strandJson, const std::string& description,
                 const std::string& author, const std::string& previewPng, const TextCompletion& completion) {
    std::string message;
    auto base = communityBase(message);
    // Every early return hands over its result in the same statement, which keeps the completion
    // to exactly one call. Here the message is the one communityBase wrote.
    if (!base) return completion(false, message);
    net::Request request;
    request.method = "POST";
    request.target = "/api/strands/share";
    request.form.push_back({"title", title, "", "text/plain"});
    request.form.push_back({"strand", strandJson, "", "application/json"});
    // Optional parts are left out when empty, so the service sees no such part instead of an empty
    // one. Only the preview is sent with a file name.
    if (!description.empty()) request.form.push_back({"description", description, "", "text/plain"});
    if (!author.empty()) request.form.push_back({"author", author, "", "text/plain"});
    if (!previewPng.empty()) request.form.push_back({"preview", previewPng, "preview.png", "image/png"});
    const net::Response response = exchange(*base, std::move(request), WebCallLimits::Share);
    // Whether a reply came at all is tested first; the status says something only when one did.
    if (!response.received) return completion(false, noReplyMessage(response, "Network error"));
    if (response.status == 429) return completion(false, "Too many shares. Please wait.");
    if (response.status != 201) return completion(false, "Server returned status " + std::to_string(response.status));
    // The 201 alone makes the share a success. The text is empty when the body gives neither a
    // slug nor a URL.
    completion(true, readShareReply(response.body));
}

void fetchStrandFeed(int page, int limit, const std::string& voterId, const FeedCompletion& completion) {
    std::string message;
    auto base = communityBase(message);
    if (!base) return completion(false, {});
    net::Request request;
    request.target = feedTarget(page, limit, voterId);
    const net::Response response = exchange(*base, std::move(request), WebCallLimits::Feed);
    // Gets every response before the failed ones are dropped below, because the feed's completion
    // has no text to carry a reason.
    noticeRefusedReply("Could not load the community feed", response);
    if (!response.received || response.status != 200) return completion(false, {});
    const auto read = readFeedPage(response.body);
    completion(read.has_value(), read.value_or(StrandFeedPage{}));
}

void voteStrand(const std::string& voterId, const std::string& vote, const std::string& slug,
                const VoteCompletion& completion) {
    std::string message;
    auto base = communityBase(message);
    // The slug goes into the path unencoded, so one that is not valid must end the call before the
    // target is built.
    if (!base || !net::isValidSlug(slug)) return completion(false, 0, 0, 0, "");
    net::Request request;
    request.method = "POST";
    request.target = "/api/strands/" + slug + "/vote";
    request.contentType = "application/json";
    // With the replace handler, bytes that are not valid UTF-8 become the replacement character;
    // the default handler would throw out of this function. The -1 gives the compact form on one
    // line.
    request.body = json{{"vote", vote}, {"voter_id", voterId}}.dump(-1, ' ', false, json::error_handler_t::replace);
    const net::Response response = exchange(*base, std::move(request), WebCallLimits::Vote);
    noticeRefusedReply("Could not vote", response);
    if (!response.received || response.status != 200) return completion(false, 0, 0, 0, "");
    const auto reply = readVoteReply(response.body);
    if (!reply) return completion(false, 0, 0, 0, "");
    completion(true, reply->upvotes, reply->downvotes, reply->score, reply->userVote);
}

void fetchSharedStrand(const std::string& slug, const TextCompletion& completion) {
    // Checked before the base is looked up, so a bad slug gets its own message even when no
    // service is configured.
    if (!net::isValidSlug(slug)) return completion(false, InvalidSlugMessage);
    std::string message;
    auto base = communityBase(message);
    if (!base) return completion(false, message);
    net::Request request;
    request.target = "/api/strands/shared/" + slug;
    const net::Response response = exchange(*base, std::move(request), WebCallLimits::SharedStrand);
    if (!response.received) return completion(false, noReplyMessage(response, "Network error"));
    if (response.status == 404) return completion(false, "Strand not found");
    if (response.status != 200) return completion(false, "Server returned status " + std::to_string(response.status));
    const auto strand = readSharedStrandReply(response.body);
    if (!strand) return completion(false, "Failed to parse strand data");
    completion(true, *strand);
}

std::string readShareReply(const std::string& body) {
    json document;
    parseJsonInput(body, document, "a share reply");
    // The parse status is not used; whether the document is an object decides.
    if (!document.is_object()) return "";
    auto slug = document.find("slug");
    auto url = document.find("url");
    // A slug that is present settles the answer even when it is not a text: {"slug": 5, "url":
    // "u"} gives "", and the URL is not tried.
    if (slug != document.end()) return slug->is_string() ? slug->get<std::string>() : "";
    if (url != document.end()) return url->is_string() ? url->get<std::string>() : "";
    return "";
}

std::optional<StrandFeedPage> readFeedPage(const std::string& body) {
    StrandFeedPage result;
    try {
        const json document = replyDocument(body, "a community feed page");
        if (!document.is_object()) throw std::runtime_error("the reply is not an object");
        // A page that was read counts as at least one page when the reply has no pagination
        // object; the struct's own 0 is what a failed request hands over.
        result.totalPages = 1;
        if (auto pagination = document.find("pagination"); pagination != document.end() && pagination->is_object())
            result.totalPages = numberMember(*pagination, "total_pages", 1);
        // An absent or null "strands" and an empty object all give a page without records. An
        // object with members, or any other kind, fails the page.
        auto strands = document.find("strands");
        if (strands != document.end() && !strands->is_null()) {
            if (strands->is_array()) {
                for (const json& element : *strands) result.records.push_back(recordFrom(element));
            } else if (!(strands->is_object() && strands->empty())) {
                throw std::runtime_error("\"strands\" is not an array");
            }
        }
    } catch (const std::exception& error) {
        // Records gathered before the error are dropped with the result, so callers never get part
        // of a page.
        logFormatted("Could not read the strand feed: %s", error.what());
        return std::nullopt;
    }
    return result;
}

std::optional<VoteReply> readVoteReply(const std::string& body) {
    try {
        const json document = replyDocument(body, "a vote reply");
        // Needed because the members are optional: an array would otherwise read as a vote of
        // zeros, just as an empty object does.
        if (!document.is_object()) throw std::runtime_error("the reply is not an object");
        VoteReply reply;
        reply.userVote = textMember(document, "user_vote");
        reply.upvotes = numberMember(document, "upvotes", 0);
        reply.downvotes = numberMember(document, "downvotes", 0);
        reply.score = numberMember(document, "score", 0);
        return reply;
    } catch (const std::exception& error) {
        logFormatted("Could not read the vote reply: %s", error.what());
        return std::nullopt;
    }
}

std::optional<std::string> readSharedStrandReply(const std::string& body) {
    json document;
    parseJsonInput(body, document, "a shared strand reply");
    if (!document.is_object()) return std::nullopt;
    auto strand = document.find("strand");
    // A missing strand is an empty text inside a filled optional, which fetchSharedStrand passes
    // on as a success; only an empty optional is a failure there.
    if (strand == document.end()) return "";
    if (!strand->is_string()) return std::nullopt;
    return strand->get<std::string>();
}

}  // namespace StrandCommunityClient
