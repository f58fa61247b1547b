// The clip library, the community client and the link handler against a real local HTTPS server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

#include "engine/nodes/Connectable.h"
#include "engine/shaders/ShaderCatalogue.h"
#include "engine/shaders/Shader.h"
#include "engine/graph/Strand.h"
#include "engine/workspace/ConfigService.h"
#include "engine/graph/ShaderChainerService.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/persistence/LibraryService.h"
#include "engine/persistence/StrandCommunityClient.h"
#include "engine/workspace/URLSchemeHandler.h"
#include "engine/persistence/WebServiceSettings.h"
#include "engine/runtime/EngineLoop.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "engine/sources/LibrarySource.h"
#include "engine/sources/VideoSourceService.h"
#include "platform/net/HttpsClient.h"
#include "tests/engine/persistence/PersistenceTestSupport.h"
#include "tests/support/GlTestContext.h"
#include "tests/support/https/HttpsTestServer.h"

using namespace persistence_test;
using testnet::Reply;
using testnet::Request;

namespace {

// Bytes run 3, 10, 17 and so on, repeating after 256. A piece written at the wrong place therefore
// shows: byte 100000 is 99, while a clip restarted there would have 3.
std::string clipBytes(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xff);
    return bytes;
}

// Drives the real services against a local HTTPS server. Work takes two steps: jobs run on worker
// threads, then post their callbacks to the engine's queue. No engine thread runs here, so a test
// calls waitForJobs() and then drainQueue() before it looks at what a callback has set. The
// services are singletons, so base URLs, time-outs and handlers changed by a test have to be put
// back.
class WebServicesTest : public veloran::test::GlTest {
protected:
    static void SetUpTestSuite() {
        testnet::trustTestAuthority();
        // Caps each request's time-outs, so a reply delayed by 1500 ms counts as no response and
        // the tests stay short. A test that needs longer raises the cap and restores 800.
        net::setTimeoutLimit(std::chrono::milliseconds(800));
    }
    void SetUp() override {
        GlTest::SetUp();
        fs::create_directories(ConfigService::libraryFolderPath());
        settings->setLibraryBaseUrl(server.baseUrl());
        settings->setCommunityBaseUrl(server.baseUrl());
        clip = clipBytes(300000);
        // The handler reads `clip` when a request arrives, so it serves whatever the member holds
        // by then. It answers range requests too, which resuming depends on.
        server.on("GET", "/clips/a.mp4", [this](const Request& r) { return testnet::rangeReply(r, clip, "video/mp4"); });
        server.on("GET", "/thumbs/a.png", [](const Request&) { return Reply(200, "PNGA"); });
        server.on("GET", "/thumbs/b.png", [](const Request&) { return Reply(404, "gone"); });
    }
    void TearDown() override {
        // Workers finish first, while the server and the folder still exist. The queue is drained
        // next, so a callback posted by one test does not run in a later one.
        library->waitForJobs();
        EngineLoop::getInstance()->drainQueue();
        settings->setLibraryBaseUrl("");
        settings->setCommunityBaseUrl("");
        fs::remove_all(ConfigService::libraryFolderPath());
        GlTest::TearDown();
    }
    // A valid index entry. Tests spoil one field at a time, so a refusal can be put down to that
    // field.
    json entry(const std::string& id, const std::string& file, const std::string& thumb) {
        return {{"id", id},
                {"name", "Clip " + id},
                {"filename", file},
                {"url", server.baseUrl() + "/clips/a.mp4"},
                {"thumbnailUrl", server.baseUrl() + "/thumbs/" + thumb},
                {"thumbnailFilename", thumb},
                {"category", "Nature"}};
    }
    void serveIndex(const json& index) {
        // The text is made once and kept in the handler, so the index passed in need not outlive
        // the call.
        server.on("GET", "/api/media", [text = index.dump()](const Request&) { return Reply(200, text); });
    }
    std::shared_ptr<LibraryFile> indexOneClip() {
        serveIndex(json::array({entry("a", "a.mp4", "a.png")}));
        EXPECT_TRUE(library->fetchLibraryFiles());
        // Waits for the thumbnail as well, so "a.png" is in the folder before a test compares its
        // contents.
        library->waitForJobs();
        return library->getLibraryFile("a");
    }
    // Names in the videos folder.
    std::vector<std::string> videosFolder() {
        std::vector<std::string> names;
        for (auto& item : fs::directory_iterator(ConfigService::libraryFolderPath()))
            names.push_back(item.path().filename().string());
        // A directory is iterated in no particular order; sorting makes the list comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    testnet::HttpsTestServer server;
    WebServiceSettings* settings = WebServiceSettings::getInstance();
    LibraryService* library = LibraryService::getInstance();
    std::string clip;
};

TEST_F(WebServicesTest, TheIndexSkipsBadEntriesAndFetchesThumbnails) {
    // "b" stands before "a", but the list is expected in order. "c" would write outside the videos
    // folder and 42 is not an object; each is dropped without losing its neighbours.
    json index = json::array({entry("b", "b.mp4", "b.png"), entry("a", "a.mp4", "a.png"),
                              entry("c", "../evil.mp4", "c.png"), entry("d", "d.mp4", "d.png"), 42});
    // Entry "d" is otherwise valid; its plain http address alone keeps it out.
    index[3]["url"] = "http://127.0.0.1/clip.mp4";
    serveIndex(index);
    ASSERT_TRUE(library->fetchLibraryFiles());
    library->waitForJobs();

    std::vector<std::string> ids;
    for (auto& file : library->libraryFiles()) ids.push_back(file->id);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"}));
    auto request = server.requestsTo("/api/media").at(0);
    EXPECT_EQ(request.header("User-Agent"), "moss_hill_on_downloader/1.0");
    EXPECT_EQ(readFile(library->getLibraryFile("a")->thumbnailPath()), "PNGA");
    EXPECT_EQ(videosFolder(), std::vector<std::string>{"a.png"});  // the 404 thumbnail left nothing

    // A failed refresh keeps the index.
    server.on("GET", "/api/media", [](const Request&) { return Reply(503, "busy"); });
    // With a 503 the fetch reports failure and leaves the two clips known before, so the library
    // does not go empty while the server is down.
    EXPECT_FALSE(library->fetchLibraryFiles());
    EXPECT_EQ(library->libraryFiles().size(), 2u);
}

TEST_F(WebServicesTest, WithoutABaseUrlNothingIsContacted) {
    settings->setLibraryBaseUrl("");
    settings->setCommunityBaseUrl("");
    EXPECT_FALSE(library->fetchLibraryFiles());
    std::string message;
    // The result is checked straight after the call: with no address set, the callback runs before
    // fetchSharedStrand returns.
    StrandCommunityClient::fetchSharedStrand("abc", [&](bool ok, const std::string& text) { message = ok ? "" : text; });
    EXPECT_EQ(message, CommunityNotConfiguredMessage);
    // The variable counts although the configured address is empty, so the environment goes before
    // the setting.
    setenv("VELORAN_LIBRARY_URL", server.baseUrl().c_str(), 1);
    EXPECT_EQ(settings->libraryBaseUrl(), server.baseUrl());
    unsetenv("VELORAN_LIBRARY_URL");
    // Covers the whole test, the reading of the address from the environment included.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(WebServicesTest, ADownloadPausesAndResumesFromThePartFile) {
    auto file = indexOneClip();
    ASSERT_TRUE(file);
    server.on("GET", "/clips/a.mp4", [&](const Request& r) {
        // A request without a Range header is the first attempt. The server announces 300000 bytes
        // but closes after 100000, as a lost connection would.
        if (r.header("Range").empty()) {  // the first reply breaks off after 100000 bytes
            Reply reply = testnet::rangeReply(r, clip, "video/mp4");
            reply.truncateAt = 100000;
            return reply;
        }
        return testnet::rangeReply(r, clip, "video/mp4");
    });
    int completions = 0;
    // downloadFile does the transfer before it returns, so the outcome can be read on the next
    // line without waiting.
    library->downloadFile(file, [&] { ++completions; });
    EXPECT_TRUE(file->downloadFailed);
    EXPECT_FALSE(library->isFileDownloaded(file));
    // What arrived is kept under the part name. The clip's own name stays free, which is why
    // isFileDownloaded is still false.
    EXPECT_EQ(fs::file_size(file->partPath()), 100000u);

    // Puts the record into the paused state that resumeDownload continues from.
    file->isPaused = true;
    library->resumeDownload(file, [&] { ++completions; });
    library->waitForJobs();
    const auto ranged = server.requestsTo("/clips/a.mp4");
    ASSERT_EQ(ranged.size(), 2u);
    // The size of the part file decides where the request begins: 100000 bytes held are bytes 0 to
    // 99999, so the next one wanted is 100000.
    EXPECT_EQ(ranged[1].header("Range"), "bytes=100000-");
    EXPECT_EQ(readFile(file->videoPath()), clip);
    // The part file is gone: once complete, it is replaced by the file under the clip's name.
    EXPECT_EQ(videosFolder(), (std::vector<std::string>{"a.mp4", "a.png"}));
    EXPECT_FLOAT_EQ(file->downloadProgress, 1.0f);
    EXPECT_EQ(completions, 0);  // posted to the engine thread
    EngineLoop::getInstance()->drainQueue();
    // One, not two: the failed attempt was given a callback as well, but a download that does not
    // finish does not call it.
    EXPECT_EQ(completions, 1);
}

TEST_F(WebServicesTest, MisbehavingClipServersNeverLeaveAFileUnderTheClipsName) {
    // `done` says whether the clip must be complete in the end. In every other case the download
    // is marked as failed and nothing may appear under the clip's name.
    struct Case {
        const char* name;
        std::function<Reply(const Request&)> reply;
        bool done;
    };
    const std::vector<Case> cases = {
        {"404", [](const Request&) { return Reply(404, "no"); }, false},
        {"429", [](const Request&) { return Reply(429, "later"); }, false},
        {"503", [](const Request&) { return Reply(503, "busy"); }, false},
        {"truncated", [this](const Request& r) {
             Reply reply = testnet::rangeReply(r, clip, "video/mp4");
             // The connection breaks off after 5000 bytes, so the received length falls short of
             // the announced one.
             reply.truncateAt = 5000;
             return reply;
         }, false},
        {"slow", [this](const Request& r) {
             Reply reply = testnet::rangeReply(r, clip, "video/mp4");
             // Longer than the suite's cap of 800 ms, so the transfer ends as timed out.
             reply.delayMs = 1500;
             return reply;
         }, false},
        {"redirect to http", [this](const Request&) {
             Reply reply(302, "");
             // The redirect leads from https to plain http. Following it would fetch the clip
             // unencrypted, so the download has to fail.
             reply.headers.emplace_back("Location", "http://127.0.0.1:" + std::to_string(server.port()) + "/x");
             return reply;
         }, false},
        {"wrong Content-Range", [this](const Request& r) {
             if (r.header("Range").empty()) return testnet::rangeReply(r, clip, "video/mp4");
             // The client holds 1000 bytes and asks from there, but is sent bytes 10 to 299999.
             // Appended at 1000 they would spoil the clip. The download must go by the position in
             // the reply's header, and the full comparison below shows that it did.
             Reply reply(206, clip.substr(10));
             reply.headers.emplace_back("Content-Range", "bytes 10-" + std::to_string(clip.size() - 1) + "/" +
                                                             std::to_string(clip.size()));
             return reply;
         }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto file = indexOneClip();
        // Clears the clip's name, so a file found there afterwards can only come from this
        // download.
        fs::remove(file->videoPath());
        // The first 1000 bytes are right ones, so each case starts as a resume and sends a Range
        // header.
        writeFile(file->partPath(), clip.substr(0, 1000));
        server.on("GET", "/clips/a.mp4", c.reply);
        // A null callback is allowed.
        library->downloadFile(file, nullptr);
        EXPECT_EQ(library->isFileDownloaded(file), c.done);
        EXPECT_EQ(file->downloadFailed.load(), !c.done);
        if (c.done) {
            EXPECT_EQ(readFile(file->videoPath()), clip);
        }
        // The picture and part files may remain after a failure; another name is accepted only
        // when the clip was completed.
        for (const auto& name : videosFolder()) EXPECT_TRUE(name == "a.png" || name.ends_with(".part") || c.done) << name;
        fs::remove(file->videoPath());
        fs::remove(file->partPath());
    }
}

// A download reply's head as the transfer reads it. A length that is no plain number leaves the
// clip's size unknown (it once ended the download's worker with an exception).
TEST(LibraryReplyTest, ADownloadReplysHeadSaysWhatToWriteFromWhere) {
    // `length` and `range` are the values of Content-Length and Content-Range, and `offset` is the
    // number of bytes already held. The result says whether to write the body, whether to ask
    // again from the start, where writing begins, and the clip's full size, with -1 for unknown.
    struct Case {
        int status;
        const char* length;
        const char* range;
        uint64_t offset;
        bool write, restart;
        uint64_t base;
        int64_t expected;
    };
    // A 200 carries the whole clip, so writing begins at 0 even with 500 bytes held. A 206 is
    // written at its own start: "bytes 10-99/100" gives base 10 and size 100. Starting at 20 with
    // only 10 bytes held would leave a gap, so it asks for a restart, as do a reversed and an
    // unreadable range. The literal "\xff\xff" "1234" is split because the hex escape would
    // otherwise swallow the digits.
    const Case cases[] = {
        {200, "1234", "", 0, true, false, 0, 1234},
        {200, "", "", 500, true, false, 0, -1},
        {200, "\xff\xff" "1234", "", 0, true, false, 0, -1},
        {200, "99999999999999999999999", "", 0, true, false, 0, -1},
        {200, "-5", "", 0, true, false, 0, -1},
        {200, "12 ", "", 0, true, false, 0, -1},
        {206, "", "bytes 10-99/100", 10, true, false, 10, 100},
        {206, "", "bytes 0-9/*", 10, true, false, 0, -1},
        {206, "", "bytes 20-99/100", 10, false, true, 0, -1},
        {206, "", "bytes 99-10/100", 10, false, true, 0, -1},
        {206, "", "nonsense", 10, false, true, 0, -1},
        {404, "12", "", 0, false, false, 0, -1},
    };
    for (const Case& c : cases) {
        // Names the failing row by its input, since the rows have no name.
        SCOPED_TRACE(std::to_string(c.status) + " " + c.length + " " + c.range);
        const auto head = LibraryService::readDownloadHead(c.status, c.length, c.range, c.offset);
        EXPECT_EQ(head.write, c.write);
        EXPECT_EQ(head.restart, c.restart);
        EXPECT_EQ(head.base, c.base);
        EXPECT_EQ(head.expected, c.expected);
    }
}

TEST_F(WebServicesTest, TwoDownloadsOfOneClipShareOneTransfer) {
    auto file = indexOneClip();
    // The clip's reply waits until the test lets it go (the time-outs are longer for this test).
    net::setTimeoutLimit(std::chrono::milliseconds(10000));
    std::promise<void> release;
    // The server keeps its handler as a copyable function, and a plain future cannot be copied. A
    // shared one can also be waited on by more than one request.
    std::shared_future<void> released = release.get_future().share();
    server.on("GET", "/clips/a.mp4", [this, released](const Request& r) {
        // The wait is bounded, so a test that ends early does not hold the server for good. Its 8
        // seconds lie below the 10-second cap set above, so the client does not give up first.
        released.wait_for(std::chrono::seconds(8));
        return testnet::rangeReply(r, clip, "video/mp4");
    });
    int completions = 0;
    // startDownload returns while the transfer runs on a worker, unlike downloadFile.
    library->startDownload(file, [&] { ++completions; });
    while (server.requestsTo("/clips/a.mp4").empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop above has seen the first request reach the server, so this call surely meets a
    // running transfer. It joins that one and adds its callback to it.
    library->startDownload(file, [&] { ++completions; });

    // While the transfer runs: a refresh keeps its record (and so its progress) in the index, and
    // the clip cannot be deleted; its part file stays.
    writeFile(file->videoPath(), "an older copy");
    EXPECT_TRUE(library->fetchLibraryFiles());
    // The same object, not an equal one: the transfer writes its progress into this record, and a
    // replacement in the index would stand still.
    EXPECT_EQ(library->getLibraryFile("a"), file);
    // Refused although a file under the clip's name exists, because the transfer still has to put
    // its result there.
    EXPECT_FALSE(library->deleteClipFile(file));
    EXPECT_TRUE(fs::exists(file->videoPath()));
    // Removes the older copy, so the contents checked below can only come from the transfer.
    fs::remove(file->videoPath());

    // Lets the held reply go. Waiting for the jobs before this line would block until the
    // handler's own wait ran out.
    release.set_value();
    library->waitForJobs();
    net::setTimeoutLimit(std::chrono::milliseconds(800));
    EngineLoop::getInstance()->drainQueue();
    // One request served both calls, and each caller still gets its own callback.
    EXPECT_EQ(server.requestsTo("/clips/a.mp4").size(), 1u);
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(readFile(file->videoPath()), clip);
    // An empty record names no file, so there is nothing that may be deleted.
    EXPECT_FALSE(library->deleteClipFile(std::make_shared<LibraryFile>()));
    EXPECT_TRUE(library->deleteClipFile(file));
    // Deleting the clip leaves its thumbnail in place.
    EXPECT_EQ(videosFolder(), std::vector<std::string>{"a.png"});
}

TEST_F(WebServicesTest, TheEnginesStopEndsATransferAsAPauseDoesAndJoinsIt) {
    auto file = indexOneClip();
    ASSERT_TRUE(file);
    // The clip comes slowly, in small pieces: its transfer still runs when the engine stops.
    server.on("GET", "/clips/a.mp4", [this](const Request& r) {
        Reply reply = testnet::rangeReply(r, clip, "video/mp4");
        // The pause between pieces stretches the transfer well beyond the moment it is stopped, so
        // the stop below does not race with its end.
        reply.pieceDelayMs = 20;
        return reply;
    });
    int completions = 0;
    library->startDownload(file, [&] { ++completions; });
    // Bounds the wait, so a transfer that never starts fails the assertion below and does not hang
    // the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (file->bytesDownloaded == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(file->bytesDownloaded, 0u);

    vlr_stop_engine_thread();  // no engine thread runs here: the services' work ends all the same
    // Checked right after the stop: the worker has been joined by the time the call returns, not
    // merely told to end.
    EXPECT_FALSE(library->isTransferRunning("a"));
    EXPECT_FALSE(file->isDownloading);
    EXPECT_FALSE(file->downloadFailed) << "stopped as a pause is, not failed";
    EXPECT_FALSE(library->isFileDownloaded(file));
    std::error_code error;
    // Remembered because the resumed request must start at exactly this byte.
    const auto kept = fs::file_size(file->partPath(), error);
    EXPECT_GT(kept, 0u) << "the part file stays for a resume";
    EngineLoop::getInstance()->drainQueue();
    // A stopped download is not a finished one, so draining the queue finds no callback of it.
    EXPECT_EQ(completions, 0);

    // Afterwards the service takes work again: the download resumes from its part file.
    server.on("GET", "/clips/a.mp4", [this](const Request& r) { return testnet::rangeReply(r, clip, "video/mp4"); });
    library->startDownload(file, [&] { ++completions; });
    library->waitForJobs();
    // Looks at the newest request, as the interrupted one is still in the server's record.
    EXPECT_EQ(server.requestsTo("/clips/a.mp4").back().header("Range"), "bytes=" + std::to_string(kept) + "-");
    EXPECT_EQ(readFile(file->videoPath()), clip);
    EngineLoop::getInstance()->drainQueue();
    EXPECT_EQ(completions, 1);
}

TEST_F(WebServicesTest, ADocumentsClipRecordNeverRedirectsTheIndexedClip) {
    auto indexed = indexOneClip();
    // Takes the id of an indexed clip but another file name and address. The index has the last
    // word: the lookup returns its record and ignores the one in the document.
    json forged = entry("a", "other.mp4", "a.png");
    forged["url"] = "https://elsewhere.example/a.mp4";
    EXPECT_EQ(library->clipForDocument("a", &forged), indexed);
    json unknown = entry("z", "z.mp4", "z.png");
    // An id that the index does not know may be described by the document, as long as the address
    // lies on the configured library server.
    EXPECT_TRUE(library->clipForDocument("z", &unknown));
    unknown["url"] = "https://elsewhere.example/z.mp4";
    // The same entry with an address on another host gives no clip, so opening a document cannot
    // make the application download from there.
    EXPECT_FALSE(library->clipForDocument("z", &unknown));
    unknown = entry("z", "../z.mp4", "z.png");
    // The address is acceptable again, but the file name would leave the videos folder.
    EXPECT_FALSE(library->clipForDocument("z", &unknown));
}

TEST_F(WebServicesTest, CommunityRequestsAreTheProtocolsOwn) {
    server.on("POST", "/api/strands/share", [](const Request&) { return Reply(201, R"({"slug":"new-one"})"); });
    server.on("GET", "/api/strands/feed", [](const Request&) {
        // The score is a fraction and the vote is null; both must be read without losing the
        // record.
        return Reply(200, R"({"strands":[{"slug":"s1","score":4.7,"user_vote":null}],"pagination":{"total_pages":3}})");
    });
    server.on("POST", "/api/strands/abc/vote", [](const Request&) {
        return Reply(200, R"({"user_vote":"up","upvotes":2,"downvotes":1,"score":1})");
    });
    std::string shared;
    // The community client answers before the call returns, so the locals captured by reference
    // are still alive and can be checked on the next line. The third argument, the description, is
    // empty.
    StrandCommunityClient::shareStrand("Title", "{}", "", "Ann", "PNG", [&](bool ok, const std::string& t) {
        shared = ok ? t : "failed";
    });
    EXPECT_EQ(shared, "new-one");
    auto share = server.requestsTo("/api/strands/share").at(0);
    EXPECT_EQ(share.header("User-Agent"), "veloran-app/1.0");
    EXPECT_EQ(share.form.at("title").content, "Title");
    EXPECT_EQ(share.form.at("strand").contentType, "application/json");
    EXPECT_EQ(share.form.at("author").content, "Ann");
    EXPECT_EQ(share.form.at("preview").fileName, "preview.png");
    // An empty description is left out of the form rather than sent as an empty field.
    EXPECT_EQ(share.form.count("description"), 0u);

    StrandFeedPage page;
    StrandCommunityClient::fetchStrandFeed(2, 20, "id &x=1", [&](bool ok, const StrandFeedPage& p) { page = p; });
    // The voter id is percent-encoded: the space becomes %20, "&" becomes %26 and "=" becomes %3D.
    // Sent as it is, "&x=1" would become a parameter of its own.
    EXPECT_EQ(server.requestsTo("/api/strands/feed").at(0).target, "/api/strands/feed?page=2&limit=20&voter_id=id%20%26x%3D1");
    ASSERT_EQ(page.records.size(), 1u);
    // The fraction is cut off, not rounded: 4.7 gives 4.
    EXPECT_EQ(page.records[0].score, 4);
    EXPECT_EQ(page.totalPages, 3);

    // -1 would mean that the callback did not run and -2 that the vote failed, so the two are told
    // apart.
    int up = -1;
    StrandCommunityClient::voteStrand("v1", "up", "abc", [&](bool ok, int u, int, int, const std::string&) { up = ok ? u : -2; });
    EXPECT_EQ(up, 2);
    EXPECT_EQ(json::parse(server.requestsTo("/api/strands/abc/vote").at(0).body), (json{{"vote", "up"}, {"voter_id", "v1"}}));

    // Failures: a page that fails, a vote the server refuses, a slug that is no slug.
    server.on("GET", "/api/strands/feed", [](const Request&) { return Reply(503, ""); });
    bool feedOk = true;
    StrandCommunityClient::fetchStrandFeed(3, 20, "", [&](bool ok, const StrandFeedPage&) { feedOk = ok; });
    EXPECT_FALSE(feedOk);
    // Forgets the earlier requests, so the check below speaks of the refused slug alone.
    server.clearRequests();
    // "../admin" would lead the request to another path of the server. It fails before anything is
    // sent.
    StrandCommunityClient::voteStrand("v1", "up", "../admin", [&](bool ok, int u, int, int, const std::string&) { up = ok ? u : -2; });
    EXPECT_EQ(up, -2);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(WebServicesTest, EveryCommunityReplyGivesItsResultAndText) {
    const Reply slow = [] {
        Reply reply(200, "{}");
        reply.delayMs = 1500;  // past the read time-out: no response
        return reply;
    }();
    const std::string strand = R"({"shaders":[]})";
    // A hostile server's replies: one that never ends, one that trickles in for ever (within every
    // read time-out, until the total time, twice the tests' cap).
    const Reply endless = [] {
        Reply reply(200, std::string(4096, 'x'));
        reply.endless = true;
        return reply;
    }();
    const Reply trickle = [] {
        // One byte every 50 ms keeps each read far inside its 800 ms, so only the limit on the
        // total time can end this reply.
        Reply reply(200, "{");
        reply.endless = true;
        reply.pieceBytes = 1;
        reply.pieceDelayMs = 50;
        return reply;
    }();
    // Twice the cap of 800 ms gives the 1.6 s in the text; changing the cap in SetUpTestSuite
    // changes this message.
    const std::string lateText = "The server did not finish its reply within 1.6 s";
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        Reply reply;
        // Each case brings its own call behind one common signature, so requests with different
        // callbacks go through the same loop.
        std::function<void(const std::function<void(bool, const std::string&)>&)> call;
        bool ok;
        std::string text;
    };
    const auto share = [](const auto& done) { StrandCommunityClient::shareStrand("T", "{}", "", "", "", done); };
    const auto fetch = [](const auto& done) { StrandCommunityClient::fetchSharedStrand("abc", done); };
    // The engine's own fetch of a shared strand, its (success, strand, title, error) as text.
    const auto libraryFetch = [this](const auto& done) {
        // The callback refers to this local and to `done`. That holds because the queue is drained
        // below, before the lambda returns.
        std::string result;
        library->fetchSharedStrand("abc", [&](bool ok, std::string strand, std::string title, std::string error) {
            result = ok ? strand + "|" + title : error;
            done(ok, result);
        });
        // The fetch runs as a job and posts its result, so the two steps have to come in this
        // order; draining first could find the queue still empty.
        library->waitForJobs();
        EngineLoop::getInstance()->drainQueue();
    };
    // For sharing, only 201 is a success: 200 is reported as a failure even with a slug in its
    // body, while 201 with an unreadable body succeeds with empty text, since the strand has been
    // accepted. For fetching, a strand that is absent gives empty text, but one of the wrong type
    // is an error. The engine's fetch words its network error differently from the client's.
    const std::vector<Case> cases = {
        {"share 201 with a slug", "POST", "/api/strands/share", Reply(201, R"({"slug":"s-1"})"), share, true, "s-1"},
        {"share 201 with a url", "POST", "/api/strands/share", Reply(201, R"({"url":"https://x/s"})"), share, true, "https://x/s"},
        {"share 201 unreadable", "POST", "/api/strands/share", Reply(201, "not json"), share, true, ""},
        {"share 200", "POST", "/api/strands/share", Reply(200, R"({"slug":"s-1"})"), share, false, "Server returned status 200"},
        {"share 429", "POST", "/api/strands/share", Reply(429, ""), share, false, "Too many shares. Please wait."},
        {"share no response", "POST", "/api/strands/share", slow, share, false, "Network error"},
        {"share endless", "POST", "/api/strands/share", endless, share, false, "The reply is larger than 64 KB"},
        {"share trickling", "POST", "/api/strands/share", trickle, share, false, lateText},
        {"fetch 200", "GET", "/api/strands/shared/abc", Reply(200, json{{"strand", strand}}.dump()), fetch, true, strand},
        {"fetch 200 without strand", "GET", "/api/strands/shared/abc", Reply(200, "{}"), fetch, true, ""},
        {"fetch strand not text", "GET", "/api/strands/shared/abc", Reply(200, R"({"strand":{}})"), fetch, false, "Failed to parse strand data"},
        {"fetch 404", "GET", "/api/strands/shared/abc", Reply(404, ""), fetch, false, "Strand not found"},
        {"fetch 503", "GET", "/api/strands/shared/abc", Reply(503, ""), fetch, false, "Server returned status 503"},
        {"fetch no response", "GET", "/api/strands/shared/abc", slow, fetch, false, "Network error"},
        {"fetch trickling", "GET", "/api/strands/shared/abc", trickle, fetch, false, lateText},
        {"engine fetch 200", "GET", "/api/strands/shared/abc", Reply(200, json{{"strand", strand}, {"title", "T"}}.dump()),
         libraryFetch, true, strand + "|T"},
        {"engine fetch array", "GET", "/api/strands/shared/abc", Reply(200, "[1]"), libraryFetch, true, "|"},
        {"engine fetch title not text", "GET", "/api/strands/shared/abc", Reply(200, R"({"strand":"s","title":3})"),
         libraryFetch, false, "Failed to parse strand data"},
        {"engine fetch 404", "GET", "/api/strands/shared/abc", Reply(404, ""), libraryFetch, false, "Strand not found"},
        {"engine fetch 503", "GET", "/api/strands/shared/abc", Reply(503, ""), libraryFetch, false, "Server returned status 503"},
        {"engine fetch no response", "GET", "/api/strands/shared/abc", slow, libraryFetch, false,
         "Network error - please check your connection"},
        {"engine fetch trickling", "GET", "/api/strands/shared/abc", trickle, libraryFetch, false, lateText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.on(c.method, c.path, [reply = c.reply](const Request&) { return reply; });
        int calls = 0;
        // Starts as the opposite of what is expected, so a callback that does not run cannot pass.
        bool ok = !c.ok;
        std::string text = "(none)";
        c.call([&](bool success, const std::string& result) {
            ++calls;
            ok = success;
            text = result;
        });
        // Exactly once: a caller that is told twice might act on one reply twice.
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(text, c.text);
    }
}

// The requests whose results carry no text tell of a reply refused for its size or time through
// the notice handler.
TEST_F(WebServicesTest, RefusedRepliesWithoutATextOfTheirOwnAreNoticed) {
    std::vector<std::string> notices;
    // The handler may be called from a thread other than the test's, so the list is guarded.
    std::mutex noticesMutex;
    setWebServiceNoticeHandler([&](const std::string& message) {
        std::lock_guard<std::mutex> lock(noticesMutex);
        notices.push_back(message);
    });
    auto reply = [](size_t pieceBytes, int pieceDelayMs) {
        // The body goes on without end, so a request can only finish by being refused. The two
        // arguments choose which limit it meets first.
        Reply r(200, std::string(4096, '['));
        r.endless = true;
        r.pieceBytes = pieceBytes;
        r.pieceDelayMs = pieceDelayMs;
        return r;
    };
    struct Case {
        const char* method;
        const char* path;
        Reply reply;
        std::chrono::milliseconds limit;  // the tests' cap of every request's times
        std::function<bool()> call;       // whether it succeeded
        std::string notice;
    };
    // The feed comes in large pieces without pauses and under a long cap of 20 s, so it reaches
    // its 2 MB limit before its time. The other two send one byte every 50 ms and run out of time
    // at twice 800 ms.
    const std::vector<Case> cases = {
        {"GET", "/api/strands/feed", reply(16384, 0), std::chrono::milliseconds(20000),
         [] {
             bool ok = true;
             StrandCommunityClient::fetchStrandFeed(1, 20, "", [&](bool success, const StrandFeedPage&) { ok = success; });
             return ok;
         },
         "Could not load the community feed: the reply is larger than 2 MB"},
        {"POST", "/api/strands/abc/vote", reply(1, 50), std::chrono::milliseconds(800),
         [] {
             // Starts as true, so a request whose callback does not run counts as a success and
             // fails the check in the loop.
             bool ok = true;
             StrandCommunityClient::voteStrand("v", "up", "abc",
                                               [&](bool success, int, int, int, const std::string&) { ok = success; });
             return ok;
         },
         "Could not vote: the server did not finish its reply within 1.6 s"},
        {"GET", "/api/media", reply(1, 50), std::chrono::milliseconds(800), [this] { return library->fetchLibraryFiles(); },
         "Could not load the clip library: the server did not finish its reply within 1.6 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        server.on(c.method, c.path, [r = c.reply](const Request&) { return r; });
        net::setTimeoutLimit(c.limit);
        // Called before the lock is taken. The handler locks the same mutex, so holding it here
        // would block the notice for ever.
        EXPECT_FALSE(c.call());
        std::lock_guard<std::mutex> lock(noticesMutex);
        // Compares the whole list, so a second notice for one refusal would be caught too.
        EXPECT_EQ(notices, std::vector<std::string>{c.notice});
        notices.clear();
    }
    net::setTimeoutLimit(std::chrono::milliseconds(800));
    // The handler refers to locals of this test and has to be removed before they go.
    setWebServiceNoticeHandler(nullptr);
}

TEST_F(WebServicesTest, StrandLinksLoadIntoTheGraphAndHostileLinksAreRefused) {
    auto* chainer = ShaderChainerService::getInstance();
    chainer->clear();
    // Changes shared state; the end of the test sets it to 3 again.
    LayoutStateService::getInstance()->setResolution(0);
    auto generator = chainer->addShaderByType(ShaderTypeIsoFract);
    // The document is taken from a real generator in the graph, so the link loads what the
    // application itself would write.
    json document = strandToJson(chainer->strandForConnectable(std::static_pointer_cast<Connectable>(generator)));
    // Empties the graph again, so the one shader counted at the end can only come from the link.
    chainer->clear();
    server.on("GET", "/api/strands/shared/abc-1", [&](const Request&) {
        return Reply(200, json{{"strand", document.dump()}, {"title", "T"}}.dump());
    });
    // In turn: another scheme, no slug, a path in place of a slug, a slug with bytes outside
    // ASCII, a scheme in capitals and another host name. Each must be refused by its text alone.
    for (const char* hostile : {"http://strands/abc", "veloran://strands/", "veloran://strands/../x",
                                "veloran://strands/caf\xc3\xa9", "VELORAN://strands/abc", "veloran://strand/abc"})
        EXPECT_FALSE(URLSchemeHandler::shared().handleURL(hostile)) << hostile;
    // Made of allowed characters only, so its length is the reason for the refusal.
    EXPECT_FALSE(URLSchemeHandler::shared().handleURL("veloran://strands/" + std::string(200, 'a')));
    // None of the refused links caused a request.
    EXPECT_TRUE(server.requests().empty());

    bool fetched = false;
    // Reports the end of the fetch, which comes after handleURL has returned. It captures a local,
    // so it is reset below.
    URLSchemeHandler::shared().onStrandFetched = [&](const std::string&, bool ok, const std::string&) { fetched = ok; };
    // True means that the link was accepted, not that the strand has loaded. The query is no part
    // of the slug: the request must reach the path ending in "abc-1" to be answered.
    EXPECT_TRUE(URLSchemeHandler::shared().handleURL("veloran://strands/abc-1?from=share"));
    // The strand arrives in a job, and its loading into the graph is posted to the engine's queue,
    // so the shader is there only after both steps.
    library->waitForJobs();
    EngineLoop::getInstance()->drainQueue();
    URLSchemeHandler::shared().onStrandFetched = nullptr;
    EXPECT_TRUE(fetched);
    EXPECT_EQ(chainer->shaders.size(), 1u);
    chainer->clear();
    LayoutStateService::getInstance()->setResolution(3);
}

}  // namespace

// The community's web pages: the configured https URL without its trailing slashes, the
// environment's over it, nothing for a URL that is no https URL; the bridge hands out the same.
TEST(CommunityWebUrlTest, ConfiguredOrFromTheEnvironmentHttpsOnly) {
    WebServiceSettings* settings = WebServiceSettings::getInstance();
    // Copies the text before giving the C string back to the bridge that allocated it. With no URL
    // the pointer is null, and that is passed to vlr_free_string as well.
    auto bridged = [] {
        char* url = vlr_get_community_web_url();
        const std::string text = url ? url : "(none)";
        vlr_free_string(url);
        return text;
    };
    struct Case {
        const char* configured;
        // nullptr stands for a variable that is not set, which differs from one set to empty text.
        const char* environment;
        std::string expected;
    };
    // More than one trailing slash is removed, while a port and a path stay. Plain http, another
    // scheme and a host with a space give no URL at all. A variable set to empty text does not
    // hide the configured address, as the last row shows.
    const Case cases[] = {
        {"", nullptr, "(none)"},
        {"https://strands.example.org/", nullptr, "https://strands.example.org"},
        {"https://strands.example.org//", nullptr, "https://strands.example.org"},
        {"https://example.org:8443/web", nullptr, "https://example.org:8443/web"},
        {"http://strands.example.org", nullptr, "(none)"},
        {"javascript:alert(1)", nullptr, "(none)"},
        {"https://a b.org", nullptr, "(none)"},
        {"https://configured.org", "https://from-env.org/", "https://from-env.org"},
        {"https://configured.org", "", "https://configured.org"},
    };
    for (const auto& c : cases) {
        // A null pointer must not be put into the string, hence the word "unset".
        SCOPED_TRACE(std::string(c.configured) + " / " + (c.environment ? c.environment : "unset"));
        settings->setCommunityWebBaseUrl(c.configured);
        if (c.environment)
            setenv("VELORAN_COMMUNITY_WEB_URL", c.environment, 1);
        else
            unsetenv("VELORAN_COMMUNITY_WEB_URL");
        EXPECT_EQ(bridged(), c.expected);
    }
    // The environment belongs to the whole process, so a value left here would override the
    // setting in later tests.
    unsetenv("VELORAN_COMMUNITY_WEB_URL");
    // Kept in the configuration under its own key; read back from it.
    settings->setCommunityWebBaseUrl("https://kept.example.org");
    const json section = settings->config();
    EXPECT_EQ(section.value("communityWebUrl", ""), "https://kept.example.org");
    // Cleared before loading, so the value checked next must come from the section.
    settings->setCommunityWebBaseUrl("");
    settings->loadConfig(section);
    EXPECT_EQ(settings->communityWebBaseUrl(), "https://kept.example.org");
    // This section has a neighbouring key only; loading it must not reset the web address.
    settings->loadConfig(json{{"libraryUrl", ""}});
    EXPECT_EQ(settings->communityWebBaseUrl(), "https://kept.example.org") << "a missing key keeps the value";
    settings->setCommunityWebBaseUrl("");
}
