// Drawing into frame buffers: orientation, clearing, nesting, shapes, thick lines, the matrix
// stack, textures and their wrap modes, meshes and polylines; the window's viewport after a pass.
#include <gtest/gtest.h>

#include "platform/kit/ofGLRenderer.h"  // GLEW before GLFW

#include <GLFW/glfw3.h>

#include <array>
#include <chrono>

#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofLog.h"
#include "platform/kit/ofMesh.h"
#include "platform/kit/ofPolyline.h"
#include "platform/kit/ofTexture.h"
#include "tests/support/GlTestContext.h"

namespace {

using veloran::test::GlTest;
using veloran::test::glTestWindow;

// The fixture is built anew for each test, so each one starts with its own 64 x 64 buffer, while
// global drawing state has to be put back by the test that changes it.
class GraphicsTest : public GlTest {
protected:
    void SetUp() override {
        // The base set-up runs before the allocation, because creating a frame buffer needs a
        // current GL context.
        GlTest::SetUp();
        fbo.allocate(64, 64, GL_RGBA);
    }
    // Draws into `fbo` over opaque black.
    template <typename Draw>
    ofPixels render(Draw&& draw) {
        // The order matters: clear inside the pass, draw, end the pass, then read. The opaque
        // clear gives the probes a known black wherever nothing was drawn, also when a test
        // renders twice.
        fbo.begin();
        ofClear(0, 0, 0, 255);
        draw();
        fbo.end();
        return read(fbo);
    }
    // Looks at red alone and splits at the middle of the range, so it suits white or red shapes on
    // black; a soft edge pixel counts as lit once it is more than about half covered.
    static bool lit(const ofPixels& p, int x, int y) { return p.getColor(size_t(x), size_t(y)).r > 127; }

    ofFbo fbo;
};

// A solid colour texture, or one whose quadrants are red (top-left), green (top-right),
// blue (bottom-left) and white (bottom-right), one texel each.
ofTexture quadrantTexture() {
    ofPixels p;
    p.allocate(2, 2, OF_PIXELS_RGBA);
    p.setColor(0, 0, ofColor(255, 0, 0));
    p.setColor(1, 0, ofColor(0, 255, 0));
    p.setColor(0, 1, ofColor(0, 0, 255));
    p.setColor(1, 1, ofColor(255, 255, 255));
    ofTexture t;
    t.loadData(p);
    // Nearest filtering turns each texel into a flat block when enlarged, 32 x 32 pixels on a 64 x
    // 64 quad, so the tests can compare colours exactly. Linear filtering would mix neighbouring
    // texels.
    t.setTextureMinMagFilter(GL_NEAREST, GL_NEAREST);
    return t;
}

TEST_F(GraphicsTest, RectangleAtTheOriginReadsBackInTheFirstRows) {
    ofPixels p = render([] {
        ofSetColor(255, 0, 0);
        ofDrawRectangle(0, 0, 16, 8);
    });
    // The rectangle covers columns 0 to 15 and rows 0 to 7, so the probes take its first and last
    // pixel and the first ones beyond each edge. A vertically flipped read would find the red in
    // rows 56 to 63 instead.
    EXPECT_EQ(p.getColor(0, 0), ofColor(255, 0, 0));
    EXPECT_EQ(p.getColor(15, 7), ofColor(255, 0, 0));
    EXPECT_EQ(p.getColor(16, 0), ofColor(0, 0, 0));
    EXPECT_EQ(p.getColor(0, 8), ofColor(0, 0, 0));
    EXPECT_EQ(p.getColor(63, 63), ofColor(0, 0, 0));
}

TEST_F(GraphicsTest, FrameBufferDrawnIntoAnotherKeepsItsOrientation) {
    render([] {
        ofSetColor(255, 0, 0);
        ofDrawRectangle(0, 0, 16, 8);
    });
    // Runs once with a plain target and once with four samples per pixel, whose samples have to be
    // resolved into single pixels before they can be read.
    for (int samples : {0, 4}) {
        SCOPED_TRACE(samples);
        ofFbo target;
        target.allocate(64, 64, GL_RGBA, samples);
        target.begin();
        ofClear(0, 0, 0, 255);
        // The red 16 x 8 corner must land on columns 8 to 23 and rows 20 to 27. Drawn upside down
        // it would start at row 20 + 56 = 76, beyond the target, and both red probes would fail.
        fbo.draw(8, 20);
        target.end();
        ofPixels p = read(target);
        EXPECT_EQ(p.getColor(8, 20), ofColor(255, 0, 0));
        EXPECT_EQ(p.getColor(23, 27), ofColor(255, 0, 0));
        EXPECT_EQ(p.getColor(8, 28), ofColor(0, 0, 0));
        EXPECT_EQ(p.getColor(7, 20), ofColor(0, 0, 0));
    }
}

TEST_F(GraphicsTest, ClearSetsEveryChannelOnTheByteScale) {
    // The last case has colour under a low alpha: a clear has to store the four values as given,
    // neither blended with the old content nor multiplied by alpha.
    const ofColor cases[] = {{255, 0, 0, 255}, {0, 128, 255, 255}, {0, 0, 0, 0}, {10, 20, 30, 40}};
    for (const ofColor& c : cases) {
        fbo.begin();
        ofClear(c.r, c.g, c.b, c.a);
        fbo.end();
        ofPixels p = read(fbo);
        EXPECT_EQ(p.getColor(0, 0), c);
        EXPECT_EQ(p.getColor(63, 63), c);
    }
    fbo.begin();
    ofClear(200.f, 100.f);  // grey and alpha
    fbo.end();
    EXPECT_EQ(read(fbo).getColor(5, 5), ofColor(200, 200, 200, 100));
}

TEST_F(GraphicsTest, NestedFrameBuffersRestoreTargetViewportAndMatrix) {
    ofFbo small;
    small.allocate(16, 16, GL_RGBA);
    ofPixels p = render([&] {
        // This translation is still active when the inner pass begins. If it reached `small`, the
        // 4 x 4 square would start at x 32, outside that 16 pixel wide buffer.
        ofTranslate(32, 0);
        small.begin();
        ofClear(0, 255, 0, 255);
        ofSetColor(255, 0, 0);
        ofDrawRectangle(0, 0, 4, 4);  // identity inside: the corner of `small`
        small.end();
        ofSetColor(0, 0, 255);
        ofDrawRectangle(0, 40, 8, 8);  // still translated, full-size viewport
    });
    // With the translation restored, the blue square covers columns 32 to 39 and rows 40 to 47.
    // Had it been lost, the square would show at (1, 41), which the next probe rules out.
    EXPECT_EQ(p.getColor(33, 41), ofColor(0, 0, 255));
    EXPECT_EQ(p.getColor(1, 41), ofColor(0, 0, 0));
    EXPECT_EQ(p.getColor(40, 0), ofColor(0, 0, 0));  // nothing of `small` leaked in
    ofPixels inner = read(small);
    EXPECT_EQ(inner.getColor(0, 0), ofColor(255, 0, 0));
    EXPECT_EQ(inner.getColor(15, 15), ofColor(0, 255, 0));
}

// A pass's end gives the window its whole framebuffer as the viewport, at the size the window has
// now: the one it was made with, then the one a resize gave it.
TEST_F(GraphicsTest, APassEndsOnTheWindowsWholeFramebufferAlsoAfterAResize) {
    ofGLFWWindowSettings settings;
    settings.setSize(48, 40);
    settings.visible = false;
    auto window = std::dynamic_pointer_cast<ofAppGLFWWindow>(ofCreateWindow(settings));
    // The cast yields null if the window is of another kind, and the lines below need its GLFW
    // handle.
    ASSERT_TRUE(window);
    const auto viewportAfterAPass = [&] {
        // Frame buffer objects are not shared between contexts and the viewport belongs to the
        // current one, so the window's context is made current before the pass is created and the
        // viewport is read.
        window->makeCurrent();
        ofFbo pass;
        pass.allocate(8, 8, GL_RGBA);
        pass.begin();
        pass.end();
        std::array<GLint, 4> viewport{};
        glGetIntegerv(GL_VIEWPORT, viewport.data());
        return viewport;
    };
    EXPECT_EQ(viewportAfterAPass(), (std::array<GLint, 4>{0, 0, 48, 40}));
    // This only asks for the new size; on some platforms it takes effect later, hence the loop
    // below.
    glfwSetWindowSize(window->getGLFWWindow(), 72, 56);
    // The display server tells of the new size among the window's events.
    std::array<GLint, 4> resized{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The viewport is set when a pass ends, so each turn runs a new pass and then waits up to 10
    // ms for events. The last viewport read stays in `resized`; if the size never arrives, the
    // loop gives up after ten seconds and the comparison below reports what was there.
    while ((resized = viewportAfterAPass()) != std::array<GLint, 4>{0, 0, 72, 56} &&
           std::chrono::steady_clock::now() < deadline)
        glfwWaitEventsTimeout(0.01);
    EXPECT_EQ(resized, (std::array<GLint, 4>{0, 0, 72, 56}));
    window.reset();
    glTestWindow();
}

TEST_F(GraphicsTest, ThickLinesAreAsWideAsTheLineWidth) {
    ofPixels p = render([] {
        ofSetColor(255);
        ofSetLineWidth(6);
        // Width 6 around y 20 spans y 17 to 23. The probes stay a pixel inside that band and a
        // pixel or more outside it, so they don't depend on how the edges are rasterized.
        ofDrawLine(8, 20, 56, 20);
        ofSetLineWidth(1);
        // Pixel centres lie at half coordinates: a line of width 1 at y 40.5 covers y 40 to 41,
        // which is exactly row 40. At a whole coordinate it would straddle two rows.
        ofDrawLine(8.5f, 40.5f, 56.5f, 40.5f);
    });
    for (int y = 18; y <= 21; ++y) EXPECT_TRUE(lit(p, 32, y)) << y;
    EXPECT_FALSE(lit(p, 32, 15));
    EXPECT_FALSE(lit(p, 32, 24));
    // The line starts at x 8. Even an end cap of half the width, 3 pixels, would stop at x 5 and
    // leave column 4 dark.
    EXPECT_FALSE(lit(p, 4, 20));
    EXPECT_TRUE(lit(p, 32, 40));
    EXPECT_FALSE(lit(p, 32, 38));
    EXPECT_FALSE(lit(p, 32, 42));
}

TEST_F(GraphicsTest, PolylineCornersAreJoined) {
    ofPixels p = render([] {
        ofSetColor(255);
        ofSetLineWidth(8);
        ofPolyline line;
        line.addVertex(10, 10);
        line.addVertex(50, 10);
        line.addVertex(50, 50);
        line.draw();
    });
    EXPECT_TRUE(lit(p, 30, 10));
    EXPECT_TRUE(lit(p, 50, 30));
    // With half width 4, the horizontal piece ends at x 50 and the vertical one starts at y 10, so
    // neither covers this pixel. Its centre (53.5, 7.5) is about 4.3 from the corner, beyond a
    // round join, and also beyond a bevel from (50, 6) to (54, 10).
    EXPECT_TRUE(lit(p, 53, 7));  // the outer corner is filled by the mitre
    EXPECT_FALSE(lit(p, 30, 30));
}

TEST_F(GraphicsTest, CirclesAndTrianglesFillTheirArea) {
    ofPixels p = render([] {
        ofSetColor(255);
        ofSetCircleResolution(40);
        ofDrawCircle(20, 20, 10);
        ofDrawTriangle(40, 60, 60, 60, 50, 40);
    });
    EXPECT_TRUE(lit(p, 20, 20));
    // The centre of this pixel is about 8.5 from the circle's centre, well within radius 10, so
    // the flat sides of the 40-sided outline can't affect it.
    EXPECT_TRUE(lit(p, 28, 20));
    EXPECT_FALSE(lit(p, 32, 20));
    // Here the distance is about 8.5 times the square root of 2, or 12.
    EXPECT_FALSE(lit(p, 28, 28));  // outside the circle, inside its box
    EXPECT_TRUE(lit(p, 50, 55));
    // The triangle's tip is at (50, 40) and it is only about 2.5 wide at this height, so a pixel 8
    // to the left is dark though it lies in the bounding box.
    EXPECT_FALSE(lit(p, 42, 42));
}

TEST_F(GraphicsTest, MatrixStackTranslatesRotatesAndPops) {
    ofPixels p = render([] {
        ofSetColor(255);
        ofPushMatrix();
        ofTranslate(10, 20);
        // The call made last acts on the points first. The turn takes (x, y) to (-y, x), giving x
        // -5 to 0 and y 0 to 10, and the translation then shifts that by (10, 20). Swapping the
        // two calls would move the rectangle off the target.
        ofRotateDeg(90);
        ofDrawRectangle(0, 0, 10, 5);  // turns to x 5..10, y 20..30
        ofPopMatrix();
        // Under the old matrix this square would land at negative x and not be seen at all.
        ofDrawRectangle(60, 60, 4, 4);  // after the pop: untransformed
    });
    EXPECT_TRUE(lit(p, 7, 25));
    EXPECT_FALSE(lit(p, 12, 25));
    EXPECT_FALSE(lit(p, 7, 18));
    EXPECT_TRUE(lit(p, 61, 61));
}

TEST_F(GraphicsTest, AlphaBlendingMixesWithWhatIsThere) {
    ofPixels p = render([] {
        ofSetColor(255, 255, 255, 128);
        ofDrawRectangle(0, 0, 32, 64);
        // Without blending the colour is stored as given, so alpha stays 128. Blended over the
        // opaque background, it would come out near 191.
        ofDisableAlphaBlending();
        ofDrawRectangle(32, 0, 32, 64);
        // Blending is switched back on so that later drawing does not inherit the change.
        ofEnableAlphaBlending();
    });
    EXPECT_NEAR(p.getColor(10, 10).r, 128, 2);
    EXPECT_EQ(p.getColor(40, 10), ofColor(255, 255, 255, 128));
}

// Untextured shapes and textured quads blend their colour (times the texel for a texture) over what
// the target holds, with source alpha and one minus source alpha on all four channels; an untextured
// shape never reads a texture, whatever is bound.
TEST_F(GraphicsTest, DrawsBlendTheirColourOrTintedTexelOverTheTarget) {
    struct Case {
        // A lone -1 leaves the other three entries zero; only the first entry is tested to tell
        // the two kinds of case apart.
        std::array<int, 4> background, color, texel;  // texel {-1}: untextured
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {255, 255, 255, 255}, {-1}},     {{0, 0, 0, 0}, {0, 0, 0, 255}, {-1}},
        {{0, 0, 0, 0}, {200, 100, 50, 128}, {-1}},      {{20, 40, 60, 255}, {200, 100, 50, 128}, {-1}},
        {{20, 40, 60, 255}, {255, 255, 255, 0}, {-1}},  {{0, 0, 0, 0}, {255, 255, 255, 255}, {200, 100, 50, 128}},
        {{20, 40, 60, 255}, {255, 128, 255, 255}, {200, 100, 50, 255}},
        {{20, 40, 60, 255}, {255, 255, 255, 128}, {200, 100, 50, 128}},
    };
    ofPixels bound;
    bound.allocate(1, 1, OF_PIXELS_RGBA);
    // No untextured case expects this colour, so an untextured shape that sampled the bound
    // texture would miss its expected values.
    bound.setColor(0, 0, ofColor(9, 99, 199, 255));
    ofTexture stray;
    stray.loadData(bound);
    for (const Case& c : cases) {
        ofPixels texel;
        texel.allocate(1, 1, OF_PIXELS_RGBA);
        ofTexture texture;
        if (c.texel[0] >= 0) {
            texel.setColor(0, 0, ofColor(c.texel[0], c.texel[1], c.texel[2], c.texel[3]));
            texture.loadData(texel);
        }
        fbo.begin();
        ofClear(c.background[0], c.background[1], c.background[2], c.background[3]);
        glActiveTexture(GL_TEXTURE0);
        // Bound after the clear and right before the draw, so that an untextured shape meets a
        // foreign texture on unit 0.
        glBindTexture(GL_TEXTURE_2D, stray.getId());
        ofSetColor(c.color[0], c.color[1], c.color[2], c.color[3]);
        if (texture.isAllocated()) {
            texture.draw(0, 0, 64, 64);
        } else {
            ofDrawRectangle(0, 0, 64, 64);
        }
        // The tint is reset because the drawing colour outlasts the pass and would colour later
        // draws.
        ofSetColor(255);
        fbo.end();
        const ofColor got = read(fbo).getColor(32, 32);
        // The source is the drawing colour on a 0 to 1 scale, multiplied channel by channel with
        // the texel when there is one.
        std::array<double, 4> source{};
        for (size_t i = 0; i < 4; ++i)
            source[i] = c.color[i] / 255.0 * (c.texel[0] >= 0 ? c.texel[i] / 255.0 : 1.0);
        const int channels[4] = {got.r, got.g, got.b, got.a};
        // Worked for red in the fourth case: 200 * 128/255 + 20 * 127/255 is about 110. Alpha goes
        // through the same formula and is thus weighted by itself: 128 over a fully transparent
        // target gives about 64, not 128.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(channels[i], 255.0 * source[i] * source[3] + c.background[i] * (1.0 - source[3]), 1.0)
                << "channel " << i << " of colour " << c.color[0] << "," << c.color[1] << "," << c.color[2] << ","
                << c.color[3] << (c.texel[0] >= 0 ? " on a texel" : " untextured");
    }
}

TEST_F(GraphicsTest, TextureDrawsUprightAndMirrorsWithNegativeScale) {
    ofTexture t = quadrantTexture();
    ofPixels p = render([&] { t.draw(0, 0, 64, 64); });
    EXPECT_EQ(p.getColor(10, 10), ofColor(255, 0, 0));
    EXPECT_EQ(p.getColor(50, 10), ofColor(0, 255, 0));
    EXPECT_EQ(p.getColor(10, 50), ofColor(0, 0, 255));
    EXPECT_EQ(p.getColor(50, 50), ofColor(255, 255, 255));

    p = render([&] {
        ofPushMatrix();
        // Together the two calls take x to 64 - x: the scale alone would put the quad left of the
        // target, and the translation brings it back. Mirroring also reverses the winding, so the
        // quad would vanish if back faces were culled.
        ofScale(-1, 1, 1);
        ofTranslate(-64, 0, 0);
        t.draw(0, 0, 64, 64);
        ofPopMatrix();
    });
    EXPECT_EQ(p.getColor(10, 10), ofColor(0, 255, 0));
    EXPECT_EQ(p.getColor(50, 10), ofColor(255, 0, 0));
}

TEST_F(GraphicsTest, DrawSubsectionTakesPixelsFromTheTopLeft) {
    ofTexture t = quadrantTexture();
    // The bottom-right texel stretched over the whole target.
    ofPixels p = render([&] { t.drawSubsection(0, 0, 64, 64, 1, 1, 1, 1); });
    // Opposite corners are both white only if the source rectangle holds the single texel (1, 1);
    // a larger one would bring in another colour.
    EXPECT_EQ(p.getColor(5, 5), ofColor(255, 255, 255));
    EXPECT_EQ(p.getColor(60, 60), ofColor(255, 255, 255));
    // The top row only, without a source size: as many texels as target pixels.
    p = render([&] { t.drawSubsection(0, 0, 2, 1, 0, 0); });
    // One texel falls on one pixel here. Taking the rows from the bottom would give blue and white
    // instead.
    EXPECT_EQ(p.getColor(0, 0), ofColor(255, 0, 0));
    EXPECT_EQ(p.getColor(1, 0), ofColor(0, 255, 0));
}

TEST_F(GraphicsTest, WrapModesDecideWhatLiesBeyondTheTexture) {
    struct Case {
        GLint wrap;
        // Repeat keeps the fraction, 0.27 red and 0.77 green. Mirroring folds back from 2, giving
        // 0.73 green and 0.23 red. Clamping stays on the last texel, green for both.
        ofColor atQuarterPast, atThreeQuartersPast;  // u = 1.27 and 1.77 on the top row
    };
    const Case cases[] = {
        {GL_REPEAT, {255, 0, 0}, {0, 255, 0}},
        {GL_CLAMP_TO_EDGE, {0, 255, 0}, {0, 255, 0}},
        {GL_MIRRORED_REPEAT, {0, 255, 0}, {255, 0, 0}},
    };
    ofTexture t = quadrantTexture();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wrap);
        t.setTextureWrap(c.wrap, c.wrap);
        EXPECT_EQ(t.getTextureData().wrapModeHorizontal, c.wrap);
        // Asking for 4 x 4 texels of a 2 x 2 texture makes the coordinates run to 2. Row 8 has v
        // of about 0.27, inside the top texel row, so the vertical wrap plays no part in the
        // probes.
        ofPixels p = render([&] { t.drawSubsection(0, 0, 64, 64, 0, 0, 4, 4); });  // u and v 0..2
        EXPECT_EQ(p.getColor(40, 8), c.atQuarterPast);
        EXPECT_EQ(p.getColor(56, 8), c.atThreeQuartersPast);
    }
}

TEST_F(GraphicsTest, TextureCopiesShareThePictureAndOutliveTheFrameBuffer) {
    render([] {
        ofSetColor(0, 0, 255);
        ofDrawRectangle(0, 0, 64, 64);
    });
    // The copy shares the GL texture, as the equal ids show, and keeps it alive when the frame
    // buffer lets go of its own reference.
    ofTexture copy = fbo.getTexture();
    EXPECT_EQ(copy.getId(), fbo.getTexture().getId());
    fbo.clear();
    EXPECT_FALSE(fbo.isAllocated());
    ASSERT_TRUE(copy.isAllocated());
    ofPixels p;
    ASSERT_TRUE(copy.readToPixels(p));
    EXPECT_EQ(p.getColor(3, 3), ofColor(0, 0, 255));
}

// A side beyond the renderer's GL_MAX_TEXTURE_SIZE is refused before GL sees it: logged, false,
// and the texture (or frame buffer) stays unallocated. An error left over by an earlier GL call is
// not taken for the allocation's.
TEST_F(GraphicsTest, TexturesBeyondTheLargestSizeAreRefused) {
    class Keep : public ofBaseLoggerChannel {
    public:
        // Module and message are joined so that the check below can match both at once.
        void log(ofLogLevel, const std::string& module, const std::string& message) override {
            lines.push_back(module + ": " + message);
        }
        std::vector<std::string> lines;
    };
    auto keep = std::make_shared<Keep>();
    // The logger channel is global, so the previous one is kept here and put back at the end of
    // the test.
    auto previous = ofGetLoggerChannel();
    ofSetLoggerChannel(keep);
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    ASSERT_GT(largest, 0);

    ofTexture texture;
    // The texture starts out allocated, so the loop also shows that a refused allocation drops
    // what the texture held before.
    ASSERT_TRUE(texture.allocate(8, 8));
    // One past the limit in width alone, in height alone, and far past it in both.
    const std::pair<int, int> refused[] = {{largest + 1, 1}, {1, largest + 1}, {largest * 2, largest * 2}};
    for (const auto& [w, h] : refused) {
        EXPECT_FALSE(texture.allocate(w, h, GL_RGBA)) << w << "x" << h;
        EXPECT_FALSE(texture.isAllocated()) << w << "x" << h;
        // Had the oversized request reached GL, an error would be pending here.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << w << "x" << h;
    }
    ofFbo tooTall;
    tooTall.allocate(4, largest + 1, GL_RGBA);
    EXPECT_FALSE(tooTall.isAllocated());
    // Three refused textures and one frame buffer make four lines. The frame buffer's refusal
    // comes from its texture, so its line has the same prefix.
    EXPECT_EQ(keep->lines.size(), 4u);
    for (const auto& line : keep->lines) EXPECT_NE(line.find("ofTexture: allocate(): "), std::string::npos) << line;

    glBindTexture(GL_TEXTURE_2D, 0x7fffffff);  // not a texture name: GL_INVALID_OPERATION stays pending
    // A side of exactly the limit is allowed. One row of a single byte per texel keeps the memory
    // needed small.
    EXPECT_TRUE(texture.allocate(largest, 1, GL_R8));
    EXPECT_TRUE(texture.isAllocated());
    ofSetLoggerChannel(previous);
}

TEST_F(GraphicsTest, MeshesDrawEveryPrimitiveModeWithVertexColours) {
    ofMesh dots(OF_PRIMITIVE_TRIANGLE_FAN);
    // The corners go round the square in order, as a fan needs: its triangles are 0-1-2 and 0-2-3,
    // the same ones the indexed mesh spells out.
    for (glm::vec3 v : {glm::vec3(8, 8, 0), glm::vec3(24, 8, 0), glm::vec3(24, 24, 0), glm::vec3(8, 24, 0)}) {
        dots.addVertex(v);
        dots.addColor(ofFloatColor(1, 0, 0, 1));
    }
    ofMesh indexed(OF_PRIMITIVE_TRIANGLES);
    for (glm::vec3 v : {glm::vec3(40, 8, 0), glm::vec3(56, 8, 0), glm::vec3(56, 24, 0), glm::vec3(40, 24, 0)})
        indexed.addVertex(v);
    indexed.addTriangle(0, 1, 2);
    indexed.addTriangle(0, 2, 3);
    ofMesh lines(OF_PRIMITIVE_LINES);
    lines.addVertex({8, 40, 0});
    lines.addVertex({56, 40, 0});
    ofPixels p = render([&] {
        // The fan must ignore this colour: green multiplied with its red vertex colours would give
        // black. The other two meshes have no colours and take this one.
        ofSetColor(0, 255, 0);
        ofSetLineWidth(4);
        dots.draw();
        indexed.draw();
        lines.draw();
    });
    EXPECT_EQ(p.getColor(16, 16), ofColor(255, 0, 0));  // its own colours
    EXPECT_EQ(p.getColor(48, 16), ofColor(0, 255, 0));  // the drawing colour
    EXPECT_EQ(p.getColor(32, 40), ofColor(0, 255, 0));
    // Width 4 around y 40 reaches only to y 42.
    EXPECT_EQ(p.getColor(32, 44), ofColor(0, 0, 0));
}

TEST(PolylineTest, SmoothingWeighsNeighboursDownWithDistance) {
    // Size 4: neighbours 1, 2, 3 away weigh 0.75, 0.5, 0.25; missing ones at open ends drop out.
    ofPolyline spike;
    for (float y : {0.f, 0.f, 0.f, 8.f, 0.f, 0.f, 0.f}) spike.addVertex(0, y);
    // The weights are 1 + 2 * (0.75 + 0.5 + 0.25) = 4, and only the point itself is not zero, so 8
    // shrinks to 2.
    EXPECT_FLOAT_EQ(spike.getSmoothed(4)[3].y, 8.f / 4.f);
    ofPolyline edge;
    for (float y : {8.f, 0.f, 0.f, 0.f, 0.f}) edge.addVertex(0, y);
    // At the open end only one side counts: 1 + 0.75 + 0.5 + 0.25 = 2.5, which gives 3.2.
    EXPECT_FLOAT_EQ(edge.getSmoothed(4)[0].y, 8.f / 2.5f);
    // The spike is four points away, just out of reach for size 4.
    EXPECT_FLOAT_EQ(edge.getSmoothed(4)[4].y, 0.f);
    EXPECT_EQ(edge.getSmoothed(4).size(), 5u);
}

TEST(ColorTest, HueAngleAndHsbOnTheChannelScale) {
    EXPECT_FLOAT_EQ(ofColor(255, 0, 0).getHueAngle(), 0.f);
    EXPECT_FLOAT_EQ(ofColor(0, 255, 0).getHueAngle(), 120.f);
    EXPECT_FLOAT_EQ(ofColor(0, 0, 255).getHueAngle(), 240.f);
    ofColor c(255, 0, 0);
    // Only the hue turns; saturation and brightness stay full, so red becomes pure green.
    c.setHueAngle(120);
    EXPECT_EQ(c, ofColor(0, 255, 0));
    ofColor grey(100, 100, 100, 7);
    grey.setHueAngle(200);  // no saturation: stays grey
    EXPECT_EQ(grey, ofColor(100, 100, 100, 7));
    ofColor h;
    h.setHsb(0, 255, 255, 128);
    EXPECT_EQ(h, ofColor(255, 0, 0, 128));
    // Hue runs over 0 to 255 here, so a third of it is 120 degrees. Saturation 150 leaves the two
    // other channels at 255 - 150 = 105.
    h.setHsb(255.f / 3.f, 150, 255, 255);
    EXPECT_EQ(h.g, 255);
    EXPECT_NEAR(h.r, 105, 1);
    EXPECT_NEAR(h.b, 105, 1);
    // Half of 255 is 127.5, which is cut to 127 rather than rounded up.
    EXPECT_EQ(ofColor(ofFloatColor(1.f, 0.5f, 0.f, 1.f)), ofColor(255, 127, 0, 255));
}

}  // namespace
