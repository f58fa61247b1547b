// The still image source: placement modes, flips, unreadable and unsafe files, its JSON form and
// fetched documents.
#include <sys/stat.h>

#include <fstream>

#include "engine/model/Constants.h"
#include "engine/persistence/BookmarkService.h"
#include "engine/sources/ImageSource.h"
#include "platform/kit/ofImage.h"
#include "tests/engine/sources/SourceTestSupport.h"

namespace {

using namespace sourcetest;

// A red picture of the size, saved as PNG.
std::string redPicture(const std::string& name, int width, int height) {
    ofPixels pixels;
    pixels.allocate(static_cast<size_t>(width), static_cast<size_t>(height), OF_PIXELS_RGBA);
    pixels.setColor(ofColor(255, 0, 0, 255));
    const std::string path = scratchPath(name);
    // EXPECT_TRUE only records a failure, so the path is returned even when the picture could not
    // be written. The test then goes on and may fail again further down.
    EXPECT_TRUE(ofSaveImage(pixels, path));
    return path;
}

class ImageSourceTest : public SourceTest {
protected:
    // Makes the source and registers it under the fixed id image-under-test, which the round trip
    // test later uses to find the loaded copy. The result is null when the service makes nothing
    // or makes another kind of source, so callers assert on it before use. Because the id is
    // fixed, a second call within one test would reuse it.
    std::shared_ptr<ImageSource> addImage(const std::string& path) {
        auto source = std::dynamic_pointer_cast<ImageSource>(
            sources().makeImageSource("picture.png", path, "image-under-test", nlohmann::json(0), {}));
        // A null source has no id to register under, so this step is skipped and the null goes
        // back to the caller.
        if (source) sources().addVideoSource(source, source->id(), nlohmann::json(0));
        return source;
    }
    // Takes a plain int so that a test can also set a mode outside the named ones, as the
    // placement table does with 7.
    static void setMode(ImageSource& source, int mode) { source.mode->setIntValue(mode); }
};

// One row of the placement table. iw and ih are the picture's size in pixels, while x and y are
// fractions of the frame: 0.25 and 0.5 in a 1280 by 720 frame put the corner at 320, 360.
struct PlacementCase {
    const char* what;
    float iw, ih;
    PlacementMode mode;
    float scale, x, y;
    bool center;
    ofRectangle expected;
};

// Checks the arithmetic alone: the source has an empty path and the sizes are passed in. For 1000
// x 500 the two ratios are 1.28 and 1.44. Fit takes the smaller and gives 1280 x 640, fill with
// aspect takes the larger and gives 1440 x 720, running past the right edge. Both stay at the top
// left corner. Centred standard placement halves the space left: (1280 - 1000) / 2 = 140 and (720
// - 500) / 2 = 110.
TEST_F(ImageSourceTest, PlacementModesOfAPictureInA1280By720Frame) {
    ImageSource source("placement", "p", "");
    const PlacementCase cases[] = {
        {"fill", 1000, 500, PlacementFill, 1, 0, 0, false, {0, 0, 1280, 720}},
        {"fit, wide", 1000, 500, PlacementFit, 1, 0, 0, false, {0, 0, 1280, 640}},
        {"fill + aspect, wide", 1000, 500, PlacementFillAspect, 1, 0, 0, false, {0, 0, 1440, 720}},
        {"standard, centred", 1000, 500, PlacementStandard, 1, 0, 0, true, {140, 110, 1000, 500}},
        {"standard, placed", 1000, 500, PlacementStandard, 0.5f, 0.25f, 0.5f, false, {320, 360, 500, 250}},
        {"fit, tall", 500, 1000, PlacementFit, 1, 0, 0, false, {0, 0, 360, 720}},
        {"fill + aspect, tall", 500, 1000, PlacementFillAspect, 1, 0, 0, false, {0, 0, 1280, 2560}},
        {"unknown mode is standard", 1000, 500, PlacementMode(7), 1, 0, 0, true, {140, 110, 1000, 500}},
    };
    // One source serves the whole table, so each row sets all five parameters; a value left out
    // would carry over from the row before.
    for (const PlacementCase& c : cases) {
        setMode(source, c.mode);
        source.scale->setValue(c.scale);
        source.translateX->setValue(c.x);
        source.translateY->setValue(c.y);
        source.center->setBoolValue(c.center);
        const ofRectangle r = source.placement(c.iw, c.ih, 1280, 720);
        EXPECT_FLOAT_EQ(r.x, c.expected.x) << c.what;
        EXPECT_FLOAT_EQ(r.y, c.expected.y) << c.what;
        EXPECT_FLOAT_EQ(r.width, c.expected.width) << c.what;
        EXPECT_FLOAT_EQ(r.height, c.expected.height) << c.what;
    }
}

// The same picture drawn at a tenth of the size: 100 x 50 in 128 x 72.
TEST_F(ImageSourceTest, EachModeCoversTheExpectedPixels) {
    // The boxes follow from the numbers of the placement test, cut off at the frame. Fill with
    // aspect would be 144 x 72, so only 128 columns show. Placed at half size, the corner is 0.25
    // * 128 = 32 and 0.5 * 72 = 36, and 50 x 25 pixels end at 82, 61. The vertical flip turns the
    // whole frame over, not just the picture: fit covers rows 0 to 63, which become rows 8 to 71.
    auto source = addImage(redPicture("wide.png", 100, 50));
    ASSERT_TRUE(source);
    struct DrawCase {
        const char* what;
        PlacementMode mode;
        float scale, x, y;
        bool center, verticalFlip;
        // The end values are one past the last red pixel, so x1 - x0 is the width: 114 - 14 = 100
        // for the centred picture.
        std::array<int, 4> box;  // red pixels: x0, y0, x1, y1
    };
    const DrawCase cases[] = {
        {"fill", PlacementFill, 1, 0, 0, false, false, {0, 0, 128, 72}},
        {"fit", PlacementFit, 1, 0, 0, false, false, {0, 0, 128, 64}},
        {"fill + aspect", PlacementFillAspect, 1, 0, 0, false, false, {0, 0, 128, 72}},
        {"standard, centred", PlacementStandard, 1, 0, 0, true, false, {14, 11, 114, 61}},
        {"standard, placed", PlacementStandard, 0.5f, 0.25f, 0.5f, false, false, {32, 36, 82, 61}},
        {"fit, flipped upside down", PlacementFit, 1, 0, 0, false, true, {0, 8, 128, 72}},
    };
    for (const DrawCase& c : cases) {
        setMode(*source, c.mode);
        source->scale->setValue(c.scale);
        source->translateX->setValue(c.x);
        source->translateY->setValue(c.y);
        source->center->setBoolValue(c.center);
        source->verticalFlip->setBoolValue(c.verticalFlip);
        // The parameters take effect in the frame when the source is stepped, so this must come
        // after the setters and before the pixels are read.
        source->update();
        const ofPixels pixels = pixelsOf(source);
        // The value -1 means that no red pixel has been seen yet. If the frame stays black, the
        // box keeps it and the comparison below fails.
        std::array<int, 4> red{-1, -1, -1, -1};
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) {
                const auto p = rgba(pixels, x, y);
                // Red below half counts as background, and background has to be exactly opaque
                // black. A dark blended pixel at the picture's edge therefore fails here instead
                // of being passed over.
                if (p[0] < 128) {
                    EXPECT_EQ(p, (std::array<int, 4>{0, 0, 0, 255})) << c.what << " at " << x << "," << y;
                    continue;
                }
                // The first red pixel has to start the box. Taking the minimum with the initial -1
                // would leave the left and top edges at -1 for good.
                if (red[0] < 0) red = {x, y, x + 1, y + 1};
                red = {std::min(red[0], x), std::min(red[1], y), std::max(red[2], x + 1), std::max(red[3], y + 1)};
            }
        EXPECT_EQ(red, c.box) << c.what;
    }
}

// 4000 x 2400 is 9,600,000 pixels, above the 3840 x 2160 = 8,294,400 allowed. The stored image is
// therefore reduced, while pictureWidth and pictureHeight keep the file's own size for placement
// to work from.
TEST_F(ImageSourceTest, APictureLargerThanTheFrameBudgetIsKeptSmallerAndPlacedAtItsOwnSize) {
    auto source = addImage(redPicture("large.png", 4000, 2400));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->pictureWidth, 4000.0f);
    EXPECT_EQ(source->pictureHeight, 2400.0f);
    EXPECT_LE(int64_t(source->image.getWidth()) * int64_t(source->image.getHeight()), int64_t(3840) * 2160);
    // The reduced size is in whole pixels, so its ratio may differ a little from 4000 / 2400; the
    // tolerance leaves room for that rounding.
    EXPECT_NEAR(source->image.getWidth() / source->image.getHeight(), 4000.0 / 2400.0, 0.01);
    EXPECT_EQ(source->image.getTexture().getWidth(), source->image.getWidth());
    // At 2 % of its own size, centred: 80 x 48 pixels in the middle of the frame.
    setMode(*source, PlacementStandard);
    // 0.02 * 4000 = 80 and 0.02 * 2400 = 48, so the picture covers columns 24 to 103 and rows 12
    // to 59 of the 128 x 72 frame.
    source->scale->setValue(0.02f);
    source->center->setBoolValue(true);
    source->update();
    const ofPixels pixels = pixelsOf(source);
    // The first two points lie just inside opposite corners and the last two just outside the left
    // and right edges. If the reduced size were used instead, at most about 3718 pixels wide, the
    // picture would be some 74 pixels across and start near column 27, and column 25 would be
    // black.
    EXPECT_EQ(rgba(pixels, 25, 13)[0], 255);
    EXPECT_EQ(rgba(pixels, 102, 58)[0], 255);
    EXPECT_EQ(rgba(pixels, 22, 13)[0], 0);
    EXPECT_EQ(rgba(pixels, 106, 58)[0], 0);
}

TEST_F(ImageSourceTest, AnUnreadablePictureGivesABlackFrame) {
    const std::string path = scratchPath("not-a-picture.png");
    { std::ofstream(path) << "no picture here"; }
    // The block above has already closed its stream, so the text is on disk before the source
    // looks at the file.
    auto source = addImage(path);
    ASSERT_TRUE(source);
    // The file exists, so a source is made all the same; a height of 0 is how it shows that no
    // picture was decoded.
    EXPECT_EQ(source->image.getHeight(), 0.0f);
    source->update();
    const ofPixels pixels = pixelsOf(source);
    // The frame must have its full size even without a picture, and its black is opaque, with an
    // alpha of 255.
    EXPECT_EQ(pixels.getWidth(), static_cast<size_t>(Width));
    EXPECT_EQ(rgba(pixels, Width / 2, Height / 2), (std::array<int, 4>{0, 0, 0, 255}));
}

TEST_F(ImageSourceTest, APipeIsNeverOpened) {
    const std::string path = scratchPath("picture.fifo");
    // mkfifo fails when the name already exists, so a pipe left behind by a run that was cut short
    // has to go first.
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(isRegularFile(path));
    // Opening the pipe for reading would wait for a writer for ever.
    auto source = addImage(path);
    ASSERT_TRUE(source);
    // Getting this far already shows that making the source did not block; it exists but holds no
    // image.
    EXPECT_FALSE(source->image.isAllocated());
    EXPECT_EQ(rgba(pixelsOf(source), 1, 1), (std::array<int, 4>{0, 0, 0, 255}));
    std::filesystem::remove(path);
}

TEST_F(ImageSourceTest, JsonRoundTripKeepsPlacementWithTheExactKeys) {
    const std::string path = redPicture("round-trip.png", 20, 10);
    auto source = addImage(path);
    ASSERT_TRUE(source);
    setMode(*source, PlacementFit);
    source->scale->setValue(0.75f);
    source->translateX->setValue(0.2f);
    source->translateY->setValue(0.3f);
    source->center->setBoolValue(true);
    source->horizontalFlip->setBoolValue(true);
    // The values set here differ from one another, so two fields swapped in saving or loading
    // would show up.
    source->x = 12.0f;
    source->y = 34.0f;
    const nlohmann::json saved = source->serialize();
    // The full list of keys is compared, so an added or a renamed field fails as well as a lost
    // one. The JSON library keeps object keys sorted, hence the alphabetical order.
    EXPECT_EQ(keysOf(saved), (std::vector<std::string>{"center", "horizontalFlip", "id", "mode", "path", "scale",
                                                       "settings", "sourceName", "translateX", "translateY",
                                                       "verticalFlip", "videoSourceType", "x", "y"}));
    EXPECT_EQ(saved["videoSourceType"], 2);
    EXPECT_EQ(saved["mode"], int(PlacementFit));
    EXPECT_EQ(saved["x"], 12.0f);

    // The fixture is reset before loading so that the lookup by id below finds the source built
    // from the document and not the one set up above.
    reset();
    ASSERT_TRUE(sources().loadVideoSource(saved));
    auto loaded = std::dynamic_pointer_cast<ImageSource>(sources().videoSourceForId("image-under-test"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->path, path);
    EXPECT_EQ(loaded->sourceName, "picture.png");
    EXPECT_EQ(loaded->mode->intValue.load(), PlacementFit);
    EXPECT_FLOAT_EQ(loaded->scale->value, 0.75f);
    EXPECT_FLOAT_EQ(loaded->translateX->value, 0.2f);
    EXPECT_FLOAT_EQ(loaded->translateY->value, 0.3f);
    EXPECT_TRUE(loaded->center->boolValue);
    EXPECT_TRUE(loaded->horizontalFlip->boolValue);
    // The vertical flip was never switched on; checking it next to the horizontal one shows that
    // the two are not mixed up.
    EXPECT_FALSE(loaded->verticalFlip->boolValue);
    EXPECT_FLOAT_EQ(loaded->x, 12.0f);
    EXPECT_FLOAT_EQ(loaded->y, 34.0f);
    // Saving the loaded source again must give the same document, which also covers fields without
    // a check of their own, such as settings.
    EXPECT_EQ(loaded->serialize(), saved);

    // A reader given no path fails with the JSON library's type error.
    ImageSource bare("bare", "bare", "");
    EXPECT_THROW(bare.deserialize(nlohmann::json{{"id", "x"}, {"sourceName", "y"}}), nlohmann::json::type_error);
}

TEST_F(ImageSourceTest, AFetchedStrandOpensNoLocalFile) {
    const std::string path = redPicture("shared.png", 8, 8);
    // The path names a readable picture that really exists, so the refusal below cannot come from
    // a missing file.
    const nlohmann::json entry = {{"videoSourceType", 2}, {"id", "shared-picture"}, {"sourceName", "shared.png"},
                                  {"path", path},         {"x", 0},             {"y", 0}};
    const std::string strand = nlohmann::json{{"name", "shared"}, {"sources", nlohmann::json::array({entry})}}.dump();

    // The second argument marks the document as fetched. Its image entry is then dropped and no id
    // is reported for it.
    const auto fetched = ConfigService::getInstance()->loadStrandFromJson(strand, true);
    EXPECT_TRUE(fetched.empty());
    EXPECT_FALSE(sources().videoSourceForId("shared-picture"));

    // The same text loaded as a local document does open the picture, so the flag alone makes the
    // difference.
    const auto local = ConfigService::getInstance()->loadStrandFromJson(strand, false);
    EXPECT_EQ(local, (std::vector<std::string>{"shared-picture"}));
    EXPECT_TRUE(sources().videoSourceForId("shared-picture"));
}

TEST_F(ImageSourceTest, AMissingFileMakesNoSourceAndTheCommandStillTakesAStep) {
    auto& history = CommandService::getInstance();
    // Nothing comes back for the missing file, yet the command is recorded. Undoing it must
    // therefore cope with a step that has no source to remove.
    EXPECT_FALSE(history.addImageVideoSource("gone.png", scratchPath("gone.png")));
    EXPECT_TRUE(history.canUndo());
    history.undo();
    EXPECT_TRUE(sources().allVideoSources().empty());
}

}  // namespace
