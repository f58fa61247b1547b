// The panels of the generators drawn on the processor show their rows in order.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/shaders/generators/AudioGraphShader.h"
#include "engine/shaders/generators/FlockingShader.h"
#include "engine/shaders/generators/SimpleBarsShader.h"
#include "engine/shaders/generators/SimpleShapeShader.h"
#include "tests/engine/shaders/KindSettings.h"
#include "tests/engine/shaders/KindSettings.h"
#include "tests/support/ImGuiHarness.h"

namespace {

// Where each label shows in the text, each searched after the one before; npos when one is missing.
std::vector<size_t> positionsInOrder(const std::string& text, const std::vector<std::string>& labels) {
    // The search stops at the first missing label, so the result can be shorter than the list:
    // with the third of eleven labels missing it holds three entries, the last of them npos. If
    // just the last label is missing the sizes agree, which is why callers look at back() as well.
    std::vector<size_t> positions;
    size_t from = 0;
    for (const auto& label : labels) {
        const size_t at = text.find(label, from);
        positions.push_back(at);
        if (at == std::string::npos) break;
        // Going on after the end of the match keeps one piece of text from serving two labels: the
        // "Color" inside "Stroke Color" cannot stand for the "Color" row that follows it.
        from = at + label.size();
    }
    return positions;
}

// One panel to draw. The shader is built by a function so that it comes into being when its case
// runs, and rows lists labels from top to bottom, not necessarily each one on the panel.
struct PanelCase {
    const char* kind;
    std::function<std::shared_ptr<Shader>()> make;
    std::vector<std::string> rows;
};

TEST(DrawnGeneratorPanelsTest, RowsComeInTheirOrder) {
    // A plain number where a saved document could stand; it holds no "param" or "osc" entries, so
    // nothing is restored from it.
    const nlohmann::json fresh(0);
    const std::vector<PanelCase> cases = {
        {"SimpleShape",
         [&] { return std::make_shared<SimpleShapeShader>(makeKindSettings<SimpleShapeSettings>(123, "panel-shape", fresh).release()); },
         {"Randomize Shape", "Randomize Oscillators", "Shape", "Scale", "Position", "FillColor", "StrokeColor",
          "Background Color", "Stroke Width", "Rotate", "Auto-Rotate"}},
        {"SimpleBars",
         [&] { return std::make_shared<SimpleBarsShader>(makeKindSettings<SimpleBarsSettings>(126, "panel-bars", fresh).release()); },
         {"Randomize Bars", "Randomize Oscillators", "Vertical", "Bar Count", "Bar Width", "Bar Spacing", "FillColor"}},
        {"AudioGraph",
         [&] { return std::make_shared<AudioGraphShader>(makeKindSettings<AudioGraphSettings>(155, "panel-graph", fresh).release()); },
         {"AudioGraph", "Amplitude", "Thickness", "Y Translate", "Stroke", "Color"}},
        {"Flocking",
         [&] { return std::make_shared<FlockingShader>(makeKindSettings<FlockingSettings>(163, "panel-flock", fresh).release()); },
         {"Flocking", "Boid Count", "Draw Mode", "Separation", "Alignment", "Cohesion", "Max Speed", "Perception",
          "Boid Size", "Trail Length", "Scatter", "Color", "Color Variation"}},
    };
    for (const auto& c : cases) {
        // Declared before the harness and so destroyed after it, since the harness keeps a
        // callback that refers to this variable.
        auto shader = c.make();
        ImGuiHarness harness(ImVec2(416, 1100), ImVec2(1600, 1200));
        harness.provideImages();
        harness.draw = [&] { shader->drawSettings(); };
        harness.frames(2);
        const auto positions = positionsInOrder(harness.renderedText(), c.rows);
        // A label missing before the last one shows here as a short list; a missing last label is
        // caught by the next check.
        ASSERT_EQ(positions.size(), c.rows.size()) << c.kind << ":\n" << harness.renderedText();
        EXPECT_NE(positions.back(), std::string::npos) << c.kind << ":\n" << harness.renderedText();
    }
}

TEST(DrawnGeneratorPanelsTest, AudioGraphShowsTheStrokeRowsOnlyWhileStrokeIsOn) {
    auto graph = std::make_shared<AudioGraphShader>(makeKindSettings<AudioGraphSettings>(155, "panel-graph-stroke", nlohmann::json(0)).release());
    ImGuiHarness harness(ImVec2(416, 1100), ImVec2(1600, 1200));
    harness.provideImages();
    harness.draw = [&] { graph->drawSettings(); };
    harness.frames(2);
    // Checked before the switch is turned on, because the later search alone would also pass if
    // the row were shown permanently.
    EXPECT_FALSE(harness.showsText("Stroke Color"));
    graph->typedSettings->stroke->setBoolValue(true);
    // The panel has to be drawn again before its text can reflect the new value.
    harness.frames(2);
    const auto positions = positionsInOrder(harness.renderedText(), {"Stroke", "Stroke Color", "Color"});
    EXPECT_NE(positions.back(), std::string::npos) << harness.renderedText();
}

TEST(DrawnGeneratorPanelsTest, RandomisingKeepsValuesInTheirRangesAndTheBackground) {
    auto shape = std::make_shared<SimpleShapeShader>(makeKindSettings<SimpleShapeSettings>(123, "random-shape", nlohmann::json(0)).release());
    auto& s = *shape->typedSettings;
    s.backgroundColor->setColor({0.1f, 0.2f, 0.3f, 1});
    // The values are random, so a single round could fall inside the ranges by chance; twenty make
    // a wrong range likelier to show.
    for (int i = 0; i < 20; ++i) {
        shape->randomizeShape();
        EXPECT_GE(s.shape->intValue, 0);
        // Codes 0 to 2 are the square, triangle and circle; code 3 draws nothing, so a random pick
        // must not reach it.
        EXPECT_LE(s.shape->intValue, 2);
        EXPECT_GE(s.scale->value, 0.1f);
        EXPECT_LE(s.scale->value, 5.0f);
        EXPECT_EQ(s.fillColor->getColor()[3], 1.0f);
    }
    // Exact comparison of floats is right here: the colour must be the very one stored before the
    // loop, not a recomputed one.
    EXPECT_EQ(s.backgroundColor->getColor(), (std::array<float, 4>{0.1f, 0.2f, 0.3f, 1}));
}

}  // namespace
