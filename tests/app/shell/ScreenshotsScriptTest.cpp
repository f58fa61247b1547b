// scripts/screenshots.sh, which makes the README's pictures of the program, run on the build as it
// is: it writes both pictures, each a PNG of the main window's size with more in it than a blank
// or a flat screen. What they show is looked at (docs/, and a copy in <build>/screens), not asserted.
#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_set>

#include "tests/support/ProgramDriver.h"
#include "tests/support/Processes.h"
#include "tests/support/Screens.h"

namespace {

namespace fs = std::filesystem;

}  // namespace

TEST(ScreenshotsScriptTest, WritesTheEditorAndTheStageAsPicturesOfTheMainWindow) {
    if (const std::string missing = veloran::test::ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    const fs::path out = veloran::test::testRoot() / "pictures", log = veloran::test::testRoot() / "screenshots.log";
    const int status = veloran::test::run(
        {"bash", std::string(VELORAN_SOURCE_DIR) + "/scripts/screenshots.sh", out.string()},
        {{"VELORAN_SCREENSHOTS_BUILT", "1"}, {"VELORAN_BUILD_DIR", veloran::test::buildDir().string()}}, log, 240);
    ASSERT_EQ(status, 0) << veloran::test::readFile(log);
    for (const char* name : {"editor.png", "stage.png"}) {
        SCOPED_TRACE(name);
        int width = 0, height = 0, channels = 0;
        unsigned char* pixels = stbi_load((out / name).c_str(), &width, &height, &channels, 3);
        ASSERT_NE(pixels, nullptr) << "not a picture: " << stbi_failure_reason();
        EXPECT_EQ(width, 1280);
        EXPECT_EQ(height, 800);
        // A blank window, or one showing a single screen (an error, the start-up), has a few
        // colours; the editor's live pictures have thousands.
        std::unordered_set<uint32_t> colours;
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
            colours.insert(uint32_t(pixels[3 * i]) << 16 | uint32_t(pixels[3 * i + 1]) << 8 | pixels[3 * i + 2]);
        stbi_image_free(pixels);
        EXPECT_GT(colours.size(), 2000u);
        std::error_code ignored;
        fs::copy_file(out / name, veloran::test::screensFolder() / (std::string("readme-") + name),
                      fs::copy_options::overwrite_existing, ignored);
    }
}
