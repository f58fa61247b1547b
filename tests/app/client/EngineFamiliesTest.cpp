// The gateway's source controls, clip library, strands, community, audio and MIDI on the real
// engine: each operation read back through the bridge; the library and the community against the
// local HTTPS server, audio on the run's sound server and MIDI learning over its JACK server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <array>
#include <map>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/runtime/EngineLoop.h"
#include "tests/app/client/GatewayTestSupport.h"
#include "tests/engine/audio/SoundServer.h"
#include "tests/engine/midi/MidiTestSupport.h"
#include "tests/platform/media/MovieFixtures.h"
#include "tests/support/https/HttpsTestServer.h"

namespace clienttest {
namespace {

namespace fs = std::filesystem;
using Text = VeloranEngine::Text;
using ReadBack = EngineReadBack;
using testnet::Reply;
using testnet::Request;

// ---------------------------------------------------------------------------------------------
// What the bridge says, read straight from it

struct TextRead {
    // False when the id names no text source; the other fields then hold whatever the bridge
    // filled in.
    bool isText = false;
    std::string text;
    int fontSize = 0, fontIndex = 0, fontCount = 0;
    float x = 0, y = 0;
};

// Copies the bridge's answer into an owned string and plain numbers, then gives the C memory back,
// so callers can compare and drop the result freely. A null text reads as an empty string.
TextRead textOf(const std::string& id) {
    VLRTextSourceState r = vlr_get_text_source_state(id.c_str());
    // The values follow the declaration order of TextRead, so a field added or moved there has to
    // be added or moved here too.
    TextRead read{r.isTextSource != 0, r.text ? r.text : "", r.fontSize, r.fontIndex, r.fontCount,
                  r.xPosition,         r.yPosition};
    // Both releases come after the copy above. The font names go back with the count the bridge
    // reported for them.
    vlr_free_string(r.text);
    vlr_free_string_array(r.fontNames, r.fontCount);
    return read;
}

// Keeps the three numbers and sets the pointers to null before the original is released, so the
// returned struct owns nothing and needs no release by its reader.
VLRIconSourceState iconOf(const std::string& id) {
    VLRIconSourceState r = vlr_get_icon_source_state(id.c_str());
    VLRIconSourceState numbers{r.isIconSource, r.selectedIndex, r.iconCount, nullptr, nullptr, nullptr};
    vlr_free_icon_source_state(&r);
    return numbers;
}

// The file state is handed on as it comes, with nothing to release. It is also read from a second
// thread at the end of the source controls test.
VLRFileSourceState fileOf(const std::string& id) { return vlr_get_file_source_state(id.c_str()); }

// How many records a list call of the bridge gives; the list is released with the count the call
// wrote (read after the call).
template <class Record>
int countOf(Record* (*get)(int*), void (*release)(Record*, int)) {
    // Starts at 0, so a call that writes no count is taken as an empty list. Record is deduced
    // from both function pointers, so a list call paired with the release of another record type
    // does not compile.
    int count = 0;
    Record* records = get(&count);
    release(records, count);
    return count;
}

// ---------------------------------------------------------------------------------------------
// Source controls

struct Sources {
    // Ids of the three nodes under test. An empty string stands for an add that returned no id.
    std::string text, icon, file;
};

// One operation and its proof: act goes through the gateway, check reads the result through the
// bridge, so a setter that changed only the gateway's side would be found out.
struct SourceRow {
    const char* operation;
    bool direct;  // on the main thread, else in a job
    std::function<void(VeloranEngine&, const Sources&)> act;
    std::function<void(const Sources&)> check;
};

// Adds one node of each kind in a single job, compares the gateway's states with the bridge's,
// walks the table of setters, and at last blocks the engine's loop to see that a movie's state can
// still be read.
TEST_F(GatewayTest, SourceControlsReachTheirSources) {
    const std::string movie = movietest::indexMovie("gateway-clip.mp4");
    ASSERT_TRUE(fs::exists(movie)) << "the ffmpeg tool makes the test movie";
    // All three adds share one job, and value_or turns a missing id into an empty string, so one
    // assertion below covers every failure.
    const Sources s = await([movie](VeloranEngine& e) {
        return Sources{e.addTextVideoSource("Hello").value_or(""), e.addIconVideoSource("Icon").value_or(""),
                       e.addFileVideoSource("Clip", movie).value_or("")};
    });
    ASSERT_FALSE(s.text.empty() || s.icon.empty() || s.file.empty());
    // The duration is 0 until the movie has opened. Without this wait the comparison of durations
    // below could pass by setting 0 against 0.
    ASSERT_TRUE(pumpUntil([&] { return fileOf(s.file).duration > 0; })) << "the movie opens";
    engine().registerSharedTexture(s.text);  // drawn from now on
    // A width above 0 shows that the shared texture exists, which the refreshTextSource row builds
    // on when it lets a few ticks draw the text.
    ASSERT_TRUE(pumpUntil([&] { return engine().getSharedTextureWidth(s.text) > 0; }));

    // The states, and nothing for a node of another kind.
    const auto text = engine().getTextSourceState(s.text);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, textOf(s.text).text);
    // The gateway's list is measured against the count the bridge reports, not a fixed number,
    // because the fonts depend on the machine.
    EXPECT_EQ(static_cast<int>(text->fontNames.size()), textOf(s.text).fontCount);
    const auto icon = engine().getIconSourceState(s.icon);
    ASSERT_TRUE(icon);
    ASSERT_EQ(static_cast<int>(icon->icons.size()), iconOf(s.icon).iconCount);
    const auto file = engine().getFileSourceState(s.file);
    ASSERT_TRUE(file);
    EXPECT_FLOAT_EQ(file->duration, fileOf(s.file).duration);
    // A node of another kind and an id that does not exist must give the same empty answer, not a
    // state filled with defaults.
    for (const std::string& other : {s.icon, s.file, std::string("no-such-node")})
        EXPECT_FALSE(engine().getTextSourceState(other)) << other;
    EXPECT_FALSE(engine().getIconSourceState(s.text));
    EXPECT_FALSE(engine().getFileSourceState(s.text));
    EXPECT_FALSE(engine().getLibrarySourceState(s.file)) << "a file source is no library clip";

    // All rows work on the same three nodes, so their order counts: refreshTextSource relies on
    // the font and size set before it, and the checks after the loop rely on values no later row
    // overwrites. The font row picks the last font: with 12 fonts it sets and expects index 11,
    // with none it passes -1 and expects 0.
    const std::vector<SourceRow> rows = {
        {"setTextSourceText", true, [](auto& e, const Sources& s) { e.setTextSourceText(s.text, "World"); },
         [](const Sources& s) { EXPECT_EQ(textOf(s.text).text, "World"); }},
        {"setTextSourceFontSize", true, [](auto& e, const Sources& s) { e.setTextSourceFontSize(s.text, 64); },
         [](const Sources& s) { EXPECT_EQ(textOf(s.text).fontSize, 64); }},
        {"setTextSourceFontIndex", true,
         [](auto& e, const Sources& s) { e.setTextSourceFontIndex(s.text, textOf(s.text).fontCount - 1); },
         [](const Sources& s) { EXPECT_EQ(textOf(s.text).fontIndex, std::max(0, textOf(s.text).fontCount - 1)); }},
        {"setTextSourcePosition", true, [](auto& e, const Sources& s) { e.setTextSourcePosition(s.text, 0.25f, 0.75f); },
         [](const Sources& s) {
             // The two coordinates differ, so an exchange of x and y would show.
             EXPECT_FLOAT_EQ(textOf(s.text).x, 0.25f);
             EXPECT_FLOAT_EQ(textOf(s.text).y, 0.75f);
         }},
        {"refreshTextSource", true,
         [](auto& e, const Sources& s) {
             // Runs on the test's thread, since this row is direct, and so may pump here.
             pumpFor(0.2);  // a few ticks draw the text with the font and size set before
             // Puts the text at the origin first, so that any move made by the refresh can be told
             // from the position left by the row before.
             e.setTextSourcePosition(s.text, 0.f, 0.f);
             e.refreshTextSource(s.text);
         },
         [](const Sources& s) {
             // One read serves both coordinates, so they belong to the same state. The check asks
             // only that the text has left the origin and ties down no exact place.
             const TextRead read = textOf(s.text);
             EXPECT_FALSE(read.x == 0.f && read.y == 0.f) << "the text was moved to the centre";
         }},
        {"setIconSourceIcon", false,
         [](auto& e, const Sources& s) { e.setIconSourceIcon(s.icon, e.getIconSourceState(s.icon)->icons.size() - 1); },
         [](const Sources& s) { EXPECT_EQ(iconOf(s.icon).selectedIndex, std::max(0, iconOf(s.icon).iconCount - 1)); }},
        {"setFileSourceVolume", true, [](auto& e, const Sources& s) { e.setFileSourceVolume(s.file, 0.3f); },
         [](const Sources& s) { EXPECT_FLOAT_EQ(fileOf(s.file).volume, 0.3f); }},
        {"setFileSourceSpeed", true, [](auto& e, const Sources& s) { e.setFileSourceSpeed(s.file, 1.5f); },
         [](const Sources& s) { EXPECT_FLOAT_EQ(fileOf(s.file).speed, 1.5f); }},
        {"setFileSourceMuted", true, [](auto& e, const Sources& s) { e.setFileSourceMuted(s.file, true); },
         [](const Sources& s) { EXPECT_TRUE(fileOf(s.file).isMuted); }},
        {"setFileSourceCachedMode", true, [](auto& e, const Sources& s) { e.setFileSourceCachedMode(s.file, true); },
         [](const Sources& s) { EXPECT_TRUE(fileOf(s.file).useCachedMode); }},
        {"setFileSourcePlaying and setFileSourcePosition", false,
         [](auto& e, const Sources& s) {
             // Playback stops before the position is set, because a running movie would move on
             // between the setter and the check.
             e.setFileSourcePlaying(s.file, false);
             e.setFileSourcePosition(s.file, 0.5f);
         },
         [](const Sources& s) {
             EXPECT_FALSE(fileOf(s.file).isPlaying);
             // The tolerance accepts positions from 0.4 to 0.6, so a seek need not land exactly on
             // the value asked for.
             EXPECT_NEAR(fileOf(s.file).position, 0.5f, 0.1f);
         }},
    };
    // Runs each act in the way its row asks for and checks it before the next row starts.
    // SCOPED_TRACE adds the operation's name to any failure inside.
    for (const SourceRow& row : rows) {
        SCOPED_TRACE(row.operation);
        if (row.direct) {
            row.act(engine(), s);
        } else {
            // The row can be taken by reference because await comes back only with the job's
            // result and the table outlives the loop.
            await([&row, s](VeloranEngine& e) { row.act(e, s); });
        }
        row.check(s);
    }
    // The mirrors show what the setters wrote.
    EXPECT_EQ(engine().getTextSourceState(s.text)->fontSize, 64);
    // Still true from the setFileSourceMuted row, as no later row touches the mute.
    EXPECT_TRUE(engine().getFileSourceState(s.file)->isMuted);
    engine().unregisterSharedTexture(s.text);

    // A long engine job (one that waits for the test) does not hold up the movie's state.
    std::promise<void> started, release;
    // A shared_future can be copied into the posted lambda, where a plain future could only be
    // moved.
    std::shared_future<void> released = release.get_future().share();
    EngineLoop::getInstance()->post([&started, released] {
        started.set_value();
        released.wait();
    });
    // The read must start while the job holds the loop. Without this wait it might run before the
    // job and prove nothing.
    started.get_future().wait();
    // The read gets a thread of its own, so the test can stop waiting after ten seconds instead of
    // hanging with it.
    auto read = std::async(std::launch::async, [&s] { return fileOf(s.file); });
    const bool answered = read.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Released before the assertions and before get(): if the read does wait for the engine, it
    // can finish now and the test fails with a message, where it would otherwise block for good.
    release.set_value();
    EXPECT_TRUE(answered) << "the read waited for the engine's job";
    EXPECT_TRUE(read.get().isMuted);
}

// ---------------------------------------------------------------------------------------------
// Clip library

constexpr const char* ClipId = "clip-1";

// Takes a clip through its whole course: listed by a refresh, added as a source by its id, pending
// while it downloads, then playing as a movie under the same node id.
TEST_F(GatewayTest, TheLibraryRefreshesOnItsOwnThreadAndASourceDownloadsItsClip) {
    // The clip's bytes are kept in memory and the server's handler below answers from its own copy
    // of them.
    const std::string clip = fileText(movietest::indexMovie("gateway-library.mp4"));
    ASSERT_FALSE(clip.empty()) << "the ffmpeg tool makes the test movie";
    testnet::trustTestAuthority();
    testnet::HttpsTestServer server;
    testnet::serveOneClipIndex(server);
    server.on("GET", "/clips/counting.mp4",
              [clip](const Request& r) { return testnet::rangeReply(r, clip, "video/mp4"); });
    // Declared after the server, so it goes out of scope first and the variable does not outlast
    // the server it points to.
    ScopedEnvironment library("VELORAN_LIBRARY_URL", server.baseUrl());

    const auto main = std::this_thread::get_id();
    int updates = 0;
    // returned turns true only once refreshLibrary has come back, so a callback made from inside
    // that call would be caught.
    bool onMain = true, returned = false;
    engine().registerLibraryUpdatedCallback([&] {
        ++updates;
        // The result is accumulated with &&, so a single call on the wrong thread or too early
        // leaves it false whatever the later calls do.
        onMain = onMain && std::this_thread::get_id() == main && returned;
    });
    engine().refreshLibrary();
    returned = true;
    // An update has to arrive before the list is read, because refreshLibrary returns before the
    // event comes.
    ASSERT_TRUE(pumpUntil([&] { return updates > 0; }, 30));
    EXPECT_TRUE(onMain) << "the event reaches the main thread after the refresh returned";

    const auto files = engine().getLibraryFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].id, ClipId);
    EXPECT_EQ(files[0].name, "Counting");
    EXPECT_EQ(files[0].category, "Test");
    EXPECT_TRUE(files[0].thumbnailPath);
    // The counterpart of the last check on this list: the same entry reports true once a source
    // has fetched the clip.
    EXPECT_FALSE(files[0].isDownloaded);

    // An id that the index does not hold gives no node at all, not a source that stays pending.
    EXPECT_EQ(await([](VeloranEngine& e) { return e.addLibraryVideoSource("unknown-clip"); }), std::nullopt);
    const Text source = await([](VeloranEngine& e) { return e.addLibraryVideoSource(ClipId); });
    ASSERT_TRUE(source);
    // Taken right after the add, so the state is there from the moment the node exists and already
    // names its clip.
    const auto pending = engine().getLibrarySourceState(*source);
    ASSERT_TRUE(pending) << "a library clip has a state while it downloads";
    EXPECT_EQ(pending->libraryFileId, std::optional<std::string>(ClipId));
    // Kept outside the predicate, so the state that ended the wait is the one examined afterwards.
    std::optional<LibrarySourceState> state;
    ASSERT_TRUE(pumpUntil([&] {
        state = engine().getLibrarySourceState(*source);
        // Both conditions are needed: the clip's state has to reach 2, and the movie behind the
        // node has to have opened and know its duration.
        return state && state->state == 2 && fileOf(*source).duration > 0;
    }, 60));
    EXPECT_FALSE(state->isDownloadPending());
    EXPECT_EQ(state->libraryFileId, std::optional<std::string>(ClipId));
    EXPECT_TRUE(engine().getFileSourceState(*source)) << "a downloaded clip plays as a movie";
    EXPECT_TRUE(engine().getLibraryFiles().at(0).isDownloaded);
    // The handler holds references to locals of this test, so it has to be taken out before they
    // go out of scope.
    engine().registerLibraryUpdatedCallback(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Strands

bool listed(const std::vector<StrandInfo>& strands, const std::string& name) {
    // Stops at the first match and gives false for an empty list, so callers can use it for
    // presence and for absence alike.
    for (const auto& strand : strands)
        if (strand.name == name) return true;
    return false;
}

// Follows one strand by its id: saved from a node, renamed, loaded from its file and from its
// text, and deleted. The files go into a folder the test empties first.
TEST_F(GatewayTest, StrandsAreSavedListedRenamedLoadedAndDeleted) {
    const auto folder = engine().getStrandsDirectory();
    ASSERT_TRUE(folder);
    // Removes the folder with all it holds, so the next call has to make it again and strands from
    // earlier runs cannot enter the counts below.
    fs::remove_all(*folder);
    EXPECT_EQ(engine().getStrandsDirectory(), folder);
    EXPECT_TRUE(fs::is_directory(*folder)) << "the folder is made when it is missing";

    int updates = 0;
    engine().registerStrandsUpdatedCallback([&] { ++updates; });
    // Two nodes and a cable between them, so that saving from the effect can be seen to take in
    // the generator as well.
    const auto nodes = await([](VeloranEngine& e) {
        const std::string g = e.addShaderVideoSource(SourceTypeIsoFract).value_or("");
        const std::string s = e.addShader(ShaderTypeFeedback).value_or("");
        e.makeConnection(g, s, 1, 0, 0);
        return std::make_pair(g, s);
    });
    // These refer into nodes, which lives to the end of the test.
    const std::string& generator = nodes.first;
    const std::string& shader = nodes.second;
    ASSERT_FALSE(generator.empty() || shader.empty());

    const fs::path file = *folder / "glow.json";
    // The failing save comes first, while the file cannot exist yet, so the next check shows that
    // a refused save leaves nothing behind.
    EXPECT_FALSE(await([&](VeloranEngine& e) { return e.saveStrandFromNode("no-such-node", file, "Glow"); }));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(await([&](VeloranEngine& e) { return e.saveStrandFromNode(shader, file, "Glow"); }));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(pumpUntil([&] { return updates > 0; }));
    auto strands = engine().getStrands();
    ASSERT_TRUE(listed(strands, "Glow"));
    // The folder was emptied above and only one save succeeded, so the first entry is the one
    // called Glow. Its id is used from here to the deletion.
    const std::string id = strands.front().id;
    EXPECT_EQ(strands.front().imagePath, std::nullopt);

    // Read before the rename, so the text loaded from JSON further down is the strand as it was
    // first saved.
    const std::string document = fileText(file);
    // The rename changes the name and not the id: the load and the deletion below still use the id
    // taken before it.
    await([id](VeloranEngine& e) { e.renameStrand(id, "Warm"); });
    EXPECT_TRUE(listed(engine().getStrands(), "Warm"));
    EXPECT_FALSE(listed(engine().getStrands(), "Glow"));

    // The graph is emptied so that the nodes found afterwards can only come from the load.
    await([](VeloranEngine& e) { e.clearGraph(); });
    const auto loaded = await([id](VeloranEngine& e) { return e.loadStrand(id); });
    // Two ids, the effect the strand was saved from and the generator cabled into it.
    EXPECT_EQ(loaded.size(), 2u);
    for (const auto& node : loaded) EXPECT_TRUE(ReadBack::node(node)) << node;
    // Loaded while the first pair is still in the graph; a second copy of the same strand again
    // gives two ids.
    const auto fromJson = await([document](VeloranEngine& e) { return e.loadStrandFromJson(document); });
    EXPECT_EQ(fromJson.size(), 2u);
    // Text that is no strand and an id that is unknown both end in an empty list.
    EXPECT_TRUE(await([](VeloranEngine& e) { return e.loadStrandFromJson("not a strand"); }).empty());
    EXPECT_TRUE(await([](VeloranEngine& e) { return e.loadStrand("no-such-strand"); }).empty());

    await([id](VeloranEngine& e) { e.deleteStrand(id); });
    // Empty although template strands may exist, because those come from a list of their own,
    // which is compared by count here.
    EXPECT_TRUE(engine().getStrands().empty());
    EXPECT_EQ(static_cast<int>(engine().getTemplateStrands().size()),
              countOf(vlr_get_template_strands, vlr_free_strand_infos));
    // The handler counts into a local of this test and has to go before that local does.
    engine().registerStrandsUpdatedCallback(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Community

// A community service whose first answer to each kind of request comes late.
class CommunityServer {
public:
    // Registers every handler the tests need. The handlers capture this, so they work on the
    // members of this very object.
    CommunityServer() {
        testnet::trustTestAuthority();
        // The slug and title are built from the page asked for, so an answer shows which request
        // it belongs to: page=2 gives the slug page-2.
        server.on("GET", "/api/strands/feed", [this](const Request& r) {
            const std::string page = queryValue(r.target, "page");
            nlohmann::json body = {{"strands", {{{"slug", "page-" + page}, {"title", "Page " + page}}}},
                                   {"pagination", {{"total_pages", 9}}}};
            Reply reply(200, body.dump());
            // exchange returns the old value and clears the flag in one step, so exactly one feed
            // request is answered 400 ms late and the others at once. Sent side by side, page 2
            // would then overtake page 1.
            reply.delayMs = firstFeed.exchange(false) ? delayMs : 0;
            return reply;
        });
        // The three numbers are upvotes, downvotes and score: b has 5 up, 2 down and a score of 3.
        // They are captured by copy because the map is a temporary that ends with the loop.
        for (const auto& strand : std::map<std::string, std::array<int, 3>>{{"a", {1, 0, 1}}, {"b", {5, 2, 3}}}) {
            server.on("POST", "/api/strands/" + strand.first + "/vote", [this, counts = strand.second](const Request& r) {
                // With exceptions turned off, a malformed body gives a value that is no object,
                // and the vote is then read as an empty string.
                const auto body = nlohmann::json::parse(r.body, nullptr, false);
                const std::string vote = body.is_object() ? body.value("vote", "") : "";
                // A vote of none is answered with an empty user_vote, which reaches the completion
                // as no vote at all.
                Reply reply(200, nlohmann::json{{"user_vote", vote == "none" ? "" : vote},
                                                {"upvotes", counts[0]},
                                                {"downvotes", counts[1]},
                                                {"score", counts[2]}}
                                     .dump());
                // The flag is shared by both strands, so only the first vote overall is late,
                // whichever strand it is for.
                reply.delayMs = firstVote.exchange(false) ? delayMs : 0;
                return reply;
            });
        }
        server.on("POST", "/api/strands/share", [](const Request& r) {
            // The title sent in the form comes back as the slug, so the share's answer proves that
            // the form arrived. A form without a title gets the slug untitled.
            const auto title = r.form.find("title");
            const std::string slug = title == r.form.end() ? "untitled" : title->second.content;
            return Reply(201, nlohmann::json{{"slug", slug}}.dump());
        });
        // The strand is JSON text inside a JSON string, and the fetch is expected to hand out that
        // inner text unchanged.
        server.on("GET", "/api/strands/shared/glow", [](const Request&) {
            return Reply(200, nlohmann::json{{"strand", R"({"name":"Glow"})"}, {"title", "Glow"}}.dump());
        });
    }

    // Also used by the test of the late reply to work out how long it must wait.
    int delayMs = 400;
    std::atomic<bool> firstFeed{true}, firstVote{true};
    // Declared last, so it is destroyed first, while the delay and the flags its handlers read
    // still exist.
    testnet::HttpsTestServer server;
};

// Sends three feeds and three votes without waiting between them. The first of each kind is the
// slow one, so completions that were matched or ordered by arrival would come out wrong.
TEST_F(GatewayTest, OverlappingCommunityRequestsReachTheirOwnCompletions) {
    CommunityServer community;
    ScopedEnvironment url("VELORAN_COMMUNITY_URL", community.server.baseUrl());

    std::vector<std::string> feeds, votes;
    for (int page = 1; page <= 3; ++page)
        engine().fetchStrandFeed(page, 20, "voter", [&, page](std::vector<SharedStrandInfo> strands, int64_t pages) {
            // Joins the page the caller asked for with the slug the service gave. A completion
            // that got another request's answer would read 1:page-2:9.
            const std::string slug = strands.empty() ? "none" : strands.front().slug;
            feeds.push_back(std::to_string(page) + ":" + slug + ":" + std::to_string(pages));
        });
    // Strand a is voted on twice with b in between, so answers have to be told apart by request
    // and not merely by strand.
    const std::vector<std::pair<std::string, std::string>> ballots = {{"a", "up"}, {"b", "down"}, {"a", "none"}};
    for (const auto& [name, vote] : ballots)
        engine().voteStrand(name, "voter", vote,
                            [&, slug = name](bool ok, int64_t up, int64_t down, int64_t score, Text mine) {
                                // Gives for example a:ok:1/0/1:up, which is 1 up, 0 down, score 1
                                // and the voter's own vote; a missing vote is written as a dash.
                                votes.push_back(slug + ":" + (ok ? "ok" : "failed") + ":" + std::to_string(up) + "/" +
                                                std::to_string(down) + "/" + std::to_string(score) + ":" +
                                                mine.value_or("-"));
                            });
    EXPECT_TRUE(feeds.empty() && votes.empty()) << "answers come after the requests returned";
    ASSERT_TRUE(pumpUntil([&] { return feeds.size() == 3 && votes.size() == 3; }, 30));
    EXPECT_EQ(feeds, (std::vector<std::string>{"1:page-1:9", "2:page-2:9", "3:page-3:9"}));
    // The third entry carries a again with the counts of a, but no vote, because the service
    // answers none with an empty one.
    EXPECT_EQ(votes, (std::vector<std::string>{"a:ok:1/0/1:up", "b:ok:5/2/3:down", "a:ok:1/0/1:-"}));
    // One request of a kind at the service at a time, in the order they were made.
    std::vector<std::string> pages;
    // Reads the order in which requests came in at the service, which the completions alone could
    // not show.
    for (const auto& request : community.server.requestsTo("/api/strands/feed"))
        pages.push_back(queryValue(request.target, "page"));
    EXPECT_EQ(pages, (std::vector<std::string>{"1", "2", "3"}));
}

TEST_F(GatewayTest, SharesAndFetchesAnswerWithTextsOrErrors) {
    CommunityServer community;
    ScopedEnvironment url("VELORAN_COMMUNITY_URL", community.server.baseUrl());
    const Text shader = await([](VeloranEngine& e) { return e.addShader(ShaderTypeFeedback); });
    ASSERT_TRUE(shader);

    // Each job answers in the order of its own replies: keyed by request.
    std::map<std::string, std::string> answers;
    // Makes a handler for one request. The label is a string literal and outlives the handler; the
    // map is taken by reference and must still exist when the answer comes.
    auto record = [&answers](const char* what) {
        return [&answers, what](VeloranEngine::TextResult result) {
            // A text is stored as it is and an error with the word error in front, so a single
            // comparison tells both the outcome and its content.
            answers[what] = std::holds_alternative<std::string>(result)
                                ? std::get<std::string>(result)
                                : "error " + std::get<VeloranEngine::Error>(result).localizedDescription;
        };
    };
    // Fails before anything is sent, because no strand can be built from a node that does not
    // exist.
    engine().shareStrand("no-such-node", "lost", "", "Ann", std::nullopt, record("missing node"));
    // The image is just four bytes long. The test's service looks only at the title, so that is
    // enough for the call to go through with an image.
    engine().shareStrand(*shader, "glow", "warm", "Ann", std::vector<uint8_t>{0x89, 'P', 'N', 'G'}, record("share"));
    engine().fetchSharedStrand("glow", record("fetch"));
    // The test's service has no handler for this slug, which is what makes the fetch end in an
    // error.
    engine().fetchSharedStrand("gone", record("fetch missing"));
    EXPECT_TRUE(answers.empty()) << "answers come after the requests returned";
    // The keys differ per request, so four entries mean that each of the four has been answered.
    ASSERT_TRUE(pumpUntil([&] { return answers.size() == 4; }, 30));
    EXPECT_EQ(answers["missing node"], "error Failed to serialize strand");
    EXPECT_EQ(answers["share"], "glow");
    EXPECT_EQ(answers["fetch"], R"({"name":"Glow"})");
    EXPECT_EQ(answers["fetch missing"], "error Strand not found");
    const auto shared = community.server.requestsTo("/api/strands/share");
    ASSERT_EQ(shared.size(), 1u) << "the strand that cannot be serialised is never sent";
    EXPECT_EQ(shared[0].form.at("title").content, "glow");
}

// Stops the engine between a request's arrival at the service and its late reply, then checks that
// the caller has exactly one answer.
TEST_F(GatewayTest, AReplyThatArrivesAfterStopIsDropped) {
    CommunityServer community;
    ScopedEnvironment url("VELORAN_COMMUNITY_URL", community.server.baseUrl());
    std::vector<int64_t> pages;
    engine().fetchStrandFeed(1, 20, "", [&](std::vector<SharedStrandInfo> strands, int64_t total) {
        // The service would have sent one strand and a total of 9, so an empty list shows that
        // this answer did not come from the reply.
        EXPECT_TRUE(strands.empty());
        pages.push_back(total);
    });
    // Waits until the request is at the service. The reply is then held back for 400 ms, so the
    // stop below falls into that gap.
    ASSERT_TRUE(pumpUntil([&] { return !community.server.requestsTo("/api/strands/feed").empty(); }));
    engine().stop();
    // The late reply comes while the line has no request waiting for it: its records are released
    // without an answer (the leak check of the sanitizer build sees them go).
    pumpFor(community.delayMs / 1000.0 + 0.5);
    EXPECT_EQ(pages, std::vector<int64_t>{0}) << "answered once, empty, by the stop";
    // Before start a share is answered without reaching the service.
    std::vector<std::string> answers;
    engine().shareStrand("node", "t", "", "", std::nullopt, [&](VeloranEngine::TextResult r) {
        // std::get throws if the result were a text, so the handler itself demands an error.
        answers.push_back(std::get<VeloranEngine::Error>(r).localizedDescription);
    });
    ASSERT_TRUE(pumpUntil([&] { return !answers.empty(); }));
    EXPECT_EQ(answers, std::vector<std::string>{"Engine not running"});
    EXPECT_TRUE(community.server.requestsTo("/api/strands/share").empty());
}

// ---------------------------------------------------------------------------------------------
// Audio on the run's sound server

bool hasSource(const std::vector<AudioSourceInfo>& sources, const std::string& prefix) {
    // rfind with position 0 can match only at the very start, so the comparison is a test for a
    // prefix: mic- fits each id that begins with it and none that merely contains it.
    for (const auto& source : sources)
        if (source.id.rfind(prefix, 0) == 0) return true;
    return false;
}

// Selects the system source and walks a table of tempo and level settings, then turns to the file
// source and its player. What was set through the gateway is read back through the bridge.
TEST_F(GatewayTest, AudioOperationsReachTheCurrentSource) {
    REQUIRE_SOUND_SERVER();
    const auto sources = engine().getAudioSources();
    EXPECT_EQ(static_cast<int>(sources.size()), countOf(vlr_get_audio_sources, vlr_free_audio_source_infos));
    EXPECT_TRUE(hasSource(sources, "mic-") && hasSource(sources, "system-audio-source") &&
                hasSource(sources, "file-audio-source"));

    engine().selectAudioSource("system-audio-source");
    EXPECT_EQ(engine().getCurrentAudioSourceId(), Text("system-audio-source"));
    EXPECT_EQ(engine().getAudioAnalysis().audioSourceType, AudioSourceType::system);
    // The source starts its stream on a thread of its own, afresh at 120 BPM.
    ASSERT_TRUE(pumpUntil([&] { return engine().getAudioAnalysis().audioActive; }, 20));

    // Like the rows for the source controls, but check receives an analysis snapshot taken from
    // the bridge after the act.
    struct AudioRow {
        const char* operation;
        bool direct;
        std::function<void(VeloranEngine&)> act;
        std::function<void(const VLRExtendedAudioAnalysisSnapshot&)> check;
    };
    // The order matters: manual mode has to be on before a tempo is set, the lock set midway is
    // lifted again by the tap row, and the checks after the loop expect the mode, the smoothing
    // and the nudge to have lasted.
    const std::vector<AudioRow> rows = {
        {"setBpmMode", false, [](auto& e) { e.setBpmMode(BpmMode::manual); },
         [](const auto& a) { EXPECT_EQ(a.bpmMode, 1); }},
        // In manual mode the tempo is the one set, not the one detected.
        {"setBpmValue", false, [](auto& e) { e.setBpmValue(100.f); },
         [](const auto&) { EXPECT_FLOAT_EQ(vlr_get_bpm(), 100.f); }},
        {"nudgeBpm", true,
         [](auto& e) {
             // Two nudges of 0.25 must give 0.5, which shows that they add up and that the second
             // does not replace the first.
             e.nudgeBpm(0.25f);
             e.nudgeBpm(0.25f);
         },
         [](const auto& a) { EXPECT_FLOAT_EQ(a.bpmNudge, 0.5f); }},
        {"setBpmLocked", true, [](auto& e) { e.setBpmLocked(true); }, [](const auto& a) { EXPECT_TRUE(a.bpmLocked); }},
        {"setBpmEnabled", true, [](auto& e) { e.setBpmEnabled(false); },
         [](const auto& a) { EXPECT_FALSE(a.bpmEnabled); }},
        {"setAudioSmoothingMode", true, [](auto& e) { e.setAudioSmoothingMode(SmoothingMode::peakHold); },
         [](const auto& a) { EXPECT_EQ(a.smoothingMode, 3); }},
        {"release and scale setters", true,
         [](auto& e) {
             // Four different values, so a setter that wrote into its neighbour's field would
             // show.
             e.setFrequencyRelease(0.5f);
             e.setFrequencyScale(2.f);
             e.setLoudnessRelease(0.3f);
             e.setLoudnessScale(1.5f);
         },
         [](const auto& a) {
             EXPECT_FLOAT_EQ(a.frequencyRelease, 0.5f);
             EXPECT_FLOAT_EQ(a.frequencyScale, 2.f);
             EXPECT_FLOAT_EQ(a.loudnessRelease, 0.3f);
             EXPECT_FLOAT_EQ(a.loudnessScale, 1.5f);
         }},
        {"tapBpm", false,
         [](auto& e) {
             // An earlier row locked the tempo, so the lock is lifted before tapping.
             e.setBpmLocked(false);
             // Four taps at least 400 ms apart. Such a gap alone corresponds to at most 60 / 0.4 =
             // 150 beats a minute. The sleeps hold up the job's thread and not the main thread.
             for (int tap = 0; tap < 4; ++tap) {
                 e.tapBpm();
                 std::this_thread::sleep_for(std::chrono::milliseconds(400));
             }
         },
         // The tempo the taps give depends on when the counter last started afresh (four seconds
         // without a tap); that they reached it shows in a tempo other than the one set before.
         [](const auto&) {
             EXPECT_NE(vlr_get_bpm(), 100.f);
             EXPECT_GT(vlr_get_bpm(), 0.f);
         }},
    };
    for (const AudioRow& row : rows) {
        SCOPED_TRACE(row.operation);
        if (row.direct) {
            row.act(engine());
        } else {
            await([&row](VeloranEngine& e) { row.act(e); });
        }
        // A new snapshot is taken for every row, after its act is over.
        row.check(vlr_get_audio_analysis());
    }
    const auto snapshot = engine().getAudioAnalysis();
    EXPECT_EQ(snapshot.bpmMode, BpmMode::manual);
    EXPECT_EQ(snapshot.smoothingMode, SmoothingMode::peakHold);
    EXPECT_FLOAT_EQ(snapshot.bpmNudge, 0.5f);
    // Two toggles bring the setting back to where it began; the state in between is read through
    // the bridge.
    const bool enabled = engine().getAudioEnabled();
    await([](VeloranEngine& e) { e.toggleAudioSource(); });
    EXPECT_EQ(vlr_get_audio_enabled(), !enabled);
    await([](VeloranEngine& e) { e.toggleAudioSource(); });
    EXPECT_EQ(engine().getAudioEnabled(), enabled);

    // The sample track: its state, and the player's setters.
    engine().selectAudioSource("file-audio-source");
    ASSERT_EQ(engine().getCurrentAudioSourceId(), Text("file-audio-source"));
    const auto tracks = engine().getSampleTracks();
    EXPECT_EQ(static_cast<int>(tracks.size()), countOf(vlr_get_sample_tracks, vlr_free_audio_track_infos));
    // Taken before the player's setters run, so it can serve as the starting point for the pause
    // check below.
    const FileAudioState state = engine().getFileAudioState();
    EXPECT_EQ(state.isFileSource, vlr_get_file_audio_state().isFileSource);
    // With a single track a change of selection could not be seen, so this part needs at least
    // two. The track's own index is passed, not its place in the list.
    if (tracks.size() > 1) {
        await([index = tracks.back().index](VeloranEngine& e) { e.selectSampleTrack(index); });
        EXPECT_EQ(vlr_get_file_audio_state().selectedTrackIndex, tracks.back().index);
    }
    // The player's setters are tried only when the engine reports a file source.
    if (state.isFileSource) {
        engine().setFileAudioVolume(0.4f);
        EXPECT_FLOAT_EQ(vlr_get_file_audio_state().volume, 0.4f);
        engine().toggleFileAudioPause();
        // The toggle is compared with the earlier state, so the check holds whether playback began
        // paused or not.
        EXPECT_NE(vlr_get_file_audio_state().isPaused, state.isPaused);
        engine().setFileAudioPosition(0.5f);
    }
}

// ---------------------------------------------------------------------------------------------
// MIDI over the run's JACK server

TEST_F(GatewayTest, MidiLearningBindsAControlAndTheEventReachesTheMainThread) {
    ASSERT_TRUE(miditest::waitForJack()) << "no JACK server answers: start one with `jackd --no-realtime -d dummy` "
                                            "(scripts/test.sh does)";
    ASSERT_TRUE(miditest::engineTakesJackMidi()) << miditest::JackMidiHint;
    miditest::JackSender sender;
    std::vector<MidiInputInfo> inputs;
    // Looks in the list from the latest poll for an open input with exactly the sender's name, and
    // returns a copy, so the result stays valid when the next poll replaces the list.
    auto senderInput = [&]() -> std::optional<MidiInputInfo> {
        for (const auto& input : inputs)
            if (input.name == sender.fullName() && input.isOpen) return input;
        return std::nullopt;
    };
    ASSERT_TRUE(pumpUntil(
        [&] {
            // The list is fetched anew on each round, because the engine may open the sender's
            // port some time after it appeared.
            inputs = await([](VeloranEngine& e) { return e.getMidiInputs(); });
            return senderInput().has_value();
        },
        20))
        << "the engine opened no input for " << sender.fullName() << " among " << [&] {
               // This lambda is called on the spot and only when the assertion fails; it lists the
               // inputs that were found instead.
               std::string names;
               for (const auto& input : inputs) names += " '" + input.name + "'";
               return names;
           }();

    const Text shader = await([](VeloranEngine& e) { return e.addShader(ShaderTypeFeedback); });
    ASSERT_TRUE(shader);
    const std::string alpha = ReadBack::parameterId(*shader, "Feedback Alpha");
    const auto main = std::this_thread::get_id();
    std::vector<std::pair<std::string, std::string>> learned;
    bool onMain = true;
    // Collects each learned pair and notes whether every call so far came on the main thread.
    engine().registerMidiLearnedCallback([&](std::string paramId, std::string descriptor) {
        onMain = onMain && std::this_thread::get_id() == main;
        learned.emplace_back(std::move(paramId), std::move(descriptor));
    });
    // Learning has to be on before the message is sent, since it is the next control event that
    // gets bound.
    await([alpha](VeloranEngine& e) { e.beginMidiLearning(alpha); });
    // A control change on channel 1: status 0xB0, controller 21, value 64.
    sender.send({0xB0, 21, 64});
    ASSERT_TRUE(pumpUntil([&] { return !learned.empty(); }, 20));
    EXPECT_TRUE(onMain);
    // The status byte is written in decimal, 0xB0 being 176, followed by channel 1 and controller
    // 21. The port number is taken from the engine's own list, because it depends on the devices
    // present.
    const std::string descriptor = std::to_string(senderInput()->port) + ":" + sender.fullName() + ":176:1:21:$";
    EXPECT_EQ(learned.back(), std::make_pair(alpha, descriptor));
    // The binding must be found on the parameter as well as in the event, so the event does not
    // merely announce it.
    EXPECT_EQ(ReadBack::parameter(*shader, "Feedback Alpha")->midiDescriptor, std::optional<std::string>(descriptor));

    const auto assignments = await([](VeloranEngine& e) { return e.getMidiAssignments(); });
    ASSERT_EQ(assignments.size(), 1u);
    EXPECT_EQ(assignments[0].paramId, alpha);
    EXPECT_EQ(assignments[0].paramName, "Feedback Alpha");
    // The sender's full name contains a colon, the same character that separates the descriptor's
    // parts, so the display text is right only if the name is not cut at it.
    EXPECT_EQ(assignments[0].displayDescriptor(), "CC 21 on " + sender.fullName())
        << "the port name keeps its ':'";

    // The binding is removed and learning ended in one job, so no other job can come between the
    // two.
    await([alpha](VeloranEngine& e) {
        e.removeMidiBinding(alpha);
        e.stopMidiLearning();
    });
    EXPECT_TRUE(await([](VeloranEngine& e) { return e.getMidiAssignments(); }).empty());
    EXPECT_FALSE(ReadBack::parameter(*shader, "Feedback Alpha")->midiDescriptor);

    // Smoothing: queued setters, direct getters.
    const bool smoothing = engine().getMidiSmoothingEnabled();
    const float duration = engine().getMidiSmoothingDurationMs();
    await([smoothing](VeloranEngine& e) {
        e.setMidiSmoothingEnabled(!smoothing);
        e.setMidiSmoothingDurationMs(250.f);
    });
    EXPECT_EQ(vlr_get_midi_smoothing_enabled(), !smoothing);
    EXPECT_FLOAT_EQ(engine().getMidiSmoothingDurationMs(), 250.f);
    // Puts back both values read before, so this test leaves the smoothing as it was.
    await([smoothing, duration](VeloranEngine& e) {
        e.setMidiSmoothingEnabled(smoothing);
        e.setMidiSmoothingDurationMs(duration);
    });
    engine().registerMidiLearnedCallback(nullptr);
}

}  // namespace
}  // namespace clienttest
