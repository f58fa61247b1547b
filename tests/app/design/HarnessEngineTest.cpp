// Views in the harness driving a real engine through the engine client: a button that adds a
// node, the graph event that reaches the view, and a slider that sets one of its parameters.
#include "tests/support/ImGuiHarnessEngine.h"

#include "app/design/DSControls.h"
#include "app/design/Layout.h"
#include "engine/runtime/bridge/veloran_bridge.h"
#include "platform/ui/ControlTable.h"

namespace {

constexpr int64_t ShaderTypeIsoFract = 91;

// A parameter as the engine holds it now, read straight from the bridge.
std::optional<float> engineValue(const std::string& nodeId, const std::string& paramId) {
    // The bridge fills in the count and hands over an array that must be given back with the same
    // count. The value is copied out before that, and stays empty if no parameter has the id.
    int count = 0;
    VLRParameterInfo* infos = vlr_get_parameters(nodeId.c_str(), &count);
    std::optional<float> value;
    for (int i = 0; i < count; ++i)
        if (paramId == infos[i].id) value = infos[i].value;
    vlr_free_parameter_infos(infos, count);
    return value;
}

}  // namespace

// Follows a click to the engine and back: the button submits a node, its id and the graph event
// return in later frames, and the view then shows the node. A slider bound to one of the node's
// parameters is dragged next, and the result is checked in the engine as well as on screen.
TEST(HarnessEngineTest, ViewsInTheHarnessDriveARealEngine) {
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(600, 400));
    HarnessEngine engine(harness);
    ASSERT_TRUE(engine.running());
    VeloranEngine& client = VeloranEngine::shared();

    ThemeManager theme;
    std::optional<std::string> added;
    int graphChanges = 0;
    client.registerGraphChangedCallback([&] { ++graphChanges; });
    std::optional<ParameterInfo> parameter;
    int sets = 0;
    // The setter updates the local copy first, so the next frame shows the new value, then passes
    // it to the engine. It needs a parameter to be present, which holds because the slider is
    // drawn only once there is one; the getter gives 0 until then.
    DSBinding<float> value([&] { return parameter ? parameter->value : 0.f; },
                           [&](const float& next) {
                               parameter->value = next;
                               client.setParameterValue(parameter->id, next);
                               ++sets;
                           },
                           &parameter);
    harness.draw = [&] {
        DSThemeScope scope(theme);
        ImGui::SetCursorScreenPos(ImVec2(0, 0));
        DSButton("Add", DSButtonVariant::primary, DSButtonSize::md, std::nullopt, false, [&] {
            // The first function runs with the engine and returns the new id; the second receives
            // it later and stores it, which makes the label appear.
            client.submit([](VeloranEngine& e) { return e.addShader(ShaderTypeIsoFract); },
                          [&](VeloranEngine::Text id) { added = id; });
        });
        if (added) DSText("Node " + *added, DSTextStyle::body);
        if (parameter) {
            ImGui::SetCursorScreenPos(ImVec2(0, 100));
            DSFrame(400, 0, [&] {
                DSSlider(value, parameter->minValue, parameter->maxValue, std::nullopt, parameter->name, true);
            });
        }
    };
    harness.frames(2);
    harness.click(ImVec2(10, 10));
    // Waits for both the id and the graph event, so the order in which they arrive does not
    // matter.
    ASSERT_TRUE(engine.framesUntil([&] { return added.has_value() && graphChanges > 0; }))
        << "no node and no graph event reached the view";
    ASSERT_FALSE(added->empty());
    EXPECT_TRUE(harness.showsText("Node " + *added)) << harness.renderedText();

    // The first parameter with a range, driven by a slider.
    for (ParameterInfo& p : client.getParameters(*added))
        if (p.parameterType == ParameterInfo::ParameterType::standard && p.maxValue > p.minValue) {
            // Moving out of the list is fine because the loop ends at once and the list is a
            // temporary.
            parameter = std::move(p);
            break;
        }
    ASSERT_TRUE(parameter) << "the node lists no ranged parameter";
    harness.frames(2);
    ASSERT_TRUE(harness.showsText(parameter->name)) << harness.renderedText();
    ui::ControlRecord track;
    bool found = false;
    for (const ui::ControlRecord& control : ui::ControlTable::shared().controls("harness"))
        if (control.text == parameter->name) {
            track = control;
            found = true;
        }
    ASSERT_TRUE(found);
    const float y = track.rect.y + track.rect.h / 2;
    // The frame is 400 wide, so the press lands inside the track and the drag ends beyond it. The
    // press sets a value once and the move sets it again, held to the maximum; the release sets
    // nothing, hence two sets.
    harness.moveMouse(ImVec2(track.rect.x + 200, y));
    harness.mouseDown();
    harness.moveMouse(ImVec2(track.rect.x + 500, y));  // past the trailing end
    harness.mouseUp();
    EXPECT_EQ(sets, 2);
    // Asks the engine itself, since the setter has already changed the local copy and that would
    // match even if nothing had arrived.
    EXPECT_EQ(engineValue(*added, parameter->id), parameter->maxValue);
    harness.frames(2);
    char shown[32];
    // The slider prints two decimals, so a maximum of 1 is looked for as "1.00".
    std::snprintf(shown, sizeof shown, "%.2f", double(parameter->maxValue));
    EXPECT_TRUE(harness.showsText(shown)) << harness.renderedText();
}
