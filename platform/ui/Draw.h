#pragma once
// Drawing helpers over a Dear ImGui draw list: rounded rectangles and capsules, outlines stroked
// inside the shape, soft shadows, linear and radial gradients with any number of stops clipped
// to a rounded rectangle, dashed curves, and groups drawn at an opacity and a scale about a point
// (a pressed control's look). Colours are ImU32 as Dear ImGui packs them. Include only in .cpp files.
#include <imgui.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ui::draw {

struct Stop {
    float location;  // 0..1
    ImU32 color;
};

// A colour's opacity multiplied by `opacity` (0..1).
ImU32 withOpacity(ImU32 color, float opacity);

// A picture (a node's frame, a preview): the texture drawn opaque, its pixels over black by their
// alpha (a text or a mask shows over a dark ground, never a sheet of the colour its transparent
// pixels carry), so nothing beneath shows through it; the tint's opacity and the rounded edge
// still apply.
void picture(ImDrawList* list, ImTextureID texture, ImVec2 min, ImVec2 max, float radius = 0,
             ImU32 tint = IM_COL32_WHITE, ImVec2 uv0 = ImVec2(0, 0), ImVec2 uv1 = ImVec2(1, 1));
// A radius bigger than half the shorter side makes a capsule.
void fillRoundedRect(ImDrawList* list, ImVec2 min, ImVec2 max, float radius, ImU32 color);
// The outline of width `width` lies wholly inside the rectangle.
void strokeRoundedRectInside(ImDrawList* list, ImVec2 min, ImVec2 max, float radius, ImU32 color, float width);
// Round dots of the radius filling the rectangle, one at `dot` and one every `cell` from it across
// and down, drawn as one rectangle however many there are.
void dotGrid(ImDrawList* list, ImVec2 min, ImVec2 max, ImVec2 dot, float cell, float radius, ImU32 color);
// The segments to draw a circle of the radius (pixels) with: `segments`, or for a circle of a pixel
// or two ImGui's own count by size (0), which is a handful.
int circleSegments(float radius, int segments);
void fillCircle(ImDrawList* list, ImVec2 center, float radius, ImU32 color);
void strokeCircleInside(ImDrawList* list, ImVec2 center, float radius, ImU32 color, float width);
// A blurred copy of the rounded rectangle, `blur` points soft, moved by offset: one layer whose
// opacity falls smoothly across `blur` points centred on the outline, each pixel drawn once. With
// `inside` hidden, the caller draws an opaque shape over all of the shadow that lies more than
// blur/2 inside its outline, and that part is left undrawn (the software renderer pays for every
// pixel, seen or not).
enum class ShadowInside { drawn, hidden };
void softShadow(ImDrawList* list, ImVec2 min, ImVec2 max, float radius, ImU32 color, float blur, ImVec2 offset,
                ShadowInside inside = ShadowInside::drawn);
// Colours along the line from `from` to `to` (stops before 0 and after 1 extend), clipped to the
// rounded rectangle.
void linearGradient(ImDrawList* list, ImVec2 min, ImVec2 max, float radius, ImVec2 from, ImVec2 to,
                    const std::vector<Stop>& stops);
// Colours by distance from the centre, from startRadius (location 0) to endRadius (location 1).
void radialGradient(ImDrawList* list, ImVec2 min, ImVec2 max, float radius, ImVec2 center, float startRadius,
                    float endRadius, const std::vector<Stop>& stops);
// A cubic Bézier in dashes of `on` points drawn and `off` points left out, from phase 0.
void dashedBezier(ImDrawList* list, ImVec2 p0, ImVec2 p1, ImVec2 p2, ImVec2 p3, ImU32 color, float width, float on,
                  float off);
// The same along straight pieces through the points (back to the first when closed).
void dashedPolyline(ImDrawList* list, const std::vector<ImVec2>& points, bool closed, ImU32 color, float width, float on,
                    float off);
// The points of a cubic Bézier, evenly sampled (segments + 1 points).
std::vector<ImVec2> bezierPoints(ImVec2 p0, ImVec2 p1, ImVec2 p2, ImVec2 p3, int segments);

// A layer: what is drawn between beginLayer and endLayer over the rectangle (points), its first
// drawing an opaque cover of it, is drawn into a picture of its own, and the picture into the
// window (nothing of it lands outside the rectangle). From one frame to the next with the
// same `content` (anything the drawing shows, apart from where), its drawing moved by whole pixels
// (`origin`: any point that moves with it, in points), the picture is moved rather than drawn
// again: only what comes into view and the `fresh` rectangles (points; what may change while it
// moves) are drawn afresh. Any other frame draws it whole. The picture is kept only while a layer
// of that `id` is drawn in every frame of the window (a canvas while it is panned).
struct Layer {
    uint64_t id = 0;
    uint64_t content = 0;
    ImVec2 origin;
    std::vector<ImVec4> fresh;  // min x, min y, max x, max y
};
void beginLayer(ImDrawList* list, ImVec2 min, ImVec2 max, Layer layer);
void endLayer(ImDrawList* list);
// Inside a layer of the list (between beginLayer and endLayer): what the rectangle shows changed
// since the last frame (a picture come in), so it is drawn afresh however the layer moves. Outside
// one, nothing.
void freshInLayer(ImDrawList* list, ImVec4 rect);

// Everything drawn between begin and end is shown at the opacity and scaled about the point.
class Group {
public:
    explicit Group(ImDrawList* list);
    void end(float opacity, float scale, ImVec2 about);

private:
    ImDrawList* list_;
    int firstVertex_;
};

// A text tooltip after the pointer rested on the last item for `delay` seconds. Tooltips stand
// clear of their control (below it, above when the display ends first), with the popup padding,
// and record themselves in the control table as "tooltip".
void tooltip(const std::string& text, float delay = 0.5f);
// The tooltip of a control drawn by hand over the rectangle (screen points), shown now.
void tooltipFor(const std::string& text, ImVec2 itemMin, ImVec2 itemMax);
// Where a tooltip of that size goes for a control in a display of that size: centred under the
// control 6 points below it, or above it when it would pass the display's bottom; kept 4 points
// inside the display's sides.
ImVec2 tooltipPosition(ImVec2 size, ImVec2 itemMin, ImVec2 itemMax, ImVec2 display);

// Which side of its anchor a popover opens on.
enum class PopoverSide { below, above };

// A popover attached to the anchor rectangle: below it, its top edge on the anchor's bottom edge,
// or above it, its bottom edge on the anchor's top edge; centred on the anchor horizontally and
// kept inside the display's sides. With an `arrow` (its height) the popover stands that far off
// the anchor and an arrow of its colours points from its edge at the anchor's centre. Its height
// follows its content, or is `height` when given. A popover that does not fit the display on its
// side opens on the other side when it fits there, else on the roomier side, no higher than the
// room there (4 points from the display's edge): its content reads its size from the window
// (ImGui::GetWindowSize). Open it with ImGui::OpenPopup(id); between begin (true) and endPopover
// draw its content. Clicking outside closes it.
bool beginPopover(const char* id, ImVec2 anchorMin, ImVec2 anchorMax, float width, ImU32 background, ImU32 border,
                  float radius, PopoverSide side = PopoverSide::below, float arrow = 0, float height = 0);
void endPopover();
// Closes the popover when it is open (called where it is begun).
void closePopover(const char* id);

// A cover: something drawn over a view in the same window (the toast's pill, the action bar's
// plate) that takes the pointer from what lies beneath. It is a child window over the
// rectangle (screen points) whose whole face is an item, so ImGui reports the pointer over it as
// this child window's and a press there as its own: a view beneath sees neither its window nor
// its item hovered. Begin it after the views it lies over and before what lies over it; the
// items drawn between begin and endCover (its buttons) take their clicks over its face. Drawing
// inside goes to the cover's own draw list, clipped to the rectangle.
void beginCover(const char* id, ImVec2 min, ImVec2 max);
void endCover();
// Whether the pointer is over a cover begun in the current window (by ImGui's hovered window).
bool coverHovered();

}  // namespace ui::draw
