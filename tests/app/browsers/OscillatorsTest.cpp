// The sidebar's oscillator cards over the real engine: the empty state, an oscillator enabled
// through the bridge appearing at the next poll, the header selecting its node, edits read back
// from the engine, a poll that neither moves a slider being dragged nor sends the engine's own
// values back, and a record whose parameter range cannot bound the Min and Max sliders.
#include <gtest/gtest.h>

#include <cmath>

#include "app/browsers/OscillatorsSidebar.h"
#include "app/design/DSSupport.h"
#include "tests/app/browsers/BrowsersTestSupport.h"

using namespace browserstest;
using Field = OscillatorRowView::Field;

namespace {

class OscillatorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(h.start());
        view = std::make_unique<OscillatorsSidebarView>();
        h.harness().draw = [this] {
            if (view) view->draw(ui::Rect{0, 0, 260, 680}, h.ctx());
        };
        // The first frame asks for the running oscillators; they show once read.
        h.harness().frames(1);
        h.idle();
    }
    void TearDown() override {
        h.harness().draw = nullptr;
        view.reset();
    }
    std::optional<ActiveOscillatorInfo> engineRecord(const std::string& paramId) {
        for (const auto& o : HarnessEngine::engine().getActiveOscillators())
            if (o.paramId == paramId) return o;
        return std::nullopt;
    }
    // A node with an oscillator switched on through the bridge on its first plain parameter.
    std::pair<std::string, std::string> oscillatedNode() {
        auto& engine = h.editor.engine;
        const auto node = engine.await([](VeloranEngine& e) { return e.addShader(VLR_SHADER_TYPE_HSB); }).value_or("");
        std::string param;
        for (const auto& p : HarnessEngine::engine().getParameters(node))
            if (param.empty() && p.parameterType == ParameterInfo::ParameterType::standard && p.maxValue > p.minValue)
                param = p.id;
        engine.await([&](VeloranEngine& e) { e.setOscillatorEnabled(param, true); });
        h.vm().graph.syncFromEngine();
        h.idle();
        return {node, param};
    }
    // The sidebar's next poll, and its read back from the worker.
    void poll() {
        h.advance(0.5);
        h.idle();
    }
    BrowsersHarness h;
    std::unique_ptr<OscillatorsSidebarView> view;
};

TEST_F(OscillatorsTest, CardsFollowTheEnginesOscillatorsAndEditsReachIt) {
    ASSERT_TRUE(control("sidebar-osc-empty"));
    EXPECT_EQ(control("sidebar-osc-empty")->text, "No active Oscillators");
    EXPECT_EQ(control("sidebar-osc-empty-hint")->text, "Enable an oscillator on any parameter\nto see it here");
    EXPECT_EQ(control("sidebar-osc-empty-symbol")->text, "waveform.path");

    const auto oscillated = oscillatedNode();
    const std::string& node = oscillated.first;
    const std::string& param = oscillated.second;  // named apart: lambdas below capture it
    ASSERT_FALSE(param.empty());
    poll();
    h.harness().frames(1);
    ASSERT_EQ(view->order(), std::vector<std::string>{param}) << "the card at the next poll";
    const auto record = *engineRecord(param);
    ASSERT_TRUE(control("sidebar-osc-header-" + param));
    EXPECT_EQ(control("sidebar-osc-header-" + param)->text, record.paramName + " on " + record.ownerName);
    EXPECT_TRUE(h.harness().drewColor(ds::u32(h.theme.colors().accent))) << "the running circle";
    ASSERT_TRUE(control("sidebar-osc-frequency-" + param));

    // The header selects the node alone.
    h.harness().click(centre(*control("sidebar-osc-header-" + param)));
    EXPECT_EQ(h.vm().graph.selectedNodeId(), node);

    // Edits read back.
    OscillatorRowView* card = view->card(param);
    ASSERT_TRUE(card);
    card->edit(h.vm().edits, Field::frequency, 3.5f);
    card->edit(h.vm().edits, Field::maxOutput, record.paramMin + (record.paramMax - record.paramMin) * 0.25f);
    card->edit(h.vm().edits, Field::waveShape, float(rawValue(WaveShape::triangle)));
    h.idle();
    auto read = *engineRecord(param);
    EXPECT_FLOAT_EQ(read.frequency, 3.5f);
    EXPECT_FLOAT_EQ(read.maxOutput, record.paramMin + (record.paramMax - record.paramMin) * 0.25f);
    EXPECT_EQ(read.waveShape, WaveShape::triangle);

    // A change made elsewhere shows at the next poll and is not sent back.
    h.editor.engine.await([&](VeloranEngine& e) { e.setOscillatorFrequency(param, 7.25f); });
    const uint64_t sent = h.vm().editsSent();
    poll();
    EXPECT_FLOAT_EQ(card->frequency, 7.25f);
    h.idle();
    EXPECT_EQ(h.vm().editsSent(), sent) << "a poll sends nothing";

    // A drag over a poll holds: the poll's stale value does not move the slider.
    const auto slider = *control("sidebar-osc-frequency-" + param);  // its value text, over the track
    const ImVec2 track(slider.rect.x - 40, slider.rect.y + slider.rect.h + 10);
    h.harness().moveMouse(track);
    h.harness().mouseDown();
    h.harness().moveMouse(ImVec2(track.x + 30, track.y));
    const float dragged = card->frequency;
    EXPECT_NE(dragged, 7.25f);
    h.editor.engine.await([&](VeloranEngine& e) { e.setOscillatorFrequency(param, 0.5f); });
    view->refresh(h.ctx());  // a poll while held
    EXPECT_FLOAT_EQ(card->frequency, dragged);
    h.harness().moveMouse(ImVec2(track.x + 60, track.y));
    const float last = card->frequency;
    h.harness().mouseUp();
    h.idle();
    EXPECT_FLOAT_EQ(engineRecord(param)->frequency, last) << "the newest value went last";
    poll();
    EXPECT_FLOAT_EQ(card->frequency, last);

    // Off: the shape menu and the sliders go at once, the engine stops it, the card leaves.
    h.harness().click(centre(*control("sidebar-osc-toggle-" + param)));
    h.harness().frames(1);
    EXPECT_FALSE(control("sidebar-osc-frequency-" + param));
    EXPECT_FALSE(control("sidebar-osc-shape-" + param));
    h.idle();
    EXPECT_FALSE(engineRecord(param));
    poll();
    h.harness().frames(1);
    EXPECT_TRUE(view->order().empty());
    EXPECT_TRUE(control("sidebar-osc-empty"));
}

// No engine needed: a card drawn from a record.
TEST(OscillatorCardTest, ARangeThatCannotBoundTheSlidersLeavesThemDisabled) {
    ImGuiHarness harness((ui::UiClock::useManual(0.0), ImGuiHarness::FrontEnd{}), ImVec2(400, 400), ImVec2(400, 400));
    auto model = NodeEditorViewModel::create();
    ThemeManager theme;
    DSThemeScope scope(theme);
    struct Case {
        float min, max;
        bool usable;
    };
    const Case cases[] = {{0, 1, true},         {5, 1, false},       {2, 2, false},
                          {NAN, 1, false},      {0, INFINITY, false}, {-INFINITY, 0, false}};
    for (const auto& c : cases) {
        ActiveOscillatorInfo record;
        record.paramId = "p";
        record.paramName = "Amount";
        record.ownerName = "Node";
        record.enabled = true;
        record.frequency = 2;
        record.minOutput = 0.25f;
        record.maxOutput = 0.75f;
        record.paramMin = c.min;
        record.paramMax = c.max;
        OscillatorRowView card(record);
        EXPECT_EQ(card.rangeUsable(), c.usable) << c.min << " " << c.max;
        harness.draw = [&] {
            ViewContext context = ViewContext::of(*model, theme);
            ImGui::SetCursorScreenPos(ImVec2(0, 0));
            card.draw(context, 240, {});
        };
        harness.frames(2);
        ASSERT_TRUE(control("sidebar-osc-min-p"));
        EXPECT_EQ(control("sidebar-osc-min-p")->enabled, c.usable);
        EXPECT_EQ(control("sidebar-osc-max-p")->enabled, c.usable);
        EXPECT_EQ(control("sidebar-osc-min-p")->text, "0.25") << "the values still show";
        EXPECT_EQ(control("sidebar-osc-max-p")->text, "0.75");
        EXPECT_TRUE(control("sidebar-osc-frequency-p")->enabled);
        harness.draw = nullptr;
    }
    ui::UiClock::useSteady();
}

}  // namespace
