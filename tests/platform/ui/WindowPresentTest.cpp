// A window's frame does not wait for another context's drawing on the rasterizer they share: a
// second context on another thread (as the engine draws) queues long passes and gives the
// driver's turn back; the window's frame is built, rendered and handed to the rasterizer while
// those passes are still being drawn, it is shown only once drawn, its pixels are read as drawn,
// and a window closed with a frame in flight lets go of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kit/ofGLRenderer.h"  // GLEW before GLFW

#include <imgui.h>

#include "platform/kit/GlTurn.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofShader.h"
#include "platform/ui/Window.h"
#include "tests/support/Processes.h"

namespace {

// Slow on a software renderer on purpose: a long (bounded) loop for every pixel.
constexpr const char* Slow = R"(#version 150
in vec2 coord;
out vec4 fragColor;
void main() {
    float c = coord.x;
    for (int i = 0; i < 1000; ++i) c = sin(c * 1.0001 + coord.y);
    fragColor = vec4(c, coord, 1.0);
}
)";

// What the other thread tells this one.
struct Handover {
    std::mutex mutex;
    std::condition_variable changed;
    bool built = false, queued = false, finished = false;
    GLsync drawn = nullptr;  // signals once its passes are drawn
};

}  // namespace

TEST(WindowPresentTest, AFrameIsRenderedWhileAnotherContextsPassesAreStillDrawn) {
    auto window = ui::UiWindow::create({"present", "Present", 320, 200});
    if (!window) GTEST_SKIP() << "no display: run under xvfb-run";
    window->draw = [] { ImGui::TextUnformatted("present"); };
    window->frame();
    window->present(true);

    ofGLFWWindowSettings settings;
    settings.setSize(64, 64);
    settings.visible = false;
    settings.shareContextWith = ofGetShareRootWindow();
    auto engine = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(settings));
    ASSERT_TRUE(engine);
    ofAppGLFWWindow::clearCurrent();

    const std::filesystem::path folder = veloran::test::testRoot();
    std::ofstream(folder / "slow.frag") << Slow;
    Handover handover;
    std::thread drawing([&] {
        engine->makeCurrent();
        ofShader shader;
        ofFbo target;
        {
            ofkit::GlTurn turn;
            // No vertex stage of its own: the kit's standard one.
            const bool built = shader.load((folder / "slow.vert").string(), (folder / "slow.frag").string());
            target.allocate(512, 512, GL_RGBA);
            // Passes of a second or more, queued on the rasterizer and flushed, as the engine's are.
            for (int pass = 0; built && pass < 3; ++pass) {
                target.begin();
                shader.begin();
                ofDrawRectangle(0, 0, 512, 512);
                shader.end();
                target.end();
            }
            std::lock_guard<std::mutex> lock(handover.mutex);
            handover.drawn = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
            glFlush();
            handover.built = built;
            handover.queued = true;
        }
        handover.changed.notify_all();
        std::unique_lock<std::mutex> lock(handover.mutex);
        handover.changed.wait(lock, [&] { return handover.finished; });
        ofkit::GlTurn turn;
        glDeleteSync(handover.drawn);
        target.clear();
        shader.unload();
        ofAppGLFWWindow::clearCurrent();
    });
    {
        std::unique_lock<std::mutex> lock(handover.mutex);
        handover.changed.wait(lock, [&] { return handover.queued; });
    }
    EXPECT_TRUE(handover.built);

    const auto signalled = [&] { return glClientWaitSync(handover.drawn, 0, 0) != GLenum(GL_TIMEOUT_EXPIRED); };
    const float red[4] = {1, 0, 0, 1}, blue[4] = {0, 0, 1, 1}, green[4] = {0, 1, 0, 1};
    std::copy_n(red, 4, window->clearColor);
    window->frame();
    // The frame is rendered and flushed behind the other context's passes, which are still being
    // drawn: it waited for none of them, and it is not shown before the rasterizer has drawn it.
    const bool shown = window->present(false);
    const bool passesLeft = !signalled();
    EXPECT_TRUE(passesLeft) << "the other context's passes were drawn too fast to tell";
    if (passesLeft) {
        EXPECT_FALSE(shown);
    }
    // The next frame shows this one first, once drawn.
    std::copy_n(blue, 4, window->clearColor);
    window->frame();
    EXPECT_TRUE(signalled());
    // The window's picture is the frame last drawn (blue), not one drawn again as things stand now.
    std::copy_n(green, 4, window->clearColor);
    int width = 0, height = 0;
    const std::vector<unsigned char> pixels = window->readPixels(&width, &height);
    EXPECT_FALSE(pixels.empty());
    if (!pixels.empty()) {
        const unsigned char* corner = &pixels[(size_t(height - 1) * size_t(width) + size_t(width - 1)) * 4];
        EXPECT_EQ(std::vector<int>(corner, corner + 3), (std::vector<int>{0, 0, 255}));
    }
    // Shown once drawn.
    EXPECT_TRUE(window->present(true));
    EXPECT_FALSE(window->rendering());

    // A window the loop lets go of with a frame in flight drops that frame and its fence.
    window->frame();
    EXPECT_TRUE(window->rendering());
    ui::UiApp::shared().add(window);
    window->requestClose();
    ui::UiApp::shared().turn();
    EXPECT_TRUE(ui::UiApp::shared().windows().empty());
    EXPECT_FALSE(window->rendering());

    glClientWaitSync(handover.drawn, 0, GL_TIMEOUT_IGNORED);
    {
        std::lock_guard<std::mutex> lock(handover.mutex);
        handover.finished = true;
    }
    handover.changed.notify_all();
    drawing.join();
    engine.reset();
    window.reset();
}
