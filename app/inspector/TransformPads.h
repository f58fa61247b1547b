#pragma once
// The crop and placement pads of a node with the transform block ("Min X" … "Mode"). The crop pad
// shows the node's input picture, darkens what lies outside the crop rectangle and lets the user
// drag the rectangle, its edges or its corners; the placement pad stands for the node's output
// frame and places the cropped picture in it: dragged anywhere it moves, dragged by a corner it
// scales about the opposite corner. Both pads keep their values as fractions of the pad, take the
// engine's values from reads made after their own last edit (never while a drag holds them, never
// sending a value taken back) and send every value a drag, a reset or a click changes.
//
// The math is plain functions (pad points, origin top-left, y downwards) that tests call.
#include <optional>
#include <string>

#include "app/client/Mirrors.h"
#include "app/inspector/InspectorKit.h"
#include "app/inspector/InspectorRules.h"
#include "platform/ui/Geometry.h"

namespace inspector {

// ---- The crop pad's math

// The four crop edges as fractions of the picture: left, right, top, bottom.
struct CropValues {
    float minX = 0, maxX = 1, minY = 0, maxY = 1;
    bool operator==(const CropValues&) const = default;
};
enum class CropDragMode { none, body, edgeLeft, edgeRight, edgeTop, edgeBottom, cornerTL, cornerTR, cornerBL, cornerBR };

inline constexpr float PadHandleSize = 10, PadHitSlop = 8, PadCornerRadius = 6;
// How near a press must be to a handle or an edge to take it: half a handle and the slop.
inline constexpr float PadGrabRadius = PadHandleSize / 2 + PadHitSlop;
inline constexpr float CropMinSize = 0.02f;

// The crop rectangle in the points of a pad W × H (a reversed pair gives no width or height,
// standing at the low value).
ui::Rect cropRect(const CropValues& v, float W, float H);
// What a press at s takes: a corner within the grab radius (top-left, top-right, bottom-left,
// bottom-right), then an edge (left, right, top, bottom) within it along the edge's length, else
// the whole rectangle, also from outside it.
CropDragMode cropHitTest(ui::Vec2 s, const ui::Rect& crop);
// The values a drag gives from those at its press and the pointer's travel (fractions of the pad):
// an edge stays 0.02 from its opposite one and within the pad; the body keeps its size and stops
// at the pad's edges.
CropValues cropDrag(CropDragMode mode, const CropValues& start, float dx, float dy);
// "X 0.10 – 0.90" (en dash).
std::string cropRangeText(const char* axis, float low, float high);

// ---- The placement pad's math

// The placed rectangle's top-left corner as fractions of the pad, and the cropped picture's scale.
struct PlaceValues {
    float x = 0, y = 0, scale = 1;
    bool operator==(const PlaceValues&) const = default;
};
enum class PlaceDragMode { none, body, cornerTL, cornerTR, cornerBL, cornerBR };

inline constexpr float PlaceMinScale = 0.05f, PlaceMaxScale = 5, PlaceMaxOffset = 2;

// The placed rectangle in the points of a pad W × H for a crop cw × ch (fractions).
ui::Rect placedRect(const PlaceValues& v, float cw, float ch, float W, float H);
// A corner within the grab radius (top-left first), else the body.
PlaceDragMode placeHitTest(ui::Vec2 s, const ui::Rect& placed);
// The body moves (offsets kept within ±2); a corner scales uniformly (0.05 to 5) about the
// opposite corner, following the axis the pointer asks more of.
PlaceValues placeDrag(PlaceDragMode mode, const PlaceValues& start, float cw, float ch, float dx, float dy);
// "X 0.25  Y -0.10" and "Scale 1.50".
std::string placeOffsetText(float x, float y);
std::string placeScaleText(float scale);

// ---- The panes

// The crop pad of one node: "Crop" with its reset, the pad over the input picture, the ranges.
class TransformCropPadView {
public:
    TransformCropPadView(std::string nodeId, const TransformPads& pads);
    // Takes the engine's values when it may, then draws across the room at the cursor.
    void draw(const TransformPads& pads, InspectorContext& c);
    // Sets the values, sending each one that changes.
    void set(const CropValues& next, const TransformPads& pads, InspectorContext& c);
    void reset(const TransformPads& pads, InspectorContext& c) { set(CropValues{}, pads, c); }

    const std::string& nodeId() const { return nodeId_; }
    CropValues values;
    CropDragMode dragMode = CropDragMode::none;

private:
    void follow(const TransformPads& pads, const EditorGraph& graph);
    std::string nodeId_;
    std::optional<CropValues> dragStart_;
    PaneEdits edits_{4};
};

// The placement pad of one node: "Place" with its reset, the pad, the offset and the scale.
class TransformPlacePadView {
public:
    TransformPlacePadView(std::string nodeId, const TransformPads::Place& place);
    void draw(const TransformPads::Place& place, InspectorContext& c);
    void set(const PlaceValues& next, const TransformPads::Place& place, InspectorContext& c);
    void reset(const TransformPads::Place& place, InspectorContext& c) { set(PlaceValues{}, place, c); }

    const std::string& nodeId() const { return nodeId_; }
    // The picture the engine shares for the pad: the node's cropped input.
    std::string pictureId() const { return "transformCrop:" + nodeId_; }
    PlaceValues values;
    PlaceDragMode dragMode = PlaceDragMode::none;

private:
    void follow(const TransformPads::Place& place, const EditorGraph& graph);
    std::string nodeId_;
    std::optional<PlaceValues> dragStart_;
    PaneEdits edits_{3};
};

}  // namespace inspector
