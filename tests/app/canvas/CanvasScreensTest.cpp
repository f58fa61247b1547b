// The canvas in a real window over a real engine, written as pictures under <build>/screens with a
// contact sheet (canvas-contact-sheet.png): each kind of card (generator, an image shown upright,
// text, movie, Feedback with its auxiliary cable, Blend, and a Mask inactive, selected and hinted),
// a cable snapped for a blend, the canvas at half zoom, the right-click menu, the swap popover with
// its live tiles, and a library clip that downloads slowly: its ring, then its picture. And the
// surfaces the cards read: kept only while a card or a window shows the node.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/canvas/CanvasGestures.h"
#include "app/client/TextureProvider.h"
#include "engine/runtime/EngineLoop.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/kit/ofTexture.h"
#include "platform/surface/SharedSurface.h"
#include "platform/ui/Window.h"
#include "tests/app/canvas/CanvasTestSupport.h"
#include "tests/platform/media/MovieFixtures.h"
#include "tests/support/Screens.h"
#include "tests/support/https/HttpsTestServer.h"

using namespace canvastest;
namespace fs = std::filesystem;

namespace {

constexpr int64_t Mask = VLR_SHADER_TYPE_MASK;

// The canvas drawn by a real window (the harness only pumps the model's work).
struct ShownCanvas : CanvasHarness {
    ShownCanvas() : CanvasHarness(ImVec2(1280, 800)) {}
    bool open() {
        start();
        drawView = false;
        if (!ofGetShareRootWindow()) ofSetShareRootWindow(EngineLoop::getInstance()->engineWindow());
        window = ui::UiWindow::create({"canvas-screens", "Canvas", 1280, 800, true, true, true, 1.f});
        if (!window) return false;
        veloran::test::paintBackground(*window, theme);
        window->draw = [this] {
            DSThemeScope scope(theme);
            ViewContext context = ViewContext::of(vm(), theme, tour);
            shown.draw(ui::Rect{0, 0, 1280, 800}, context);
        };
        return true;
    }
    ~ShownCanvas() {
        if (window) window->draw = nullptr;
        TextureProvider::shared().clear();
    }
    // Frames of the window and the model for `seconds`, eased looks settled, then a picture.
    void shoot(const std::string& name, double seconds = 0.8) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            harness().frame();
            ui::UiClock::advance(1.0 / 30);
            window->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const fs::path path = veloran::test::screensFolder() / name;
        EXPECT_TRUE(window->screenshot(path.string())) << name;
        pictures.push_back(path);
    }
    // Frames of the window and the model until `done` holds; false after `seconds`.
    bool framesUntil(const std::function<bool()>& done, double seconds = 30) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            harness().frame();
            ui::UiClock::advance(1.0 / 30);
            window->frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    // The colour of the window's last frame at a point.
    std::array<int, 3> pixel(ImVec2 at) {
        int w = 0, h = 0;
        const auto rgba = window->readPixels(&w, &h);
        const size_t i = (size_t(at.y) * size_t(w) + size_t(at.x)) * 4;
        if (rgba.size() < i + 3) return {-1, -1, -1};
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    std::shared_ptr<ui::UiWindow> window;
    CanvasView shown;
    std::vector<fs::path> pictures;
};

void refreshSheet(const std::vector<fs::path>& more) {
    std::vector<fs::path> pictures;
    for (const char* name : {"canvas-cards.png", "canvas-blend-snap.png", "canvas-zoom-half.png", "canvas-menu.png",
                             "canvas-swap-popover.png", "canvas-download-ring.png", "canvas-download-done.png", "canvas-program.png"})
        if (fs::exists(veloran::test::screensFolder() / name)) pictures.push_back(veloran::test::screensFolder() / name);
    for (const auto& path : more)
        if (std::find(pictures.begin(), pictures.end(), path) == pictures.end()) pictures.push_back(path);
    veloran::test::writeContactSheet(pictures, veloran::test::screensFolder() / "canvas-contact-sheet.png");
}

bool redish(const std::array<int, 3>& c) { return c[0] > 150 && c[1] < 90 && c[2] < 90; }
bool bluish(const std::array<int, 3>& c) { return c[2] > 150 && c[0] < 90 && c[1] < 90; }

}  // namespace

TEST(CanvasScreensTest, EveryKindOfCardASnappedBlendHalfZoomAndTheMenu) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    ShownCanvas canvas;
    ASSERT_TRUE(canvas.open());
    NodeEditorViewModel& vm = canvas.vm();

    // A picture of four quadrants: red top left, green top right, blue bottom left, white.
    const fs::path folder = fs::path(std::getenv("VELORAN_TEST_ROOT")) / "screens";
    fs::create_directories(folder);
    TextureProvider::Image quadrants{64, 64, std::vector<uint8_t>(64 * 64 * 4, 255)};
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* px = &quadrants.rgba[size_t(y * 64 + x) * 4];
            const bool left = x < 32, top = y < 32;
            px[0] = uint8_t(left && top ? 255 : !left && !top ? 255 : 0);
            px[1] = uint8_t(!left && top ? 255 : !left && !top ? 255 : 0);
            px[2] = uint8_t(left && !top ? 255 : !left && !top ? 255 : 0);
        }
    ASSERT_TRUE(writePng((folder / "quadrants.png").string(), quadrants));
    const std::string movie = (folder / "canvas-movie.mp4").string();
    ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=s=160x90:r=24 -frames:v 48 -pix_fmt yuv420p \"" +
                           movie + "\"")
                              .c_str()),
              0);

    const std::string gen = canvas.addSource(Plasma, {170, 120});
    vm.canvas.handleFileDrop((folder / "quadrants.png").string(), EditorPoint{470, 120});
    vm.canvas.handleDrop("nonsrc:5", std::nullopt, std::nullopt, EditorPoint{770, 120});
    vm.canvas.handleFileDrop(movie, EditorPoint{1080, 120});
    canvas.settle();
    const std::string feedback = canvas.addEffect(Feedback, {470, 380});
    const std::string kaleido = canvas.addEffect(Kaleidoscope, {800, 380});
    const std::string blend = canvas.addEffect(Blend, {1100, 400});
    const std::string mask = canvas.addEffect(Mask, {170, 640});
    canvas.connect(gen, feedback);
    canvas.connect(feedback, kaleido, 10, 0);
    canvas.connect(kaleido, blend, 0, 0);
    canvas.connect(gen, blend, 0, 1);
    vm.graph.toggleNodeActive(mask);
    vm.graph.selectNode(mask);
    canvas.settle();
    canvas.shoot("canvas-cards.png", 2.5);
    // The picture stands upright: red in its top left quarter, blue in its bottom left.
    std::string image;
    for (const auto& n : *vm.graph.nodes)
        if (n.isSource() && n.nodeType.raw == VLR_VIDEO_SOURCE_IMAGE) image = n.id;
    ASSERT_FALSE(image.empty());
    const ui::Rect card = control("node-quadrants.png")->rect;
    EXPECT_TRUE(redish(canvas.pixel(ImVec2(card.x + 25, card.y + 25)))) << "top left";
    EXPECT_TRUE(bluish(canvas.pixel(ImVec2(card.x + 25, card.y + 80)))) << "bottom left";
    EXPECT_TRUE(control("node-hint-" + mask)) << "the mask waits for a source";

    // A cable from the generator's output snapped to the Kaleidoscope's output: "Blend?".
    ViewContext context = ViewContext::of(vm, canvas.theme);
    canvas::CanvasGestures& gestures = canvas.shown.gestures();
    const EditorPoint from = vm.canvas.pinPositions->at(PinKey{gen, 0, true});
    const EditorPoint to = vm.canvas.pinPositions->at(PinKey{kaleido, 0, true});
    gestures.mouseDown(context, from, {}, 1);
    gestures.mouseDragged(context, {to.x + 6, to.y + 8});
    canvas.shoot("canvas-blend-snap.png", 0.4);
    EXPECT_TRUE(control("canvas-blend-badge"));
    gestures.mouseDragged(context, {0, 0});
    gestures.mouseUp(context, {0, 0});  // released far from any pin: nothing made
    canvas.settle();

    // Half zoom about the middle, and the menu of the selected Mask.
    vm.canvas.canvasScale.set(0.5);
    vm.canvas.canvasOffset.set({320, 200});
    canvas.shoot("canvas-zoom-half.png", 0.4);
    vm.canvas.canvasScale.set(1.0);
    vm.canvas.canvasOffset.set({0, 0});
    canvas.shown.showContextMenu(context, mask, std::nullopt, ui::Vec2{280, 600});
    canvas.shoot("canvas-menu.png", 0.4);
    EXPECT_EQ(control("canvas-menu-delete")->text, "Delete " + vm.graph.findNode(mask)->name);

    // The swap popover above the selected Kaleidoscope's swap button, its tiles live.
    vm.graph.selectNode(kaleido);
    canvas.settle();
    vm.browsers.swapTargetNodeId.set(kaleido);
    canvas.shoot("canvas-swap-popover.png", 2.0);
    const auto popover = control("node-swap-popover-" + kaleido);
    ASSERT_TRUE(popover);
    EXPECT_LT(popover->rect.maxY(), control("node-swap-" + kaleido)->rect.y);
    EXPECT_TRUE(control("inline-browser-chip-All")->selected);
    vm.browsers.swapTargetNodeId.set(std::nullopt);
    canvas.harness().frame();
    canvas.window->frame();
    EXPECT_FALSE(control("node-swap-popover-" + kaleido));
    refreshSheet(canvas.pictures);
}

TEST(CanvasScreensTest, ASlowLibraryClipShowsItsRingThenItsPicture) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    const fs::path made = fs::path(std::getenv("VELORAN_TEST_ROOT")) / "canvas-library.mp4";
    ASSERT_EQ(std::system(("ffmpeg -v error -y -f lavfi -i testsrc=s=160x90:r=24 -frames:v 48 -pix_fmt yuv420p \"" +
                           made.string() + "\"")
                              .c_str()),
              0);
    const std::string clip = [&] {
        std::ifstream in(made, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    ASSERT_FALSE(clip.empty());
    testnet::trustTestAuthority();
    testnet::HttpsTestServer server;
    testnet::serveOneClipIndex(server);
    server.on("GET", "/clips/counting.mp4", [clip](const testnet::Request& r) {
        testnet::Reply reply = testnet::rangeReply(r, clip, "video/mp4");
        reply.delayMs = 1500;
        return reply;
    });
    setenv("VELORAN_LIBRARY_URL", server.baseUrl().c_str(), 1);

    ShownCanvas canvas;
    ASSERT_TRUE(canvas.open());
    NodeEditorViewModel& vm = canvas.vm();
    vm.browsers.refreshLibrary();
    ASSERT_TRUE(canvas.editor.engine.framesUntil([&] { return !*vm.browsers.libraryLoading && !vm.browsers.libraryFiles->empty(); }, 30));
    vm.canvas.handleDrop("library:clip-1", std::nullopt, std::nullopt, {640, 400});
    canvas.settle();
    const NodeModel* pending = nullptr;
    for (const auto& n : *vm.graph.nodes)
        if (n.downloadProgress) pending = &n;
    ASSERT_TRUE(pending) << "the clip shows its download";
    const std::string id = pending->id;
    canvas.shoot("canvas-download-ring.png", 0.3);
    EXPECT_TRUE(control("node-download-" + id));
    EXPECT_EQ(control("node-download-status-" + id)->text, "Downloading...");
    // Then the picture: no overlay once the clip is ready.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const auto ready = [&] {
        const NodeModel* n = vm.graph.findNode(id);
        return n && !n->downloadProgress;
    };
    while (!ready() && std::chrono::steady_clock::now() < deadline) {
        canvas.harness().frame();
        ui::UiClock::advance(0.05);  // the model's watch runs on the UI clock
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(ready());
    canvas.shoot("canvas-download-done.png", 1.0);
    EXPECT_FALSE(control("node-download-" + id));
    unsetenv("VELORAN_LIBRARY_URL");
    refreshSheet(canvas.pictures);
}

// A node's shared surface lives while its card is on screen or a window shows it, and a little
// after: cards panned away, and a window that closes, give back their surfaces and every buffer
// drawn for them. A card panned back shows its last picture in its first frame, never the empty
// grey, and then its live picture again.
TEST(CanvasScreensTest, SurfacesLiveOnlyWhileACardOrAWindowShowsTheirNode) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under xvfb-run";
    ShownCanvas canvas;
    ASSERT_TRUE(canvas.open());
    NodeEditorViewModel& vm = canvas.vm();
    TextureProvider& textures = TextureProvider::shared();
    const size_t noSurfaces = surface::liveSurfaces();
    const std::string gen = canvas.addSource(Plasma, {170, 120});
    const std::string kaleido = canvas.addEffect(Kaleidoscope, {500, 120});
    canvas.connect(gen, kaleido);
    const std::vector<std::string> ids{gen, kaleido};
    // A plasma standing still: the picture shown again is compared with one picture, not with an
    // earlier moment of a moving one (which a loaded machine draws further apart).
    canvas.editor.engine.await([&](VeloranEngine& e) {
        for (const auto& p : e.getParameters(gen))
            if (p.name == "Speed") e.setParameterValue(p.id, 0);
    });
    const EditorPoint home = *vm.canvas.canvasOffset, away{-20000, -20000};
    const auto surfaces = [&] { return surface::liveSurfaces() - noSurfaces; };
    const auto live = [&](const std::string& id) { return textures.hasEntry(id) && !textures.hasStill(id); };

    // Nothing on screen: the surfaces made before the window first drew go, then the buffers
    // drawn for the nodes.
    vm.canvas.canvasOffset.set(away);
    ASSERT_TRUE(canvas.framesUntil([&] { return surfaces() == 0; })) << surfaces() << " surfaces left";
    canvas.framesUntil([] { return false; }, 0.3);
    const auto offScreen = ofkit::liveTextures();

    vm.canvas.canvasOffset.set(home);
    ASSERT_TRUE(canvas.framesUntil([&] { return surfaces() == 2 && live(gen) && live(kaleido); }))
        << surfaces() << " surfaces";
    canvas.framesUntil([] { return false; }, 0.3);
    const ImVec2 card = centreOf(*control("node-picture-" + gen));
    const auto picture = canvas.pixel(card);
    // What may stay of the nodes while nothing shows them: the full-size frames go, but a node
    // drawn in turn (a loaded machine) keeps a copy at its card's size for the card to show when
    // it comes back, at most one a node.
    long long cardBytes = 0;
    for (const auto& id : ids) {
        const auto rect = control("node-picture-" + id)->rect;
        cardBytes += (static_cast<long long>(rect.w) + 1) * (static_cast<long long>(rect.h) + 1) * 4;
    }
    const auto onlyCardCopiesLeft = [&] {
        const auto now = ofkit::liveTextures();
        return surfaces() == 0 && now.textures >= offScreen.textures &&
               now.textures <= offScreen.textures + long(ids.size()) && now.bytes >= offScreen.bytes &&
               now.bytes <= offScreen.bytes + cardBytes;
    };

    vm.canvas.canvasOffset.set(away);
    EXPECT_TRUE(canvas.framesUntil(onlyCardCopiesLeft))
        << surfaces() << " surfaces, " << ofkit::liveTextures().textures - offScreen.textures << " textures ("
        << ofkit::liveTextures().bytes - offScreen.bytes << " bytes, cards " << cardBytes << ") left";
    for (const auto& id : ids) EXPECT_TRUE(textures.hasStill(id) && !textures.hasEntry(id)) << id;

    // Back on screen: the last pictures at once, then live ones.
    vm.canvas.canvasOffset.set(home);
    canvas.harness().frame();
    canvas.window->frame();
    EXPECT_EQ(surfaces(), 0u) << "the engine had not heard of the cards yet";
    for (const auto& id : ids) EXPECT_TRUE(control("node-picture-" + id)->selected) << id << " shows no picture";
    const auto back = canvas.pixel(card);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(back[c], picture[c], 12) << "channel " << c;
    EXPECT_GT(std::abs(back[0] - 38) + std::abs(back[1] - 38) + std::abs(back[2] - 38), 12) << "the empty grey";
    EXPECT_TRUE(canvas.framesUntil([&] { return surfaces() == 2 && live(gen) && live(kaleido); }))
        << surfaces() << " surfaces";

    // A window shows the effect while no card does; closing it gives its surface back.
    vm.canvas.canvasOffset.set(away);
    ASSERT_TRUE(canvas.framesUntil([&] { return surfaces() == 0; }));
    auto output = ui::UiWindow::create({"surfaces-output", "Output", 320, 180});
    ASSERT_TRUE(output);
    ui::UiApp::shared().add(output);  // as the stage's windows are: an open window of the program
    output->draw = [&] { TextureDisplayView{kaleido}.draw(320, 180); };
    EXPECT_TRUE(canvas.framesUntil([&] {
        output->frame();
        return surfaces() == 1 && live(kaleido);
    })) << surfaces() << " surfaces";
    ui::UiApp::shared().remove(output);
    output.reset();
    EXPECT_TRUE(canvas.framesUntil(onlyCardCopiesLeft))
        << surfaces() << " surfaces, " << ofkit::liveTextures().textures - offScreen.textures << " textures ("
        << ofkit::liveTextures().bytes - offScreen.bytes << " bytes, cards " << cardBytes << ") left";

    // Deleted nodes take their stills.
    vm.graph.deleteNode(gen);
    canvas.settle();
    EXPECT_FALSE(textures.hasStill(gen));
}
