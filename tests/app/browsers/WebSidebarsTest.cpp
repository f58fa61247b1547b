// The sidebar's library and community sides and the share sheet against a local HTTPS server:
// the library's states (loading, empty, grouped clips, a download's ring); three feed pages with
// stable sorts, "Load More" during a refresh and votes; each bad preview picture left as the
// placeholder; the share sheet's states (a 500, then a retry) and its uploaded PNG upright, and
// its preview of a node seen only small: the full picture.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>

#include "app/browsers/CommunityStrands.h"
#include "app/browsers/LibrarySidebar.h"
#include "app/browsers/PictureCache.h"
#include "app/widgets/Pictures.h"
#include "app/browsers/ShareSheet.h"
#include "app/browsers/StrandsSidebar.h"
#include "platform/net/HttpsClient.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/ImageClipboard.h"
#include "tests/app/browsers/BrowsersTestSupport.h"
#include "tests/support/https/HttpsTestServer.h"

using namespace browserstest;
using json = nlohmann::json;
using testnet::Reply;
using testnet::Request;

namespace {

// Draws the real sidebar views and share sheet frame by frame against an in-process server, then
// checks the control table, the view model and the uploaded bytes. The server's address reaches
// the program through environment variables, which ScopedVariable sets for as long as it lives. A
// test registers its replies first, then installs a draw callback, then runs frames or polls a
// condition until the awaited state appears. Feed holds the strands the community side pages
// through, and its handlers read the page from the request with queryNumber. Some checks depend on
// a reply being slow enough for an in-between state to be seen.
struct ScopedVariable {
    // The pointer to the name is kept, not a copy, so pass a literal or something that outlives
    // the object. The destructor unsets the variable rather than putting an earlier value back,
    // which matters when two objects with the same name are nested.
    ScopedVariable(const char* name, const std::string& value) : name(name) { setenv(name, value.c_str(), 1); }
    ~ScopedVariable() { unsetenv(name); }
    const char* name;
};


// Gives 0 when the key is absent. atoi stops at the first character that is not a digit, so
// "page=2&limit=20" read with "page" gives 2.
int queryNumber(const std::string& target, const std::string& key) {
    const auto at = target.find(key + "=");
    return at == std::string::npos ? 0 : std::atoi(target.c_str() + at + key.size() + 1);
}

class WebSidebarsTest : public ::testing::Test {
protected:
    // Runs once, before the first test's harness starts. The 3 second limit must stay above the
    // whole-reply delays used below, the longest of which is 700 ms.
    static void SetUpTestSuite() {
        testnet::trustTestAuthority();
        net::setTimeoutLimit(std::chrono::milliseconds(3000));
    }
    // A fatal failure inside start() returns from start() alone; the macro makes SetUp return as
    // well, and googletest then skips the test body.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(h.start()); }
    void TearDown() override {
        // The draw callbacks capture the test body's locals by reference, and those are gone by
        // the time TearDown runs, so the callback has to go before anything else is run.
        h.harness().draw = nullptr;
        h.idle();
    }
    BrowsersHarness h;
    testnet::HttpsTestServer server;
    // Members are built in declaration order, so these variables must stay below the server whose
    // address they read. They are set before SetUp starts the harness.
    ScopedVariable library{"VELORAN_LIBRARY_URL", server.baseUrl()};
    ScopedVariable community{"VELORAN_COMMUNITY_URL", server.baseUrl()};
    // The address ends in a slash while the link expected in the share test has a single slash at
    // that place, so joining the two must not double it.
    ScopedVariable web{"VELORAN_COMMUNITY_WEB_URL", "https://strands.example.org/"};
};

TEST_F(WebSidebarsTest, TheLibraryLoadsGroupsDownloadsAndSaysWhenItIsEmpty) {
    const std::string base = server.baseUrl();
    // The id also names the movie and the thumbnail: "rain" is served as /clips/rain.mp4 and
    // /thumbs/rain.png, the paths that the handlers below answer.
    auto clip = [&](const char* id, const char* name, const char* category) {
        return json{{"id", id},
                    {"name", name},
                    {"filename", std::string(id) + ".mp4"},
                    {"url", base + "/clips/" + id + ".mp4"},
                    {"thumbnailUrl", base + "/thumbs/" + id + ".png"},
                    {"thumbnailFilename", std::string(id) + ".png"},
                    {"category", category}};
    };
    // Zoo comes before Nature here and the clip without a category comes last, so the section
    // order checked later cannot simply be the order of the index.
    const json index = json::array({clip("zebra", "Zebra Walk", "Zoo"), clip("fern", "Fern", "Nature"),
                                    clip("rain", "Rain", "Nature"), clip("loose", "Loose", "")});
    server.on("GET", "/api/media", [text = index.dump()](const Request&) {
        Reply reply(200, text);
        reply.delayMs = 600;  // the spinner shows meanwhile
        return reply;
    });
    const std::string thumb = quadrantPng(32, 18);
    for (const char* id : {"zebra", "fern", "loose"})
        server.on("GET", std::string("/thumbs/") + id + ".png", [thumb](const Request&) { return Reply(200, thumb); });
    // Status 200 with a body that is no picture, so the request succeeds and it is the decoding
    // that fails.
    server.on("GET", "/thumbs/rain.png", [](const Request&) { return Reply(200, "not a picture"); });
    const std::string movie(30000, 'm');
    server.on("GET", "/clips/fern.mp4", [movie](const Request& r) {
        Reply reply = testnet::rangeReply(r, movie, "video/mp4");
        reply.pieceDelayMs = 40;  // a download the ring can be seen in
        return reply;
    });

    // Held by pointer so that the test can take the view off screen and bring up a new one; the
    // callback draws nothing in between.
    auto view = std::make_unique<LibrarySidebarView>();
    h.harness().draw = [&] {
        if (view) view->draw(ui::Rect{0, 0, 260, 640}, h.ctx());
    };
    // These two frames have to finish within the 600 ms for which the index reply is held back, or
    // the loading state is already over.
    h.harness().frames(2);
    EXPECT_TRUE(*h.vm().browsers.libraryLoading);
    ASSERT_TRUE(control("library-status"));
    EXPECT_EQ(control("library-status")->text, "Loading library...");
    ASSERT_TRUE(h.until([&] { return !h.vm().browsers.libraryFiles->empty(); }));
    h.harness().frames(2);
    EXPECT_FALSE(control("library-status"));

    // Grouped by category in character order; the empty category a group of its own.
    EXPECT_EQ(LibrarySidebarView::categories(*h.vm().browsers.libraryFiles),
              (std::vector<std::string>{"All", "", "Nature", "Zoo"}));
    // The section id ends in the category's name, so the group without a category has the bare
    // prefix as its id.
    for (const char* section : {"library-section-", "library-section-Nature", "library-section-Zoo"})
        EXPECT_TRUE(control(section)) << section;
    EXPECT_EQ(control("library-category-menu")->text, "All");
    ASSERT_TRUE(h.until([&] {
        ui::UiClock::advance(0.1);  // a card asks again now and then while the file is not there
        h.harness().frame();
        // Zebra, fern and loose can be decoded and rain cannot, so three uploads mean that every
        // good thumbnail has arrived.
        return h.uploads.size() >= 3;
    }, 20)) << "three thumbnails decode " << h.uploads.size() << " " << int(PictureCache::shared().state((*h.vm().browsers.libraryFiles)[0].thumbnailPath.value_or(""))) << " " << PictureCache::shared().size();
    EXPECT_TRUE(control("library-tile-Rain")) << "its thumbnail does not decode: the film symbol";
    // A search in capitals; a section folded stays folded while searching.
    view->searchVisible = true;
    // "FER" finds "Fern" only if case is ignored, and it does not occur in "Rain" or in any name
    // in the Zoo category.
    view->searchText = "FER";
    h.harness().frames(2);
    EXPECT_TRUE(control("library-tile-Fern"));
    EXPECT_FALSE(control("library-tile-Rain"));
    EXPECT_FALSE(control("library-section-Zoo")) << "a category without matches has no section";
    // The clear button does two things, both checked below: it empties the text and hides the
    // search field.
    h.harness().click(centre(*control("library-search-clear")));
    EXPECT_EQ(view->searchText, "");
    EXPECT_FALSE(view->searchVisible);
    h.harness().frames(1);

    // A click adds the clip's node; its download shows as a ring and keeps the poll running.
    h.harness().click(centre(*control("library-tile-Fern")));
    // Downloading is a passing state. The movie is sent in pieces 40 ms apart, which keeps the
    // state up long enough for a pass of this loop to see it.
    ASSERT_TRUE(h.until([&] {
        ui::UiClock::advance(0.05);  // the download poll's time
        for (const auto& f : *h.vm().browsers.libraryFiles)
            if (f.id == "fern" && f.isDownloading) return true;
        return false;
    }, 20));
    h.harness().frames(1);
    EXPECT_TRUE(h.vm().browsers.downloadPollTimer.get()) << "polling while a clip downloads";
    ASSERT_TRUE(h.until([&] {
        ui::UiClock::advance(0.05);
        for (const auto& f : *h.vm().browsers.libraryFiles)
            if (f.id == "fern" && f.isDownloaded) return true;
        return false;
    }, 60));
    // The poll stops once the clip's node has heard of the end of its download too.
    EXPECT_TRUE(h.until([&] {
        ui::UiClock::advance(0.05);
        return !h.vm().browsers.downloadPollTimer.get();
    }, 20)) << "and not after";
    // The single click made a single source; neither the polling nor the end of the download added
    // another.
    EXPECT_EQ(HarnessEngine::engine().getVideoSources().size(), 1u);
    // Only fern was downloaded, so its tile has no state layer, while zebra, rain and loose still
    // carry the badge.
    for (const auto& f : *h.vm().browsers.libraryFiles)
        EXPECT_EQ(LibraryTileView::stateLayer(f), f.id == "fern" ? LibraryTileView::StateLayer::none
                                                                 : LibraryTileView::StateLayer::badge);

    // An empty library says so.
    view.reset();
    server.on("GET", "/api/media", [](const Request&) { return Reply(200, "[]"); });
    // No view is on screen now, so the model is asked directly. The wait below works because
    // refreshLibrary has raised the loading flag by the time it returns; otherwise the old list
    // would still be there at the next check.
    h.vm().browsers.refreshLibrary();
    ASSERT_TRUE(h.until([&] { return !*h.vm().browsers.libraryLoading; }));
    ASSERT_TRUE(h.vm().browsers.libraryFiles->empty());
    view = std::make_unique<LibrarySidebarView>();
    h.harness().frames(2);
    EXPECT_EQ(control("library-status")->text, "Loading library...") << "asked again on coming on screen";
    ASSERT_TRUE(h.until([&] { return !*h.vm().browsers.libraryLoading; }));
    h.harness().frames(1);
    EXPECT_EQ(control("library-status")->text, "No library items available");
    EXPECT_FALSE(control("library-category-menu")) << "no category but All: no menu";

    // Without a library configured it says that, and how to give it one, not that it is empty.
    {
        ScopedVariable none{"VELORAN_LIBRARY_URL", ""};
        h.vm().browsers.refreshLibrary();
        ASSERT_TRUE(h.until([&] { return !*h.vm().browsers.libraryLoading; }));
        h.harness().frames(1);
        ASSERT_TRUE(control("library-status"));
        EXPECT_EQ(control("library-status")->text, "No clip library is configured");
        ASSERT_TRUE(control("library-status-hint"));
        // Looks for the variable's name alone, so the rest of the hint can be reworded without
        // breaking the test.
        EXPECT_NE(control("library-status-hint")->text.find("VELORAN_LIBRARY_URL"), std::string::npos);
    }
    // The end of the block above unset the variable instead of returning it to the fixture's
    // value, so it is set again here before the next refresh.
    ScopedVariable restored{"VELORAN_LIBRARY_URL", server.baseUrl()};
    h.vm().browsers.refreshLibrary();
    ASSERT_TRUE(h.until([&] { return !*h.vm().browsers.libraryLoading; }));
    h.harness().frames(1);
    EXPECT_EQ(control("library-status")->text, "No library items available");
}

// A feed of 45 strands over three pages, with tied sort keys, and preview addresses good and bad.
struct Feed {
    // The feed handler captures this and reads strands and firstPageDelay for each request, so a
    // Feed must stay alive and must not be copied or moved while feed requests can arrive.
    explicit Feed(testnet::HttpsTestServer& server) {
        const std::string base = server.baseUrl();
        for (int i = 0; i < 45; ++i) {
            std::string preview;
            // Strand 0 has the good picture and strands 1 to 7 each fail differently: plain http,
            // no URL at all, a path without a handler, text, half a PNG, an oversized header and
            // too many bytes. From strand 8 on there is no preview address.
            switch (i) {
                case 0: preview = base + "/previews/good.png"; break;
                case 1: preview = "http://127.0.0.1/previews/good.png"; break;
                case 2: preview = "not a url"; break;
                case 3: preview = base + "/previews/missing.png"; break;
                case 4: preview = base + "/previews/text.png"; break;
                case 5: preview = base + "/previews/truncated.png"; break;
                case 6: preview = base + "/previews/huge.png"; break;
                case 7: preview = base + "/previews/big.png"; break;
                default: break;
            }
            // The remainders make ties on purpose-built keys: s3, s7 and s11 all score 3. Opens
            // are 10 or 9, numbers of different length, which a plain text comparison would put in
            // the wrong order. Even strands have no author, so s2 shows none and s5 shows Ada.
            strands.push_back({{"slug", "s" + std::to_string(i)},
                               {"title", "Strand " + std::to_string(i)},
                               {"author", i % 2 == 0 ? "" : "Ada"},
                               {"preview_url", preview},
                               {"upvotes", i % 4},
                               {"downvotes", 0},
                               {"score", i % 4},
                               {"views", i % 5},
                               {"opens", 10 - i % 2},
                               {"created_at", "2024-01-0" + std::to_string(1 + i % 3)}});
        }
        server.on("GET", "/api/strands/feed", [this](const Request& r) {
            const int page = queryNumber(r.target, "page"), limit = queryNumber(r.target, "limit");
            json list = json::array();
            // Pages count from 1. With a limit of 20, page 3 runs from index 40 to min(45, 60),
            // which leaves five strands; the fixed total of three pages fits that limit.
            for (int i = (page - 1) * limit; i < std::min(int(strands.size()), page * limit); ++i) list.push_back(strands[size_t(i)]);
            Reply reply(200, json{{"strands", list}, {"pagination", {{"total_pages", 3}}}}.dump());
            reply.delayMs = page == 1 ? firstPageDelay.load() : 0;
            return reply;
        });
        server.on("POST", "/api/strands/s2/vote", [](const Request& r) {
            const json body = json::parse(r.body);
            // s2 starts with 2 upvotes, so a vote counted locally gives 3. The reply says 11,
            // which lets the test tell the immediate change from the service's answer.
            const bool up = body.value("vote", "") == "up";
            return Reply(200, json{{"upvotes", up ? 11 : 10}, {"downvotes", 0}, {"score", up ? 11 : 10},
                                   {"user_vote", up ? "up" : ""}}.dump());
        });
        const std::string png = quadrantPng(40, 20);
        server.on("GET", "/previews/good.png", [png](const Request&) { return Reply(200, png); });
        server.on("GET", "/previews/text.png", [](const Request&) { return Reply(200, "text, not a picture"); });
        server.on("GET", "/previews/truncated.png", [png](const Request&) { return Reply(200, png.substr(0, png.size() / 2)); });
        std::string huge = "\x89PNG\r\n\x1a\n";
        // The literal contains zero bytes, so its length of 25 is passed explicitly; without it
        // the string would end at the first zero. No picture data follows, so there is nothing
        // here but the signature and the header.
        huge += std::string("\0\0\0\x0dIHDR\0\0\xea\x60\0\0\xea\x60\x08\x06\0\0\0\0\0\0\0", 25);
        server.on("GET", "/previews/huge.png", [huge](const Request&) { return Reply(200, huge); });
        server.on("GET", "/previews/big.png", [png](const Request&) {
            std::string big = png;
            // The bytes begin with a complete, good PNG and are padded to 100 over the limit, so
            // this case is about the size and not about the picture.
            big.resize(EditorCommunity::MaxPreviewBytes + 100, '\0');
            return Reply(200, big);
        });
    }
    std::vector<json> strands;
    // Atomic because the test changes it while the handler may be reading it for a request.
    std::atomic<int> firstPageDelay{0};
};

TEST_F(WebSidebarsTest, TheFeedPagesSortsVotesAndLeavesBadPicturesAsThePlaceholder) {
    Feed feed(server);
    auto& vm = h.vm();
    // Set before the view exists, so that its first frame already shows the community side and the
    // feed is asked for.
    vm.community.strandViewMode.set(EditorCommunity::StrandViewMode::community);
    auto view = std::make_unique<StrandsSidebarView>();
    h.harness().draw = [&] {
        if (view) view->draw(ui::Rect{0, 0, 260, 690}, h.ctx());
    };
    h.harness().frames(2);
    ASSERT_TRUE(h.until([&] { return vm.community.communityStrands->size() == 20 && !*vm.community.communityLoading; }));
    h.harness().frames(1);
    EXPECT_EQ(control("community-count")->text, "20 strands");
    ASSERT_TRUE(control("community-load-more"));

    // An ASSERT in a lambda leaves just the lambda, so calls are wrapped in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well. The wait needs both the expected size and
    // the loading flag down, because the next step presses a button that is disabled while a page
    // loads.
    const auto loadMore = [&](size_t expected) {
        view->community()->scrollTo = 1e6;  // the button under the last tile
        h.harness().frames(2);
        ASSERT_TRUE(control("community-load-more"));
        h.harness().click(centre(*control("community-load-more")));
        ASSERT_TRUE(h.until([&] { return vm.community.communityStrands->size() == expected && !*vm.community.communityLoading; }));
        h.harness().frames(1);
    };
    ASSERT_NO_FATAL_FAILURE(loadMore(40));
    // "Load More" pressed while a refresh loads: ignored; the refresh's page alone, no slug twice.
    feed.firstPageDelay = 700;
    h.harness().click(centre(*control("community-refresh")));
    EXPECT_TRUE(*vm.community.communityLoading);
    h.harness().frames(1);
    EXPECT_FALSE(control("community-refresh")->enabled);
    // The request is tried by two routes: straight at the model here, which has to refuse it by
    // itself, and by a click on the disabled button below.
    vm.community.loadNextCommunityPage();
    view->community()->scrollTo = 1e6;
    h.harness().frames(2);
    ASSERT_TRUE(control("community-load-more"));
    EXPECT_FALSE(control("community-load-more")->enabled) << "ignored while a page loads";
    h.harness().click(centre(*control("community-load-more")));
    ASSERT_TRUE(h.until([&] { return !*vm.community.communityLoading; }));
    // A condition that is never true makes this a plain wait. It gives a page that was wrongly
    // requested time to arrive before the size is checked.
    h.until([&] { return false; }, 0.3);
    EXPECT_EQ(vm.community.communityStrands->size(), 20u) << "the refresh's first page alone";
    EXPECT_EQ(*vm.community.communityPage, 1);
    feed.firstPageDelay = 0;

    // Three pages; the last hides "Load More".
    ASSERT_NO_FATAL_FAILURE(loadMore(40));
    ASSERT_NO_FATAL_FAILURE(loadMore(45));
    EXPECT_FALSE(control("community-load-more"));
    EXPECT_EQ(control("community-count")->text, "45 strands");
    std::set<std::string> slugs;
    // insert() reports false for a slug already in the set, so a strand delivered by two pages
    // fails here under its own name.
    for (const auto& s : *vm.community.communityStrands) EXPECT_TRUE(slugs.insert(s.slug).second) << s.slug;

    // Sorts are stable: equal keys keep the feed's order.
    using Order = EditorCommunity::CommunitySortOrder;
    for (Order order : EditorCommunity::allCommunitySortOrders) {
        vm.community.communitySortOrder.set(order);
        const auto sorted = vm.community.sortedCommunityStrands();
        ASSERT_EQ(sorted.size(), 45u);
        // Turns the field behind the order into text so that one comparison serves all four. The
        // zero padding makes text order match number order: 9 and 10 become "00000009" and
        // "00000010".
        const auto key = [&](const SharedStrandInfo& s) -> std::string {
            char text[32];
            switch (order) {
                case Order::newest: return s.createdAt;
                case Order::popular: std::snprintf(text, sizeof text, "%08lld", (long long)s.opens); return text;
                case Order::mostViewed: std::snprintf(text, sizeof text, "%08lld", (long long)s.views); return text;
                case Order::topRated: std::snprintf(text, sizeof text, "%08lld", (long long)s.score); return text;
            }
            return "";
        };
        // Checking neighbours is enough to prove the whole list descending. Within a tie the
        // slug's number must rise, as in s3, s7, s11 for a score of 3; it is compared as a number
        // because as text "s11" would come before "s3".
        for (size_t i = 1; i < sorted.size(); ++i) {
            ASSERT_GE(key(sorted[i - 1]), key(sorted[i]));
            if (key(sorted[i - 1]) == key(sorted[i])) {
                EXPECT_LT(std::stoi(sorted[i - 1].slug.substr(1)), std::stoi(sorted[i].slug.substr(1)))
                    << "ties in feed order";
            }
        }
    }
    // Newest first puts s2 and s5 at the head of the list, as the first two strands with the
    // latest creation day. That is why the checks below can use them with the list scrolled to the
    // top.
    vm.community.communitySortOrder.set(Order::newest);

    // Votes: at once on the tile, then the service's counts.
    view->community()->scrollTo = 0;
    h.harness().frames(2);
    const auto up = control("community-up-s2");
    ASSERT_TRUE(up);
    // A copy, not a reference, since the click changes the strand in the list.
    const auto before = *std::find_if(vm.community.communityStrands->begin(), vm.community.communityStrands->end(),
                                      [](const SharedStrandInfo& s) { return s.slug == "s2"; });
    h.harness().click(centre(*up));
    const auto voted = [&] {
        return *std::find_if(vm.community.communityStrands->begin(), vm.community.communityStrands->end(),
                             [](const SharedStrandInfo& s) { return s.slug == "s2"; });
    };
    // Checked without waiting for the reply: 2 has become 3 on the model's own account.
    EXPECT_EQ(voted().upvotes, before.upvotes + 1);
    EXPECT_EQ(voted().userVote, std::optional<std::string>("up"));
    h.harness().frames(1);
    EXPECT_EQ(control("community-up-count-s2")->text, "arrow.up.circle.fill " + std::to_string(before.upvotes + 1));
    ASSERT_TRUE(h.until([&] { return voted().upvotes == 11; }));
    EXPECT_EQ(voted().score, 11);
    // The author line only for a non-empty author.
    ASSERT_TRUE(control("community-tile-s2"));
    EXPECT_FALSE(control("community-author-s2"));
    ASSERT_TRUE(control("community-author-s5"));
    EXPECT_EQ(control("community-author-s5")->text, "by Ada");

    // Each bad preview gives the placeholder; the good one its picture. The tiles are looked at
    // as they come on screen.
    std::map<std::string, std::string> states;
    // Walks 9000 points in 30 stops. A step of 300 is less than half the view's height of 690, so
    // neighbouring stops overlap and tiles are not jumped over.
    for (float offset = 0; offset < 45 * 200; offset += 300) {
        view->community()->scrollTo = offset;
        h.harness().frames(2);
        ASSERT_TRUE(h.until([&] {
            h.harness().frame();
            for (const auto& c : ui::ControlTable::shared().controls("harness"))
                if (c.id.rfind("community-preview-state-", 0) == 0 && c.text == "loading") return false;
            return true;
        }, 30));
        // 24 is the length of the prefix "community-preview-state-", so the key is the bare slug.
        // A tile seen at several stops keeps the state from the last one.
        for (const auto& c : ui::ControlTable::shared().controls("harness"))
            if (c.id.rfind("community-preview-state-", 0) == 0) states[c.id.substr(24)] = c.text;
    }
    // All 45 slugs must have turned up, or the sweep missed tiles and the placeholder checks would
    // say little.
    EXPECT_EQ(states.size(), 45u);
    EXPECT_EQ(states["s0"], "picture");
    for (int i = 1; i < 9; ++i) EXPECT_EQ(states["s" + std::to_string(i)], "placeholder") << "strand " << i;
}

TEST_F(WebSidebarsTest, TheShareSheetShowsAFailureThenSharesWithAnUprightPreview) {
    // A node whose picture is the quadrants.
    const std::string picture = (std::filesystem::path(std::getenv("VELORAN_TEST_ROOT")) / "share.png").string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the engine is asked to open it.
    std::ofstream(picture, std::ios::binary) << quadrantPng(426, 240);  // the output's size: it fills it
    auto& engine = h.editor.engine;
    const auto node = engine.await([&](VeloranEngine& e) { return e.addImageVideoSource("Quadrants", picture); });
    ASSERT_TRUE(node);
    h.vm().graph.syncFromEngine();
    h.idle();
    ASSERT_TRUE(h.until([&] { return HarnessEngine::engine().getSharedTextureSurface(*node) != nullptr; }));
    // A surface can exist before the picture is in it, so the engine gets another half second to
    // draw.
    h.until([&] { return false; }, 0.5);
    h.window->makeCurrent();

    std::atomic<int> shares{0};
    std::string uploaded, title;
    std::mutex mutex;
    server.on("POST", "/api/strands/share", [&](const Request& r) {
        // The increment yields the old count, so the first request gets the 500 and later ones the
        // 201. The failed request leaves before anything is stored, so the title and picture
        // checked at the end come from the retry.
        if (shares++ == 0) return Reply(500, "{}");
        std::lock_guard<std::mutex> lock(mutex);
        if (r.form.count("preview")) uploaded = r.form.at("preview").content;
        if (r.form.count("title")) title = r.form.at("title").content;
        Reply reply(201, json{{"slug", "shared-1"}}.dump());
        // Keeps the upload going long enough for the frame after the click to show the uploading
        // state.
        reply.delayMs = 300;
        return reply;
    });
    server.on("GET", "/api/strands/feed", [](const Request&) { return Reply(200, R"({"strands":[]})"); });
    ui::UserDefaults::standard().setString(ShareStrandSheet::AuthorKey, "Grace");

    auto& vm = h.vm();
    vm.community.shareNodeId.set(*node);
    vm.community.showShareSheet.set(true);
    auto sheet = std::make_unique<ShareStrandSheet>();
    // The sheet lives as long as the flag is set. A successful share clears the flag and the next
    // frame destroys the sheet, so nothing after that point may use the pointer.
    h.harness().draw = [&] {
        if (*vm.community.showShareSheet) {
            if (!sheet) sheet = std::make_unique<ShareStrandSheet>();
            sheet->draw(ui::Rect{0, 0, 1000, 700}, h.ctx());
        } else {
            sheet.reset();
        }
    };
    h.harness().frames(3);
    EXPECT_EQ(sheet->title, "Quadrants") << "the node's name";
    EXPECT_EQ(sheet->author, "Grace") << "the last author";
    ASSERT_TRUE(sheet->previewImage);
    EXPECT_EQ(control("share-preview")->text, "picture");
    EXPECT_EQ(control("share-title")->text, "Share Strand");
    EXPECT_TRUE(control("share-share")->enabled);
    EXPECT_EQ(ShareStrandSheet::state(vm.community), ShareStrandSheet::State::editing);

    // A title of nothing disables Share; one blank enables it.
    sheet->title = "";
    h.harness().frames(1);
    EXPECT_FALSE(control("share-share")->enabled);
    sheet->title = " ";
    h.harness().frames(1);
    EXPECT_TRUE(control("share-share")->enabled);
    sheet->title = "Four Colours";

    // The first upload fails with the service's 500: the message, Share enabled again.
    h.harness().click(centre(*control("share-share")));
    ASSERT_TRUE(h.until([&] { return ShareStrandSheet::state(vm.community) == ShareStrandSheet::State::failed; }));
    h.harness().frames(1);
    ASSERT_TRUE(control("share-error"));
    EXPECT_EQ(control("share-error")->text, "Server returned status 500");
    EXPECT_TRUE(control("share-share")->enabled);
    EXPECT_EQ(sheet->title, "Four Colours") << "the fields keep their contents";

    // The retry: uploading (Share disabled), then shared: the sheet closes and the feed shows.
    h.harness().click(centre(*control("share-share")));
    h.harness().frames(1);
    EXPECT_EQ(ShareStrandSheet::state(vm.community), ShareStrandSheet::State::uploading);
    EXPECT_TRUE(control("share-uploading"));
    EXPECT_FALSE(control("share-share")->enabled);
    ASSERT_TRUE(h.until([&] { return !*vm.community.showShareSheet; }));
    EXPECT_EQ(*vm.browsers.sidebarActiveTab, EditorBrowsers::SidebarTab::strands);
    EXPECT_EQ(*vm.community.strandViewMode, EditorCommunity::StrandViewMode::community);
    EXPECT_EQ(shares.load(), 2);
    // The handler writes these strings while serving a request, so they are read under the same
    // lock.
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(title, "Four Colours");
    const auto sent = decodePictureBytes(uploaded);
    ASSERT_TRUE(sent) << "a PNG went with the strand";
    // Four bytes a pixel, rows from the top. The row is widened to size_t before multiplying so
    // that the index is not computed in int.
    const auto at = [&](int x, int y) { return &sent->rgba[(size_t(y) * sent->width + x) * 4]; };
    const int w = sent->width, hh = sent->height;
    // Samples the middle of two quarters, for a 426 by 240 picture (106, 60) and (106, 180). A
    // picture upside down would swap red and blue. The limits of 200 and 80 leave room for small
    // colour shifts.
    EXPECT_GT(at(w / 4, hh / 4)[0], 200);
    EXPECT_LT(at(w / 4, hh / 4)[2], 80) << "red in the top left quarter: upright";
    EXPECT_GT(at(w / 4, hh * 3 / 4)[2], 200) << "blue in the bottom left quarter";
    EXPECT_LT(at(w / 4, hh * 3 / 4)[0], 80);
    // The link of a success, and a sheet opened again starting afresh.
    vm.community.shareResult.set(EditorCommunity::ShareResult{EditorCommunity::ShareSuccess{"shared-1"}});
    ShareStrandSheet again;
    EXPECT_EQ(again.link(vm.community), std::optional<std::string>("https://strands.example.org/strands/shared-1"));
    // The same sheet is asked again after this, so link() has to read the variable at the call and
    // not keep an earlier value. The fixture unsets it once more later, which does no harm.
    unsetenv("VELORAN_COMMUNITY_WEB_URL");
    EXPECT_EQ(again.link(vm.community), std::nullopt) << "no web address: no link";
}


// A node the engine draws reduced (seen only on a small card) is previewed at its full size: the
// sheet looks again while it shows, until the engine draws the picture whole, and never takes the
// reduced one.
TEST_F(WebSidebarsTest, TheShareSheetPreviewsANodeSeenOnlySmallAtItsFullSize) {
    const std::string picture = (std::filesystem::path(std::getenv("VELORAN_TEST_ROOT")) / "small.png").string();
    std::ofstream(picture, std::ios::binary) << quadrantPng(426, 240);
    auto& engine = h.editor.engine;
    const auto image = engine.await([&](VeloranEngine& e) { return e.addImageVideoSource("Quadrants", picture); });
    const auto hsb = engine.await([](VeloranEngine& e) { return e.addShader(1); });  // HSB may draw reduced
    ASSERT_TRUE(image && hsb);
    ASSERT_TRUE(engine.await([&](VeloranEngine& e) { return e.makeConnection(*image, *hsb, VLR_CONNECTION_SOURCE, 0, 0); }));
    h.vm().graph.syncFromEngine();
    h.idle();
    VeloranEngine& direct = HarnessEngine::engine();
    direct.registerSharedTexture(*hsb);
    const int fullWidth = int(direct.getResolutionWidth()), fullHeight = int(direct.getResolutionHeight());
    // A window shows the node as a card of the size (0: at its full size).
    float card = 0;
    h.window->draw = [&] { TextureProvider::shared().texture(*hsb, card, card * 9 / 16); };
    // Each pass draws a window frame, which repeats the request for the card at its current size,
    // and then makes the window's context current before the condition is looked at.
    const auto framesUntil = [&](const std::function<bool()>& done) {
        return h.until([&] {
            h.window->frame();
            h.window->makeCurrent();
            return done();
        });
    };
    const auto width = [&] { return int(direct.getSharedTextureWidth(*hsb)); };
    // The node is first drawn whole so that a full-size snapshot can be taken as the reference for
    // the sheet's preview.
    ASSERT_TRUE(framesUntil([&] { return width() == fullWidth; }));
    h.until([&] { return false; }, 0.3);
    h.window->makeCurrent();
    const auto full = TextureProvider::shared().snapshot(*hsb);
    ASSERT_TRUE(full);
    card = 40;
    // Makes sure the engine really has gone down to less than half the width. If it had not, a
    // full-size preview afterwards would prove nothing.
    ASSERT_TRUE(framesUntil([&] { return width() > 0 && width() < fullWidth / 2; })) << "not drawn reduced";

    auto& vm = h.vm();
    vm.community.shareNodeId.set(*hsb);
    vm.community.showShareSheet.set(true);
    ShareStrandSheet sheet;
    h.harness().draw = [&] { sheet.draw(ui::Rect{0, 0, 1000, 700}, h.ctx()); };
    // The window goes on asking for the 40-point card during this wait, so the sheet has to obtain
    // the full picture while the small request stands.
    ASSERT_TRUE(framesUntil([&] { return sheet.previewImage.has_value(); })) << "no preview";
    EXPECT_EQ(sheet.previewImage->width, fullWidth);
    EXPECT_EQ(sheet.previewImage->height, fullHeight);
    // Compares all the pixels, since a reduced picture scaled up would have the right size too.
    // EXPECT_TRUE keeps a failure from printing both buffers.
    EXPECT_TRUE(sheet.previewImage->rgba == full->rgba) << "the preview differs from the full picture";
    h.harness().frames(1);
    EXPECT_EQ(control("share-preview")->text, "picture");
    vm.community.showShareSheet.set(false);
}

}  // namespace
