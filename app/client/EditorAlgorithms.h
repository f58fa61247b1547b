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

// ---- Zoom to fit

struct CanvasView {
    double scale = 1;
    CanvasPoint offset;
};
CanvasView zoomToFit(const std::vector<NodeModel>& nodes, double viewWidth, double viewHeight);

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
