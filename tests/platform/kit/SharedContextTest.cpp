// A second window made to share with the test window: its context, current on another thread,
// reads and draws a texture made in the first; and both contexts drawing at once on their threads,
// taking the driver's turn as the engine and a window do; a window's turn goes ahead of the others;
// a read-back hands the turn over while it waits for the GPU.
#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/kit/GlTurn.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofTexture.h"
#include "tests/support/GlTestContext.h"

namespace {

using veloran::test::GlTest;
using veloran::test::glTestWindow;

class SharedContextTest : public GlTest {};

// A hidden window whose context shares the test window's objects, made current on no thread
// (ofCreateWindow leaves the new context current here).
std::shared_ptr<ofAppGLFWWindow> sharedHiddenWindow() {
    ofGLFWWindowSettings settings;
    settings.setSize(64, 64);
    settings.visible = false;
    settings.shareContextWith = glTestWindow();
    auto window = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(settings));
    ofAppGLFWWindow::clearCurrent();
    return window;
}

TEST_F(SharedContextTest, SecondContextOnAnotherThreadSeesTheTexture) {
    ofFbo source;
    source.allocate(64, 64, GL_RGBA);
    source.begin();
    ofClear(0, 0, 0, 255);
    ofSetColor(255, 0, 0);
    ofDrawRectangle(0, 0, 32, 64);
    source.end();
    glFinish();  // the other context reads it next
    const ofTexture texture = source.getTexture();

    auto second = sharedHiddenWindow();
    ASSERT_TRUE(second);

    ofPixels direct, drawn;
    std::thread worker([&] {
        second->makeCurrent();
        texture.readToPixels(direct);
        ofFbo own;  // frame buffers belong to the context that makes them
        own.allocate(64, 64, GL_RGBA);
        own.begin();
        ofClear(0, 0, 0, 0);
        texture.draw(0, 0);
        own.end();
        own.readToPixels(drawn);
        own.clear();
        ofAppGLFWWindow::clearCurrent();
    });
    worker.join();
    glTestWindow();  // current again on this thread
    second.reset();

    ASSERT_TRUE(direct.isAllocated());
    ASSERT_TRUE(drawn.isAllocated());
    for (const ofPixels* p : {&direct, &drawn}) {
        EXPECT_EQ(p->getColor(10, 10), ofColor(255, 0, 0));
        EXPECT_EQ(p->getColor(50, 50), ofColor(0, 0, 0));
    }
}

// The engine's way (a turn per tick, handed over between passes) against a window's (a turn per
// frame, waited for a little): the window gets its frames while the other thread draws without a
// pause, and neither thread is ever inside the driver with the other. Freed memory is filled with
// a pattern meanwhile, so a read of the driver's freed scene lists would crash here.
TEST_F(SharedContextTest, TwoContextsDrawingOnTwoThreadsTakeTurns) {
    std::vector<std::shared_ptr<ofFbo>> pictures;
    for (int i = 0; i < 16; ++i) {
        auto picture = std::make_shared<ofFbo>();
        picture->allocate(32, 32, GL_RGBA);
        picture->begin();
        ofClear(i * 16, 255 - i * 16, 128, 255);
        picture->end();
        pictures.push_back(picture);
    }
    glFinish();

    auto second = sharedHiddenWindow();
    ASSERT_TRUE(second);
    glTestWindow();

    mallopt(M_PERTURB, 0x55);
    std::atomic<bool> done{false};
    std::atomic<int> frames{0}, inside{0}, overlaps{0};
    // Counts a thread being inside its drawing while the other is.
    auto enter = [&] {
        if (inside.fetch_add(1) != 0) ++overlaps;
    };
    std::thread window([&] {
        second->makeCurrent();
        ofFbo frame;
        {
            ofkit::GlTurn turn;
            frame.allocate(256, 160, GL_RGBA);
        }
        while (!done) {
            ofkit::GlTurn turn(std::chrono::milliseconds(100));
            if (!turn.owns()) continue;
            enter();
            frame.begin();
            ofClear(0, 0, 0, 255);
            for (size_t i = 0; i < pictures.size(); ++i)
                pictures[i]->draw(float(i % 8) * 32, float(i / 8) * 32, 30, 30);
            frame.end();
            glFlush();
            --inside;
            ++frames;
        }
        {
            ofkit::GlTurn turn;
            frame.clear();
        }
        ofAppGLFWWindow::clearCurrent();
    });

    ofFbo pass;
    pass.allocate(128, 128, GL_RGBA);
    int passes = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (frames < 30 && std::chrono::steady_clock::now() < deadline) {
        ofkit::GlTurn tick;
        for (const auto& picture : pictures) {
            enter();
            pass.begin();
            picture->draw(0, 0, 128, 128);
            pass.end();
            --inside;
            ++passes;
            ofkit::GlTurn::yield();
        }
    }
    done = true;
    window.join();
    mallopt(M_PERTURB, 0);
    glTestWindow();
    second.reset();

    EXPECT_GE(frames.load(), 30) << "the window's thread did not get its turns";
    EXPECT_GT(passes, frames.load()) << "the drawing thread did not keep drawing";
    EXPECT_EQ(overlaps.load(), 0);
}

// The holder's next yield() hands the turn to a window asking for it first, ahead of a thread that
// waited longer; the holder has it again after both.
TEST_F(SharedContextTest, AWindowsTurnGoesAheadOfTheThreadsWaiting) {
    std::mutex mutex;
    std::vector<std::string> order;
    const auto took = [&](const char* who) {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back(who);
    };
    std::atomic<int> asking{0};
    // Until the thread has asked (it waits on the turn's lock right after saying so).
    const auto queued = [&](int count) {
        while (asking < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    std::thread engine, window;
    {
        ofkit::GlTurn held;
        engine = std::thread([&] {
            ++asking;
            ofkit::GlTurn turn;
            took("engine");
        });
        queued(1);
        window = std::thread([&] {
            ++asking;
            ofkit::GlTurn turn{ofkit::GlTurn::First{}};
            took("window");
        });
        queued(2);
        ofkit::GlTurn::yield();
        took("holder");
    }
    engine.join();
    window.join();
    EXPECT_EQ(order, (std::vector<std::string>{"window", "engine", "holder"}));
}

// A read-back waits for the GPU with the turn handed over: another thread waiting for the turn has
// it while the holder waits, not only once the holder lets go (a draw that keeps the rasterizer
// for seconds would keep every window from its frames).
TEST_F(SharedContextTest, AReadBackWaitsForTheGpuWithTheTurnHandedOver) {
    ofFbo picture;
    picture.allocate(64, 64, GL_RGBA);
    std::atomic<bool> asked{false}, got{false};
    std::thread waiter;
    bool gotWhileHeld = false;
    ofPixels pixels;
    {
        ofkit::GlTurn held;
        waiter = std::thread([&] {
            asked = true;
            ofkit::GlTurn turn;
            got = true;
        });
        while (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Reads until the other thread has had the turn, for three seconds at most.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!got && std::chrono::steady_clock::now() < deadline) {
            picture.begin();
            ofClear(255, 0, 0, 255);
            picture.end();
            EXPECT_TRUE(picture.readToPixels(pixels));
        }
        gotWhileHeld = got;
    }
    waiter.join();
    EXPECT_TRUE(gotWhileHeld) << "the other thread had the turn only after the holder let it go";
    EXPECT_EQ(pixels.getColor(10, 10), ofColor(255, 0, 0));
}

}  // namespace
