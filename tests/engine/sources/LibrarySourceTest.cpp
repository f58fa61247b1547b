// The library source with a real clip: the clip library's server (a local HTTPS server) serves a
// tiny index movie; the source downloads it, turns into a playing file source on the engine thread,
// and its frames advance with the play clock.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/persistence/LibraryService.h"
#include "engine/persistence/WebServiceSettings.h"
#include "engine/runtime/EngineLoop.h"
#include "engine/sources/LibrarySource.h"
#include "engine/workspace/ConfigService.h"
#include "platform/net/HttpsClient.h"
#include "tests/engine/sources/MovieSourceTestSupport.h"
#include "tests/support/https/HttpsTestServer.h"

namespace {

using namespace sourcetest;
using testnet::Reply;
using testnet::Request;

// Reads the whole file unchanged, in binary mode. A file that cannot be opened gives an empty
// string, not an error, so a comparison with the clip's bytes then fails.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets a new fixture object and with it its own server, so routes and recorded requests
// do not carry over from one test to the next. The library service and the settings are shared,
// which is why TearDown has to put them back.
class LibrarySourceTest : public MovieSourceTest {
protected:
    // Runs once before the first test of the suite, ahead of any request to the local HTTPS
    // server.
    static void SetUpTestSuite() { testnet::trustTestAuthority(); }

    void SetUp() override {
        MovieSourceTest::SetUp();
        const std::string movie = movietest::indexMovie("index48.mp4");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // movie to serve.
        ASSERT_TRUE(std::filesystem::exists(movie)) << "the ffmpeg tool is needed";
        clip = fileBytes(movie);
        // The folder has to exist before the test body, because one test writes the clip straight
        // into it.
        std::filesystem::create_directories(ConfigService::libraryFolderPath());
        WebServiceSettings::getInstance()->setLibraryBaseUrl(server.baseUrl());
        testnet::serveOneClipIndex(server);
    }
    // The order matters: the jobs finish first, then the work they posted to the engine's queue
    // runs, while the sources and the server still exist. Only then are the sources, the address
    // and the downloaded files taken away. Removing the folder also lets the next test start with
    // nothing downloaded.
    void TearDown() override {
        library().waitForJobs();
        EngineLoop::getInstance()->drainQueue();
        MovieSourceTest::TearDown();
        WebServiceSettings::getInstance()->setLibraryBaseUrl("");
        std::filesystem::remove_all(ConfigService::libraryFolderPath());
    }
    static LibraryService& library() { return *LibraryService::getInstance(); }

    // The id is fixed, so a test has one library source at a time. Null comes back when the
    // service makes none or when it is of another kind.
    std::shared_ptr<LibrarySource> addSource(const std::shared_ptr<LibraryFile>& file) {
        auto made = sources().makeLibrarySource(file, "library", nlohmann::json(0), {});
        if (!made) return nullptr;
        sources().addVideoSource(made, "library", nlohmann::json(0));
        return std::dynamic_pointer_cast<LibrarySource>(made);
    }

    // Runs the engine's queue until the source's movie is loaded (the download's continuation posts
    // the load for the next tick).
    void runEngineUntilLoaded(LibrarySource& source) {
        // Waiting for the jobs first means that the continuation has been posted before the queue
        // is drained. The loop stops after three ticks at most, so a movie that never loads ends
        // in the caller's failed assertion and not in a hang.
        library().waitForJobs();
        for (int tick = 0; tick < 3 && !source.player.isLoaded(); ++tick) EngineLoop::getInstance()->drainQueue();
    }

    testnet::HttpsTestServer server;
    std::string clip;
};

TEST_F(LibrarySourceTest, ADownloadedClipPlaysAsALibrarySource) {
    server.on("GET", "/clips/counting.mp4", [this](const Request& r) { return testnet::rangeReply(r, clip, "video/mp4"); });
    ASSERT_TRUE(library().fetchLibraryFiles());
    auto file = library().getLibraryFile("clip-1");
    ASSERT_TRUE(file);
    // Starting without the file is a precondition; with a clip on disk the source would be ready
    // at once and nothing would be downloaded.
    ASSERT_FALSE(library().isFileDownloaded(file));

    auto source = addSource(file);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->state.load(), LibrarySource::Downloading);
    // The load waits in the engine's queue, which the test has not drained yet, so this holds
    // however fast the download is.
    EXPECT_FALSE(source->player.isLoaded());
    runEngineUntilLoaded(*source);

    EXPECT_EQ(source->state.load(), LibrarySource::Ready);
    ASSERT_TRUE(source->player.isLoaded());
    EXPECT_EQ(fileBytes(file->videoPath()), clip);
    EXPECT_TRUE(library().downloadedFlag("clip-1"));
    // 48 frames at 24 per second: the frame shown follows the play clock.
    const int first = step(*source, 0.26);
    // The steps add up: 0.26 s * 24 = 6.24 shows frame 6, and 0.76 s * 24 = 18.24 shows frame 18.
    // The times lie between frame boundaries, so rounding cannot tip the result to a neighbour.
    const int later = step(*source, 0.5);
    EXPECT_EQ(first, 6);
    EXPECT_EQ(later, 18);
}

TEST_F(LibrarySourceTest, APausedClipResumesFromItsPartFileAndThenPlays) {
    // The first reply comes in small slow pieces, so the pause lands in the middle of it.
    server.on("GET", "/clips/counting.mp4", [this](const Request& r) {
        Reply reply = testnet::rangeReply(r, clip, "video/mp4");
        // Only the request without a Range header is slowed down; the resumed one carries the
        // header and runs at full speed.
        if (r.header("Range").empty()) reply.pieceDelayMs = 100;
        return reply;
    });
    ASSERT_TRUE(library().fetchLibraryFiles());
    auto file = library().getLibraryFile("clip-1");
    ASSERT_TRUE(file);
    auto source = addSource(file);
    ASSERT_TRUE(source);
    // Waits up to 5000 sleeps of a millisecond for the first bytes to arrive. Pausing earlier
    // could leave nothing in the part file to resume from.
    for (int i = 0; i < 5000 && !(file->isDownloading && file->bytesDownloaded > 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    library().pauseDownload(file);
    // The job has to end before the part file is measured, since a download still running could go
    // on adding to it.
    library().waitForJobs();
    EngineLoop::getInstance()->drainQueue();
    EXPECT_TRUE(file->isPaused);
    EXPECT_FALSE(source->player.isLoaded());
    EXPECT_FALSE(library().isFileDownloaded(file));
    const uintmax_t kept = std::filesystem::file_size(file->partPath());
    // More than nothing and less than the whole clip shows that the pause really fell in the
    // middle.
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, clip.size());

    source->resumeDownload();
    runEngineUntilLoaded(*source);
    const auto requests = server.requestsTo("/clips/counting.mp4");
    ASSERT_EQ(requests.size(), 2u);
    // Byte positions count from 0, so the size kept is also the position of the first missing
    // byte: with 1000 bytes on disk the request asks for bytes=1000-.
    EXPECT_EQ(requests[1].header("Range"), "bytes=" + std::to_string(kept) + "-");
    EXPECT_FALSE(file->isPaused);
    ASSERT_TRUE(source->player.isLoaded());
    // The joined file must match the clip byte for byte, which would show a piece lost or repeated
    // at the seam.
    EXPECT_EQ(fileBytes(file->videoPath()), clip);
    EXPECT_FALSE(std::filesystem::exists(file->partPath()));
    EXPECT_EQ(step(*source, 0.26), 6);
}

TEST_F(LibrarySourceTest, AClipAlreadyOnDiskLoadsWithoutARequest) {
    ASSERT_TRUE(library().fetchLibraryFiles());
    auto file = library().getLibraryFile("clip-1");
    ASSERT_TRUE(file);
    // The stream is a temporary that closes at the end of this statement, so the whole clip is on
    // disk before the source is made.
    std::ofstream(file->videoPath(), std::ios::binary) << clip;
    // Forgets the request for the index, so that what is recorded from here on comes from adding
    // the source.
    server.clearRequests();

    auto source = addSource(file);
    ASSERT_TRUE(source);
    // No job is awaited and no queue is drained here: with the file present, the source is ready
    // as soon as it has been added.
    EXPECT_EQ(source->state.load(), LibrarySource::Ready);
    ASSERT_TRUE(source->player.isLoaded());
    EXPECT_TRUE(server.requestsTo("/clips/counting.mp4").empty());
    EXPECT_EQ(step(*source, 0.26), 6);
}

}  // namespace
