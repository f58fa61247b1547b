// The real program on an X server of its own with the library and the community service on a
// local HTTPS server: the Library tab opened and a clip clicked (its card's download ring
// captured), a shared strand's link copied from its tile's menu and read back with xclip, and
// after SIGTERM the saved configuration holding the clip's library source.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "tests/support/ProgramDriver.h"
#include "tests/support/Screens.h"
#include "tests/support/https/HttpsTestServer.h"

namespace fs = std::filesystem;
using veloran::test::ProgramDriver;
using json = nlohmann::json;

namespace {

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
    // A user who has seen the welcome screen and the tour (the tour would move the sidebar's tab).
    fs::create_directories(program.configHome() / "veloran");
    std::ofstream(program.configHome() / "veloran/defaults.json")
        << R"({"veloran_welcome_enabled": false, "veloran_help_autostarted": true, "veloran_help_completed": true})";
    ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
    ASSERT_TRUE(program.waitFor("canvas", 90)) << program.log();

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

}  // namespace
