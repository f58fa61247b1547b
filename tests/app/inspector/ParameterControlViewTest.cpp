// Parameter rows in the harness over a real engine: every kind of row edited by simulated input
// and read back through the engine client (slider, typed value, integer steps and slider, options,
// switch, colour, text, the list's pad and the pad above the list), typed values that are no
// numbers, reset, favourite, selection and the shell's keys; and the engine's values shown without
// ever being sent back (a float stays a float when its integer or switch form moves).
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <cmath>

#include "app/inspector/ParameterControlView.h"
#include "app/shell/Shortcuts.h"
#include "platform/ui/Notifications.h"
#include "tests/app/inspector/InspectorTestSupport.h"

using namespace inspectortest;

namespace {

constexpr int SourceTypeElectricEels = 78;  // "Layer Count": an integer without options
constexpr int SourceTypeColorOverlay = 24;  // a colour
constexpr int ShaderTypeWindows = 159;      // texts, a switch, "X Position" and "Y Position"

// A point of a control at fractions of its width and height.
ImVec2 at(const std::string& id, float fx, float fy = 0.5f) {
    const auto r = control(id);
    EXPECT_TRUE(r) << id;
    if (!r) return ImVec2(-1, -1);
    return ImVec2(r->rect.x + fx * r->rect.w, r->rect.y + fy * r->rect.h);
}

// A Feedback node selected and read, the welcome screen gone so that the shell's keys reach the
// editor; its id.
std::string showForKeys(Inspector& inspector) {
    const std::string feedback = inspector.addShader(ShaderTypeFeedback);
    inspector.vm().panels.showWelcomeScreen.set(false);
    inspector.select(feedback);
    inspector.tick();
    return feedback;
}

}  // namespace

TEST(ParameterControlViewTest, EveryKindOfRowEditedByInputReachesTheEngine) {
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    auto& harness = inspector.harness();
    const std::string feedback = inspector.show(ShaderTypeFeedback);
    const auto read = [&](const std::string& node, const std::optional<ParameterInfo>& p) {
        return *inspector.engineParameter(node, p->id);
    };

    // A slider dragged to three quarters of its track.
    const auto mix = inspector.parameterNamed("Feedback Mix");
    harness.drag(at("param-slider-" + mix->id, 0.3f), at("param-slider-" + mix->id, 0.75f));
    inspector.idle();
    EXPECT_NEAR(read(feedback, mix).value, 0.75f, 0.01f);

    // A value typed into the value's field (a click selects what it shows).
    ASSERT_TRUE(inspector.click("param-value-" + mix->id));
    harness.frames(2);  // the field takes the focus
    ASSERT_TRUE(control("param-value-field-" + mix->id));
    harness.type("0.25");
    harness.pressKey(ImGuiKey_Enter);
    inspector.idle();
    EXPECT_FLOAT_EQ(read(feedback, mix).value, 0.25f);
    EXPECT_FALSE(control("param-value-field-" + mix->id));
    EXPECT_EQ(control("param-value-" + mix->id)->text, "0.25");

    // Options: the third blend mode.
    const auto blend = inspector.parameterNamed("Blend Mode");
    ASSERT_TRUE(inspector.click("param-picker-" + blend->id));
    harness.frame();
    ASSERT_TRUE(harness.popupOpen());
    ASSERT_TRUE(controlWithText(blend->options[2]));
    harness.click(centre(*controlWithText(blend->options[2])));
    inspector.idle();
    EXPECT_EQ(read(feedback, blend).intValue, 2);
    EXPECT_EQ(control("param-picker-" + blend->id)->text, blend->options[2]);

    // A switch.
    const auto priority = inspector.parameterNamed("Main Takes Priority");
    ASSERT_TRUE(inspector.click("param-toggle-" + priority->id));
    inspector.idle();
    EXPECT_TRUE(read(feedback, priority).boolValue);

    // The pad above the list: a press at three quarters across, a quarter down (Y's maximum on top).
    harness.click(at("inspector-position-pad", 0.75f, 0.25f));
    inspector.idle();
    EXPECT_NEAR(read(feedback, inspector.parameterNamed("X")).value, 0.5f, 0.02f);
    EXPECT_NEAR(read(feedback, inspector.parameterNamed("Y")).value, 0.5f, 0.02f);

    // An integer: plus, minus at its bounds, and its slider.
    const std::string eels = inspector.show(SourceTypeElectricEels, true);
    const auto layers = inspector.parameterNamed("Layer Count");
    ASSERT_TRUE(layers && layers->options.empty());
    EXPECT_EQ(control("param-int-value-" + layers->id)->text, "4");
    ASSERT_TRUE(inspector.click("param-int-plus-" + layers->id));
    inspector.idle();
    EXPECT_EQ(read(eels, layers).intValue, 5);
    EXPECT_FLOAT_EQ(read(eels, layers).value, 5.f);
    harness.drag(at("param-slider-" + layers->id, 0.5f), at("param-slider-" + layers->id, 0.f));
    inspector.idle();
    EXPECT_EQ(read(eels, layers).intValue, 1);
    harness.frame();
    EXPECT_FALSE(control("param-int-minus-" + layers->id)->enabled) << "at the minimum";
    EXPECT_TRUE(control("param-int-plus-" + layers->id)->enabled);
    // The list's pad of the orb: its top edge is Orb Y's minimum.
    const auto orbX = inspector.parameterNamed("Orb X"), orbY = inspector.parameterNamed("Orb Y");
    harness.click(at("position-pad-" + orbX->id, 0.25f, 0.f));
    inspector.idle();
    EXPECT_NEAR(read(eels, orbX).value, orbX->minValue + 0.25f * (orbX->maxValue - orbX->minValue), 0.02f);
    EXPECT_NEAR(read(eels, orbY).value, orbY->minValue, 0.01f);

    // A colour dragged to the picker's black corner.
    const std::string overlay = inspector.show(SourceTypeColorOverlay, true);
    std::optional<ParameterInfo> color;
    for (const auto& p : *inspector.vm().graph.inspectorParameters)
        if (p.parameterType == ParameterInfo::ParameterType::color && !color) color = p;
    ASSERT_TRUE(color);
    ASSERT_TRUE(inspector.click("param-color-" + color->id));
    harness.frame();
    const auto popovers = harness.windowRects("##Popup_");
    ASSERT_EQ(popovers.size(), 1u);
    harness.drag(ImVec2(popovers[0].x + 60, popovers[0].y + 40), ImVec2(popovers[0].x + 8, popovers[0].y + 8 + 150));
    inspector.idle();
    const auto c = read(overlay, color).color;
    EXPECT_NEAR(c.r + c.g + c.b, 0, 0.02);
    harness.click(ImVec2(2, 2));  // closes the popover

    // Texts: each edit goes at once; Escape leaves the field with what was sent.
    const std::string windows = inspector.show(ShaderTypeWindows);
    const auto title = inspector.parameterNamed("Window Title");
    ASSERT_TRUE(inspector.click("param-text-" + title->id));
    harness.pressKey(ImGuiKey_End);
    harness.type(" Now");
    inspector.idle();
    EXPECT_EQ(read(windows, title).stringValue, "About Veloran Now");
    harness.pressKey(ImGuiKey_Escape);
    inspector.idle();
    harness.frames(2);
    EXPECT_EQ(control("param-text-" + title->id)->text, "About Veloran Now");
    EXPECT_EQ(read(windows, title).stringValue, "About Veloran Now");
    // The pad of X Position and Y Position (Y's maximum on top).
    const auto xPosition = inspector.parameterNamed("X Position");
    harness.click(at("position-pad-" + xPosition->id, 0.25f, 0.25f));
    inspector.idle();
    EXPECT_NEAR(read(windows, xPosition).value, 0.25f, 0.01f);
    EXPECT_NEAR(read(windows, inspector.parameterNamed("Y Position")).value, 0.75f, 0.02f);
}

TEST(ParameterControlViewTest, OnlyWholeNumbersAreCommittedAndClampedToTheRange) {
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    auto& harness = inspector.harness();
    const std::string feedback = inspector.show(ShaderTypeFeedback);
    const ParameterInfo delay = *inspector.parameterNamed("Delay Amount");  // 0 to 28
    const std::pair<const char*, float> typed[] = {{"1e3", 28}, {" 5", 28}, {"5a", 28}, {"nan", 28}, {"-4", 0}, {"7.5", 7.5f}};
    for (const auto& [text, expected] : typed) {
        ASSERT_TRUE(inspector.click("param-value-" + delay.id));
        harness.frames(2);
        harness.type(text);
        harness.pressKey(ImGuiKey_Enter);
        inspector.idle();
        EXPECT_FLOAT_EQ(inspector.engineParameter(feedback, delay.id)->value, expected) << '"' << text << '"';
        EXPECT_FALSE(control("param-value-field-" + delay.id)) << "the field closes either way";
    }
    // Escape closes the field and sends nothing.
    ASSERT_TRUE(inspector.click("param-value-" + delay.id));
    harness.frames(2);
    harness.type("3");
    harness.pressKey(ImGuiKey_Escape);
    inspector.idle();
    EXPECT_FLOAT_EQ(inspector.engineParameter(feedback, delay.id)->value, 7.5f);
    EXPECT_FALSE(control("param-value-field-" + delay.id));
}

TEST(ParameterControlViewTest, ResetFavouriteSelectionAndTheShellsKeys) {
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    auto& harness = inspector.harness();
    const std::string feedback = showForKeys(inspector);
    const ParameterInfo alpha = *inspector.parameterNamed("Main Alpha");

    // A click in the row, on its name, selects it.
    harness.click(at("param-row-" + alpha.id, 0.1f, 0.2f));
    EXPECT_EQ(*inspector.vm().graph.selectedParameterId, alpha.id);
    harness.frame();
    EXPECT_TRUE(control("param-row-" + alpha.id)->selected);

    // A digit typed in the editor opens the row's field with it; the next keys extend it.
    EditorShortcuts shortcuts(inspector.editor.vm);
    const ui::KeyContext main{"main", false, false};
    ASSERT_TRUE(shortcuts.handleKeyDown(GLFW_KEY_PERIOD, {}, main));
    harness.frames(3);
    ASSERT_TRUE(control("param-value-field-" + alpha.id));
    EXPECT_EQ(control("param-value-field-" + alpha.id)->text, ".");
    harness.type("5");
    harness.pressKey(ImGuiKey_Enter);
    inspector.idle();
    EXPECT_FLOAT_EQ(inspector.engineParameter(feedback, alpha.id)->value, 0.5f);
    inspector.tick();

    // An arrow steps it (the shell writes the step); the row shows the step.
    ASSERT_TRUE(shortcuts.handleKeyDown(GLFW_KEY_UP, {}, main));
    inspector.idle();
    inspector.settle();
    EXPECT_FLOAT_EQ(inspector.engineParameter(feedback, alpha.id)->value, 0.51f);
    EXPECT_EQ(control("param-value-" + alpha.id)->text, "0.51");
    // A step for another parameter, or an edit for a switch, changes nothing here.
    const ParameterInfo priority = *inspector.parameterNamed("Main Takes Priority");
    ui::NotificationCenter::shared().post(ParameterBeginEdit::Name, ParameterBeginEdit{priority.id, "5"});
    ui::NotificationCenter::shared().post(ParameterStepAnimated::Name, ParameterStepAnimated{"other", 0.9f, {}, {}});
    ui::NotificationCenter::shared().post(ParameterBeginEdit::Name, std::string("not a payload"));
    harness.frames(2);
    EXPECT_EQ(control("param-value-" + alpha.id)->text, "0.51");
    EXPECT_EQ(inspector.view->row(priority.id)->isEditingValue, false);

    // Reset: the default once the reload has come.
    ASSERT_TRUE(inspector.click("param-reset-" + alpha.id));
    inspector.idle();
    inspector.tick();
    EXPECT_FLOAT_EQ(inspector.engineParameter(feedback, alpha.id)->value, 1.f);
    EXPECT_EQ(control("param-value-" + alpha.id)->text, "1.00");

    // Escape in the editor deselects it.
    ASSERT_TRUE(shortcuts.handleKeyDown(GLFW_KEY_ESCAPE, {}, main));
    harness.frame();
    EXPECT_FALSE(control("param-row-" + alpha.id)->selected);
}

TEST(ParameterControlViewTest, TheEnginesValuesAreShownAndNeverSentBack) {
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    const std::string feedback = inspector.show(ShaderTypeFeedback);
    const ParameterInfo delay = *inspector.parameterNamed("Delay Amount");  // a float from 0 to 28
    const ParameterInfo mix = *inspector.parameterNamed("Feedback Mix");
    const auto set = [&](const std::string& id, float v) {
        inspector.engine().await([id, v](VeloranEngine& e) { e.setParameterValue(id, v); });
    };
    // One read at a time: a tick while the last read is on its way asks for none.
    ASSERT_TRUE(inspector.idle());
    inspector.view->tick();
    inspector.view->tick();
    EXPECT_EQ(inspector.vm().pendingWork(), 1);
    inspector.idle();

    // The float moves from 1.7 to 0.3 and its integer form from 1 to 0; the switch form of the mix
    // goes off. The rows show it all and the engine keeps its floats.
    set(delay.id, 1.7f);
    ASSERT_TRUE(inspector.tickSendsNothing());
    EXPECT_EQ(control("param-value-" + delay.id)->text, "1.70");
    set(delay.id, 0.3f);
    set(mix.id, 0.f);
    ASSERT_TRUE(inspector.tickSendsNothing()) << "a refresh sends nothing";
    EXPECT_EQ(control("param-value-" + delay.id)->text, "0.30");
    EXPECT_FLOAT_EQ(inspector.engineParameter(feedback, delay.id)->value, 0.3f);
    EXPECT_FLOAT_EQ(inspector.engineParameter(feedback, mix.id)->value, 0.f);

    // An oscillator sweeping it across the integers: each tick shows the engine's value, sends
    // nothing, and the slider greys out.
    inspector.engine().await([id = delay.id](VeloranEngine& e) {
        e.setOscillatorMinOutput(id, 0);
        e.setOscillatorMaxOutput(id, 28);
        e.setOscillatorFrequency(id, 6);
        e.setOscillatorEnabled(id, true);
    });
    int fractional = 0;
    for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        ASSERT_TRUE(inspector.tickSendsNothing()) << "tick " << i;
        const float shown = std::stof(control("param-value-" + delay.id)->text);
        const float engine = inspector.parameterNamed(delay.name)->value;
        EXPECT_NEAR(shown, engine, 0.006f) << "tick " << i;
        if (std::fabs(engine - std::round(engine)) > 0.01f) ++fractional;
    }
    EXPECT_GT(fractional, 0) << "the engine's values stay its own, fractions and all";
    EXPECT_FALSE(control("param-slider-" + delay.id)->enabled);
    EXPECT_EQ(control("osc-toggle-" + delay.id)->text, "waveform.circle.fill");
    inspector.engine().await([id = delay.id](VeloranEngine& e) { e.setOscillatorEnabled(id, false); });
    ASSERT_TRUE(inspector.tickSendsNothing());
    EXPECT_TRUE(control("param-slider-" + delay.id)->enabled) << "the oscillator is off: the slider is free again";
}

TEST(ParameterControlViewTest, AnEditIsTheListsRecordAtOnceForEveryReader) {
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    auto& harness = inspector.harness();
    const std::string feedback = showForKeys(inspector);
    const ParameterInfo mix = *inspector.parameterNamed("Feedback Mix");
    const ParameterInfo blend = *inspector.parameterNamed("Blend Mode");
    EditorShortcuts shortcuts(inspector.editor.vm);
    const ui::KeyContext main{"main", false, false};

    // A drag, and no read since: the list has the dragged value, and the shell's step starts there.
    harness.drag(at("param-slider-" + mix.id, 0.3f), at("param-slider-" + mix.id, 0.75f));
    inspector.idle();
    const float dragged = inspector.engineParameter(feedback, mix.id)->value;
    EXPECT_NEAR(dragged, 0.75f, 0.01f);
    EXPECT_FLOAT_EQ(inspector.parameterNamed(mix.name)->value, dragged);
    inspector.vm().graph.selectedParameterId.set(mix.id);
    ASSERT_TRUE(shortcuts.handleKeyDown(GLFW_KEY_UP, {}, main));
    inspector.idle();
    harness.frames(2);
    EXPECT_NEAR(inspector.engineParameter(feedback, mix.id)->value, dragged + 0.01f, 1e-5f);
    EXPECT_EQ(control("param-value-" + mix.id)->text, valueText(dragged + 0.01f));

    // A menu's choice is the list's at once too.
    const int64_t pick = blend.intValue == 1 ? 2 : 1;
    const std::string& option = blend.options[size_t(pick)];
    ASSERT_TRUE(inspector.click("param-picker-" + blend.id));
    harness.frame();
    ASSERT_TRUE(controlWithText(option));
    harness.click(centre(*controlWithText(option)));
    EXPECT_EQ(inspector.parameterNamed(blend.name)->intValue, pick) << "before the engine answers";
    inspector.idle();
    EXPECT_EQ(inspector.engineParameter(feedback, blend.id)->intValue, pick);
    ASSERT_TRUE(inspector.tickSendsNothing());
    EXPECT_EQ(control("param-picker-" + blend.id)->text, option);
}
