#pragma once
// OpenGL in tests: one hidden 64 x 64 window with an OpenGL 3.2 core context per test process,
// made the way the engine makes its own, and made current on the thread that asks for it.
//
//   class MyGlTest : public veloran::test::GlTest {};   // every test starts with the context current
//   TEST_F(MyGlTest, Draws) { ofFbo fbo; fbo.allocate(64, 64, GL_RGBA); ... }
//
// Run GL tests under `xvfb-run -a`; without a display the fixture fails the test with that advice.
#include <gtest/gtest.h>

#include <memory>

#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofPixels.h"

namespace veloran::test {

// The test process's hidden window, created on the first call (call it from the main thread);
// null when no window can be made. Leaves its context current on the calling thread.
std::shared_ptr<ofAppGLFWWindow> glTestWindow();

// A fixture whose SetUp makes the test window's context current and whose TearDown leaves the
// kit's drawing state as a fresh test expects it (no frame buffer begun, identity matrix, white,
// line width 1, alpha blending on).
class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The frame buffer's picture as RGBA, row 0 = top.
    static ofPixels read(const ofFbo& fbo);
};

}  // namespace veloran::test
