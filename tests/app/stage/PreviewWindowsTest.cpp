// Real preview windows over a real engine: the window's size, title and hints, stretching and a
// resolution change, quadrants letterboxed the right way up, the keys typed with xdotool, the
// crossfade's pixels at its start, middle and end, refusals, a retarget in the middle of a fade,
// a deleted node's window, and recording from the window. Pictures go to <build>/screens.
#include <gtest/gtest.h>

#include "platform/kit/ofGLRenderer.h"  // GLEW before GLFW

#include <GLFW/glfw3.h>
#include <stb_image_write.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/client/EditorServices.h"
#include "app/client/TextureProvider.h"
#include "app/stage/ChannelStrip.h"
#include "app/stage/FPSOverlay.h"
#include "app/stage/PreviewWindows.h"
#include "engine/runtime/EngineLoop.h"
#include "platform/kit/GlTurn.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/ui/Defaults.h"
#include "platform/ui/UiGlTurn.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Window.h"
#include "tests/app/stage/StageSupport.h"
#include "tests/support/Processes.h"
#include "tests/support/Screens.h"

namespace {

namespace fs = std::filesystem;
using namespace stagetest;

// Keys typed with xdotool must reach this test's windows only: a test program that opens the
// first window of its process does so on an X server of its own.
void ownDisplay() {
    if (!ofkit::glfwReady()) veloran::test::useOwnDisplay();
}

// A window's X11 id, as the control table names it.
unsigned long x11Of(const std::shared_ptr<ui::UiWindow>& window) {
    for (const auto& w : ui::ControlTable::shared().windows())
        if (w.id == window->id()) return w.x11Window;
    return 0;
}

struct Rgb {
    int r, g, b;
};

// A picture of one colour, or of four quadrants (red, green / blue, white), as a PNG file (of the
// output's size: an image source shows its picture at its own size).
std::string writePicture(const std::string& name, int w, int h, std::optional<Rgb> solid) {
    const fs::path folder = fs::path(std::getenv("VELORAN_TEST_ROOT")) / "pictures";
    fs::create_directories(folder);
    std::vector<uint8_t> rgba(size_t(w) * h * 4, 255);
    const Rgb quadrants[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = solid ? *solid : quadrants[(y >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)];
            uint8_t* p = &rgba[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b);
        }
    const std::string path = (folder / name).string();
    stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4);
    return path;
}

// The screenshots asked for, by node and mode.
struct CountingScreenshots : ScreenshotService {
    std::vector<std::pair<std::string, ScreenshotMode>> calls;
    ScreenshotResult captureScreenshot(const std::string& id, ScreenshotMode mode) override {
        calls.emplace_back(id, mode);
        return {ScreenshotResult::Copied{}};
    }
};

class PreviewWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ownDisplay();
        ui::UserDefaults::standard().remove("outputWindowFadeDuration");
        ui::UserDefaults::standard().remove("autoAdvanceOutputWindow");
        stage = std::make_unique<StageEditor>(ImVec2(400, 300));
        ASSERT_NO_FATAL_FAILURE(stage->start());
        stage->view.reset();
        if (!ofGetShareRootWindow()) ofSetShareRootWindow(EngineLoop::getInstance()->engineWindow());
        manager = StagePreviewWindows::installShared(stage->editor.vm, stage->theme, TextureProvider::shared());
        manager->revealFolder = [this](const std::string& folder) { revealed.push_back(folder); };
        screenshots = std::make_shared<CountingScreenshots>();
        ScreenshotService::install(screenshots);
    }
    void TearDown() override {
        ScreenshotService::install(nullptr);
        PreviewWindowManager::install(nullptr);
        manager.reset();
        turns(2);
        TextureProvider::shared().clear();
        stage.reset();
    }
    // Turns of the window loop (the harness's frame runs the model's work in between).
    void turns(int count = 1) {
        for (int i = 0; i < count; ++i) {
            stage->editor.harness.frame();
            ui::UiApp::shared().turn();
        }
    }
    std::string addPicture(const std::string& file) {
        const auto id = stage->editor.engine.await(
            [file](VeloranEngine& e) { return e.addImageVideoSource(fs::path(file).filename().string(), file); });
        EXPECT_TRUE(id);
        // The model shares every node it knows of: once it has read the new one, it has a picture.
        stage->vm().graph.syncFromEngine();
        EXPECT_TRUE(stage->editor.engine.framesUntil([&] { return id && stage->vm().graph.findNode(*id); }, 20));
        [&] { ASSERT_TRUE(stage->editor.engine.framesUntil(
                  [&] { return id && stage->vm().stage.pictureSize(*id).first > 0; }, 20)); }();
        return id.value_or("");
    }
    // The window's pixel at a fraction of its size.
    Rgb pixel(const std::string& node, float fx, float fy) {
        auto window = manager->window(node);
        int w = 0, h = 0;
        const auto pixels = window->readPixels(&w, &h);
        const int x = std::min(w - 1, int(fx * float(w))), y = std::min(h - 1, int(fy * float(h)));
        const uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
        return {p[0], p[1], p[2]};
    }
    std::string xprop(const std::string& node) {
        const unsigned long id = x11Of(manager->window(node));
        return veloran::test::commandOutput("xprop -id " + std::to_string(id) + " _NET_WM_NAME WM_NORMAL_HINTS 2>&1");
    }
    bool xdotoolKey(const std::string& node, const std::string& keys) {
        const unsigned long id = x11Of(manager->window(node));
        const std::string w = std::to_string(id);
        const bool ok = std::system(("xdotool windowraise " + w + " windowfocus --sync " + w + " key --delay 30 " + keys +
                                     " >/dev/null 2>&1")
                                        .c_str()) == 0;
        turns(4);
        return ok;
    }
    std::vector<std::string> revealed;
    std::unique_ptr<StageEditor> stage;
    std::shared_ptr<StagePreviewWindows> manager;
    std::shared_ptr<CountingScreenshots> screenshots;
};

TEST_F(PreviewWindowsTest, AWindowTakesTheNodesProportionsTitleAndLimits) {
    const auto quadrants = addPicture(writePicture("quadrants.png", 426, 240, std::nullopt));
    stage->vm().stage.openPreviewWindow(quadrants);
    turns(3);
    ASSERT_TRUE(manager->window(quadrants));
    EXPECT_EQ(*stage->vm().stage.openPreviewWindowIds, std::set<std::string>{quadrants});
    const auto [w, h] = stage->vm().stage.pictureSize(quadrants);
    const double aspect = double(w) / double(h);
    auto window = manager->window(quadrants);
    EXPECT_EQ(window->width(), 640);
    EXPECT_EQ(window->height(), StagePreviewWindows::contentHeight(aspect));
    EXPECT_EQ(StagePreviewWindows::contentHeight(16.0 / 9), 360);
    EXPECT_EQ(StagePreviewWindows::contentHeight(4.0 / 3), 480);
    EXPECT_EQ(window->id().rfind("preview-", 0), 0u);
    const std::string name = stage->vm().graph.findNode(quadrants)->name;
    const std::string hints = xprop(quadrants);
    EXPECT_NE(hints.find("\"" + name + " \u2013 Preview\""), std::string::npos) << hints;
    EXPECT_NE(hints.find("minimum size: 240 by 135"), std::string::npos) << hints;
    EXPECT_NE(hints.find("minimum aspect ratio: 71/40"), std::string::npos) << hints;  // 426 x 240
    EXPECT_NE(hints.find("maximum aspect ratio: 71/40"), std::string::npos) << hints;
    // Opening again only raises it.
    const size_t count = ui::UiApp::shared().windows().size();
    stage->vm().stage.openPreviewWindow(quadrants);
    EXPECT_EQ(ui::UiApp::shared().windows().size(), count);

    // Stretched: no aspect hint; the picture letterboxed in a square window, upright.
    manager->setStretchToFill(true);
    turns(1);
    EXPECT_EQ(xprop(quadrants).find("aspect ratio"), std::string::npos);
    glfwSetWindowSize(window->glfw(), 400, 400);
    turns(4);
    EXPECT_EQ(window->height(), 400);
    const Rgb bar = pixel(quadrants, 0.5f, 0.05f);
    EXPECT_LT(bar.r + bar.g + bar.b, 30) << "black above the picture";
    const struct {
        float x, y;
        Rgb colour;
    } expected[] = {{0.25f, 0.4f, {255, 0, 0}}, {0.75f, 0.4f, {0, 255, 0}}, {0.25f, 0.6f, {0, 0, 255}},
                    {0.75f, 0.6f, {255, 255, 255}}};
    for (const auto& e : expected) {
        const Rgb got = pixel(quadrants, e.x, e.y);
        EXPECT_NEAR(got.r, e.colour.r, 40) << e.x << "," << e.y;
        EXPECT_NEAR(got.g, e.colour.g, 40) << e.x << "," << e.y;
        EXPECT_NEAR(got.b, e.colour.b, 40) << e.x << "," << e.y;
    }
    window->screenshot((veloran::test::screensFolder() / "stage-preview-letterboxed.png").string());
    // Not stretched again: the window takes the output's proportions, its width kept.
    manager->setStretchToFill(false);
    turns(2);
    EXPECT_EQ(window->width(), 400);
    EXPECT_EQ(window->height(), int(std::round(400 / aspect)));
    // The output's resolution changes to 640 x 360: every window follows.
    stage->vm().edits.edit(&VeloranEngine::setResolution, 1);
    ASSERT_TRUE(stage->editor.engine.framesUntil([&] { return *manager->state(quadrants)->aspect == 16.0 / 9; }, 20));
    turns(2);
    EXPECT_EQ(window->height(), 225);
    stage->vm().edits.edit(&VeloranEngine::setResolution, 0);
    stage->idle();

    // The window's close button: forgotten, and out of the window loop on the next turn.
    ASSERT_TRUE(window->onCloseRequest);
    window->onCloseRequest();
    EXPECT_TRUE(manager->openWindowIds().empty());
    turns(2);
    EXPECT_EQ(ui::UiApp::shared().window(window->id()), nullptr);
}

TEST_F(PreviewWindowsTest, KeysTypedInAPreviewWindow) {
    if (!veloran::test::hasTool("xdotool")) GTEST_SKIP() << "xdotool is missing";
    const auto node = addPicture(writePicture("keys.png", 426, 240, Rgb{200, 100, 0}));
    stage->vm().stage.openPreviewWindow(node);
    turns(3);
    struct Case {
        const char* keys;
        std::optional<ScreenshotMode> mode;
    };
    for (const Case& c : std::vector<Case>{{"s", ScreenshotMode::quickSave},
                                           {"shift+s", ScreenshotMode::forcePicker},
                                           {"c", ScreenshotMode::clipboard},
                                           {"shift+c", std::nullopt},
                                           {"ctrl+s", std::nullopt},
                                           {"alt+s", std::nullopt},
                                           {"super+s", std::nullopt},
                                           {"Caps_Lock s Caps_Lock", std::nullopt},
                                           {"x", std::nullopt}}) {
        screenshots->calls.clear();
        ASSERT_TRUE(xdotoolKey(node, c.keys)) << c.keys;
        if (c.mode) {
            ASSERT_EQ(screenshots->calls.size(), 1u) << c.keys;
            EXPECT_EQ(screenshots->calls[0].first, node);
            EXPECT_EQ(screenshots->calls[0].second, *c.mode) << c.keys;
        } else {
            EXPECT_TRUE(screenshots->calls.empty()) << c.keys;
        }
    }
    // F11: full screen on the window's monitor and back; Escape closes.
    ASSERT_TRUE(xdotoolKey(node, "F11"));
    EXPECT_TRUE(manager->isFullScreen(node));
    ASSERT_TRUE(xdotoolKey(node, "F11"));
    EXPECT_FALSE(manager->isFullScreen(node));
    ASSERT_TRUE(xdotoolKey(node, "Escape"));
    EXPECT_TRUE(manager->openWindowIds().empty());
    EXPECT_TRUE(stage->vm().stage.openPreviewWindowIds->empty());
}

TEST_F(PreviewWindowsTest, CrossfadesRefusalsAndANewFadeInTheMiddleOfOne) {
    const auto red = addPicture(writePicture("red.png", 426, 240, Rgb{255, 0, 0}));
    const auto blue = addPicture(writePicture("blue.png", 426, 240, Rgb{0, 0, 255}));
    const auto green = addPicture(writePicture("green.png", 426, 240, Rgb{0, 255, 0}));
    stage->vm().stage.openPreviewWindow(red);
    turns(3);
    // Refusals change nothing.
    EXPECT_FALSE(manager->advanceWindow(red, red, "Red", 1));
    EXPECT_FALSE(manager->advanceWindow("nobody", blue, "Blue", 1));
    EXPECT_FALSE(manager->handOffWindow("nobody", blue, "Blue", 1));

    // Red to blue over 1 s: blue shows under red at once, red fades, only blue is left at 1.05 s.
    ui::UiClock::useManual(100);
    ASSERT_TRUE(manager->advanceWindow(red, blue, "Blue", 1.0));
    EXPECT_EQ(manager->openWindowIds(), std::set<std::string>{blue});
    auto state = manager->state(blue);
    EXPECT_EQ(*state->currentConnectableId, blue);
    EXPECT_EQ(*state->outgoingConnectableId, red);
    EXPECT_NE(xprop(blue).find("\"Blue \u2013 Preview\""), std::string::npos);
    turns(3);
    const Rgb start = pixel(blue, 0.5f, 0.5f);
    EXPECT_GT(start.r, 220);
    EXPECT_LT(start.b, 40);
    ui::UiClock::advance(0.5);
    turns(2);
    const Rgb middle = pixel(blue, 0.5f, 0.5f);
    EXPECT_NEAR(middle.r, 128, 40);
    EXPECT_NEAR(middle.b, 128, 40);
    ui::UiClock::advance(0.56);
    turns(2);
    EXPECT_EQ(*state->outgoingConnectableId, std::nullopt);
    const Rgb end = pixel(blue, 0.5f, 0.5f);
    EXPECT_LT(end.r, 40);
    EXPECT_GT(end.b, 220);

    // A window cannot move onto a node that has one.
    stage->vm().stage.openPreviewWindow(green);
    turns(2);
    EXPECT_FALSE(manager->advanceWindow(blue, green, "Green", 1));
    EXPECT_FALSE(manager->handOffWindow(blue, green, "Green", 1));
    stage->vm().stage.closePreviewWindow(green);

    // Blue to red, then half-way red to green: the first fade's late steps leave the second alone.
    ASSERT_TRUE(manager->advanceWindow(blue, red, "Red", 1.0));
    turns(2);
    ui::UiClock::advance(0.5);
    turns(1);
    ASSERT_TRUE(manager->advanceWindow(red, green, "Green", 1.0));
    state = manager->state(green);
    turns(2);
    ui::UiClock::advance(0.56);  // when the first fade would end
    turns(2);
    EXPECT_EQ(*state->outgoingConnectableId, red) << "the newer fade goes on";
    EXPECT_GT(state->outgoingOpacity.value(), 0.05);
    ui::UiClock::advance(0.5);
    turns(2);
    EXPECT_EQ(*state->outgoingConnectableId, std::nullopt);
    ui::UiClock::useManual(0);
}

TEST_F(PreviewWindowsTest, ADeletedNodesWindowIsHandedOnAtAFadeOfZeroAndClosesWithoutAutoAdvance) {
    const auto upstream = addPicture(writePicture("up.png", 426, 240, Rgb{255, 0, 0}));
    const auto effect = stage->add(false, ShaderTypeFeedback, {300, 0});
    stage->connect(upstream, effect);
    ui::UserDefaults::standard().setDouble("outputWindowFadeDuration", 0);
    stage->vm().stage.openPreviewWindow(effect);
    turns(2);
    ui::UiClock::useManual(50);
    stage->vm().graph.deleteNode(effect);
    turns(2);
    EXPECT_EQ(manager->openWindowIds(), std::set<std::string>{upstream}) << "handed to the node upstream at once";
    EXPECT_EQ(*stage->vm().stage.openPreviewWindowIds, std::set<std::string>{upstream});
    ui::UiClock::advance(0.11);
    turns(2);
    stage->idle();
    EXPECT_EQ(stage->vm().graph.findNode(effect), nullptr);
    // Auto-advance off: the window goes with its node.
    ui::UserDefaults::standard().setBool("autoAdvanceOutputWindow", false);
    stage->vm().graph.deleteNode(upstream);
    turns(2);
    stage->idle();
    EXPECT_TRUE(manager->openWindowIds().empty());
    EXPECT_TRUE(stage->vm().stage.openPreviewWindowIds->empty());
    EXPECT_EQ(stage->vm().graph.findNode(upstream), nullptr);
    ui::UiClock::useManual(0);
}

// What the editor says when a recording ends.
TEST(PreviewWindowsRecordingTest, TheEndOfARecordingTellsTheFramesDropped) {
    EXPECT_EQ(StagePreviewWindows::recordingEndMessage(true, "", 0), std::nullopt);
    EXPECT_EQ(StagePreviewWindows::recordingEndMessage(true, "", 12), "Recording saved: 12 frames dropped");
    EXPECT_EQ(StagePreviewWindows::recordingEndMessage(true, "", 1), "Recording saved: 1 frame dropped");
    EXPECT_EQ(StagePreviewWindows::recordingEndMessage(false, "The movie could not be finished", 3),
              "Recording not saved: The movie could not be finished");
}

TEST_F(PreviewWindowsTest, RecordingFromTheWindowAndClosingItMidRecording) {
    if (!veloran::test::hasTool("ffprobe")) GTEST_SKIP() << "ffprobe is missing";
    const auto node = addPicture(writePicture("rec.png", 426, 240, Rgb{0, 200, 0}));
    stage->vm().stage.openPreviewWindow(node);
    turns(2);
    const fs::path folder = fs::path(std::getenv("VELORAN_TEST_ROOT")) / "movies";
    fs::create_directories(folder);

    // A target under a regular file: a toast, no file.
    std::ofstream(folder / "plain") << "x";
    manager->startRecording(node, (folder / "plain" / "x.mov").string());
    stage->idle();
    ASSERT_TRUE(stage->vm().panels.toastMessage->has_value());
    EXPECT_EQ(stage->vm().panels.toastMessage->value().rfind("Recording failed: ", 0), 0u) << **stage->vm().panels.toastMessage;
    EXPECT_FALSE(manager->state(node)->recordingId->has_value());
    EXPECT_FALSE(fs::exists(folder / "plain" / "x.mov"));

    // The record button (shown once the pointer moves in the window) asks for the file.
    const unsigned long x11 = x11Of(manager->window(node));
    std::system(("xdotool mousemove --window " + std::to_string(x11) + " 100 100 >/dev/null 2>&1").c_str());
    turns(3);
    ASSERT_TRUE(shows("preview-record"));
    EXPECT_EQ(textOf("preview-record"), "Record");

    // Recording, then the window closes: the movie is complete.
    const fs::path movie = folder / "closed.mov";
    manager->startRecording(node, movie.string());
    stage->idle();
    ASSERT_TRUE(manager->state(node)->recordingId->has_value());
    EXPECT_TRUE(stage->vm().stage.isRecording(**manager->state(node)->recordingId));
    stage->editor.engine.framesFor(0.5);
    turns(3);
    EXPECT_EQ(textOf("preview-stop"), "Stop");
    stage->vm().stage.closePreviewWindow(node);
    ASSERT_TRUE(veloran::test::until([&] { return fs::exists(movie); }, 30));
    EXPECT_EQ(veloran::test::commandOutput("ffprobe -v error -select_streams v:0 -show_entries stream=codec_name -of csv=p=0 \"" +
                     movie.string() + "\""),
              "h264\n");

    // Stop from the window: the movie is complete and its folder shown.
    stage->vm().stage.openPreviewWindow(node);
    turns(2);
    const fs::path second = folder / "stopped.mov";
    manager->startRecording(node, second.string());
    stage->idle();
    stage->editor.engine.framesFor(0.3);
    manager->stopRecording(node);
    ASSERT_TRUE(stage->editor.engine.framesUntil([&] { return !revealed.empty(); }, 30));
    EXPECT_EQ(revealed.back(), folder.string());
    EXPECT_TRUE(fs::exists(second));
    EXPECT_FALSE(manager->state(node)->recordingId->has_value());
}

// A strip whose node had no picture when the strips last changed gets its still once the picture
// comes, without another change of the strips.
TEST_F(PreviewWindowsTest, AStillMissingWhenTheStripsChangedIsTakenOnceThePictureComes) {
    auto window = ui::UiWindow::create({"stills", "Stills", 64, 64, false});
    ASSERT_TRUE(window);
    // A node the model has not read yet: the engine does not share its picture.
    const auto id = stage->editor.engine.await([](VeloranEngine& e) { return e.addShaderVideoSource(SourceTypeIsoFract); });
    ASSERT_TRUE(id);
    ChainStrip strip;
    strip.node.id = *id;
    StripStills stills;
    // The stills are taken with GL, as a window's frame takes them: in the driver's turn (the
    // engine draws meanwhile).
    const auto refresh = [&] {
        ui::GlTurn turn;
        window->makeCurrent();
        stills.refresh({strip}, 1, TextureProvider::shared());
    };
    refresh();
    EXPECT_FALSE(stills.still(*id));
    HarnessEngine::engine().registerSharedTexture(*id);
    ASSERT_TRUE(stage->editor.engine.framesUntil(
        [&] { return HarnessEngine::engine().getSharedTextureSurface(*id) != nullptr; }, 20));
    refresh();
    EXPECT_TRUE(stills.still(*id)) << "the still waited for the next change of the strips";
    EXPECT_EQ(stills.taken(), 1u);
    refresh();
    EXPECT_EQ(stills.taken(), 1u) << "a still taken is kept until the strips change";
    TextureProvider::shared().endReads();
    HarnessEngine::engine().unregisterSharedTexture(*id);
}

// As the strips are rebuilt (twice a second), each still is taken again once the engine has drawn
// the node for it, however long the engine's ticks: HSB over a red picture, seen only in its strip,
// turns its hue while every tick takes a second; the still follows.
TEST_F(PreviewWindowsTest, AStillIsTakenAgainOnceTheEngineHasDrawnForItThroughLongTicks) {
    auto window = ui::UiWindow::create({"stills", "Stills", 64, 64, false});
    ASSERT_TRUE(window);
    const auto image = addPicture(writePicture("still-red.png", 426, 240, Rgb{230, 40, 40}));
    const auto hsb = stage->add(false, 1, {300, 0});
    stage->connect(image, hsb);
    ChainStrip strip;
    strip.node.id = hsb;
    StripStills stills;
    uint64_t revision = 1;
    // A frame of a window showing the strip: the stills refreshed, then what it showed told.
    const auto frame = [&] {
        window->makeCurrent();
        stills.refresh({strip}, revision, TextureProvider::shared());
        TextureProvider::shared().endReads();
        TextureProvider::shared().frameRendered();
    };
    // The still's middle pixel, read in the window's context.
    const auto stillColour = [&]() -> std::optional<Rgb> {
        const auto texture = stills.still(hsb);
        if (!texture) return std::nullopt;
        window->makeCurrent();
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, *texture, 0);
        uint8_t p[4] = {};
        glReadPixels(StripStills::Side / 2, StripStills::Side / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        return Rgb{p[0], p[1], p[2]};
    };
    // Frames as a window draws them, the strips rebuilt every half second, for up to `seconds`.
    const auto framesUntil = [&](const std::function<bool()>& done, double seconds) {
        const auto start = std::chrono::steady_clock::now();
        for (auto now = start; now - start < std::chrono::duration<double>(seconds); now = std::chrono::steady_clock::now()) {
            revision = 1 + uint64_t(std::chrono::duration<double>(now - start).count() / 0.5);
            // Two frames back to back: a look made for one frame only is gone before any tick
            // plans with it, as it mostly is when the engine's ticks are long.
            frame();
            frame();
            turns(1);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    const auto red = [&] {
        const auto c = stillColour();
        return c && c->r > 150 && c->g < 100 && c->b < 100;
    };
    ASSERT_TRUE(framesUntil(red, 20));

    // Every tick of the engine a second long (it hands the driver's turn over as a busy one does).
    std::atomic<bool> slow{true};
    std::function<void()> longTick = [&] {
        if (!slow) return;
        auto& state = EngineLoop::getInstance()->stateMutex();
        state.unlock();
        {
            const ofkit::GlTurn::Released away;
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        state.lock();
        EngineLoop::getInstance()->post(longTick);
    };
    EngineLoop::getInstance()->post(longTick);
    std::optional<std::string> hue;
    for (const auto& p : stage->editor.engine.await([&](VeloranEngine& e) { return e.getParameters(hsb); }))
        if (p.name == "Hue") hue = p.id;
    ASSERT_TRUE(hue);
    HarnessEngine::engine().setParameterValue(*hue, 0.5f);
    EXPECT_TRUE(framesUntil([&] { return !red(); }, 8)) << "the still kept the picture of before the change";
    slow = false;
    stage->editor.engine.framesFor(1.2);
}

TEST_F(PreviewWindowsTest, TheFrameRateBadgeAndTheStagesScreens) {
    const auto node = addPicture(writePicture("badge.png", 426, 240, Rgb{40, 80, 160}));
    stage->vm().stage.openPreviewWindow(node);
    turns(2);
    // Holding Shift shows the badge in the top-leading corner, 8 points in.
    const unsigned long x11 = x11Of(manager->window(node));
    const std::string w = std::to_string(x11);
    std::system(("xdotool windowfocus --sync " + w + " keydown shift >/dev/null 2>&1").c_str());
    turns(4);
    const auto badge = control("preview-fps");
    std::system(("xdotool keyup shift >/dev/null 2>&1"));
    ASSERT_TRUE(badge) << "shift held";
    EXPECT_EQ(badge->rect.x, 8.f);
    EXPECT_EQ(badge->rect.y, 8.f);
    EXPECT_EQ(badge->text.rfind("Engine ", 0), 0u);
    manager->window(node)->screenshot((veloran::test::screensFolder() / "stage-preview-badge.png").string());
    turns(3);
    EXPECT_FALSE(shows("preview-fps"));

    EXPECT_EQ((FPSOverlayView{60, 120}.engineLine()), "Engine 60 FPS");
    EXPECT_EQ((FPSOverlayView{60, 120}.uiLine()), "UI 120 FPS");
    EXPECT_EQ(FPSOverlayView::whole(59.9), 59);
    EXPECT_EQ(FPSOverlayView::whole(NAN), 0);

    // A fade half-way from the badge's node to a red one.
    const auto red = addPicture(writePicture("fade-red.png", 426, 240, Rgb{230, 40, 40}));
    ui::UiClock::useManual(10);
    ASSERT_TRUE(manager->advanceWindow(node, red, "Red", 1.0));
    turns(2);
    ui::UiClock::advance(0.5);
    turns(2);
    const fs::path screens = veloran::test::screensFolder();
    manager->window(red)->screenshot((screens / "stage-preview-fade.png").string());
    ui::UiClock::useManual(0);

    // The stage itself in a window: a chain with a favourite, all parameters and favourites only.
    const auto source = stage->add(true, SourceTypeIsoFract);
    const auto effect = stage->add(false, ShaderTypeFeedback, {300, 0});
    stage->connect(source, effect);
    const auto params = stage->editor.engine.await([&](VeloranEngine& e) { return e.getParameters(source); });
    for (const auto& p : params)
        if (p.parameterType == ParameterInfo::ParameterType::standard && !p.hiddenFromNode) {
            stage->vm().edits.edit(&VeloranEngine::toggleParameterFavorite, p.id);
            break;
        }
    stage->idle();
    stage->vm().stage.enterStageMode();
    stage->idle();  // the strips' parameters are read on the worker
    auto window = ui::UiWindow::create({"stage-screen", "Stage", 1100, 700, true, true, true, 1.f});
    ASSERT_TRUE(window);
    veloran::test::paintBackground(*window, stage->theme);
    StageModeView view;
    window->draw = [&] {
        ViewContext context = ViewContext::of(stage->vm(), stage->theme);
        view.draw(ui::Rect{0, 0, 1100, 700}, context);
    };
    ui::UiApp::shared().add(window);
    stage->editor.engine.framesFor(0.3);
    turns(6);
    EXPECT_GE(view.stills().taken(), 2u) << "the strips' stills were taken";
    EXPECT_TRUE(control("strip-thumbnail-" + source)->selected);
    window->screenshot((screens / "stage.png").string());
    stage->vm().stage.stageShowAllParams.set(false);
    turns(4);
    window->screenshot((screens / "stage-favorites.png").string());
    ui::UiApp::shared().remove(window);
    window->draw = nullptr;
    veloran::test::writeContactSheet({screens / "stage.png", screens / "stage-favorites.png",
                                      screens / "stage-preview-fade.png", screens / "stage-preview-badge.png"},
                                     screens / "stage-contact-sheet.png");
    EXPECT_TRUE(fs::exists(screens / "stage-contact-sheet.png"));
}

}  // namespace
