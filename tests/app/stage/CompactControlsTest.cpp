// The compact controls of the stage's strips: what each kind of parameter shows, a long text
// edited whole, odd integer bounds, the keyboard's step notices, a drag that holds across the
// stage's rebuilds, the oscillator's values taken over from records (never a stale one) and the
// mini waveform's points.
#include <gtest/gtest.h>

#include <cmath>

#include "app/client/EditorEdits.h"
#include "app/client/ParameterEditing.h"
#include "app/client/TextureProvider.h"
#include "app/inspector/ParameterControlView.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Notifications.h"
#include "tests/app/stage/StageSupport.h"

namespace {

using namespace stagetest;
using Type = ParameterInfo::ParameterType;

ParameterInfo record(const std::string& id, Type type, float value = 0, float lo = 0, float hi = 1) {
    ParameterInfo p;
    p.id = id;
    p.name = "Param " + id;
    p.parameterType = type;
    p.value = value;
    p.minValue = lo;
    p.maxValue = hi;
    return p;
}

// One control drawn alone in the harness for the record, over a real editor model.
struct ControlInHarness {
    StageEditor stage;
    ParameterInfo param;
    std::unique_ptr<CompactParameterControl> view;
    float height = -1;
    void show(const ParameterInfo& p) {
        param = p;
        view = std::make_unique<CompactParameterControl>(p);
        stage.editor.harness.draw = [this] {
            ViewContext context = ViewContext::of(stage.vm(), stage.theme);
            height = view->draw(ui::Vec2{20, 20}, 200, param, context);
        };
        stage.editor.harness.frames(2);
    }
};

// A float parameter of a real node, with an oscillator and a range.
ParameterInfo realFloatParameter(StageEditor& stage, const std::string& node) {
    const auto params = stage.editor.engine.await([&](VeloranEngine& e) { return e.getParameters(node); });
    for (const auto& p : params)
        if (p.parameterType == Type::standard && p.hasOscillator && p.maxValue - p.minValue >= 1 && !p.hiddenFromNode)
            return p;
    ADD_FAILURE() << "no float parameter with an oscillator";
    return {};
}

float engineValue(StageEditor& stage, const std::string& node, const std::string& paramId, bool frequency = false) {
    const auto params = stage.editor.engine.await([&](VeloranEngine& e) { return e.getParameters(node); });
    for (const auto& p : params)
        if (p.id == paramId) return frequency ? p.oscillatorFrequency : p.value;
    return NAN;
}

TEST(CompactControlsTest, EachKindShowsItsOwnControls) {
    ControlInHarness h;
    ASSERT_NO_FATAL_FAILURE(h.stage.start());
    h.stage.view.reset();
    auto withOptions = record("m", Type::int_, 0, 0, 2);
    withOptions.options = {"Low", "Mid", "High"};
    withOptions.intValue = 1;
    auto integer = record("i", Type::int_, 7, 0, 10);
    integer.intValue = 7;
    struct Case {
        ParameterInfo param;
        std::vector<std::pair<std::string, std::string>> shown;  // id and text ("*": any)
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases = {
        {record("f", Type::standard, 3.14159f, 0, 10),
         {{"param-value-f", "3.14"}, {"param-slider-f", "*"}, {"param-star-f", "Remove from favorites"},
          {"param-row-f", "Param f"}},
         {"param-minus-f", "osc-toggle-f"}},
        {integer,
         {{"param-minus-i", "*"}, {"param-plus-i", "*"}, {"param-stepper-i", "*"}, {"param-int-value-i", "7"}},
         {"param-menu-i", "param-value-i"}},
        {withOptions, {{"param-menu-m", "Mid"}, {"param-star-m", "*"}}, {"param-minus-m", "param-stepper-m"}},
        {record("b", Type::bool_), {{"param-switch-b", "*"}, {"param-star-b", "*"}}, {"param-slider-b"}},
        {record("c", Type::color), {{"param-color-c", "*"}, {"param-star-c", "*"}}, {"param-slider-c"}},
        {record("t", Type::text), {{"param-text-t", "*"}}, {"param-star-t"}},
        {record("h", Type::hidden), {}, {"param-row-h", "param-star-h"}},
    };
    for (const Case& c : cases) {
        h.show(c.param);
        for (const auto& [id, text] : c.shown) {
            ASSERT_TRUE(shows(id)) << id;
            if (text != "*") {
                EXPECT_EQ(textOf(id), text) << id;
            }
        }
        for (const auto& id : c.absent) EXPECT_FALSE(shows(id)) << id;
    }
    EXPECT_EQ(h.height, 0.f) << "a hidden parameter takes no room";
    h.stage.editor.harness.draw = nullptr;
}

TEST(CompactControlsTest, ATextOfAnyLengthEditsWhole) {
    ControlInHarness h;
    ASSERT_NO_FATAL_FAILURE(h.stage.start());
    h.stage.view.reset();
    // 1500 bytes of two- and three-byte characters: longer than any fixed buffer would hold, so
    // one would cut it, inside a character.
    std::string text;
    for (int i = 0; i < 300; ++i) text += "\xC3\xA9\xE2\x82\xAC";
    auto p = record("t", Type::text);
    p.stringValue = text;
    h.show(p);
    EXPECT_EQ(textOf("param-text-t"), text);
    const auto field = control("param-text-t");
    ASSERT_TRUE(field);
    ImGuiHarness& harness = h.stage.editor.harness;
    harness.click(centre(*field));
    harness.pressKey(ImGuiKey_End);
    harness.type("!");
    EXPECT_EQ(textOf("param-text-t"), text + "!");
    h.stage.editor.harness.draw = nullptr;
}

TEST(CompactControlsTest, OddIntegerBoundsAndRanges) {
    struct Bounds {
        float lo, hi;
        std::optional<int64_t> lower, upper;
    };
    for (const Bounds& b : std::vector<Bounds>{{0.5f, 10.9f, 0, 10},
                                               {-2.7f, 2.7f, -2, 2},
                                               {NAN, INFINITY, std::nullopt, std::nullopt},
                                               {-1e30f, 1e30f, INT64_MIN, INT64_MAX}}) {
        auto p = record("x", Type::int_, 0, b.lo, b.hi);
        const auto bounds = integerBounds(p);
        EXPECT_EQ(bounds.lower, b.lower) << b.lo;
        EXPECT_EQ(bounds.upper, b.upper) << b.hi;
    }
    for (const auto& [written, stored] : std::vector<std::pair<double, std::optional<int64_t>>>{
             {2.5, 3}, {-2.5, -3}, {2.4, 2}, {NAN, std::nullopt}, {1e30, INT64_MAX}, {-1e30, INT64_MIN}})
        EXPECT_EQ(roundedInteger(written), stored) << written;
    EXPECT_TRUE(sliderRange(0, 1).usable);
    EXPECT_FALSE(sliderRange(1, 1).usable);
    EXPECT_FALSE(sliderRange(5, 1).usable);
    EXPECT_FALSE(sliderRange(NAN, 1).usable);
    EXPECT_FALSE(sliderRange(0, INFINITY).usable);

    ControlInHarness h;
    ASSERT_NO_FATAL_FAILURE(h.stage.start());
    h.stage.view.reset();
    // 0.5..10.9 gives 0..10: minus disabled at 0, plus at 10; the slider still spans the floats.
    auto p = record("s", Type::int_, 0, 0.5f, 10.9f);
    h.show(p);
    EXPECT_FALSE(control("param-minus-s")->enabled);
    EXPECT_TRUE(control("param-plus-s")->enabled);
    h.stage.editor.harness.click(centre(*control("param-plus-s")));
    EXPECT_EQ(h.view->intValue, 1);
    h.view->intValue = 10;
    h.stage.editor.harness.frame();
    EXPECT_FALSE(control("param-plus-s")->enabled);
    EXPECT_TRUE(control("param-minus-s")->enabled);
    // Bounds that are not numbers limit nothing and make the slider a disabled one; an inverted
    // range too, its value shown as text.
    h.show(record("n", Type::int_, 0, NAN, NAN));
    EXPECT_TRUE(control("param-minus-n")->enabled);
    EXPECT_TRUE(control("param-plus-n")->enabled);
    EXPECT_FALSE(control("param-stepper-n")->enabled);
    h.show(record("v", Type::standard, 3, 5, 1));
    EXPECT_FALSE(control("param-slider-v")->enabled);
    EXPECT_EQ(textOf("param-value-v"), "3.00");
    // A driven parameter's slider is off; the steps still work.
    auto driven = record("d", Type::int_, 0, 0, 10);
    driven.hasOscillator = driven.oscillatorEnabled = true;
    driven.oscillatorMaxOutput = 1;
    h.show(driven);
    EXPECT_FALSE(control("param-stepper-d")->enabled);
    EXPECT_TRUE(control("param-plus-d")->enabled);
    EXPECT_TRUE(shows("osc-freq-d"));
    h.stage.editor.harness.draw = nullptr;
}

// The inspector's row and the stage's control follow the same rules: for every kind and every
// odd range each shows the same control, its slider enabled alike, with the same value text.
TEST(CompactControlsTest, TheInspectorAndTheStageChooseAlikeForEveryKindAndRange) {
    ControlInHarness h;
    ASSERT_NO_FATAL_FAILURE(h.stage.start());
    h.stage.view.reset();
    NodeEditorViewModel& vm = h.stage.vm();
    using Kind = ParameterControlKind;
    // The control each view shows for a kind, its slider's id where it has one, and its value's.
    struct Shown {
        Kind kind;
        const char *inspector, *stage;   // the control's id in each view
        const char* valueId;             // the value's text, the same id in both; "" for none
    };
    const Shown shown[] = {
        {Kind::slider, "param-slider-", "param-slider-", "param-value-"},
        {Kind::intSlider, "param-slider-", "param-stepper-", "param-int-value-"},
        {Kind::optionPicker, "param-picker-", "param-menu-", ""},
        {Kind::toggle, "param-toggle-", "param-switch-", ""},
        {Kind::color, "param-color-", "param-color-", ""},
        {Kind::text, "param-text-", "param-text-", ""},
    };
    struct Range {
        const char* what;
        float lo, hi;
        bool usable;
    };
    const Range ranges[] = {{"plain", 0, 10, true},         {"min == max", 3, 3, false},
                            {"min > max", 5, 1, false},     {"NaN minimum", NAN, 1, false},
                            {"NaN maximum", 0, NAN, false}, {"infinite", -INFINITY, INFINITY, false}};
    struct Drawn {
        bool present = false, enabled = false;
        std::string value;
    };
    int made = 0;
    for (const Type type : {Type::standard, Type::int_, Type::bool_, Type::color, Type::text, Type::hidden}) {
        for (const bool withOptions : {false, true}) {
            if (withOptions && type != Type::int_) continue;
            for (const Range& r : ranges) {
                auto p = record("r" + std::to_string(made++), type, 3, r.lo, r.hi);
                p.intValue = 3;
                if (withOptions) p.options = {"A", "B", "C", "D"};
                const std::string what = std::to_string(int(type)) + (withOptions ? " with options, " : ", ") + r.what;
                const Kind kind = parameterControlKind(p);
                EXPECT_EQ(kind == Kind::slider || kind == Kind::intSlider ? sliderRange(p).usable : r.usable, r.usable)
                    << what;
                const Shown* expected = nullptr;
                for (const Shown& s : shown)
                    if (s.kind == kind) expected = &s;
                const auto read = [&](const char* prefix) {
                    Drawn d;
                    if (!expected) return d;
                    const auto c = control(prefix + p.id);
                    d.present = c.has_value();
                    d.enabled = c && c->enabled;
                    if (*expected->valueId) d.value = textOf(expected->valueId + p.id);
                    return d;
                };
                h.show(p);
                const Drawn onStage = read(expected ? expected->stage : "");
                EXPECT_EQ(shows("param-row-" + p.id), kind != Kind::none) << what;
                inspector::ParameterControlView row(p, vm.graph);
                h.stage.editor.harness.draw = [&] {
                    inspector::InspectorContext c{vm.graph, vm.edits, nullptr, h.stage.theme, TextureProvider::shared(),
                                                  0,  std::nullopt, ui::Rect{}, nullptr};
                    ImGui::SetCursorScreenPos(ImVec2(20, 20));
                    ImGui::BeginChild("row", ImVec2(300, 400));
                    row.draw(p, c);
                    ImGui::EndChild();
                };
                h.stage.editor.harness.frames(2);
                const Drawn inInspector = read(expected ? expected->inspector : "");
                EXPECT_EQ(shows("param-row-" + p.id), kind != Kind::none) << what;
                h.stage.editor.harness.draw = nullptr;
                h.stage.editor.harness.frame();
                if (!expected) continue;
                EXPECT_TRUE(onStage.present && inInspector.present) << what;
                const bool slider = kind == Kind::slider || kind == Kind::intSlider;
                // A slider is live over a range it can span, else disabled with the value beside it.
                if (slider) {
                    EXPECT_EQ(onStage.enabled, r.usable) << what << " on the stage";
                    EXPECT_EQ(inInspector.enabled, r.usable) << what << " in the inspector";
                    EXPECT_EQ(onStage.value, kind == Kind::slider ? "3.00" : "3") << what;
                }
                EXPECT_EQ(onStage.value, inInspector.value) << what;
            }
        }
    }
}

// The stage over one generator, with a float parameter of its shown in its strip.
class CompactInStageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(stage.start());
        node = stage.add(true, SourceTypeIsoFract);
        p = realFloatParameter(stage, node);
        stage.vm().stage.enterStageMode();
        stage.idle();  // the strips' parameters are read on the worker
        harness.frames(3);
    }
    StageEditor stage;
    ImGuiHarness& harness = stage.editor.harness;
    std::string node;
    ParameterInfo p;
};

TEST_F(CompactInStageTest, StepNoticesMoveTheMatchingControlAndReachTheEngine) {
    CompactParameterControl* c = stage.view->control(p.id);
    ASSERT_TRUE(c);
    const float before = c->sliderValue;
    // Another parameter's step changes nothing.
    ui::NotificationCenter::shared().post(ParameterStepAnimated::Name, ParameterStepAnimated{"other", 0.5f, {}, {}});
    harness.frame();
    EXPECT_EQ(c->sliderValue, before);
    // This one's: the value moves there with a 0.18 s ease-out and is sent to the engine once more.
    const float target = p.minValue + (p.maxValue - p.minValue) * 0.75f;
    ui::NotificationCenter::shared().post(ParameterStepAnimated::Name, ParameterStepAnimated{p.id, target, {}, {}});
    harness.frame();
    EXPECT_EQ(c->sliderValue, target);
    EXPECT_NE(c->shownSliderValue(), target) << "shown moving";
    ui::UiClock::advance(0.18);
    EXPECT_EQ(c->shownSliderValue(), target);
    stage.idle();
    EXPECT_FLOAT_EQ(engineValue(stage, node, p.id), target);
    harness.frame();
    EXPECT_EQ(textOf("param-value-" + p.id), valueText(target));
}

TEST_F(CompactInStageTest, ADragHoldsAcrossTheStagesRebuilds) {
    const auto slider = control("param-slider-" + p.id);
    ASSERT_TRUE(slider);
    harness.moveMouse(ImVec2(slider->rect.x + 2, slider->rect.center().y));
    harness.mouseDown();
    const ImVec2 held(slider->rect.x + slider->rect.w * 0.8f, slider->rect.center().y);
    harness.moveMouse(held);
    const float dragged = stage.view->control(p.id)->sliderValue;
    // Rebuilds while the pointer is held read the engine again; the slider keeps the drag.
    for (int i = 0; i < 3; ++i) {
        ui::UiClock::advance(0.5);
        harness.frame();
        stage.idle();
        harness.frame();
        EXPECT_EQ(stage.view->control(p.id)->sliderValue, dragged) << "rebuild " << i;
    }
    harness.mouseUp();
    stage.idle();
    EXPECT_FLOAT_EQ(engineValue(stage, node, p.id), dragged);
    EXPECT_EQ(textOf("param-value-" + p.id), valueText(dragged));
}

TEST(CompactControlsTest, OscillatorValuesFollowRecordsButNeverAStaleOne) {
    StageEditor stage;
    ASSERT_NO_FATAL_FAILURE(stage.start());
    stage.view.reset();
    const auto node = stage.add(true, SourceTypeIsoFract);
    ParameterInfo p = realFloatParameter(stage, node);
    stage.vm().edits.edit(&VeloranEngine::setOscillatorEnabled, p.id, true);
    stage.vm().edits.edit(&VeloranEngine::setOscillatorFrequency, p.id, 1.0f);
    stage.idle();
    p.oscillatorEnabled = true;
    p.oscillatorFrequency = 1.0f;
    EditorEdits& edits = stage.vm().edits;
    CompactOscillatorControls controls(p);

    // The user sets 2; a record read before that set reached the engine still says 1, then 1.5.
    controls.set(CompactOscillatorControls::frequency, 2.0f, p.id, edits);
    EXPECT_TRUE(controls.hasEditInFlight(CompactOscillatorControls::frequency));
    ParameterInfo stale = p;
    stale.oscillatorFrequency = 1.5f;
    EXPECT_TRUE(controls.takeOver(stale, edits).empty());
    EXPECT_EQ(controls.value(CompactOscillatorControls::frequency), 2.0f);
    stage.idle();
    EXPECT_FALSE(controls.hasEditInFlight(CompactOscillatorControls::frequency));
    EXPECT_FLOAT_EQ(engineValue(stage, node, p.id, true), 2.0f) << "the stale value never reached the engine";

    // A record with the engine's own value changes nothing; a new value is taken over and sent back.
    ParameterInfo fresh = p;
    fresh.oscillatorFrequency = 2.0f;
    EXPECT_TRUE(controls.takeOver(fresh, edits).empty());
    fresh.oscillatorFrequency = 3.0f;
    EXPECT_EQ(controls.takeOver(fresh, edits), std::vector<CompactOscillatorControls::Field>{
                                                   CompactOscillatorControls::frequency});
    EXPECT_EQ(controls.value(CompactOscillatorControls::frequency), 3.0f);
    stage.idle();
    EXPECT_FLOAT_EQ(engineValue(stage, node, p.id, true), 3.0f);

    // While the Freq slider is dragged a new record does not move it.
    ParameterInfo shown = fresh;
    stage.editor.harness.draw = [&] {
        ViewContext context = ViewContext::of(stage.vm(), stage.theme);
        controls.draw(ui::Vec2{20, 20}, 260, shown, context);
    };
    stage.editor.harness.frames(2);
    const auto freq = control("osc-freq-" + p.id);
    ASSERT_TRUE(freq);
    auto& harness = stage.editor.harness;
    harness.moveMouse(ImVec2(freq->rect.x + freq->rect.w * 0.25f, freq->rect.maxY() - 4));
    harness.mouseDown();
    harness.moveMouse(ImVec2(freq->rect.x + freq->rect.w * 0.5f, freq->rect.maxY() - 4));
    const float dragged = controls.value(CompactOscillatorControls::frequency);
    EXPECT_NEAR(dragged, 2.0f, 0.3f);
    stage.idle();
    shown.oscillatorFrequency = 0.5f;  // someone else's value, while the user holds the slider
    harness.frames(2);
    EXPECT_EQ(controls.value(CompactOscillatorControls::frequency), dragged);
    harness.mouseUp();
    stage.editor.harness.draw = nullptr;
}

TEST(CompactControlsTest, TheMiniWaveformDrawsTheWaveFormulas) {
    constexpr double Pi = 3.141592653589793;
    struct Case {
        WaveShape shape;
        double x;
        double v;
    };
    for (const Case& c : std::vector<Case>{{WaveShape::sine, Pi / 2, 1},
                                           {WaveShape::square, -0.1, -1},
                                           {WaveShape::sawtooth, Pi, 0},
                                           {WaveShape::triangle, 0, 1},
                                           {WaveShape::pulseTrain, 0.1 * 2 * Pi - 1e-9, 1},
                                           {WaveShape::pulseTrain, 0.1 * 2 * Pi + 1e-9, -1},
                                           {WaveShape::exponentialSine, Pi / 2, -1 + 2 * 0},  // clamped below
                                           {WaveShape::harmonicStack, Pi / 2, (1 + 0 - 0.25) / 1.75},
                                           {WaveShape::rectifiedSine, Pi / 2, 1},
                                           {WaveShape::bitcrushedSine, -Pi / 2, -1},
                                           {WaveShape::bitcrushedSine, Pi / 2, 1}}) {
        double expected = c.v;
        if (c.shape == WaveShape::exponentialSine) expected = std::clamp((std::exp(1.0) - 1.175) / 1.55, -1.0, 1.0);
        EXPECT_NEAR(waveValue(c.shape, c.x, 0, 1, 0), expected, 1e-9) << int(c.shape) << " at " << c.x;
    }
    // Bitcrushed values are k/7; noise and moire read the time and the phase.
    for (double x = 0; x < 7; x += 0.05) {
        const double v = waveValue(WaveShape::bitcrushedSine, x, 0, 1, 0) * 7;
        EXPECT_NEAR(v, std::round(v), 1e-9);
    }
    EXPECT_NEAR(waveValue(WaveShape::moireOscillation, 0, 2, 1.5, 0.3), 0.5 * std::sin(1.05 * 1.5 * 2 + 0.3),
                1e-12);
    EXPECT_NEAR(waveValue(WaveShape::noiseModulatedSine, 1, 2, 1, 0),
                std::sin(1 + 5 * (0.5 * std::sin(0.73 * 2) + 0.3 * std::sin(1.31 * 2))), 1e-12);

    MiniWaveformView wave{WaveShape::sine, 1, 0.2f, 0.8f, 0, 1, 0.25};
    EXPECT_TRUE(wave.points(100, 1.9, 24).empty());
    const auto two = wave.points(100, 2, 24);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].x, 0.f);
    EXPECT_EQ(two[1].x, 2.f);
    // The right edge is now: its value at t; the left edge four seconds ago.
    const auto curve = wave.points(100, 50, 24);
    ASSERT_EQ(curve.size(), 50u);
    const double now = 0.2 + (std::sin(100 * 1 + 0.25) + 1) / 2 * 0.6;
    EXPECT_NEAR(curve.back().y, (1 - now) * 24, 1e-4);
    const double then = 0.2 + (std::sin(96 * 1 + 0.25) + 1) / 2 * 0.6;
    EXPECT_NEAR(curve.front().y, (1 - then) * 24, 1e-4);
    // An inverted output range draws the same; an empty parameter range draws nothing.
    MiniWaveformView swapped = wave;
    std::swap(swapped.minOutput, swapped.maxOutput);
    EXPECT_EQ(swapped.points(100, 50, 24).size(), curve.size());
    EXPECT_NEAR(swapped.points(100, 50, 24)[17].y, curve[17].y, 1e-6);
    MiniWaveformView flat = wave;
    flat.paramMax = flat.paramMin;
    EXPECT_TRUE(flat.points(100, 50, 24).empty());
    // Values out of the parameter's range lie on the edges.
    MiniWaveformView loud = wave;
    loud.minOutput = -5;
    loud.maxOutput = 5;
    for (const auto& point : loud.points(100, 50, 24)) EXPECT_TRUE(point.y >= 0 && point.y <= 24);
    // Each view draws its own phase.
    EXPECT_NE(MiniWaveformView::randomOffset(), MiniWaveformView::randomOffset());
}

}  // namespace
