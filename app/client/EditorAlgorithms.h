#pragma once
// The editor's pure rules, apart from any engine: the stage's strips and output, where a dragged
// cable may end and what it snaps to, zoom to fit, and the reading of drag-and-drop payloads.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/client/EditorModels.h"

namespace editor {

// ---- Stage strips

// One strip per node, ordered by chain and depth (the walk from every node no cable enters, each
// depth the longest path from a start node, never beyond the node count so a cycle ends), then
// by the remembered order when there is one. Parameters of kind hidden are left out.
std::vector<ChainStrip> buildChainStrips(
    const std::vector<NodeModel>& nodes, const std::vector<ConnectionModel>& connections,
    const std::optional<std::vector<std::string>>& rememberedOrder,
    const std::unordered_map<std::string, std::vector<ParameterInfo>>& parameters);

// The stage output: the solo, else the pinned node, while it exists; else the deepest terminal
// strip (the first of equal depth); else the last strip; none without strips.
std::optional<std::string> effectiveOutput(const std::optional<std::string>& soloed,
                                           const std::optional<std::string>& pinned,
                                           const std::vector<NodeModel>& nodes, const std::vector<ChainStrip>& strips);

// Moves the elements at the positions before the destination, keeping their order (destination
// equal to the size: to the end). Positions out of range are skipped.
template <class T>
void moveElements(std::vector<T>& list, const std::vector<size_t>& from, size_t destination) {
    std::vector<bool> moving(list.size(), false);
    for (size_t p : from)
        if (p < list.size()) moving[p] = true;
    std::vector<T> moved, before, after;
    for (size_t i = 0; i < list.size(); ++i) {
        if (moving[i])
            moved.push_back(std::move(list[i]));
        else if (i < destination)
            before.push_back(std::move(list[i]));
        else
            after.push_back(std::move(list[i]));
    }
    list.clear();
    for (auto* part : {&before, &moved, &after})
        for (auto& element : *part) list.push_back(std::move(element));
}

// ---- Cable dragging

// The pins a cable dragged from the pin may end on: never the from node's own; from an output
// every pin of another node, from an input only outputs.
std::unordered_set<PinKey> validDragTargets(const DragConnectionState& drag,
                                            const std::unordered_map<PinKey, CanvasPoint>& pins);
// The valid pin nearest to the point, strictly within the radius.
std::optional<PinKey> snapPin(const std::unordered_set<PinKey>& valid,
                              const std::unordered_map<PinKey, CanvasPoint>& pins, CanvasPoint point, double radius);

// ---- Cards on the canvas

// A node's card at scale 1 is drawn centred on the node's position; its pin strips stand out a
// little beyond its sides (CardReach from the centre).
constexpr double CardWidth = 260, CardHeight = 146, CardReach = 135;
// What a card covers in canvas units, pins included.
struct CanvasBox {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool contains(const CanvasBox& inner) const {
        return inner.minX >= minX && inner.minY >= minY && inner.maxX <= maxX && inner.maxY <= maxY;
    }
    bool overlaps(const CanvasBox& other) const {
        return minX < other.maxX && other.minX < maxX && minY < other.maxY && other.minY < maxY;
    }
};
CanvasBox cardBox(CanvasPoint position);

// ---- Zoom to fit

struct CanvasView {
    double scale = 1;
    CanvasPoint offset;
};
// Scale and offset that show every card (60 canvas units of margin on each side) in the middle of
// a view of that size, the scale within 0.2 to 1.5.
CanvasView zoomToFit(const std::vector<NodeModel>& nodes, double viewWidth, double viewHeight);

// ---- Placing a new node

// Where a new card goes for a wanted position: the wanted position moved inside the visible part
// of the canvas (canvas units) when that can hold a card, else the nearest free place (no card
// within a gap of it, none of `planned` either) on a grid of card-sized steps around it. A free
// place inside the visible part comes first; when there is none, the nearest free place.
CanvasPoint freeCardPosition(const std::vector<NodeModel>& nodes, const std::vector<CanvasPoint>& planned,
                             CanvasPoint wanted, const std::optional<CanvasBox>& visible);
// A card counts as in view when it stands this many points inside the view's edges.
constexpr double ViewMargin = 24;
// The offset that brings the box into a view of that size (ViewMargin inside its edges), moving
// the canvas as little as it can; the same offset when it is already in view.
CanvasPoint offsetShowing(const CanvasBox& box, CanvasPoint offset, double scale, double viewWidth, double viewHeight);

// ---- Drag-and-drop payloads

struct DropPayload {
    std::string kind;
    std::string value;
};
// "kind:value", cut at the first ':'; none when either side is empty or there is no ':'.
std::optional<DropPayload> parseDropPayload(const std::string& text);
// A base-10 integer (optional sign, digits only) that fits in 32 bits; none otherwise.
std::optional<int32_t> parseTypeNumber(const std::string& text);

}  // namespace editor
