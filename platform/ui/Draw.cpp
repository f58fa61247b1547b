/*
 * Builds shapes, shadows, gradients, dashed lines, tooltips, popovers and covers on top of ImGui.
 * The simple shapes go through ImDrawList's own calls, while gradients and shadows write vertices
 * and indices themselves, so that each vertex can carry its own colour. Drawing functions append
 * to the list they are given, and a Group can later scale or fade what was appended since its
 * creation. Popovers and covers are ImGui windows opened and closed in pairs, with their contents
 * drawn in between.
 */
#include "platform/ui/Draw.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <utility>

#include "platform/ui/Context.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/FrameRequests.h"
#include "platform/ui/Renderer.h"

namespace ui::draw {

namespace {

// The least distance between a popover and the display's top or bottom edge.
constexpr float PopoverMargin = 4;

ImVec2 operator+(ImVec2 a, ImVec2 b) { return {a.x + b.x, a.y + b.y}; }
ImVec2 operator-(ImVec2 a, ImVec2 b) { return {a.x - b.x, a.y - b.y}; }
ImVec2 operator*(ImVec2 a, float s) { return {a.x * s, a.y * s}; }

// Half the shorter side is the limit, where two corners meet: a 100 by 20 rectangle asked for
// radius 30 gets 10. A negative radius becomes 0.
float clampedRadius(ImVec2 min, ImVec2 max, float radius) {
    return std::max(0.f, std::min(radius, std::min(max.x - min.x, max.y - min.y) * 0.5f));
}

// Steps along a quarter circle of the radius (pixels) for chords that stray at most 0.15 pixels
// from the arc, at most `most`.
int cornerSteps(float radius, int most) {
    constexpr float Error = 0.15f;
    // One chord is already close enough here, and the division and acos below would leave their
    // valid range for still smaller radii.
    if (radius <= Error) return 1;
    // A chord over the angle s strays radius * (1 - cos(s / 2)) from its arc; this solves for s.
    // Radius 10 gives about 0.35, and a quarter circle of 1.57 then needs 5 steps.
    const float step = 2.f * std::acos(1.f - Error / radius);
    return std::clamp(int(std::ceil((IM_PI / 2) / step)), 1, most);
}

// The outline of a rounded rectangle as a convex polygon, clockwise on screen.
std::vector<ImVec2> roundedRectPath(ImVec2 min, ImVec2 max, float radius) {
    radius = clampedRadius(min, max, radius);
    std::vector<ImVec2> points;
    if (radius <= 0.f) return {min, {max.x, min.y}, max, {min.x, max.y}};
    // A corner of a few pixels needs no more than a step or two to look round.
    const int steps = std::clamp(int(radius * 0.75f), radius < 4.f ? 1 : 3, 24);
    // Top right, bottom right, bottom left, top left. As y points down, growing angles run
    // clockwise, and the straight sides appear by themselves between the last point of one corner
    // and the first of the next. Radius 8 gives 6 steps, so 7 points a corner and 28 in all.
    const ImVec2 centers[4] = {{max.x - radius, min.y + radius}, {max.x - radius, max.y - radius},
                               {min.x + radius, max.y - radius}, {min.x + radius, min.y + radius}};
    const float starts[4] = {-IM_PI / 2, 0, IM_PI / 2, IM_PI};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= steps; ++i) {
            const float a = starts[c] + (IM_PI / 2) * float(i) / float(steps);
            points.push_back({centers[c].x + std::cos(a) * radius, centers[c].y + std::sin(a) * radius});
        }
    return points;
}

// Alpha is blended like the other channels. `t` is not clamped, so callers keep it within 0 to 1.
ImU32 lerpColor(ImU32 a, ImU32 b, float t) {
    ImVec4 ca = ImGui::ColorConvertU32ToFloat4(a), cb = ImGui::ColorConvertU32ToFloat4(b);
    return ImGui::ColorConvertFloat4ToU32(ImVec4(ca.x + (cb.x - ca.x) * t, ca.y + (cb.y - ca.y) * t,
                                                 ca.z + (cb.z - ca.z) * t, ca.w + (cb.w - ca.w) * t));
}

// The stops must be in ascending order of location, because the first one at or beyond `t` ends
// the search. Outside their range the nearest end's colour holds. With stops at 0, 0.5 and 1, a
// `t` of 0.75 is halfway between the second and the third.
ImU32 colorAt(const std::vector<Stop>& stops, float t) {
    if (stops.empty()) return 0;
    if (t <= stops.front().location) return stops.front().color;
    for (size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].location) {
            const float span = stops[i].location - stops[i - 1].location;
            return lerpColor(stops[i - 1].color, stops[i].color, span > 0 ? (t - stops[i - 1].location) / span : 1.f);
        }
    }
    return stops.back().color;
}

// Keeps the part of a convex polygon where dot(p, axis) lies within [lo, hi].
std::vector<ImVec2> clipBand(const std::vector<ImVec2>& poly, ImVec2 origin, ImVec2 axis, float lo, float hi) {
    // Walks the edges and keeps the corners on the wanted side of one boundary line, adding a
    // point wherever an edge crosses it. The result stays convex, so it can be clipped again.
    // Distances run along `axis`, which must have unit length for the bounds to be in pixels.
    auto clip = [&](const std::vector<ImVec2>& in, float bound, bool keepAbove) {
        std::vector<ImVec2> out;
        const size_t n = in.size();
        for (size_t i = 0; i < n; ++i) {
            const ImVec2 a = in[i], b = in[(i + 1) % n];
            const float da = (a.x - origin.x) * axis.x + (a.y - origin.y) * axis.y - bound;
            const float db = (b.x - origin.x) * axis.x + (b.y - origin.y) * axis.y - bound;
            const bool ina = keepAbove ? da >= 0 : da <= 0;
            const bool inb = keepAbove ? db >= 0 : db <= 0;
            if (ina) out.push_back(a);
            // The ends lie on different sides, so da and db differ and the division is valid. With
            // da = 3 and db = -1 the crossing is 0.75 of the way from a to b.
            if (ina != inb) out.push_back(a + (b - a) * (da / (da - db)));
        }
        return out;
    };
    auto above = clip(poly, lo, true);
    return above.size() < 3 ? std::vector<ImVec2>{} : clip(above, hi, false);
}

// Draws the polygon as a fan of triangles from its first point, which is right only for convex
// outlines. The colour is asked for once per corner and interpolated between them by the
// rasterizer.
void fillConvex(ImDrawList* list, const std::vector<ImVec2>& poly, const std::function<ImU32(ImVec2)>& colorOf) {
    if (poly.size() < 3) return;
    // The white texel leaves the vertex colour unchanged, so no texture switch is needed.
    const ImVec2 uv = list->_Data->TexUvWhitePixel;
    const int count = int(poly.size());
    // The reserved counts must equal what is written below: a polygon of n points takes n - 2
    // triangles.
    list->PrimReserve((count - 2) * 3, count);
    // Read after PrimReserve, which can start a new vertex range and reset this index when 16-bit
    // indices run out.
    const ImDrawIdx base = ImDrawIdx(list->_VtxCurrentIdx);
    for (const ImVec2& p : poly) list->PrimWriteVtx(p, uv, colorOf(p));
    for (int i = 2; i < count; ++i) {
        list->PrimWriteIdx(base);
        list->PrimWriteIdx(ImDrawIdx(base + i - 1));
        list->PrimWriteIdx(ImDrawIdx(base + i));
    }
}

}  // namespace

ImU32 withOpacity(ImU32 color, float opacity) {
    // Scales the alpha the colour already has: 200 at opacity 0.5 becomes 100. An opacity above 1
    // cannot brighten it.
    const float alpha = float((color >> IM_COL32_A_SHIFT) & 0xFF) * std::clamp(opacity, 0.f, 1.f);
    return (color & ~IM_COL32_A_MASK) | (ImU32(std::lround(alpha)) << IM_COL32_A_SHIFT);
}

void picture(ImDrawList* list, ImTextureID texture, ImVec2 min, ImVec2 max, float radius, ImU32 tint, ImVec2 uv0,
             ImVec2 uv1) {
    if ((tint & IM_COL32_A_MASK) == 0 || max.x <= min.x || max.y <= min.y) return;
    // Marks where this picture's vertices begin, so the shift below leaves earlier drawing alone.
    // It is applied afterwards because AddImageRounded computes the texture coordinates itself.
    const int first = list->VtxBuffer.Size;
    list->AddImageRounded(texture, min, max, uv0, uv1, tint, radius);
    for (int i = first; i < list->VtxBuffer.Size; ++i) list->VtxBuffer[i].uv.x += Renderer::OpaqueShift;
}

void fillRoundedRect(ImDrawList* list, ImVec2 min, ImVec2 max, float radius, ImU32 color) {
    if ((color & IM_COL32_A_MASK) == 0 || max.x <= min.x || max.y <= min.y) return;
    list->AddRectFilled(min, max, color, clampedRadius(min, max, radius));
}

// ImGui centres a stroke on its path, so the path is moved in by half the width to keep the line
// inside the rectangle. The radius shrinks by the same amount: width 2 on radius 8 gives an inset
// of 1 and a path radius of 7.
void strokeRoundedRectInside(ImDrawList* list, ImVec2 min, ImVec2 max, float radius, ImU32 color, float width) {
    if ((color & IM_COL32_A_MASK) == 0 || width <= 0) return;
    const float h = width * 0.5f;
    const ImVec2 a{min.x + h, min.y + h}, b{max.x - h, max.y - h};
    // No path remains when the stroke is as wide as the rectangle, and nothing is drawn.
    if (b.x <= a.x || b.y <= a.y) return;
    list->AddRect(a, b, color, std::max(0.f, clampedRadius(min, max, radius) - h), 0, width);
}

void dotGrid(ImDrawList* list, ImVec2 min, ImVec2 max, ImVec2 dot, float cell, float radius, ImU32 color) {
    // The negated comparison also turns away a cell size that is not a number.
    if ((color & IM_COL32_A_MASK) == 0 || !(cell > 0) || radius <= 0 || max.x <= min.x || max.y <= min.y) return;
    // The callback's only argument is a pointer, so the radius travels in it as a whole number of
    // 1/1024 units: 0.25 is passed as 256. The callback goes in before the quad so that it takes
    // effect for it.
    list->AddCallback(&Renderer::dotGrid, reinterpret_cast<void*>(intptr_t(std::lround(radius * 1024.f))));
    list->PrimReserve(6, 4);
    // Texture coordinates count cells from `dot`: with 20-pixel cells, a point 50 pixels to its
    // right gets 2.5.
    list->PrimRectUV(min, max, (min - dot) * (1.f / cell), (max - dot) * (1.f / cell), color);
    // Puts the ordinary drawing state back; without it, whatever is added next would be drawn in
    // the grid's state.
    list->AddCallback(&Renderer::plainDrawing, nullptr);
}

void beginLayer(ImDrawList* list, ImVec2 min, ImVec2 max, Layer layer) {
    Renderer::beginLayer(list, min, max, std::move(layer));
}

void endLayer(ImDrawList* list) { Renderer::endLayer(list); }

void freshInLayer(ImDrawList* list, ImVec4 rect) { Renderer::freshInLayer(list, rect); }

// Zero lets ImGui choose the count from its own tolerance, which suits the tiniest circles better
// than the callers' minimum of 12.
int circleSegments(float radius, int segments) { return radius < 2.f ? 0 : segments; }

void fillCircle(ImDrawList* list, ImVec2 center, float radius, ImU32 color) {
    if ((color & IM_COL32_A_MASK) == 0 || radius <= 0) return;
    // Two segments per pixel of radius, within bounds: radius 10 gets 20, radius 3 gets 12 and
    // radius 50 gets 64.
    list->AddCircleFilled(center, radius, color, circleSegments(radius, std::clamp(int(radius * 2.f), 12, 64)));
}

void strokeCircleInside(ImDrawList* list, ImVec2 center, float radius, ImU32 color, float width) {
    if ((color & IM_COL32_A_MASK) == 0 || width <= 0 || radius - width * 0.5f <= 0) return;
    list->AddCircle(center, radius - width * 0.5f, color, circleSegments(radius, std::clamp(int(radius * 2.f), 12, 64)),
                    width);
}

// Stacks copies of the outline at several distances and joins neighbours with strips of triangles
// whose alpha fades outwards. Every ring has the same number of points in the same order, which is
// what lets the strips pair them by index.
void softShadow(ImDrawList* list, ImVec2 min, ImVec2 max, float radius, ImU32 color, float blur, ImVec2 offset,
                ShadowInside inside) {
    const float alpha = float((color >> IM_COL32_A_SHIFT) & 0xFF) / 255.f;
    if (alpha <= 0 || max.x <= min.x || max.y <= min.y) return;
    min = min + offset;
    max = max + offset;
    radius = clampedRadius(min, max, radius);
    blur = std::max(blur, 0.f);
    // One layer, each pixel drawn once: the shape's outline moved out by `grow`, from blur/2 inside
    // the shape, where the shadow has its full opacity, to blur/2 outside, where it is gone, with
    // a smooth fall in between; the inside is filled at full opacity.
    // A fall of a pixel or two needs fewer rings, and a small corner fewer steps, to look the same
    // (a zoomed-out canvas draws hundreds of these): the rings of the first fall whose least blur
    // the shadow's reaches.
    struct Fall {
        float leastBlur;
        int rings;
        float grow[5], opacity[5];
    };
    // Both lists are per ring, from the innermost out; `grow` is a fraction of the blur. With blur
    // 8 the outlines lie at -4, -2, 0, 2 and 4 pixels.
    constexpr Fall Falls[] = {{3.f, 5, {-0.5f, -0.25f, 0.f, 0.25f, 0.5f}, {1.f, 0.84f, 0.5f, 0.16f, 0.f}},
                              {1.f, 3, {-0.5f, 0.f, 0.5f}, {1.f, 0.5f, 0.f}},
                              {0.f, 2, {-0.5f, 0.5f}, {1.f, 0.f}}};
    // The search stops short of the last row, which therefore serves as the fallback and keeps the
    // dereference valid. Blur 2 misses the first row and takes the three-ring one.
    const Fall& fall =
        *std::find_if(std::begin(Falls), std::end(Falls) - 1, [&](const Fall& f) { return blur >= f.leastBlur; });
    const int Rings = fall.rings;
    const float* Grow = fall.grow;
    const float* Opacity = fall.opacity;
    // Chosen for the outermost ring, the largest, and then shared by all of them.
    const int CornerSteps = cornerSteps(radius + blur * 0.5f, 6);
    const int Points = 4 * (CornerSteps + 1);
    // Moving in by more than half the shorter side would turn the outline inside out.
    const float deepest = std::min(max.x - min.x, max.y - min.y) * 0.5f;  // an outline moved in stops there
    const ImVec2 uv = list->_Data->TexUvWhitePixel;
    const bool fillInside = inside == ShadowInside::drawn;
    // These totals must match the loops below. Five rings with 2 corner steps have 12 points each:
    // 60 vertices, 4 * 72 = 288 indices for the strips and 30 more for a filled inside.
    list->PrimReserve((fillInside ? 3 * (Points - 2) : 0) + 6 * Points * (Rings - 1), Points * Rings);
    const ImDrawIdx first = ImDrawIdx(list->_VtxCurrentIdx);
    const float starts[4] = {-IM_PI / 2, 0, IM_PI / 2, IM_PI};
    for (int ring = 0; ring < Rings; ++ring) {
        const float grow = std::max(Grow[ring] * blur, -deepest);
        // The radius changes with the outline, so the corners stay concentric. At 0 a corner's
        // points coincide, but they are still written to keep the count.
        const float r = std::max(0.f, radius + grow);
        const ImVec2 a = min - ImVec2{grow, grow}, b = max + ImVec2{grow, grow};
        const ImVec2 centres[4] = {{b.x - r, a.y + r}, {b.x - r, b.y - r}, {a.x + r, b.y - r}, {a.x + r, a.y + r}};
        // The colour is made opaque first, since its alpha is already in the factor and would
        // otherwise be applied twice. An alpha of 0.5 on a ring of 0.84 gives 0.42.
        const ImU32 shade = withOpacity(color | IM_COL32_A_MASK, alpha * Opacity[ring]);
        for (int c = 0; c < 4; ++c)
            for (int i = 0; i <= CornerSteps; ++i) {
                const float angle = starts[c] + (IM_PI / 2) * float(i) / float(CornerSteps);
                list->PrimWriteVtx({centres[c].x + std::cos(angle) * r, centres[c].y + std::sin(angle) * r}, uv, shade);
            }
    }
    for (int i = 2; fillInside && i < Points; ++i) {  // the inside, a fan over the first outline
        list->PrimWriteIdx(first);
        list->PrimWriteIdx(ImDrawIdx(first + i - 1));
        list->PrimWriteIdx(ImDrawIdx(first + i));
    }
    // Two triangles join each side of a ring to the same side of the next one out. The index k
    // wraps to 0 after the last point, which closes the loop.
    for (int ring = 0; ring + 1 < Rings; ++ring)
        for (int i = 0; i < Points; ++i) {
            const ImDrawIdx in = ImDrawIdx(first + ring * Points), out = ImDrawIdx(in + Points);
            const ImDrawIdx j = ImDrawIdx(i), k = ImDrawIdx((i + 1) % Points);
            list->PrimWriteIdx(ImDrawIdx(in + j));
            list->PrimWriteIdx(ImDrawIdx(out + j));
            list->PrimWriteIdx(ImDrawIdx(out + k));
            list->PrimWriteIdx(ImDrawIdx(in + j));
            list->PrimWriteIdx(ImDrawIdx(out + k));
            list->PrimWriteIdx(ImDrawIdx(in + k));
        }
}

void linearGradient(ImDrawList* list, ImVec2 min, ImVec2 max, float radius, ImVec2 from, ImVec2 to,
                    const std::vector<Stop>& stops) {
    if (stops.empty()) return;
    const ImVec2 axis = to - from;
    const float length2 = axis.x * axis.x + axis.y * axis.y;
    const auto shape = roundedRectPath(min, max, radius);
    // Without a direction there is no gradient, and dividing by the length would fail; the last
    // colour fills the shape.
    if (length2 <= 0) {
        fillConvex(list, shape, [&](ImVec2) { return stops.back().color; });
        return;
    }
    const ImVec2 unit = axis * (1.f / std::sqrt(length2));
    const float length = std::sqrt(length2);
    // Projects the point on the axis: 0 at `from`, 1 at `to`, and beyond these outside the pair.
    auto locationOf = [&](ImVec2 p) { return ((p.x - from.x) * unit.x + (p.y - from.y) * unit.y) / length; };
    // One band per stretch between stops: inside a band the colour is linear, so a fan is exact.
    std::vector<float> edges = {-1e6f};
    // The far outer edges make the first and last bands take in everything beyond the stops. Stops
    // at 0 and 1 give three bands, the outer two in a single colour.
    for (const Stop& s : stops) edges.push_back(s.location);
    edges.push_back(1e6f);
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        // Stops at the same location enclose nothing, so they produce no band.
        if (edges[i + 1] <= edges[i]) continue;
        // Locations are fractions of the axis, while clipBand measures pixels along the unit
        // vector, hence the factor.
        auto band = clipBand(shape, from, unit, edges[i] * length, edges[i + 1] * length);
        fillConvex(list, band, [&](ImVec2 p) { return colorAt(stops, locationOf(p)); });
    }
}

// Cuts the shape into wedges, one per side of its outline, that meet at the centre. The wedges
// cover it without overlap as long as the centre lies inside.
void radialGradient(ImDrawList* list, ImVec2 min, ImVec2 max, float radius, ImVec2 center, float startRadius,
                    float endRadius, const std::vector<Stop>& stops) {
    if (stops.empty()) return;
    const auto shape = roundedRectPath(min, max, radius);
    // Equal radii would divide by zero; the tiny span makes an abrupt change of colour instead.
    const float span = std::max(1e-3f, endRadius - startRadius);
    auto colorOf = [&](ImVec2 p) {
        const float d = std::sqrt((p.x - center.x) * (p.x - center.x) + (p.y - center.y) * (p.y - center.y));
        return colorAt(stops, (d - startRadius) / span);
    };
    // Fans from the centre, each cut into rings so that the colour follows the distance.
    constexpr int Rings = 24;
    const ImVec2 uv = list->_Data->TexUvWhitePixel;
    const size_t n = shape.size();
    for (size_t i = 0; i < n; ++i) {
        const ImVec2 a = shape[i], b = shape[(i + 1) % n];
        // Each wedge takes 24 quads between 25 pairs of points: 144 indices and 50 vertices.
        // Neighbouring wedges do not share vertices.
        list->PrimReserve(Rings * 6, (Rings + 1) * 2);
        const ImDrawIdx base = ImDrawIdx(list->_VtxCurrentIdx);
        for (int r = 0; r <= Rings; ++r) {
            // Rings sit at equal fractions of the way to the outline, not at equal distances, so
            // each vertex has its colour worked out from its true distance.
            const float t = float(r) / Rings;
            const ImVec2 pa = center + (a - center) * t, pb = center + (b - center) * t;
            list->PrimWriteVtx(pa, uv, colorOf(pa));
            list->PrimWriteVtx(pb, uv, colorOf(pb));
        }
        // In the first ring both inner points are the centre, so one of its two triangles has no
        // area.
        for (int r = 0; r < Rings; ++r) {
            const ImDrawIdx k = ImDrawIdx(base + r * 2);
            list->PrimWriteIdx(k);
            list->PrimWriteIdx(ImDrawIdx(k + 1));
            list->PrimWriteIdx(ImDrawIdx(k + 3));
            list->PrimWriteIdx(k);
            list->PrimWriteIdx(ImDrawIdx(k + 3));
            list->PrimWriteIdx(ImDrawIdx(k + 2));
        }
    }
}

// Returns segments + 1 points, both ends included; `segments` must be at least 1. The points are
// even in t, not in distance along the curve.
std::vector<ImVec2> bezierPoints(ImVec2 p0, ImVec2 p1, ImVec2 p2, ImVec2 p3, int segments) {
    std::vector<ImVec2> points;
    points.reserve(size_t(segments) + 1);
    for (int i = 0; i <= segments; ++i) {
        const float t = float(i) / float(segments), u = 1.f - t;
        // The weights add up to 1: at t = 0.5 they are 1/8, 3/8, 3/8 and 1/8.
        const float w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
        points.push_back({w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y});
    }
    return points;
}

void dashedBezier(ImDrawList* list, ImVec2 p0, ImVec2 p1, ImVec2 p2, ImVec2 p3, ImU32 color, float width, float on,
                  float off) {
    // The dashes are measured along the resulting line, so they keep their length even where the
    // points crowd together.
    dashedPolyline(list, bezierPoints(p0, p1, p2, p3, 96), false, color, width, on, off);
}

void dashedPolyline(ImDrawList* list, const std::vector<ImVec2>& input, bool closed, ImU32 color, float width, float on,
                    float off) {
    // A positive `on` guarantees that the walk below advances. A gap of 0 is allowed: it ends at
    // once and the next dash follows directly.
    if (input.size() < 2 || on <= 0 || off < 0) return;
    std::vector<ImVec2> points = input;
    if (closed) points.push_back(input.front());
    std::vector<ImVec2> dash = {points.front()};
    bool drawing = true;
    // Carried over from one segment to the next, so a dash continues round a corner instead of
    // starting afresh there.
    float phase = 0;  // along the current dash or gap
    auto flush = [&] {
        // A lone point has no length to draw, as when the line ends just where a dash begins.
        if (dash.size() >= 2) list->AddPolyline(dash.data(), int(dash.size()), color, ImDrawFlags_None, width);
        dash.clear();
    };
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        ImVec2 a = points[i];
        const ImVec2 b = points[i + 1];
        float left = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
        const ImVec2 dir = left > 0 ? (b - a) * (1.f / left) : ImVec2{0, 0};
        while (left > 1e-5f) {
            const float length = drawing ? on : off;
            // Goes to the end of the segment or of the current dash or gap, whichever comes first.
            // With 4 on and 2 off, a segment of 10 gives a dash to 4, a gap to 6 and a dash to 10.
            const float step = std::min(left, length - phase);
            a = a + dir * step;
            if (drawing) dash.push_back(a);
            phase += step;
            left -= step;
            // The tolerance absorbs rounding, which could otherwise leave a sliver of a dash to be
            // walked separately.
            if (phase >= length - 1e-5f) {
                if (drawing) flush();
                drawing = !drawing;
                phase = 0;
                if (drawing) dash = {a};
            }
        }
    }
    // The line may end in the middle of a dash, which then still has to be drawn.
    if (drawing) flush();
}

// Only the vertex count is remembered, so the list must not be cleared before end().
Group::Group(ImDrawList* list) : list_(list), firstVertex_(list->VtxBuffer.Size) {}

// Changes vertices alone; clip rectangles already recorded keep their place. Since it multiplies
// the alpha present, a group inside another fades by both opacities.
void Group::end(float opacity, float scale, ImVec2 about) {
    if (opacity >= 1.f && scale == 1.f) return;
    for (int i = firstVertex_; i < list_->VtxBuffer.Size; ++i) {
        ImDrawVert& v = list_->VtxBuffer[i];
        // With `about` at x = 10 and scale 0.5, a vertex at x = 30 moves to 20.
        v.pos = about + (v.pos - about) * scale;
        v.col = withOpacity(v.col, opacity);
    }
}

ImVec2 tooltipPosition(ImVec2 size, ImVec2 itemMin, ImVec2 itemMax, ImVec2 display) {
    constexpr float Gap = 6, Margin = 4;
    // Centred on the control, then kept inside the margins. The inner max keeps the upper limit
    // from dropping below the lower one, which clamp does not allow, when the tooltip is wider
    // than the display.
    const float x = std::clamp((itemMin.x + itemMax.x - size.x) * 0.5f, Margin, std::max(Margin, display.x - size.x - Margin));
    // For a control ending at 580 on a display 600 high, a tooltip 30 high would run from 586 to
    // 616. That passes the limit of 596, so it goes above, unless it would start within the margin
    // there.
    const float below = itemMax.y + Gap, above = itemMin.y - Gap - size.y;
    // Below the control, or above it when the display ends first.
    const float y = below + size.y <= display.y - Margin || above < Margin ? below : above;
    return ImVec2(x, y);
}

void tooltipFor(const std::string& text, ImVec2 itemMin, ImVec2 itemMax) {
    if (text.empty()) return;
    const Vec2 padding = popupPadding();
    const ImVec2 textSize = ImGui::CalcTextSize(text.c_str());
    // Worked out before the window exists, because the position depends on it; the same rectangle
    // is recorded at the end.
    const ImVec2 size(textSize.x + 2 * padding.x, textSize.y + 2 * padding.y);
    const ImVec2 at = tooltipPosition(size, itemMin, itemMax, ImGui::GetIO().DisplaySize);
    ImGui::SetNextWindowPos(at);
    PopupPaddingScope padded;
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(text.c_str());
    ImGui::EndTooltip();
    ControlTable::shared().record("tooltip", Rect{at.x, at.y, size.x, size.y}, text);
}

void tooltip(const std::string& text, float delay) {
    // Refers to the item submitted last, so the call belongs directly after that item.
    if (text.empty() || !ImGui::IsItemHovered()) return;
    // The timer counts how long the item has been hovered. With a delay of 0.5 and 0.2 seconds
    // passed, a frame is requested 0.3 seconds from now.
    if (GImGui->HoveredIdTimer >= delay)
        tooltipFor(text, ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    else
        requestFrameAfter(delay - GImGui->HoveredIdTimer);  // the pointer may rest there without moving
}

// Chooses a side of the anchor, opens the ImGui popup there and adds the arrow. endPopover() may
// be called only when this returns true. A `height` of 0 or less lets the content decide.
bool beginPopover(const char* id, ImVec2 anchorMin, ImVec2 anchorMax, float width, ImU32 background, ImU32 border,
                  float radius, PopoverSide side, float arrow, float height) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float centre = (anchorMin.x + anchorMax.x) * 0.5f;
    // The left edge wins when the popover is wider than the display.
    const float x = std::max(0.f, std::min(centre - width * 0.5f, display.x - width));
    const float belowTop = anchorMax.y + arrow, aboveBottom = anchorMin.y - arrow;
    // The room on each side, inside the display's edges.
    const float roomBelow = display.y - PopoverMargin - belowTop, roomAbove = aboveBottom - PopoverMargin;
    // Its height: the one given, or the one its content gave it when it last showed.
    float wanted = height;
    if (wanted <= 0) {
        char name[32];
        // This is the name ImGui gives a popup's window, so last time's size can be looked up. On
        // the first showing there is none, and the requested side is kept without a check.
        std::snprintf(name, sizeof name, "##Popup_%08x", ImGui::GetID(id));
        if (const ImGuiWindow* shown = ImGui::FindWindowByName(name)) wanted = shown->SizeFull.y;
    }
    if (wanted > 0) {
        // The other side when only it has room; when neither has, the roomier one.
        const bool fitsBelow = wanted <= roomBelow, fitsAbove = wanted <= roomAbove;
        // A popover of 300 meant for below, with 200 there and 250 above, goes above: it fits
        // neither side, but more of it shows.
        if (side == PopoverSide::below && !fitsBelow && (fitsAbove || roomAbove > roomBelow)) side = PopoverSide::above;
        else if (side == PopoverSide::above && !fitsAbove && (fitsBelow || roomBelow > roomAbove)) side = PopoverSide::below;
    }
    // Above, the popover hangs from its bottom edge whatever height its content gives it; no
    // higher than its side's room.
    const bool above = side == PopoverSide::above;
    const float room = std::max(0.f, above ? roomAbove : roomBelow);
    // A vertical pivot of 1 pins the bottom edge instead of the top, so content that grows extends
    // upwards, away from the anchor.
    ImGui::SetNextWindowPos(ImVec2(x, above ? aboveBottom : belowTop), ImGuiCond_Always, ImVec2(0, above ? 1.f : 0.f));
    if (height > 0)
        ImGui::SetNextWindowSize(ImVec2(width, std::min(height, room)));
    else {
        ImGui::SetNextWindowSize(ImVec2(width, 0));
        // Equal widths fix that dimension, while the height may follow the content up to the room
        // available.
        ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0), ImVec2(width, room));
    }
    ImGui::PushStyleColor(ImGuiCol_PopupBg, background);
    ImGui::PushStyleColor(ImGuiCol_Border, border);
    ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, radius);
    ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, 1.f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    const bool open = ImGui::BeginPopup(id, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
    // Popped straight after BeginPopup, whether or not it opened: the window has taken its styles
    // by then, and the contents should see the caller's.
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
    if (open && arrow > 0) {
        // The arrow from the popover's edge to the anchor, over the edge's border line.
        const ImVec2 min = ImGui::GetWindowPos(), size = ImGui::GetWindowSize();
        const ImVec2 max(min.x + size.x, min.y + size.y);
        const float half = arrow;
        // Keeps the arrow's base off the rounded corners, even if the tip then no longer points at
        // the anchor's centre.
        const float tipX = std::max(min.x + radius + half, std::min(centre, max.x - radius - half));
        const float edge = above ? max.y : min.y, tip = above ? anchorMin.y : anchorMax.y;
        // Skips the arrow when the popover's edge has ended up past the anchor's, where it would
        // point backwards.
        if (above ? edge <= tip : edge >= tip) {
            // The base reaches one pixel into the popover, so the fill hides the border line there
            // and the two appear as one shape.
            const float inward = above ? -1.f : 1.f;
            const ImVec2 left(tipX - half, edge + inward), right(tipX + half, edge + inward), point(tipX, tip);
            ImDrawList* list = ImGui::GetWindowDrawList();
            // The arrow lies outside the popup's own clip rectangle and would be cut off.
            list->PushClipRectFullScreen();
            list->AddTriangleFilled(left, point, right, background);
            list->AddLine(ImVec2(left.x, edge), point, border, 1.f);
            list->AddLine(point, ImVec2(right.x, edge), border, 1.f);
            list->PopClipRect();
        }
    }
    return open;
}

void endPopover() { ImGui::EndPopup(); }

namespace {
// The mark a cover's child window keeps in its own state storage.
ImGuiID coverMark() {
    // Hashed without a window's ID stack, so the cover and its parent arrive at the same key.
    static const ImGuiID mark = ImHashStr("ui::draw::cover");
    return mark;
}
}  // namespace

// Opens a child window over the area with an invisible button filling it. endCover() must follow
// every time, as ImGui requires EndChild whatever BeginChild returned.
void beginCover(const char* id, ImVec2 min, ImVec2 max) {
    // ImGui reads a child size of 0 as the remaining space, so an empty area is raised to one
    // pixel.
    const ImVec2 size(std::max(1.f, max.x - min.x), std::max(1.f, max.y - min.y));
    ImGui::SetCursorScreenPos(min);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::BeginChild(id, size, false,
                      ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                          ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav);
    ImGui::PopStyleVar();
    // The child is the current window here, so the mark goes into its storage, where
    // coverHovered() looks for it.
    ImGui::GetStateStorage()->SetBool(coverMark(), true);
    // The face: a press on it is an item's, so it neither reaches a view beneath nor moves the
    // focus to the cover; the items drawn after it over the face take theirs.
    ImGui::SetCursorScreenPos(min);
    ImGui::InvisibleButton("##cover-face", size, ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                                                     ImGuiButtonFlags_MouseButtonMiddle | ImGuiButtonFlags_AllowItemOverlap);
    ImGui::SetItemAllowOverlap();
}

void endCover() { ImGui::EndChild(); }

// Call it from the window that holds the cover, outside beginCover() and endCover(): the hovered
// window must be a direct child of the current one. Other children lack the mark and do not count.
bool coverHovered() {
    const ImGuiWindow* hovered = GImGui->HoveredWindow;
    return hovered && hovered->ParentWindow == ImGui::GetCurrentWindowRead() &&
           (hovered->Flags & ImGuiWindowFlags_ChildWindow) && hovered->StateStorage.GetBool(coverMark());
}

void closePopover(const char* id) {
    ImGuiContext& g = *GImGui;
    // The ID depends on the current ID stack, so this has to be called in the same scope in which
    // the popover was opened.
    const ImGuiID popup = ImGui::GetID(id);
    // Popups opened from this one sit higher on the stack and close with it; `true` hands the
    // focus back to the window beneath. A popover that is not open matches nothing.
    for (int level = 0; level < g.OpenPopupStack.Size; ++level)
        if (g.OpenPopupStack[level].PopupId == popup) return ImGui::ClosePopupToLevel(level, true);
}

}  // namespace ui::draw
