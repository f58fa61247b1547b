// The browsers' one search (case folding over UTF-8) and the pictures read from outside: quadrant
// pictures decoded upright, and files or bytes that must give nothing without being decoded (a
// truncated PNG, text named .png, a header claiming 60000 x 60000, a FIFO, a file over the size
// bound); then the bounded cache of tile pictures.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/browsers/PictureCache.h"
#include "app/widgets/Pictures.h"
#include "app/widgets/Search.h"
#include "platform/ui/ImageClipboard.h"
#include "platform/ui/MainQueue.h"
#include "tests/app/browsers/BrowsersTestSupport.h"

namespace fs = std::filesystem;
using browserstest::quadrantPng;

namespace {

TEST(BrowserSearchTest, NamesMatchWithoutRegardToCase) {
    struct Case {
        const char* name;
        const char* search;
        bool matches;
    };
    const Case cases[] = {
        {"Kaleidoscope", "", true},
        {"Kaleidoscope", "KALEIDO", true},
        {"Kaleidoscope", "scope", true},
        {"Kaleidoscope", "Scopes", false},
        {"Color Steps", " ", true},  // a blank keeps only names holding one
        {"Kaleidoscope", " ", false},
        {"Kaleidoscope", "kaleido ", false},  // not trimmed
        {"Édith Piaf", "édith", true},
        {"ÉDITH", "édith", true},
        {"ΣΟΦΙΑ", "σοφια", true},
        {"Οδός", "ΟΔΌΣ", true},  // final sigma meets capital sigma
        {"Straße", "STRASSE", false},  // simple folding only
        {"Москва", "МОСК", true},
        {"日本語のシェーダー", "シェーダー", true},
        {"bad \xff byte", "\xff", true},  // bytes that are not UTF-8 match themselves
        {"bad \xff byte", "\xfe", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nameMatches(c.name, c.search), c.matches) << c.name << " / " << c.search;
    EXPECT_EQ(foldCase("ÀÉÎ Ab"), "àéî ab");
}

// A PNG signature and header chunk claiming the size, and nothing more.
std::string pngHeader(uint32_t width, uint32_t height) {
    std::string bytes = "\x89PNG\r\n\x1a\n";
    auto be = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(char((v >> shift) & 0xff));
    };
    be(13);
    bytes += "IHDR";
    be(width);
    be(height);
    bytes += std::string("\x08\x06\x00\x00\x00", 5);
    be(0);  // the checksum, wrong on purpose: the size is refused before anything is checked
    return bytes;
}

fs::path folder() {
    const fs::path root = fs::path(std::getenv("VELORAN_TEST_ROOT")) / "pictures";
    fs::create_directories(root);
    return root;
}

fs::path write(const std::string& name, const std::string& bytes) {
    const fs::path file = folder() / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
}

void expectUpright(const TextureProvider::Image& image) {
    const auto at = [&](int x, int y) { return &image.rgba[(size_t(y) * image.width + x) * 4]; };
    const int w = image.width, h = image.height;
    EXPECT_GT(at(1, 1)[0], 200);
    EXPECT_LT(at(1, 1)[2], 60) << "red at the top left";
    EXPECT_GT(at(w - 2, 1)[1], 200) << "green at the top right";
    EXPECT_GT(at(1, h - 2)[2], 200) << "blue at the bottom left";
    EXPECT_LT(at(1, h - 2)[0], 60);
}

TEST(PicturesTest, QuadrantsDecodeUprightAndOutsideInputIsBoundedBeforeDecoding) {
    const std::string png = quadrantPng(64, 36);
    auto image = decodePictureBytes(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 64);
    EXPECT_EQ(image->height, 36);
    expectUpright(*image);
    // Scaled down to fit, still upright.
    auto small = decodePictureFile(write("quadrants.png", quadrantPng(200, 100)).string(), 50);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->width, 50);
    EXPECT_EQ(small->height, 25);
    expectUpright(*small);

    const fs::path fifo = folder() / "clip.png";
    fs::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string path;
    };
    std::string big = quadrantPng(8, 8);
    big.resize(MaxPictureBytes + 1, '\0');
    const Case refused[] = {
        {"a truncated PNG", write("truncated.png", png.substr(0, png.size() / 2)).string()},
        {"text named .png", write("text.png", "This is not a picture at all.\n").string()},
        {"a header of 60000 x 60000", write("huge.png", pngHeader(60000, 60000)).string()},
        {"a side of 4097", write("wide.png", pngHeader(4097, 16)).string()},
        {"a FIFO (no hang)", fifo.string()},
        {"a file over the size bound", write("big.png", big).string()},
        {"a folder", folder().string()},
        {"a missing file", (folder() / "missing.png").string()},
        {"no path", ""},
    };
    for (const auto& c : refused) EXPECT_FALSE(decodePictureFile(c.path)) << c.what;
    EXPECT_FALSE(decodePictureBytes(pngHeader(60000, 60000)));
    EXPECT_FALSE(decodePictureBytes(""));
}

TEST(PicturesTest, TheCacheDecodesOffTheMainThreadRemembersFailuresAndStaysBounded) {
    ui::MainQueue::shared().bindToCurrentThread();
    PictureCache& cache = PictureCache::shared();
    cache.clear();
    const std::string good = write("good.png", quadrantPng(32, 18)).string();
    const std::string bad = write("bad.png", "nothing").string();
    EXPECT_EQ(cache.file(good), nullptr) << "decoded later";
    EXPECT_EQ(cache.state(good), PictureCache::State::loading);
    cache.file(bad);
    const auto settle = [&](const std::string& key) {
        for (int i = 0; i < 2000 && cache.state(key) == PictureCache::State::loading; ++i) {
            ui::MainQueue::shared().runDue();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    settle(good);
    settle(bad);
    StillTexture* still = cache.file(good);
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->width(), 32);
    EXPECT_EQ(cache.state(bad), PictureCache::State::failed);
    EXPECT_EQ(cache.file(bad), nullptr);
    EXPECT_EQ(cache.state(bad), PictureCache::State::failed) << "not tried again unasked";
    cache.file(bad, true);
    EXPECT_EQ(cache.state(bad), PictureCache::State::loading) << "tried again when a tile asks anew";
    settle(bad);

    // More pictures than the cache keeps: the least recently drawn go.
    for (size_t i = 0; i < PictureCache::MaxEntries + 10; ++i) cache.file(good + "?" + std::to_string(i));
    EXPECT_LE(cache.size(), PictureCache::MaxEntries);
    EXPECT_EQ(cache.state(good), PictureCache::State::none) << "the oldest went first";
    for (size_t i = 0; i < PictureCache::MaxEntries + 10; ++i) settle(good + "?" + std::to_string(i));
    cache.clear();
}

}  // namespace
