/*
 * Checks what callers of the kit's helpers rely on: the ranges of noise and random draws, a clock
 * that does not run backward, name order, directory listing and data paths. The listing works on
 * real files, and the path test changes the data root for a moment.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/kit/ofFileUtils.h"
#include "platform/kit/ofUtils.h"

namespace {

TEST(KitNoise, StaysInRangeAndIsSmooth) {
    float prev = ofNoise(0.0f);
    for (int i = 1; i < 2000; ++i) {
        float x = i * 0.01f;
        float v1 = ofNoise(x), v2 = ofNoise(x, 0.3f * x), v3 = ofNoise(x, 1.7f, -0.5f * x);
        for (float v : {v1, v2, v3}) {
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 1.0f);
        }
        // Only the one-coordinate value is compared with the one before: a step of 0.01 must move
        // it by less than 0.1.
        EXPECT_LT(std::fabs(v1 - prev), 0.1f) << "at " << x;
        prev = v1;
    }
    EXPECT_EQ(ofNoise(1.25f), ofNoise(1.25f));  // the field is fixed
    EXPECT_NEAR(ofNoise(3.0f), 0.5f, 1e-6f);     // zero at whole coordinates, mapped to the middle
}

TEST(KitRandom, DrawsInsideHalfOpenRange) {
    for (int i = 0; i < 10000; ++i) {
        float v = ofRandom(0.0f, 6.2831853f);
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 6.2831853f);
    }
    EXPECT_EQ(ofRandom(2.0f, 2.0f), 2.0f);
}

TEST(KitClock, ElapsedTimeGrows) {
    float a = ofGetElapsedTimef();
    float b = ofGetElapsedTimef();
    EXPECT_GE(b, a);
    EXPECT_GE(a, 0.0f);
}

TEST(KitFiles, NaturalSortOrdersDigitNamesByValue) {
    struct Case { const char* a; const char* b; bool less; };
    // The 20-digit pair exceeds 64 bits, so parsing into such an integer would not order it. Byte
    // order would put 10 before 2.
    const Case cases[] = {
        {"2", "10", true}, {"10", "2", false}, {"007", "8", true}, {"99999999999999999999", "100000000000000000000", true},
        {"a10", "a2", true},  // not all digits: byte order
        {"10", "a", true},
    };
    for (const auto& c : cases) EXPECT_EQ(ofNaturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST(KitFiles, DirectoryListsSortedAndFilteredByExtension) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(std::getenv("VELORAN_TEST_ROOT")) / "listing";
    fs::create_directories(dir);
    // The filter ignores case, so 1.PNG stays; .hidden.png is left out although its extension
    // fits.
    for (const char* name : {"10.png", "2.png", "1.PNG", "notes.txt", ".hidden.png"}) std::ofstream(dir / name) << "x";
    ofDirectory d(dir.string());
    d.allowExt("png");
    ASSERT_EQ(d.listDir(), 3u);
    EXPECT_EQ(d.getName(0), "1.PNG");
    EXPECT_EQ(d.getName(1), "2.png");
    EXPECT_EQ(d.getName(2), "10.png");
}

TEST(KitPaths, RelativePathsResolveBelowTheDataRoot) {
    // The root outlives the test. The checks are EXPECT, so a failed one still reaches the restore
    // below.
    std::string saved = ofGetDataPathRoot();
    ofSetDataPathRoot("/opt/veloran/data/");
    EXPECT_EQ(ofToDataPath("shaders/Blend"), "/opt/veloran/data/shaders/Blend");
    EXPECT_EQ(ofToDataPath("/abs/file.png"), "/abs/file.png");
    ofSetDataPathRoot(saved);
}

}  // namespace
