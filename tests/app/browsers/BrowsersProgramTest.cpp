// The real program on an X server of its own with the library and the community service on a
// local HTTPS server: the Library tab opened and a clip clicked (its card's download ring
// captured), a shared strand's link copied from its tile's menu and read back with xclip, and
// after SIGTERM the saved configuration holding the clip's library source. Then a hostile
// community service whose feed never ends, or trickles in for ever, and one whose reply's head
// trickles or never ends, on a machine without a JACK server.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>
#include <tuple>

#include "tests/support/PeakMemory.h"
#include "tests/support/ProgramDriver.h"
#include "tests/support/Screens.h"
#include "tests/support/https/HttpsTestServer.h"
#include "tests/support/https/RawReplyServer.h"

namespace fs = std::filesystem;
using veloran::test::ProgramDriver;
using json = nlohmann::json;

namespace {

// The longest pause between two control tables the program wrote (its main thread writes one
// every tenth of a second while it answers), sampled while a test waits.
class AnswerWatch {
public:
    explicit AnswerWatch(const ProgramDriver& program) : program_(program) {}
    void sample() {
        struct stat info {};
        if (stat(program_.dumpFile().c_str(), &info) != 0) return;
        const double written = double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) * 1e-9;
        if (last_ > 0 && written > last_) longest_ = std::max(longest_, written - last_);
        last_ = written;
    }
    double longest() const { return longest_; }

private:
    const ProgramDriver& program_;
    double last_ = 0, longest_ = 0;
};

// A user who has seen the welcome screen and the tour (the tour would move the sidebar's tab)
// starts the program; its canvas shows.
::testing::AssertionResult startAsAReturningUser(ProgramDriver& program) {
    fs::create_directories(program.configHome() / "veloran");
    std::ofstream(program.configHome() / "veloran/defaults.json")
        << R"({"veloran_welcome_enabled": false, "veloran_help_autostarted": true, "veloran_help_completed": true})";
    if (!program.start()) return ::testing::AssertionFailure() << "Xvfb or the program did not start";
    if (!program.waitFor("canvas", 90)) return ::testing::AssertionFailure() << program.log();
    return ::testing::AssertionSuccess();
}

// The test build of the program, whose hook caps every HTTPS request's times at 2 s (and so its
// total at 4 s), with the community service at `community` and the variables given.
ProgramDriver::Options cappedProgram(const std::string& authority, const std::string& community,
                                     veloran::test::Environment more = {}) {
    const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    more.insert({{"SSL_CERT_FILE", authority}, {"VELORAN_COMMUNITY_URL", community}, {"VLR_TEST_HTTPS_TIME_LIMIT_MS", "2000"}});
    return {.program = build / "tests/veloran_engine_hang", .environment = std::move(more)};
}

// Waits for the toast's message with the feed's "Loading..." row gone, `meanwhile` called at each
// look.
bool feedEndsWithToast(ProgramDriver& program, const std::string& message, const std::function<void()>& meanwhile = {}) {
    return program.waitUntil(
        [&] {
            if (meanwhile) meanwhile();
            const auto toast = program.control("toast-message");
            return toast && toast->text == message && !program.shows("community-loading");
        },
        60);
}

TEST(BrowsersProgramTest, AClipClickedInTheLibraryIsSavedAsALibrarySourceAndAStrandsLinkIsCopied) {
    if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    if (!veloran::test::hasTool("xclip")) GTEST_SKIP() << "xclip is missing: run scripts/install-deps.sh";
    const std::string authority = testnet::trustTestAuthority();
    testnet::HttpsTestServer server;
    testnet::serveOneClipIndex(server);
    const std::string movie(300000, 'm');
    server.on("GET", "/clips/counting.mp4", [movie](const testnet::Request& r) {
        testnet::Reply reply = testnet::rangeReply(r, movie, "video/mp4");
        reply.pieceDelayMs = 100;  // slow enough to see the ring
        return reply;
    });
    const json feed = {{"strands", json::array({{{"slug", "night-drive"}, {"title", "Night Drive"}, {"author", "Ada"}}})},
                       {"pagination", {{"total_pages", 1}}}};
    server.on("GET", "/api/strands/feed", [text = feed.dump()](const testnet::Request&) { return testnet::Reply(200, text); });

    ProgramDriver program({.environment = {{"SSL_CERT_FILE", authority},
                                           {"VELORAN_LIBRARY_URL", server.baseUrl()},
                                           {"VELORAN_COMMUNITY_URL", server.baseUrl()},
                                           {"VELORAN_COMMUNITY_WEB_URL", "https://strands.example.org"}}});
    ASSERT_TRUE(startAsAReturningUser(program));

    // The Library tab; the clip's card; a click starts its download.
    ASSERT_TRUE(program.click("sidebar-tab-Library"));
    ASSERT_TRUE(program.waitForText("library-tile-state-Counting", "badge"))
        << (program.control("library-status") ? program.control("library-status")->text : "no status") << " / "
        << (program.control("library-tile-state-Counting") ? program.control("library-tile-state-Counting")->text : "no card")
        << program.log();
    ASSERT_TRUE(program.click("library-tile-Counting"));
    ASSERT_TRUE(program.waitForText("library-tile-state-Counting", "ring", 20)) << program.log();
    const fs::path ring = veloran::test::screensFolder() / "browsers-program-download.png";
    EXPECT_TRUE(program.capture(ring));

    // The community side; the strand's menu copies its link.
    ASSERT_TRUE(program.click("sidebar-tab-Strands"));
    ASSERT_TRUE(program.clickText("Community"));
    ASSERT_TRUE(program.waitFor("community-title-night-drive")) << program.log();
    ASSERT_TRUE(program.click("community-title-night-drive", 3));
    ASSERT_TRUE(program.waitFor("community-copy-link-night-drive"));
    EXPECT_TRUE(program.control("community-copy-link-night-drive")->enabled);
    ASSERT_TRUE(program.click("community-copy-link-night-drive"));
    std::string pasted;
    const fs::path out = program.folder() / "pasted.txt";
    ASSERT_TRUE(veloran::test::until(
        [&] {
            veloran::test::run({"sh", "-c", "timeout 5 xclip -selection clipboard -o > '" + out.string() + "'"},
                               {{"DISPLAY", program.display()}}, program.folder() / "xclip.log", 10);
            pasted = veloran::test::readFile(out);
            return !pasted.empty();
        },
        20));
    EXPECT_EQ(pasted, "https://strands.example.org/strands/night-drive");

    // SIGTERM: the configuration saved on the way out holds the clip's source.
    EXPECT_EQ(program.terminate(), 0) << program.log();
    const auto config = json::parse(veloran::test::readFile(program.dataHome() / "veloran/config.json"), nullptr, false);
    ASSERT_FALSE(config.is_discarded());
    bool found = false;
    if (config.contains("sources") && config["sources"].is_object())
        for (const auto& [id, s] : config["sources"].items())
            found = found || (s.value("videoSourceType", -1) == 8 && s.value("libraryFileId", "") == "clip-1");
    EXPECT_TRUE(found) << config.dump().substr(0, 2000);
}

// A feed page that never ends and then one that trickles in a byte at a time: each is given up at
// its bound (the feed's 2 MB; its total time, capped at 4 s by the test build's hook) with a toast
// that says why, the "Loading..." row goes, and the window answers throughout.
TEST(BrowsersProgramTest, AnEndlessOrTricklingFeedEndsWithAToastWhileTheWindowAnswers) {
    if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    const std::string authority = testnet::trustTestAuthority();
    testnet::HttpsTestServer server;
    std::atomic<bool> trickle{false};
    server.on("GET", "/api/strands/feed", [&trickle](const testnet::Request&) {
        testnet::Reply reply(200, trickle ? "{" : std::string(65536, ' '));
        reply.endless = true;
        if (trickle) {
            reply.pieceBytes = 1;
            reply.pieceDelayMs = 200;
        }
        return reply;
    });

    ProgramDriver program(cappedProgram(authority, server.baseUrl()));
    ASSERT_TRUE(startAsAReturningUser(program));

    AnswerWatch answers(program);
    auto toastSays = [&](const std::string& message) {
        return feedEndsWithToast(program, message, [&] { answers.sample(); });
    };
    ASSERT_TRUE(program.click("sidebar-tab-Strands"));
    ASSERT_TRUE(program.clickText("Community"));
    EXPECT_TRUE(toastSays("Could not load the community feed: the reply is larger than 2 MB")) << program.log();

    trickle = true;
    ASSERT_TRUE(program.click("community-refresh"));
    ASSERT_TRUE(program.waitFor("community-loading")) << program.log();
    EXPECT_TRUE(toastSays("Could not load the community feed: the server did not finish its reply within 4 s"))
        << program.log();
    EXPECT_TRUE(program.capture(veloran::test::screensFolder() / "browsers-program-trickling-feed.png"));
    std::printf("The longest pause of the window while the feed was refused: %.2f s\n", answers.longest());
    std::printf("The program's peak memory: %ld kB\n", veloran::test::peakResidentKb(program.pid()));
    EXPECT_GT(answers.longest(), 0.0);
    EXPECT_EQ(program.quit(), 0) << program.log();
}

// On a machine without a JACK server (whose client would have made the process ignore SIGPIPE), a
// community service whose reply's head trickles in for ever, a byte at a time within every read
// time-out, and then one whose headers never end: each is given up at its bound (the feed's total
// time, capped at 4 s by the test build's hook; 64 KB of headers) with a toast and a log line that
// say why, and the program lives on and quits with 0.
TEST(BrowsersProgramTest, WithoutAJackServerATricklingOrEndlessReplyHeadEndsWithAToastAndTheProgramLives) {
    if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    const std::string authority = testnet::trustTestAuthority();
    std::atomic<bool> endlessHeaders{false};
    testnet::RawReplyServer server([&](const std::string&, const testnet::RawReplyServer::Send& send) {
        if (!send("HTTP/1.1 200 OK\r\n")) return;
        if (endlessHeaders) {
            std::string block;
            while (block.size() < (16u << 10)) block += "X-Filler: 0123456789abcdef\r\n";
            while (send(block)) {
            }
            return;
        }
        const std::string header = "X-Slow: 0123456789\r\n";
        for (size_t i = 0; send(std::string_view(header).substr(i % header.size(), 1)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });

    ProgramDriver program(
        cappedProgram(authority, server.baseUrl(), {{"JACK_DEFAULT_SERVER", "veloran-absent"}, {"VLR_MIDI_API", "alsa"}}));
    ASSERT_TRUE(startAsAReturningUser(program));

    const std::string late = "Could not load the community feed: the server did not finish its reply within 4 s";
    ASSERT_TRUE(program.click("sidebar-tab-Strands"));
    ASSERT_TRUE(program.clickText("Community"));
    EXPECT_TRUE(feedEndsWithToast(program, late)) << program.log();
    ASSERT_TRUE(program.running()) << "the program ended with " << program.waitForExit(1) << "\n" << program.log();

    endlessHeaders = true;
    ASSERT_TRUE(veloran::test::resetPeakResident(program.pid()));
    const long peakBefore = veloran::test::peakResidentKb(program.pid());
    const std::string large = "Could not load the community feed: the reply's headers are larger than 64 KB";
    ASSERT_TRUE(program.click("community-refresh"));
    EXPECT_TRUE(feedEndsWithToast(program, large)) << program.log();
    std::printf("The program's peak memory grew by %ld kB while the headers came\n",
                veloran::test::peakResidentKb(program.pid()) - peakBefore);
    const std::string log = program.log();
    EXPECT_NE(log.find(late), std::string::npos) << log;
    EXPECT_NE(log.find(large), std::string::npos) << log;
    EXPECT_EQ(program.quit(), 0) << program.log();
}

}  // namespace

// Keys typed at once after a click that opens a field belong to the field, as in the inspector's
// value: the sidebar's search shown by its toolbar button, a saved strand's rename field opened
// from its menu. Backspace never deletes the selected node meanwhile, and nothing typed is lost.
TEST(BrowsersProgramTest, KeysTypedAtOnceAfterAClickThatOpensASearchOrARenameAreTheFields) {
    if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    ProgramDriver program;
    fs::create_directories(program.configHome() / "veloran");
    std::ofstream(program.configHome() / "veloran/defaults.json")
        << R"({"veloran_welcome_enabled": false, "veloran_help_autostarted": true, "veloran_help_completed": true})";
    // config.json in the container folder, the saved strands in its application folder.
    const fs::path app = program.dataHome() / "veloran";
    fs::create_directories(app / "veloran/strands");
    const json node = {{"shaderType", 7}, {"shaderId", "feedback-node"}, {"x", 40}, {"y", 40},
                       {"param", json::object()}, {"osc", json::object()}};
    std::ofstream(app / "config.json") << json{{"shaders", {{"feedback-node", node}}}}.dump(2);
    std::ofstream(app / "veloran/strands/Basalt.json")
        << json{{"configType", "strand"}, {"name", "Basalt"}, {"shaders", {{"basalt-node", node}}}}.dump(2);
    ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
    ASSERT_TRUE(program.waitFor("canvas", 90)) << program.log();
    ASSERT_TRUE(program.key("ctrl+a"));
    ASSERT_TRUE(program.waitForText("inspector-node-name", "Feedback", 20)) << program.log();
    const auto fieldText = [&](const std::string& id) {
        return program.shows(id) ? program.control(id)->text : std::string("no field");
    };
    const auto nodeKept = [&] { return program.settle() && program.shows("inspector-node-name"); };

    // The search, opened and typed into at once; closed; opened again with a Backspace.
    ASSERT_TRUE(program.clickThenType("sidebar-search-toggle", "grain"));
    EXPECT_TRUE(program.waitForText("sidebar-search", "grain")) << fieldText("sidebar-search");
    ASSERT_TRUE(program.click("sidebar-search-clear"));
    ASSERT_TRUE(program.waitForGone("sidebar-search"));
    ASSERT_TRUE(program.clickThenKeys("sidebar-search-toggle", "BackSpace"));
    EXPECT_TRUE(program.waitFor("sidebar-search"));
    EXPECT_TRUE(nodeKept()) << "Backspace deleted the node";

    // The strand's rename field, its name selected as it opens: typed over, then a Backspace.
    ASSERT_TRUE(program.click("sidebar-tab-Strands"));
    std::string strand;
    ASSERT_TRUE(program.waitUntil([&] {
        for (const auto& c : program.controls())
            if (c.id.rfind("strand-tile-", 0) == 0 && c.text == "Basalt") strand = c.id.substr(12);
        return !strand.empty();
    })) << program.log();
    for (const auto& [typed, keys, shown] : {std::tuple<const char*, const char*, const char*>{"Cinder", "", "Cinder"},
                                             {"", "BackSpace", ""}}) {
        SCOPED_TRACE(shown);
        ASSERT_TRUE(program.click("strand-tile-" + strand, 3));
        ASSERT_TRUE(program.waitFor("strand-rename-" + strand));
        ASSERT_TRUE(*typed ? program.clickThenType("strand-rename-" + strand, typed)
                           : program.clickThenKeys("strand-rename-" + strand, keys));
        EXPECT_TRUE(program.waitForText("strands-rename-field", shown)) << fieldText("strands-rename-field");
        EXPECT_TRUE(nodeKept()) << "the key deleted the node";
        ASSERT_TRUE(program.click("strands-rename-cancel"));
        ASSERT_TRUE(program.waitForGone("strands-rename-field"));
    }
    EXPECT_EQ(program.terminate(), 0) << program.log();
}
