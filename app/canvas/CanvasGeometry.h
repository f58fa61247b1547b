#pragma once
// The canvas's geometry, apart from any drawing: where cards and pins stand on screen, the one
// cable curve, the dot grid's layout, what lies under a point (node, pin, footer band, cable),
// what a rubber band touches and a cut line crosses, and the zoom about the pointer.
//
// Every point is in the canvas area's own space: origin at its top-left corner, y growing
// downwards ("screen" below). A node's position is the centre of its card in canvas units;
// screen = offset + scale × canvas.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/client/EditorAlgorithms.h"
#include "app/client/EditorModels.h"
#include "app/client/EditorCore.h"

namespace canvas {

// The card at scale 1, the band along its bottom that belongs to its footer, and the pins.
constexpr double NodeWidth = editor::CardWidth;
constexpr double NodeHeight = editor::CardHeight;
constexpr double CornerRadius = 14;
constexpr double PinSize = 10;
constexpr double FooterBand = 28;
constexpr int64_t AuxOutputSlot = 10;
// A pin answers a press within this many screen points; a cable within half this band.
constexpr double PinHitRadius = 15;
constexpr double CableHitBand = 16;
// Scale limits of pan and zoom, and the movement under which a right click opens the menu.
constexpr double MinScale = 0.2;
constexpr double MaxScale = 3.0;
constexpr double ClickSlop = 4;

// A rectangle containing its left and top edges, not its right and bottom ones.
struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    double maxX() const { return x + w; }
    double maxY() const { return y + h; }
    EditorPoint center() const { return {x + w / 2, y + h / 2}; }
    bool contains(EditorPoint p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    bool intersects(const Box& other) const;
    bool operator==(const Box&) const = default;
};

// What the tests and drawing read of the editor model for one frame.
struct Scene {
    const std::vector<NodeModel>& nodes;
    const std::vector<ConnectionModel>& connections;
    const std::unordered_map<PinKey, EditorPoint>& pins;
    EditorPoint offset;
    double scale = 1;
};

EditorPoint toScreen(EditorPoint canvasPoint, EditorPoint offset, double scale);
// The card's rectangle on screen: 260 × 146 × scale, centred on the node's screen position.
Box nodeRect(const NodeModel& node, EditorPoint offset, double scale);

// ---- Pins

// One pin of a card's strip: inputs are slots 0 to inputCount − 1, the outputs slot 0 and, with
// the auxiliary output, slot 10 labelled "A".
struct PinSlot {
    int64_t slotIndex = 0;
    bool isConnected = false;
    std::optional<std::string> label;
    bool operator==(const PinSlot&) const = default;
};
std::vector<PinSlot> inputSlots(const NodeModel& node, const std::vector<ConnectionModel>& connections);
std::vector<PinSlot> outputSlots(const NodeModel& node, const std::vector<ConnectionModel>& connections);
// A strip of n pins: 14·s wide, max(14·s, 16·s + 6·s·(n + 1) + 6·s·n) high.
double stripHeight(size_t pinCount, double scale);
// Pin k of n sits 10·s·(2k + 1 − n) below the strip's middle.
double pinOffset(size_t index, size_t count, double scale);
// Every pin of every card: inputs 128·s left of the card's centre, outputs 128·s right of it.
std::unordered_map<PinKey, EditorPoint> pinPositions(const std::vector<NodeModel>& nodes, EditorPoint offset,
                                                     double scale);

// ---- Cables

// The cubic from an output pin to an input pin: control points o to the right of the start and
// o to the left of the end, o = max(|dx| / 2, |dy| / 4, 60).
struct Cable {
    EditorPoint p0, p1, p2, p3;
    EditorPoint at(double t) const;
    // Evenly spaced in t, segments + 1 points.
    std::vector<EditorPoint> samples(int segments) const;
};
Cable cablePath(EditorPoint from, EditorPoint to);
// The nearest of 41 samples (the smallest t among equally near ones).
EditorPoint nearestPointOnCable(EditorPoint from, EditorPoint to, EditorPoint p);
// The cable's ends as the pins report them; none when either pin has no position.
std::optional<Cable> cableOf(const ConnectionModel& connection, const std::unordered_map<PinKey, EditorPoint>& pins);

// ---- Dot grid

struct GridLayout {
    double cell = 0;  // 0: nothing to draw
    int columns = 0, rows = 0;
    double x0 = 0, y0 = 0;  // the first dot's centre
};
// Dots every 40 canvas units; nothing once a cell is 4 points or less (or not a number).
GridLayout gridLayout(EditorPoint offset, double scale, double width, double height);

// ---- Hit tests

// The topmost card under the point (the last in the list).
std::optional<std::string> nodeAtPoint(const Scene& scene, EditorPoint p);
// The nearest pin strictly within 15 points.
std::optional<PinKey> pinAtPoint(const Scene& scene, EditorPoint p);
// Inside some card and within 28·s of its bottom edge.
bool isInNodeFooter(const Scene& scene, EditorPoint p);
// The first cable whose 16-point band (round ends) holds the point.
std::optional<std::string> connectionAtPoint(const Scene& scene, EditorPoint p);
std::set<std::string> nodesInMarquee(const Scene& scene, const Box& rect);
// The cables the segment crosses, in the order of the connections, each once.
std::vector<std::string> connectionsCrossingCut(const Scene& scene, EditorPoint a, EditorPoint b);
std::optional<ConnectionModel> connectionAtPin(const std::vector<ConnectionModel>& connections,
                                               const std::string& nodeId, int64_t slot, bool isOutput);

// ---- Drops

// What a drag of the payload over the point would land on: the node under it, else (an effect
// only) the cable under it with the point of the cable nearest to the pointer.
struct DropHover {
    std::optional<std::string> nodeId;
    std::optional<std::string> cableId;
    std::optional<EditorPoint> insertionPoint;
    bool operator==(const DropHover&) const = default;
};
DropHover dropHoverAt(const Scene& scene, EditorPoint p, const std::string& payload);

// ---- Pan and zoom

// The wheel's new scale: (1 + deltaY × factor) × scale within the limits; factor 0.006 for
// precise (trackpad) deltas, 0.02 for wheel steps.
double wheelScale(double scale, double deltaY, bool precise);
// The offset that keeps the canvas point under `pointer` where it is as the scale changes.
EditorPoint zoomedOffset(EditorPoint pointer, EditorPoint offset, double oldScale, double newScale);
// The rubber band from the press to the pointer.
Box marqueeRect(EditorPoint origin, EditorPoint pointer);
double distance(EditorPoint a, EditorPoint b);

// ---- The download overlay of a card

// "0%" to "100%": the fraction × 100 clamped to 0..100 and truncated; not a number shows 0%.
std::string downloadPercentText(float progress);
// The ring's arc, 0..1 (not a number: none of it).
double downloadArcFraction(float progress);

}  // namespace canvas
