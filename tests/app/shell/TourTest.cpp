// The guided tour's steps and texts, and its state over editor graphs: the step, the node
// tooltips, the sidebar tab and the highlighted parameter per graph; falling back when the graph
// shrinks; reset; completion kept across a relaunch.
#include <gtest/gtest.h>

#include "app/client/HelpGuideViewModel.h"
#include "platform/ui/Defaults.h"

namespace {

using Step = HelpStep;
using Side = HelpGuideViewModel::TooltipSide;
using Tab = EditorBrowsers::SidebarTab;

// The raw value of a step must equal its index in allHelpSteps, so reordering either the list or
// the enum fails here. Raw values run from 0 to 10; one past either end gives no step instead of a
// clamped one.
TEST(TourStepsTest, StepsInOrderAndRawValues) {
    EXPECT_EQ(allHelpSteps.front(), Step::placeSource);
    EXPECT_EQ(allHelpSteps.back(), Step::completion);
    for (size_t i = 0; i < allHelpSteps.size(); ++i) EXPECT_EQ(int(allHelpSteps[i]), int(i));
    EXPECT_EQ(helpStepFromRaw(0), Step::placeSource);
    EXPECT_EQ(helpStepFromRaw(10), Step::completion);
    EXPECT_EQ(helpStepFromRaw(11), std::nullopt);
    EXPECT_EQ(helpStepFromRaw(-1), std::nullopt);
}

// Each search spans a line break or a quotation mark together with the words around it, so a text
// that has been rewrapped or had its quotes changed fails even when its wording is the same.
TEST(TourStepsTest, TextsKeepTheirBreaksAndQuotes) {
    EXPECT_NE(std::string(HelpStrings::welcomeThanks).find("here.\n\nTo skip"), std::string::npos);
    EXPECT_NE(std::string(HelpStrings::connectBody).find("Source\nto the hollow"), std::string::npos);
    EXPECT_NE(std::string(HelpStrings::createBlendBody).find("pins.\n\nDrag"), std::string::npos);
    EXPECT_NE(std::string(HelpStrings::welcomeSources).find("(\"effect\")"), std::string::npos);
    EXPECT_NE(std::string(HelpStrings::shareStepButton).find("\"Share Strand...\""), std::string::npos);
    // The feedback request: two paragraphs, four questions; the sign-off: two lines, the first
    // ending in a dash.
    const std::string feedback = HelpStrings::thanksFeedback;
    EXPECT_EQ(std::count(feedback.begin(), feedback.end(), '?'), 4);
    EXPECT_NE(feedback.find("\n\n"), std::string::npos);
    EXPECT_NE(feedback.find("Send Feedback item"), std::string::npos);
    const std::string signOff = HelpStrings::thanksSignOff;
    const auto lineBreak = signOff.find('\n');
    // Fatal, since the two checks after it index from this position: the character just before the
    // break, and a search that starts just after it to show there is no second break.
    ASSERT_NE(lineBreak, std::string::npos);
    EXPECT_EQ(signOff[lineBreak - 1], '-');
    EXPECT_EQ(signOff.find('\n', lineBreak + 1), std::string::npos);
}

// The id doubles as the name, so the expected tooltips and cables below can refer to nodes by one
// short string.
NodeModel node(const std::string& id, NodeModel::NodeType type) {
    NodeModel n;
    n.id = n.name = id;
    n.nodeType = type;
    return n;
}
NodeModel source(const std::string& id) { return node(id, NodeModel::NodeType::source(1)); }
// A blend is a shader node like any effect and differs only in its type number. The default of 5
// stands for an effect that is not a blend.
NodeModel effect(const std::string& id, int64_t type = 5) { return node(id, NodeModel::NodeType::shader(type)); }
NodeModel blend(const std::string& id) { return effect(id, HelpGuideViewModel::BlendShaderType); }
// The cable's id is built from its ends, so cable("s1", "e1") is "s1>e1" and two cables between
// different nodes never share an id.
ConnectionModel cable(const std::string& from, const std::string& to) { return {from + ">" + to, from, to}; }

// Gives each test a guide attached to an editor model with help on and no stored completion. The
// graph is changed through the model, and the guide is then asked what it makes of it.
class TourStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before the guide is made, as a new guide takes over a stored completion and
        // would then be inactive.
        ui::UserDefaults::standard().remove(HelpGuideViewModel::CompletedKey);
        vm = NodeEditorViewModel::create();
        vm->panels.helpEnabled.set(true);
        guide = std::make_unique<HelpGuideViewModel>();
        guide->setViewModel(vm);
    }
    // Replaces the whole graph state, so nothing carries over from an earlier call: leaving out
    // the last two arguments clears the selection and ends any drag. Nothing checks that the
    // cables' ends exist, which one case below uses to leave a cable without its source.
    void graph(std::vector<NodeModel> nodes, std::vector<ConnectionModel> cables, std::set<std::string> selected = {},
               bool dragging = false) {
        vm->graph.nodes.set(std::move(nodes));
        vm->graph.connections.set(std::move(cables));
        vm->graph.selectedNodeIds.set(std::move(selected));
        // Both branches have to be the same optional type for the conditional to compile. The drag
        // state is left at its defaults, so these tests depend on a drag being under way and not
        // on where it began.
        vm->canvas.dragConnection.set(dragging ? std::optional<DragConnectionState>(DragConnectionState{}) : std::nullopt);
    }
    // "id:title:side" for each node with a tooltip, in node order.
    std::vector<std::string> tooltips() const {
        // Asks the guide about every node, so a tooltip on a wrong or an additional node shows up
        // in the comparison. A tooltip without body text gets ":nobody" at the end, which keeps
        // that difference visible in the flat string.
        std::vector<std::string> out;
        for (const auto& n : *vm->graph.nodes)
            if (auto t = guide->nodeTooltip(n))
                out.push_back(n.id + ":" + t->title + ":" + std::to_string(int(t->side)) + (t->bodyText ? "" : ":nobody"));
        return out;
    }
    std::shared_ptr<NodeEditorViewModel> vm;
    std::unique_ptr<HelpGuideViewModel> guide;
};

TEST_F(TourStateTest, GraphsGiveTheirStepTooltipsTabAndParameter) {
    // The order of the fields matters, because the cases fill them by position: {true, true} means
    // that mode and alpha are edited and the two later flags are still unset.
    struct Flags {
        bool mode = false, alpha = false, actions = false, share = false;
    };
    // A graph with its flags, followed by all that the guide should derive from it. An empty tab
    // or parameter means that nothing is highlighted, not that the check is left out.
    struct Case {
        const char* what;
        std::vector<NodeModel> nodes;
        std::vector<ConnectionModel> cables;
        std::set<std::string> selected;
        bool dragging;
        Flags flags;
        Step step;
        std::vector<std::string> tips;
        std::optional<Tab> tab;
        std::optional<std::string> parameter;
    };
    const std::string connect = HelpStrings::connectTitle, complete = HelpStrings::completeConnectionTitle;
    const std::string create = HelpStrings::createBlendTitle, drop = HelpStrings::dropBlendTitle;
    const std::string open = HelpStrings::openSettingsTitle;
    // Builds an expected entry in the same format as tooltips(), so the two must change together.
    const auto T = [](const std::string& id, const std::string& title, Side side, bool body = true) {
        return id + ":" + title + ":" + std::to_string(int(side)) + (body ? "" : ":nobody");
    };
    // The complete tour graph: s1 feeds e1, and e1 and s2 both feed b1. With it the step depends
    // only on the selection and the flags.
    const std::vector<NodeModel> full = {source("s1"), effect("e1"), source("s2"), blend("b1")};
    const std::vector<ConnectionModel> fullCables = {cable("s1", "e1"), cable("e1", "b1"), cable("s2", "b1")};
    // Several cases hold decoys that fix which node is chosen. s1 gets the connect tooltip
    // although s0 sorts first, so node order counts and not the id. During a drag e1 gets it
    // although b0 comes before it, so a blend is passed over. Selecting b2 does not open the
    // inspector step while b1 is the first blend, yet both blends carry the tooltip. The last two
    // cases show that flags already set do not hold the tour forward once the selection or a
    // source is gone.
    const Case cases[] = {
        {"empty canvas", {}, {}, {}, false, {}, Step::placeSource, {}, Tab::sources, {}},
        {"an effect alone", {effect("e1")}, {}, {}, false, {}, Step::placeSource, {}, Tab::sources, {}},
        {"a source alone", {source("s1")}, {}, {}, false, {}, Step::placeEffect, {}, Tab::shaders, {}},
        {"source and effect", {source("s1"), source("s0"), effect("e1")}, {}, {}, false, {},
         Step::connectSourceToEffect, {T("s1", connect, Side::trailing)}, {}, {}},
        {"source and effect, dragging", {source("s1"), blend("b0"), effect("e1"), effect("e2")}, {}, {}, true, {},
         Step::connectSourceToEffect, {T("e1", complete, Side::leading)}, {}, {}},
        {"connected, one source", {source("s1"), effect("e1")}, {cable("s1", "e1")}, {}, false, {},
         Step::placeSecondSource, {}, Tab::sources, {}},
        {"two sources, no blend", {source("s1"), effect("e1"), source("s2"), source("s3")}, {cable("s1", "e1")}, {},
         false, {}, Step::blendViaOutputs, {T("e1", create, Side::trailing)}, {}, {}},
        {"two sources, dragging", {source("s1"), effect("e1"), source("s2"), source("s3")}, {cable("s1", "e1")}, {},
         true, {}, Step::blendViaOutputs, {T("s2", drop, Side::trailing, false)}, {}, {}},
        {"one candidate, dragging", {source("s1"), effect("e1"), source("s2")}, {cable("s1", "e1"), cable("s2", "e1")},
         {}, true, {}, Step::blendViaOutputs, {}, {}, {}},
        {"two blends, second selected", {source("s1"), blend("b1"), source("s2"), blend("b2")}, {cable("s1", "b1")},
         {"b2"}, false, {}, Step::openInspector, {T("b1", open, Side::below), T("b2", open, Side::below)}, {}, {}},
        {"first blend selected", full, fullCables, {"b1", "s1"}, false, {}, Step::editBlendMode, {}, {}, "Mode"},
        {"mode edited", full, fullCables, {"b1"}, false, {true}, Step::editAlpha, {}, {}, "Main Input Strength"},
        {"alpha edited", full, fullCables, {"b1"}, false, {true, true}, Step::actionButtonsTour, {}, {}, {}},
        {"actions seen", full, fullCables, {"b1"}, false, {true, true, true}, Step::shareHelp, {}, {}, {}},
        {"share seen", full, fullCables, {"b1"}, false, {true, true, true, true}, Step::completion, {}, {}, {}},
        {"blend deselected", full, fullCables, {}, false, {true, true, true, true}, Step::openInspector,
         {T("b1", open, Side::below)}, {}, {}},
        {"second source deleted, mode kept", {source("s1"), effect("e1"), blend("b1")}, fullCables, {"b1"}, false,
         {true}, Step::placeSecondSource, {}, Tab::sources, {}},
    };
    // All cases run on the same guide, so each one sets the graph and all four flags, whatever the
    // case before left behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        graph(c.nodes, c.cables, c.selected, c.dragging);
        // The flags are set directly because they must also go back to false: the last case
        // follows one with all four set and needs three of them cleared.
        guide->hasEditedBlendMode.set(c.flags.mode);
        guide->hasEditedAlpha.set(c.flags.alpha);
        guide->hasSeenActionButtons.set(c.flags.actions);
        guide->hasSeenShareHelp.set(c.flags.share);
        EXPECT_EQ(guide->currentStep(), c.step);
        EXPECT_EQ(tooltips(), c.tips);
        EXPECT_EQ(guide->sidebarTabToHighlight(), c.tab);
        EXPECT_EQ(guide->highlightedParameterName(), c.parameter);
        // Help off: the step stays, nothing shows.
        vm->panels.helpEnabled.set(false);
        EXPECT_FALSE(guide->isActive());
        EXPECT_EQ(guide->currentStep(), c.step);
        EXPECT_TRUE(tooltips().empty());
        EXPECT_EQ(guide->sidebarTabToHighlight(), std::nullopt);
        // Help has to be on again for the next case, and this also shows that the guide comes back
        // without being reset.
        vm->panels.helpEnabled.set(true);
        EXPECT_TRUE(guide->isActive());
    }
}

TEST_F(TourStateTest, WithoutAnEditorModelTheTourIsAtTheStartAndShowsNothing) {
    // The graph is already past the first step. When a guide reports placeSource here, that comes
    // from having no model and not from an empty canvas.
    graph({source("s1"), effect("e1")}, {});
    HelpGuideViewModel detached;
    EXPECT_EQ(detached.currentStep(), Step::placeSource);
    EXPECT_FALSE(detached.isActive());
    EXPECT_EQ(detached.nodeTooltip(source("s1")), std::nullopt);
    EXPECT_EQ(detached.sidebarTabToHighlight(), std::nullopt);
    // Released: as if never attached.
    guide->setViewModel(nullptr);
    EXPECT_EQ(guide->currentStep(), Step::placeSource);
    // Read after the release, so only the two attaches count. The second passes the same model
    // again and must still raise the revision, which means that attaching is not skipped for an
    // unchanged pointer.
    const auto before = guide->viewModelRevision();
    guide->setViewModel(vm);
    guide->setViewModel(vm);
    EXPECT_EQ(guide->viewModelRevision(), before + 2) << "every attach is told";
    EXPECT_EQ(guide->currentStep(), Step::connectSourceToEffect);
}

// Separates what lasts from what does not: completion goes to the user defaults, the four flags
// live in the guide alone, and the inspector row's frame is left alone by a reset.
TEST_F(TourStateTest, ResetClearsTheFlagsAndCompletionSurvivesARelaunch) {
    guide->inspectorTargetFrame.set({10, 20, 200, 24});
    guide->markEditedBlendMode();
    guide->markEditedAlpha();
    guide->hasSeenActionButtons.set(true);
    guide->hasSeenShareHelp.set(true);
    guide->setCompleted(true);
    EXPECT_FALSE(guide->isActive());
    // The fallback is false, so true can only come from the stored value.
    EXPECT_TRUE(ui::UserDefaults::standard().boolForKey(HelpGuideViewModel::CompletedKey, false));
    {
        // A second guide on the same model and the same defaults stands in for the next launch.
        // The first one lives on and is used again below.
        HelpGuideViewModel relaunched;
        relaunched.setViewModel(vm);
        EXPECT_TRUE(*relaunched.completed());
        EXPECT_FALSE(relaunched.isActive()) << "help on, but completed";
        EXPECT_FALSE(*relaunched.hasEditedBlendMode) << "the flags start afresh";
    }
    // Marking an edit that is already marked must not raise the revision, so whoever follows the
    // property is not told of a change that did not happen.
    const auto modeRevision = guide->hasEditedBlendMode.revision();
    guide->markEditedBlendMode();
    EXPECT_EQ(guide->hasEditedBlendMode.revision(), modeRevision) << "silent when already set";
    guide->resetGuide();
    EXPECT_FALSE(*guide->hasEditedBlendMode || *guide->hasEditedAlpha || *guide->hasSeenActionButtons ||
                 *guide->hasSeenShareHelp || *guide->completed());
    // The frame says where the row is on screen, which resetting the tour does not change.
    EXPECT_EQ(*guide->inspectorTargetFrame, (ui::Rect{10, 20, 200, 24}));
    EXPECT_TRUE(guide->isActive());
    EXPECT_TRUE(ui::UserDefaults::standard().has(HelpGuideViewModel::CompletedKey));
    // The reset writes false and does not remove the key. The fallback is true here, so false
    // proves that a value is stored, and a new guide then reads it.
    EXPECT_FALSE(ui::UserDefaults::standard().boolForKey(HelpGuideViewModel::CompletedKey, true));
    EXPECT_FALSE(*HelpGuideViewModel().completed());
}

}  // namespace

namespace {

// Fills both number fields because the tour reads different ones: the blend mode is passed in
// intValue and the strength in value.
ParameterInfo parameter(const std::string& name, float value, int64_t intValue = 0) {
    ParameterInfo p;
    p.name = name;
    p.value = value;
    p.intValue = intValue;
    return p;
}

TEST_F(TourStateTest, TheInspectorMarksEditsOfTheBlendNode) {
    HelpEditMarks marks;
    struct Sight {
        const char* node;
        int64_t mode;
        float strength;
        bool modeMarked, alphaMarked;
    };
    // First sight records; a strength within 0.01 is no edit; another node starts afresh.
    const Sight sights[] = {
        {"b1", 2, 0.5f, false, false}, {"b1", 2, 0.509f, false, false}, {"b2", 5, 0.9f, false, false},
        {"b2", 5, 0.92f, false, true}, {"b2", 6, 0.92f, true, true},
    };
    for (const auto& s : sights) {
        SCOPED_TRACE(::testing::Message() << s.node << " " << s.mode << " " << s.strength);
        // The parameters are told apart by name. "Amount" and "Mode 2" keep the same values
        // throughout and lie between the two that matter, so picking by position or by part of a
        // name would miss the edits.
        marks.observe(*guide, s.node, {parameter("Amount", 1), parameter("Blend Mode", 0, s.mode),
                                       parameter("Mode 2", 0, 99), parameter("Main Input Strength", s.strength)});
        EXPECT_EQ(*guide->hasEditedBlendMode, s.modeMarked);
        EXPECT_EQ(*guide->hasEditedAlpha, s.alphaMarked);
    }
}

}  // namespace
