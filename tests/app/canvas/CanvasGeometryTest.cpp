// The canvas's geometry as tables: pan and zoom, the dot grid, pin positions, the cable curve and
// its nearest point, the hit tests and the download label.
#include <gtest/gtest.h>

#include <cmath>

#include "app/canvas/CanvasGeometry.h"
#include "tests/app/canvas/CanvasTestSupport.h"

using namespace canvas;

namespace {

using canvastest::makeCable;
NodeModel node(const std::string& id, double x, double y, int64_t inputs = 1, bool aux = false) {
    NodeModel n = canvastest::makeNode(id, NodeModel::NodeType::shader(1), inputs, {x, y}, aux);
    n.name = id;
    return n;
}

void expectPoint(EditorPoint actual, EditorPoint expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
}

}  // namespace

TEST(CanvasGeometryTest, ZoomKeepsThePointUnderTheCursorAndStopsAtItsLimits) {
    // From 1 to 2 about (100, 100) with offset (0, 0): the offset becomes (-100, -100).
    expectPoint(zoomedOffset({100, 100}, {0, 0}, 1, 2), {-100, -100}, "zoom about the cursor");
    struct Row {
        double scale, delta, expected;
    } rows[] = {
        {1.0, 1, 1.02},  {1.0, -1, 0.98}, {3.0, 5, 3.0},   {0.2, -5, 0.2},
        {2.99, 5, 3.0},  {0.21, -5, 0.2}, {1.0, 0, 1.0},
    };
    for (const Row& r : rows) EXPECT_DOUBLE_EQ(wheelScale(r.scale, r.delta, false), r.expected) << r.scale << " " << r.delta;
    EXPECT_DOUBLE_EQ(wheelScale(1.0, 10, true), 1.06);
    // At a limit the scale and so the offset stay.
    expectPoint(zoomedOffset({40, 70}, {12, -8}, 3.0, wheelScale(3.0, 4, false)), {12, -8}, "at 3.0");
    expectPoint(zoomedOffset({40, 70}, {12, -8}, 0.2, wheelScale(0.2, -4, false)), {12, -8}, "at 0.2");
    EXPECT_DOUBLE_EQ(wheelScale(1.0, std::nan(""), false), 1.0);
}

TEST(CanvasGeometryTest, TheDotGridFollowsPanAndZoomAndStopsBelowFourPointCells) {
    struct Row {
        EditorPoint offset;
        double scale, w, h;
        double cell;
        int columns, rows;
        double x0, y0;
    } rows[] = {
        {{0, 0}, 1, 100, 100, 40, 4, 4, 0, 0},
        {{-10, 25}, 1, 100, 100, 40, 4, 4, -10, 25},
        {{0, 0}, 2, 100, 100, 80, 3, 3, 0, 0},
        {{0, 0}, 0.1, 100, 100, 0, 0, 0, 0, 0},
        {{0, 0}, 0.11, 100, 100, 4.4, 24, 24, 0, 0},
        {{0, 0}, 1, 0, 0, 40, 2, 2, 0, 0},
        {{0, 0}, 0.2, 1000, 1000, 8, 127, 127, 0, 0},
        {{80, -120}, 1, 100, 100, 40, 4, 4, 0, 0},  // a whole cell of pan looks the same
        {{0, 0}, std::nan(""), 100, 100, 0, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        const GridLayout g = gridLayout(r.offset, r.scale, r.w, r.h);
        EXPECT_NEAR(g.cell, r.cell, 1e-9) << r.scale;
        EXPECT_EQ(g.columns, r.columns) << r.scale << " " << r.w;
        EXPECT_EQ(g.rows, r.rows) << r.scale << " " << r.h;
        EXPECT_NEAR(g.x0, r.x0, 1e-9);
        EXPECT_NEAR(g.y0, r.y0, 1e-9);
    }
}

TEST(CanvasGeometryTest, PinsSitBesideTheCardAtEveryScaleAndOffset) {
    struct Row {
        NodeModel n;
        EditorPoint offset;
        double scale;
        PinKey key;
        EditorPoint expected;
    } rows[] = {
        {node("a", 0, 0), {0, 0}, 1, {"a", 0, false}, {-128, 0}},
        {node("a", 0, 0), {0, 0}, 1, {"a", 0, true}, {128, 0}},
        {node("a", 0, 0), {0, 0}, 2, {"a", 0, false}, {-256, 0}},
        {node("a", 0, 0), {0, 0}, 2, {"a", 0, true}, {256, 0}},
        {node("a", 0, 0), {100, 50}, 1, {"a", 0, false}, {-28, 50}},
        {node("a", 0, 0), {100, 50}, 1, {"a", 0, true}, {228, 50}},
        {node("x", 10, 20, 0, true), {0, 0}, 1, {"x", 0, true}, {138, 10}},
        {node("x", 10, 20, 0, true), {0, 0}, 1, {"x", 10, true}, {138, 30}},
        {node("t", 0, 0, 3), {0, 0}, 1, {"t", 0, false}, {-128, -20}},
        {node("t", 0, 0, 3), {0, 0}, 1, {"t", 1, false}, {-128, 0}},
        {node("t", 0, 0, 3), {0, 0}, 0.5, {"t", 2, false}, {-64, 10}},
    };
    for (const Row& r : rows) {
        const auto pins = pinPositions({r.n}, r.offset, r.scale);
        const auto found = pins.find(r.key);
        ASSERT_NE(found, pins.end()) << r.key.nodeId << " " << r.key.slotIndex;
        expectPoint(found->second, r.expected, r.key.nodeId + " slot " + std::to_string(r.key.slotIndex));
    }
    // A source without inputs reports only its output; a node gone reports nothing.
    const auto source = pinPositions({node("s", 0, 0, 0)}, {0, 0}, 1);
    EXPECT_EQ(source.size(), 1u);
    EXPECT_TRUE(source.count(PinKey{"s", 0, true}));
    EXPECT_TRUE(pinPositions({}, {0, 0}, 1).empty());
    // Strip heights and the slots a card fills.
    EXPECT_DOUBLE_EQ(stripHeight(1, 1), 34);
    EXPECT_DOUBLE_EQ(stripHeight(2, 1), 46);
    EXPECT_DOUBLE_EQ(stripHeight(3, 2), 116);
    EXPECT_DOUBLE_EQ(stripHeight(0, 1), 22);
    const NodeModel effect = node("e", 0, 0, 3, true);
    const std::vector<ConnectionModel> cables = {makeCable("c1", "e", "z", 10, 0), makeCable("c2", "y", "e", 0, 1)};
    const auto inputs = inputSlots(effect, cables);
    ASSERT_EQ(inputs.size(), 3u);
    EXPECT_FALSE(inputs[0].isConnected);
    EXPECT_TRUE(inputs[1].isConnected);
    const auto outputs = outputSlots(effect, cables);
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0], (PinSlot{0, false, std::nullopt}));
    EXPECT_EQ(outputs[1], (PinSlot{10, true, std::string("A")}));
}

TEST(CanvasGeometryTest, CablesLeaveRightwardsWithAtLeastSixtyPointsOfBend) {
    struct Row {
        EditorPoint from, to, c1, c2;
    } rows[] = {
        {{0, 0}, {100, 0}, {60, 0}, {40, 0}},
        {{0, 0}, {400, 40}, {200, 0}, {200, 40}},
        {{0, 0}, {0, 400}, {100, 0}, {-100, 400}},
        {{300, 0}, {100, 0}, {400, 0}, {0, 0}},
    };
    for (const Row& r : rows) {
        const Cable c = cablePath(r.from, r.to);
        expectPoint(c.p1, r.c1, "first control point");
        expectPoint(c.p2, r.c2, "second control point");
        expectPoint(c.at(0), r.from, "start");
        expectPoint(c.at(1), r.to, "end");
    }
    // The nearest point: the ends themselves, else one of the 41 samples.
    expectPoint(nearestPointOnCable({0, 0}, {400, 40}, {0, 0}), {0, 0}, "from");
    expectPoint(nearestPointOnCable({0, 0}, {400, 40}, {400, 40}), {400, 40}, "to");
    const EditorPoint mid = nearestPointOnCable({0, 0}, {400, 40}, {200, 30});
    expectPoint(mid, cablePath({0, 0}, {400, 40}).at(0.5), "a sample");
}

TEST(CanvasGeometryTest, HitTestsFindTopCardsNearPinsFooterBandsAndCables) {
    std::vector<NodeModel> nodes = {node("under", 0, 0), node("over", 50, 0), node("far", 1000, 0)};
    std::vector<ConnectionModel> cables = {makeCable("c", "under", "far"), makeCable("ghost", "missing", "far")};
    auto pins = pinPositions(nodes, {0, 0}, 1);
    Scene scene{nodes, cables, pins, {0, 0}, 1};
    // Overlapping cards: the later one; edges: left and top inside, right and bottom outside.
    EXPECT_EQ(nodeAtPoint(scene, {20, 0}), "over");
    EXPECT_EQ(nodeAtPoint(scene, {-120, 0}), "under");
    EXPECT_EQ(nodeAtPoint(scene, {-130, -73}), "under");
    EXPECT_EQ(nodeAtPoint(scene, {180, 0}), std::nullopt);
    EXPECT_EQ(nodeAtPoint(scene, {0, 73}), std::nullopt);
    // A pin exactly 15 points away misses; 14.9 hits.
    EXPECT_EQ(pinAtPoint(scene, {872 - 15, 0}), std::nullopt);
    EXPECT_EQ(pinAtPoint(scene, {872 - 14.9, 0}), (PinKey{"far", 0, false}));
    // The footer band: 20·s above the bottom edge lies in it; at scale 0.5 the band is 14 high.
    EXPECT_TRUE(isInNodeFooter(scene, {0, 73 - 20}));
    EXPECT_FALSE(isInNodeFooter(scene, {0, 73 - 29}));
    Scene half{nodes, cables, pins, {0, 0}, 0.5};
    EXPECT_TRUE(isInNodeFooter(half, {0, 36.5 - 13.9}));
    EXPECT_FALSE(isInNodeFooter(half, {0, 36.5 - 14}));
    // A cable: within 8 points of the curve; a cable with a pin not reported cannot be hit.
    const Cable c = *cableOf(cables[0], pins);
    const EditorPoint onCurve = c.at(0.5);
    EXPECT_EQ(connectionAtPoint(scene, onCurve), "c");
    EXPECT_EQ(connectionAtPoint(scene, {onCurve.x, onCurve.y + 7.5}), "c");
    EXPECT_EQ(connectionAtPoint(scene, {onCurve.x, onCurve.y + 9}), std::nullopt);
    EXPECT_EQ(connectionAtPoint(scene, {c.p0.x - 7, c.p0.y}), "c") << "round ends";
    // Rubber band: an empty band away from the cards touches nothing.
    EXPECT_TRUE(nodesInMarquee(scene, Box{400, 300, 0, 0}).empty());
    EXPECT_EQ(nodesInMarquee(scene, Box{100, -10, 10, 10}), (std::set<std::string>{"under", "over"}));
    // The cable at a pin, in connection order.
    EXPECT_EQ(connectionAtPin(cables, "far", 0, false)->id, "c");
    EXPECT_EQ(connectionAtPin(cables, "under", 0, false), std::nullopt);
}

TEST(CanvasGeometryTest, ACutCountsCrossingsAndTouchesButNotCollinearLines) {
    std::vector<NodeModel> nodes = {node("a", 0, 0), node("b", 400, 0), node("c", 0, 300), node("d", 400, 300)};
    std::vector<ConnectionModel> cables = {makeCable("ab", "a", "b"), makeCable("cd", "c", "d")};
    auto pins = pinPositions(nodes, {0, 0}, 1);
    Scene scene{nodes, cables, pins, {0, 0}, 1};
    // The cables run straight from x 128 to 272 at y 0 and at y 300.
    EXPECT_EQ(connectionsCrossingCut(scene, {200, -50}, {200, 350}), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(connectionsCrossingCut(scene, {200, 350}, {200, -50}), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_TRUE(connectionsCrossingCut(scene, {140, 0}, {260, 0}).empty()) << "collinear";
    // Touching at a sample's end counts: the cut ends exactly on the curve's start.
    EXPECT_EQ(connectionsCrossingCut(scene, {128, -40}, {128, 0}), (std::vector<std::string>{"ab"}));
    EXPECT_TRUE(connectionsCrossingCut(scene, {200, 20}, {200, 280}).empty());
    // A cable whose output pin has not reported cannot be cut.
    pins.erase(PinKey{"a", 0, true});
    EXPECT_EQ(connectionsCrossingCut(scene, {200, -50}, {200, 350}), (std::vector<std::string>{"cd"}));
}

TEST(CanvasGeometryTest, TheDownloadLabelIsClamped) {
    struct Row {
        float progress;
        const char* label;
        double arc;
    } rows[] = {
        {0.f, "0%", 0},          {0.999f, "99%", 0.999f}, {1.f, "100%", 1},       {0.5f, "50%", 0.5},
        {-0.2f, "0%", 0},        {7.f, "100%", 1},        {std::nanf(""), "0%", 0}, {INFINITY, "100%", 1},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(downloadPercentText(r.progress), r.label) << r.progress;
        EXPECT_NEAR(downloadArcFraction(r.progress), r.arc, 1e-6) << r.progress;
    }
}
