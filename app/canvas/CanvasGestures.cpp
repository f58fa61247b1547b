/*
 * Turns mouse events on the canvas into changes of the editor model and into overlay state to
 * draw. A left press is hit-tested in a fixed order (pin, node, Alt cut, cable, rubber band), and
 * the first match sets the flags that the later drag and release branch on, so those two mean
 * nothing without the press. Cables and node moves go through the graph and canvas objects; the
 * cut line and rubber band live in the overlay until release. Right-button panning keeps its own
 * two points, apart from the left button's state, and the wheel keeps none.
 */
#include "app/canvas/CanvasGestures.h"

#include "app/client/EditorCanvas.h"
#include "app/client/EditorGraph.h"
#include "app/client/EditorStage.h"
#include "platform/ui/MainQueue.h"

namespace canvas {

// Gathers the current nodes, cables, pin positions, offset and scale into the one argument the hit
// tests take, so that each test in a handler is given the same set.
Scene sceneOf(const ViewContext& context) {
    return Scene{*context.graph.nodes, *context.graph.connections, *context.canvas.pinPositions,
                 *context.canvas.canvasOffset, *context.canvas.canvasScale};
}

CanvasGestures::CanvasGestures() = default;

// ---------------------------------------------------------------------------------------------
// Left button

void CanvasGestures::mouseDown(ViewContext& context, EditorPoint p, Modifiers modifiers, int clickCount) {
    EditorGraph& graph = context.graph;
    EditorCanvas& canvas = context.canvas;
    const Scene scene = sceneOf(context);

    // A double click opens the node's preview window, on the next turn of the main queue.
    if (clickCount == 2) {
        // The id is copied into the closure because `node` is gone by the time the queue runs it;
        // `alive` is tested there, not here.
        if (const auto node = nodeAtPoint(scene, p)) {
            std::weak_ptr<bool> alive = alive_;
            EditorStage* stage = &context.stage;
            ui::MainQueue::shared().post([alive, stage, id = *node] {
                if (alive.lock()) stage->openPreviewWindow(id);
            });
        }
        // Returns even when no node was hit, so the second press of a double click never begins a
        // drag, a cut or a rubber band.
        return;
    }

    // A pin starts a cable.
    if (const auto pin = pinAtPoint(scene, p)) {
        // `at` throws for an absent key, so this relies on pinAtPoint answering only with keys of
        // `scene.pins`.
        const EditorPoint from = scene.pins.at(*pin);
        isDragging_ = isDraggingPin_ = true;
        dragStartMousePoint_ = p;
        // Records which pin the cable left and of which kind; mouseUp reads the source from here,
        // since no member of this class keeps it.
        canvas.dragConnection.set(DragConnectionState{pin->nodeId, pin->slotIndex, pin->isOutput, from, p});
        canvas.updateDragConnection(p);
        overlay_.cableFromPos = from;
        overlay_.cableToPos = p;
        overlay_.cableFromIsOutput = pin->isOutput;
        overlay_.cableSnapped = overlay_.cableIsBlendSnap = false;
        return;
    }

    // A node is selected and dragged, with the selection when it is part of one.
    if (const auto node = nodeAtPoint(scene, p)) {
        draggedNodeId_ = *node;
        dragStartMousePoint_ = p;
        isDragging_ = true;
        // Ctrl may take the pressed node out of the selection, yet it stays the dragged node. A
        // plain press on a node already selected leaves the selection alone, or a group could not
        // be dragged.
        if (modifiers.command)
            graph.toggleNodeSelection(*node);
        else if (!graph.selectedNodeIds->count(*node))
            graph.selectNode(*node);
        graph.selectedConnectionId.set(std::nullopt);
        // Read after the selection changed, hence the second test: with A, B and C selected, a
        // Ctrl press that drops C leaves two selected, but C is not among them and moves alone.
        if (graph.selectedNodeIds->size() > 1 && graph.selectedNodeIds->count(*node)) {
            isMultiDrag_ = true;
            canvas.beginSelectionMove();
        } else {
            isMultiDrag_ = false;
            // If the node is not found the start position stays empty, and both mouseDragged and
            // mouseUp then skip the move.
            if (const NodeModel* model = graph.findNode(*node)) dragStartNodePosition_ = model->position;
        }
        return;
    }

    // Alt on the empty canvas cuts (before a cable is clicked).
    if (modifiers.option) {
        isDragging_ = isCutting_ = true;
        cutStart_ = dragStartMousePoint_ = p;
        overlay_.cutLineStart = overlay_.cutLineEnd = p;
        return;
    }

    if (const auto cable = connectionAtPoint(scene, p)) {
        // Sets no drag state: mouseDragged returns at its first test and the release only resets
        // members.
        graph.selectConnection(*cable);
        return;
    }

    // The rubber band: added to the selection with Ctrl, else from nothing.
    if (modifiers.command) {
        // Kept apart from the live selection because every drag event rebuilds the selection from
        // this base.
        marqueeBaseSelection_ = *graph.selectedNodeIds;
    } else {
        graph.clearSelection();
        marqueeBaseSelection_.clear();
    }
    isDragging_ = isMarqueeSelecting_ = true;
    marqueeOrigin_ = dragStartMousePoint_ = p;
}

void CanvasGestures::mouseDragged(ViewContext& context, EditorPoint p) {
    // Empty after a double click or a click on a cable, which begin no gesture.
    if (!dragStartMousePoint_) return;
    EditorCanvas& canvas = context.canvas;
    if (isCutting_) {
        overlay_.cutLineEnd = p;
        return;
    }
    if (isMarqueeSelecting_ && marqueeOrigin_) {
        const Box rect = marqueeRect(*marqueeOrigin_, p);
        overlay_.marqueeRect = rect;
        overlay_.marqueePreviewIds = nodesInMarquee(sceneOf(context), rect);
        // Starting again from the base lets nodes drop out as the band shrinks: with base {A},
        // covering B gives {A, B}, and leaving B gives {A} again.
        std::set<std::string> selection = marqueeBaseSelection_;
        selection.insert(overlay_.marqueePreviewIds.begin(), overlay_.marqueePreviewIds.end());
        // Only here: neither the engine nor the inspector hears of it before the release.
        context.graph.selectedNodeIds.set(std::move(selection));
        return;
    }
    if (isDraggingPin_) {
        // The lambda dereferences the optional, so an empty one must be ruled out first.
        if (canvas.dragConnection.get()) canvas.dragConnection.modify([&](auto& drag) { drag->currentPosition = p; });
        canvas.updateDragConnection(p);
        // Read after updateDragConnection, so that the snap belongs to this pointer position and
        // not to the previous one.
        const auto& snap = *canvas.dragSnapPinKey;
        // Using end() for "no snap" lets one comparison below also cover a snapped pin that has no
        // known position.
        const auto snapped = snap ? canvas.pinPositions->find(*snap) : canvas.pinPositions->end();
        if (snapped != canvas.pinPositions->end()) {
            overlay_.cableToPos = snapped->second;
            overlay_.cableSnapped = true;
            // Output on output is the blend case; an input dropped on an input may snap but is not
            // marked as one.
            overlay_.cableIsBlendSnap = overlay_.cableFromIsOutput && snap->isOutput;
        } else {
            overlay_.cableToPos = p;
            overlay_.cableSnapped = overlay_.cableIsBlendSnap = false;
        }
        return;
    }
    const double scale = *canvas.canvasScale;
    // Pointer distance is in screen points and node positions are in canvas units, hence the
    // division: at scale 2, 30 points to the right is 15 units. It is the whole distance since the
    // press, so it is added to the start position, never to the current one.
    const EditorPoint delta{(p.x - dragStartMousePoint_->x) / scale, (p.y - dragStartMousePoint_->y) / scale};
    if (isMultiDrag_)
        canvas.dragSelection(delta.x, delta.y);
    else if (draggedNodeId_ && dragStartNodePosition_)
        canvas.moveNodeLocally(*draggedNodeId_, dragStartNodePosition_->x + delta.x, dragStartNodePosition_->y + delta.y);
}

// Tests the gesture flags in the same order as mouseDragged. Each special gesture resets its own
// state and returns; what remains is a node move or a plain click.
void CanvasGestures::mouseUp(ViewContext& context, EditorPoint p) {
    EditorGraph& graph = context.graph;
    EditorCanvas& canvas = context.canvas;
    if (isCutting_ && cutStart_) {
        // Uses the release point itself, not the last drawn end of the cut line, so a release
        // without a final drag event still cuts up to the pointer.
        for (const auto& id : connectionsCrossingCut(sceneOf(context), *cutStart_, p)) graph.removeConnection(id);
        isCutting_ = isDragging_ = false;
        cutStart_ = dragStartMousePoint_ = std::nullopt;
        overlay_.cutLineStart = overlay_.cutLineEnd = std::nullopt;
        return;
    }
    if (isMarqueeSelecting_) {
        // Dragging changed only the selected ids, so the inspector catches up here; with nothing
        // selected it is not refreshed.
        if (!graph.selectedNodeIds->empty()) graph.refreshInspector();
        isMarqueeSelecting_ = isDragging_ = false;
        marqueeOrigin_ = dragStartMousePoint_ = std::nullopt;
        marqueeBaseSelection_.clear();
        overlay_.marqueeRect = std::nullopt;
        overlay_.marqueePreviewIds.clear();
        return;
    }
    if (isDraggingPin_) {
        if (const auto& dragging = *canvas.dragConnection) {
            // Copied so that the source pin stays readable whatever the calls below do to
            // dragConnection.
            const DragConnectionState drag = *dragging;
            std::optional<PinKey> target = *canvas.dragSnapPinKey;
            // Without a snap, a pin near the release point is looked for; if that finds none too,
            // the cable is just discarded.
            if (!target) target = canvas.nearestPin(drag.fromNodeId, !drag.fromIsOutput, drag.fromIsOutput, p);
            if (target) {
                const PinKey from{drag.fromNodeId, drag.fromSlotIndex, drag.fromIsOutput};
                if (from.isOutput != target->isOutput) {
                    // A cable can be pulled from either end, so the ends are sorted first: from
                    // input 0 of B to output 1 of A gives makeConnection(A, B, 1, 0).
                    const PinKey& out = from.isOutput ? from : *target;
                    const PinKey& in = from.isOutput ? *target : from;
                    graph.makeConnection(out.nodeId, in.nodeId, out.slotIndex, in.slotIndex);
                } else if (from.isOutput) {
                    // Two inputs match neither branch and leave the graph unchanged.
                    graph.blendNodes(from.nodeId, target->nodeId);
                }
            }
        }
        // Runs whether or not a connection was made, so no half-drawn cable outlives the release.
        canvas.dragConnection.set(std::nullopt);
        canvas.clearDragTargets();
        isDraggingPin_ = isDragging_ = false;
        dragStartMousePoint_ = std::nullopt;
        overlay_.cableFromPos = overlay_.cableToPos = std::nullopt;
        overlay_.cableSnapped = overlay_.cableIsBlendSnap = false;
        return;
    }
    if (dragStartMousePoint_) {
        const double scale = *canvas.canvasScale;
        const EditorPoint delta{(p.x - dragStartMousePoint_->x) / scale, (p.y - dragStartMousePoint_->y) / scale};
        // Measured in undivided screen points, so the same hand movement counts as a drag at any
        // zoom.
        const bool moved = distance(*dragStartMousePoint_, p) > ClickSlop;
        // Closes what beginSelectionMove opened on the press: exactly one of commit or cancel
        // follows.
        if (isMultiDrag_) {
            if (moved)
                canvas.commitSelectionMove();
            else
                canvas.cancelSelectionMove();
        } else if (draggedNodeId_ && dragStartNodePosition_) {
            // A move too short to count is not sent to the engine: the card goes back as well.
            const EditorPoint start = *dragStartNodePosition_;
            if (moved)
                graph.moveNode(*draggedNodeId_, start.x + delta.x, start.y + delta.y);
            else
                canvas.moveNodeLocally(*draggedNodeId_, start.x, start.y);
        }
    }
    endNodeDrag();
}

// Resets only what a node drag uses; the cut, rubber band and cable branches of mouseUp clear
// their own members and return before this.
void CanvasGestures::endNodeDrag() {
    draggedNodeId_ = std::nullopt;
    dragStartMousePoint_ = dragStartNodePosition_ = std::nullopt;
    isDragging_ = isMultiDrag_ = false;
}

// ---------------------------------------------------------------------------------------------
// Right button and wheel

void CanvasGestures::rightMouseDown(ViewContext& context, EditorPoint p) {
    panStartPoint_ = p;
    panStartOffset_ = *context.canvas.canvasOffset;
}

// The offset is in screen points, so nothing is divided by the scale: from offset 10, a press at
// 100 and a pointer at 130 give 40.
void CanvasGestures::rightMouseDragged(ViewContext& context, EditorPoint p) {
    if (!panStartPoint_ || !panStartOffset_) return;
    // Always from the press, never summed per event; no threshold.
    context.canvas.canvasOffset.set(
        {panStartOffset_->x + (p.x - panStartPoint_->x), panStartOffset_->y + (p.y - panStartPoint_->y)});
}

std::optional<EditorPoint> CanvasGestures::rightMouseUp(ViewContext&, EditorPoint p) {
    if (!panStartPoint_) return std::nullopt;
    // Worked out before the next line clears the start point. A distance of exactly ClickSlop
    // already counts as a pan.
    const bool click = distance(p, *panStartPoint_) < ClickSlop;
    panStartPoint_ = panStartOffset_ = std::nullopt;
    if (!click) return std::nullopt;
    return p;
}

void CanvasGestures::scrollWheel(ViewContext& context, EditorPoint pointer, double deltaY, bool precise) {
    EditorCanvas& canvas = context.canvas;
    // The old scale has to be read before it is replaced: zoomedOffset needs both scales to hold
    // the place under the pointer still.
    const double old = *canvas.canvasScale;
    const double next = wheelScale(old, deltaY, precise);
    canvas.canvasOffset.set(zoomedOffset(pointer, *canvas.canvasOffset, old, next));
    canvas.canvasScale.set(next);
}

}  // namespace canvas
