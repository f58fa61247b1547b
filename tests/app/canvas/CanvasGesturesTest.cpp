// The canvas's mouse against a real engine: node drags (and the short drag that must leave the
// node where it was), selection by click, Ctrl and rubber band, cables made, blended, refused and
// cut, the right button's pan and menu, the wheel at its limits, double clicks, the cards' footer
// buttons, and nothing taken while the browser is up or where the editor draws over the canvas.
// What changed is read back through the bridge.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/canvas/CanvasGestures.h"
#include "app/shell/EditorLayout.h"
#include "tests/app/canvas/CanvasTestSupport.h"

using namespace canvastest;

namespace {

// The graph most tests start from: two sources on the left, two effects on the right.
struct Graph {
    std::string a, b, c, d;
};
Graph buildGraph(CanvasHarness& canvas) {
    Graph g;
    g.a = canvas.addSource(Plasma, {150, 150});
    g.b = canvas.addEffect(Kaleidoscope, {550, 150});
    g.c = canvas.addEffect(Hsb, {550, 450});
    g.d = canvas.addSource(Plasma, {150, 450});
    canvas.frame();
    return g;
}

void expectNear(EditorPoint actual, EditorPoint expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
}

const ImVec2 Empty(850, 620);

}  // namespace

// The canvas over the engine, its model and its window's input.
class CanvasGesturesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(canvas.start()); }
    NodeEditorViewModel& vm() { return canvas.vm(); }
    CanvasHarness canvas;
    ImGuiHarness& h = canvas.harness();
};

TEST_F(CanvasGesturesTest, ANodeMovesInTheEngineOnlyPastFourPointsAndAShortDragPutsItBack) {
    const std::string a = canvas.addSource(Plasma, {150, 150});
    canvas.frame();
    // Through the gestures with exact points (the window's pointer is in whole points), then
    // through the window.
    struct Row {
        float dx;
        bool moves, byWindow;
    } rows[] = {{3.9f, false, false}, {4.f, false, false}, {4.1f, true, false},
                {3.f, false, true},   {4.f, false, true},  {5.f, true, true},   {120.f, true, true}};
    for (const Row& row : rows) {
        const std::string what = std::to_string(row.dx) + (row.byWindow ? " by the window" : "");
        const EditorPoint before = canvas.vm().graph.findNode(a)->position;
        const ImVec2 from = canvas.card(a);
        if (row.byWindow) {
            canvas.harness().drag(from, ImVec2(from.x + row.dx, from.y));
        } else {
            canvas::CanvasGestures gestures;
            ViewContext context = ViewContext::of(canvas.vm(), canvas.theme);
            gestures.mouseDown(context, {from.x, from.y}, {}, 1);
            gestures.mouseDragged(context, {from.x + row.dx, from.y});
            expectNear(canvas.vm().graph.findNode(a)->position, {before.x + row.dx, before.y}, "follows at once " + what);
            gestures.mouseUp(context, {from.x + row.dx, from.y});
        }
        canvas.settle();
        const EditorPoint expected = row.moves ? EditorPoint{before.x + row.dx, before.y} : before;
        expectNear(canvas.vm().graph.findNode(a)->position, expected, "card after " + what);
        expectNear(*canvas.enginePosition(a), expected, "engine after " + what);
    }
    // At scale 2 a drag of 100 points is 50 canvas units.
    canvas.vm().canvas.canvasScale.set(2.0);
    canvas.frame();
    const EditorPoint before = canvas.vm().graph.findNode(a)->position;
    const ImVec2 from = canvas.card(a);
    canvas.harness().drag(from, ImVec2(from.x, from.y + 100));
    canvas.settle();
    expectNear(*canvas.enginePosition(a), {before.x, before.y + 50}, "at scale 2");
}

TEST_F(CanvasGesturesTest, ClicksCtrlAndTheRubberBandSelectAndASelectionMovesTogether) {
    const Graph g = buildGraph(canvas);
    using Ids = std::set<std::string>;

    h.click(canvas.card(g.a));
    EXPECT_EQ(*vm().graph.selectedNodeIds, Ids{g.a});
    h.setModifiers(true);
    h.click(canvas.card(g.b));
    EXPECT_EQ(*vm().graph.selectedNodeIds, (Ids{g.a, g.b}));
    // Ctrl on a selected node takes it out; the same press still drags it, alone.
    const EditorPoint aBefore = vm().graph.findNode(g.a)->position, bBefore = vm().graph.findNode(g.b)->position;
    h.drag(canvas.card(g.b), ImVec2(canvas.card(g.b).x + 40, canvas.card(g.b).y));
    h.setModifiers(false);
    canvas.settle();
    EXPECT_EQ(*vm().graph.selectedNodeIds, Ids{g.a});
    expectNear(*canvas.enginePosition(g.b), {bBefore.x + 40, bBefore.y}, "dragged alone");
    expectNear(*canvas.enginePosition(g.a), aBefore, "not dragged");

    // A rubber band from empty canvas: live while dragged, the inspector only at the release.
    vm().graph.clearSelection();
    canvas.settle();
    h.moveMouse(ImVec2(900, 100));
    h.mouseDown();
    h.moveMouse(ImVec2(600, 120));
    h.moveMouse(ImVec2(500, 140));
    EXPECT_EQ(*vm().graph.selectedNodeIds, Ids{g.b});
    EXPECT_TRUE(canvas.view->gestures().overlay().marqueeRect.has_value());
    EXPECT_TRUE(control("canvas-marquee"));
    canvas.settle();
    EXPECT_TRUE(vm().graph.inspectorParameters->empty()) << "refreshed before the release";
    h.mouseUp();
    canvas.settle();
    EXPECT_FALSE(vm().graph.inspectorParameters->empty());
    EXPECT_FALSE(control("canvas-marquee"));
    // Without Ctrl a band starts from nothing; with Ctrl it adds to what was selected.
    h.drag(ImVec2(10, 420), ImVec2(60, 480));
    EXPECT_EQ(*vm().graph.selectedNodeIds, Ids{g.d});
    h.setModifiers(true);
    h.drag(ImVec2(900, 420), ImVec2(640, 480));
    h.setModifiers(false);
    EXPECT_EQ(*vm().graph.selectedNodeIds, (Ids{g.c, g.d}));
    // An empty band away from every card clears the selection.
    h.drag(ImVec2(850, 600), ImVec2(860, 610));
    EXPECT_TRUE(vm().graph.selectedNodeIds->empty());

    // A press on one of three selected nodes moves all three; the release sends them all.
    vm().graph.selectedNodeIds.set({g.a, g.c, g.d});
    canvas.frame();
    std::map<std::string, EditorPoint> before;
    for (const auto& id : {g.a, g.c, g.d}) before[id] = vm().graph.findNode(id)->position;
    h.drag(canvas.card(g.c), ImVec2(canvas.card(g.c).x - 30, canvas.card(g.c).y + 25), 0, 4);
    canvas.settle();
    for (const auto& [id, at] : before) expectNear(*canvas.enginePosition(id), {at.x - 30, at.y + 25}, "moved together");
    EXPECT_TRUE(vm().canvas.multiDragStartPositions->empty());

    // Three selected, a press moved less than 4 points: all three go back.
    for (const auto& id : {g.a, g.c, g.d}) before[id] = vm().graph.findNode(id)->position;
    h.drag(canvas.card(g.c), ImVec2(canvas.card(g.c).x + 3, canvas.card(g.c).y));
    canvas.settle();
    for (const auto& [id, at] : before) {
        expectNear(vm().graph.findNode(id)->position, at, "back");
        expectNear(*canvas.enginePosition(id), at, "unmoved");
    }
}

TEST_F(CanvasGesturesTest, ACableDraggedFromAPinConnectsBlendsOrConnectsNothing) {
    const Graph g = buildGraph(canvas);
    const auto& overlay = canvas.view->gestures().overlay();

    // Output to an input released within 30 points: snapped (solid, green) and connected.
    const ImVec2 input = canvas.pin(g.b, 0, false);
    h.moveMouse(canvas.pin(g.a, 0, true));
    h.mouseDown();
    h.moveMouse(ImVec2(input.x + 20, input.y + 12));
    EXPECT_TRUE(overlay.cableSnapped);
    EXPECT_FALSE(overlay.cableIsBlendSnap);
    EXPECT_EQ(*vm().canvas.dragSnapPinKey, (PinKey{g.b, 0, false}));
    EXPECT_TRUE(vm().canvas.dragValidPinKeys->count(PinKey{g.c, 0, true})) << "other nodes' outputs are valid too";
    EXPECT_FALSE(vm().canvas.dragValidPinKeys->count(PinKey{g.a, 0, true})) << "never the node's own";
    h.mouseUp();
    canvas.settle();
    EXPECT_EQ(canvas.engineCables(), (std::set<std::pair<std::string, std::string>>{{g.a, g.b}}));
    EXPECT_FALSE(vm().canvas.dragConnection->has_value());
    EXPECT_TRUE(vm().canvas.dragValidPinKeys->empty());
    EXPECT_FALSE(overlay.cableFromPos.has_value());

    // Output onto another output: "Blend?", then a Blend node right of both, between them.
    const size_t blends = canvas.engineShaderCount(Blend);
    h.moveMouse(canvas.pin(g.d, 0, true));
    h.mouseDown();
    h.moveMouse(ImVec2(canvas.pin(g.c, 0, true).x + 5, canvas.pin(g.c, 0, true).y - 5));
    EXPECT_TRUE(overlay.cableIsBlendSnap);
    EXPECT_TRUE(control("canvas-blend-badge"));
    EXPECT_EQ(control("canvas-blend-badge")->text, "Blend?");
    h.mouseUp();
    canvas.settle();
    EXPECT_EQ(canvas.engineShaderCount(Blend), blends + 1);
    for (const auto& s : canvas.engine().getShaders())
        if (s.shaderTypeRaw == Blend) expectNear({s.posX, s.posY}, {550 + 300, 450}, "the blend's place");

    // From an input onto another input with no output in reach: nothing.
    const auto cables = canvas.engineCables();
    const size_t nodes = vm().graph.nodes->size();
    h.drag(canvas.pin(g.c, 0, false), canvas.pin(g.b, 0, false), 0, 4);
    canvas.settle();
    EXPECT_EQ(canvas.engineCables(), cables);
    EXPECT_EQ(vm().graph.nodes->size(), nodes);
    // From an input to an output that is not snapped but lies within 20 points: connected.
    vm().canvas.canvasScale.set(2.0);
    vm().canvas.canvasOffset.set({-100, -250});
    canvas.frame();
    const ImVec2 output = canvas.pin(g.a, 0, true);
    h.drag(canvas.pin(g.c, 0, false), ImVec2(output.x + 16, output.y), 0, 3);
    canvas.settle();
    EXPECT_TRUE(canvas.engineCables().count({g.a, g.c}));
}

TEST_F(CanvasGesturesTest, AltDragCutsEveryCableItCrossesAndAClickSelectsACable) {
    const Graph g = buildGraph(canvas);
    canvas.connect(g.a, g.b);
    canvas.connect(g.d, g.c);
    ASSERT_EQ(vm().graph.connections->size(), 2u);

    // A click on a cable selects it alone.
    vm().graph.selectNode(g.a);
    canvas.settle();
    const auto ab = canvas::connectionAtPin(*vm().graph.connections, g.a, 0, true);
    ASSERT_TRUE(ab);
    h.click(ImVec2(350, 152));
    EXPECT_EQ(*vm().graph.selectedConnectionId, ab->id);
    EXPECT_TRUE(vm().graph.selectedNodeIds->empty());
    EXPECT_TRUE(control("cable-" + ab->id)->selected);

    // Alt over empty canvas cuts, also where it starts on a cable; the cut line shows meanwhile.
    h.setModifiers(false, false, true);
    h.moveMouse(ImVec2(350, 60));
    h.mouseDown();
    h.moveMouse(ImVec2(350, 300));
    EXPECT_TRUE(control("canvas-cut-line"));
    h.moveMouse(ImVec2(350, 560));
    h.mouseUp();
    h.setModifiers(false);
    canvas.settle();
    EXPECT_TRUE(canvas.engineCables().empty());
    EXPECT_FALSE(control("canvas-cut-line"));
}

TEST_F(CanvasGesturesTest, TheRightButtonPansFromItsPressAndAClickUnderFourPointsOpensTheMenu) {
    const Graph g = buildGraph(canvas);
    // Exact points through the gestures: 3.9 points pans and opens the menu, 4 only pans.
    for (const float dx : {3.9f, 4.f}) {
        canvas::CanvasGestures gestures;
        ViewContext context = ViewContext::of(vm(), canvas.theme);
        vm().canvas.canvasOffset.set({10, 20});
        gestures.rightMouseDown(context, {Empty.x, Empty.y});
        gestures.rightMouseDragged(context, {Empty.x + dx / 2, Empty.y});
        gestures.rightMouseDragged(context, {Empty.x + dx, Empty.y});
        EXPECT_NEAR(vm().canvas.canvasOffset->x, 10 + dx, 1e-4) << "from the press, not summed";
        EXPECT_EQ(gestures.rightMouseUp(context, {Empty.x + dx, Empty.y}).has_value(), dx < 4) << dx;
        EXPECT_FALSE(gestures.rightMouseUp(context, {Empty.x + dx, Empty.y})) << "no menu without a press";
    }
    struct Row {
        float dx;
        bool menu;
    } rows[] = {{3.f, true}, {4.f, false}, {120.f, false}};
    for (const Row& row : rows) {
        vm().canvas.canvasOffset.set({0, 0});
        canvas.frame();
        h.drag(Empty, ImVec2(Empty.x + row.dx, Empty.y), 1, 3);
        h.frame();
        EXPECT_NEAR(vm().canvas.canvasOffset->x, row.dx, 1e-4) << row.dx;
        EXPECT_EQ(canvas.view->menuShown(), row.menu) << row.dx;
        EXPECT_EQ(control("canvas-menu-add-effect").has_value(), row.menu) << row.dx;
        h.click(ImVec2(5, 690));  // closes the menu
    }
    // A right click on an unselected node selects it alone and offers its commands.
    vm().canvas.canvasOffset.set({0, 0});
    vm().graph.selectedNodeIds.set({g.a, g.d});
    canvas.frame();
    h.click(canvas.card(g.b), 1);
    h.frame();
    EXPECT_EQ(*vm().graph.selectedNodeIds, std::set<std::string>{g.b});
    ASSERT_TRUE(control("canvas-menu-delete"));
    EXPECT_EQ(control("canvas-menu-delete")->text, "Delete Kaleidoscope");
    EXPECT_FALSE(control("canvas-menu-blend"));
    // A name of any length: the menu stays narrow and the title ends in "…".
    h.click(ImVec2(5, 690));
    const std::string huge(100000, 'N');
    vm().graph.nodes.modify([&](std::vector<NodeModel>& nodes) {
        for (NodeModel& node : nodes)
            if (node.id == g.b) node.name = huge;
    });
    canvas.frame();
    h.click(canvas.card(g.b), 1);
    h.frame();
    ASSERT_TRUE(control("canvas-menu-delete"));
    const auto longTitle = *control("canvas-menu-delete");
    EXPECT_LE(longTitle.rect.w, 400.f);
    EXPECT_EQ(longTitle.text.rfind("Delete NNN", 0), 0u);
    EXPECT_EQ(longTitle.text.substr(longTitle.text.size() - 3), "\u2026");
    h.click(centreOf(longTitle));
    canvas.settle();
    canvas.settle();
    EXPECT_FALSE(canvas.enginePosition(g.b)) << "deleted";
    EXPECT_FALSE(canvas.view->menuShown());
}

// While the right button pans, every frame draws the cards where their pins (and the cables from
// them) stand: at the view's place before the frame's input moved it, as the grid and the pan's
// layer are; steps of any size, and frames of a held pan.
TEST_F(CanvasGesturesTest, WhilePannedTheCardsStandWhereTheirPinsAndCablesDo) {
    const Graph g = buildGraph(canvas);
    vm().canvas.canvasOffset.set({0, 0});
    canvas.frame();
    const std::string name = vm().graph.findNode(g.b)->name;
    // The card's input pin from the card's corner.
    const auto pinFromCard = [&] {
        const auto card = control("node-" + name);
        const ImVec2 pin = canvas.pin(g.b, 0, false);
        return card ? ImVec2(pin.x - card->rect.x, pin.y - card->rect.y) : ImVec2(-1e6f, -1e6f);
    };
    const ImVec2 atRest = pinFromCard();
    ImVec2 at = Empty;
    h.moveMouse(at);
    h.mouseDown(1);
    for (const ImVec2 step : {ImVec2(7, 2), ImVec2(23, -9), ImVec2(2, 1), ImVec2(-41, 17), ImVec2(0, 0), ImVec2(0, 0)}) {
        at = ImVec2(at.x + step.x, at.y + step.y);
        h.moveMouse(at);
        SCOPED_TRACE(testing::Message() << "at " << at.x << ", " << at.y);
        EXPECT_NEAR(pinFromCard().x, atRest.x, 1e-3);
        EXPECT_NEAR(pinFromCard().y, atRest.y, 1e-3);
    }
    h.mouseUp(1);
    h.frame();
    EXPECT_NEAR(pinFromCard().x, atRest.x, 1e-3);
}

TEST_F(CanvasGesturesTest, TheWheelZoomsAboutThePointerAndStopsAtItsLimits) {
    buildGraph(canvas);
    h.moveMouse(ImVec2(300, 200));
    const EditorPoint under = vm().canvas.viewToCanvas({300, 200});
    h.scroll(5);
    EXPECT_NEAR(*vm().canvas.canvasScale, 1.1, 1e-9);
    const EditorPoint still = vm().canvas.viewToCanvas({300, 200});
    EXPECT_NEAR(still.x, under.x, 1e-9);
    EXPECT_NEAR(still.y, under.y, 1e-9);
    struct Row {
        double scale;
        float wheel;
    } limits[] = {{3.0, 4}, {0.2, -4}};
    for (const Row& row : limits) {
        vm().canvas.canvasScale.set(row.scale);
        vm().canvas.canvasOffset.set({17, -23});
        canvas.frame();
        h.scroll(row.wheel);
        EXPECT_DOUBLE_EQ(*vm().canvas.canvasScale, row.scale);
        EXPECT_EQ(*vm().canvas.canvasOffset, (EditorPoint{17, -23}));
    }
    // The wheel never pans; scrolling out from 1 goes down by 2 % a step.
    vm().canvas.canvasScale.set(1.0);
    canvas.frame();
    h.scroll(-1);
    EXPECT_NEAR(*vm().canvas.canvasScale, 0.98, 1e-9);
}

TEST_F(CanvasGesturesTest, ADoubleClickOnANodeOpensItsPreviewWindowAndElsewhereNothing) {
    const Graph g = buildGraph(canvas);
    canvas.harness().doubleClick(Empty);
    canvas.frame();
    EXPECT_TRUE(canvas.windows->opened.empty());
    canvas.harness().doubleClick(canvas.card(g.b));
    canvas.frame();
    EXPECT_EQ(canvas.windows->opened, std::vector<std::string>{g.b + " Kaleidoscope"});
}

TEST_F(CanvasGesturesTest, TheFooterButtonsTakeTheirClicksAndTheFooterBandStartsNoGesture) {
    const Graph g = buildGraph(canvas);
    EXPECT_FALSE(control("node-play-" + g.b)) << "buttons only on a selected card";
    vm().graph.selectNode(g.b);
    canvas.settle();
    for (int i = 0; i < 3; ++i) canvas.frame();

    // Pause: the engine's active flag goes off and the symbol turns to play.
    ASSERT_TRUE(control("node-play-" + g.b));
    h.click(centreOf(*control("node-play-" + g.b)));
    canvas.settle();
    EXPECT_FALSE(canvas.engine().getConnectableFlag(g.b));
    EXPECT_FALSE(vm().graph.findNode(g.b)->isActive);
    // Swap twice: the swap target set, then cleared.
    h.click(centreOf(*control("node-swap-" + g.b)));
    EXPECT_EQ(*vm().browsers.swapTargetNodeId, g.b);
    h.click(centreOf(*control("node-swap-" + g.b)));
    EXPECT_FALSE(vm().browsers.swapTargetNodeId->has_value());
    // A press in the footer band off the buttons does nothing: no drag, no deselection.
    const ImVec2 band(canvas.card(g.b).x + 40, canvas.card(g.b).y + 73 - 4);
    const EditorPoint before = vm().graph.findNode(g.b)->position;
    h.drag(band, ImVec2(band.x + 50, band.y));
    canvas.settle();
    EXPECT_EQ(*vm().graph.selectedNodeIds, std::set<std::string>{g.b});
    expectNear(*canvas.enginePosition(g.b), before, "footer band");
    // Delete.
    h.click(centreOf(*control("node-delete-" + g.b)));
    canvas.settle();
    EXPECT_FALSE(canvas.enginePosition(g.b));
    EXPECT_FALSE(vm().graph.findNode(g.b));
}

TEST_F(CanvasGesturesTest, WhileTheBrowserIsUpTheCanvasTakesNoClickWheelOrMenu) {
    const Graph g = buildGraph(canvas);
    for (auto* flag : {&vm().browsers.showShaderBrowser, &vm().browsers.showSourceBrowser}) {
        flag->set(true);
        canvas.frame();
        h.click(canvas.card(g.a));
        h.scroll(5);
        h.click(Empty, 1);
        h.frame();
        EXPECT_TRUE(vm().graph.selectedNodeIds->empty());
        EXPECT_DOUBLE_EQ(*vm().canvas.canvasScale, 1.0);
        EXPECT_FALSE(canvas.view->menuShown());
        flag->set(false);
    }
}

// What lies over the canvas takes the pointer from it: a click, a drag or a right-button drag on
// the toast's pill, the action bar's plate or one of its buttons (a disabled one), the canvas's
// menu or the swap popover reaches no gesture of the canvas (the selection, the card and the view
// stay), and the same beside it does (once a click there has closed a menu or popover, as a click
// outside one does).
TEST(CanvasLayoutTest, NoPressIsTakenWhereTheActionBarOrTheToastLieOverTheCanvas) {
    CanvasHarness canvas(ImVec2(1280, 800));
    ASSERT_NO_FATAL_FAILURE(canvas.start());
    canvas.drawView = false;
    NodeEditorViewModel& vm = canvas.vm();
    vm.browsers.showSidebar.set(false);
    HelpGuideViewModel guide;
    std::shared_ptr<NodeEditorViewModel> shared(canvas.editor.vm);
    MainEditorView editor(shared, canvas.theme, guide);
    canvas.harness().draw = [&] { editor.draw(); };
    canvas.frame();
    ASSERT_TRUE(control("canvas"));
    const std::string a = canvas.addSource(Plasma, {200, 200});
    vm.panels.showToast("Kept over the canvas", 600);
    canvas.settle();
    ui::UiClock::advance(1.0);  // the toast's spring settles
    ImGuiHarness& h = canvas.harness();
    h.frames(3);
    const auto* view = dynamic_cast<const CanvasView*>(editor.view(EditorPlace::canvas));
    ASSERT_TRUE(view);
    // The open popup's window (its child windows follow it).
    const auto popupRect = [&] {
        const auto rects = h.windowRects("##Popup_");
        EXPECT_FALSE(rects.empty());
        return rects.empty() ? ImVec4(-1, -1, -1, -1) : rects.front();
    };
    // Over the thing and beside it on open canvas; a popup closes at the first click beside it.
    struct Over {
        ImVec2 on, beside;
    };
    struct Row {
        const char* what;
        std::function<Over()> show;
        bool popup;
    } rows[] = {
        {"toast",
         [] {
             const ui::Rect r = control("toast-message")->rect;
             return Over{ImVec2(r.x + 6, r.center().y), ImVec2(r.x - 30, r.center().y)};
         },
         false},
        {"action bar's plate",
         [] {
             // Its padding after the last button, clear of the toast.
             const ui::Rect r = control("action-bar-zoom-fit")->rect;
             return Over{ImVec2(r.maxX() + 4, r.center().y), ImVec2(r.maxX() + 4, r.y - 40)};
         },
         false},
        {"action bar's disabled button",
         [] {
             EXPECT_FALSE(control("action-bar-redo")->enabled);
             const ui::Rect r = control("action-bar-redo")->rect;
             return Over{ImVec2(r.center().x, r.center().y), ImVec2(r.center().x, r.y - 40)};
         },
         false},
        {"menu",
         [&] {
             h.click(ImVec2(700, 300), 1);
             h.frame();
             EXPECT_TRUE(view->menuShown());
             const ImVec4 r = popupRect();
             return Over{ImVec2(r.x + 2, r.y + 2), ImVec2(r.x - 40, r.y + 10)};
         },
         true},
        {"swap popover",
         [&] {
             h.click(centreOf(*control("node-swap-" + a)));
             h.frames(2);
             EXPECT_EQ(*vm.browsers.swapTargetNodeId, a);
             const ImVec4 r = popupRect();
             return Over{ImVec2(r.x + 2, r.y + 2), ImVec2(r.z + 300, r.y + 10)};
         },
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        vm.graph.selectNode(a);
        canvas.settle();
        h.frames(2);
        const EditorPoint offset = *vm.canvas.canvasOffset, position = vm.graph.findNode(a)->position;
        const Over at = row.show();
        const ImVec2 away(at.on.x - 60, at.on.y - 60);
        h.click(at.on);
        h.drag(at.on, away);
        h.drag(at.on, away, 1);
        canvas.settle();
        EXPECT_EQ(*vm.graph.selectedNodeIds, std::set<std::string>{a}) << "no selection change, no rubber band";
        expectNear(vm.graph.findNode(a)->position, position, "the card stays");
        expectNear(*vm.canvas.canvasOffset, offset, "no pan");
        if (row.popup) {
            h.click(at.beside);
            h.frame();
            EXPECT_EQ(*vm.graph.selectedNodeIds, std::set<std::string>{a}) << "the click beside only closed it";
            EXPECT_TRUE(h.windowRects("##Popup_").empty());
        }
        // Beside it the canvas pans and a click clears the selection.
        h.drag(at.beside, ImVec2(at.beside.x - 60, at.beside.y - 60), 1);
        EXPECT_NEAR(vm.canvas.canvasOffset->x, offset.x - 60, 1e-3);
        vm.canvas.canvasOffset.set(offset);
        h.click(at.beside);
        EXPECT_TRUE(vm.graph.selectedNodeIds->empty());
    }
}
