// The veloran program as users start it: its main window, the control table dump, a screenshot,
// and the engine joined when the process is asked to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/ProgramDriver.h"

namespace fs = std::filesystem;
using namespace veloran::test;

TEST(VeloranProgramTest, OpensMainAt1280By800AndJoinsTheEngineOnSigterm) {
    if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    const fs::path shot = testRoot() / "main.png";
    ProgramDriver program({.environment = {{"VLR_UI_SCREENSHOT", shot.string()}}});
    ASSERT_TRUE(program.start()) << "Xvfb or the program did not start";
    // The engine starts slowly on a software renderer: wait for the dump and the picture.
    EXPECT_TRUE(program.waitUntil(
        [&] {
            const auto windows = program.windows();
            return std::any_of(windows.begin(), windows.end(), [](const ui::WindowRecord& w) {
                return w.id == "main" && w.width == 1280 && w.height == 800;
            });
        },
        60));
    EXPECT_TRUE(until([&] { return fs::exists(shot); }, 30));
    EXPECT_EQ(program.terminate(), 0) << program.log();
    EXPECT_NE(program.log().find("Veloran: engine stopped"), std::string::npos) << program.log();
}
