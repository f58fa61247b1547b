#pragma once
// The canvas's mouse: from one press to its release the left button runs exactly one gesture
// (dragging a cable out of a pin, moving one or several nodes, an Alt-drag that cuts cables, a
// rubber band that selects, or a click that selects a cable; a double click on a node opens its
// preview window); the right button pans and, released within 4 points of its press, asks for the
// context menu; the wheel zooms about the pointer. Lasting effects go through the editor model;
// what a gesture leaves to draw (the rubber band, the cut line, the dragged cable) is `overlay()`.
// Points are the canvas area's own (y down). Main thread.
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/canvas/CanvasGeometry.h"
#include "app/client/View.h"

namespace canvas {

// What the gestures leave to draw, empty while none runs.
struct OverlayState {
    std::optional<EditorPoint> cableFromPos, cableToPos;
    bool cableFromIsOutput = true;
    bool cableSnapped = false;
    bool cableIsBlendSnap = false;
    std::optional<Box> marqueeRect;
    std::set<std::string> marqueePreviewIds;
    std::optional<EditorPoint> cutLineStart, cutLineEnd;
};

// Ctrl stands for Command, Alt for Option.
struct Modifiers {
    bool command = false;
    bool option = false;
};

// The part of the model a frame reads for hit tests.
Scene sceneOf(const ViewContext& context);

class CanvasGestures {
public:
    CanvasGestures();

    // ---- Left button
    void mouseDown(ViewContext& context, EditorPoint p, Modifiers modifiers, int clickCount);
    void mouseDragged(ViewContext& context, EditorPoint p);
    void mouseUp(ViewContext& context, EditorPoint p);
    // From a press that starts a gesture to its release.
    bool isDragging() const { return isDragging_; }
    const OverlayState& overlay() const { return overlay_; }

    // ---- Right button and wheel
    void rightMouseDown(ViewContext& context, EditorPoint p);
    void rightMouseDragged(ViewContext& context, EditorPoint p);
    // The point to open the context menu at: a release within 4 points of its press.
    std::optional<EditorPoint> rightMouseUp(ViewContext& context, EditorPoint p);
    bool isPanning() const { return panStartPoint_.has_value(); }
    void scrollWheel(ViewContext& context, EditorPoint pointer, double deltaY, bool precise);

private:
    void endNodeDrag();
    // Posted work holds this weakly: once the gestures are gone, it does nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::optional<std::string> draggedNodeId_;
    std::optional<EditorPoint> dragStartMousePoint_;
    std::optional<EditorPoint> dragStartNodePosition_;
    bool isDragging_ = false;
    bool isMultiDrag_ = false;
    bool isDraggingPin_ = false;
    bool isCutting_ = false;
    std::optional<EditorPoint> cutStart_;
    bool isMarqueeSelecting_ = false;
    std::optional<EditorPoint> marqueeOrigin_;
    std::set<std::string> marqueeBaseSelection_;
    OverlayState overlay_;

    std::optional<EditorPoint> panStartPoint_;
    std::optional<EditorPoint> panStartOffset_;
};

}  // namespace canvas
