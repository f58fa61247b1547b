// A second window made to share with the test window: its context, current on another thread,
// reads and draws a texture made in the first.
#include <gtest/gtest.h>

#include <thread>

#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofTexture.h"
#include "tests/support/GlTestContext.h"

namespace {

using veloran::test::GlTest;
using veloran::test::glTestWindow;

class SharedContextTest : public GlTest {};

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

    ofGLFWWindowSettings settings;
    settings.setSize(64, 64);
    settings.visible = false;
    settings.shareContextWith = glTestWindow();
    auto second = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(settings));
    ASSERT_TRUE(second);
    ofAppGLFWWindow::clearCurrent();  // ofCreateWindow left the new context current here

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

}  // namespace
