// The inspector in the headless harness over a real engine, node kind by node kind: what it
// records in the control table (ids, texts, order from top to bottom), what its buttons do, the
// list of several selected nodes, and sizes and the theme's colours read from the draw data.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/design/DSSupport.h"
#include "app/inspector/InspectorRules.h"
#include "tests/app/inspector/InspectorTestSupport.h"

using namespace inspectortest;

namespace {

constexpr int SourceTypeElectricEels = 78;  // "Orb X" and "Orb Y"
constexpr int ShaderTypeWindows = 159;      // texts, a switch, "X Position" and "Y Position"

bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The ids recorded in the last frame, in drawing order, that start with one of the prefixes.
std::vector<std::string> recorded(std::initializer_list<const char*> prefixes) {
    std::vector<std::string> ids;
    for (const auto& c : ui::ControlTable::shared().controls("harness"))
        for (const char* p : prefixes)
            if (startsWith(c.id, p)) {
                ids.push_back(c.id);
                break;
            }
    return ids;
}

// The list's entries as the inspector's rows and pads record them.
std::vector<std::string> expectedList(const EditorGraph& graph) {
    std::vector<std::string> ids;
    for (const auto& e : ParameterInspectorView::listEntries(graph))
        ids.push_back((e.partner ? "position-pad-" : "param-row-") + e.param->id);
    return ids;
}

float top(const std::string& id) { return control(id) ? control(id)->rect.y : -1; }

}  // namespace

TEST(InspectorViewTest, EachKindShowsItsHeaderPictureActionsPadsRowsAndEffectsInOrder) {
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    struct Kind {
        const char* what;
        bool source;
        int type;
        std::vector<std::string> actions;
        bool sectionPad;
        std::vector<std::string> listPads;  // by the names of their horizontal parameters
    };
    const std::vector<Kind> kinds = {
        {"generator", true, SourceTypeIsoFract, {"inspector-edit-shader-code"}, false, {}},
        {"Feedback", false, ShaderTypeFeedback, {"inspector-edit-shader-code", "inspector-clear-feedback"}, true, {}},
        {"Bounce", false, ShaderTypeBounce, {"inspector-edit-shader-code", "inspector-reset-position"}, false, {}},
        {"Blend", false, ShaderTypeBlend, {"inspector-edit-shader-code"}, false, {}},
        {"X/Y", false, ShaderTypeStage, {"inspector-edit-shader-code"}, true, {"X"}},
        {"Orb pair", true, SourceTypeElectricEels, {"inspector-edit-shader-code"}, false, {"Orb X"}},
        {"texts and a switch", false, ShaderTypeWindows, {"inspector-edit-shader-code"}, false, {"X Position"}},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        const std::string id = kind.source ? inspector.addSource(kind.type) : inspector.addShader(kind.type);
        ASSERT_FALSE(id.empty());
        inspector.select(id);
        inspector.tick();
        const NodeModel* node = inspector.vm().graph.findNode(id);
        ASSERT_TRUE(node);
        EXPECT_EQ(control("inspector-node-name")->text, node->name);
        EXPECT_EQ(ParameterInspectorView::actionIds(*node), kind.actions);
        EXPECT_EQ(recorded({"inspector-edit", "inspector-clear", "inspector-reset-position"}), kind.actions);
        // Every listed entry in the engine's order; a pad in place of each X/Y pair.
        const auto list = expectedList(inspector.vm().graph);
        EXPECT_EQ(recorded({"param-row-", "position-pad-"}), list);
        for (const std::string& x : kind.listPads) {
            const auto p = inspector.parameterNamed(x);
            ASSERT_TRUE(p) << x;
            EXPECT_TRUE(control("position-pad-" + p->id)) << x;
            EXPECT_FALSE(control("param-row-" + p->id)) << x;
        }
        EXPECT_EQ(control("inspector-position-pad").has_value(), kind.sectionPad);
        // Top to bottom: header, picture, pad above the list, actions, rows, optional effects.
        std::vector<float> order = {top("inspector-node-name"), top("inspector-preview")};
        if (kind.sectionPad) order.push_back(top("inspector-position-pad"));
        order.push_back(top(kind.actions.front()));
        if (!list.empty()) order.push_back(top(list.front()));
        if (control("optional-effects-header")) order.push_back(top("optional-effects-header"));
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << ::testing::PrintToString(order);
        // A row shows the parameter's name; the hidden ones have none.
        for (const auto& p : *inspector.vm().graph.inspectorParameters)
            if (auto row = control("param-row-" + p.id)) {
                EXPECT_EQ(row->text, p.name);
            }
    }
}

TEST(InspectorViewTest, TheButtonsResetCloseEditClearAndPick) {
    Inspector inspector;
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    const std::string feedback = inspector.addShader(ShaderTypeFeedback);
    const std::string generator = inspector.addSource(SourceTypeIsoFract);
    inspector.select(feedback);
    inspector.tick();

    // Reset all: every value back at its default once the reload that follows has come.
    const ParameterInfo mix = *inspector.parameterNamed("Feedback Mix");
    inspector.engine().await([id = mix.id](VeloranEngine& e) { e.setParameterValue(id, 0.05f); });
    inspector.tick();
    EXPECT_EQ(control("param-value-" + mix.id)->text, "0.05");
    ASSERT_TRUE(inspector.click("inspector-reset-all"));
    inspector.idle();
    inspector.tick();
    EXPECT_FLOAT_EQ(inspector.engineParameter(feedback, mix.id)->value, 0.6f);
    EXPECT_EQ(control("param-value-" + mix.id)->text, "0.60");

    // The node's own actions complete in the engine; the code editor's target is the node.
    ASSERT_TRUE(inspector.click("inspector-clear-feedback"));
    EXPECT_TRUE(inspector.idle());
    ASSERT_TRUE(inspector.click("inspector-edit-shader-code"));
    EXPECT_EQ(*inspector.vm().graph.shaderCodeEditorTarget, (ShaderCodeEditorTarget{feedback, "Feedback"}));
    // The sheet it opens goes with the target.
    inspector.harness().frames(2);
    EXPECT_TRUE(inspector.harness().popupOpen());
    inspector.vm().graph.shaderCodeEditorTarget.set(std::nullopt);
    inspector.idle();
    inspector.harness().frames(2);
    EXPECT_FALSE(inspector.harness().popupOpen());

    // "MOD" while the node runs an edited program.
    EXPECT_FALSE(control("inspector-shader-modified"));
    const auto source = inspector.engine().await([&](VeloranEngine& e) { return e.getShaderFragmentSource(feedback); });
    ASSERT_TRUE(source);
    const auto compiled =
        inspector.engine().await([&](VeloranEngine& e) { return e.setShaderFragmentSource(feedback, *source); });
    ASSERT_TRUE(compiled.ok) << compiled.errorLog.value_or("");
    inspector.tick();
    ASSERT_TRUE(control("inspector-shader-modified"));
    EXPECT_EQ(control("inspector-shader-modified")->text, "MOD");
    inspector.engine().await([&](VeloranEngine& e) { e.revertShaderSource(feedback); });
    inspector.tick();
    EXPECT_FALSE(control("inspector-shader-modified"));

    // Two selected: the list of both, no rows; a click on one leaves it alone selected.
    inspector.vm().graph.toggleNodeSelection(generator);
    inspector.idle();
    inspector.harness().frames(2);
    EXPECT_EQ(control("inspector-selection-title")->text, "2 nodes selected");
    EXPECT_TRUE(recorded({"param-row-", "inspector-node-name", "inspector-preview"}).empty());
    EXPECT_EQ(recorded({"inspector-selected-node-"}),
              (std::vector<std::string>{"inspector-selected-node-" + feedback, "inspector-selected-node-" + generator}));
    EXPECT_TRUE(inspector.harness().showsText("Effect"));
    EXPECT_TRUE(inspector.harness().showsText("Source"));
    ASSERT_TRUE(inspector.click("inspector-selected-node-" + generator));
    EXPECT_EQ(*inspector.vm().graph.selectedNodeIds, std::set<std::string>{generator});
    inspector.idle();
    inspector.harness().frames(2);
    EXPECT_EQ(control("inspector-node-name")->text, inspector.vm().graph.findNode(generator)->name);

    // Close: nothing selected.
    ASSERT_TRUE(inspector.click("inspector-close"));
    EXPECT_TRUE(inspector.vm().graph.selectedNodeIds->empty());
    EXPECT_TRUE(inspector.vm().graph.inspectorParameters->empty());
}

TEST(InspectorViewTest, SizesAndTheThemesColoursFromTheDrawData) {
    Inspector inspector(ImVec2(360, 1400));
    ASSERT_NO_FATAL_FAILURE(inspector.start());
    const std::string feedback = inspector.show(ShaderTypeFeedback);
    const ColorTokens& colors = inspector.theme.colors();
    auto& harness = inspector.harness();

    // The panel fills its place on the secondary background.
    const auto panel = control("parameter-inspector");
    EXPECT_EQ(panel->rect, (ui::Rect{0, 0, 360, 1400}));
    EXPECT_TRUE(harness.drewColor(ds::u32(colors.backgroundSecondary)));
    // The header's dot: 8 points across in the accent.
    std::optional<ImVec4> dot;
    for (const auto& t : harness.triangles(ds::u32(colors.accent)))
        for (const ImVec2& v : t)
            if (v.y < 45 && v.x < 40)
                dot = dot ? ImVec4(std::min(dot->x, v.x), std::min(dot->y, v.y), std::max(dot->z, v.x), std::max(dot->w, v.y))
                          : ImVec4(v.x, v.y, v.x, v.y);
    ASSERT_TRUE(dot);
    EXPECT_NEAR(dot->z - dot->x, 8, 1.5);
    EXPECT_NEAR(dot->w - dot->y, 8, 1.5);
    EXPECT_NEAR(dot->x, 16, 1);
    // The picture: 16 in from each side of the scrolled column (the scroll bar takes its own
    // width at the right), 16:9; the actions as wide.
    const auto preview = control("inspector-preview")->rect;
    const float scrollBar = 360 - 32 - preview.w;
    EXPECT_FLOAT_EQ(preview.x, 16);
    EXPECT_GE(scrollBar, 0);
    EXPECT_LE(scrollBar, 16);
    EXPECT_NEAR(preview.h, preview.w * 9 / 16, 0.01);
    EXPECT_FLOAT_EQ(control("inspector-edit-shader-code")->rect.w, preview.w);
    EXPECT_FLOAT_EQ(control("inspector-clear-feedback")->rect.x, 16);

    // A selected row: the accent at 0.08 under it and at 0.6 around it, exactly its rectangle.
    const ParameterInfo alpha = *inspector.parameterNamed("Feedback Alpha");
    EXPECT_FALSE(harness.drewColor(ds::u32(colors.accent.withOpacity(0.08))));
    inspector.vm().graph.selectedParameterId.set(alpha.id);
    harness.frames(2);
    const auto row = control("param-row-" + alpha.id);
    ASSERT_TRUE(row && row->selected);
    const auto tint = harness.colorBounds(ds::u32(colors.accent.withOpacity(0.08)));
    ASSERT_EQ(tint.size(), 1u);
    EXPECT_NEAR(tint[0].x, row->rect.x, 1);
    EXPECT_NEAR(tint[0].z, row->rect.maxX(), 1);
    EXPECT_NEAR(tint[0].w, row->rect.maxY(), 1);
    EXPECT_TRUE(harness.drewColor(ds::u32(colors.accent.withOpacity(0.6))));
    // Its favourite star is in the secondary text colour until it is a favourite, then in warning.
    ASSERT_TRUE(inspector.click("param-favorite-" + alpha.id));
    inspector.idle();
    harness.frames(2);
    EXPECT_EQ(control("param-favorite-" + alpha.id)->text, "star.fill");
    EXPECT_TRUE(inspector.engineParameter(feedback, alpha.id)->isFavorited);
    ASSERT_TRUE(inspector.click("param-favorite-" + alpha.id));
    inspector.idle();
    harness.frames(2);
    EXPECT_EQ(control("param-favorite-" + alpha.id)->text, "star");
    EXPECT_FALSE(inspector.engineParameter(feedback, alpha.id)->isFavorited);

    // The light theme's tokens, the same layout.
    inspector.theme.setColorScheme(ColorScheme::light);
    harness.frames(2);
    EXPECT_TRUE(harness.drewColor(ds::u32(inspector.theme.colors().backgroundSecondary)));
    EXPECT_EQ(control("inspector-preview")->rect, preview);
}
