// The shader code editor in the real program on an X server of its own, driven with xdotool: a
// saved Feedback node fed by a generator is selected with Ctrl+A, "Edit Shader Code…" opens the
// sheet, a program broken on line 5 is typed over the node's own and shows "Compile error — line 5",
// the fixed one the success mark and "MODIFIED"; Escape closes the sheet, and a capture of the
// display shows the inspector's picture in the program's colour where the table says it is. The
// captures join the inspector's contact sheet.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "app/widgets/Pictures.h"
#include "tests/app/inspector/InspectorProgram.h"
#include "tests/app/inspector/InspectorScreens.h"
#include "tests/support/ProgramDriver.h"
#include "tests/support/Screens.h"

namespace fs = std::filesystem;
using namespace veloran::test;

namespace {

const std::string BrokenOnLine5 =
    "#version 150\nin vec2 coord;\nout vec4 outputColor;\nvoid main() {\noutputColor = vec4(0.2, 0.6, 0.9 1.0);\n}\n";
const std::string Constant =
    "#version 150\nin vec2 coord;\nout vec4 outputColor;\nvoid main() {\noutputColor = vec4(0.2, 0.6, 0.9, 1.0);\n}\n";

// Clicks the control until what it opens shows (a loaded machine may draw the frame that takes the
// click late); false after three tries.
bool clickUntilShown(ProgramDriver& program, const std::string& id, const std::string& shown) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!program.click(id)) return false;
        if (program.waitFor(shown, 15)) return true;
    }
    return false;
}

}  // namespace

TEST(ShaderCodeProgramTest, ABrokenProgramShowsItsLineAndTheFixedOneRunsInThePicture) {
    if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    ProgramDriver program;
    const nlohmann::json saved = {
        {"shaders",
         {{"feedback-node",
           {{"shaderType", 7}, {"shaderId", "feedback-node"}, {"x", 360}, {"y", 40},
            {"param", {{"Feedback Mix", {{"name", "Feedback Mix"}, {"paramId", "feedback-mix"}, {"value", 0.6}}}}},
            {"osc", nlohmann::json::object()}}}}},
        {"sources",
         {{"generator", {{"videoSourceType", 4}, {"shaderSourceType", 39}, {"id", "generator"}, {"x", 40}, {"y", 40}}}}},
        {"connections",
         {{"cable",
           {{"id", "cable"}, {"start", "generator"}, {"end", "feedback-node"}, {"type", 1}, {"inputSlot", 0},
            {"outputSlot", 0}}}}}};
    ASSERT_TRUE(inspectortest::startOver(program, saved));
    // Ctrl+A selects both nodes: the list; a click on the Feedback node's row shows it alone.
    ASSERT_TRUE(program.key("ctrl+a"));
    ASSERT_TRUE(program.waitFor("inspector-selected-node-feedback-node", 20)) << program.log();
    ASSERT_TRUE(clickUntilShown(program, "inspector-selected-node-feedback-node", "inspector-edit-shader-code"))
        << program.log();
    ASSERT_TRUE(program.waitForText("inspector-node-name", "Feedback", 20)) << program.log();
    ASSERT_TRUE(clickUntilShown(program, "inspector-edit-shader-code", "shader-code-sheet")) << program.log();
    const auto fieldHasKeys = [&] {
        const auto field = program.control("shader-code-editor");
        return field && field->enabled && field->selected && !field->text.empty();
    };
    // A click sent again while a slow machine was still opening the sheet lands on the sheet and
    // takes the keys from the field: a user clicks into it then.
    if (!program.waitUntil(fieldHasKeys, 20)) program.click("shader-code-editor");
    ASSERT_TRUE(program.waitUntil(fieldHasKeys)) << "the sheet's field has the node's program and the keys";

    // Broken on line 5, typed over the node's program (selected first, in a frame of its own).
    ASSERT_TRUE(program.replaceText("shader-code-editor", BrokenOnLine5))
        << program.control("shader-code-editor")->text << "\n" << program.log();
    ASSERT_TRUE(program.waitForText("shader-code-error-title", "Compile error \u2014 line 5", 30))
        << (program.control("shader-code-error-title") ? program.control("shader-code-error-title")->text : "none")
        << "\n" << program.control("shader-code-editor")->text;
    EXPECT_TRUE(program.waitForText("shader-code-status", "exclamationmark.triangle.fill"));
    EXPECT_TRUE(program.capture(screensFolder() / "inspector-code-editor-error.png", "main"));

    // Fixed: the success mark and "MODIFIED".
    ASSERT_TRUE(program.replaceText("shader-code-editor", Constant))
        << program.control("shader-code-editor")->text << "\n" << program.log();
    ASSERT_TRUE(program.waitForText("shader-code-status", "checkmark.circle.fill", 30)) << program.log();
    EXPECT_TRUE(program.waitForText("shader-code-modified", "MODIFIED"));
    EXPECT_FALSE(program.shows("shader-code-error-title"));

    // Escape closes the sheet; the inspector's picture shows the program's colour.
    ASSERT_TRUE(program.key("Escape"));
    ASSERT_TRUE(program.waitForGone("shader-code-sheet")) << program.log();
    ASSERT_TRUE(program.waitForText("inspector-shader-modified", "MOD"));
    const auto preview = program.waitFor("inspector-preview");
    ASSERT_TRUE(preview);
    const fs::path picture = screensFolder() / "inspector-program-code.png";
    // The picture arrives within frames; a capture with the colour in the middle of it ends the wait.
    bool coloured = false;
    std::string seen;
    for (int attempt = 0; attempt < 20 && !coloured; ++attempt) {
        ASSERT_TRUE(program.capture(picture, "main"));
        const auto image = decodeStrandThumbnail(picture.string());
        ASSERT_TRUE(image);
        coloured = true;
        for (float fx : {0.3f, 0.5f, 0.7f})
            for (float fy : {0.3f, 0.5f, 0.7f}) {
                const int x = int(preview->rect.x + fx * preview->rect.w), y = int(preview->rect.y + fy * preview->rect.h);
                if (x < 0 || y < 0 || x >= image->width || y >= image->height) {
                    coloured = false;
                    continue;
                }
                const uint8_t* p = &image->rgba[(size_t(y) * image->width + x) * 4];
                seen = std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
                if (std::abs(p[0] - 51) > 8 || std::abs(p[1] - 153) > 8 || std::abs(p[2] - 230) > 8) coloured = false;
            }
        if (!coloured) program.settle();
    }
    EXPECT_TRUE(coloured) << "the preview shows " << seen;
    EXPECT_EQ(program.quit(), 0) << program.log();
    inspectortest::refreshContactSheet();
}
