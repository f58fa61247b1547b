/*
 * Exercises the parameter widgets: sliders, dropdowns, icon buttons, the expanded row of drivers
 * and the MIDI selector. Each test gives the harness a draw callback, steps it with clicks, typing
 * or plain frames, and compares the drawn text, pictures and parameter fields. Many checks concern
 * which of a parameter's float, integer and boolean views a widget writes, since some write all
 * three and others only one. Layout, MIDI, oscillation and favourite state lives in shared
 * services, so the tests set it up and restore it.
 */
#include <gtest/gtest.h>

#include <imgui.h>

#include "engine/midi/MidiService.h"
#include "engine/model/OscillationService.h"
#include "engine/model/Oscillator.h"
#include "engine/model/Parameter.h"
#include "engine/model/ParameterService.h"
#include "engine/persistence/LayoutStateService.h"
#include "engine/tilebrowser/Colors.h"
#include "engine/tilebrowser/CommonViews.h"
#include "tests/support/ImGuiHarness.h"

namespace {

// The value given here also becomes the default, which is what the reset button goes back to.
std::shared_ptr<Parameter> makeParameter(const std::string& name, float value, float min, float max) {
    return std::make_shared<Parameter>(name, value, min, max);
}

// Compares the three views of one value. When they are in step the integer is truncated and the
// boolean is false only near zero: 2.7 gives 2 and true, 0.5 gives 0 and true, 0.00009 gives 0 and
// false.
void expectViews(const Parameter& p, float value, int intValue, bool boolValue) {
    EXPECT_FLOAT_EQ(p.value, value);
    EXPECT_EQ(p.intValue, intValue);
    EXPECT_EQ(p.boolValue, boolValue);
}

class ParameterRowsTest : public ::testing::Test {
protected:
    // The layout and MIDI services outlive a test, so each test begins with MIDI off, oscillation
    // on and the MIDI service reset.
    void SetUp() override {
        harness.provideImages();
        layout->midiEnabled = false;
        layout->oscillationEnabled = true;
        MidiService::getInstance()->reset();
    }
    // Runs even when an assertion ended the test early, so a switched setting does not reach the
    // next test.
    void TearDown() override {
        layout->midiEnabled = false;
        layout->oscillationEnabled = true;
    }
    // Ctrl+click on a slider opens its text input; the typed text replaces the value.
    void typeInto(ImVec2 slider, const std::string& text) {
        // The modifier is held for the click alone. If it were still down while typing, Dear ImGui
        // would take the characters as shortcuts and not as text. Enter then commits the value.
        harness.setModifiers(true);
        harness.click(slider);
        harness.setModifiers(false);
        harness.type(text);
        harness.pressKey(ImGuiKey_Enter);
    }
    // Left edges of the pictures drawn with the images, in drawing order.
    std::vector<float> iconLefts(std::initializer_list<const char*> names) {
        // Results are grouped by name in the order passed, and a picture that was not drawn adds
        // nothing. The size therefore tells how many of the named icons are visible.
        std::vector<float> lefts;
        for (const char* name : names)
            for (const ImVec4& r : harness.imageRects(harness.imageTexture(name))) lefts.push_back(r.x);
        return lefts;
    }

    ImGuiHarness harness;
    LayoutStateService* layout = LayoutStateService::getInstance();
};

TEST_F(ParameterRowsTest, SlidersKeepTheThreeViewsOfTheValueTogether) {
    auto speed = makeParameter("Speed", 1.0f, 0.0f, 5.0f);
    auto count = makeParameter("Count", 1.0f, 0.9f, 5.9f);
    harness.draw = [&] {
        CommonViews::Slider(speed->paramId, speed, 200);
        CommonViews::IntSlider(count->paramId, count, 200);
    };
    harness.frame();
    const ImVec2 floatSlider(100, 15);
    // One row further down: 15 + 4 of spacing + 20 of row height = 39.
    const ImVec2 intSlider(100, 15 + 4.0f + 20);

    typeInto(floatSlider, "2.7");
    expectViews(*speed, 2.7f, 2, true);
    typeInto(floatSlider, "0.00009");
    // The value is kept exactly as typed although it is too small to count as true.
    expectViews(*speed, 0.00009f, 0, false);

    // The int slider offers the truncated range 0..5.
    harness.click(ImVec2(9, intSlider.y));
    expectViews(*count, 0.0f, 0, false);
    // The slider is 200 wide from x = 8, so 9 and 207 lie just inside its two ends. The low end
    // wrote 0, which is below the parameter's own minimum of 0.9.
    harness.click(ImVec2(207, intSlider.y));
    expectViews(*count, 5.0f, 5, true);
}

TEST_F(ParameterRowsTest, CheckboxAndDropdownKeepTheThreeViewsTogether) {
    auto stroke = makeParameter("Stroke", 0.0f, 0.0f, 1.0f);
    auto shape = makeParameter("Shape", 0.0f, 0.0f, 3.0f);
    std::vector<bool> changes;
    harness.draw = [&] {
        changes.push_back(CommonViews::Checkbox(stroke));
        CommonViews::ParameterDropdown(shape, {"Circle", "Square", "Star"}, true);
    };
    harness.frame();
    harness.click(ImVec2(15, 15));
    // A click spans more than one frame and the checkbox reports the change in just one of them,
    // so the last two results are both accepted.
    EXPECT_TRUE(changes.back() || changes[changes.size() - 2]);
    expectViews(*stroke, 1.0f, 1, true);

    const float comboY = 15 + 20 + 4.0f;
    harness.click(ImVec2(150, comboY));
    harness.frame();  // a popup is placed in the frame after it opens
    ASSERT_TRUE(harness.popupOpen());
    harness.click(harness.popupItemCenter(2));
    // The chosen index is stored, so "Star" at position 2 gives 2.0, 2 and true.
    expectViews(*shape, 2.0f, 2, true);
    EXPECT_EQ(shape->getOptions(), (std::vector<std::string>{"Circle", "Square", "Star"}));
    harness.frame();
    EXPECT_EQ(harness.renderedText(), "Stroke\nShape\nStar");
}

TEST_F(ParameterRowsTest, DropdownStoresItsOptionsOnceAndShowsTheGivenList) {
    auto font = makeParameter("Font", 0.0f, 0.0f, 3.0f);
    std::vector<std::string> options = {"Roboto", "Inter"};
    bool result = true;
    // The list is captured by reference, so replacing or clearing it takes effect in the next
    // frame. The result starts as true to show that the call really returned false.
    harness.draw = [&] { result = CommonViews::ParameterDropdown(font, options, false); };
    harness.frame();
    options = {"Mono", "Serif"};
    harness.frame();
    // The parameter keeps the options of the first frame, while the combo draws those passed in
    // now. Code that reads getOptions can therefore see other names than the screen shows.
    EXPECT_EQ(font->getOptions(), (std::vector<std::string>{"Roboto", "Inter"}));
    EXPECT_TRUE(harness.showsText("Mono"));
    EXPECT_FALSE(result);

    options.clear();
    harness.frame();
    EXPECT_FALSE(result);
    // With no options the dropdown draws no text at all and still reports no change.
    EXPECT_EQ(harness.renderedText(), "");
}

TEST_F(ParameterRowsTest, LabeledDropdownWritesTheIntegerOnly) {
    auto mode = makeParameter("Mode", 0.0f, 0.0f, 3.0f);
    harness.draw = [&] { CommonViews::LabeledDropdown(mode, {"A", "B", "C"}, 200); };
    harness.frame();
    harness.click(ImVec2(120, 15));
    harness.frame();
    ASSERT_TRUE(harness.popupOpen());
    harness.click(harness.popupItemCenter(1));
    EXPECT_EQ(mode->intValue, 1);
    // ParameterDropdown updates all three views, but this one leaves the float at 0, so readers of
    // its choice must use intValue.
    EXPECT_FLOAT_EQ(mode->value, 0.0f);
}

TEST_F(ParameterRowsTest, ResetRestoresTheDefaultInAllThreeViews) {
    // The defaults are picked so that the views disagree: 0.5 truncates to 0 yet is true, 0.00005
    // is nonzero yet false, and 3.7 loses its fraction in the integer.
    const struct {
        float defaultValue;
        int intValue;
        bool boolValue;
    } cases[] = {{0.5f, 0, true}, {0.00005f, 0, false}, {3.7f, 3, true}};
    for (const auto& c : cases) {
        auto p = makeParameter("Amount", c.defaultValue, 0.0f, 5.0f);
        // Moves the value off its default so that the reset has something to undo.
        p->setValue(4.2f);
        harness.draw = [&] { CommonViews::ResetButton(p->paramId, p, ImVec2(30, 30), ImVec2(6, 6)); };
        harness.click(ImVec2(20, 20));
        expectViews(*p, c.defaultValue, c.intValue, c.boolValue);
        // The button is 30 wide with 6 of padding on each side: 30 - 12 = 18.
        EXPECT_EQ(harness.imageRects(harness.imageTexture("undo.png")).front().z -
                      harness.imageRects(harness.imageTexture("undo.png")).front().x,
                  18.0f);
        // Takes the mouse off the button so that the next case starts without a hover.
        harness.moveMouse(ImVec2(500, 500));
    }
}

TEST_F(ParameterRowsTest, StoredStateButtonsChangeColourOneFrameAfterTheHover) {
    auto p = makeParameter("Amount", 0.0f, 0.0f, 1.0f);
    harness.draw = [&] { CommonViews::ExpandButton(p); };
    const ImU32 hovered = ImGui::ColorConvertFloat4ToU32(Colors::Secondary300);  // needs no context
    harness.frame();
    EXPECT_EQ(harness.imageRects(harness.imageTexture("down.png")).size(), 1u);
    harness.moveMouse(ImVec2(20, 20));
    // The frame drawn by the mouse move still uses the hover state stored in the frame before, so
    // the new colour appears one frame later.
    EXPECT_FALSE(harness.drewColor(hovered));
    harness.frame();
    EXPECT_TRUE(harness.drewColor(hovered));

    // The caller toggles expanded; then the icon turns.
    p->expanded = true;
    harness.frame();
    EXPECT_TRUE(harness.imageRects(harness.imageTexture("down.png")).empty());
    EXPECT_EQ(harness.imageRects(harness.imageTexture("up.png")).size(), 1u);
}

TEST_F(ParameterRowsTest, FlipButtonShowsItsStateAndInvertsIt) {
    auto flip = makeParameter("Flip", 1.0f, 0.0f, 1.0f);
    harness.draw = [&] { CommonViews::FlipButton(flip->paramId, flip, ImVec2(30, 30)); };
    harness.frame();
    // The button is drawn in this colour while the parameter is on.
    EXPECT_TRUE(harness.drewColor(ImGui::ColorConvertFloat4ToU32(Colors::Secondary200)));
    harness.click(ImVec2(20, 20));
    expectViews(*flip, 0.0f, 0, false);
}

TEST_F(ParameterRowsTest, IconButtonCentresASquareIcon) {
    ImVec2 size(120, 36);
    harness.draw = [&] { CommonViews::IconButton("id", "heart.png", size, ImVec2(3, 2)); };
    harness.frame();
    auto rects = harness.imageRects(harness.imageTexture("heart.png"));
    ASSERT_EQ(rects.size(), 1u);
    // An 18 wide icon in a 120 x 36 button leaves (120 - 18) / 2 = 51 at the left and (36 - 18) /
    // 2 = 9 above; 8 is the window's padding.
    EXPECT_EQ(rects[0].x, 8 + 51.0f);
    EXPECT_EQ(rects[0].y, 8 + 9.0f);
    EXPECT_EQ(rects[0].z - rects[0].x, 18.0f);
    size = ImVec2(30, 36);
    harness.frame();
    rects = harness.imageRects(harness.imageTexture("heart.png"));
    // The expected sides fit the smaller of width / 3 and height / 2: 18 for 120 x 36 and 10 for
    // 30 x 36. The icon stays square when the width becomes the limit.
    EXPECT_EQ(rects[0].z - rects[0].x, 10.0f);
}

TEST_F(ParameterRowsTest, SpacerOfZeroSubmitsNothing) {
    ImVec2 before, after;
    harness.draw = [&] {
        before = ImGui::GetCursorPos();
        CommonViews::Spacer(0);
        after = ImGui::GetCursorPos();
    };
    harness.frame();
    // Even an item of zero size would move the cursor on by the item spacing, so an equal position
    // shows that none was submitted.
    EXPECT_EQ(before.x, after.x);
    EXPECT_EQ(before.y, after.y);
}

// The expanded float row: the slots and their order.
class DriverRowTest : public ParameterRowsTest {
protected:
    // The base setup runs first because it provides the images and the service state the row
    // depends on. The callback reads the members on each frame, so tests can drop the oscillator
    // or the audio source midway.
    void SetUp() override {
        ParameterRowsTest::SetUp();
        speed->expanded = true;
        loudness = makeParameter("Loudness", 0.0f, 0.0f, 1.0f);
        harness.ui().inputs().audioDrivers = [this]() -> std::optional<std::vector<std::shared_ptr<Parameter>>> {
            // An empty optional means that there is no audio source, and the row then leaves out
            // its audio button.
            if (!audioSource) return std::nullopt;
            // "Bass" is a new object on every call, while "Loudness" is the fixture's own, so a
            // test can check that the driver is that very object.
            return std::vector<std::shared_ptr<Parameter>>{makeParameter("Bass", 0, 0, 1), loudness};
        };
        harness.draw = [this] { CommonViews::ParameterSlider(speed, oscillator); };
    }

    std::shared_ptr<Parameter> speed = makeParameter("Speed", 0.5f, 0.0f, 1.0f);
    std::shared_ptr<Parameter> loudness;
    // Built from speed, so it must stay declared after it: members are initialised in the order of
    // declaration.
    std::shared_ptr<WaveformOscillator> oscillator = std::make_shared<WaveformOscillator>(speed);
    bool audioSource = true;
};

TEST_F(DriverRowTest, ThreeSlotsShareTheWidthInTheirOrder) {
    harness.frame();
    // Icons of 18 centred in buttons (400 - 8 - 16) / 3 wide, 8 apart.
    const float width = (400.0f - 8 - 16) / 3;
    const std::vector<float> lefts = iconLefts({"heart.png", "sine.png", "music.png"});
    ASSERT_EQ(lefts.size(), 3u);
    // width is 376 / 3 = 125.33, so the first icon starts at 8 + 53.67 = 61.67, and each further
    // slot lies 133.33 to the right.
    EXPECT_NEAR(lefts[0], 8 + (width - 18) / 2, 0.01);
    EXPECT_NEAR(lefts[1] - lefts[0], width + 8, 0.01);
    EXPECT_NEAR(lefts[2] - lefts[1], width + 8, 0.01);

    layout->midiEnabled = true;
    // Dropping the oscillator as MIDI comes on keeps the number of slots at three, so the width
    // computed above still holds.
    oscillator.reset();
    harness.frame();
    EXPECT_TRUE(harness.showsText("MIDI"));
    EXPECT_EQ(iconLefts({"heart.png", "sine.png", "music.png"}).size(), 2u);
    // MIDI takes the first slot and pushes the heart into the second, one width and one gap
    // further right.
    EXPECT_NEAR(iconLefts({"heart.png"})[0], 8 + width + 8 + (width - 18) / 2, 0.01);
}

TEST_F(DriverRowTest, NoOscillatorButtonWhileOscillationIsOff) {
    layout->oscillationEnabled = false;
    harness.frame();
    EXPECT_TRUE(harness.imageRects(harness.imageTexture("sine.png")).empty());
    EXPECT_EQ(harness.imageRects(harness.imageTexture("music.png")).size(), 1u);
    // Both optional buttons are now gone, each because of its own condition: the setting for the
    // oscillator, the missing source for the audio.
    audioSource = false;
    harness.frame();
    EXPECT_TRUE(harness.imageRects(harness.imageTexture("music.png")).empty());
}

TEST_F(DriverRowTest, StartingTheOscillatorRemovesTheAudioButtonInTheSameFrame) {
    harness.frame();
    const ImVec4 sine = harness.imageRects(harness.imageTexture("sine.png")).at(0);
    harness.moveMouse(ImVec2(sine.x + 5, sine.y + 5));
    harness.mouseDown();
    harness.mouseUp();  // the press is reported here
    EXPECT_TRUE(oscillator->enabled->boolValue);
    EXPECT_EQ(OscillationService::getInstance()->selectedOscillator, oscillator);
    // The row checks the oscillator again after its button was handled, so the audio slot is gone
    // before the frame ends. The button's own icon turns to pause only in the next frame.
    EXPECT_TRUE(harness.imageRects(harness.imageTexture("music.png")).empty());
    harness.frame();
    EXPECT_EQ(harness.imageRects(harness.imageTexture("pause.png")).size(), 1u);
    // The service is shared and would otherwise keep this test's oscillator running and selected.
    OscillationService::getInstance()->setOscillatorEnabled(oscillator, false);
    OscillationService::getInstance()->selectedOscillator.reset();
}

TEST_F(DriverRowTest, HeartTogglesTheFavourite) {
    harness.frame();
    const ImVec4 heart = harness.imageRects(harness.imageTexture("heart.png")).at(0);
    harness.click(ImVec2(heart.x + 5, heart.y + 5));
    EXPECT_TRUE(ParameterService::getInstance()->isFavoriteParameter(speed));
    harness.frame();
    EXPECT_EQ(harness.imageRects(harness.imageTexture("heart-fill.png")).size(), 1u);
    // The filled heart replaces the outline in the same place, so the old position still hits it.
    // This second press also takes the favourite out of the shared service again.
    harness.click(ImVec2(heart.x + 5, heart.y + 5));
    EXPECT_FALSE(ParameterService::getInstance()->isFavoriteParameter(speed));
    harness.frame();
    EXPECT_EQ(harness.imageRects(harness.imageTexture("heart.png")).size(), 1u);
}

TEST_F(DriverRowTest, ChoosingAnAudioDriverShowsItsNameAndSliders) {
    // Without an oscillator the row holds only the heart and the audio button.
    oscillator.reset();
    harness.frame();
    const ImVec4 music = harness.imageRects(harness.imageTexture("music.png")).at(0);
    harness.click(ImVec2(music.x + 5, music.y + 5));
    // The popup can be used only in the frame after the press.
    harness.frame();
    ASSERT_TRUE(harness.popupOpen());
    EXPECT_TRUE(harness.showsText("Select Audio Parameter to Follow"));
    harness.click(harness.popupItemCenter(2));  // the title line, "Bass", "Loudness"
    // Compares pointers: the parameter follows the driver object itself, not one that merely has
    // the same name.
    EXPECT_EQ(speed->driver, loudness);
    harness.frame();
    EXPECT_TRUE(harness.showsText("Loudness"));
    EXPECT_TRUE(harness.showsText("0.500"));
    EXPECT_TRUE(harness.showsText("Shift"));
    EXPECT_TRUE(harness.showsText("1.000"));
    EXPECT_TRUE(harness.showsText("Scale"));

    // While a driver is set, the same button removes it, and the shift parameter that came with it
    // goes too.
    harness.click(ImVec2(music.x + 5, music.y + 5));
    EXPECT_FALSE(speed->driver);
    EXPECT_FALSE(speed->shift);
    harness.frame();
    EXPECT_FALSE(harness.showsText("Shift"));
    EXPECT_EQ(harness.imageRects(harness.imageTexture("music.png")).size(), 1u);
}

// Two selectors, one row each: A at y 8..44, B at y 48..84.
TEST_F(ParameterRowsTest, MidiSelectorTextsFollowLearningAndBindings) {
    auto a = makeParameter("A", 0, 0, 1);
    auto b = makeParameter("B", 0, 0, 1);
    harness.draw = [&] {
        CommonViews::MidiSelector(a, ImVec2(100, 36));
        CommonViews::MidiSelector(b, ImVec2(100, 36));
    };
    // A press is reported after the labels of its frame were chosen: look one frame later.
    auto press = [&](ImVec2 at) {
        harness.click(at);
        harness.frame();
        return harness.renderedText();
    };
    harness.frame();
    EXPECT_EQ(harness.renderedText(), "") << "nothing while MIDI is off";

    layout->midiEnabled = true;
    harness.frame();
    EXPECT_EQ(harness.renderedText(), "MIDI\nMIDI");
    // The middle of each row: (8 + 44) / 2 = 26 and (48 + 84) / 2 = 66.
    const ImVec2 aButton(50, 26), bButton(50, 66);
    EXPECT_EQ(press(aButton), "Learning\n...");
    // B takes over the learning; A is still not the target while something learns.
    EXPECT_EQ(press(bButton), "...\nLearning");

    // Binding the learning parameter also ends the learning, so A returns from "..." to its idle
    // label.
    MidiService::getInstance()->bindParameter(b, "CC 7 / 1");
    harness.frame();
    EXPECT_EQ(harness.renderedText(), "MIDI\nCC 7 / 1");
    // Pressing a bound parameter drops its binding and learns afresh.
    EXPECT_EQ(press(bButton), "...\nLearning");
    EXPECT_FALSE(MidiService::getInstance()->hasBinding(b->paramId));
    // B was still learning, so this press cancels it and leaves both without a binding.
    EXPECT_EQ(press(bButton), "MIDI\nMIDI");
}

}  // namespace

namespace {

TEST(CompactSlider, WritesTheFloatOnly) {
    ImGuiHarness harness;
    auto p = std::make_shared<Parameter>("Gain", 0.0f, 0.0f, 4.0f);
    harness.draw = [&] { CommonViews::CompactSlider(p, true, 0); };
    harness.frame();
    const ImVec2 label = harness.linePosition("Gain");
    // The slider is located relative to its name, so the test stops here if the name was not
    // drawn.
    ASSERT_GE(label.x, 0);
    harness.click(ImVec2(label.x + 200, label.y + 4));  // past the slider's right end: no change
    harness.frame();
    EXPECT_FLOAT_EQ(p->value, 0.0f);
    // The 70-wide slider starts after the name and the item spacing.
    harness.drag(ImVec2(label.x + 40, label.y + 4), ImVec2(label.x + 300, label.y + 4));
    // The drag starts on the slider and ends far to the right of it, so the value is clamped to
    // the maximum of 4.
    EXPECT_FLOAT_EQ(p->value, 4.0f);
    // The integer and boolean views keep their starting state although the float is 4; code that
    // reads them will not notice this slider.
    EXPECT_EQ(p->intValue, 0);
    EXPECT_FALSE(p->boolValue);
}

}  // namespace
