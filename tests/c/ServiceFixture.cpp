/*
 * Runs one HTTPS server inside the test process and lets C code start it, stop it and ask what it
 * received. service_start reads the clip, registers the handlers through serve and returns the
 * base URL; the client under test then makes its requests, and the query functions look them up in
 * the server's record. The text queries go through lastOf, which leaves its result in one shared
 * string. Queries must come before service_stop, since the record goes away with the server.
 */
#include "tests/c/ServiceFixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/platform/media/MovieFixtures.h"
#include "tests/support/https/HttpsTestServer.h"

namespace {

using testnet::Reply;
using testnet::Request;

// Null while no server runs; the query functions test this and then give 0 or an empty text.
std::unique_ptr<testnet::HttpsTestServer> server;
// Kept outside service_start because that function returns a pointer into it.
std::string baseUrl;
std::string answer;  // the text the last query returned
// Held by the share and fetch handlers, so a fetch gets the strand and title of the same share.
std::mutex sharedMutex;
std::string sharedStrand;  // the strand of the last share
std::string sharedTitle;

std::string fileBytes(const std::string& path) {
    // A file that cannot be opened reads as an empty string, which service_start takes as failure.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void serve(testnet::HttpsTestServer& s, const std::string& clip) {
    const std::string base = s.baseUrl();
    const nlohmann::json index = nlohmann::json::array({{{"id", SERVICE_CLIP_ID},
                                                         {"name", SERVICE_CLIP_NAME},
                                                         {"filename", SERVICE_CLIP_FILE},
                                                         {"url", base + "/clips/" SERVICE_CLIP_FILE},
                                                         {"thumbnailUrl", base + "/thumbs/counting.png"},
                                                         {"thumbnailFilename", "counting.png"},
                                                         {"category", "Test"}}});
    // The handler owns its copy of the text, because it runs after serve has returned and index is
    // gone. The clip below is captured by copy for the same reason.
    s.on("GET", "/api/media", [text = index.dump()](const Request&) { return Reply(200, text); });
    s.on("GET", "/thumbs/counting.png", [](const Request&) { return Reply(200, "PNG"); });
    s.on("GET", "/clips/" SERVICE_CLIP_FILE, [clip](const Request& r) { return testnet::rangeReply(r, clip, "video/mp4"); });
    s.on("POST", "/api/strands/share", [](const Request& r) {
        std::lock_guard<std::mutex> lock(sharedMutex);
        auto strand = r.form.find("strand");
        auto title = r.form.find("title");
        // A missing form field is stored as an empty text; with no strand the share still answers
        // 201, but the later fetch gives 404.
        sharedStrand = strand == r.form.end() ? "" : strand->second.content;
        sharedTitle = title == r.form.end() ? "" : title->second.content;
        return Reply(201, nlohmann::json{{"slug", SERVICE_SHARED_SLUG}}.dump());
    });
    s.on("GET", "/api/strands/feed", [](const Request&) {
        // The request is ignored, so any page asked for holds these same two strands. The second
        // leaves out most fields and has a null vote, which makes the client handle a sparse
        // entry.
        const nlohmann::json page = {
            {"strands",
             {{{"slug", SERVICE_SHARED_SLUG}, {"title", "Glow"}, {"description", "warm"}, {"author", "Ann"},
               {"preview_url", "https://127.0.0.1/p.png"}, {"upvotes", 3}, {"downvotes", 1}, {"score", 2.9},
               {"views", 10}, {"opens", 4}, {"created_at", "2026-01-02"}, {"user_vote", "up"}},
              {{"slug", "other"}, {"upvotes", 0}, {"user_vote", nullptr}}}},
            {"pagination", {{"total_pages", 4}}}};
        return Reply(200, page.dump());
    });
    s.on("POST", "/api/strands/" SERVICE_SHARED_SLUG "/vote", [](const Request&) {
        // A fixed reply: the vote is not stored, and the feed goes on reporting "up" with one
        // downvote.
        return Reply(200, R"({"user_vote":"down","upvotes":3,"downvotes":2,"score":1})");
    });
    s.on("GET", "/api/strands/shared/" SERVICE_SHARED_SLUG, [](const Request&) {
        std::lock_guard<std::mutex> lock(sharedMutex);
        // Empty until a share has brought a strand.
        if (sharedStrand.empty()) return Reply(404, "{}");
        return Reply(200, nlohmann::json{{"strand", sharedStrand}, {"title", sharedTitle}}.dump());
    });
}

// Clears the answer first, so a null path, a stopped server or a path with no requests gives "".
// read returns its text by value, so the result outlives the local list of requests.
const char* lastOf(const char* path, const std::function<std::string(const Request&)>& read) {
    answer.clear();
    if (server && path) {
        auto requests = server->requestsTo(path);
        if (!requests.empty()) answer = read(requests.back());
    }
    return answer.c_str();
}

}  // namespace

extern "C" {

const char* service_start(void) {
    try {
        const std::string movie = movietest::indexMovie("counting.mp4");
        const std::string clip = fileBytes(movie);
        if (clip.empty()) return nullptr;
        testnet::trustTestAuthority();
        server = std::make_unique<testnet::HttpsTestServer>();
        // The handlers are in place before the URL is handed out, so a caller cannot reach a path
        // that is not yet served.
        serve(*server, clip);
        baseUrl = server->baseUrl();
        return baseUrl.c_str();
    } catch (const std::exception&) {
        // The exception ends here because a C caller cannot catch it; dropping the server makes
        // later queries report nothing.
        server.reset();
        return nullptr;
    }
}

void service_stop(void) { server.reset(); }

int service_request_count(const char* path) {
    return server && path ? static_cast<int>(server->requestsTo(path).size()) : 0;
}

int service_request_total(void) { return server ? static_cast<int>(server->requests().size()) : 0; }

const char* service_last_header(const char* path, const char* name) {
    // A null name must not reach the header lookup as a string. Capturing the bare pointer is fine
    // because lastOf calls the lambda before it returns.
    return lastOf(path, [name](const Request& r) { return name ? r.header(name) : std::string(); });
}

const char* service_last_target(const char* path) {
    return lastOf(path, [](const Request& r) { return r.target; });
}

const char* service_last_body(const char* path) {
    return lastOf(path, [](const Request& r) { return r.body; });
}

const char* service_last_form_field(const char* path, const char* field) {
    return lastOf(path, [field](const Request& r) {
        // A null field takes the same way out as an absent one, so both give "", just as a field
        // sent empty does.
        auto it = field ? r.form.find(field) : r.form.end();
        return it == r.form.end() ? std::string() : it->second.content;
    });
}

const char* service_last_form_file_name(const char* path, const char* field) {
    return lastOf(path, [field](const Request& r) {
        auto it = field ? r.form.find(field) : r.form.end();
        return it == r.form.end() ? std::string() : it->second.fileName;
    });
}

}  // extern "C"
