/*
 * Loads the interface images from the folder "ui" with a GL context at hand and checks that they
 * are found by name, both in the library itself and through the lookup that a new UiContext brings
 * along.
 */
#include <gtest/gtest.h>

#include "engine/tilebrowser/UiContext.h"
#include "engine/tilebrowser/UiImageLibrary.h"
#include "platform/kit/ofTexture.h"
#include "tests/support/GlTestContext.h"

namespace {

class UiImageLibraryTest : public veloran::test::GlTest {};

TEST_F(UiImageLibraryTest, ServesTheBuiltInterfaceImagesByName) {
    auto* library = UiImageLibrary::getInstance();
    EXPECT_EQ(library->imageNamed("undo.png"), nullptr);  // nothing before loading
    EXPECT_GE(library->loadFolder("ui"), 10);
    for (const char* name : {"undo.png", "up.png", "down.png", "flip.png", "play.png", "pause.png", "heart.png",
                             "heart-fill.png", "sine.png", "music.png"}) {
        auto image = library->imageNamed(name);
        ASSERT_NE(image, nullptr) << name;
        EXPECT_GT(image->texture->getWidth(), 0) << name;
        EXPECT_NE(image->textureId(), nullptr) << name;
    }
    EXPECT_EQ(library->imageNamed("missing.png"), nullptr);
    // An unknown name gives null from both lookups, not an exception.
    EXPECT_EQ(UiImageLibrary::textureNamed("missing.png"), nullptr);
}

TEST_F(UiImageLibraryTest, NewContextsLookImagesUpInTheLibrary) {
    UiImageLibrary::getInstance()->loadFolder("ui");
    UiContext ui;
    ASSERT_TRUE(ui.inputs().imageNamed);
    EXPECT_EQ(ui.inputs().imageNamed("play.png"), UiImageLibrary::textureNamed("play.png"));
    // Needed beside the comparison above, which two null results would pass as well.
    EXPECT_NE(ui.inputs().imageNamed("play.png"), nullptr);
}

}  // namespace
