// The editor's pure rules: stage strips and output, cable-drag targets and snapping, zoom to fit,
// where dropped nodes go, drop payloads.
#include <gtest/gtest.h>

#include <cmath>

#include "app/client/EditorAlgorithms.h"

namespace {

// Name and id are the same text, and fields not set here keep NodeModel's defaults. Positions
// matter only to the zoom and placement tests, so the graph tests leave them at the origin.
NodeModel shader(const std::string& id, double x = 0, double y = 0) {
    NodeModel n;
    n.id = id;
    n.name = id;
    n.nodeType = NodeModel::NodeType::shader(1);
    n.position = {x, y};
    return n;
}
// Takes everything from shader() and then replaces the type, so a source and an effect built with
// the same arguments differ in nothing else.
NodeModel source(const std::string& id, double x = 0, double y = 0) {
    NodeModel n = shader(id, x, y);
    n.nodeType = NodeModel::NodeType::source(4);
    return n;
}
// The braces fill ConnectionModel by position, so reordering its fields would break this. The id
// is built from the two ends alone: two cables between the same pair of nodes would share it,
// whatever their slots.
ConnectionModel cable(const std::string& from, const std::string& to, int64_t out = 0, int64_t in = 0) {
    return {from + ">" + to, from, to, out, in, ConnectionInfo::ConnectionType::shader};
}
// The part of a ChainStrip the graph cases compare. The defaulted equality checks all four fields,
// and lets whole vectors of rows be compared in one expectation.
struct StripRow {
    std::string id;
    int64_t chain, depth;
    bool terminal;
    bool operator==(const StripRow&) const = default;
};
// Keeps the strips in the order they came, so comparing the result with a list of rows checks the
// strip order as well as the values.
std::vector<StripRow> rows(const std::vector<ChainStrip>& strips) {
    std::vector<StripRow> out;
    for (const auto& s : strips) out.push_back({s.id(), s.chainIndex, s.depth, s.isTerminal});
    return out;
}
// GoogleTest finds this operator by argument lookup and uses it to print rows when an expectation
// fails; without it a StripRow would show as raw bytes.
std::ostream& operator<<(std::ostream& os, const StripRow& r) {
    return os << r.id << "(chain " << r.chain << ", depth " << r.depth << (r.terminal ? ", terminal)" : ")");
}

// Each case checks the strips and the output that follows from them. Node lists often put effects
// ahead of their sources, so an expected order such as A, B, C has to come from the cables and not
// from the list.
TEST(StageStrips, GraphsGiveChainsDepthsAndOrder) {
    // The expected output is absent only for the empty graph; even the cycles, which have no
    // terminal strip, must give one.
    struct Case {
        const char* name;
        std::vector<NodeModel> nodes;
        std::vector<ConnectionModel> cables;
        std::vector<StripRow> expected;
        std::optional<std::string> output;
    };
    // Depth counts cables along the longest path: X is one cable from S directly but two through
    // Y, so it gets 2. A node reached from two starts is listed once, under the first: the mixer
    // belongs to S1's chain and S2 stands alone in chain 1. In the full cycle every node has an
    // incoming cable, so all three come out at depth 0 in node order. Both cycles expect the last
    // strip as output, A and then C.
    const std::vector<Case> cases = {
        {"empty graph", {}, {}, {}, std::nullopt},
        {"a lone node", {source("A")}, {}, {{"A", 0, 0, true}}, "A"},
        {"a chain A-B-C",
         {shader("B"), shader("C"), source("A")},
         {cable("A", "B"), cable("B", "C")},
         {{"A", 0, 0, false}, {"B", 0, 1, false}, {"C", 0, 2, true}},
         "C"},
        {"fan-in: two sources into a mixer feeding an effect",
         {shader("M"), shader("E"), source("S1"), source("S2")},
         {cable("S1", "M", 0, 0), cable("S2", "M", 0, 1), cable("M", "E")},
         {{"S1", 0, 0, false}, {"M", 0, 1, false}, {"E", 0, 2, true}, {"S2", 1, 0, false}},
         "E"},
        {"a long and a short path to X",
         {shader("Y"), shader("X"), source("S")},
         {cable("S", "X"), cable("S", "Y"), cable("Y", "X", 0, 1)},
         {{"S", 0, 0, false}, {"Y", 0, 1, false}, {"X", 0, 2, true}},
         "X"},
        {"a dangling effect opens a chain before the sources",
         {shader("D"), shader("E"), source("S")},
         {cable("S", "E")},
         {{"D", 0, 0, true}, {"S", 1, 0, false}, {"E", 1, 1, true}},
         "E"},
        {"a cycle reachable from a start ends, with no terminal strip",
         {shader("B"), shader("C"), source("A")},
         {cable("A", "B"), cable("B", "C"), cable("C", "B", 0, 1), cable("C", "A")},
         {{"B", 0, 0, false}, {"C", 0, 0, false}, {"A", 0, 0, false}},
         "A"},
        {"a cycle behind a start node stops below the node count",
         {shader("B"), shader("C"), source("A")},
         {cable("A", "B"), cable("B", "C"), cable("C", "B", 0, 1)},
         {{"A", 0, 0, false}, {"B", 0, 1, false}, {"C", 0, 2, false}},
         "C"},
    };
    for (const auto& c : cases) {
        // No remembered order and no parameters, so the rows depend on nodes and cables alone.
        const auto strips = editor::buildChainStrips(c.nodes, c.cables, std::nullopt, {});
        EXPECT_EQ(rows(strips), c.expected) << c.name;
        // Solo and pin are both absent, which leaves the choice to the strips just built.
        EXPECT_EQ(editor::effectiveOutput(std::nullopt, std::nullopt, c.nodes, strips), c.output) << c.name;
    }
}

// The ids left out of the remembered order, B and D, must still appear, after the remembered ones.
// C ahead of A also shows that the remembered order is followed as given.
TEST(StageStrips, RememberedOrderComesFirstAndSkipsVanishedIds) {
    const std::vector<NodeModel> nodes = {shader("B"), shader("C"), source("A"), source("D")};
    const auto strips = editor::buildChainStrips(nodes, {cable("A", "B")},
                                                 std::vector<std::string>{"C", "gone", "A"}, {});
    std::vector<std::string> ids;
    for (const auto& s : strips) ids.push_back(s.id());
    EXPECT_EQ(ids, (std::vector<std::string>{"C", "A", "B", "D"}));
}

// The hidden parameter is marked favourite too, so it would turn up in the second list if hiding
// were applied only to the first.
TEST(StageStrips, HiddenParametersNeverShowAndFavouritesFollowAll) {
    auto param = [](std::string id, ParameterInfo::ParameterType type, bool favourite) {
        ParameterInfo p;
        p.id = std::move(id);
        p.parameterType = type;
        p.isFavorited = favourite;
        return p;
    };
    using T = ParameterInfo::ParameterType;
    // Parameters are keyed by node id. The three cover a visible favourite, a hidden favourite and
    // a visible parameter that is no favourite.
    const auto strips = editor::buildChainStrips(
        {source("A")}, {}, std::nullopt,
        {{"A", {param("a", T::standard, true), param("h", T::hidden, true), param("b", T::bool_, false)}}});
    // Stops the test here on a wrong count, since the loops below index strip 0.
    ASSERT_EQ(strips.size(), 1u);
    std::vector<std::string> all, favourites;
    for (const auto& p : strips[0].allParams) all.push_back(p.id);
    for (const auto& p : strips[0].favoriteParams) favourites.push_back(p.id);
    EXPECT_EQ(all, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(favourites, (std::vector<std::string>{"a"}));
}

// The cables make two chains, A-B-C ending at depth 2 and D-E ending at depth 1, so C is the
// output when nothing else decides.
TEST(StageStrips, OutputPrefersSoloThenPinThenDeepestFirstTerminal) {
    const std::vector<NodeModel> nodes = {shader("B"), shader("C"), shader("E"), source("A"), source("D")};
    const std::vector<ConnectionModel> cables = {cable("A", "B"), cable("B", "C"), cable("D", "E")};
    const auto strips = editor::buildChainStrips(nodes, cables, std::nullopt, {});
    struct Case {
        std::optional<std::string> solo, pin, expected;
    };
    // Solo beats pin, and an id that is not among the nodes is passed over for the next rule: a
    // vanished solo falls to the pin, and a vanished pin to the deepest terminal. A pinned node
    // need not be terminal, as D and A show.
    for (const auto& c : std::vector<Case>{{std::nullopt, std::nullopt, "C"},
                                           {"E", "D", "E"},
                                           {std::nullopt, "D", "D"},
                                           {"gone", "gone", "C"},
                                           {"gone", "A", "A"}})
        EXPECT_EQ(editor::effectiveOutput(c.solo, c.pin, nodes, strips), c.expected);

    // Two terminal strips of equal depth: the earlier in the strip order wins.
    const std::vector<NodeModel> pair = {shader("X"), shader("Y"), source("P"), source("Q")};
    // X and Y both end their chains at depth 1, so depth cannot separate them.
    const std::vector<ConnectionModel> two = {cable("P", "X"), cable("Q", "Y")};
    EXPECT_EQ(editor::effectiveOutput(std::nullopt, std::nullopt, pair,
                                      editor::buildChainStrips(pair, two, std::nullopt, {})),
              "X");
    // Same graph, but remembering Y puts its strip first and the tie turns to Y. The tie therefore
    // follows the strip order, not the node order.
    EXPECT_EQ(editor::effectiveOutput(std::nullopt, std::nullopt, pair,
                                      editor::buildChainStrips(pair, two, std::vector<std::string>{"Y"}, {})),
              "Y");
}

// The target is an insertion point in the list as it was before anything is taken out, from 0 to
// the list's size.
TEST(StageStrips, MovesKeepTheMovedElementsInOrder) {
    struct Case {
        std::vector<size_t> from;
        size_t to;
        std::string expected;
    };
    // Moving index 0 to 3 puts A before D, which stood at 3, giving BCAD; target 4 is the end.
    // Moving 1 and 3 to 0 puts B and D in front, still in that order. A source index past the end,
    // such as 9, leaves the list as it was.
    for (const auto& c : std::vector<Case>{{{0}, 3, "BCAD"},
                                           {{0}, 4, "BCDA"},
                                           {{3}, 0, "DABC"},
                                           {{1, 3}, 0, "BDAC"},
                                           {{2}, 2, "ABCD"},
                                           {{9}, 1, "ABCD"}}) {
        std::vector<char> list = {'A', 'B', 'C', 'D'};
        editor::moveElements(list, c.from, c.to);
        EXPECT_EQ(std::string(list.begin(), list.end()), c.expected) << c.to;
    }
}

// Pins of the node the drag began on are never targets, whichever side they are on.
TEST(CableDrag, ValidTargetsFollowTheDirectionRule) {
    // A key is node, slot and whether the pin is an output. B has a second input so that a drag
    // from an output must offer every slot.
    const std::unordered_map<PinKey, CanvasPoint> pins = {
        {{"A", 0, true}, {0, 0}}, {{"A", 0, false}, {0, 10}}, {{"B", 0, true}, {100, 0}},
        {{"B", 0, false}, {100, 10}}, {{"B", 1, false}, {100, 20}}};
    // From an output, both the inputs and the output of the other node are valid; from an input,
    // only the other node's output is.
    DragConnectionState fromOutput{"A", 0, true, {}, {}};
    EXPECT_EQ(editor::validDragTargets(fromOutput, pins),
              (std::unordered_set<PinKey>{{"B", 0, true}, {"B", 0, false}, {"B", 1, false}}));
    DragConnectionState fromInput{"A", 0, false, {}, {}};
    EXPECT_EQ(editor::validDragTargets(fromInput, pins), (std::unordered_set<PinKey>{{"B", 0, true}}));
}

// Distances are in canvas units, so the radius of 30 is divided by the scale: at scale 2 it is 15,
// and 14.9 snaps while exactly 15 does not.
TEST(CableDrag, SnapsStrictlyWithinTheScaledRadius) {
    const PinKey pin{"B", 0, false};
    const std::unordered_map<PinKey, CanvasPoint> pins = {{pin, {0, 0}}, {{"C", 0, false}, {200, 0}}};
    // D is valid but missing from the pin table, so the search has to skip it. C is at least 140
    // away from every tried point, beyond the largest radius of 60, so only B can be the answer.
    const std::unordered_set<PinKey> valid = {pin, {"C", 0, false}, {"D", 0, false}};  // D has no point
    struct Case {
        double scale, distance;
        bool snaps;
    };
    for (const auto& c : std::vector<Case>{{1, 29.9, true}, {1, 30, false}, {2, 14.9, true}, {2, 15, false},
                                           {0.5, 59.9, true}, {0.5, 60, false}}) {
        const auto snap = editor::snapPin(valid, pins, {c.distance, 0}, 30 / c.scale);
        EXPECT_EQ(snap.has_value(), c.snaps) << "scale " << c.scale << " at " << c.distance;
        if (snap) {
            EXPECT_EQ(*snap, pin);
        }
    }
}

TEST(ZoomToFit, FitsTheCardsAsDrawnCentredOnTheirNodesWithinTheScaleLimits) {
    struct Case {
        const char* name;
        std::vector<NodeModel> nodes;
        double w, h;
        double scale, ox, oy;
    };
    // A card covers 270 x 146 around its node (pins included), plus 60 of margin on each side.
    const double two = 800.0 / 790;
    // The tighter side sets the scale, held between 0.2 and 1.5. Two nodes need 400 + 270 + 120 =
    // 790 across and 200 + 146 + 120 = 466 down; 800 / 790 is less than 600 / 466, so the width
    // decides. One node would allow 800 / 390, about 2.05, and is held at 1.5. The offset puts the
    // middle of the nodes at the middle of the view.
    const std::vector<Case> cases = {
        {"empty graph", {}, 800, 600, 1.0, 0, 0},
        {"one node, limited to 1.5", {shader("A")}, 800, 600, 1.5, 400, 300},
        {"spread over 10000 units", {shader("A"), shader("B", 10000, 0)}, 800, 600, 0.2, 400 - 5000 * 0.2, 300},
        {"a view of no size", {shader("A")}, 0, 0, 0.2, 0, 0},
        {"two nodes", {shader("A"), shader("B", 400, 200)}, 800, 600, two, 400 - 200 * two, 300 - 100 * two},
        {"a wide canvas beside the sidebar", {source("G", -250, 0), shader("E", 250, 0)}, 1035, 720, 1035.0 / 890,
         1035 / 2.0, 360},
    };
    for (const auto& c : cases) {
        const auto view = editor::zoomToFit(c.nodes, c.w, c.h);
        // Scale and offsets come from divisions, so they are compared within a small tolerance and
        // not for exact equality.
        EXPECT_NEAR(view.scale, c.scale, 1e-9) << c.name;
        EXPECT_NEAR(view.offset.x, c.ox, 1e-9) << c.name;
        EXPECT_NEAR(view.offset.y, c.oy, 1e-9) << c.name;
        // Every card is drawn inside the view unless the least scale cannot hold them.
        if (c.w == 0 || view.scale == 0.2) continue;
        // Checks the result independently of the expected numbers: a canvas point is drawn at
        // offset + point * scale, and each side of each card must land within the view.
        for (const auto& node : c.nodes) {
            const auto box = editor::cardBox(node.position);
            EXPECT_GE(view.offset.x + box.minX * view.scale, 0) << c.name << " " << node.id;
            EXPECT_GE(view.offset.y + box.minY * view.scale, 0) << c.name << " " << node.id;
            EXPECT_LE(view.offset.x + box.maxX * view.scale, c.w) << c.name << " " << node.id;
            EXPECT_LE(view.offset.y + box.maxY * view.scale, c.h) << c.name << " " << node.id;
        }
    }
}

TEST(DropPlacement, ANewCardGoesToAFreePlaceInViewNearWhereItWasWanted) {
    // Sides in the order left, top, right, bottom, in canvas units: 1000 x 600 around the origin.
    const editor::CanvasBox view{-500, -300, 500, 300};
    // True if a card at the point overlaps neither a node's card nor one placed earlier. The tests
    // below mostly check this property and not exact points, so the search order may change
    // without breaking them.
    const auto clear = [](const std::vector<NodeModel>& nodes, const std::vector<CanvasPoint>& others, CanvasPoint p) {
        for (const auto& n : nodes)
            if (editor::cardBox(p).overlaps(editor::cardBox(n.position))) return false;
        for (const auto& o : others)
            if (editor::cardBox(p).overlaps(editor::cardBox(o))) return false;
        return true;
    };
    // Nothing in the way: where it was wanted.
    EXPECT_EQ(editor::freeCardPosition({}, {}, {10, 20}, view), (CanvasPoint{10, 20}));
    // Without a view there is nothing to stay inside, so even a far point is kept.
    EXPECT_EQ(editor::freeCardPosition({}, {}, {4000, 20}, std::nullopt), (CanvasPoint{4000, 20}));
    // Beyond the view's right edge (an effect dropped on a card by the inspector): moved inside.
    const auto inside = editor::freeCardPosition({shader("T", -100, 0)}, {}, {200, 0}, view);
    EXPECT_TRUE(view.contains(editor::cardBox(inside))) << inside.x << "," << inside.y;
    EXPECT_TRUE(clear({shader("T", -100, 0)}, {}, inside)) << inside.x << "," << inside.y;
    // Four drops on one card: four places, none on another card or on each other, all in view.
    const std::vector<NodeModel> nodes = {shader("T", 200, 0)};
    // Cards placed so far are passed apart from the nodes, which do not change during the loop.
    std::vector<CanvasPoint> placed;
    for (int i = 0; i < 4; ++i) {
        // A card centred on x = 500 would reach 635, past the view's right side at 500, so even
        // the first drop has to move.
        const auto p = editor::freeCardPosition(nodes, placed, {500, 0}, view);
        EXPECT_TRUE(clear(nodes, placed, p)) << i << ": " << p.x << "," << p.y;
        EXPECT_TRUE(view.contains(editor::cardBox(p))) << i << ": " << p.x << "," << p.y;
        // Makes the next round avoid this card; without it all four drops would ask the same
        // question and get the same place.
        placed.push_back(p);
    }
    // No free place in a view too small for more cards: the nearest free one, which is then
    // brought into view.
    const editor::CanvasBox small{-140, -80, 140, 80};
    // The view is 280 x 160 and a card 270 x 146, so the card at the origin leaves no room for a
    // second one.
    const auto out = editor::freeCardPosition({shader("A")}, {}, {0, 0}, small);
    EXPECT_TRUE(clear({shader("A")}, {}, out));
    // Clearing the card sideways takes a move of about 270, but up or down only about 146, so the
    // nearest free place keeps its x.
    EXPECT_EQ(out.x, 0);
}

TEST(DropPlacement, TheCanvasMovesAsLittleAsItCanToShowACard) {
    const auto box = editor::cardBox({0, 0});  // -135..135 x -73..73
    // In view: the same offset.
    EXPECT_EQ(editor::offsetShowing(box, {400, 300}, 1.0, 800, 600), (CanvasPoint{400, 300}));
    // Beyond the right edge at half scale: its right side comes 24 points inside.
    const auto right = editor::offsetShowing(box, {780, 300}, 0.5, 800, 600);
    // At half scale the right side is drawn at 780 + 67.5 = 847.5, past 800. It has to end at 776,
    // which makes the offset 708.5; y already fits and must stay exactly as it was.
    EXPECT_DOUBLE_EQ(right.x + 135 * 0.5, 800 - 24);
    EXPECT_DOUBLE_EQ(right.y, 300);
    // Above the top: its top comes 24 points inside.
    const auto top = editor::offsetShowing(box, {400, 0}, 1.0, 800, 600);
    // The top would be drawn at -73, so the y offset goes from 0 to 97.
    EXPECT_DOUBLE_EQ(top.y - 73, 24);
}

TEST(DropPayloads, SplitAtTheFirstColonAndReadTypesStrictly) {
    struct Case {
        std::string text;
        std::optional<std::pair<std::string, std::string>> parts;
    };
    // Only the first colon splits, so a value may hold more of them. Both parts must be non-empty:
    // a missing colon, kind or value gives no payload.
    for (const auto& c : std::vector<Case>{{"strand:abc:def", std::pair{"strand", "abc:def"}},
                                           {"shader:12", std::pair{"shader", "12"}},
                                           {"shader", std::nullopt},
                                           {"shader:", std::nullopt},
                                           {":12", std::nullopt},
                                           {"", std::nullopt}}) {
        const auto parsed = editor::parseDropPayload(c.text);
        // Ending the test on a mismatch guarantees that the expected parts exist when they are
        // read below.
        ASSERT_EQ(parsed.has_value(), c.parts.has_value()) << c.text;
        if (parsed) {
            EXPECT_EQ(parsed->kind, c.parts->first);
            EXPECT_EQ(parsed->value, c.parts->second);
        }
    }
    struct Number {
        std::string text;
        std::optional<int32_t> value;
    };
    // The whole text must be a decimal number with an optional sign that fits 32 bits. The
    // rejected rows include texts a lenient conversion would read in part or after skipping a
    // space, such as 1 from "1e3" or 5 from " 5". The lowest value is written as a subtraction
    // because 2147483648 by itself does not fit a 32-bit int.
    for (const auto& n : std::vector<Number>{{"80", 80},
                                             {"+7", 7},
                                             {"-3", -3},
                                             {"2147483647", 2147483647},
                                             {"-2147483648", -2147483647 - 1},
                                             {"2147483648", std::nullopt},
                                             {"99999999999999999999999", std::nullopt},
                                             {"1e3", std::nullopt},
                                             {" 5", std::nullopt},
                                             {"0x10", std::nullopt},
                                             {"+", std::nullopt},
                                             {"", std::nullopt}})
        EXPECT_EQ(editor::parseTypeNumber(n.text), n.value) << n.text;
}

}  // namespace
