/*
 * Computes where cards, pins and cables stand on screen and answers what a point, box or line
 * touches, using only its arguments and keeping no state. The data builds up in steps:
 * pinPositions turns nodes into a map of pin points, the caller hands that map on in a Scene, and
 * cableOf looks up both ends there to shape each curve. A Scene's pins must therefore be computed
 * with the same offset and scale the Scene carries, or cables and cards would no longer line up.
 * Node and connection order matters too, since it decides which of several overlapping hits is
 * returned.
 */
#include "app/canvas/CanvasGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace canvas {

namespace {

EditorPoint operator+(EditorPoint a, EditorPoint b) { return {a.x + b.x, a.y + b.y}; }
EditorPoint operator-(EditorPoint a, EditorPoint b) { return {a.x - b.x, a.y - b.y}; }
EditorPoint operator*(EditorPoint a, double k) { return {a.x * k, a.y * k}; }

// The distance from p to the segment a-b.
double segmentDistance(EditorPoint p, EditorPoint a, EditorPoint b) {
    const EditorPoint ab = b - a, ap = p - a;
    const double length2 = ab.x * ab.x + ab.y * ab.y;
    // t is the place of p's projection along a-b, held to the segment's ends; a segment of no
    // length uses its start instead of dividing by zero. For a (0,0), b (10,0) and p (13,4), t is
    // 1.3, held to 1, and the distance to (10,0) is 5.
    const double t = length2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / length2, 0.0, 1.0) : 0.0;
    return distance(p, a + ab * t);
}

}  // namespace

double distance(EditorPoint a, EditorPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The comparisons are strict, so boxes that only share an edge do not meet: one spanning x 0 to 10
// misses one starting at 10. A box of zero size inside another does count, so a marquee that has
// not grown yet still finds the card under it.
bool Box::intersects(const Box& o) const {
    return x < o.maxX() && o.x < maxX() && y < o.maxY() && o.y < maxY();
}

EditorPoint toScreen(EditorPoint p, EditorPoint offset, double scale) {
    return {offset.x + scale * p.x, offset.y + scale * p.y};
}

Box nodeRect(const NodeModel& node, EditorPoint offset, double scale) {
    const EditorPoint c = toScreen(node.position, offset, scale);
    const double w = NodeWidth * scale, h = NodeHeight * scale;
    return {c.x - w / 2, c.y - h / 2, w, h};
}

// ---------------------------------------------------------------------------------------------
// Pins

std::vector<PinSlot> inputSlots(const NodeModel& node, const std::vector<ConnectionModel>& connections) {
    // Gathered in one pass over the connections, so each pin below needs just a lookup. A
    // connection to a slot at or past inputCount marks nothing.
    std::set<int64_t> connected;
    for (const auto& c : connections)
        if (c.endNodeId == node.id) connected.insert(c.inputSlot);
    std::vector<PinSlot> slots;
    for (int64_t i = 0; i < node.inputCount; ++i) slots.push_back({i, connected.count(i) > 0, std::nullopt});
    return slots;
}

std::vector<PinSlot> outputSlots(const NodeModel& node, const std::vector<ConnectionModel>& connections) {
    const auto fromSlot = [&](int64_t slot) {
        return std::any_of(connections.begin(), connections.end(),
                           [&](const ConnectionModel& c) { return c.startNodeId == node.id && c.outputSlot == slot; });
    };
    std::vector<PinSlot> slots = {{0, fromSlot(0), std::nullopt}};
    if (node.supportsAuxOutput) slots.push_back({AuxOutputSlot, fromSlot(AuxOutputSlot), std::string("A")});
    return slots;
}

double stripHeight(size_t n, double s) {
    // Two pins at scale 1 give 16 + 18 + 12 = 46; none give 22.
    const double nominal = 16 * s + 6 * s * double(n + 1) + 6 * s * double(n);
    return std::max(14 * s, nominal);
}

// Neighbours stand 20·s apart and the group is centred: three pins at scale 1 get -20, 0 and 20.
// The conversion to double comes before the subtraction, which would wrap round in size_t for the
// upper pins.
double pinOffset(size_t index, size_t count, double s) { return 10 * s * (2.0 * double(index) + 1 - double(count)); }

std::unordered_map<PinKey, EditorPoint> pinPositions(const std::vector<NodeModel>& nodes, EditorPoint offset,
                                                     double s) {
    std::unordered_map<PinKey, EditorPoint> pins;
    pins.reserve(nodes.size() * 3);
    // The strips' centre lines lie 2·s inside the card's side edges.
    const double side = (NodeWidth / 2 - 2) * s;
    for (const auto& node : nodes) {
        const EditorPoint c = toScreen(node.position, offset, s);
        // A negative count becomes 0 before the cast; as a size_t it would turn into an enormous
        // loop bound.
        const size_t inputs = size_t(std::max<int64_t>(0, node.inputCount));
        for (size_t k = 0; k < inputs; ++k)
            pins[PinKey{node.id, int64_t(k), false}] = {c.x - side, c.y + pinOffset(k, inputs, s)};
        // The count also moves slot 0: alone it sits at the middle, with the auxiliary output it
        // rises to -10·s. That second pin is placed by its index 1 in the strip, though its key
        // carries AuxOutputSlot. The key's last member keeps output 0 apart from input 0.
        const size_t outputs = node.supportsAuxOutput ? 2 : 1;
        pins[PinKey{node.id, 0, true}] = {c.x + side, c.y + pinOffset(0, outputs, s)};
        if (node.supportsAuxOutput) pins[PinKey{node.id, AuxOutputSlot, true}] = {c.x + side, c.y + pinOffset(1, 2, s)};
    }
    return pins;
}

// ---------------------------------------------------------------------------------------------
// Cables

EditorPoint Cable::at(double t) const {
    // The four weights add up to 1; t = 0 gives exactly p0 and t = 1 exactly p3, so a cable starts
    // and ends on its pins.
    const double u = 1 - t;
    const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    return {w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y};
}

// Needs at least one segment, since 0 would divide zero by zero. Each t is computed from i and not
// summed up, so the last point falls exactly on the end.
std::vector<EditorPoint> Cable::samples(int segments) const {
    std::vector<EditorPoint> points;
    points.reserve(size_t(segments) + 1);
    for (int i = 0; i <= segments; ++i) points.push_back(at(double(i) / double(segments)));
    return points;
}

Cable cablePath(EditorPoint from, EditorPoint to) {
    // From (0,0) to (200,40) the candidates are 100, 10 and 60, so o is 100 and the controls are
    // (100,0) and (100,40). The floor of 60 makes a short or backward cable still leave its output
    // to the right and enter its input from the left.
    const double o = std::max({std::fabs(to.x - from.x) * 0.5, std::fabs(to.y - from.y) * 0.25, 60.0});
    return {from, {from.x + o, from.y}, {to.x - o, to.y}, to};
}

EditorPoint nearestPointOnCable(EditorPoint from, EditorPoint to, EditorPoint p) {
    const Cable cable = cablePath(from, to);
    // Also the answer when no distance compares as smaller, as with coordinates that are not
    // numbers.
    EditorPoint best = cable.p0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0; i <= 40; ++i) {
        const EditorPoint b = cable.at(double(i) / 40);
        const double d = distance(b, p);
        if (d < bestDistance) {
            bestDistance = d;
            best = b;
        }
    }
    return best;
}

std::optional<Cable> cableOf(const ConnectionModel& c, const std::unordered_map<PinKey, EditorPoint>& pins) {
    const auto from = pins.find(PinKey{c.startNodeId, c.outputSlot, true});
    const auto to = pins.find(PinKey{c.endNodeId, c.inputSlot, false});
    // Happens when a node is not in the list or a slot is outside its pins; the hit tests then
    // skip the connection.
    if (from == pins.end() || to == pins.end()) return std::nullopt;
    return cablePath(from->second, to->second);
}

// ---------------------------------------------------------------------------------------------
// Grid

GridLayout gridLayout(EditorPoint offset, double scale, double width, double height) {
    GridLayout grid;
    const double c = 40 * scale;
    // Written as a negation so that a NaN cell also ends here, with cell left at 0.
    if (!(c > 4)) return grid;
    grid.cell = c;
    // Truncated toward zero; a zero or negative size still leaves the two edge columns.
    grid.columns = int(std::trunc(std::max(0.0, width) / c)) + 2;
    grid.rows = int(std::trunc(std::max(0.0, height) / c)) + 2;
    // fmod keeps the sign of the offset, so the first dot may lie up to one cell outside the area:
    // -50 with a cell of 40 gives -10. That is why two columns are added: at width 800 there are
    // 22, and with a first dot at -39 the last one stands at 801, past the edge.
    grid.x0 = std::fmod(offset.x, c);
    grid.y0 = std::fmod(offset.y, c);
    if (!std::isfinite(grid.x0) || !std::isfinite(grid.y0)) grid.x0 = grid.y0 = 0;
    return grid;
}

// ---------------------------------------------------------------------------------------------
// Hit tests

std::optional<std::string> nodeAtPoint(const Scene& scene, EditorPoint p) {
    for (auto it = scene.nodes.rbegin(); it != scene.nodes.rend(); ++it)
        if (nodeRect(*it, scene.offset, scene.scale).contains(p)) return it->id;
    return std::nullopt;
}

std::optional<PinKey> pinAtPoint(const Scene& scene, EditorPoint p) {
    std::optional<PinKey> best;
    // Starting at the radius lets one comparison test both reach and nearness. The radius is in
    // screen points and does not shrink with the zoom, so several pins can be in reach at a small
    // scale.
    double bestDistance = PinHitRadius;
    for (const auto& [key, at] : scene.pins) {
        const double d = distance(at, p);
        if (d < bestDistance) {
            bestDistance = d;
            best = key;
        }
    }
    return best;
}

bool isInNodeFooter(const Scene& scene, EditorPoint p) {
    // Every card is tried, whichever lies on top. The band scales with the card: at scale 0.5 it
    // is the lowest 14 points of 73.
    for (const auto& node : scene.nodes) {
        const Box r = nodeRect(node, scene.offset, scene.scale);
        if (r.contains(p) && p.y > r.maxY() - FooterBand * scene.scale) return true;
    }
    return false;
}

std::optional<std::string> connectionAtPoint(const Scene& scene, EditorPoint p) {
    const double half = CableHitBand / 2;
    for (const auto& c : scene.connections) {
        const auto cable = cableOf(c, scene.pins);
        if (!cable) continue;
        // Fine enough that the chords stay well under a point from the curve.
        const double hull = distance(cable->p0, cable->p1) + distance(cable->p1, cable->p2) + distance(cable->p2, cable->p3);
        // Must come before the conversion to int below, which is undefined for infinity or NaN.
        if (!std::isfinite(hull)) continue;
        // The control polygon is never shorter than the curve, so between the limits a chord
        // averages at most 4 points. The cable from (0,0) to (200,40) has a polygon of 240 and
        // gets 60 chords; the limits cover tiny cables and bound the work for very long ones.
        const int segments = std::clamp(int(hull / 4), 16, 256);
        const auto points = cable->samples(segments);
        for (size_t i = 0; i + 1 < points.size(); ++i)
            if (segmentDistance(p, points[i], points[i + 1]) <= half) return c.id;
    }
    return std::nullopt;
}

// Touching any part of a card is enough; it need not lie wholly inside. The ids come out sorted,
// not in node order.
std::set<std::string> nodesInMarquee(const Scene& scene, const Box& rect) {
    std::set<std::string> ids;
    for (const auto& node : scene.nodes)
        if (nodeRect(node, scene.offset, scene.scale).intersects(rect)) ids.insert(node.id);
    return ids;
}

std::vector<std::string> connectionsCrossingCut(const Scene& scene, EditorPoint a, EditorPoint b) {
    std::vector<std::string> crossed;
    const EditorPoint cut = b - a;
    for (const auto& c : scene.connections) {
        const auto cable = cableOf(c, scene.pins);
        if (!cable) continue;
        const auto points = cable->samples(20);
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            const EditorPoint q = points[i], seg = points[i + 1] - q;
            // Solves a + u·cut = q + v·seg by cross products, d being the one of the two
            // directions. It is near zero when they are parallel or the cut has no length, and
            // such a chord is passed over. A cut from (5,-5) to (5,5) against a chord from (0,0)
            // to (20,0) gives d = -200, u = 0.5 and v = 0.25, so they meet at (5,0).
            const double d = cut.x * seg.y - cut.y * seg.x;
            if (std::fabs(d) <= 1e-10) continue;
            const double u = ((q.x - a.x) * seg.y - (q.y - a.y) * seg.x) / d;
            const double v = ((q.x - a.x) * cut.y - (q.y - a.y) * cut.x) / d;
            if (u >= 0 && u <= 1 && v >= 0 && v <= 1) {
                crossed.push_back(c.id);
                // A curve may meet the cut several times; stopping at the first keeps its id from
                // being listed twice.
                break;
            }
        }
    }
    return crossed;
}

std::optional<ConnectionModel> connectionAtPin(const std::vector<ConnectionModel>& connections,
                                               const std::string& nodeId, int64_t slot, bool isOutput) {
    // The side has to be checked as well as the slot, since inputs and outputs both have a slot 0.
    // Where several connections share the pin, the first in the list is returned.
    for (const auto& c : connections) {
        if (isOutput ? (c.startNodeId == nodeId && c.outputSlot == slot) : (c.endNodeId == nodeId && c.inputSlot == slot))
            return c;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Drops

DropHover dropHoverAt(const Scene& scene, EditorPoint p, const std::string& payload) {
    DropHover hover;
    hover.nodeId = nodeAtPoint(scene, p);
    // rfind with position 0 tests for a prefix. A card under the pointer wins over a cable, and
    // any other payload, such as "strand:", can only report a card.
    if (hover.nodeId || payload.rfind("shader:", 0) != 0) return hover;
    hover.cableId = connectionAtPoint(scene, p);
    if (!hover.cableId) return hover;
    for (const auto& c : scene.connections)
        if (c.id == *hover.cableId) {
            // The curve's ends are the pin points, so passing them rebuilds the very same cable.
            // The result is one of its samples, and so can lie slightly along the cable from the
            // true nearest point.
            if (const auto cable = cableOf(c, scene.pins)) hover.insertionPoint = nearestPointOnCable(cable->p0, cable->p3, p);
            break;
        }
    return hover;
}

// ---------------------------------------------------------------------------------------------
// Pan and zoom

double wheelScale(double scale, double deltaY, bool precise) {
    const double factor = precise ? 0.006 : 0.02;
    // From scale 1, a delta of 5 gives 1.1 for a wheel and 1.03 for a precise device. A large
    // negative delta can make this negative; the lower limit below catches that.
    const double next = (deltaY * factor + 1) * scale;
    if (!std::isfinite(next)) return scale;
    return std::max(MinScale, std::min(MaxScale, next));
}

EditorPoint zoomedOffset(EditorPoint p, EditorPoint offset, double oldScale, double newScale) {
    if (!(oldScale > 0)) return offset;
    // Finds the canvas point under p at the old scale and puts it back under p at the new one.
    // With p 100, offset 20 and scale 1 to 2, that point is 80 and the offset becomes -60, since
    // -60 + 2 · 80 = 100. newScale should be the limited scale actually applied, or the canvas
    // would drift at the zoom limits.
    return {p.x - (p.x - offset.x) / oldScale * newScale, p.y - (p.y - offset.y) / oldScale * newScale};
}

// Sorting the corners keeps width and height from going negative for a drag in any direction, as
// Box's tests need: from (50,40) to (10,60) gives x 10, y 40, width 40, height 20.
Box marqueeRect(EditorPoint origin, EditorPoint p) {
    return {std::min(origin.x, p.x), std::min(origin.y, p.y), std::fabs(p.x - origin.x), std::fabs(p.y - origin.y)};
}

// ---------------------------------------------------------------------------------------------
// Hint and download overlay

std::string downloadPercentText(float progress) {
    float percent = progress * 100.f;
    // Tested before the clamp, which lets NaN through to an int conversion that is undefined for
    // it. Truncation holds back "100%" until the end: 0.996 shows 99%.
    if (std::isnan(percent)) percent = 0;
    percent = std::clamp(percent, 0.f, 100.f);
    return std::to_string(int(std::trunc(percent))) + "%";
}

double downloadArcFraction(float progress) {
    if (std::isnan(progress)) return 0;
    return std::clamp(double(progress), 0.0, 1.0);
}

}  // namespace canvas
