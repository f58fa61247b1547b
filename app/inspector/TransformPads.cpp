/*
 * Turns presses on the crop and placement pads into parameter values and draws both panes. In a
 * frame a pane first takes the engine's values if it may, then applies a reset or a drag, and only
 * then draws, so the picture shows this frame's values. A drag is computed from the values kept at
 * its press, not from the previous frame's, and what changes goes out through the pane's own
 * numbered send lines. The geometry works in pad points or in fractions of the pad and holds no
 * state; the drag's start and mode live in the pane.
 */
#include "app/inspector/TransformPads.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/client/EditorEdits.h"
#include "app/client/EditorGraph.h"
#include "app/design/DSSupport.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/Draw.h"

namespace inspector {

namespace {

float distance(ui::Vec2 a, ui::Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Two floats differ, also when either is not a number.
bool differs(float a, float b) { return !(a == b); }

// ---- Crop edges

float lowEdge(float low, float high, float d) { return std::max(0.f, std::min(low + d, high - CropMinSize)); }
// The low edge stays put, and the smallest size is applied last. With low 0.30, high 0.90 and d
// -0.70 the moved edge would be 0.20, so the result is 0.32.
float highEdge(float low, float high, float d) {
    const float v = std::min(high + d, 1.f);
    return v < low + CropMinSize ? low + CropMinSize : v;
}
// The width is taken before low changes, and high is rebuilt from it, so stopping at an edge
// doesn't squeeze the rectangle. From 0.2 to 0.6 with d 0.5, low stops at 0.6 and high becomes
// 1.0.
void bodyAxis(float& low, float& high, float d) {
    const float w = high - low;
    low = std::max(0.f, std::min(low + d, 1.f - w));
    high = low + w;
}

// ---- The panes' values and their parameters

struct Bound {
    // Points into the pane's own values, so writing through it changes what the pane draws.
    float* local;
    // Its value is what the engine reported; its id is where a change is sent.
    const ParameterInfo* param;
};

// Writes the pane's values without touching the send lines, so a value taken from the engine isn't
// echoed back to it.
void takeFromEngine(const std::vector<Bound>& values) {
    for (const Bound& v : values)
        if (differs(v.param->value, *v.local)) *v.local = v.param->value;
}

// Each value that changes is taken and sent through its line (in the order given).
void setAndSend(const std::vector<Bound>& values, const std::vector<float>& wanted, PaneEdits& lines,
                InspectorContext& c) {
    // The index is also the number of the send line. A pane must therefore list its values in the
    // same order each time, with no more of them than its PaneEdits has lines, and wanted must be
    // as long as values.
    for (size_t i = 0; i < values.size(); ++i) {
        // Compared with the pane's own value, not the engine's, so a drag held still sends nothing
        // more.
        if (!differs(wanted[i], *values[i].local)) continue;
        *values[i].local = wanted[i];
        // The closure may run after this call returns, so it holds the edits by reference, which
        // must outlive it, and the id and value as copies. It must not capture the context or the
        // loop's index.
        EditorEdits& edits = c.edits;
        lines.send(i, c.graph, [&edits, id = values[i].param->id, value = wanted[i]](EditorDone done) {
            edits.edit(&VeloranEngine::setParameterValue, id, value, std::move(done));
        });
    }
}

// ---- Drawing

// A handle: an accent square with a white line inside its edge and a soft shadow below.
void handle(ImDrawList* list, ImVec2 at, const ColorTokens& colors) {
    // Half the side, so that the square is centred on the point it marks.
    const float h = PadHandleSize / 2;
    const ImVec2 min(at.x - h, at.y - h), max(at.x + h, at.y + h);
    ui::draw::softShadow(list, min, max, 0, IM_COL32(0, 0, 0, 128), 2, ImVec2(0, 1));
    list->AddRectFilled(min, max, ds::u32(colors.accent));
    ui::draw::strokeRoundedRectInside(list, min, max, 0, IM_COL32_WHITE, 1.f);
}

// Black at 0.55 over the pad outside the crop rectangle: up to four bands, each rounded at the
// corners of the pad it holds.
void shade(ImDrawList* list, ImVec2 min, ImVec2 max, ui::Rect crop) {
    // The crop can reach past the pad, as when the engine reports values outside 0 to 1; clamping
    // keeps the bands inside it.
    const float cl = std::clamp(min.x + crop.x, min.x, max.x), cr = std::clamp(min.x + crop.maxX(), min.x, max.x);
    const float ct = std::clamp(min.y + crop.y, min.y, max.y), cb = std::clamp(min.y + crop.maxY(), min.y, max.y);
    // Top and bottom take the full width, left and right only the height between them. Overlapping
    // bands would show darker, since the black is translucent. On a 160 by 90 pad with a crop from
    // (40, 18) to (120, 72), they are two of 160 by 18 and two of 40 by 54.
    const ImVec4 bands[] = {{min.x, min.y, max.x, ct}, {min.x, cb, max.x, max.y}, {min.x, ct, cl, cb}, {cr, ct, max.x, cb}};
    const ImU32 black = IM_COL32(0, 0, 0, 140);
    for (const ImVec4& b : bands) {
        // A crop that touches an edge of the pad leaves no band there, and the full frame leaves
        // none at all.
        if (b.z - b.x <= 0 || b.w - b.y <= 0) continue;
        ImDrawFlags corners = 0;
        // Exact comparison works because the band's sides are copies of the pad's or were clamped
        // to them. When the crop reaches the top, the side bands start at min.y and take over the
        // rounded top corners.
        if (b.x == min.x && b.y == min.y) corners |= ImDrawFlags_RoundCornersTopLeft;
        if (b.z == max.x && b.y == min.y) corners |= ImDrawFlags_RoundCornersTopRight;
        if (b.x == min.x && b.w == max.y) corners |= ImDrawFlags_RoundCornersBottomLeft;
        if (b.z == max.x && b.w == max.y) corners |= ImDrawFlags_RoundCornersBottomRight;
        // A thin band can't hold the full radius: one 4 points high gets 2 instead of 6.
        const float radius = corners ? std::min({PadCornerRadius, (b.z - b.x) / 2, (b.w - b.y) / 2}) : 0.f;
        // ImGui takes empty corner flags to mean all corners, so a band without any has to ask for
        // none by name.
        list->AddRectFilled(ImVec2(b.x, b.y), ImVec2(b.z, b.w), black, radius,
                            corners ? corners : ImDrawFlags_RoundCornersNone);
    }
}

// "Crop" or "Place" with its reset button at the trailing edge.
bool header(const std::string& title, const std::string& resetId, const std::string& tooltip, float width,
            const InspectorContext& c) {
    const Font font = systemTextFont(SystemTextStyle::subheadline, FontWeight::semibold);
    const ui::Vec2 size = textSize(title, font);
    // The line is as tall as the taller of title and button, so neither is cut.
    ControlLine line(width, std::max(size.y, symbolButtonSize("arrow.counterclockwise").y));
    line.leading(size);
    text(std::string(), title, font, c.colors().textSecondary);
    line.trailing(symbolButtonSize("arrow.counterclockwise"));
    return symbolButton(resetId, "arrow.counterclockwise", c.colors().textTertiary, false, SystemTextStyle::caption2,
                        tooltip);
}

// A readout line: one text at each edge in caption 2 with digits of equal width.
void readout(const std::string& leftId, const std::string& left, const std::string& rightId, const std::string& right,
             float width, const InspectorContext& c) {
    const Font font = systemTextFont(SystemTextStyle::caption2, FontWeight::regular, true);
    const ui::Vec2 a = textSize(left, font), b = textSize(right, font);
    ControlLine line(width, std::max(a.y, b.y));
    line.leading(a);
    text(leftId, left, font, c.colors().textTertiary);
    line.trailing(b);
    text(rightId, right, font, c.colors().textTertiary);
}

// The pad's drag: the press (in pad points) and the pointer now, while the pad holds the mouse.
struct PadPress {
    bool held = false, started = false;
    // Both are measured from the pad's top-left corner, and mean something only while held is
    // true.
    ui::Vec2 press, pointer;
};
// The invisible button keeps the mouse once pressed, so a drag goes on when the pointer leaves the
// pad. It moves the layout cursor, which the caller has to place again afterwards.
PadPress padInput(const char* id, ImVec2 min, float W, float H) {
    ImGui::SetCursorScreenPos(min);
    // ImGui asserts on an invisible button with no width or height, hence at least one point each
    // way.
    ImGui::InvisibleButton(id, ImVec2(std::max(1.f, W), std::max(1.f, H)));
    PadPress p;
    if (!ImGui::IsItemActive() || !ImGui::IsMouseDown(0)) return p;
    const ImGuiIO& io = ImGui::GetIO();
    p.held = true;
    p.started = ImGui::IsItemActivated();
    // The place of the click itself, not the pointer's place when the press is first seen, so no
    // travel is lost in a fast start.
    p.press = ui::Vec2{io.MouseClickedPos[0].x - min.x, io.MouseClickedPos[0].y - min.y};
    p.pointer = ui::Vec2{io.MousePos.x - min.x, io.MousePos.y - min.y};
    return p;
}

// The drag on a pad: the first change of a press picks the mode and keeps the values at the press;
// every change gives the pointer's travel from the press as fractions of the pad (none on a pad
// without a size). The press's end forgets both.
template <class Values, class Mode, class HitTest>
std::optional<ui::Vec2> padDrag(const PadPress& press, const Values& values, std::optional<Values>& start, Mode& mode,
                                float W, float H, HitTest&& hitTest) {
    // This must run in frames without a press too: clearing start here is what lets the pane
    // follow the engine again.
    if (!press.held) {
        mode = Mode::none;
        start.reset();
        return std::nullopt;
    }
    // Only the first frame of a press gets here, so the mode stays the same even when the pointer
    // later crosses another handle.
    if (!start) {
        mode = hitTest(press.press);
        start = values;
    }
    // Checked after start is set, so a press on a pad without a size still holds off the engine's
    // values.
    if (!(W > 0 && H > 0)) return std::nullopt;
    // On a pad 320 points wide, a press at 80 with the pointer now at 112 gives 0.1.
    return ui::Vec2{float(double(press.pointer.x - press.press.x) / W), float(double(press.pointer.y - press.press.y) / H)};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The crop pad's math

ui::Rect cropRect(const CropValues& v, float W, float H) {
    return ui::Rect{v.minX * W, v.minY * H, std::max(0.f, v.maxX - v.minX) * W, std::max(0.f, v.maxY - v.minY) * H};
}

// Corners are tried before edges, because a point near a corner is within reach of two edges as
// well. On a crop so small that the reaches overlap, the first match in the order below wins.
CropDragMode cropHitTest(ui::Vec2 s, const ui::Rect& crop) {
    const float r = PadGrabRadius;
    const float left = crop.x, right = crop.maxX(), top = crop.y, bottom = crop.maxY();
    struct Corner {
        ui::Vec2 at;
        CropDragMode mode;
    };
    const Corner corners[] = {{{left, top}, CropDragMode::cornerTL},
                              {{right, top}, CropDragMode::cornerTR},
                              {{left, bottom}, CropDragMode::cornerBL},
                              {{right, bottom}, CropDragMode::cornerBR}};
    for (const Corner& corner : corners)
        if (distance(s, corner.at) <= r) return corner.mode;
    // The reach goes past the edge's ends by the grab radius. For a crop from (100, 50) to (200,
    // 110) and a radius of 13, a press at (105, 80) is about 30 from the nearest corner, but 5
    // from the left edge and between 37 and 123, so it takes that edge.
    const bool alongY = top - r < s.y && s.y < bottom + r;
    const bool alongX = left - r < s.x && s.x < right + r;
    if (std::fabs(s.x - left) <= r && alongY) return CropDragMode::edgeLeft;
    if (std::fabs(s.x - right) <= r && alongY) return CropDragMode::edgeRight;
    if (std::fabs(s.y - top) <= r && alongX) return CropDragMode::edgeTop;
    if (std::fabs(s.y - bottom) <= r && alongX) return CropDragMode::edgeBottom;
    return CropDragMode::body;
}

// Works from the values at the press, so a drag pushed past a limit and brought back returns to
// where it was. The mode none gives the start unchanged.
CropValues cropDrag(CropDragMode mode, const CropValues& s, float dx, float dy) {
    CropValues v = s;
    using M = CropDragMode;
    // A corner sets one flag for each axis, and so is handled as two edges moved independently.
    const bool left = mode == M::edgeLeft || mode == M::cornerTL || mode == M::cornerBL;
    const bool right = mode == M::edgeRight || mode == M::cornerTR || mode == M::cornerBR;
    const bool top = mode == M::edgeTop || mode == M::cornerTL || mode == M::cornerTR;
    const bool bottom = mode == M::edgeBottom || mode == M::cornerBL || mode == M::cornerBR;
    if (mode == M::body) {
        bodyAxis(v.minX, v.maxX, dx);
        bodyAxis(v.minY, v.maxY, dy);
        return v;
    }
    // From 0.1 to 0.9 on both axes, the top-left corner dragged by 0.9 and -0.3 gives minX 0.88,
    // held 0.02 from maxX, and minY 0, held at the pad's edge.
    if (left) v.minX = lowEdge(s.minX, s.maxX, dx);
    if (right) v.maxX = highEdge(s.minX, s.maxX, dx);
    if (top) v.minY = lowEdge(s.minY, s.maxY, dy);
    if (bottom) v.maxY = highEdge(s.minY, s.maxY, dy);
    return v;
}

std::string cropRangeText(const char* axis, float low, float high) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %.2f \u2013 %.2f", axis, double(low), double(high));
    return text;
}

// ---------------------------------------------------------------------------------------------
// The placement pad's math

ui::Rect placedRect(const PlaceValues& v, float cw, float ch, float W, float H) {
    // The position isn't limited here, so the rectangle may lie partly or wholly outside the pad.
    // With scale 1.5, cw 0.5 and W 320 it is 240 points wide.
    return ui::Rect{v.x * W, v.y * H, std::max(0.f, v.scale * cw) * W, std::max(0.f, v.scale * ch) * H};
}

// There are no edge modes, as the scale is the same on both axes. The body answers from anywhere
// on the pad, so a picture moved out of sight can still be dragged back.
PlaceDragMode placeHitTest(ui::Vec2 s, const ui::Rect& r) {
    struct Corner {
        ui::Vec2 at;
        PlaceDragMode mode;
    };
    const Corner corners[] = {{{r.x, r.y}, PlaceDragMode::cornerTL},
                              {{r.maxX(), r.y}, PlaceDragMode::cornerTR},
                              {{r.x, r.maxY()}, PlaceDragMode::cornerBL},
                              {{r.maxX(), r.maxY()}, PlaceDragMode::cornerBR}};
    for (const Corner& corner : corners)
        if (distance(s, corner.at) <= PadGrabRadius) return corner.mode;
    return PlaceDragMode::body;
}

PlaceValues placeDrag(PlaceDragMode mode, const PlaceValues& s, float cw, float ch, float dx, float dy) {
    using M = PlaceDragMode;
    PlaceValues v = s;
    if (mode == M::none) return v;
    if (mode == M::body) {
        v.x = std::clamp(s.x + dx, -PlaceMaxOffset, PlaceMaxOffset);
        v.y = std::clamp(s.y + dy, -PlaceMaxOffset, PlaceMaxOffset);
        return v;
    }
    const float sw = std::max(s.scale * cw, 0.001f), sh = std::max(s.scale * ch, 0.001f);
    const bool left = mode == M::cornerTL || mode == M::cornerBL, top = mode == M::cornerTL || mode == M::cornerTR;
    // Dragging a left or top corner inwards is positive travel but makes the picture smaller,
    // hence the reversed sign.
    const float width = left ? sw - dx : sw + dx, height = top ? sh - dy : sh + dy;
    // The floor under cw and ch prevents a division by zero for an empty crop; a pointer pulled
    // past the opposite corner asks for zero, not a negative scale.
    const float sx = std::max(0.f, width) / std::max(cw, 0.001f), sy = std::max(0.f, height) / std::max(ch, 0.001f);
    float scale = std::max(sx, sy);
    scale = std::min(scale, PlaceMaxScale);
    scale = std::max(PlaceMinScale, scale);
    // The opposite corner stays where it was at the press.
    if (left) v.x = s.x + sw - cw * scale;
    // Uses the scale after its limits, so the opposite corner also holds still once the scale
    // can't go further.
    if (top) v.y = s.y + sh - ch * scale;
    v.scale = scale;
    return v;
}

std::string placeOffsetText(float x, float y) { return twoDecimals("X %.2f  Y %.2f", x, y); }

std::string placeScaleText(float scale) {
    char text[48];
    std::snprintf(text, sizeof text, "Scale %.2f", double(scale));
    return text;
}

// ---------------------------------------------------------------------------------------------
// The crop pane

TransformCropPadView::TransformCropPadView(std::string nodeId, const TransformPads& pads)
    : values{pads.minX->value, pads.maxX->value, pads.minY->value, pads.maxY->value}, nodeId_(std::move(nodeId)) {}

// Runs before the pad's input is read, so dragStart_ is still last frame's: in the frame of a
// release the drag's values are kept, and the engine's can return from the next one.
void TransformCropPadView::follow(const TransformPads& pads, const EditorGraph& graph) {
    if (dragStart_ || !edits_.readIsFresh(graph)) return;
    takeFromEngine({{&values.minX, pads.minX}, {&values.maxX, pads.maxX}, {&values.minY, pads.minY}, {&values.maxY, pads.maxY}});
}

// Both lists and the send lines share one order: minX, maxX, minY, maxY. The values change at
// once, without waiting for the engine, so the rest of the frame draws them.
void TransformCropPadView::set(const CropValues& next, const TransformPads& pads, InspectorContext& c) {
    setAndSend({{&values.minX, pads.minX}, {&values.maxX, pads.maxX}, {&values.minY, pads.minY}, {&values.maxY, pads.maxY}},
               {next.minX, next.maxX, next.minY, next.maxY}, edits_, c);
}

void TransformCropPadView::draw(const TransformPads& pads, InspectorContext& c) {
    follow(pads, c.graph);
    const ColorTokens& colors = c.colors();
    const float width = std::max(1.f, ImGui::GetContentRegionAvail().x);
    ImGui::BeginGroup();
    if (header("Crop", "transform-crop-reset", "Reset crop to full frame", width, c)) reset(pads, c);
    ImGui::Dummy(ImVec2(1, 6));

    const ImVec2 min = ImGui::GetCursorScreenPos();
    const float W = width, H = width * 9.f / 16.f;
    const ImVec2 max(min.x + W, min.y + H);
    const PadPress press = padInput("##crop-pad", min, W, H);
    // Called in every frame, held or not, since this also ends the drag. When it returns a travel,
    // dragStart_ is set, so reading it in the body is valid.
    if (const auto d = padDrag(press, values, dragStart_, dragMode, W, H,
                               [&](ui::Vec2 at) { return cropHitTest(at, cropRect(values, W, H)); }))
        set(cropDrag(dragMode, *dragStart_, d->x, d->y), pads, c);

    ImDrawList* list = ImGui::GetWindowDrawList();
    if (pads.cropInput)
        picture(c, *pads.cropInput, ui::Rect{min.x, min.y, W, H}, PadCornerRadius);
    else
        ui::draw::fillRoundedRect(list, min, max, PadCornerRadius, ds::u32(colors.surface));
    // Computed again after the input, because a reset or a drag may just have changed the values.
    const ui::Rect crop = cropRect(values, W, H);
    shade(list, min, max, crop);
    const ImVec2 cmin(min.x + crop.x, min.y + crop.y), cmax(min.x + crop.maxX(), min.y + crop.maxY());
    // On a rectangle of 4 points or less the lines of thirds would run together.
    if (crop.w > 4 && crop.h > 4) {
        const ImU32 third = IM_COL32(255, 255, 255, 46);
        for (float f : {1.f / 3, 2.f / 3}) {
            list->AddLine(ImVec2(cmin.x + crop.w * f, cmin.y), ImVec2(cmin.x + crop.w * f, cmax.y), third, 0.5f);
            list->AddLine(ImVec2(cmin.x, cmin.y + crop.h * f), ImVec2(cmax.x, cmin.y + crop.h * f), third, 0.5f);
        }
    }
    ui::draw::strokeRoundedRectInside(list, cmin, cmax, 0, ds::u32(colors.accent), 1.5f);
    const float mx = (cmin.x + cmax.x) * 0.5f, my = (cmin.y + cmax.y) * 0.5f;
    // Four corners and four edge middles, matching the modes cropHitTest gives; an edge can be
    // taken along its whole length, not just at its handle.
    for (const ImVec2& at : {cmin, ImVec2(cmax.x, cmin.y), ImVec2(cmin.x, cmax.y), cmax, ImVec2(cmin.x, my),
                             ImVec2(cmax.x, my), ImVec2(mx, cmin.y), ImVec2(mx, cmax.y)})
        handle(list, at, colors);
    ui::draw::strokeRoundedRectInside(list, min, max, PadCornerRadius, ds::u32(colors.border), 0.5f);
    ui::setNextControlId("transform-crop-rect");
    ds::recordControl(cmin, cmax, std::string(), true);
    ui::setNextControlId("transform-crop-pad");
    ds::recordControl(min, max, pads.cropInput.value_or(std::string()), true, dragStart_.has_value());
    // Set explicitly, because the pad's button moved the cursor and the drawing above goes
    // straight to the draw list.
    ImGui::SetCursorScreenPos(ImVec2(min.x, max.y + 6));
    readout("transform-crop-x", cropRangeText("X", values.minX, values.maxX), "transform-crop-y",
            cropRangeText("Y", values.minY, values.maxY), width, c);
    ImGui::EndGroup();
}

// ---------------------------------------------------------------------------------------------
// The placement pane

TransformPlacePadView::TransformPlacePadView(std::string nodeId, const TransformPads::Place& place)
    : values{place.x->value, place.y->value, place.scale->value}, nodeId_(std::move(nodeId)) {}

void TransformPlacePadView::follow(const TransformPads::Place& place, const EditorGraph& graph) {
    if (dragStart_ || !edits_.readIsFresh(graph)) return;
    takeFromEngine({{&values.x, place.x}, {&values.y, place.y}, {&values.scale, place.scale}});
}

void TransformPlacePadView::set(const PlaceValues& next, const TransformPads::Place& place, InspectorContext& c) {
    setAndSend({{&values.x, place.x}, {&values.y, place.y}, {&values.scale, place.scale}}, {next.x, next.y, next.scale},
               edits_, c);
}

void TransformPlacePadView::draw(const TransformPads::Place& place, InspectorContext& c) {
    follow(place, c.graph);
    const ColorTokens& colors = c.colors();
    const float width = std::max(1.f, ImGui::GetContentRegionAvail().x);
    // Taken afresh for each draw, so a change of the crop resizes the placed rectangle without
    // changing its scale.
    const float cw = place.cropWidthFrac, ch = place.cropHeightFrac;
    ImGui::BeginGroup();
    if (header("Place", "transform-place-reset", "Reset position and scale", width, c)) reset(place, c);
    ImGui::Dummy(ImVec2(1, 6));

    const ImVec2 min = ImGui::GetCursorScreenPos();
    const float W = width, H = width * 9.f / 16.f;
    const ImVec2 max(min.x + W, min.y + H);
    const PadPress press = padInput("##place-pad", min, W, H);
    if (const auto d = padDrag(press, values, dragStart_, dragMode, W, H,
                               [&](ui::Vec2 at) { return placeHitTest(at, placedRect(values, cw, ch, W, H)); }))
        set(placeDrag(dragMode, *dragStart_, cw, ch, d->x, d->y), place, c);

    ImDrawList* list = ImGui::GetWindowDrawList();
    ui::draw::fillRoundedRect(list, min, max, PadCornerRadius, ds::u32(colors.surface));
    const ui::Rect r = placedRect(values, cw, ch, W, H);
    const ImVec2 rmin(min.x + r.x, min.y + r.y), rmax(min.x + r.maxX(), min.y + r.maxY());
    // The placed picture can be several times the pad's size or lie beyond it; the clip keeps it
    // and its handles from covering the rest of the inspector. It has to be popped before the
    // border and the readout.
    list->PushClipRect(min, max, true);
    picture(c, pictureId(), ui::Rect{rmin.x, rmin.y, r.w, r.h}, 0);
    ui::draw::strokeRoundedRectInside(list, rmin, rmax, 0, ds::u32(colors.accent), 1.5f);
    for (const ImVec2& at : {rmin, ImVec2(rmax.x, rmin.y), ImVec2(rmin.x, rmax.y), rmax}) handle(list, at, colors);
    list->PopClipRect();
    ui::draw::strokeRoundedRectInside(list, min, max, PadCornerRadius, ds::u32(colors.border), 0.5f);
    ui::setNextControlId("transform-place-rect");
    // Records the whole placed rectangle, including what the clip hid.
    ds::recordControl(rmin, rmax, std::string(), true);
    ui::setNextControlId("transform-place-pad");
    ds::recordControl(min, max, pictureId(), true, dragStart_.has_value());
    ImGui::SetCursorScreenPos(ImVec2(min.x, max.y + 6));
    readout("transform-place-offset", placeOffsetText(values.x, values.y), "transform-place-scale",
            placeScaleText(values.scale), width, c);
    ImGui::EndGroup();
}

}  // namespace inspector
