/*
 * Works out chain strips, stage output, cable targets and card places from the values passed in,
 * keeping nothing between calls but one grid table built on first use. The strips built from the
 * cables carry the isTerminal and depth that effectiveOutput compares, and the pins that
 * validDragTargets lets through are the ones snapPin searches. Card geometry rests on cardBox, so
 * fitting the view and finding a free place measure the same rectangle. Canvas points become
 * screen points as canvas * scale + offset, in zoomToFit and offsetShowing alike.
 */
#include "app/client/EditorAlgorithms.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <limits>

namespace editor {

std::vector<ChainStrip> buildChainStrips(
    const std::vector<NodeModel>& nodes, const std::vector<ConnectionModel>& connections,
    const std::optional<std::vector<std::string>>& rememberedOrder,
    const std::unordered_map<std::string, std::vector<ParameterInfo>>& parameters) {
    // 1. Downstream lists and in-degrees; every cable counts.
    std::unordered_map<std::string, std::vector<std::string>> downstream;
    std::unordered_map<std::string, int64_t> inDegree;
    for (const auto& node : nodes) {
        // Indexing alone makes the entry, so a node without cables still counts towards depthBound
        // and has an empty downstream list.
        downstream[node.id];
        inDegree[node.id];
    }
    for (const auto& cable : connections) {
        downstream[cable.startNodeId].push_back(cable.endNodeId);
        ++inDegree[cable.endNodeId];
    }

    // 2-3. Walk from every start node. No path is longer than the ids known less one, so a depth
    // never reaches their number: a cycle cannot raise depths without end.
    const int64_t depthBound = static_cast<int64_t>(std::max(downstream.size(), inDegree.size()));
    std::unordered_map<std::string, int64_t> depth, chain;
    int64_t counter = 0;
    for (const auto& node : nodes) {
        // Only nodes that no cable enters start a walk. No walk can reach such a node, so it has a
        // depth already only when its id stands twice in the list.
        if (inDegree[node.id] != 0 || depth.count(node.id)) continue;
        depth[node.id] = 0;
        chain[node.id] = counter;
        std::deque<std::string> queue{node.id};
        while (!queue.empty()) {
            const std::string id = std::move(queue.front());
            queue.pop_front();
            const auto& next = downstream[id];
            if (next.empty()) continue;
            // The depth is read when the id leaves the queue, not when it was queued, so an id
            // deepened while it waited passes the greater depth on.
            const int64_t d = depth.count(id) ? depth[id] : 0;
            const int64_t c = chain.count(id) ? chain[id] : counter;
            const int64_t n = d + 1;
            // With S->A->B->A the bound is 3: S gets 0, A 1, B 2, and the step back to A would be
            // 3, so it is dropped and the loop ends.
            if (n >= depthBound) continue;
            for (const auto& to : next) {
                auto known = depth.find(to);
                // Only a strictly longer path changes a node and queues it again. With A->B, A->C
                // and B->C, C first gets 1 from A, then 2 from B. The chain goes with the depth,
                // so a node fed from two start nodes belongs to the longer path, and to the
                // earlier start when both are equal.
                if (known != depth.end() && known->second >= n) continue;
                depth[to] = n;
                chain[to] = c;
                queue.push_back(to);
            }
        }
        ++counter;
    }

    // 4. One strip per node.
    std::vector<ChainStrip> strips;
    strips.reserve(nodes.size());
    for (const auto& node : nodes) {
        ChainStrip strip;
        strip.node = node;
        if (auto p = parameters.find(node.id); p != parameters.end())
            for (const auto& parameter : p->second) {
                if (parameter.parameterType == ParameterInfo::ParameterType::hidden) continue;
                strip.allParams.push_back(parameter);
                if (parameter.isFavorited) strip.favoriteParams.push_back(parameter);
            }
        strip.isTerminal = downstream[node.id].empty();
        // Nodes that no walk reached, such as two that feed only each other, get chain 0 and depth
        // 0 and so sort among the heads of the first chain.
        strip.chainIndex = chain.count(node.id) ? chain[node.id] : 0;
        strip.depth = depth.count(node.id) ? depth[node.id] : 0;
        strips.push_back(std::move(strip));
    }

    // 5. By chain, then depth; stable.
    std::stable_sort(strips.begin(), strips.end(), [](const ChainStrip& a, const ChainStrip& b) {
        return a.chainIndex != b.chainIndex ? a.chainIndex < b.chainIndex : a.depth < b.depth;
    });

    // 6. The remembered order first.
    if (!rememberedOrder) return strips;
    std::unordered_map<std::string, size_t> byId;
    // emplace keeps the first index of a repeated id; a later strip with the same id stays untaken
    // and comes out with the rest below.
    for (size_t i = 0; i < strips.size(); ++i) byId.emplace(strips[i].id(), i);
    std::vector<bool> taken(strips.size(), false);
    std::vector<ChainStrip> ordered;
    ordered.reserve(strips.size());
    for (const auto& id : *rememberedOrder) {
        auto it = byId.find(id);
        // Remembered ids whose node is gone, or that were already placed, are passed over.
        if (it == byId.end() || taken[it->second]) continue;
        taken[it->second] = true;
        ordered.push_back(strips[it->second]);
    }
    // Strips the remembered order doesn't name follow in chain order: A B C D with C, X, A
    // remembered gives C A B D.
    for (size_t i = 0; i < strips.size(); ++i)
        if (!taken[i]) ordered.push_back(std::move(strips[i]));
    return ordered;
}

std::optional<std::string> effectiveOutput(const std::optional<std::string>& soloed,
                                           const std::optional<std::string>& pinned,
                                           const std::vector<NodeModel>& nodes, const std::vector<ChainStrip>& strips) {
    auto exists = [&](const std::optional<std::string>& id) {
        return id && std::any_of(nodes.begin(), nodes.end(), [&](const NodeModel& n) { return n.id == *id; });
    };
    // An id whose node was deleted counts as not set, so a stale solo falls through to the pin and
    // a stale pin to the strips.
    if (exists(soloed)) return soloed;
    if (exists(pinned)) return pinned;
    const ChainStrip* deepest = nullptr;
    for (const auto& strip : strips)
        if (strip.isTerminal && (!deepest || strip.depth > deepest->depth)) deepest = &strip;
    if (deepest) return deepest->id();
    // Reached when every strip has a cable leaving it, as when all the nodes form a loop.
    if (!strips.empty()) return strips.back().id();
    return std::nullopt;
}

std::unordered_set<PinKey> validDragTargets(const DragConnectionState& drag,
                                            const std::unordered_map<PinKey, CanvasPoint>& pins) {
    std::unordered_set<PinKey> valid;
    for (const auto& [key, point] : pins) {
        if (key.nodeId == drag.fromNodeId) continue;
        if (drag.fromIsOutput || key.isOutput) valid.insert(key);
    }
    return valid;
}

namespace {
double distance(CanvasPoint a, CanvasPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }
}  // namespace

std::optional<PinKey> snapPin(const std::unordered_set<PinKey>& valid,
                              const std::unordered_map<PinKey, CanvasPoint>& pins, CanvasPoint point, double radius) {
    std::optional<PinKey> best;
    // Starting from the radius lets one strict comparison both refuse pins at or beyond it and
    // find the nearest. Between equally near pins, the set's unspecified order decides.
    double bestDistance = radius;
    for (const auto& key : valid) {
        auto at = pins.find(key);
        if (at == pins.end()) continue;
        const double d = distance(at->second, point);
        if (d < bestDistance) {
            bestDistance = d;
            best = key;
        }
    }
    return best;
}

// A card at (0, 0) covers x from -135 to 135 and y from -73 to 73.
CanvasBox cardBox(CanvasPoint p) {
    return {p.x - CardReach, p.y - CardHeight / 2, p.x + CardReach, p.y + CardHeight / 2};
}

CanvasView zoomToFit(const std::vector<NodeModel>& nodes, double viewWidth, double viewHeight) {
    // Without cards the bounds below would stay infinite.
    if (nodes.empty()) return {};
    constexpr double Margin = 120, MaxScale = 1.5, MinScale = 0.2;
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (const auto& node : nodes) {
        const CanvasBox card = cardBox(node.position);
        minX = std::min(minX, card.minX);
        minY = std::min(minY, card.minY);
        maxX = std::max(maxX, card.maxX);
        maxY = std::max(maxY, card.maxY);
    }
    // Margin is the total for both sides. One card (270 by 146) in a view of 780 by 532 gives
    // min(780 / 390, 532 / 266) = 2, which is then cut to 1.5.
    double scale = std::min(viewWidth / (maxX - minX + Margin), viewHeight / (maxY - minY + Margin));
    // Written as a negation because NaN fails every comparison: it enters here too and becomes
    // MinScale, where a plain scale > MaxScale would let it through to the offset.
    if (!(scale <= MaxScale)) scale = std::isnan(scale) ? MinScale : MaxScale;
    // In a very small view the lower limit wins, and the cards may then reach beyond its edges.
    scale = std::max(scale, MinScale);
    const CanvasPoint centre{(minX + maxX) / 2, (minY + maxY) / 2};
    return {scale, {viewWidth / 2 - centre.x * scale, viewHeight / 2 - centre.y * scale}};
}

namespace {
// Cards keep this much canvas between them; places are tried on a grid of card-sized steps.
constexpr double CardGap = 24;
// 294 across and 170 down: neighbouring grid places are exactly CardGap apart, which counts as
// free.
constexpr double StepX = 2 * CardReach + CardGap, StepY = CardHeight + CardGap;
constexpr int GridReach = 6;

// The position moved (as little as it can) so that its card lies inside the box, when the box can
// hold a card.
CanvasPoint inside(CanvasPoint p, const CanvasBox& box) {
    const CanvasBox card = cardBox(p);
    // The box is at least as wide as the card here, so at most one of the two shifts applies; in a
    // narrower box the position stays as it is on this axis.
    if (box.maxX - box.minX >= card.maxX - card.minX) {
        if (card.minX < box.minX) p.x += box.minX - card.minX;
        if (card.maxX > box.maxX) p.x -= card.maxX - box.maxX;
    }
    if (box.maxY - box.minY >= card.maxY - card.minY) {
        if (card.minY < box.minY) p.y += box.minY - card.minY;
        if (card.maxY > box.maxY) p.y -= card.maxY - box.maxY;
    }
    return p;
}

// The grid's steps around a place, nearest first (below before above, right before left).
const std::vector<std::pair<int, int>>& gridSteps() {
    static const std::vector<std::pair<int, int>> steps = [] {
        std::vector<std::pair<int, int>> all;
        for (int j = 0; j <= GridReach; ++j)
            for (int sj : {1, -1})
                for (int i = 0; i <= GridReach; ++i)
                    for (int si : {1, -1}) {
                        // Zero has no negative twin; without this, places on the axes would be
                        // listed twice.
                        if ((i == 0 && si < 0) || (j == 0 && sj < 0)) continue;
                        all.emplace_back(si * i, sj * j);
                    }
        // Sorted by canvas distance, not by number of steps: one down is 170, one across 294, one
        // diagonal about 339.6, two down 340. The first entry is (0, 0), the starting place
        // itself.
        std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
            return std::hypot(a.first * StepX, a.second * StepY) < std::hypot(b.first * StepX, b.second * StepY);
        });
        return all;
    }();
    return steps;
}
}  // namespace

CanvasPoint freeCardPosition(const std::vector<NodeModel>& nodes, const std::vector<CanvasPoint>& planned,
                             CanvasPoint wanted, const std::optional<CanvasBox>& visible) {
    const auto free = [&](CanvasPoint p) {
        CanvasBox around = cardBox(p);
        // Only the new card's box grows by the gap, so the gap is counted once; overlaps is
        // strict, so a card exactly CardGap away doesn't block.
        around = {around.minX - CardGap, around.minY - CardGap, around.maxX + CardGap, around.maxY + CardGap};
        for (const auto& node : nodes)
            if (around.overlaps(cardBox(node.position))) return false;
        for (const auto& other : planned)
            if (around.overlaps(cardBox(other))) return false;
        return true;
    };
    const CanvasPoint start = visible ? inside(wanted, *visible) : wanted;
    std::optional<CanvasPoint> firstFree;
    for (const auto& [i, j] : gridSteps()) {
        const CanvasPoint p{start.x + i * StepX, start.y + j * StepY};
        if (!free(p)) continue;
        if (!visible || visible->contains(cardBox(p))) return p;
        // The steps come nearest first, so the first free place outside the visible part is the
        // nearest one; it is used only if no later step finds a free place in view.
        if (!firstFree) firstFree = p;
    }
    // With every grid place taken, the new card goes on the starting place and overlaps another.
    return firstFree.value_or(start);
}

CanvasPoint offsetShowing(const CanvasBox& box, CanvasPoint offset, double scale, double viewWidth, double viewHeight) {
    constexpr double Margin = ViewMargin;
    // Along one axis: the shift that brings [lo, hi] (screen) into [Margin, size - Margin]; a box
    // bigger than the view shows its start.
    const auto shift = [](double lo, double hi, double size) {
        if (hi - lo > size - 2 * Margin) return Margin - lo;
        if (lo < Margin) return Margin - lo;
        // In a view 800 wide, a box from 790 to 1060 shifts by 800 - 24 - 1060 = -284 and ends at
        // 776.
        if (hi > size - Margin) return size - Margin - hi;
        return 0.0;
    };
    return {offset.x + shift(offset.x + box.minX * scale, offset.x + box.maxX * scale, viewWidth),
            offset.y + shift(offset.y + box.minY * scale, offset.y + box.maxY * scale, viewHeight)};
}

std::optional<DropPayload> parseDropPayload(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return std::nullopt;
    // Later colons stay in the value: "a:b:c" gives "a" and "b:c".
    return DropPayload{text.substr(0, colon), text.substr(colon + 1)};
}

std::optional<int32_t> parseTypeNumber(const std::string& text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int64_t magnitude = 0;
    for (char c : digits) {
        magnitude = magnitude * 10 + (c - '0');
        // Checked after each digit, so however long the text is, the 64-bit magnitude can't
        // overflow. One more than the 32-bit maximum passes for now, because -2147483648 is valid;
        // the same magnitude without a minus is refused below.
        if (magnitude > int64_t(std::numeric_limits<int32_t>::max()) + 1) return std::nullopt;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(value);
}

}  // namespace editor
