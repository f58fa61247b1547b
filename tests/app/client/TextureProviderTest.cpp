// TextureProvider and TextureDisplayView over the real engine's shared surfaces: one cache entry
// per surface generation, eviction, snapshots the right way up and always at full size (of a node
// paused while drawn reduced too), the view in the headless harness and in a real window (a PNG
// under <build>/screens).
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "app/client/TextureProvider.h"
#include "app/shell/ScreenshotService.h"
#include "engine/runtime/EngineLoop.h"
#include "platform/kit/GlTurn.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Window.h"
#include "tests/app/client/GatewayTestSupport.h"
#include "tests/support/ImGuiHarness.h"

namespace clienttest {
namespace {

namespace fs = std::filesystem;

fs::path screensFolder() {
    fs::path folder = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "screens";
    fs::create_directories(folder);
    return folder;
}

struct Rgb {
    int r, g, b;
};
// Quadrants: red top left, green top right, blue bottom left, white bottom right.
constexpr Rgb Quadrants[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

std::string writeQuadrantPng(int width, int height) {
    std::vector<uint8_t> rgba(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb& c = Quadrants[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
            uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = 255;
        }
    const std::string path = (fs::temp_directory_path() / "quadrants.png").string();
    stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4);
    return path;
}

class TextureProviderTest : public GatewayTest {
protected:
    void SetUp() override {
        GatewayTest::SetUp();
        if (HasFatalFailure()) return;
        // The front end's windows share the engine's objects.
        if (!ofGetShareRootWindow()) ofSetShareRootWindow(EngineLoop::getInstance()->engineWindow());
        window = ui::UiWindow::create({"textures", "Textures", 480, 180});
        ASSERT_TRUE(window) << "no display: run under xvfb-run -a";
        window->makeCurrent();
    }
    void TearDown() override {
        TextureProvider::shared().endReads();
        TextureProvider::shared().clear();
        window.reset();
        GatewayTest::TearDown();
    }

    // Adds the node, shares it and waits for its first pictures.
    std::string shared(std::function<std::optional<std::string>(VeloranEngine&)> add) {
        const auto id = await(std::move(add));
        EXPECT_TRUE(id);
        if (!id) return "";
        engine().registerSharedTexture(*id);
        EXPECT_TRUE(pumpUntil([&] { return engine().getSharedTextureSurface(*id) != nullptr; }, 20));
        pumpFor(0.3);
        window->makeCurrent();
        return *id;
    }
    // Frames of the window (its context current after each) until `done` holds, 20 s at most.
    bool framesUntil(const std::function<bool()>& done) {
        return pumpUntil([&] {
            window->frame();
            window->makeCurrent();
            return done();
        }, 20);
    }

    std::shared_ptr<ui::UiWindow> window;
};

TEST_F(TextureProviderTest, OneEntryPerSurfaceGenerationUntilEvictedOrGone) {
    auto& provider = TextureProvider::shared();
    const auto id = shared([](VeloranEngine& e) { return e.addShaderVideoSource(SourceTypeIsoFract); });
    const auto first = provider.texture(id);
    ASSERT_TRUE(first);
    const auto again = provider.texture(id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->generation, first->generation) << "the same surface is kept";
    EXPECT_EQ(provider.cachedGeneration(id), first->generation);
    provider.endReads();

    // A new output size gives the node a new surface and the cache a new entry.
    await([](VeloranEngine& e) { e.setResolution(1); });
    ASSERT_TRUE(pumpUntil([&] { return engine().getSharedTextureSurface(id)->generation() != first->generation; }));
    window->makeCurrent();
    const auto resized = provider.texture(id);
    provider.endReads();
    ASSERT_TRUE(resized);
    EXPECT_NE(resized->generation, first->generation);
    EXPECT_NE(resized->width, first->width);
    EXPECT_EQ(provider.cachedGeneration(id), resized->generation);

    provider.evict(id);
    EXPECT_FALSE(provider.hasEntry(id));
    ASSERT_TRUE(provider.texture(id));
    provider.endReads();
    provider.clear();
    EXPECT_EQ(provider.entryCount(), 0u);

    ASSERT_TRUE(provider.texture(id));
    provider.endReads();
    engine().unregisterSharedTexture(id);
    EXPECT_FALSE(provider.texture(id));
    EXPECT_FALSE(provider.hasEntry(id)) << "a lookup without a surface forgets the entry";
    EXPECT_FALSE(provider.snapshot("no-such-node"));
}

TEST_F(TextureProviderTest, DestroyingPreviewsDropsTheirTextures) {
    auto& provider = TextureProvider::shared();
    std::vector<std::string> previews;
    for (int i = 0; i < 2; ++i)
        previews.push_back(shared([](VeloranEngine& e) { return e.createPreview(SourceTypeIsoFract, true); }));
    for (const auto& id : previews) ASSERT_TRUE(provider.texture(id)) << id;
    provider.endReads();
    bool done = false;
    engine().destroyPreview(previews[0], [&] { done = true; });
    EXPECT_FALSE(provider.hasEntry(previews[0])) << "evicted before the preview goes";
    EXPECT_TRUE(provider.hasEntry(previews[1]));
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    engine().destroyAllPreviews([&] { done = false; });
    EXPECT_EQ(provider.entryCount(), 0u);
    ASSERT_TRUE(pumpUntil([&] { return !done; }));
}

TEST_F(TextureProviderTest, AnImageSourcesSnapshotShowsItsPngTheRightWayUp) {
    const std::string png = writeQuadrantPng(160, 90);
    const auto id = shared([png](VeloranEngine& e) { return e.addImageVideoSource("quadrants.png", png); });
    const auto image = TextureProvider::shared().snapshot(id);
    ASSERT_TRUE(image);
    ASSERT_EQ(image->rgba.size(), size_t(image->width) * image->height * 4);
    EXPECT_TRUE(writePng((screensFolder() / "snapshot-quadrants.png").string(), *image));
    // The source draws the picture at its own size from the frame's top left corner.
    ASSERT_GE(image->width, 160);
    ASSERT_GE(image->height, 90);
    for (int q = 0; q < 4; ++q) {
        const int x = 160 * (q % 2 ? 3 : 1) / 4, y = 90 * (q / 2 ? 3 : 1) / 4;
        const uint8_t* p = &image->rgba[(size_t(y) * image->width + x) * 4];
        EXPECT_NEAR(p[0], Quadrants[q].r, 40) << "quadrant " << q;
        EXPECT_NEAR(p[1], Quadrants[q].g, 40) << "quadrant " << q;
        EXPECT_NEAR(p[2], Quadrants[q].b, 40) << "quadrant " << q;
    }
}

TEST_F(TextureProviderTest, TheViewDrawsGreyThenThePictureAndLetsClicksThrough) {
    const auto id = shared([](VeloranEngine& e) { return e.addShaderVideoSource(SourceTypeIsoFract); });
    ImGuiHarness harness;
    TextureDisplayView view{"no-such-node"};
    int clicks = 0;
    harness.draw = [&] {
        const ImVec2 at = ImGui::GetCursorPos();
        if (ImGui::Button("beneath", ImVec2(160, 90))) ++clicks;
        ImGui::SetCursorPos(at);
        view.draw(160, 90);
    };
    auto drew = [&](bool image) {
        bool greyBox = false, picture = false;
        harness.withContext([&] {
            const ImU32 grey = ImGui::GetColorU32(ImVec4(0.15f, 0.15f, 0.15f, 1.f));
            const ImDrawData* data = ImGui::GetDrawData();
            for (int l = 0; l < data->CmdListsCount; ++l) {
                const ImDrawList* list = data->CmdLists[l];
                for (const auto& v : list->VtxBuffer) greyBox = greyBox || v.col == grey;
                for (const auto& cmd : list->CmdBuffer)
                    picture = picture || (image && cmd.GetTexID() != ImGui::GetIO().Fonts->TexID);
            }
        });
        return std::pair{greyBox, picture};
    };
    harness.frame();
    EXPECT_EQ(drew(false), (std::pair{true, false})) << "the placeholder only";
    TextureProvider::shared().endReads();

    view.connectableId = id;
    harness.frame();
    EXPECT_EQ(drew(true), (std::pair{true, true})) << "grey, then the picture";
    TextureProvider::shared().endReads();

    harness.click(ImVec2(60, 40));
    TextureProvider::shared().endReads();
    EXPECT_EQ(clicks, 1) << "the click reached the button beneath";
}

// A picture drawn asks for no frame by itself: the window draws again when the engine has shared
// a newer one (each frame a newer picture, none while the node is paused), and a picture wanted
// but not shared yet (a node just loaded, whose surface the engine makes once a window shows it)
// wakes the idle window when it comes.
TEST_F(TextureProviderTest, AWindowDrawsAgainOnlyForANewPictureAndWakesForOneThatComesLate) {
    std::string wanted = "no-such-node";
    int64_t drawn = -2;
    window->draw = [&] {
        const auto texture = TextureProvider::shared().texture(wanted, 144, 81);
        drawn = texture ? texture->frameSerial : -2;
    };
    for (int i = 0; i < 10 && window->needsFrame(ui::UiClock::now()); ++i) window->frame();
    EXPECT_GT(window->nextFrameDue(), ui::UiClock::now() + 10) << "the window wakes while the picture is missing";
    const auto id = await([](VeloranEngine& e) { return e.addShaderVideoSource(SourceTypeIsoFract); });
    ASSERT_TRUE(id);
    engine().registerSharedTexture(*id);
    wanted = *id;
    window->frame();
    EXPECT_FALSE(TextureProvider::shared().hasEntry(wanted)) << "shared before anything showed it";
    ASSERT_TRUE(pumpUntil([&] { return window->needsFrame(ui::UiClock::now()); }, 20))
        << "the idle window did not wake for the picture";
    window->makeCurrent();
    window->frame();
    EXPECT_TRUE(TextureProvider::shared().hasEntry(wanted)) << "the picture shows in the frame asked for";

    // Live: a frame for each new picture, each newer than the last.
    int frames = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) {
        const int64_t before = drawn;
        if (!pumpUntil([&] { return window->needsFrame(ui::UiClock::now()); }, 1)) break;
        window->makeCurrent();
        window->frame();
        EXPECT_GT(drawn, before) << "a frame without a new picture";
        ++frames;
    }
    EXPECT_GE(frames, 5) << "the live picture stood still";

    // Paused, the node shares no new picture: the window sleeps.
    await([&](VeloranEngine& e) {
        e.setConnectableFlag(wanted, false);
        return true;
    });
    // The engine's last pictures of it come first (a slow machine's ticks take long).
    const auto serial = [&] {
        auto surface = engine().getSharedTextureSurface(wanted);
        return surface ? surface->frontSerial() : int64_t(-1);
    };
    for (int64_t last = serial(), i = 0; i < 40; ++i) {
        pumpFor(0.3);
        if (const int64_t now = serial(); now == last) break;
        else last = now;
    }
    window->makeCurrent();
    for (int i = 0; i < 10 && window->needsFrame(ui::UiClock::now()); ++i) window->frame();
    pumpFor(0.5);
    EXPECT_FALSE(window->needsFrame(ui::UiClock::now())) << "a still picture keeps the window drawing";
}

// No picture goes stale: two windows (an editor with a card and a tile, an output window) woken
// only by the engine's new pictures draw each picture anew at the engine's rate.
TEST_F(TextureProviderTest, PicturesInTwoWindowsKeepMovingAtTheEnginesRate) {
    const auto card = shared([](VeloranEngine& e) { return e.addShaderVideoSource(SourceTypeIsoFract); });
    const auto tile = shared([](VeloranEngine& e) { return e.addShaderVideoSource(SourceTypeIsoFract); });
    auto output = ui::UiWindow::create({"textures-output", "Output", 320, 180});
    ASSERT_TRUE(output);
    // Open windows, as the loop has them.
    ui::UiApp::shared().add(window);
    ui::UiApp::shared().add(output);
    // The serials each window drew of each picture, in order.
    std::map<std::string, std::vector<int64_t>> drawn;
    const auto show = [&](const std::string& window, const std::string& id, float w, float h) {
        if (auto texture = TextureProvider::shared().texture(id, w, h))
            if (auto& serials = drawn[window + " " + id]; serials.empty() || serials.back() != texture->frameSerial)
                serials.push_back(texture->frameSerial);
    };
    window->draw = [&] {
        show("editor", card, 144, 81);
        show("editor", tile, 96, 54);
    };
    output->draw = [&] { show("output", card, 320, 180); };
    const auto serialOf = [&](const std::string& id) {
        auto surface = engine().getSharedTextureSurface(id);
        return surface ? surface->frontSerial() : int64_t(-1);
    };
    for (auto* w : {window.get(), output.get()}) {
        w->makeCurrent();
        w->frame();
    }
    pumpFor(0.3);
    drawn.clear();
    const int64_t cardFrom = serialOf(card), tileFrom = serialOf(tile);
    // As the loop does: a frame of each window that asks for one.
    std::map<std::string, int> frames;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < end) {
        pumpUntil([&] { return window->needsFrame(ui::UiClock::now()) || output->needsFrame(ui::UiClock::now()); }, 0.2);
        for (auto* w : {window.get(), output.get()})
            if (w->needsFrame(ui::UiClock::now())) {
                w->makeCurrent();
                w->frame();
                ++frames[w->id()];
            }
    }
    const int64_t cardMoved = serialOf(card) - cardFrom, tileMoved = serialOf(tile) - tileFrom;
    ASSERT_GE(cardMoved, 5) << "the engine drew too few pictures to tell";
    for (const auto& [picture, moved] : {std::pair{"editor " + card, cardMoved}, std::pair{"editor " + tile, tileMoved},
                                         std::pair{"output " + card, cardMoved}}) {
        SCOPED_TRACE(picture);
        // Each new picture drawn at most once, and most of the engine's pictures shown.
        EXPECT_TRUE(std::is_sorted(drawn[picture].begin(), drawn[picture].end()));
        EXPECT_GE(int64_t(drawn[picture].size()), moved / 2) << "of " << moved << " pictures";
    }
    EXPECT_LE(frames["textures"], int(cardMoved + tileMoved) + 2) << "frames without a new picture";
    ui::UiApp::shared().remove(window);
    ui::UiApp::shared().remove(output);
    output.reset();
}

// What a window's frame shows is what the engine draws: a picture no window shows stands still
// (its node's pass is skipped) and is drawn afresh once a frame shows it again.
TEST_F(TextureProviderTest, TheEngineDrawsOnlyThePicturesTheWindowsShow) {
    const auto seen = shared([](VeloranEngine& e) { return e.addShaderVideoSource(SourceTypeIsoFract); });
    const auto unseen = shared([](VeloranEngine& e) { return e.addShaderVideoSource(SourceTypeIsoFract); });
    const auto serialOf = [&](const std::string& id) {
        auto surface = engine().getSharedTextureSurface(id);
        VLRSharedFrame frame{};
        if (!surface || !surface->beginRead(frame)) return int64_t(-1);
        surface->endRead(frame);
        return frame.frameSerial;
    };
    std::string shown = seen;
    window->draw = [&] { TextureDisplayView{shown}.draw(144, 81); };
    // Frames for a while: the engine hears what they show and plans its next ticks by it.
    const auto frames = [&](double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            window->frame();
            pumpFor(0.02);
            window->makeCurrent();
        }
    };
    frames(0.3);
    const int64_t seenBefore = serialOf(seen), unseenBefore = serialOf(unseen);
    frames(0.5);
    EXPECT_GT(serialOf(seen), seenBefore) << "the picture shown stood still";
    EXPECT_EQ(serialOf(unseen), unseenBefore) << "a picture nobody shows was drawn";

    // Shown only on a canvas being panned: the picture stays shared, undrawn, until the canvas rests.
    bool panning = true;
    window->draw = [&] { TextureProvider::shared().texture(seen, 144, 81, panning); };
    frames(0.3);
    const int64_t waited = serialOf(seen);
    frames(0.5);
    EXPECT_GE(waited, 0) << "a picture shown on a moving canvas was let go";
    EXPECT_EQ(serialOf(seen), waited) << "a picture that may wait was drawn";
    panning = false;
    window->frame();
    EXPECT_TRUE(pumpUntil([&] { return serialOf(seen) > waited; }, 20)) << "the canvas rests and its picture stands still";

    window->draw = [&] { TextureDisplayView{shown}.draw(144, 81); };
    shown = unseen;
    window->frame();
    EXPECT_TRUE(pumpUntil([&] { return serialOf(unseen) > unseenBefore; }, 20))
        << "a picture shown again was not drawn afresh";
}

// A node seen only on a small card is drawn reduced, or shared reduced when its kind draws only at
// full size, but every reader of its pixels (a screenshot, the share sheet's preview) gets the full
// picture: the reader's look brings the node back to its full size, and the capture, looking again
// a frame apart, takes the picture drawn then. Paused while seen small, the node keeps a whole
// picture for whoever reads it, and a snapshot takes that picture.
TEST_F(TextureProviderTest, ASnapshotOfANodeSeenOnlySmallIsTheFullPicture) {
    auto& provider = TextureProvider::shared();
    // HSB draws reduced; Pixelate draws only at full size, and shares a copy scaled down.
    for (const int kind : {1, 3}) {
        SCOPED_TRACE("effect kind " + std::to_string(kind));
        const std::string png = writeQuadrantPng(160, 90);
        const auto image = await([png](VeloranEngine& e) { return e.addImageVideoSource("quadrants.png", png); });
        const auto hsb = await([kind](VeloranEngine& e) { return e.addShader(kind); });
        ASSERT_TRUE(image && hsb);
        ASSERT_TRUE(await([&](VeloranEngine& e) { return e.makeConnection(*image, *hsb, VLR_CONNECTION_SOURCE, 0, 0); }));
        engine().registerSharedTexture(*hsb);
        const int fullWidth = int(engine().getResolutionWidth()), fullHeight = int(engine().getResolutionHeight());
        ASSERT_GE(fullWidth, 160);
        // The window shows the node as a card of the size (0 x 0: at its full size).
        float card = 0;
        window->draw = [&] { provider.texture(*hsb, card, card * 9 / 16); };
        const auto shownAt = [&](int width) { return engine().getSharedTextureWidth(*hsb) == width; };
        ASSERT_TRUE(framesUntil([&] { return shownAt(fullWidth); }));
        pumpFor(0.2);
        window->makeCurrent();
        const auto full = provider.snapshot(*hsb);
        ASSERT_TRUE(full);
        ASSERT_EQ(full->width, fullWidth);

        card = 40;
        ASSERT_TRUE(framesUntil([&] { return engine().getSharedTextureWidth(*hsb) < fullWidth / 2; }))
            << "the node seen only small is not shared reduced";
        EXPECT_FALSE(engine().getWholeSharedTextureSurface(*hsb)) << "a reduced picture handed out as the whole one";

        // A capture to the clipboard, as the stage's C key makes it.
        std::optional<ScreenshotImage> copied;
        std::optional<ScreenshotResult> result;
        ShellScreenshotService service({}, {}, {}, [&](const ScreenshotImage& picture, std::string*) {
            copied = picture;
            return true;
        });
        service.captureScreenshot(*hsb, ScreenshotMode::clipboard, [&](const ScreenshotResult& r) { result = r; });
        ASSERT_TRUE(framesUntil([&] { return result.has_value(); }));
        ASSERT_TRUE(std::holds_alternative<ScreenshotResult::Copied>(result->value));
        ASSERT_TRUE(copied);
        EXPECT_EQ(copied->width, fullWidth);
        EXPECT_EQ(copied->height, fullHeight);
        EXPECT_TRUE(copied->rgba == full->rgba) << "the capture differs from the full picture";

        // Once the capture has its picture, the card alone has the node drawn reduced again.
        ASSERT_TRUE(framesUntil([&] { return engine().getSharedTextureWidth(*hsb) < fullWidth / 2; }));

        // A capture asked for while the engine is in a long tick (a large graph's, which hands the
        // driver's turn over as it goes) that planned its passes before the look: it waits for the
        // tick after, however long, and takes the full picture.
        std::atomic<bool> busy{false};
        EngineLoop::getInstance()->post([&busy] {
            busy = true;
            auto& state = EngineLoop::getInstance()->stateMutex();
            state.unlock();
            {
                const ofkit::GlTurn::Released away;
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            }
            state.lock();
        });
        ASSERT_TRUE(framesUntil([&] { return busy.load(); }));
        copied.reset();
        result.reset();
        service.captureScreenshot(*hsb, ScreenshotMode::clipboard, [&](const ScreenshotResult& r) { result = r; });
        ASSERT_TRUE(framesUntil([&] { return result.has_value(); }));
        ASSERT_TRUE(std::holds_alternative<ScreenshotResult::Copied>(result->value)) << "no picture after a long tick";
        ASSERT_TRUE(copied);
        EXPECT_EQ(copied->width, fullWidth);
        ASSERT_TRUE(framesUntil([&] { return engine().getSharedTextureWidth(*hsb) < fullWidth / 2; }));

        // A snapshot that looks again only long after the engine drew for it (the main thread held
        // up on a loaded machine while the engine ticks on, the windows drawing): the full picture
        // is still there for it.
        ASSERT_FALSE(provider.snapshot(*hsb));
        const uint64_t asked = engine().getSharedTexturePublishCount();
        ASSERT_TRUE(framesUntil([&] { return engine().getSharedTexturePublishCount() >= asked + 8; }));
        const auto late = provider.snapshot(*hsb);
        ASSERT_TRUE(late) << "no picture for a snapshot that looked again late";
        EXPECT_EQ(late->width, fullWidth);
        ASSERT_TRUE(framesUntil([&] { return engine().getSharedTextureWidth(*hsb) < fullWidth / 2; }));

        // Paused while drawn reduced, it keeps a full picture for whoever reads it.
        engine().setConnectableFlag(*hsb, false);
        std::optional<TextureProvider::Image> paused;
        ASSERT_TRUE(framesUntil([&] { return (paused = provider.snapshot(*hsb)).has_value(); }))
            << "no full picture of the paused node";
        EXPECT_EQ(paused->width, fullWidth);
        EXPECT_TRUE(paused->rgba == full->rgba) << "the paused node's picture differs from the full picture";
    }
}

// A browser tile's preview is drawn by the engine at the size the tile shows it, not at the
// previews' full 320 x 180; a snapshot of it (the kind's still) is the full picture all the same,
// and once taken the tile has it drawn small again.
TEST_F(TextureProviderTest, ATilesPreviewIsDrawnAtItsShownSizeAndASnapshotIsTheFullPicture) {
    auto& provider = TextureProvider::shared();
    const auto preview = await([](VeloranEngine& e) { return e.createPreview(SourceTypeIsoFract, true); });
    ASSERT_TRUE(preview);
    constexpr int FullWidth = 320, FullHeight = 180;
    // A sidebar card's picture, in points (the window's scale is 1).
    window->draw = [&] { provider.texture(*preview, 96, 54, false, PictureNeed::inTurn); };
    const auto sharedAt = [&](int width, int height) {
        return engine().getSharedTextureWidth(*preview) == width && engine().getSharedTextureHeight(*preview) == height;
    };
    ASSERT_TRUE(framesUntil([&] { return sharedAt(96, 54); })) << "the tile's preview is not drawn at its size";
    EXPECT_FALSE(engine().getWholeSharedTextureSurface(*preview)) << "a reduced picture handed out as the whole one";

    std::optional<TextureProvider::Image> still;
    ASSERT_TRUE(framesUntil([&] { return (still = provider.snapshot(*preview)).has_value(); }))
        << "no still of the tile's preview";
    EXPECT_EQ(still->width, FullWidth);
    EXPECT_EQ(still->height, FullHeight);
    ASSERT_TRUE(framesUntil([&] { return sharedAt(96, 54); })) << "the tile's preview stays whole after its still";
    await([&](VeloranEngine& e) {
        e.destroyPreview(*preview);
        return true;
    });
}

TEST_F(TextureProviderTest, ARealWindowShowsTheViews) {
    const std::string png = writeQuadrantPng(160, 90);
    const auto image = shared([png](VeloranEngine& e) { return e.addImageVideoSource("quadrants.png", png); });
    const auto generator = shared([](VeloranEngine& e) { return e.addShaderVideoSource(SourceTypeIsoFract); });
    std::vector<TextureDisplayView> views = {{image}, {generator}, {"no-such-node"}};
    const int frameWidth = int(engine().getSharedTextureWidth(image)), frameHeight = int(engine().getSharedTextureHeight(image));
    ASSERT_GT(frameWidth, 0);
    window->draw = [&] {
        for (size_t i = 0; i < views.size(); ++i) {
            ImGui::SetCursorPos(ImVec2(10 + 155 * float(i), 45));
            views[i].draw(144, 81);
        }
    };
    for (int i = 0; i < 3; ++i) window->frame();
    const fs::path file = screensFolder() / "texture-views.png";
    ASSERT_TRUE(window->screenshot(file.string())) << file;
    int width = 0, height = 0;
    const auto pixels = window->readPixels(&width, &height);
    ASSERT_EQ(width, 480);
    auto pixel = [&](int x, int y) {
        const unsigned char* p = &pixels[(size_t(y) * width + x) * 4];
        return Rgb{p[0], p[1], p[2]};
    };
    // The picture's red and white quadrants (the image stands at the frame's top left, at its
    // own size: 160 x 90 of the frame's width x height, shown at 144 x 81).
    const double sx = 144.0 / frameWidth, sy = 81.0 / frameHeight;
    const Rgb red = pixel(10 + int(40 * sx), 45 + int(22 * sy)), white = pixel(10 + int(120 * sx), 45 + int(67 * sy));
    EXPECT_GT(red.r, 200);
    EXPECT_LT(red.g, 60);
    EXPECT_GT(white.b, 200);
    EXPECT_GT(white.g, 200);
    const Rgb placeholder = pixel(320 + 72, 45 + 40);
    EXPECT_NEAR(placeholder.r, 38, 2);
    EXPECT_NEAR(placeholder.g, 38, 2);
    EXPECT_NEAR(placeholder.b, 38, 2);
}

}  // namespace
}  // namespace clienttest
