// The editor's keys: which window and focus they act in, parameter cycling, arrow stepping by
// type, modifiers and bounds, the stage's screenshot keys, and Escape left to the welcome screen.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <cmath>
#include <limits>

#include "app/client/EditorServices.h"
#include "app/client/NodeEditorViewModel.h"
#include "app/shell/Shortcuts.h"
#include "platform/ui/Notifications.h"
#include "tests/support/EditorInHarness.h"

namespace {

using Type = ParameterInfo::ParameterType;
// Bounds that are not finite stand for a parameter without usable limits. NaN compares false with
// any number, so a plain comparison against such a bound decides nothing, and both kinds need
// cases of their own in the tables below.
constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Bounds are floats for all types, but the current value has two fields: a float parameter is read
// from value, an integer one from intValue. Integer cases therefore pass 0 for value and fill the
// argument after it. An empty name falls back to the id.
ParameterInfo parameter(const std::string& id, Type type, float lo, float hi, float value = 0, int64_t intValue = 0,
                        const std::string& name = "") {
    ParameterInfo p;
    p.id = id;
    p.name = name.empty() ? id : name;
    p.parameterType = type;
    p.minValue = lo;
    p.maxValue = hi;
    p.value = value;
    p.intValue = intValue;
    return p;
}

// Sets Shift and Alt only; the other modifiers keep their defaults, so tests that need Ctrl or
// Caps Lock fill a KeyModifiers by hand.
KeyModifiers with(bool shift, bool alt = false) {
    KeyModifiers m;
    m.shift = shift;
    m.alt = alt;
    return m;
}

}  // namespace

// Integer steps are 1, or 10 with Shift, and are then held within the bounds: 9 with Shift gives
// 19, clamped to 10. For bounds 8..3 the result 3 means the lower bound is applied before the
// upper one: 5 + 1 = 6, raised to 8, lowered to 3.
TEST(ShortcutsTest, IntegerStepsClampInWideArithmeticAndIgnoreBoundsThatAreNotFinite) {
    struct Case {
        // Floats, although the value has 64 bits: a bound may have a fraction (7.9 counts as 7) or
        // lie far outside the integer range, where a direct conversion to int64_t would be
        // undefined.
        float lo, hi;
        int64_t value;
        bool shift;
        // +1 is the Up arrow and -1 the Down arrow; the size of the step comes from the modifiers
        // alone.
        float direction;
        int64_t expected;
    };
    // Signed overflow is undefined in C++, so a step from here must not be a plain 64-bit
    // addition. From big - 3 a Shift step would land 7 past the limit, and the expected result is
    // the limit itself.
    const int64_t big = std::numeric_limits<int64_t>::max();
    const Case cases[] = {
        {0, 10, 9, false, +1, 10},
        {0, 10, 9, true, +1, 10},    // Shift adds 10, clamped
        {0, 10, 0, false, -1, 0},    // Down at the bottom stays
        {0, 10, 5, true, -1, 0},
        {2.9f, 7.9f, 7, false, +1, 7},   // bounds truncated toward zero
        {-2.9f, 5, -2, false, -1, -2},
        {8, 3, 5, false, +1, 3},     // lo above hi: hi wins
        {NaN, NaN, 5, true, +1, 15}, // no finite bound limits nothing
        {-Inf, Inf, -5, false, -1, -6},
        {0, Inf, big, false, +1, big},             // no overflow past the 64-bit range
        {-Inf, 0, std::numeric_limits<int64_t>::min(), true, -1, std::numeric_limits<int64_t>::min()},
        {0, 1e30f, big - 3, true, +1, big},        // a huge bound is the 64-bit limit
        {-1e30f, 0, -5, false, +1, -4},
        {-1e30f, 1e30f, std::numeric_limits<int64_t>::min() + 2, true, -1, std::numeric_limits<int64_t>::min()},
    };
    for (const Case& c : cases) {
        const auto step = steppedParameter(parameter("n", Type::int_, c.lo, c.hi, 0, c.value), with(c.shift), c.direction);
        // Stops before the dereference below: a step that is missing, or has no integer in it,
        // would otherwise be read through an empty optional.
        ASSERT_TRUE(step && step->intValue) << c.lo << " " << c.hi << " " << c.value;
        EXPECT_EQ(*step->intValue, c.expected) << c.lo << " " << c.hi << " " << c.value;
        // A step fills just the field of its parameter's type. Callers tell by the filled field
        // which kind of edit to make, so a stray second value would be ambiguous.
        EXPECT_FALSE(step->value || step->boolValue);
    }
}

// The finite ranges here are 1 wide or of zero width, so the fractions can be read off directly:
// 0.01 plain, 0.001 with Alt, 0.1 with Shift, and Shift prevails when both are held. From 0.95 a
// Shift step would reach 1.05 and is held at 1.
TEST(ShortcutsTest, FloatBoolAndOtherTypesStepAsTheirTypeSays) {
    struct Case {
        ParameterInfo p;
        KeyModifiers mods;
        float direction;
        float expected;
    };
    const Case cases[] = {
        {parameter("f", Type::standard, 0, 1, 0.5f), with(false), +1, 0.51f},
        {parameter("f", Type::standard, 0, 1, 0.5f), with(false, true), +1, 0.501f},  // Alt: fine
        {parameter("f", Type::standard, 0, 1, 0.5f), with(true, true), +1, 0.6f},      // Shift wins
        {parameter("f", Type::standard, 0, 1, 0.95f), with(true), +1, 1.f},            // stops at the bound
        {parameter("f", Type::standard, 0, 1, 0.f), with(false), -1, 0.f},
        {parameter("f", Type::standard, 0.5f, 0.5f, 0.5f), with(false), +1, 0.5f},     // zero width: back to the bound
        {parameter("f", Type::standard, 0, Inf, 3.f), with(false), +1, 3.01f},         // unbounded: the fraction itself
        {parameter("f", Type::standard, NaN, NaN, 3.f), with(true), -1, 2.9f},
    };
    for (const Case& c : cases) {
        const auto step = steppedParameter(c.p, c.mods, c.direction);
        ASSERT_TRUE(step && step->value);
        // Compared with a tolerance, since sums such as 0.5f + 0.01f need not equal the nearest
        // float to 0.51.
        EXPECT_NEAR(*step->value, c.expected, 1e-6) << c.p.minValue << ".." << c.p.maxValue << " from " << c.p.value;
        EXPECT_TRUE(std::isfinite(*step->value));
    }
    // Both calls start from the same switch yet differ in their result, so the direction sets the
    // value and does not toggle it. boolValue is optional, and an empty one equals neither true
    // nor false, so these checks also prove that it is filled.
    EXPECT_EQ(steppedParameter(parameter("b", Type::bool_, 0, 1), {}, +1)->boolValue, true);
    EXPECT_EQ(steppedParameter(parameter("b", Type::bool_, 0, 1), {}, -1)->boolValue, false);
    // These types have no step at all, which is an empty result and not a step of zero.
    for (Type type : {Type::color, Type::hidden, Type::text})
        EXPECT_FALSE(steppedParameter(parameter("x", type, 0, 1), with(true), +1));
}

// The arrow keys step a node's parameter in the engine through the editor model's edits: a float,
// an integer and a switch, each read back through the bridge.
TEST(ShortcutsTest, ArrowStepsReachTheEngineThroughTheEditorModel) {
    veloran::test::EditorInHarness editor(ImVec2(600, 400));
    // A fatal assertion inside a helper only returns from that helper, so its failure has to be
    // checked here before the engine is used.
    ASSERT_NO_FATAL_FAILURE(editor.start());
    auto& vm = editor.vm;
    auto& engine = editor.engine;
    EditorShortcuts shortcuts(vm);
    vm->panels.showWelcomeScreen.set(false);
    std::vector<std::string> nodes;
    // The two shaders together must offer a float, an integer and a switch. A shader that could
    // not be added leaves no id and shows up in the count below.
    for (int64_t kind : {VLR_SHADER_TYPE_FEEDBACK, VLR_SHADER_TYPE_ISO_FRACT})
        if (auto id = engine.await([kind](VeloranEngine& e) { return e.addShader(kind); })) nodes.push_back(*id);
    ASSERT_EQ(nodes.size(), 2u);
    // Asks the engine itself and not the view model, whose own copy could show the new value
    // without the edit having got through. A lambda that returns a value cannot use ASSERT, so a
    // missing parameter is recorded as a failure and an empty one returned.
    const auto read = [&](const std::string& node, const std::string& id) {
        for (const auto& p : engine.await([node](VeloranEngine& e) { return e.getParameters(node); }))
            if (p.id == id) return p;
        ADD_FAILURE() << id << " is gone";
        return ParameterInfo{};
    };
    for (Type type : {Type::standard, Type::int_, Type::bool_}) {
        SCOPED_TRACE(int(type));
        // The first parameter of the type with room to step up.
        std::optional<std::pair<std::string, ParameterInfo>> found;
        // Room to step up matters: a parameter already at its maximum would be clamped back to the
        // same value, and the test would pass without any edit. For a switch it means one that is
        // off. The loops run to their end, and !found keeps the first match.
        for (const auto& node : nodes)
            for (const auto& p : engine.await([node](VeloranEngine& e) { return e.getParameters(node); }))
                if (!found && p.parameterType == type &&
                    (type == Type::bool_ ? !p.boolValue : type == Type::int_ ? p.intValue < p.maxValue : p.value < p.maxValue))
                    found = {node, p};
        ASSERT_TRUE(found);
        const auto& [node, before] = *found;
        vm->graph.selectNode(node);
        // The inspector's parameters arrive some frames after the node is selected, so the
        // parameter is selected only when the model is idle and the list is filled.
        ASSERT_TRUE(engine.framesUntil([&] { return vm->isIdle() && !vm->graph.inspectorParameters->empty(); }));
        vm->graph.selectedParameterId.set(before.id);
        EXPECT_TRUE(shortcuts.handleKeyDown(GLFW_KEY_UP, {}, {"main"}));
        // The key handler returns before the edit is complete; frames have to run until the model
        // is idle before the engine is read.
        ASSERT_TRUE(engine.framesUntil([&] { return vm->isIdle(); }));
        const ParameterInfo after = read(node, before.id);
        // The expected value comes from the same stepping function, applied to the state before
        // the key. This test therefore covers the way to the engine, while the sizes of the steps
        // are covered by the two tests above.
        const auto step = steppedParameter(before, {}, +1);
        ASSERT_TRUE(step);
        // Asks whether the step holds a switch value, not whether that value is true.
        if (step->boolValue) {
            EXPECT_EQ(after.boolValue, *step->boolValue);
        } else if (step->intValue) {
            EXPECT_EQ(after.intValue, *step->intValue);
        } else {
            EXPECT_FLOAT_EQ(after.value, *step->value);
        }
    }
}

TEST(ShortcutsTest, KeysActOnlyInTheEditorsWindowsWithoutDialogOrTextFocus) {
    auto model = NodeEditorViewModel::create();
    model->panels.showWelcomeScreen.set(false);  // the editor itself, the welcome screen gone
    EditorShortcuts shortcuts(model);
    // Tab's stops in this list are a, x and wideY. The hidden one is passed over for its type, and
    // y because it is a Y of range 0..1 following X; wideY has the same name, but its range of
    // -1..1 keeps it a stop.
    model->graph.inspectorParameters.set({parameter("a", Type::standard, 0, 1), parameter("hidden", Type::hidden, 0, 1),
                                    parameter("x", Type::standard, 0, 1, 0, 0, "X"),
                                    parameter("y", Type::standard, 0, 1, 0, 0, "Y"),
                                    parameter("wideY", Type::standard, -1, 1, 0, 0, "Y")});
    struct Case {
        const char* what;
        int key;
        KeyModifiers mods;
        ui::KeyContext context;
        std::optional<std::string> selectedBefore;
        bool consumed;
        std::optional<std::string> selectedAfter;
    };
    const ui::KeyContext main{"main"}, preview{"preview-1"}, settings{"settings"};
    // After the window's name come the text focus and then the open dialog. Both contexts name the
    // main window, so a refused key can only be due to the focus or the dialog.
    const ui::KeyContext dialog{"main", false, true}, text{"main", true, false};
    const Case cases[] = {
        {"Tab picks the first stop", GLFW_KEY_TAB, {}, main, std::nullopt, true, "a"},
        {"Tab skips hidden and the unit Y", GLFW_KEY_TAB, {}, main, "a", true, "x"},
        {"Tab stops on a wide Y", GLFW_KEY_TAB, {}, main, "x", true, "wideY"},
        {"Tab wraps", GLFW_KEY_TAB, {}, main, "wideY", true, "a"},
        {"Shift-Tab goes back", GLFW_KEY_TAB, with(true), main, "a", true, "wideY"},
        {"Shift-Tab with none picks the last", GLFW_KEY_TAB, with(true), main, std::nullopt, true, "wideY"},
        {"Tab in a preview window", GLFW_KEY_TAB, {}, preview, "a", true, "x"},
        {"Escape deselects the parameter", GLFW_KEY_ESCAPE, {}, main, "a", true, std::nullopt},
        {"Tab in settings", GLFW_KEY_TAB, {}, settings, "a", false, "a"},
        {"Escape in settings", GLFW_KEY_ESCAPE, {}, settings, "a", false, "a"},
        {"Delete in settings", GLFW_KEY_DELETE, {}, settings, "a", false, "a"},
        {"Up in settings", GLFW_KEY_UP, {}, settings, "a", false, "a"},
        {"Escape with a dialog open", GLFW_KEY_ESCAPE, {}, dialog, "a", false, "a"},
        {"Backspace with a dialog open", GLFW_KEY_BACKSPACE, {}, dialog, "a", false, "a"},
        {"Tab with text focused", GLFW_KEY_TAB, {}, text, "a", false, "a"},
        {"Escape with text focused", GLFW_KEY_ESCAPE, {}, text, "a", false, "a"},
        {"an unhandled key", GLFW_KEY_F5, {}, main, "a", false, "a"},
    };
    // Each case sets its own selection first, so none depends on the one before. A refused key
    // must both report that it was not consumed and leave the selection as it was.
    for (const Case& c : cases) {
        model->graph.selectedParameterId.set(c.selectedBefore);
        EXPECT_EQ(shortcuts.handleKeyDown(c.key, c.mods, c.context), c.consumed) << c.what;
        EXPECT_EQ(*model->graph.selectedParameterId, c.selectedAfter) << c.what;
    }
}

TEST(ShortcutsTest, DigitsOnAStandardParameterBeginItsEditingAndColourParametersSwallowArrows) {
    auto model = NodeEditorViewModel::create();
    EditorShortcuts shortcuts(model);
    model->graph.inspectorParameters.set({parameter("f", Type::standard, 0, 1), parameter("c", Type::color, 0, 1)});
    std::vector<ParameterBeginEdit> begun;
    // The notifications are checked right after the keys without running a frame, so they have to
    // be delivered while the key is being handled.
    auto token = ui::NotificationCenter::shared().observe(ParameterBeginEdit::Name, [&](const ui::Notification& n) {
        begun.push_back(std::any_cast<ParameterBeginEdit>(n.payload));
    });
    model->graph.selectedParameterId.set("f");
    EXPECT_TRUE(shortcuts.handleKeyDown(GLFW_KEY_7, {}, {"main"}));
    // A minus begins the editing just as a digit does, so that a negative number can be typed from
    // its first character.
    EXPECT_TRUE(shortcuts.handleKeyDown(GLFW_KEY_MINUS, {}, {"main"}));
    KeyModifiers alt;
    alt.alt = true;
    // With Alt the digit is not an entry: the key goes on, and the count below stays at two.
    EXPECT_FALSE(shortcuts.handleKeyDown(GLFW_KEY_7, alt, {"main"}));
    ASSERT_EQ(begun.size(), 2u);
    EXPECT_EQ(begun[0].paramId, "f");
    EXPECT_EQ(begun[0].initialText, "7");
    EXPECT_EQ(begun[1].initialText, "-");

    model->graph.selectedParameterId.set("c");
    // A colour has no step, yet its arrow key counts as consumed and goes no further, whereas the
    // digit after it is passed on.
    EXPECT_TRUE(shortcuts.handleKeyDown(GLFW_KEY_UP, {}, {"main"}));
    EXPECT_FALSE(shortcuts.handleKeyDown(GLFW_KEY_7, {}, {"main"}));
}

namespace {

// Records the captures asked of it and answers each with the result it is given.
class RecordingScreenshots : public ScreenshotService {
public:
    // The defaulted comparison lets a test compare the whole list of captures at once, which also
    // catches a second capture that nobody asked for.
    struct Capture {
        std::string id;
        ScreenshotMode mode;
        bool operator==(const Capture&) const = default;
    };
    ScreenshotResult captureScreenshot(const std::string& id, ScreenshotMode mode) override {
        captures.push_back({id, mode});
        return answer;
    }
    using ScreenshotService::captureScreenshot;
    std::vector<Capture> captures;
    // Saved unless a test replaces it; the failure checks set it to a cancelled or failed result
    // before pressing the key.
    ScreenshotResult answer{ScreenshotResult::Saved{"/tmp/shot.png"}};
};

}  // namespace

TEST(ShortcutsTest, StageScreenshotKeysCaptureTheStageOutput) {
    auto service = std::make_shared<RecordingScreenshots>();
    // The service is installed for the whole process, so the test takes it out again at its end.
    // The checks here are all EXPECT, which go on after a failure, so that last line is still
    // reached.
    ScreenshotService::install(service);
    auto model = NodeEditorViewModel::create();
    model->panels.showWelcomeScreen.set(false);
    EditorShortcuts shortcuts(model);
    NodeModel output;
    output.id = "out";
    model->graph.nodes.set({output});
    // The pin names the node to capture, but the node must also be in the graph: further down the
    // graph is emptied with the pin still set, and the key then does nothing.
    model->stage.pinnedOutputId.set("out");
    using Mode = ScreenshotMode;
    KeyModifiers shift, caps, alt, ctrl;
    shift.shift = true;
    caps.capsLock = true;
    alt.alt = true;
    // Both are set so that the case holds whichever of the two the shortcuts look at for Ctrl.
    ctrl.control = ctrl.command = true;
    struct Case {
        const char* what;
        bool stage;
        int key;
        KeyModifiers mods;
        const char* window;
        std::optional<Mode> capture;  // none: no capture asked
    };
    const Case cases[] = {
        {"S saves into the folder", true, GLFW_KEY_S, {}, "main", Mode::quickSave},
        {"Shift-S asks for the folder first", true, GLFW_KEY_S, shift, "main", Mode::forcePicker},
        {"C copies", true, GLFW_KEY_C, {}, "main", Mode::clipboard},
        {"Shift-C is no screenshot key", true, GLFW_KEY_C, shift, "main", std::nullopt},
        {"Caps Lock leaves S alone", true, GLFW_KEY_S, caps, "main", std::nullopt},
        {"Alt leaves S alone", true, GLFW_KEY_S, alt, "main", std::nullopt},
        {"Ctrl-C copies nodes instead", true, GLFW_KEY_C, ctrl, "main", std::nullopt},
        {"a preview window keeps its own keys", true, GLFW_KEY_S, {}, "preview-1", std::nullopt},
        {"outside stage mode S is no screenshot key", false, GLFW_KEY_S, {}, "main", std::nullopt},
    };
    for (const Case& c : cases) {
        service->captures.clear();
        model->stage.stageModeEnabled.set(c.stage);
        const bool consumed = shortcuts.handleKeyDown(c.key, c.mods, {c.window});
        if (c.capture) {
            EXPECT_TRUE(consumed) << c.what;
            EXPECT_EQ(service->captures, (std::vector<RecordingScreenshots::Capture>{{"out", *c.capture}})) << c.what;
        } else {
            // Only the absence of a capture is checked, not whether the key was consumed, since it
            // may have another meaning, such as Ctrl-C for copying nodes.
            EXPECT_TRUE(service->captures.empty()) << c.what;
        }
    }

    // Without an output on the stage the key goes on.
    service->captures.clear();
    // The last case of the table turned stage mode off; without this the key would be refused for
    // that reason and not for the missing output.
    model->stage.stageModeEnabled.set(true);
    model->graph.nodes.set({});
    EXPECT_FALSE(shortcuts.handleKeyDown(GLFW_KEY_S, {}, {"main"}));
    EXPECT_TRUE(service->captures.empty());

    // A save that failed is told in a toast; a cancelled panel is not.
    model->graph.nodes.set({output});
    // Emptied first, so that a toast found below can only come from the keys that follow.
    model->panels.toastMessage.set(std::nullopt);
    service->answer = {ScreenshotResult::Cancelled{}};
    // Cancelled or failed, the key still counts as consumed; the result only decides whether there
    // is a toast.
    EXPECT_TRUE(shortcuts.handleKeyDown(GLFW_KEY_S, {}, {"main"}));
    EXPECT_FALSE(model->panels.toastMessage->has_value());
    service->answer = {ScreenshotResult::WriteFailed{"Failed to finalize image"}};
    EXPECT_TRUE(shortcuts.handleKeyDown(GLFW_KEY_S, {}, {"main"}));
    EXPECT_EQ(*model->panels.toastMessage, "Screenshot not saved: Failed to finalize image");
    ScreenshotService::install(nullptr);
}

// The same key is pressed twice on the same selection, and only the welcome screen differs. While
// it is up, Escape is not consumed and both the parameter and the node stay selected, so that the
// screen can have the key; once it is gone, Escape deselects the parameter.
TEST(ShortcutsTest, EscapeIsLeftToTheWelcomeScreenWhileItIsUp) {
    auto model = NodeEditorViewModel::create();
    EditorShortcuts shortcuts(model);
    model->graph.inspectorParameters.set({parameter("a", Type::standard, 0, 1)});
    model->graph.selectedParameterId.set("a");
    model->graph.selectedNodeIds.set({"n"});
    model->panels.showWelcomeScreen.set(true);
    EXPECT_FALSE(shortcuts.handleKeyDown(GLFW_KEY_ESCAPE, {}, {"main"}));
    EXPECT_EQ(*model->graph.selectedParameterId, "a");
    EXPECT_EQ(*model->graph.selectedNodeIds, std::set<std::string>{"n"});
    model->panels.showWelcomeScreen.set(false);
    EXPECT_TRUE(shortcuts.handleKeyDown(GLFW_KEY_ESCAPE, {}, {"main"}));
    EXPECT_FALSE(model->graph.selectedParameterId->has_value());
}
