// A window's frame does not wait for another context's drawing on the rasterizer they share: a
// second context on another thread (as the engine draws) queues long passes and gives the
// driver's turn back; the window's frame is built, rendered and handed to the rasterizer while
// those passes are still being drawn, and it is shown once drawn.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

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

    window->frame();
    // The frame is rendered and flushed, and the other context's passes are still being drawn:
    // the frame waited for none of them.
    EXPECT_EQ(glClientWaitSync(handover.drawn, 0, 0), GLenum(GL_TIMEOUT_EXPIRED));
    // Shown once the rasterizer has drawn it, and the window's picture is its frame.
    EXPECT_TRUE(window->present(true));
    EXPECT_TRUE(window->present(false));
    int width = 0, height = 0;
    EXPECT_FALSE(window->readPixels(&width, &height).empty());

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
