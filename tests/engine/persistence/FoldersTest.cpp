// The application's folders below the container, the clip library's file paths and the folders
// of the shader types.
#include "engine/shaders/ShaderCatalogue.h"
#include "tests/engine/persistence/PersistenceTestSupport.h"

using namespace persistence_test;

namespace {

// Pins the path strings that ConfigService builds, comparing text without creating files.
// XDG_DATA_HOME must be set before the run, since the container path is built from it and a
// std::string cannot be made from a null pointer. The library folder ends in a slash and the app
// folder does not, which decides how the later tests join names to them.
TEST(FoldersTest, FoldersLieBelowTheContainerDataFolder) {
    const std::string container = std::string(std::getenv("XDG_DATA_HOME")) + "/veloran";
    EXPECT_EQ(ConfigService::containerPath(), container);
    EXPECT_EQ(ConfigService::appFolderPath(), container + "/veloran");
    EXPECT_EQ(ConfigService::libraryFolderPath(), container + "/veloran/videos/");
    EXPECT_EQ(ConfigService::strandsFolderPath(), container + "/veloran/strands/");
    EXPECT_EQ(ConfigService::defaultConfigPath(), container + "/config.json");
    EXPECT_EQ(ConfigService::templatesFolderPath(), "misc/templates");
}

TEST(FoldersTest, LibraryItemPathsStayInsideTheLibraryFolder) {
    const std::string folder = ConfigService::libraryFolderPath();
    // Only the last component of a name is kept, so "../../etc/passwd" becomes "passwd" in the
    // library folder. A last component of ".." would still climb out, so it turns into "_..", and
    // an empty name becomes "_" so that the result is not the folder itself.
    const std::pair<const char*, const char*> cases[] = {
        {"waves.mp4", "waves.mp4"},     {"clips/waves.mp4", "waves.mp4"}, {"../../etc/passwd", "passwd"},
        {"/abs/thumb.jpg", "thumb.jpg"}, {"..", "_.."},                    {"", "_"},
    };
    for (const auto& [name, expected] : cases) EXPECT_EQ(ConfigService::libraryItemPath(name), folder + expected) << name;
}

TEST(FoldersTest, ShaderFoldersAreNamedAfterTheTypes) {
    const std::string shaders = ConfigService::appFolderPath() + "/shaders/";
    EXPECT_EQ(ConfigService::shaderFolderPath(0), shaders + shaderTypeName(0));
    // Both a number above the named types and a negative one fall back to the same folder name
    // instead of failing.
    EXPECT_EQ(ConfigService::shaderFolderPath(184), shaders + "Unknown Shader");
    EXPECT_EQ(ConfigService::shaderFolderPath(-1), shaders + "Unknown Shader");

    std::vector<std::string> paths = ConfigService::shaderFolderPaths();
    ASSERT_EQ(paths.size(), 79u);
    EXPECT_EQ(paths.front(), shaders + shaderTypeName(1));
    EXPECT_EQ(paths.back(), shaders + shaderTypeName(120));
    // The list can repeat a folder: type 4 appears twice, so the 79 entries name at most 78
    // different folders, and code that walks the list meets that one twice.
    EXPECT_EQ(std::count(paths.begin(), paths.end(), shaders + shaderTypeName(4)), 2);
}

}  // namespace
