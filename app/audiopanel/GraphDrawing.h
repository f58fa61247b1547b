#pragma once
// Drawing pieces of the audio panel's graphs over a Dear ImGui draw list (include in .cpp files
// only): fills whose colour follows the height, the rounded frame's clip, lines.
#include <imgui.h>

#include <functional>
#include <vector>

#include "app/design/Tokens.h"
#include "platform/ui/Geometry.h"

namespace audiograph {

// The colour a fill takes at a height.
using Shade = std::function<ImU32(float y)>;

// A colour's opacity falling linearly from `top` at y0 to `bottom` at y1, held beyond them.
Shade verticalGradient(const Color& color, float y0, float top, float y1, float bottom);

// The quad a, b, c, d (in order round its edge), each corner coloured by its height: exact for a
// shade linear in y.
void shadedQuad(ImDrawList* list, ImVec2 a, ImVec2 b, ImVec2 c, ImVec2 d, const Shade& shade);
// A convex polygon as a fan, each vertex coloured by its height.
void shadedConvex(ImDrawList* list, const std::vector<ImVec2>& polygon, const Shade& shade);

// The area between the line and the horizontal `base`, one quad per segment (a segment that
// crosses the base is cut where it does, so a shade linear on each side stays exact).
void fillToBase(ImDrawList* list, const std::vector<ImVec2>& line, float base, const Shade& shade);
void strokeLine(ImDrawList* list, const std::vector<ImVec2>& line, ImU32 color, float width);

// While it lives, drawing is clipped to the rectangle; on the way out the outsides of its corners
// (radius `radius`) are painted in the backdrop colour, so what was drawn shows through a rounded
// frame.
class RoundedClip {
public:
    RoundedClip(ImDrawList* list, ui::Rect rect, float radius, const Color& backdrop);
    ~RoundedClip();
    RoundedClip(const RoundedClip&) = delete;
    RoundedClip& operator=(const RoundedClip&) = delete;

private:
    ImDrawList* list_;
    ui::Rect rect_;
    float radius_;
    ImU32 backdrop_;
};

// The frame's background: a rounded rectangle in the frame grey.
void fillFrame(ImDrawList* list, ui::Rect rect);

inline ImVec2 at(ui::Rect rect, ui::Vec2 p) { return ImVec2(rect.x + p.x, rect.y + p.y); }

}  // namespace audiograph
