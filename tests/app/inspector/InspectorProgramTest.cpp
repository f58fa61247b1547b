// The inspector in the real program on an X server of its own, driven as a user would: a saved
// Feedback node selected with Ctrl+A, its pad dragged, a value typed into a row, an oscillator
// switched on with the row's toggle; after SIGTERM the configuration holds the values and the
// oscillator. A capture of the display joins the inspector's contact sheet.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "tests/app/inspector/InspectorProgram.h"
#include "tests/app/inspector/InspectorScreens.h"
#include "tests/support/ProgramDriver.h"
#include "tests/support/Screens.h"

namespace fs = std::filesystem;
using namespace veloran::test;

namespace {

// The first control whose id starts with the prefix.
std::optional<ui::ControlRecord> startingWith(const ProgramDriver& program, const std::string& prefix) {
    for (const auto& c : program.controls())
        if (c.id.rfind(prefix, 0) == 0) return c;
    return std::nullopt;
}

// A saved configuration of one Feedback node with Main Alpha at 1 (and Feedback Mix at 0.6).
nlohmann::json savedFeedback(bool withMix) {
    nlohmann::json param = {{"Main Alpha", {{"name", "Main Alpha"}, {"paramId", "main-alpha"}, {"value", 1.0}}}};
    if (withMix) param["Feedback Mix"] = {{"name", "Feedback Mix"}, {"paramId", "feedback-mix"}, {"value", 0.6}};
    return {{"shaders",
             {{"feedback-node",
               {{"shaderType", 7}, {"shaderId", "feedback-node"}, {"x", 40}, {"y", 40}, {"param", param},
                {"osc", nlohmann::json::object()}}}}}};
}

}  // namespace

TEST(InspectorProgramTest, EditsMadeInTheInspectorAreInTheConfigurationAfterSigterm) {
    if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    ProgramDriver program;
    ASSERT_TRUE(inspectortest::startOver(program, savedFeedback(true)));
    // Ctrl+A selects the node: the inspector shows it.
    ASSERT_TRUE(program.key("ctrl+a"));
    ASSERT_TRUE(program.waitForText("inspector-node-name", "Feedback", 20)) << program.log();

    // The pad above the list dragged to its top-left quarter, once the inspector has moved in.
    // The inspector's scroll bar may come in frames after the rows (later on a busy machine),
    // narrowing the pad under the pointer: the handle lands where the pointer is on the pad as it
    // is drawn at the end.
    const auto pad = program.waitForStill("inspector-position-pad");
    ASSERT_TRUE(pad);
    const ui::Vec2 target{pad->rect.x + pad->rect.w * 0.25f, pad->rect.y + pad->rect.h * 0.25f};
    ASSERT_TRUE(program.drag("inspector-position-pad", target));
    double expectedX = -0.5, expectedY = 0.5;
    auto axisText = [](const char* axis, double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%s: %.2f", axis, value);
        return std::string(text);
    };
    ASSERT_TRUE(program.waitUntil([&] {
        const auto now = program.control("inspector-position-pad");
        const auto x = startingWith(program, "position-axis-X");
        if (!now || !x) return false;
        expectedX = (target.x - now->rect.x) / now->rect.w * 2 - 1;
        expectedY = 1 - (target.y - now->rect.y) / now->rect.h * 2;
        return x->text == axisText("X", expectedX);
    })) << startingWith(program, "position-axis-X")->text << " against " << axisText("X", expectedX);

    // A value typed into Main Alpha's row.
    ASSERT_TRUE(program.click("param-value-main-alpha"));
    ASSERT_TRUE(program.waitFor("param-value-field-main-alpha"));
    ASSERT_TRUE(program.type("0.42"));
    ASSERT_TRUE(program.key("Return"));
    ASSERT_TRUE(program.waitForText("param-value-main-alpha", "0.42")) << program.control("param-value-main-alpha")->text;

    // Feedback Mix's oscillator switched on from its row.
    ASSERT_TRUE(program.click("osc-toggle-feedback-mix"));
    ASSERT_TRUE(program.waitFor("osc-controls-feedback-mix")) << program.log();
    ASSERT_TRUE(program.waitForText("osc-toggle-feedback-mix", "waveform.circle.fill"));
    const fs::path picture = screensFolder() / "inspector-program.png";
    EXPECT_TRUE(program.capture(picture, "main"));

    EXPECT_EQ(program.terminate(), 0) << program.log();
    std::ifstream in(inspectortest::configOf(program));
    const auto onDisk = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(onDisk.is_object());
    const auto node = onDisk.value("/shaders/feedback-node"_json_pointer, nlohmann::json());
    ASSERT_TRUE(node.is_object()) << onDisk.dump(2);
    EXPECT_NEAR(node.value("/param/Main Alpha/value"_json_pointer, 0.0), 0.42, 1e-6) << node.dump(2);
    EXPECT_NEAR(node.value("/param/X/value"_json_pointer, 0.0), expectedX, 0.02) << node.dump(2);
    EXPECT_NEAR(node.value("/param/Y/value"_json_pointer, 0.0), expectedY, 0.02) << node.dump(2);
    EXPECT_TRUE(node.value("/osc"_json_pointer, nlohmann::json()).contains("Feedback Mix")) << node.dump(2);
    inspectortest::refreshContactSheet();
}

// Keys typed at once after a click on a parameter's value belong to the field the click opens,
// however soon they come: the field takes the keyboard focus a frame or two after the click, and
// the editor's shortcuts leave the keys meanwhile (Backspace deleted the node, Space paused it,
// "0.42" set 2.00).
TEST(InspectorProgramTest, KeysTypedAtOnceAfterAClickOnAValueGoToItsField) {
    if (const std::string missing = ProgramDriver::missingTools(); !missing.empty()) GTEST_SKIP() << missing;
    ProgramDriver program;
    ASSERT_TRUE(inspectortest::startOver(program, savedFeedback(false)));
    ASSERT_TRUE(program.key("ctrl+a"));
    ASSERT_TRUE(program.waitForText("inspector-node-name", "Feedback", 20)) << program.log();
    ASSERT_TRUE(program.waitForStill("param-value-main-alpha"));

    const std::string value = "param-value-main-alpha", field = "param-value-field-main-alpha";
    const auto fieldText = [&] { return program.shows(field) ? program.control(field)->text : std::string("no field"); };
    // Typed into the field, which the click opened with its text selected.
    ASSERT_TRUE(program.clickThenType(value, "0.42"));
    EXPECT_TRUE(program.waitForText(field, "0.42")) << fieldText();
    ASSERT_TRUE(program.key("Return"));
    EXPECT_TRUE(program.waitForText(value, "0.42")) << program.control(value)->text;
    // Keys the editor's shortcuts would take (pause, delete) edit the field's text instead.
    struct Case {
        const char* keys;   // xdotool's key names
        const char* shown;  // the field's text then
    };
    for (const Case& c : {Case{"space", " "}, Case{"BackSpace", ""}}) {
        SCOPED_TRACE(c.keys);
        ASSERT_TRUE(program.clickThenKeys(value, c.keys));
        EXPECT_TRUE(program.waitForText(field, c.shown)) << fieldText();
        ASSERT_TRUE(program.settle());
        ASSERT_TRUE(program.shows("inspector-node-name")) << "the node was deleted";
        EXPECT_TRUE(program.waitForText("node-play-feedback-node", "pause.fill")) << "the node was paused";
        ASSERT_TRUE(program.key("Escape"));
        EXPECT_TRUE(program.waitForText(value, "0.42")) << fieldText();
    }
    EXPECT_EQ(program.terminate(), 0) << program.log();
}
