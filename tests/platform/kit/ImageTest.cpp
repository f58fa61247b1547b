// Pictures in memory and in files: PNG and JPEG round trips, orientation, and pixel edits.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <utility>

#include "platform/kit/ofFbo.h"
#include "platform/kit/ofGraphics.h"
#include "platform/kit/ofImage.h"
#include "platform/kit/ofLog.h"
#include "tests/support/GlTestContext.h"

namespace {

namespace fs = std::filesystem;
using veloran::test::GlTest;

// A picture whose every pixel differs: red grows to the right, green downwards.
ofPixels gradient(size_t channels, bool varyAlpha) {
    ofPixels p;
    // Unequal odd sides make swapped dimensions show, and with three channels a row is 21 bytes,
    // so wrong row padding would shift the pixels.
    p.allocate(7, 5, channels);
    // The largest values are red 216, green 240 and alpha 220, so nothing is clamped and
    // neighbouring pixels stay distinct.
    for (size_t y = 0; y < 5; ++y)
        for (size_t x = 0; x < 7; ++x)
            p.setColor(x, y, ofColor(float(x * 36), float(y * 60), 200.f, varyAlpha ? float(40 + x * 30) : 255.f));
    return p;
}

// Keeps the module of every message it is given.
class ModuleLog : public ofBaseLoggerChannel {
public:
    void log(ofLogLevel, const std::string& module, const std::string&) override { modules.push_back(module); }
    std::vector<std::string> modules;
};

std::string tempFile(const std::string& name) { return (fs::temp_directory_path() / name).string(); }

TEST(ImageTest, PngRoundTripsKeepEveryPixel) {
    struct Case {
        const char* name;
        size_t channels;
        bool varyAlpha;
    };
    // RGBA with alpha, RGBA that is all opaque (written as 24-bit), and RGB.
    for (const Case& c : {Case{"alpha.png", 4, true}, Case{"opaque.png", 4, false}, Case{"rgb.png", 3, false}}) {
        SCOPED_TRACE(c.name);
        const ofPixels original = gradient(c.channels, c.varyAlpha);
        ASSERT_TRUE(ofSaveImage(original, tempFile(c.name)));
        ofImage loaded;
        ASSERT_TRUE(loaded.load(tempFile(c.name)));
        ASSERT_EQ(loaded.getWidth(), 7.f);
        ASSERT_EQ(loaded.getHeight(), 5.f);
        // Loading yields four channels even for a file without alpha; the missing alpha then reads
        // as 255, as it does for the three-channel original.
        EXPECT_EQ(loaded.getPixels().getNumChannels(), 4u);
        for (size_t y = 0; y < 5; ++y)
            for (size_t x = 0; x < 7; ++x) ASSERT_EQ(loaded.getColor(int(x), int(y)), original.getColor(x, y)) << x << "," << y;
    }
}

TEST(ImageTest, JpegRoundTripIsCloseAndOpaque) {
    ofPixels p;
    p.allocate(16, 16, OF_PIXELS_RGBA);
    // Fills the whole picture. JPEG has no alpha, so the 90 must be dropped without darkening the
    // colour; the tolerance of 3 below allows for lossy coding.
    p.setColor(ofColor(200, 60, 30, 90));
    ofImage image;
    image.setFromPixels(p);
    ASSERT_TRUE(image.save(tempFile("solid.jpg")));
    ofImage loaded(tempFile("solid.jpg"));
    ASSERT_TRUE(loaded.isAllocated());
    const ofColor c = loaded.getColor(8, 8);
    EXPECT_NEAR(c.r, 200, 3);
    EXPECT_NEAR(c.g, 60, 3);
    EXPECT_NEAR(c.b, 30, 3);
    EXPECT_EQ(c.a, 255);
}

TEST(ImageTest, UnreadableFilesFailWithALogLine) {
    auto count = std::make_shared<ModuleLog>();
    auto previous = ofGetLoggerChannel();
    ofSetLoggerChannel(count);
    {
        // The temporary stream closes at the end of the statement, so the file is complete before
        // anything reads it.
        std::ofstream(tempFile("garbage.png")) << "not a picture";
    }
    ofImage image;
    ofPixels empty;
    // The calls are wrapped in functions so that the loop can count the log lines before and after
    // each one: an absent file, undecodable content, a picture without pixels, and an unknown file
    // extension.
    const std::function<bool()> failures[] = {
        [&] { return image.load(tempFile("missing.png")); },
        [&] { return image.load(tempFile("garbage.png")); },
        [&] { return ofSaveImage(empty, tempFile("empty.png")); },
        [&] { return ofSaveImage(gradient(4, true), tempFile("unknown.format")); },
    };
    for (const auto& attempt : failures) {
        const size_t before = count->modules.size();
        EXPECT_FALSE(attempt());
        EXPECT_GT(count->modules.size(), before);
    }
    EXPECT_FALSE(image.isAllocated());
    // The shared logger channel is restored before the collected module names are checked.
    ofSetLoggerChannel(previous);
    for (const auto& module : count->modules) EXPECT_EQ(module, "ofImage");
}

// Keeps every message it is given.
class MessageLog : public ofBaseLoggerChannel {
public:
    void log(ofLogLevel, const std::string&, const std::string& message) override { messages.push_back(message); }
    std::vector<std::string> messages;
};

// The CRC-32 that PNG uses, worked out bit by bit without a table. It starts from all ones and is
// inverted at the end.
uint32_t crc32(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        // The subtraction gives all ones when the lowest bit is set and zero otherwise, so the
        // polynomial is applied only for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Overwrites `size` bytes in place, highest first: 60000 is 0xEA60, so with size 2 it writes EA,
// then 60. The range must already lie inside the string.
void putBigEndian(std::string& bytes, size_t at, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + size_t(i)] = char(value >> (8 * (size - 1 - i)));
}

// Small files whose headers claim a picture of 60000 x 60000 (10.8 GB to decode) are refused
// before a pixel is decoded; a small GIF, whose size is read from its blocks, still loads.
TEST(ImageTest, PicturesWhoseHeadersClaimAHugeSizeAreRefusedUnread) {
    // Valid files are written first and then patched, so the claimed size is what sets them apart
    // from files that load.
    const std::string png = tempFile("small.png"), jpeg = tempFile("small.jpg");
    ASSERT_TRUE(ofSaveImage(gradient(4, true), png));
    ASSERT_TRUE(ofSaveImage(gradient(3, false), jpeg));
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // 1 x 1 GIF: header, screen 1 x 1 with a two-colour table, a graphic control, one image.
    const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
                          "!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                          43);
    std::string hugePng = read(png), hugeJpeg = read(jpeg), hugeGif = gif;
    putBigEndian(hugePng, 16, 60000, 4);  // the IHDR chunk's width and height, and its checksum
    putBigEndian(hugePng, 20, 60000, 4);
    // The checksum covers the four type bytes and 13 data bytes from offset 12, so it has to be
    // computed after both sides are patched. Otherwise the file could be refused for a bad
    // checksum and not for its size.
    putBigEndian(hugePng, 29, crc32(hugePng.substr(12, 17)), 4);
    // This marker opens the baseline frame header. Two length bytes and one precision byte follow
    // it, which puts the height at +5 and the width at +7.
    const size_t frame = hugeJpeg.find("\xff\xc0");
    ASSERT_NE(frame, std::string::npos);
    putBigEndian(hugeJpeg, frame + 5, 60000, 2);
    putBigEndian(hugeJpeg, frame + 7, 60000, 2);
    // GIF stores the low byte first, so 60000 becomes 60 EA. The first two offsets are the
    // screen's width and height, the last two those of the image block.
    for (size_t at : {size_t(6), size_t(8), size_t(32), size_t(34)}) hugeGif[at] = '\x60', hugeGif[at + 1] = '\xea';

    auto log = std::make_shared<MessageLog>();
    auto previous = ofGetLoggerChannel();
    ofSetLoggerChannel(log);
    for (const auto& [name, bytes] : {std::pair{"huge.png", hugePng}, {"huge.jpg", hugeJpeg}, {"huge.gif", hugeGif}}) {
        SCOPED_TRACE(name);
        std::ofstream(tempFile(name), std::ios::binary) << bytes;
        ofPixels pixels;
        // Emptied for each file, so that the last message can only come from this attempt.
        log->messages.clear();
        EXPECT_FALSE(ofLoadImage(pixels, tempFile(name)));
        ASSERT_FALSE(log->messages.empty());
        EXPECT_NE(log->messages.back().find("is larger than 16384 pixels a side"), std::string::npos)
            << log->messages.back();
    }
    ofSetLoggerChannel(previous);
    std::ofstream(tempFile("small.gif"), std::ios::binary) << gif;
    ofPixels pixels;
    // The unpatched GIF loads, which ties the refusal of its huge twin to the claimed size.
    ASSERT_TRUE(ofLoadImage(pixels, tempFile("small.gif")));
    EXPECT_EQ(pixels.getWidth(), 1u);
    EXPECT_EQ(pixels.getHeight(), 1u);
}

TEST(PixelsTest, CropResizeMirrorAndChannelChanges) {
    ofPixels p = gradient(4, true);
    ofPixels part;
    p.cropTo(part, 2, 1, 3, 10);  // clipped to the picture
    ASSERT_EQ(part.getWidth(), 3u);
    // Ten rows were asked for, but from row 1 of 5 only four remain.
    ASSERT_EQ(part.getHeight(), 4u);
    EXPECT_EQ(part.getColor(0, 0), p.getColor(2, 1));
    EXPECT_EQ(part.getColor(2, 3), p.getColor(4, 4));

    ofPixels flipped = p;
    flipped.mirror(true, true);
    // Mirroring both ways is a half turn, so the last pixel comes first.
    EXPECT_EQ(flipped.getColor(0, 0), p.getColor(6, 4));

    ofPixels rgb = p;
    rgb.setNumChannels(3);
    EXPECT_EQ(rgb.getNumChannels(), 3u);
    EXPECT_EQ(rgb.getColor(3, 3), ofColor(p.getColor(3, 3).r, p.getColor(3, 3).g, p.getColor(3, 3).b, 255));

    ofPixels solid;
    solid.allocate(4, 4, OF_PIXELS_RGB);
    solid.setColor(ofColor(10, 20, 30));
    // Grows one side and shrinks the other. In a flat picture any mix of neighbours gives the same
    // colour, so the exact comparison holds for any filter.
    ASSERT_TRUE(solid.resize(9, 2));
    EXPECT_EQ(solid.getColor(8, 1), ofColor(10, 20, 30));
}

// Byte counts that overflow size_t (wrapping to zero or to a small number) or pass the in-memory
// limit are refused with a log line: the picture stays empty and nothing is written past it.
TEST(PixelsTest, AbsurdSizesAreRefusedWithoutOverflow) {
    auto keep = std::make_shared<ModuleLog>();
    auto previous = ofGetLoggerChannel();
    ofSetLoggerChannel(keep);
    struct Case {
        const char* what;
        size_t width, height, channels;
    };
    // With a 64-bit size_t, the first product is 2^64 and wraps to 0, the second is 2^64 + 4 and
    // wraps to 4. In the third only the factor 3 overflows. The last doesn't overflow but is 65536
    // bytes over the limit.
    const Case cases[] = {
        {"product wraps to zero", size_t(1) << 33, size_t(1) << 31, 4},
        {"product wraps to four bytes", (size_t(1) << 62) + 1, 4, 1},
        {"channels push it over", SIZE_MAX / 2 + 1, 1, 3},
        {"one row past the limit", 16384, 16385, 4},
    };
    // Far smaller than the claimed sizes, so the refusal has to come before any copying.
    const uint8_t source[16] = {};
    for (const Case& c : cases) {
        ofPixels pixels;
        pixels.allocate(c.width, c.height, c.channels);
        EXPECT_FALSE(pixels.isAllocated()) << c.what;
        EXPECT_EQ(pixels.getWidth(), 0u) << c.what;
        EXPECT_EQ(pixels.getTotalBytes(), 0u) << c.what;
        pixels.setFromPixels(source, c.width, c.height, c.channels);
        EXPECT_FALSE(pixels.isAllocated()) << c.what;
        EXPECT_EQ(ofPixels::totalBytesFor(c.width, c.height, c.channels), 0u) << c.what;
    }
    // The limit itself is still allowed: 16384 * 16384 * 4 is 2^30 bytes.
    EXPECT_EQ(ofPixels::totalBytesFor(16384, 16384, 4), ofPixels::MaxTotalBytes);

    // A refused resize leaves the picture as it was.
    ofPixels small = gradient(4, true);
    EXPECT_FALSE(small.resize(SIZE_MAX / 2, 3));
    EXPECT_EQ(small.getWidth(), 7u);
    EXPECT_EQ(small.getColor(6, 4), gradient(4, true).getColor(6, 4));

    ofSetLoggerChannel(previous);
    ASSERT_FALSE(keep->modules.empty());
    for (const auto& module : keep->modules) EXPECT_EQ(module, "ofPixels");
}

class ImageDrawTest : public GlTest {};

TEST_F(ImageDrawTest, LoadedImageDrawsWithItsTopRowAtTheTop) {
    ofPixels p;
    p.allocate(4, 4, OF_PIXELS_RGB);
    p.setColor(ofColor(0, 0, 255));
    // Only the first row is red, so a flip at any stage, whether saving, loading, uploading or
    // drawing, would move it to the bottom; two flips would cancel out.
    for (size_t x = 0; x < 4; ++x) p.setColor(x, 0, ofColor(255, 0, 0));
    ASSERT_TRUE(ofSaveImage(p, tempFile("top.png")));
    ofImage image;
    ASSERT_TRUE(image.load(tempFile("top.png")));
    // With nearest filtering each picture row becomes a flat band of 16 pixels, so rows 2 and 60
    // fall in the first and last band with exact colours.
    image.getTexture().setTextureMinMagFilter(GL_NEAREST, GL_NEAREST);
    ofFbo fbo;
    fbo.allocate(64, 64, GL_RGBA);
    fbo.begin();
    ofClear(0, 0, 0, 0);
    image.draw(0, 0, 64, 64);
    fbo.end();
    ofPixels out = read(fbo);
    EXPECT_EQ(out.getColor(30, 2), ofColor(255, 0, 0));
    EXPECT_EQ(out.getColor(30, 60), ofColor(0, 0, 255));
}

}  // namespace
