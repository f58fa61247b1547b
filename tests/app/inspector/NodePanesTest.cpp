// The Mask node's presets and a Feedback node's auxiliary strand in the harness over a real engine:
// a press sets both modes (read back through the engine client); the strand's add wired through the
// editor model (320 to the right, output 10 into input 0, then from the last effect's output 0),
// its chips, a chip's selection and removal, and a strand that loops back into the node.
#include <gtest/gtest.h>

#include "app/design/DSSupport.h"
#include "app/inspector/NodePanes.h"
#include "tests/app/inspector/InspectorTestSupport.h"

using namespace inspectortest;

namespace {

std::optional<ParameterInfo> named(Inspector& inspector, const std::string& node, const std::string& name) {
    for (const auto& p : inspector.engine().await([node](VeloranEngine& e) { return e.getParameters(node); }))
        if (p.name == name) return p;
    return std::nullopt;
}

// The accent fill of a primary button lies over the control's rectangle.
bool filledWithAccent(Inspector& inspector, const std::string& id) {
    const auto r = control(id);
    if (!r) return false;
    int inside = 0;
    for (const auto& t : inspector.harness().triangles(ds::u32(inspector.theme.colors().accent))) {
        const float x = (t[0].x + t[1].x + t[2].x) / 3, y = (t[0].y + t[1].y + t[2].y) / 3;
        inside += r->rect.contains(ui::Vec2{x, y});
    }
    return inside > 2;
}

}  // namespace

TEST(NodePanesTest, MaskPresetsSetBothModes) {
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    const std::string mask = inspector.show(ShaderTypeMask);
    ASSERT_TRUE(named(inspector, mask, "Source Mode"));
    const bool output = named(inspector, mask, "Output Mode").has_value();
    EXPECT_TRUE(inspector.harness().showsText("Preset"));
    const std::vector<std::string> titles = {"Luma", "Color Key", "Match Blend"};
    for (size_t i = 0; i < titles.size(); ++i) EXPECT_EQ(control("mask-preset-" + std::to_string(i))->text, titles[i]);
    // Above the actions, the buttons sharing the row.
    EXPECT_LT(control("mask-preset-0")->rect.y, control("inspector-edit-shader-code")->rect.y);
    EXPECT_NEAR(control("mask-preset-0")->rect.w, control("mask-preset-2")->rect.w, 0.5);

    ASSERT_TRUE(inspector.click("mask-preset-2"));
    inspector.harness().moveMouse(ImVec2(1, 1));
    inspector.idle();
    EXPECT_EQ(named(inspector, mask, "Source Mode")->intValue, 2);
    if (output) {
        EXPECT_EQ(named(inspector, mask, "Output Mode")->intValue, 1);
    }
    inspector.settle();
    EXPECT_TRUE(filledWithAccent(inspector, "mask-preset-2"));
    EXPECT_FALSE(filledWithAccent(inspector, "mask-preset-0"));
    ASSERT_TRUE(inspector.click("mask-preset-0"));
    inspector.harness().moveMouse(ImVec2(1, 1));
    inspector.idle();
    EXPECT_EQ(named(inspector, mask, "Source Mode")->intValue, 0);
    if (output) {
        EXPECT_EQ(named(inspector, mask, "Output Mode")->intValue, 0);
    }
    inspector.settle();
    EXPECT_TRUE(filledWithAccent(inspector, "mask-preset-0"));
    // A mode outside the presets highlights none.
    const std::string sourceMode = named(inspector, mask, "Source Mode")->id;
    inspector.engine().await([&](VeloranEngine& e) { e.setParameterIntValue(sourceMode, 7); });
    inspector.tick();
    inspector.settle();
    for (const char* id : {"mask-preset-0", "mask-preset-1", "mask-preset-2"}) EXPECT_FALSE(filledWithAccent(inspector, id)) << id;
}

TEST(NodePanesTest, TheAuxiliaryStrandAddsRemovesAndStopsAtLoops) {
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    auto& vm = inspector.vm();
    const std::string feedback = inspector.show(ShaderTypeFeedback);
    const NodeModel parent = *vm.graph.findNode(feedback);
    ASSERT_TRUE(parent.supportsAuxOutput);
    // Title, explanation and the single add chip; its switch has no row.
    EXPECT_EQ(control("aux-strand-title")->text, "Auxiliary Strand");
    EXPECT_EQ(control("aux-strand-explanation")->text,
              "Each feedback frame is processed through this chain before mixing back in.");
    EXPECT_EQ(control("aux-add")->text, "Add Filter");
    const auto allow = named(inspector, feedback, "Allow Auxillary");
    ASSERT_TRUE(allow);
    EXPECT_FALSE(allow->boolValue);
    EXPECT_FALSE(control("param-row-" + allow->id));
    // Between the rows and the optional effects.
    EXPECT_LT(control("aux-strand-title")->rect.y, control("optional-effects-header")->rect.y);

    // A pick with an empty strand: 320 to the right, the auxiliary output into input 0, the switch on.
    inspector::FeedbackAuxStrandView::add(vm.graph, feedback, ShaderTypeBounce);
    inspector.idle();
    auto chain = vm.graph.auxChainNodes(feedback);
    ASSERT_EQ(chain.size(), 1u);
    const std::string first = chain[0].id;
    EXPECT_DOUBLE_EQ(chain[0].position.x, parent.position.x + 320);
    EXPECT_DOUBLE_EQ(chain[0].position.y, parent.position.y);
    const auto feed = vm.graph.auxChainIncomingConnection(feedback, first);
    ASSERT_TRUE(feed);
    EXPECT_EQ(feed->outputSlot, 10);
    EXPECT_EQ(feed->inputSlot, 0);
    EXPECT_TRUE(named(inspector, feedback, "Allow Auxillary")->boolValue);
    // Another: from the first's output 0, 320 to its right.
    inspector::FeedbackAuxStrandView::add(vm.graph, feedback, ShaderTypeStage);
    inspector.idle();
    chain = vm.graph.auxChainNodes(feedback);
    ASSERT_EQ(chain.size(), 2u);
    const std::string second = chain[1].id;
    EXPECT_DOUBLE_EQ(chain[1].position.x, chain[0].position.x + 320);
    EXPECT_EQ(vm.graph.auxChainIncomingConnection(feedback, second)->outputSlot, 0);
    EXPECT_EQ(vm.graph.auxChainIncomingConnection(feedback, second)->startNodeId, first);
    inspector.tick();
    EXPECT_EQ(control("aux-chip-" + first)->text, chain[0].name);
    EXPECT_EQ(control("aux-remove-" + second)->text, "xmark");
    EXPECT_EQ(control("aux-add")->text, "Add");
    EXPECT_LT(control("aux-chip-" + first)->rect.x, control("aux-chip-" + second)->rect.x);
    EXPECT_LT(control("aux-chip-" + second)->rect.x, control("aux-add")->rect.x);

    // A cable from the last effect back into the node: the strand stops before it, nothing twice.
    inspector.connect(second, feedback, 0, 0);
    inspector.harness().frames(2);
    EXPECT_EQ(vm.graph.auxChainNodes(feedback).size(), 2u);
    int chips = 0;
    for (const auto& c : ui::ControlTable::shared().controls("harness")) chips += c.id.rfind("aux-chip-", 0) == 0;
    EXPECT_EQ(chips, 2);

    // A chip's name selects its node alone.
    ASSERT_TRUE(inspector.click("aux-chip-" + second));
    EXPECT_EQ(*vm.graph.selectedNodeIds, std::set<std::string>{second});
    inspector.select(feedback);
    inspector.tick();
    // The first chip's cross: only the cable from the auxiliary output goes; every node stays.
    ASSERT_TRUE(inspector.click("aux-remove-" + first));
    inspector.idle();
    inspector.harness().frames(2);
    EXPECT_TRUE(vm.graph.auxChainNodes(feedback).empty());
    EXPECT_FALSE(control("aux-chip-" + first));
    EXPECT_EQ(control("aux-add")->text, "Add Filter");
    EXPECT_TRUE(vm.graph.findNode(first));
    EXPECT_TRUE(vm.graph.findNode(second));

    // The add chip opens the effect browser over the pane; Cancel adds nothing, a tile appends its
    // kind, and either closes it.
    ASSERT_TRUE(inspector.click("aux-add"));
    inspector.harness().frames(2);
    ASSERT_TRUE(control("aux-strand-browser"));
    ASSERT_TRUE(inspector.click("inline-browser-cancel"));
    inspector.harness().frames(2);
    EXPECT_FALSE(control("aux-strand-browser"));
    EXPECT_TRUE(vm.graph.auxChainNodes(feedback).empty());
    ASSERT_TRUE(inspector.click("aux-add"));
    std::optional<ui::ControlRecord> tile;
    ASSERT_TRUE(inspector.engine().framesUntil([&] {
        for (const auto& c : ui::ControlTable::shared().controls("harness"))
            if (c.id.rfind("preview-tile-", 0) == 0) return (tile = c).has_value();
        return false;
    }, 20));
    ASSERT_TRUE(inspector.click(tile->id));
    inspector.idle();
    inspector.harness().frames(2);
    EXPECT_FALSE(control("aux-strand-browser"));
    chain = vm.graph.auxChainNodes(feedback);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0].name, tile->text);
}
