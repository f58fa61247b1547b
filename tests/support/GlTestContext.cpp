/*
 * Keeps one hidden window for the whole process and wraps each test around its context: set-up
 * makes it current, and tear-down puts both the kit's recorded state and OpenGL's own back to a
 * common start.
 */
#include "tests/support/GlTestContext.h"

#include "platform/kit/ofGLRenderer.h"
#include "platform/kit/ofGraphics.h"

namespace veloran::test {

std::shared_ptr<ofAppGLFWWindow> glTestWindow() {
    // Made once, even when that fails: a null window is remembered and not tried again.
    static std::shared_ptr<ofAppGLFWWindow> window = [] {
        ofGLFWWindowSettings settings;
        settings.setSize(64, 64);
        settings.setGLVersion(3, 2);
        settings.visible = false;
        return std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(settings));
    }();
    if (window) window->makeCurrent();
    return window;
}

void GlTest::SetUp() {
    if (!glTestWindow()) GTEST_FAIL() << "no OpenGL window could be made: run GL tests under xvfb-run -a";
}

void GlTest::TearDown() {
    if (!glTestWindow()) return;
    ofkit::RenderState& s = ofkit::state();
    // Flushed before the resets, so whatever it sends still meets the matrix and program the test
    // left.
    s.flush();
    s.targets.clear();
    s.matrixStack.clear();
    s.modelView = glm::mat4(1.f);
    s.activeProgram = 0;
    s.activeMvpLocation = -1;
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, 64, 64);
    ofSetColor(255);
    ofSetLineWidth(1.f);
    ofSetCircleResolution(20);
    ofEnableAlphaBlending();
}

ofPixels GlTest::read(const ofFbo& fbo) {
    ofPixels pixels;
    fbo.readToPixels(pixels);
    return pixels;
}

}  // namespace veloran::test
