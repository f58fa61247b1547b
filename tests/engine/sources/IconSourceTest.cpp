// The icon source: the picture over transparency, restored and out-of-range indices, an empty
// catalogue, the fill texture through the mask program, its JSON form, and its optional effects.
#include "engine/persistence/IconLibrary.h"
#include "engine/shaders/effects/TextureLibrary.h"
#include "engine/sources/IconSource.h"
#include "platform/kit/ofImage.h"
#include "tests/engine/sources/SourceTestSupport.h"

namespace {

using namespace sourcetest;

// Draws icons and judges them by the alpha and colour of the pixels read back. Tests change the
// icon settings, have the picture refreshed or rendered, and then use coverage() to count clear
// and opaque pixels, or opaquePixel() to find a point inside the icon to compare before and after
// a change. The icon library is shared by the whole program, so the test that empties it puts the
// icons back.
class IconSourceTest : public SourceTest {
protected:
    // The given name has no effect on name(), which stays "Icon". The id is fixed too, so a test
    // holds one such source at a time.
    std::shared_ptr<IconSource> addIcon(const nlohmann::json& settings = nlohmann::json(0)) {
        auto source = std::dynamic_pointer_cast<IconSource>(sources().makeIconSource("ignored", "icon", settings, {}));
        sources().addVideoSource(source, source->id(), nlohmann::json(0));
        return source;
    }
    // Counts of fully transparent and of opaque pixels.
    static std::pair<int, int> coverage(const ofPixels& pixels) {
        int clear = 0;
        int opaque = 0;
        for (int y = 0; y < static_cast<int>(pixels.getHeight()); ++y)
            for (int x = 0; x < static_cast<int>(pixels.getWidth()); ++x) {
                const int alpha = rgba(pixels, x, y)[3];
                // A comparison adds 1 or 0. Half-transparent pixels, such as smoothed edges, count
                // in neither total, so the two need not add up to the whole frame.
                clear += alpha == 0;
                opaque += alpha == 255;
            }
        return {clear, opaque};
    }
    // An opaque pixel of the output, as x, y.
    static std::pair<int, int> opaquePixel(const ofPixels& pixels) {
        // Scans row by row from the top and stops at the first hit. With no opaque pixel it gives
        // -1, -1, which callers must rule out before they use the point.
        for (int y = 0; y < static_cast<int>(pixels.getHeight()); ++y)
            for (int x = 0; x < static_cast<int>(pixels.getWidth()); ++x)
                if (rgba(pixels, x, y)[3] == 255) return {x, y};
        return {-1, -1};
    }
};

TEST_F(IconSourceTest, ShowsTheIconOverTransparencyAndIsNamedIcon) {
    ASSERT_GT(IconLibrary::getInstance()->icons.size(), 5u);
    auto source = addIcon();
    EXPECT_EQ(source->name(), "Icon");
    // An icon has no generator, so here settings() is the source's own object, unlike in a
    // generator source.
    EXPECT_EQ(source->settings(), source->sourceSettings());
    std::vector<std::string> names;
    for (const auto& p : source->iconSettings->parameters) names.push_back(p->name);
    EXPECT_EQ(names, (std::vector<std::string>{"icon", "texture", "Enable Texture"}));
    // With no saved settings the index is 0, the first icon in the library.
    EXPECT_EQ(source->imageTexture->icon, IconLibrary::getInstance()->icons.front());
    const auto [clear, opaque] = coverage(pixelsOf(source));
    EXPECT_GT(clear, 0);
    EXPECT_GT(opaque, 0);
    EXPECT_EQ(static_cast<int>(source->outputFbo->getWidth()), Width);
}

// Index 5 is set and saved without a refresh, so the JSON carries the setting and not the picture
// on show. Loading must then pick icon 5 by itself, and saving again must give the same JSON.
TEST_F(IconSourceTest, RestoredIndexShowsThatIconAndJsonRoundTrips) {
    auto first = addIcon();
    first->iconSettings->icon->setValue(5.0f);
    first->x = 3.0f;
    const nlohmann::json saved = first->serialize();
    EXPECT_EQ(keysOf(saved), (std::vector<std::string>{"id", "settings", "sourceName", "videoSourceType", "x", "y"}));
    EXPECT_EQ(saved["videoSourceType"], 3);
    reset();
    ASSERT_TRUE(sources().loadVideoSource(saved));
    auto loaded = std::dynamic_pointer_cast<IconSource>(sources().videoSourceForId("icon"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->imageTexture->icon, IconLibrary::getInstance()->icons[5]);
    EXPECT_FLOAT_EQ(loaded->x, 3.0f);
    EXPECT_EQ(loaded->serialize(), saved);

    IconSource bare("bare", "Icon");
    // An entry that holds only an id is refused with an exception; the missing values are not
    // filled in with defaults.
    EXPECT_THROW(bare.deserialize(nlohmann::json{{"id", "bare"}}), nlohmann::json::type_error);
}

// An icon index past the end clears the icon, leaving no opaque pixel. A texture index past the
// end clears only the texture, and the icon is still drawn.
TEST_F(IconSourceTest, IndicesOutsideTheListsAreNotRead) {
    auto source = addIcon();
    source->iconSettings->icon->setValue(1000.0f);
    source->refreshIcon();
    EXPECT_FALSE(source->imageTexture->icon);
    EXPECT_EQ(coverage(pixelsOf(source)).second, 0);

    source->iconSettings->icon->setValue(0.0f);
    source->iconSettings->enableTexture->setValue(1.0f);
    source->iconSettings->texture->setValue(999.0f);
    // One name makes 0 the only valid texture index, so 999 is out of range whatever textures are
    // installed.
    source->iconSettings->textureNames = {"only"};
    source->refreshIcon();
    EXPECT_FALSE(source->imageTexture->texture);
    EXPECT_GT(coverage(pixelsOf(source)).second, 0);  // the plain icon
}

TEST_F(IconSourceTest, AnEmptyCatalogueGivesATransparentFrame) {
    auto& icons = IconLibrary::getInstance()->icons;
    std::vector<std::shared_ptr<Icon>> kept;
    // The swap empties the shared library and keeps its icons aside. They go back before the
    // checks, so a failed check cannot leave later tests without icons.
    kept.swap(icons);
    auto source = addIcon();
    source->update();
    const auto [clear, opaque] = coverage(pixelsOf(source));
    icons.swap(kept);
    EXPECT_EQ(clear, Width * Height);
    EXPECT_EQ(opaque, 0);
}

TEST_F(IconSourceTest, TheTextureFillsTheIconThroughTheMaskProgram) {
    ofPixels green;
    green.allocate(16, 16, OF_PIXELS_RGBA);
    green.setColor(ofColor(0, 255, 0, 255));
    const std::string path = scratchPath("green.png");
    ASSERT_TRUE(ofSaveImage(green, path));
    auto texture = std::make_shared<Texture>("green", path);
    ASSERT_TRUE(texture->fbo.isAllocated());

    auto source = addIcon();
    const ofPixels plain = pixelsOf(source);
    // The point is taken from the plain icon, then read again after filling, so the same spot is
    // known to lie inside the shape.
    const auto [x, y] = opaquePixel(plain);
    ASSERT_GE(x, 0);
    source->imageTexture->setTexture(texture);
    // The texture is set directly on the picture and rendered at once, without going through the
    // texture index. The limits of 64 and 192 allow for blending while still requiring clear
    // green.
    source->renderFrame();
    const auto filled = rgba(pixelsOf(source), x, y);
    EXPECT_LT(filled[0], 64);
    EXPECT_GT(filled[1], 192);
    EXPECT_LT(filled[2], 64);
    EXPECT_GT(filled[3], 192);
}

TEST_F(IconSourceTest, OptionalEffectsActOnTheCleanPictureEveryTick) {
    auto source = addIcon();
    const ofPixels clean = pixelsOf(source);
    const auto [x, y] = opaquePixel(clean);
    ASSERT_GE(x, 0);
    const int brightness = rgba(clean, x, y)[0];
    // A bright start keeps the possible results well apart: from 200, one halving gives 100 and
    // three give 25, far beyond the tolerance of 3.
    ASSERT_GT(brightness, 200);

    auto halve = std::make_shared<RecordingEffect>(1, nullptr, std::array<int, 3>{128, 128, 128});
    halve->optionalEnabled = true;
    source->optionalShaders.push_back(halve);
    // Three ticks must still give half the brightness. If the effect worked on its own last
    // output, 255 would fall to about 32 instead of about 127.
    for (int tick = 0; tick < 3; ++tick) sources().update();
    EXPECT_NEAR(rgba(pixelsOf(source), x, y)[0], brightness / 2, 3);
}

}  // namespace
