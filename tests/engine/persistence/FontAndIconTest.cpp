// Editor fonts and the icon catalogue: how the folders are listed and sorted, and the data folder
// that the build puts beside the executable.
#include "engine/persistence/FontService.h"
#include "engine/persistence/IconLibrary.h"
#include "platform/kit/ofShader.h"
#include "platform/kit/ofUtils.h"
#include "tests/engine/persistence/PersistenceTestSupport.h"
#include "tests/support/GlTestContext.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

using namespace persistence_test;
using ::testing::ElementsAre;

namespace {

// Points the data root at a folder of the test's own for the test's duration.
template <class Base>
class ScratchDataRoot : public Base {
protected:
    // The old root is saved before it is replaced, because the data root is global and tests after
    // this one would otherwise look in the scratch folder.
    void SetUp() override {
        Base::SetUp();
        previous = ofGetDataPathRoot();
        ofSetDataPathRoot(root.string() + "/");
    }
    void TearDown() override {
        ofSetDataPathRoot(previous);
        Base::TearDown();
    }
    // Filled while the fixture object is built, before SetUp runs. GoogleTest builds a new fixture
    // for each test, so every test starts with an empty root.
    fs::path root = freshFolder("data-root");
    std::string previous;
};

using EditorFontsTest = ScratchDataRoot<::testing::Test>;
using IconCatalogueTest = ScratchDataRoot<veloran::test::GlTest>;
using DataFolderIconsTest = veloran::test::GlTest;

TEST_F(EditorFontsTest, ListsEveryFileByNameInByteOrder) {
    // The names cover the sorting and naming cases: upper case sorts before lower case in byte
    // order (A, B, b), "x.y.ttf" loses just its last extension, and a file without one is listed
    // whole. The content is plain text, so listing does not depend on a readable font.
    for (const char* name : {"b.ttf", "A.ttf", "B.otf", "x.y.ttf", "noextension", "windows.ttf"})
        writeFile(root / "fonts/editor" / name, "font");
    FontService fonts;
    fonts.loadEditorFonts();
    EXPECT_THAT(fonts.fontNames, ElementsAre("A", "B", "b", "noextension", "windows", "x.y"));
    ASSERT_EQ(fonts.editorFonts.size(), 6u);
    // The second entry is B.otf, which shows that the name and path pairs are sorted the same way
    // as fontNames and keep the file's full path.
    EXPECT_EQ(fonts.editorFonts[1].second, (root / "fonts/editor/B.otf").string());
    EXPECT_EQ(fonts.fontPathForName("windows"), (root / "fonts/editor/windows.ttf").string());
    // The lookup is case sensitive, and an unknown name gives an empty string rather than an
    // error.
    EXPECT_EQ(fonts.fontPathForName("Windows"), "");

    FontService none;
    // With the folder gone, loading has to leave an empty list and not throw.
    fs::remove_all(root / "fonts");
    none.loadEditorFonts();
    EXPECT_TRUE(none.editorFonts.empty());
}

TEST_F(IconCatalogueTest, ListsTheFilesOfEachCategorySortedByName) {
    // Of these five files three are icons. The one in shapes/previews is a preview, only-previews
    // has no picture of its own, and loose.png lies outside a category folder.
    for (const char* path : {"images/shapes/star.png", "images/shapes/previews/star.png", "images/symbols/star.png",
                             "images/symbols/arrow.png", "images/only-previews/previews/x.png", "images/loose.png"})
        writeFile(root / path, "png");
    IconLibrary library;
    library.loadIcons();  // the files are not pictures: listed all the same, with empty previews
    std::vector<std::string> listed;
    for (auto& icon : library.icons) listed.push_back(icon->category + "/" + icon->name);
    ASSERT_EQ(listed.size(), 3u);
    // Sorting is by name across categories, so arrow comes before both stars. The order of the two
    // equal names is left open, which is why the checks below take the category from the icon
    // itself.
    EXPECT_EQ(listed[0], "symbols/arrow.png");
    EXPECT_EQ(library.icons[1]->name, "star.png");
    EXPECT_EQ(library.icons[2]->name, "star.png");
    for (auto& icon : library.icons) {
        EXPECT_EQ(icon->path, (root / "images" / icon->category / icon->name).string());
        EXPECT_EQ(icon->previewPath, (root / "images" / icon->category / "previews" / icon->name).string());
        // The centre pixel stays transparent because nothing could be painted from a file that is
        // not a picture.
        EXPECT_EQ(read(icon->previewFbo).getColor(50, 50).a, 0);
    }
}

// The data folder the build places beside the test program.
TEST(DataFolderTest, HoldsTheEditorFontsAndThePreviewShader) {
    // No scratch root is set here, so the lookup goes to the folder that the build made.
    FontService fonts;
    fonts.loadEditorFonts();
    for (const char* name : {"Roboto", "windows"}) EXPECT_NE(fonts.fontPathForName(name), "") << name;
    EXPECT_EQ(fonts.fontNames.size(), fonts.editorFonts.size());
    for (const char* licence : {"DejaVu.txt", "NotoMono.txt", "Roboto.txt", "MaterialIcons.txt"})
        EXPECT_TRUE(fs::exists(ofToDataPath(std::string("fonts/licences/") + licence))) << licence;
    EXPECT_TRUE(fs::exists(ofToDataPath("fonts/MaterialIcons-Regular.ttf")));
    EXPECT_TRUE(fs::exists(ofToDataPath("shaders/SolidColor.vert")));
    EXPECT_TRUE(fs::exists(ofToDataPath("shaders/SolidColor.frag")));
}

// Each editor font is the family it is named after (not another font under its name).
TEST(DataFolderTest, EditorFontsAreTheFamiliesTheyAreNamedAfter) {
    FontService fonts;
    fonts.loadEditorFonts();
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    const std::pair<const char*, const char*> cases[] = {
        {"Roboto", "Roboto"}, {"DejaVu Sans", "DejaVu Sans"}, {"Noto Mono", "Noto Mono"}};
    for (const auto& [name, family] : cases) {
        FT_Face face = nullptr;
        // A name missing from the catalogue gives an empty path, so opening the face fails here
        // and the message tells which font it was.
        ASSERT_EQ(FT_New_Face(library, fonts.fontPathForName(name).c_str(), 0, &face), 0) << name;
        // The family name comes from inside the font file, so a different font saved under this
        // file name is caught.
        EXPECT_STREQ(face->family_name, family) << name;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
}

TEST_F(DataFolderIconsTest, CatalogueHasCategoriesOfWhiteGlyphsWithTheirPreviews) {
    // The GL fixture is needed because the previews are painted with a shader into framebuffers.
    IconLibrary* library = IconLibrary::getInstance();
    ASSERT_TRUE(library->shader->isLoaded());
    ASSERT_GE(library->icons.size(), 50u);
    std::set<std::string> categories;
    for (auto& icon : library->icons) {
        categories.insert(icon->category);
        EXPECT_TRUE(fs::exists(icon->previewPath)) << icon->previewPath;
    }
    EXPECT_GE(categories.size(), 5u);

    // A glyph drawn white on a transparent ground, whole inside the picture.
    auto star = std::find_if(library->icons.begin(), library->icons.end(),
                             [](auto& icon) { return icon->name == "star.png"; });
    ASSERT_NE(star, library->icons.end());
    int w = 0, h = 0, channels = 0;
    // The last argument asks for four channels whatever the file holds, and the pixel arithmetic
    // below relies on that. The variable channels receives the file's own count.
    unsigned char* pixels = stbi_load((*star)->path.c_str(), &w, &h, &channels, 4);
    ASSERT_TRUE(pixels);
    // Rows follow each other without padding, four bytes to a pixel with alpha last. In a picture
    // 10 wide, pixel (2, 1) has its alpha at byte (10 + 2) * 4 + 3 = 51.
    auto alpha = [&](int x, int y) { return pixels[(y * w + x) * 4 + 3]; };
    EXPECT_EQ(alpha(w / 2, h / 2), 255);
    EXPECT_EQ(pixels[(h / 2 * w + w / 2) * 4], 255);
    // Clear top and bottom rows show that the glyph is not cut off there. The left and right
    // columns are checked just at their corner pixels.
    for (int i = 0; i < w; ++i) {
        EXPECT_EQ(alpha(i, 0), 0);
        EXPECT_EQ(alpha(i, h - 1), 0);
    }
    // The alpha lambda reads this buffer by reference, so it must not be called after this point.
    stbi_image_free(pixels);

    // Its preview is the glyph painted white into 100 by 100 pixels.
    ofPixels preview = read((*star)->previewFbo);
    ASSERT_EQ(preview.getWidth(), 100u);
    EXPECT_EQ(preview.getColor(50, 50), ofColor(255, 255, 255, 255));
    EXPECT_EQ(preview.getColor(0, 0).a, 0);
}

}  // namespace
