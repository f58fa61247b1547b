// The editor state on its own: which stores observers hear of, the values it is made with and the
// user-defaults keys it reads and writes at creation.
#include <gtest/gtest.h>

#include <cmath>

#include "app/client/NodeEditorViewModel.h"
#include "platform/ui/Defaults.h"

namespace {

using VM = NodeEditorViewModel;

// Fields other than id and name keep their defaults, so two nodes built from the same arguments
// compare equal.
NodeModel node(const std::string& id, const std::string& name = "n") {
    NodeModel n;
    n.id = id;
    n.name = name;
    return n;
}

// The standard defaults are shared by the tests in this process, and creating a view model both
// reads and writes them. Without this reset, a test would see the launch that an earlier one left
// behind.
void clearLaunchKeys() {
    auto& d = ui::UserDefaults::standard();
    for (const char* key : {"veloran_welcome_enabled", "veloran_help_autostarted", "veloran_help_completed"})
        d.remove(key);
}

// One assignment and whether observers hear of it, per kind of property.
TEST(EditorState, AssignmentsNotifyByTheirTypesRule) {
    // One view model serves all the rows, so each row starts from the values the rows before it
    // left.
    auto vm = VM::create();
    struct Row {
        const char* what;
        std::function<uint64_t(VM&)> revision;
        std::function<void(VM&)> assign;
        bool notifies;
    };
    // Row order matters: the equal node list is silent because the row above has just stored the
    // same list, and the second NaN meets a NaN already there. NaN differs from itself, so it
    // notifies again. A modify notifies without comparing, as the x = x row shows. Types without
    // equality cannot be compared, so even storing nullopt over nullopt notifies.
    const std::vector<Row> rows = {
        {"Bool, equal", [](VM& m) { return m.browsers.showSidebar.revision(); }, [](VM& m) { m.browsers.showSidebar.set(true); }, false},
        {"Bool, new", [](VM& m) { return m.browsers.showSidebar.revision(); }, [](VM& m) { m.browsers.showSidebar.set(false); }, true},
        {"Bool toggled in place", [](VM& m) { return m.panels.helpEnabled.revision(); },
         [](VM& m) { m.panels.helpEnabled.modify([](bool& b) { b = !b; }); }, true},
        {"double, equal", [](VM& m) { return m.canvas.canvasScale.revision(); }, [](VM& m) { m.canvas.canvasScale.set(1.0); }, false},
        {"double, NaN", [](VM& m) { return m.canvas.canvasScale.revision(); }, [](VM& m) { m.canvas.canvasScale.set(NAN); }, true},
        {"double, NaN again", [](VM& m) { return m.canvas.canvasScale.revision(); }, [](VM& m) { m.canvas.canvasScale.set(NAN); },
         true},
        {"point, equal", [](VM& m) { return m.canvas.canvasOffset.revision(); }, [](VM& m) { m.canvas.canvasOffset.set({0, 0}); },
         false},
        {"point, new", [](VM& m) { return m.canvas.canvasOffset.revision(); }, [](VM& m) { m.canvas.canvasOffset.set({0, 1}); },
         true},
        {"optional text, absent again", [](VM& m) { return m.graph.selectedConnectionId.revision(); },
         [](VM& m) { m.graph.selectedConnectionId.set(std::nullopt); }, false},
        {"nodes, a new list", [](VM& m) { return m.graph.nodes.revision(); },
         [](VM& m) { m.graph.nodes.set({node("a"), node("b")}); }, true},
        {"nodes, equal element by element", [](VM& m) { return m.graph.nodes.revision(); },
         [](VM& m) { m.graph.nodes.set({node("a"), node("b")}); }, false},
        {"nodes, only a name differs", [](VM& m) { return m.graph.nodes.revision(); },
         [](VM& m) { m.graph.nodes.set({node("a", "renamed"), node("b")}); }, true},
        {"nodes, one element changed in place", [](VM& m) { return m.graph.nodes.revision(); },
         [](VM& m) { m.graph.nodes.modify([](auto& list) { list[0].position.x = list[0].position.x; }); }, true},
        {"set, same members", [](VM& m) { return m.graph.selectedNodeIds.revision(); },
         [](VM& m) { m.graph.selectedNodeIds.set({}); }, false},
        {"map, same entries", [](VM& m) { return m.canvas.pinPositions.revision(); }, [](VM& m) { m.canvas.pinPositions.set({}); },
         false},
        {"pin key, equal", [](VM& m) { return m.canvas.dragSnapPinKey.revision(); },
         [](VM& m) { m.canvas.dragSnapPinKey.set(std::nullopt); }, false},
        {"timer, the same object", [](VM& m) { return m.stage.stageRefreshTimer.revision(); },
         [](VM& m) { m.stage.stageRefreshTimer.set(nullptr); }, false},
        {"text state, equal", [](VM& m) { return m.graph.textSourceState.revision(); },
         [](VM& m) { m.graph.textSourceState.set(std::nullopt); }, false},
        {"code editor target, equal", [](VM& m) { return m.graph.shaderCodeEditorTarget.revision(); },
         [](VM& m) { m.graph.shaderCodeEditorTarget.set(std::nullopt); }, false},
        {"drag state (no equality)", [](VM& m) { return m.canvas.dragConnection.revision(); },
         [](VM& m) { m.canvas.dragConnection.set(std::nullopt); }, true},
        {"strips (no equality)", [](VM& m) { return m.stage.orderedChainStrips.revision(); },
         [](VM& m) { m.stage.orderedChainStrips.set({}); }, true},
        {"file state (no equality)", [](VM& m) { return m.graph.fileSourceState.revision(); },
         [](VM& m) { m.graph.fileSourceState.set(std::nullopt); }, true},
        {"icon state (no equality)", [](VM& m) { return m.graph.iconSourceState.revision(); },
         [](VM& m) { m.graph.iconSourceState.set(std::nullopt); }, true},
        {"share result (no equality)", [](VM& m) { return m.community.shareResult.revision(); },
         [](VM& m) { m.community.shareResult.set(std::nullopt); }, true},
        {"enumeration, equal", [](VM& m) { return m.browsers.sidebarActiveTab.revision(); },
         [](VM& m) { m.browsers.sidebarActiveTab.set(EditorBrowsers::SidebarTab::sources); }, false},
    };
    for (const auto& row : rows) {
        // The revision is read before and after the assignment, and any change in it counts as a
        // notification. The check does not ask by how much it moved.
        const uint64_t before = row.revision(*vm);
        row.assign(*vm);
        EXPECT_EQ(row.revision(*vm) != before, row.notifies) << row.what;
    }
}

TEST(EditorState, CreationNotifiesNobodyAndStartsFromTheInitialValues) {
    // With the keys cleared, creation takes the first-launch path and turns the help on. The zero
    // revisions below therefore show that loading a value from the defaults is not counted as a
    // change.
    clearLaunchKeys();
    auto vm = VM::create();
    for (uint64_t revision : {vm->graph.nodes.revision(), vm->panels.showWelcomeScreen.revision(), vm->panels.helpEnabled.revision(),
                              vm->panels.welcomeScreenEnabled().revision(), vm->canvas.canvasScale.revision()})
        EXPECT_EQ(revision, 0u);
    EXPECT_EQ(vm->canvas.canvasScale.get(), 1.0);
    EXPECT_EQ(vm->browsers.sidebarWidth.get(), 240);
    EXPECT_EQ(vm->panels.inspectorWidth.get(), 350);
    EXPECT_EQ(vm->panels.audioPanelHeight.get(), 250);
    EXPECT_TRUE(vm->browsers.showSidebar.get());
    EXPECT_TRUE(vm->stage.stageShowAllParams.get());
    EXPECT_EQ(vm->community.communityPage.get(), 1);
    EXPECT_EQ(vm->community.communityTotalPages.get(), 1);
    EXPECT_EQ(vm->browsers.sidebarActiveTab.get(), EditorBrowsers::SidebarTab::sources);
    EXPECT_EQ(vm->browsers.browserMode.get(), EditorBrowsers::BrowserMode::add);
}

TEST(EditorState, LaunchKeysDecideTheTourAndTheWelcomeScreen) {
    auto& d = ui::UserDefaults::standard();
    struct Case {
        const char* name;
        std::function<void()> stored;
        bool help, welcome;
    };
    // The tour starts by itself when neither the completed nor the autostarted key is set. The
    // welcome switch is independent of it: switching the screen off leaves the tour on, and a
    // finished tour leaves the screen on.
    const std::vector<Case> cases = {
        {"first launch", [] {}, true, true},
        {"tour completed before", [&] { d.setBool("veloran_help_completed", true); }, false, true},
        {"launched before", [&] { d.setBool("veloran_help_autostarted", true); }, false, true},
        {"welcome screen switched off", [&] { d.setBool("veloran_welcome_enabled", false); }, true, false},
    };
    for (const auto& c : cases) {
        // The order is clear, store, create: the keys are read during creation, so a value stored
        // later would not reach this view model.
        clearLaunchKeys();
        c.stored();
        auto vm = VM::create();
        EXPECT_EQ(vm->panels.helpEnabled.get(), c.help) << c.name;
        EXPECT_EQ(vm->panels.welcomeScreenEnabled().get(), c.welcome) << c.name;
        EXPECT_EQ(vm->panels.showWelcomeScreen.get(), c.welcome) << c.name;
        // Creation marks the tour as started even where it did not start, as in the case with the
        // tour already completed.
        EXPECT_TRUE(d.boolForKey("veloran_help_autostarted", false)) << c.name;
        // A second creation stands for the next launch. It must come after the checks above, since
        // it finds the mark left by the first and keeps the help off, even in the cases where the
        // first turned it on.
        EXPECT_FALSE(VM::create()->panels.helpEnabled.get()) << c.name << ": the next launch";
    }
}

TEST(EditorState, TheWelcomeSwitchIsWrittenOnEveryAssignment) {
    clearLaunchKeys();
    auto vm = VM::create();
    auto& d = ui::UserDefaults::standard();
    // This concerns the welcome key alone; creation does store the autostarted mark.
    EXPECT_FALSE(d.has("veloran_welcome_enabled")) << "creation persists nothing";
    // The switch is already on, so observers hear nothing and the revision stays 0, yet the key is
    // written. Saving must not depend on the value having changed.
    vm->panels.setWelcomeScreenEnabled(true);
    EXPECT_EQ(vm->panels.welcomeScreenEnabled().revision(), 0u);
    EXPECT_TRUE(d.has("veloran_welcome_enabled"));
    vm->panels.setWelcomeScreenEnabled(false);
    EXPECT_EQ(vm->panels.welcomeScreenEnabled().revision(), 1u);
    // The fallback passed here is true, so a missing key would fail the check; false can come only
    // from the stored value.
    EXPECT_FALSE(d.boolForKey("veloran_welcome_enabled", true));
    EXPECT_TRUE(VM::create()->panels.showWelcomeScreen.get() == false);
}

TEST(EditorState, FadeDurationFallsBackForMissingOrOddValues) {
    auto& d = ui::UserDefaults::standard();
    struct Case {
        std::function<void()> store;
        double fade;
    };
    // 0 is a valid duration and must not be taken for a missing one. Negative values and 11 fall
    // back to 0.3, and so does the text "2", which is not converted to a number. 1.5 passes
    // through unchanged.
    for (const auto& c : std::vector<Case>{{[&] { d.remove("outputWindowFadeDuration"); }, 0.3},
                                           {[&] { d.setDouble("outputWindowFadeDuration", 0); }, 0},
                                           {[&] { d.setDouble("outputWindowFadeDuration", 1.5); }, 1.5},
                                           {[&] { d.setDouble("outputWindowFadeDuration", -1); }, 0.3},
                                           {[&] { d.setDouble("outputWindowFadeDuration", 11); }, 0.3},
                                           {[&] { d.setString("outputWindowFadeDuration", "2"); }, 0.3}}) {
        c.store();
        EXPECT_EQ(EditorStage::outputWindowFadeDuration(), c.fade);
    }
    // Both keys live in the shared defaults, so the test removes them to keep later tests from
    // reading its values.
    d.remove("outputWindowFadeDuration");
    // A text value is not a stored Bool, so "no" leaves the setting at its default of true.
    d.setString("autoAdvanceOutputWindow", "no");
    EXPECT_TRUE(EditorStage::autoAdvanceOutputWindow()) << "only a stored false turns it off";
    d.setBool("autoAdvanceOutputWindow", false);
    EXPECT_FALSE(EditorStage::autoAdvanceOutputWindow());
    d.remove("autoAdvanceOutputWindow");
}

TEST(EditorState, StageParametersLeaveHiddenOnesOutAndFollowTheFavouritesSwitch) {
    auto vm = VM::create();
    auto param = [](std::string id, bool favourite, bool hiddenFromNode = false,
                    ParameterInfo::ParameterType type = ParameterInfo::ParameterType::standard) {
        ParameterInfo p;
        p.id = std::move(id);
        p.isFavorited = favourite;
        p.hiddenFromNode = hiddenFromNode;
        p.parameterType = type;
        return p;
    };
    // The strips cover both ways of hiding a parameter: a2 through its hiddenFromNode flag and bh
    // through its type. bh is also a favourite and sits in both of b's lists, so it has to be
    // filtered out whichever list is shown.
    ChainStrip a, b;
    a.node = node("A");
    a.allParams = {param("a1", true), param("a2", false, true), param("a3", false)};
    a.favoriteParams = {param("a1", true)};
    b.node = node("B");
    b.allParams = {param("b1", false), param("bh", true, false, ParameterInfo::ParameterType::hidden)};
    b.favoriteParams = {param("bh", true, false, ParameterInfo::ParameterType::hidden)};
    vm->stage.orderedChainStrips.set({a, b});
    // The ids are collected anew on each call, so the second check sees the list after the switch
    // has flipped.
    auto ids = [&] {
        std::vector<std::string> out;
        for (const auto& p : vm->stage.stageParameters()) out.push_back(p.id);
        return out;
    };
    // Strip order comes first, then the order within each strip: a1 and a3 from A, then b1 from B.
    EXPECT_EQ(ids(), (std::vector<std::string>{"a1", "a3", "b1"}));
    // The switch starts on, so this flip moves to the favourites. Only a1 is left, because B's one
    // favourite is hidden.
    vm->stage.stageShowAllParams.modify([](bool& all) { all = !all; });
    EXPECT_EQ(ids(), (std::vector<std::string>{"a1"}));
}

TEST(EditorState, CommunitySortOrdersReadTheirLabelsOnly) {
    std::vector<std::string> labels;
    // Each label has to lead back to the order it came from, so two orders cannot share a label.
    // The list below also fixes the sequence of the orders.
    for (auto order : EditorCommunity::allCommunitySortOrders) {
        labels.push_back(EditorCommunity::rawValue(order));
        EXPECT_EQ(EditorCommunity::sortOrderFromRawValue(labels.back()), order);
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Newest", "Popular", "Most Viewed", "Top Rated"}));
    // Matching is case-sensitive, and an unknown label gives no value instead of a default order.
    EXPECT_EQ(EditorCommunity::sortOrderFromRawValue("newest"), std::nullopt);
}

}  // namespace

namespace {

// The id is made of the two ends and the output slot, as in "F>A@10". The input slot is left out,
// so two cables that differ only there would share an id. The output slot precedes the input slot
// in this initializer.
ConnectionModel cable(const std::string& from, const std::string& to, int64_t out, int64_t in = 0) {
    return {from + ">" + to + "@" + std::to_string(out), from, to, out, in, ConnectionInfo::ConnectionType::shader};
}

std::vector<std::string> ids(const std::vector<NodeModel>& list) {
    std::vector<std::string> out;
    for (const auto& n : list) out.push_back(n.id);
    return out;
}

TEST(EditorQueries, AuxiliaryChainsFollowSlotTenThenSlotZero) {
    auto vm = VM::create();
    struct Case {
        const char* name;
        std::vector<std::string> nodes;
        std::vector<ConnectionModel> cables;
        std::vector<std::string> chain;
    };
    // The chain leaves F through slot 10 and goes on through slot 0 of each node it reaches; F
    // itself is not listed. In the loop case it visits A, then B, and stops because B leads back
    // to A. In the deleted case the cable to B still exists but B is not among the nodes, so the
    // result is just A.
    const std::vector<Case> cases = {
        {"no cable on slot 10", {"F", "A"}, {cable("F", "A", 0)}, {}},
        {"a loop ends where a node would repeat",
         {"F", "A", "B"},
         {cable("F", "A", 10), cable("A", "B", 0), cable("B", "A", 0)},
         {"A", "B"}},
        {"a deleted second node ends the chain", {"F", "A"}, {cable("F", "A", 10), cable("A", "B", 0)}, {"A"}},
        {"slot 1 does not continue it", {"F", "A", "B"}, {cable("F", "A", 10), cable("A", "B", 1)}, {"A"}},
        {"back to F stops", {"F", "A"}, {cable("F", "A", 10), cable("A", "F", 0)}, {"A"}},
    };
    for (const auto& c : cases) {
        std::vector<NodeModel> list;
        for (const auto& id : c.nodes) list.push_back(node(id));
        // Nodes and cables are both replaced for each case, so nothing carries over from the case
        // before.
        vm->graph.nodes.set(list);
        vm->graph.connections.set(c.cables);
        EXPECT_EQ(ids(vm->graph.auxChainNodes("F")), c.chain) << c.name;
    }
    vm->graph.nodes.set({node("F"), node("A"), node("B")});
    // Two cables end at B, one from A and one straight from F on slot 0. The lookup has to return
    // A>B@0, the one the chain runs through, and not simply any cable that ends at B.
    vm->graph.connections.set({cable("F", "A", 10), cable("A", "B", 0), cable("F", "B", 0)});
    EXPECT_EQ(vm->graph.auxChainIncomingConnection("F", "A")->id, "F>A@10");
    EXPECT_EQ(vm->graph.auxChainIncomingConnection("F", "B")->id, "A>B@0");
    // F starts the chain and is not a member of it, so it has no incoming cable there.
    EXPECT_FALSE(vm->graph.auxChainIncomingConnection("F", "F"));
}

TEST(EditorQueries, CablesOfANodeAndTheNameAtTheOtherEnd) {
    auto vm = VM::create();
    vm->graph.nodes.set({node("A", "Alpha"), node("B", "Beta")});
    // The middle cable does not touch B and must be left out. The last one ends at a node that is
    // not in the list, which is where the "Unknown" name comes from.
    const std::vector<ConnectionModel> cables = {cable("A", "B", 0), cable("C", "D", 0), cable("B", "gone", 0)};
    vm->graph.connections.set(cables);
    std::vector<std::string> ofB;
    // A cable counts whichever end is at B, and the cables keep their stored order.
    for (const auto& c : vm->graph.connectionsForNode("B")) ofB.push_back(c.id);
    EXPECT_EQ(ofB, (std::vector<std::string>{"A>B@0", "B>gone@0"}));
    EXPECT_EQ(vm->graph.otherNodeName(cables[0], "A"), "Beta");
    EXPECT_EQ(vm->graph.otherNodeName(cables[0], "B"), "Alpha");
    EXPECT_EQ(vm->graph.otherNodeName(cables[2], "B"), "Unknown");
}

TEST(EditorQueries, DraggingACableTracksTargetsAndClearsThem) {
    auto vm = VM::create();
    // The pins lie on one line, so distances are plain differences in x: A's output at 0, B's
    // input at 100 and B's output at 140.
    vm->canvas.pinPositions.set({{{"A", 0, true}, {0, 0}}, {{"B", 0, false}, {100, 0}}, {{"B", 0, true}, {140, 0}}});
    // At scale 2 the snap reach of 30 shrinks to 15 canvas units.
    vm->canvas.canvasScale.set(2);
    vm->canvas.dragConnection.set(DragConnectionState{"A", 0, true, {0, 0}, {0, 0}});
    // 110 is 10 units from B's input, within the reach of 15, so the drag snaps to it.
    vm->canvas.updateDragConnection({110, 0});
    EXPECT_EQ(vm->canvas.dragValidPinKeys->size(), 2u);
    EXPECT_EQ(*vm->canvas.dragSnapPinKey, (PinKey{"B", 0, false}));
    vm->canvas.updateDragConnection({116, 0});  // 16 from the input, beyond 30 / 2
    EXPECT_FALSE(vm->canvas.dragSnapPinKey->has_value());
    // 119 is 19 from B's input and 21 from its output; 121 is the reverse. Both are beyond the 15
    // at which the drag above stopped snapping, so this lookup is not bound by that limit.
    EXPECT_EQ(vm->canvas.nearestPin("A", false, true, {119, 0}), (PinKey{"B", 0, false}));
    EXPECT_EQ(vm->canvas.nearestPin("A", true, false, {121, 0}), (PinKey{"B", 0, true}));
    EXPECT_EQ(vm->canvas.nearestPin(std::nullopt, false, false, {50, 0}), std::nullopt);
    // With no drag in progress, an update drops the targets left over from the last one instead of
    // computing new ones.
    vm->canvas.dragConnection.set(std::nullopt);
    vm->canvas.updateDragConnection({110, 0});
    EXPECT_TRUE(vm->canvas.dragValidPinKeys->empty());
    // The targets are already empty here, so clearing them again must leave the revision alone.
    const uint64_t revision = vm->canvas.dragValidPinKeys.revision();
    vm->canvas.clearDragTargets();
    EXPECT_EQ(vm->canvas.dragValidPinKeys.revision(), revision) << "clearing nothing notifies nobody";
}

TEST(EditorQueries, TheCanvasMapsViewPointsAndFitsTheGraph) {
    auto vm = VM::create();
    vm->canvas.canvasOffset.set({100, 50});
    vm->canvas.canvasScale.set(2);
    // The offset is taken off first, then the scale divided out: (400 - 100) / 2 = 150 and (300 -
    // 50) / 2 = 125.
    EXPECT_EQ(vm->canvas.viewToCanvas({400, 300}), (CanvasPoint{150, 125}));
    NodeModel a = node("A");
    vm->graph.nodes.set({a});
    vm->canvas.zoomToFit(800, 600);
    EXPECT_EQ(vm->canvas.canvasScale.get(), 1.5);
    EXPECT_EQ(*vm->canvas.canvasOffset, (CanvasPoint{400, 300})) << "the card centred in the view";
    const uint64_t revision = vm->canvas.canvasScale.revision();
    vm->canvas.zoomToFit(800, 600);
    EXPECT_EQ(vm->canvas.canvasScale.revision(), revision) << "the same fit stores silently";
    // A fit asked for some nodes (a strand just loaded) shows them, not the rest of the graph.
    NodeModel far = node("B");
    far.position = {5000, 4000};
    vm->graph.nodes.set({a, far});
    // The id "gone" matches no node and must not disturb the fit, which then depends on B alone.
    vm->canvas.requestZoomToFit({"B", "gone"});
    EXPECT_TRUE(vm->canvas.needsInitialZoomToFit.get());
    // Taking the request hands over its ids as the list to fit. Once both calls are done the
    // pending flag is down.
    vm->canvas.zoomToFit(800, 600, vm->canvas.takeFitRequest());
    EXPECT_FALSE(vm->canvas.needsInitialZoomToFit.get());
    EXPECT_EQ(vm->canvas.canvasScale.get(), 1.5);
    // The offset puts B's position at the centre of the view: 400 - 7500 = -7100 and 300 - 6000 =
    // -5700.
    EXPECT_EQ(*vm->canvas.canvasOffset, (CanvasPoint{400 - 5000 * 1.5, 300 - 4000 * 1.5}));
    EXPECT_TRUE(vm->canvas.takeFitRequest().empty()) << "the request is taken once";
    // An empty graph has nothing to fit, so the view returns to scale 1 and a zero offset instead
    // of keeping the last fit.
    vm->graph.nodes.set({});
    vm->canvas.zoomToFit(800, 600);
    EXPECT_EQ(vm->canvas.canvasScale.get(), 1.0);
    EXPECT_EQ(*vm->canvas.canvasOffset, (CanvasPoint{0, 0}));
}

}  // namespace

namespace {

TEST(EditorState, TheAudioPanelFlipsInPlaceEveryTime) {
    auto vm = VM::create();
    // The count is taken before the first flip, so the check below measures the two flips alone.
    const uint64_t revision = vm->panels.showAudioPanel.revision();
    vm->panels.toggleAudioPanel();
    EXPECT_TRUE(vm->panels.showAudioPanel.get());
    vm->panels.toggleAudioPanel();
    EXPECT_FALSE(vm->panels.showAudioPanel.get());
    // Each flip adds exactly one to the revision. The panel ends as it began, closed, but
    // observers have heard of both changes.
    EXPECT_EQ(vm->panels.showAudioPanel.revision(), revision + 2);
    EXPECT_FALSE(vm->panels.isAudioActive.get()) << "the audio input reports off";
}

}  // namespace
