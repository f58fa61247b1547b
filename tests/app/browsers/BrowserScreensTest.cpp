// The browsers in the editor's frame in a real window over the real engine, written as pictures
// under <build>/screens with a contact sheet: the swap browser, each sidebar tab, a download in
// the library, the community feed and the share sheet.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>

#include "app/client/HelpGuideViewModel.h"
#include "app/shell/EditorLayout.h"
#include "engine/persistence/LibraryService.h"
#include "platform/net/HttpsClient.h"
#include "platform/ui/ImageClipboard.h"
#include "tests/app/browsers/BrowsersTestSupport.h"
#include "tests/support/Screens.h"
#include "tests/support/https/HttpsTestServer.h"

using namespace browserstest;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {


// Apart from the set-up's ASSERTs, the test checks only that each screenshot could be written; how
// the screens look is judged from the pictures. The stages share one editor and run in order, each
// starting from the state the last one left.
TEST(BrowserScreensTest, WritesTheBrowsersScreens) {
    testnet::trustTestAuthority();
    net::setTimeoutLimit(std::chrono::milliseconds(3000));
    testnet::HttpsTestServer server;
    const std::string base = server.baseUrl();
    // A library of four clips, one of which downloads slowly; a feed of six strands.
    json index = json::array();
    const char* clips[][2] = {{"aurora", "Nature"}, {"waves", "Nature"}, {"neon", "City"}, {"rain", "City"}};
    const std::string thumb = quadrantPng(160, 90);
    // Each row gives an id and a category. "neon" becomes the card "neon loop" in City, with its
    // clip at /clips/neon.mp4 and its picture at /thumbs/neon.png. Every clip gets a thumbnail
    // route, but only neon gets a clip route below, so it is the one to download.
    for (const auto& [id, category] : clips) {
        index.push_back({{"id", id}, {"name", std::string(id) + " loop"}, {"filename", std::string(id) + ".mp4"},
                         {"url", base + "/clips/" + id + ".mp4"}, {"thumbnailUrl", base + "/thumbs/" + id + ".png"},
                         {"thumbnailFilename", std::string(id) + ".png"}, {"category", category}});
        server.on("GET", std::string("/thumbs/") + id + ".png", [thumb](const testnet::Request&) { return testnet::Reply(200, thumb); });
    }
    // The index is turned into text once, when the route is registered, so an entry pushed after
    // this line would not be served.
    server.on("GET", "/api/media", [text = index.dump()](const testnet::Request&) { return testnet::Reply(200, text); });
    // The bytes are filler, not a playable movie: only the transfer is pictured.
    const std::string movie(400000, 'm');
    server.on("GET", "/clips/neon.mp4", [movie](const testnet::Request& r) {
        testnet::Reply reply = testnet::rangeReply(r, movie, "video/mp4");
        reply.pieceDelayMs = 60;
        return reply;
    });
    json strands = json::array();
    // The strands vary so that the feed shows tiles with and without author, preview and vote. For
    // i = 1 the author is Ada, there is a preview, and 4 up and 1 down give the score 3; for i = 4
    // author and preview are empty and the score is 7. The score must stay upvotes minus
    // downvotes.
    for (int i = 0; i < 6; ++i)
        strands.push_back({{"slug", "s" + std::to_string(i)}, {"title", "Night Drive " + std::to_string(i + 1)},
                           {"author", i % 2 ? "Ada" : ""}, {"preview_url", i < 3 ? base + "/previews/p.png" : ""},
                           {"upvotes", 3 + i}, {"downvotes", i % 2}, {"score", 3 + i - i % 2},
                           {"user_vote", i == 1 ? "up" : ""}, {"created_at", "2024-02-0" + std::to_string(i + 1)}});
    // The request is ignored, so any page asked for gets the same six slugs.
    server.on("GET", "/api/strands/feed", [text = json{{"strands", strands}, {"pagination", {{"total_pages", 2}}}}.dump()](
                                              const testnet::Request&) { return testnet::Reply(200, text); });
    server.on("GET", "/previews/p.png", [thumb](const testnet::Request&) { return testnet::Reply(200, thumb); });
    // Both addresses are set before the harness starts, so that nothing in it can read the
    // variables without them.
    setenv("VELORAN_LIBRARY_URL", base.c_str(), 1);
    setenv("VELORAN_COMMUNITY_URL", base.c_str(), 1);

    BrowsersHarness h(ImVec2(200, 200));
    ASSERT_NO_FATAL_FAILURE(h.start());
    StillTexture::maker() = StillTexture::glMaker();
    auto window = ui::UiWindow::create({"main", "Veloran", 1280, 800, true, true, true, 1.f});
    ASSERT_TRUE(window);
    HelpGuideViewModel tour;
    MainEditorView editor(h.editor.vm, h.theme, tour);
    // The root window fills the 1280 by 800 of the window created above; change both sizes
    // together.
    window->draw = [&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(1280, 800));
        ImGui::Begin("##root", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        editor.draw();
        ImGui::End();
    };
    const fs::path screens = veloran::test::screensFolder();
    std::vector<fs::path> pictures;
    // Runs for real time, which the server and the engine's threads need, while the UI clock moves
    // 1/30 s a pass whatever the pass took. At 10 ms a pass, run(1) makes about 100 passes, or 3.3
    // s of UI time. Queued main-thread work runs before the frame, so its results show in that
    // same frame.
    const auto run = [&](double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            ui::UiClock::advance(1.0 / 30);
            ui::MainQueue::shared().runDue();
            window->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    // A failed screenshot is reported and the run goes on, its path still listed for the contact
    // sheet.
    const auto shoot = [&](const std::string& name, double seconds = 1.5) {
        run(seconds);
        const fs::path file = screens / ("browsers-" + name + ".png");
        EXPECT_TRUE(window->screenshot(file.string())) << name;
        pictures.push_back(file);
    };

    auto& vm = h.vm();
    auto& engine = h.editor.engine;
    const std::string picture = (fs::path(std::getenv("VELORAN_TEST_ROOT")) / "screens-input.png").string();
    // The temporary stream closes at the end of this statement, so the picture is complete on disk
    // before the engine is asked to open it.
    std::ofstream(picture, std::ios::binary) << quadrantPng(426, 240);
    const auto image = engine.await([&](VeloranEngine& e) { return e.addImageVideoSource("Quadrants", picture); });
    const auto effect = engine.await([](VeloranEngine& e) { return e.addShader(VLR_SHADER_TYPE_KALEIDOSCOPE); });
    ASSERT_TRUE(image && effect);
    engine.await([&](VeloranEngine& e) {
        e.makeConnection(*image, *effect, VLR_CONNECTION_SOURCE, 0, 0);
        // Only the first standard parameter with a real range gets an oscillator, enough to fill
        // the Oscillators tab; one whose minimum equals its maximum is passed over.
        for (const auto& p : e.getParameters(*effect))
            if (p.parameterType == ParameterInfo::ParameterType::standard && p.maxValue > p.minValue) {
                e.setOscillatorEnabled(p.id, true);
                break;
            }
    });
    const auto folder = HarnessEngine::engine().getStrandsDirectory();
    engine.await([&](VeloranEngine& e) { return e.saveStrandFromNode(*effect, (*folder / "kaleido.json").string(), "Kaleido Set"); });
    // The nodes, the connection and the oscillator were made directly in the engine, so the view
    // model has to be synced before the editor can draw them.
    vm.graph.syncFromEngine();
    h.idle();

    vm.browsers.sidebarActiveTab.set(EditorBrowsers::SidebarTab::sources);
    shoot("sources", 1.2);
    vm.browsers.sidebarActiveTab.set(EditorBrowsers::SidebarTab::shaders);
    shoot("effects", 1.2);
    vm.browsers.sidebarActiveTab.set(EditorBrowsers::SidebarTab::oscillators);
    shoot("oscillators", 1);
    vm.browsers.sidebarActiveTab.set(EditorBrowsers::SidebarTab::library);
    // Gives the library's index time to arrive before the drop names one of its clips by id.
    run(1);
    vm.canvas.handleDrop("library:neon", std::nullopt, std::nullopt, EditorPoint{700, 300});
    vm.browsers.startDownloadPolling();
    shoot("library-download", 1);
    vm.browsers.sidebarActiveTab.set(EditorBrowsers::SidebarTab::strands);
    vm.community.strandViewMode.set(EditorCommunity::StrandViewMode::local);
    shoot("strands-local", 1);
    vm.community.strandViewMode.set(EditorCommunity::StrandViewMode::community);
    shoot("community-feed", 1);
    // The swap browser on the effect node, and the share sheet for it.
    vm.browsers.swapTargetNodeId.set(*effect);
    vm.browsers.browserMode.set(EditorBrowsers::BrowserMode::swap);
    // No frame runs between these three settings, so the browser's first frame already has its
    // mode and target.
    vm.browsers.showShaderBrowser.set(true);
    shoot("swap-browser", 1.2);
    vm.browsers.closeBrowsers();
    vm.community.shareNodeId.set(*effect);
    vm.community.showShareSheet.set(true);
    shoot("share-sheet", 1);
    vm.community.showShareSheet.set(false);
    run(0.2);
    // The drawing function refers to the editor, which is destroyed before the window because it
    // was declared later.
    window->draw = nullptr;
    // The environment belongs to the whole process, so later tests would otherwise be sent to this
    // test's server.
    unsetenv("VELORAN_LIBRARY_URL");
    unsetenv("VELORAN_COMMUNITY_URL");
    veloran::test::writeContactSheet(pictures, screens / "browsers-contact-sheet.png");
    // The slow download ends with the test, paused as a removed source pauses it: a transfer still
    // running when the process ends would race the libraries' static data.
    auto* library = LibraryService::getInstance();
    // Pausing comes first, so that the wait need not last until the whole slow clip has come.
    library->pauseDownload(library->getLibraryFile("neon"));
    library->waitForJobs();
}

}  // namespace
