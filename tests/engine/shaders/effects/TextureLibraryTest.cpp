// The shader texture library over folders the tests make: names without extensions, byte order,
// duplicates, unreadable files, an empty or missing folder, and a list fixed at first use.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/shaders/effects/TextureLibrary.h"
#include "platform/kit/ofImage.h"
#include "platform/kit/ofUtils.h"
#include "tests/support/GlTestContext.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a texture folder of its own under the system's temporary directory and points
// the data root at it, so that a library built in a test reads just the files that test wrote. The
// tests write their files first and then construct a local TextureLibrary, because its list is
// fixed by the first query.
class TextureLibraryTest : public veloran::test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        savedRoot = ofGetDataPathRoot();
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        root = fs::temp_directory_path() / ("library-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "shaders" / "textures");
        ofSetDataPathRoot(root.string() + "/");
    }
    void TearDown() override {
        // The data root outlives the fixture, so it goes back before the folder it points to is
        // deleted.
        ofSetDataPathRoot(savedRoot);
        fs::remove_all(root);
        GlTest::TearDown();
    }

    // A picture of one colour, w x h, under shaders/textures.
    void picture(const std::string& file, int w, int h, unsigned char red) {
        ofPixels pixels;
        pixels.allocate(static_cast<size_t>(w), static_cast<size_t>(h), 4);
        pixels.setColor(ofColor(red, 10, 20, 255));
        ASSERT_TRUE(ofSaveImage(pixels, (root / "shaders" / "textures" / file).string()));
    }
    // Plain text under whatever name is asked for, so the file exists but cannot be decoded.
    void garbage(const std::string& file) { std::ofstream(root / "shaders" / "textures" / file) << "not a picture"; }

    std::string savedRoot;
    fs::path root;
};

TEST_F(TextureLibraryTest, NamesDropTheExtensionAndSortInByteOrder) {
    // Byte order puts capitals before small letters ('G' is 71, 'a' is 97) and a prefix before the
    // longer name, so the result is not the order in which the files are written here.
    picture("b.png", 4, 4, 1);
    picture("a.png", 4, 4, 2);
    picture("ab.png", 4, 4, 3);
    picture("bark1.png", 8, 6, 4);
    picture("Granite.png", 4, 4, 5);
    TextureLibrary library;
    EXPECT_EQ(library.textureNames(), (std::vector<std::string>{"Granite", "a", "ab", "b", "bark1"}));
    auto bark = library.textureNamed("bark1");
    ASSERT_TRUE(bark);
    EXPECT_EQ(bark->fbo.getWidth(), 8);
    EXPECT_EQ(bark->fbo.getHeight(), 6);
    EXPECT_TRUE(bark->path.ends_with("shaders/textures/bark1.png")) << bark->path;
    // A lookup needs the whole listed name: neither the file name with its extension nor a leading
    // part of the name matches.
    EXPECT_FALSE(library.textureNamed("bark1.png"));
    EXPECT_FALSE(library.textureNamed("bark"));
    // The picture itself, and its wrap.
    ofPixels pixels;
    bark->fbo.readToPixels(pixels);
    EXPECT_EQ(pixels.getColor(3, 3).r, 4);
    GLint wrap = 0;
    glBindTexture(GL_TEXTURE_2D, bark->fbo.getTexture().getId());
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(wrap, GL_REPEAT);
}

TEST_F(TextureLibraryTest, ShortNamesStayWholeAndDuplicatesAreBothListed) {
    // This name has no extension, so nothing may be cut from it.
    garbage("ab");
    picture("Granite.jpg", 4, 4, 7);
    picture("Granite.png", 4, 4, 9);
    TextureLibrary library;
    EXPECT_EQ(library.textureNames(), (std::vector<std::string>{"Granite", "Granite", "ab"}));
    auto granite = library.textureNamed("Granite");
    ASSERT_TRUE(granite);
    // Of two entries with one name, the lookup returns the first in the list.
    EXPECT_EQ(granite, library.textures().front());
    // An unreadable file is an entry without a picture.
    auto ab = library.textureNamed("ab");
    ASSERT_TRUE(ab);
    EXPECT_FALSE(ab->fbo.isAllocated());
}

TEST_F(TextureLibraryTest, AnEmptyFolderIsLoadedOnceAndLaterFilesAreNotSeen) {
    TextureLibrary library;
    EXPECT_FALSE(library.isLoaded());
    // This query is what reads the folder; isLoaded() then tells a library that was read and found
    // empty from one not read yet.
    EXPECT_TRUE(library.textureNames().empty());
    EXPECT_TRUE(library.isLoaded());
    picture("late.png", 4, 4, 1);
    EXPECT_TRUE(library.textureNames().empty());
    EXPECT_FALSE(library.textureNamed("late"));
}

TEST_F(TextureLibraryTest, AMissingFolderGivesAnEmptyList) {
    fs::remove_all(root / "shaders");
    TextureLibrary library;
    EXPECT_TRUE(library.textures().empty());
    EXPECT_FALSE(library.textureNamed("bark1"));
}

}  // namespace
