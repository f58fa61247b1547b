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
// A loop without end: Mesa's software renderer ends a program's loops after 65535 turns in all, about
// a minute a frame at 1280 x 720 on two cores.
const std::string Endless =
    "#version 150\nin vec2 coord;\nout vec4 outputColor;\nvoid main() {\nfloat x = coord.x;\n"
    "while (true) { x = fract(x * 1.7 + 0.1); if (x > 2.0) break; }\noutputColor = vec4(x, 0.0, 0.0, 1.0);\n}\n";

// Clicks the control until what it opens shows (a loaded machine may draw the frame that takes the
// click late); false after three tries.
bool clickUntilShown(ProgramDriver& program, const std::string& id, const std::string& shown) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!program.click(id)) return false;
        if (program.waitFor(shown, 15)) return true;
    }
    return false;
}

// A saved Feedback node fed by the IsoFract generator.
const nlohmann::json FedFeedbackNode = {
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

// Starts the program over FedFeedbackNode and opens the code editor's sheet on the Feedback node,
// its field holding the node's program and the keys.
::testing::AssertionResult openSheet(ProgramDriver& program) {
    if (auto started = inspectortest::startOver(program, FedFeedbackNode); !started) return started;
    const auto failed = [&](const char* step) {
        return ::testing::AssertionFailure() << "the sheet did not open: " << step << "\n" << program.log();
    };
    // Ctrl+A selects both nodes: the list; a click on the Feedback node's row shows it alone.
    if (!program.key("ctrl+a") || !program.waitFor("inspector-selected-node-feedback-node", 60))
        return failed("no list of the selected nodes");
    if (!clickUntilShown(program, "inspector-selected-node-feedback-node", "inspector-edit-shader-code") ||
        !program.waitForText("inspector-node-name", "Feedback", 60))
        return failed("the Feedback node's inspector did not show");
    if (!clickUntilShown(program, "inspector-edit-shader-code", "shader-code-sheet")) return failed("no sheet");
    const auto fieldHasKeys = [&] {
        const auto field = program.control("shader-code-editor");
        return field && field->enabled && field->selected && !field->text.empty();
    };
    // A click sent again while a slow machine was still opening the sheet lands on the sheet and
    // takes the keys from the field: a user clicks into it then.
    if (!program.waitUntil(fieldHasKeys, 20)) program.click("shader-code-editor");
    if (!program.waitUntil(fieldHasKeys))
        return ::testing::AssertionFailure() << "the sheet's field has no program or not the keys";
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(ShaderCodeProgramTest, ABrokenProgramShowsItsLineAndTheFixedOneRunsInThePicture) {
    if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    ProgramDriver program;
    ASSERT_TRUE(openSheet(program));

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

// An endless program typed into the editor is tried apart from the program before it would run: the
// editor says it is being checked, then that it is refused, while the window keeps drawing and the
// node keeps its program, and the program quits at once.
TEST(ShaderCodeProgramTest, AnEndlessProgramIsRefusedWhileTheWindowDrawsAndTheNodeKeepsItsProgram) {
    if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    ProgramDriver program;
    ASSERT_TRUE(openSheet(program));
    const auto preview = program.waitFor("inspector-preview");
    ASSERT_TRUE(preview);
    const auto frames = [&] {
        for (const auto& window : program.windows())
            if (window.id == "main") return window.frames;
        return uint64_t(0);
    };

    ASSERT_TRUE(program.replaceText("shader-code-editor", Endless)) << program.log();
    const uint64_t typed = frames();
    // Refused within the trial's bound (15 seconds) and a few more; a window stuck behind the
    // program draws no more frames and writes no more tables. The warning shows once no text is
    // being checked: a piece typed while an earlier text was tried (one refused too, the last line
    // break not typed yet) is tried after it, the title telling of the earlier one meanwhile.
    const auto refusedShown = [&] {
        const auto title = program.control("shader-code-error-title");
        const auto status = program.control("shader-code-status");
        return title && title->text.rfind("Not applied", 0) == 0 && status &&
               status->text == "exclamationmark.triangle.fill";
    };
    ASSERT_TRUE(program.waitUntil(refusedShown, 2 * 25 * SanitizerSlowdown))
        << (program.control("shader-code-error-title") ? program.control("shader-code-error-title")->text : "no title")
        << ", " << (program.control("shader-code-status") ? program.control("shader-code-status")->text : "no status") << "\n"
        << program.log();
    EXPECT_FALSE(program.shows("shader-code-modified"));
    // The window goes on drawing the node's live picture.
    const uint64_t refused = frames();
    EXPECT_GT(refused, typed);
    EXPECT_TRUE(program.waitUntil([&] { return frames() > refused + 5; }, 10)) << program.log();

    // The node still runs its own program: the inspector's picture moves.
    const fs::path first = screensFolder() / "inspector-code-editor-refused.png", second = program.folder() / "later.png";
    ASSERT_TRUE(program.capture(first, "main"));
    const auto pixelsAt = [&](const fs::path& png) {
        std::vector<uint8_t> pixels;
        const auto image = decodeStrandThumbnail(png.string());
        if (!image) return pixels;
        for (float fx : {0.2f, 0.4f, 0.6f, 0.8f})
            for (float fy : {0.2f, 0.4f, 0.6f, 0.8f}) {
                const int x = int(preview->rect.x + fx * preview->rect.w), y = int(preview->rect.y + fy * preview->rect.h);
                if (x < 0 || y < 0 || x >= image->width || y >= image->height) continue;
                const uint8_t* p = &image->rgba[(size_t(y) * image->width + x) * 4];
                pixels.insert(pixels.end(), p, p + 3);
            }
        return pixels;
    };
    const auto early = pixelsAt(first);
    ASSERT_FALSE(early.empty());
    bool moved = false;
    for (int attempt = 0; attempt < 10 && !moved; ++attempt) {
        program.settle();
        ASSERT_TRUE(program.capture(second, "main"));
        moved = pixelsAt(second) != early;
    }
    EXPECT_TRUE(moved) << "the inspector's picture stood still";

    // Escape asks about the refused text; "Discard" keeps the node's program.
    ASSERT_TRUE(program.key("Escape"));
    ASSERT_TRUE(program.waitFor("shader-code-discard", 10)) << program.log();
    ASSERT_TRUE(program.click("shader-code-discard"));
    ASSERT_TRUE(program.waitForGone("shader-code-sheet", 10)) << program.log();
    EXPECT_FALSE(program.shows("inspector-shader-modified"));
    EXPECT_EQ(program.quit(10), 0) << program.log();
}
