// The shader code editor over a real engine on the manual UI clock, opened from the inspector's
// "Edit Shader Code…": one compile half a second after typing stops, a broken program's line and
// log, the success mark with "MODIFIED" (and "MOD" in the inspector), Ctrl+Return, revert, and
// closing: a text not compiled yet is compiled first, a failed one asks (Keep Editing, Discard),
// and nothing is compiled once the sheet has gone; a program too slow to draw is checked, then
// refused with the reason, and the node keeps its program.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/inspector/ShaderCodeEditor.h"
#include "tests/app/inspector/InspectorTestSupport.h"

using namespace inspectortest;

namespace {

// A fragment program drawing one constant colour, and the same broken on line 5.
const std::string Constant =
    "#version 150\nin vec2 coord;\nout vec4 outputColor;\nvoid main() {\n    outputColor = vec4(0.2, 0.6, 0.9, 1.0);\n}\n";
const std::string BrokenOnLine5 =
    "#version 150\nin vec2 coord;\nout vec4 outputColor;\nvoid main() {\n    outputColor = vec4(0.2, 0.6, 0.9 1.0);\n}\n";
// A loop without end: Mesa's software renderer ends a program's loops after 65535 turns in all, about
// a minute a frame at 1280 x 720 on two cores.
const std::string WhileTrue =
    "#version 150\nin vec2 coord;\nout vec4 outputColor;\nvoid main() {\n    float x = coord.x;\n"
    "    while (true) { x = fract(x * 1.7 + 0.1); if (x > 2.0) break; }\n    outputColor = vec4(x);\n}\n";

struct Sheet {
    Inspector& inspector;
    inspector::ShaderCodeEditorView& view() { return *inspector.codeEditor; }
    const inspector::ShaderCodeEditorState& state() { return inspector.codeEditor->state(); }
    ImGuiHarness& harness() { return inspector.harness(); }

    // Opens the sheet from the inspector's button and waits for the node's text.
    void open() {
        ASSERT_TRUE(inspector.click("inspector-edit-shader-code"));
        ASSERT_TRUE(inspector.engine().framesUntil([&] { return state().loaded && inspector.vm().isIdle(); }));
        harness().frames(2);
    }
    // Everything in the field replaced by the text, typed in `pieces` bursts `gap` seconds apart.
    void typeOver(const std::string& text, int pieces = 1, double gap = 0.2) {
        harness().setModifiers(true);
        harness().pressKey(ImGuiKey_A);
        harness().setModifiers(false);
        const size_t step = (text.size() + size_t(pieces) - 1) / size_t(pieces);
        for (size_t at = 0; at < text.size(); at += step) {
            if (at > 0) ui::UiClock::advance(gap);
            harness().type(text.substr(at, step));
        }
    }
    // Moves the clock and lets what it starts finish.
    void wait(double seconds) {
        ui::UiClock::advance(seconds);
        harness().frame();
        inspector.idle();
        harness().frames(2);
    }
    void ctrlReturn() {
        harness().setModifiers(true);
        harness().pressKey(ImGuiKey_Enter);
        harness().setModifiers(false);
        inspector.idle();
        harness().frames(2);
    }
    // Keeps the gateway's worker busy from holdWorker() to release() or its end, a failed check's
    // return included: the jobs queued meanwhile wait.
    class WorkerHold {
    public:
        WorkerHold() = default;
        WorkerHold(const WorkerHold&) = delete;
        WorkerHold& operator=(const WorkerHold&) = delete;
        ~WorkerHold() { release(); }
        void release() { *held_ = false; }
        std::shared_ptr<std::atomic<bool>> held_ = std::make_shared<std::atomic<bool>>(true);
    };
    std::unique_ptr<WorkerHold> holdWorker() {
        auto hold = std::make_unique<WorkerHold>();
        inspector.gateway().submit(
            [held = hold->held_](VeloranEngine&) {
                while (*held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            },
            [] {});
        return hold;
    }
    bool engineHasEdit(const std::string& node) {
        return inspector.engine().await([&](VeloranEngine& e) { return e.shaderHasCustomSource(node); });
    }
    std::string engineSource(const std::string& node) {
        return inspector.engine().await([&](VeloranEngine& e) { return e.getShaderFragmentSource(node); }).value_or("");
    }
};

}  // namespace

TEST(ShaderCodeEditorTest, CompilesOnceAfterTypingStopsAndShowsItsErrors) {
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    Sheet sheet{inspector};
    const std::string feedback = inspector.show(ShaderTypeFeedback);
    const std::string file = sheet.engineSource(feedback);
    ASSERT_NO_FATAL_FAILURE(sheet.open());
    EXPECT_TRUE(inspector.harness().popupOpen()) << "a modal sheet: the editor's keys stay away";
    EXPECT_EQ(control("shader-code-title")->text, "Feedback");
    EXPECT_EQ(control("shader-code-editor")->text, file);
    EXPECT_TRUE(control("shader-code-editor")->selected) << "the field has the keys";
    EXPECT_FALSE(control("shader-code-status"));
    EXPECT_FALSE(control("shader-code-modified"));
    EXPECT_FALSE(control("shader-code-apply")->enabled);
    EXPECT_FALSE(control("shader-code-revert")->enabled);

    // Typed in bursts 0.2 s apart: nothing compiles until 0.5 s after the last one, then once.
    sheet.typeOver(BrokenOnLine5, 4);
    EXPECT_TRUE(control("shader-code-apply")->enabled);
    sheet.wait(0.4);
    EXPECT_EQ(sheet.view().compilesSent(), 0);
    sheet.wait(0.1);
    EXPECT_EQ(sheet.view().compilesSent(), 1);
    sheet.wait(1.0);
    EXPECT_EQ(sheet.view().compilesSent(), 1);
    EXPECT_EQ(control("shader-code-error-title")->text, "Compile error \u2014 line 5");
    EXPECT_FALSE(control("shader-code-error-log")->text.empty());
    EXPECT_EQ(control("shader-code-status")->text, "exclamationmark.triangle.fill");
    EXPECT_TRUE(control("shader-code-apply")->enabled) << "the text stays unapplied";
    EXPECT_FALSE(sheet.engineHasEdit(feedback)) << "the node keeps what it ran";
    const auto error = control("shader-code-error-title")->rect;
    EXPECT_GT(error.y, control("shader-code-editor")->rect.maxY() - 1) << "the error panel under the editor";

    // Fixed: the mark, "MODIFIED", revert possible; the inspector's "MOD" at its next read.
    sheet.typeOver(Constant);
    sheet.wait(0.5);
    EXPECT_EQ(sheet.view().compilesSent(), 2);
    EXPECT_EQ(control("shader-code-status")->text, "checkmark.circle.fill");
    EXPECT_EQ(control("shader-code-modified")->text, "MODIFIED");
    EXPECT_FALSE(control("shader-code-error-title"));
    EXPECT_TRUE(control("shader-code-revert")->enabled);
    EXPECT_FALSE(control("shader-code-apply")->enabled);
    EXPECT_TRUE(sheet.engineHasEdit(feedback));
    EXPECT_EQ(sheet.engineSource(feedback), Constant);
    inspector.tick();
    EXPECT_EQ(control("inspector-shader-modified")->text, "MOD");

    // Ctrl+Return with nothing new does nothing; typed and put back, nothing compiles.
    sheet.ctrlReturn();
    EXPECT_EQ(sheet.view().compilesSent(), 2);
    inspector.harness().type(" ");
    inspector.harness().pressKey(ImGuiKey_Backspace);
    sheet.wait(1.0);
    EXPECT_EQ(sheet.view().compilesSent(), 2);
    // Ctrl+Return with a change compiles at once.
    sheet.typeOver(Constant + "// once more\n");
    sheet.ctrlReturn();
    EXPECT_EQ(sheet.view().compilesSent(), 3);
    EXPECT_EQ(sheet.engineSource(feedback), Constant + "// once more\n");
    sheet.wait(1.0);
    EXPECT_EQ(sheet.view().compilesSent(), 3) << "the wait that was pending finds nothing new";

    // A text whose wait ends while an older one still compiles is compiled once that one is done
    // (the engine is held busy so the first compile is still out).
    auto hold = sheet.holdWorker();
    sheet.typeOver(BrokenOnLine5);
    ui::UiClock::advance(0.5);
    inspector.harness().frames(2);
    EXPECT_EQ(sheet.view().compilesSent(), 4);
    sheet.typeOver(Constant + "// typed meanwhile\n");
    ui::UiClock::advance(0.5);
    inspector.harness().frames(2);
    EXPECT_EQ(sheet.view().compilesSent(), 4) << "turned away while the other compiles";
    hold->release();
    inspector.idle();
    inspector.harness().frames(2);
    EXPECT_EQ(sheet.view().compilesSent(), 5);
    EXPECT_EQ(sheet.engineSource(feedback), Constant + "// typed meanwhile\n");
    EXPECT_EQ(control("shader-code-status")->text, "checkmark.circle.fill");
    sheet.wait(1.0);
    EXPECT_EQ(sheet.view().compilesSent(), 5);

    // Broken again, then the node's running text typed back, once after the failure showed and once
    // while the broken one still compiled: the status tells of the running text again, with nothing
    // compiled for it.
    const std::string running = Constant + "// typed meanwhile\n";
    sheet.typeOver(BrokenOnLine5);
    sheet.wait(0.5);
    EXPECT_EQ(sheet.view().compilesSent(), 6);
    EXPECT_EQ(control("shader-code-status")->text, "exclamationmark.triangle.fill");
    sheet.typeOver(running);
    sheet.wait(1.0);
    hold = sheet.holdWorker();
    sheet.typeOver(BrokenOnLine5 + "// broken again\n");
    ui::UiClock::advance(0.5);
    inspector.harness().frames(2);
    sheet.typeOver(running);
    hold->release();
    sheet.wait(1.0);
    EXPECT_EQ(sheet.view().compilesSent(), 7);
    EXPECT_EQ(control("shader-code-status")->text, "checkmark.circle.fill");
    EXPECT_FALSE(control("shader-code-error-title"));
    EXPECT_FALSE(control("shader-code-apply")->enabled);
    EXPECT_EQ(sheet.engineSource(feedback), running);

    // Revert: the file's text, no badge, no mark; the inspector's "MOD" goes.
    ASSERT_TRUE(inspector.click("shader-code-revert"));
    inspector.idle();
    inspector.harness().frames(2);
    EXPECT_EQ(control("shader-code-editor")->text, file);
    EXPECT_FALSE(control("shader-code-modified"));
    EXPECT_FALSE(control("shader-code-status"));
    EXPECT_FALSE(control("shader-code-revert")->enabled);
    EXPECT_FALSE(sheet.engineHasEdit(feedback));
    inspector.tick();
    EXPECT_FALSE(control("inspector-shader-modified"));
}

TEST(ShaderCodeEditorTest, ClosingCompilesWhatWasTypedAndAsksBeforeDroppingAFailedText) {
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    Sheet sheet{inspector};
    const std::string feedback = inspector.show(ShaderTypeFeedback);
    ASSERT_NO_FATAL_FAILURE(sheet.open());

    // Escape right after typing: the text is compiled, then the sheet goes; nothing after that.
    sheet.typeOver(Constant);
    inspector.harness().pressKey(ImGuiKey_Escape);
    inspector.idle();
    inspector.harness().frames(2);
    EXPECT_FALSE(inspector.vm().graph.shaderCodeEditorTarget->has_value());
    EXPECT_FALSE(control("shader-code-sheet"));
    EXPECT_EQ(sheet.engineSource(feedback), Constant);
    const int compiles = sheet.view().compilesSent();
    sheet.wait(2.0);
    EXPECT_EQ(sheet.view().compilesSent(), compiles) << "nothing compiled after closing";

    // Opened again: the node's edited text with "MODIFIED".
    ASSERT_NO_FATAL_FAILURE(sheet.open());
    EXPECT_EQ(control("shader-code-editor")->text, Constant);
    EXPECT_EQ(control("shader-code-modified")->text, "MODIFIED");

    // A text that fails: Escape asks; Keep Editing stays with the text; Escape again asks;
    // "Discard" closes and the node keeps the program it ran.
    sheet.typeOver(BrokenOnLine5);
    sheet.wait(0.5);
    ASSERT_EQ(control("shader-code-error-title")->text, "Compile error \u2014 line 5");
    inspector.harness().pressKey(ImGuiKey_Escape);
    inspector.idle();
    inspector.harness().frames(2);
    ASSERT_TRUE(control("shader-code-discard"));
    EXPECT_TRUE(control("shader-code-keep-editing"));
    ASSERT_TRUE(inspector.click("shader-code-keep-editing"));
    inspector.harness().frames(2);
    EXPECT_FALSE(control("shader-code-discard"));
    EXPECT_TRUE(control("shader-code-sheet"));
    EXPECT_EQ(control("shader-code-editor")->text, BrokenOnLine5);
    ASSERT_TRUE(inspector.click("shader-code-close"));
    inspector.harness().frames(2);
    ASSERT_TRUE(control("shader-code-discard")) << "the close button asks as Escape does";
    const int beforeDiscard = sheet.view().compilesSent();
    ASSERT_TRUE(inspector.click("shader-code-discard"));
    inspector.idle();
    inspector.harness().frames(2);
    EXPECT_FALSE(control("shader-code-sheet"));
    EXPECT_FALSE(inspector.vm().graph.shaderCodeEditorTarget->has_value());
    EXPECT_EQ(sheet.view().compilesSent(), beforeDiscard);
    EXPECT_EQ(sheet.engineSource(feedback), Constant);
    EXPECT_TRUE(sheet.engineHasEdit(feedback));
}

TEST(ShaderCodeEditorTest, AProgramTooSlowToDrawIsCheckedThenRefusedAndTheNodeKeepsItsProgram) {
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    Sheet sheet{inspector};
    const std::string feedback = inspector.show(ShaderTypeFeedback);
    const std::string file = sheet.engineSource(feedback);
    ASSERT_NO_FATAL_FAILURE(sheet.open());

    // While the compile and its trial are on their way (the worker is held before them, so the
    // frames in between are seen): "Checking…", nothing to apply.
    auto hold = sheet.holdWorker();
    sheet.typeOver(WhileTrue);
    ui::UiClock::advance(0.5);
    inspector.harness().frames(2);
    EXPECT_EQ(sheet.view().compilesSent(), 1);
    const auto checking = control("shader-code-checking");
    EXPECT_TRUE(checking && checking->text == "Checking\u2026");
    EXPECT_FALSE(control("shader-code-status"));
    EXPECT_FALSE(control("shader-code-apply")->enabled);
    hold->release();
    inspector.idle();
    inspector.harness().frames(2);

    // Refused, saying why; the node runs its file's program.
    EXPECT_FALSE(control("shader-code-checking"));
    ASSERT_TRUE(control("shader-code-error-title"));
    EXPECT_EQ(control("shader-code-error-title")->text, "Not applied \u2014 too slow to draw");
    // Told from its small draws, or ended at the bound on a machine too loaded to draw them in time.
    ASSERT_TRUE(control("shader-code-error-log"));
    const std::string why = control("shader-code-error-log")->text;
    EXPECT_TRUE(why.find("seconds of processor time to draw each") != std::string::npos ||
                why.find("did not finish drawing a small test frame within") != std::string::npos)
        << why;
    EXPECT_NE(why.find("so the node keeps the program it runs"), std::string::npos) << why;
    EXPECT_EQ(control("shader-code-status")->text, "exclamationmark.triangle.fill");
    EXPECT_FALSE(control("shader-code-modified"));
    EXPECT_FALSE(sheet.engineHasEdit(feedback));
    EXPECT_EQ(sheet.engineSource(feedback), file);

    // Escape asks before the refused text is dropped, and says what is wrong with it.
    inspector.harness().pressKey(ImGuiKey_Escape);
    inspector.idle();
    inspector.harness().frames(2);
    ASSERT_TRUE(control("shader-code-discard-title"));
    EXPECT_EQ(control("shader-code-discard-title")->text, "The edited code is too slow to draw.");
    ASSERT_TRUE(inspector.click("shader-code-discard"));
    inspector.idle();
    inspector.harness().frames(2);
    EXPECT_FALSE(control("shader-code-sheet"));
    EXPECT_FALSE(sheet.engineHasEdit(feedback));
}
