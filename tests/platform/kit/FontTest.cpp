// TrueType text: drawing UTF-8 strings and measuring them.
#include <gtest/gtest.h>

#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofTrueTypeFont.h"
#include "tests/support/GlTestContext.h"

namespace {

using veloran::test::GlTest;

// The path is absolute, so the tests that load this font need it installed at exactly this place.
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(FontTest, BoundingBoxGrowsWithTheTextAndSitsOnTheBaseline) {
    ofTrueTypeFont font;
    ASSERT_TRUE(font.load(kFont, 16, true, true, true, 0.f));
    EXPECT_TRUE(font.isLoaded());
    EXPECT_EQ(font.getSize(), 16);
    const float shortWidth = font.stringWidth("Hi");
    EXPECT_GT(shortWidth, 0.f);
    EXPECT_LT(shortWidth, font.stringWidth("Hi there"));
    EXPECT_LT(font.stringWidth("Hi there"), font.stringWidth("Hi there, friend"));

    const ofRectangle box = font.getStringBoundingBox("Hello", 10, 40);
    EXPECT_NEAR(box.x, 10.f, 3.f);
    EXPECT_LT(box.y, 40.f);                          // capitals rise above the baseline
    EXPECT_NEAR(box.y + box.height, 40.f, 1.f);       // nothing in "Hello" hangs below it
    EXPECT_GT(font.stringHeight("Hg"), font.stringHeight("Ho"));  // the descender of g
    EXPECT_GT(font.stringHeight("one\ntwo"), font.getLineHeight());
    EXPECT_GT(font.stringWidth("\xC3\xA9t\xC3\xA9"), font.stringWidth("t"));  // "été"
    EXPECT_EQ(font.getStringBoundingBox("", 5, 6), ofRectangle(5, 6, 0, 0));

    const float normal = font.stringWidth("Hi there");
    font.setLetterSpacing(2.f);
    // Spacing 2 must widen the text by more than half; the loose factor leaves the exact advance
    // open.
    EXPECT_GT(font.stringWidth("Hi there"), 1.5f * normal);
}

TEST(FontTest, MissingFontDoesNotLoad) {
    ofTrueTypeFont font;
    EXPECT_FALSE(font.load("/nonexistent/font.ttf", 12));
    EXPECT_FALSE(font.isLoaded());
    // After a failed load the object can still be measured, and text then has no width.
    EXPECT_EQ(font.stringWidth("abc"), 0.f);
}

class FontDrawTest : public GlTest {};

TEST_F(FontDrawTest, DrawnTextInksInsideItsBoundingBox) {
    ofTrueTypeFont font;
    ASSERT_TRUE(font.load(kFont, 14));
    ofFbo fbo;
    fbo.allocate(64, 64, GL_RGBA);
    fbo.begin();
    ofClear(0, 0, 0, 0);
    ofSetColor(255, 255, 0);
    font.drawString("Hey", 4, 30);
    fbo.end();
    const ofPixels p = read(fbo);
    const ofRectangle box = font.getStringBoundingBox("Hey", 4, 30);
    int inked = 0, outside = 0;
    for (size_t y = 0; y < 64; ++y)
        for (size_t x = 0; x < 64; ++x) {
            const ofColor c = p.getColor(x, y);
            // Zero alpha is what the clear left. Yellow has no blue, so an inked pixel keeps blue
            // at 0 even where an edge is only partly covered.
            if (c.a == 0) continue;
            ++inked;
            EXPECT_EQ(c.b, 0);
            // One pixel of slack on each side allows for soft edges: with a left edge of 4, column
            // 3 still passes and column 2 counts as outside. Adding 1 to x and y, rather than
            // subtracting, keeps the unsigned values from wrapping at 0.
            if (x + 1 < box.getLeft() || x > box.getRight() + 1 || y + 1 < box.getTop() || y > box.getBottom() + 1)
                ++outside;
        }
    // Without a minimum of ink, the check below would also pass on an empty picture.
    EXPECT_GT(inked, 40);
    EXPECT_EQ(outside, 0);
}

}  // namespace
