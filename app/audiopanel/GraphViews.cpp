/*
 * Turns lists of values into graph shapes and paints them through a Dear ImGui draw list. The
 * geometry functions work in the graph's own coordinates, with the origin at its top left and y
 * growing downwards, and hold bad values inside the graph; the points are then moved to the screen
 * and drawn as fills and lines. Fills get their gradients from a Shade that colours each vertex by
 * its height. Every view draws through `framed`, which clips, paints the background, runs the
 * view's content and finally covers the corners.
 */
#include "app/audiopanel/GraphViews.h"

#include <algorithm>
#include <cmath>

#include "app/audiopanel/GraphDrawing.h"
#include "app/design/DSSupport.h"

namespace audiograph {

namespace {

// A quarter circle is drawn in 6 steps of 15 degrees, which takes 7 points because both ends are
// included.
constexpr int ArcSegments = 6;

// Held inside 0..limit; a value that is not a number gives `fallback`.
float held(double y, float limit, float fallback) {
    // This test has to come first: std::max(0.0, y) gives 0 for a value that is not a number,
    // which would put the point on the top edge.
    if (std::isnan(y)) return fallback;
    return float(std::min(double(limit), std::max(0.0, y)));
}

// The values spread from the left edge to the right (x = i·W/(N-1)) at the heights `y` gives;
// nothing for fewer than 2 values.
template <class Height>
std::vector<ui::Vec2> spread(const std::vector<float>& values, float width, Height y) {
    // One value would divide by zero below, and with none the unsigned size() - 1 would wrap round
    // to a huge number.
    if (values.size() < 2) return {};
    // With 5 values over a width of 100 the step is 25 and the points lie at 0, 25, 50, 75 and
    // 100. Each x is multiplied out from its index, so rounding errors do not add up along the
    // line.
    const double step = double(width) / double(values.size() - 1);
    std::vector<ui::Vec2> points;
    points.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i) points.push_back({float(double(i) * step), y(values[i])});
    return points;
}

std::vector<ImVec2> placed(ui::Rect rect, const std::vector<ui::Vec2>& points) {
    std::vector<ImVec2> out;
    out.reserve(points.size());
    for (ui::Vec2 p : points) out.push_back(at(rect, p));
    return out;
}

void drawGrid(ImDrawList* list, ui::Rect rect, bool centreLine) {
    const ImU32 grid = ds::u32(Color::white(0.06));
    for (float y : gridLines(rect.h))
        list->AddLine(ImVec2(rect.x, rect.y + y), ImVec2(rect.maxX(), rect.y + y), grid, 0.5f);
    // The grid already has a line at half height; this brighter one is drawn on top of it.
    if (centreLine)
        list->AddLine(ImVec2(rect.x, rect.y + rect.h * 0.5f), ImVec2(rect.maxX(), rect.y + rect.h * 0.5f),
                      ds::u32(Color::white(0.15)), 0.5f);
}

// A line graph's series: the fill from the line down to the bottom edge, shaded from `fillTop`
// at the top of the graph to nothing at its bottom, then the line.
void drawSeries(ImDrawList* list, ui::Rect rect, const std::vector<float>& values, const Color& color, double fillTop,
                float lineWidth, bool glow) {
    const auto line = placed(rect, seriesPoints(values, rect.w, rect.h));
    if (line.size() < 2) return;
    // levelY keeps the points at or above the bottom edge, so no segment crosses the base here.
    fillToBase(list, line, rect.maxY(), verticalGradient(color, rect.y, float(fillTop), rect.maxY(), 0.f));
    strokeLine(list, line, ds::u32(color), lineWidth);
    // The glow is a wider stroke at 30% of the colour's opacity, laid over the line rather than
    // under it.
    if (glow) strokeLine(list, line, ds::u32(color.withOpacity(color.opacity * 0.3)), 5.f);
}

}  // namespace

// ---- Geometry

Color frameColor() { return Color{0.08, 0.08, 0.08, 1}; }

std::vector<float> gridLines(float height) { return {height * 0.25f, height * 0.5f, height * 0.75f}; }

float levelY(float value, float height) { return held(double(height) - double(value) * height, height, height); }

std::vector<ui::Vec2> seriesPoints(const std::vector<float>& values, float width, float height) {
    return spread(values, width, [height](float v) { return levelY(v, height); });
}

float sampleY(float sample, float height) {
    const double mid = double(height) * 0.5;
    return held(mid - double(sample) * mid, height, float(mid));
}

std::vector<ui::Vec2> waveformPoints(const std::vector<float>& samples, float width, float height) {
    return spread(samples, width, [height](float s) { return sampleY(s, height); });
}

// There is a gap of 3 before, between and after the bars, hence count + 1 gaps: 10 bars in a width
// of 133 are 10 wide each. The minimum of 2 wins when space runs out, so 64 bars in the same width
// reach x = 320, and the view's clip cuts off the rest.
float barWidth(size_t count, float width) {
    if (count == 0) return 0;
    return float(std::max(2.0, (double(width) - double(count + 1) * 3.0) / double(count)));
}

std::vector<ui::Rect> barRects(const std::vector<float>& values, float width, float height) {
    std::vector<ui::Rect> bars;
    if (values.empty()) return bars;
    // A full bar stops 4 below the top. For a height of 104, value 1 gives a bar 100 high starting
    // at y = 4, and 0.5 one 50 high starting at 54. A graph lower than 4 gives negative heights,
    // which the chart skips.
    const double usable = double(height) - 4.0;
    const double b = barWidth(values.size(), width);
    for (size_t i = 0; i < values.size(); ++i) {
        // std::clamp passes on a value that is not a number, so that case is turned into 0
        // separately.
        const double v = std::isnan(values[i]) ? 0.0 : std::clamp(double(values[i]), 0.0, 1.0);
        const double h = v * usable;
        const double x = 3.0 + double(i) * (b + 3.0);
        bars.push_back({float(x), float(double(height) - h), float(b), float(h)});
    }
    return bars;
}

// ---- Drawing pieces

Shade verticalGradient(const Color& color, float y0, float top, float y1, float bottom) {
    // The colour and limits are captured by copy, so the shade may outlive the arguments it was
    // made from.
    return [color, y0, top, y1, bottom](float y) {
        const float span = y1 - y0;
        // An empty or reversed span takes the bottom opacity and avoids dividing by zero.
        const float t = span > 0 ? std::clamp((y - y0) / span, 0.f, 1.f) : 1.f;
        return ds::u32(color.withOpacity(color.opacity * double(top + (bottom - top) * t)));
    };
}

void shadedQuad(ImDrawList* list, ImVec2 a, ImVec2 b, ImVec2 c, ImVec2 d, const Shade& shade) {
    const ImVec2 uv = list->_Data->TexUvWhitePixel;
    // The reserved counts must equal the indices and vertices written below. The base index is
    // read after reserving, which may restart the numbering, and before the writes, which advance
    // it.
    list->PrimReserve(6, 4);
    const ImDrawIdx base = ImDrawIdx(list->_VtxCurrentIdx);
    for (ImVec2 p : {a, b, c, d}) list->PrimWriteVtx(p, uv, shade(p.y));
    for (int k : {0, 1, 2, 0, 2, 3}) list->PrimWriteIdx(ImDrawIdx(base + k));
}

void shadedConvex(ImDrawList* list, const std::vector<ImVec2>& polygon, const Shade& shade) {
    if (polygon.size() < 3) return;
    const ImVec2 uv = list->_Data->TexUvWhitePixel;
    const int n = int(polygon.size());
    // A fan of n points has n - 2 triangles, all sharing the first point: 8 points take 6
    // triangles and 18 indices.
    list->PrimReserve((n - 2) * 3, n);
    const ImDrawIdx base = ImDrawIdx(list->_VtxCurrentIdx);
    for (ImVec2 p : polygon) list->PrimWriteVtx(p, uv, shade(p.y));
    for (int k = 1; k + 1 < n; ++k) {
        list->PrimWriteIdx(base);
        list->PrimWriteIdx(ImDrawIdx(base + k));
        list->PrimWriteIdx(ImDrawIdx(base + k + 1));
    }
}

void fillToBase(ImDrawList* list, const std::vector<ImVec2>& line, float base, const Shade& shade) {
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const ImVec2 p = line[i], q = line[i + 1];
        const float dp = p.y - base, dq = q.y - base;
        // The comparisons are strict, so a segment that only touches the base with one end is not
        // cut.
        if ((dp < 0 && dq > 0) || (dp > 0 && dq < 0)) {
            // The share of the segment that lies before the crossing: with p 10 above the base and
            // q 30 below it, -10 / (-10 - 30) gives 0.25.
            const float t = dp / (dp - dq);
            const ImVec2 cross(p.x + (q.x - p.x) * t, base);
            // Each side of the cut is a triangle, passed as a quad with the crossing point given
            // twice; the second triangle of each quad has no area.
            shadedQuad(list, p, cross, cross, ImVec2(p.x, base), shade);
            shadedQuad(list, cross, q, ImVec2(q.x, base), cross, shade);
        } else {
            shadedQuad(list, p, q, ImVec2(q.x, base), ImVec2(p.x, base), shade);
        }
    }
}

void strokeLine(ImDrawList* list, const std::vector<ImVec2>& line, ImU32 color, float width) {
    if (line.size() < 2) return;
    list->AddPolyline(line.data(), int(line.size()), color, ImDrawFlags_None, width);
}

RoundedClip::RoundedClip(ImDrawList* list, ui::Rect rect, float radius, const Color& backdrop)
    : list_(list), rect_(rect), radius_(std::min({radius, rect.w * 0.5f, rect.h * 0.5f})), backdrop_(ds::u32(backdrop)) {
    // The clip is intersected with the one in force, so a graph cannot paint outside the panel's
    // own clip.
    list_->PushClipRect(ImVec2(rect.x, rect.y), ImVec2(rect.maxX(), rect.maxY()), true);
}

RoundedClip::~RoundedClip() {
    if (radius_ > 0) {
        // Each corner's outside: a fan from the corner point over the quarter arc.
        const struct {
            // `from` is the angle where the quarter arc starts. As y grows downwards, angles turn
            // clockwise on screen: pi points left and 1.5 pi up, which spans the top left corner.
            ImVec2 corner, centre;
            float from;
        } corners[] = {
            {ImVec2(rect_.x, rect_.y), ImVec2(rect_.x + radius_, rect_.y + radius_), float(M_PI)},
            {ImVec2(rect_.maxX(), rect_.y), ImVec2(rect_.maxX() - radius_, rect_.y + radius_), float(M_PI * 1.5)},
            {ImVec2(rect_.maxX(), rect_.maxY()), ImVec2(rect_.maxX() - radius_, rect_.maxY() - radius_), 0.f},
            {ImVec2(rect_.x, rect_.maxY()), ImVec2(rect_.x + radius_, rect_.maxY() - radius_), float(M_PI * 0.5)},
        };
        for (const auto& c : corners) {
            // The corner point must come first. The shape outside the arc is not convex, but every
            // part of the arc can be reached in a straight line from the corner, so a fan from
            // there fills it exactly.
            std::vector<ImVec2> fan = {c.corner};
            for (int k = 0; k <= ArcSegments; ++k) {
                const float a = c.from + float(M_PI * 0.5) * float(k) / ArcSegments;
                fan.push_back(ImVec2(c.centre.x + std::cos(a) * radius_, c.centre.y + std::sin(a) * radius_));
            }
            shadedConvex(list_, fan, [this](float) { return backdrop_; });
        }
    }
    // The clip is popped only after the corners are painted, which keeps them inside it too.
    list_->PopClipRect();
}

void fillFrame(ImDrawList* list, ui::Rect rect) {
    // The radius is limited just as in RoundedClip, so the background's corners and the painted
    // corner covers follow the same curve.
    list->AddRectFilled(ImVec2(rect.x, rect.y), ImVec2(rect.maxX(), rect.maxY()), ds::u32(frameColor()),
                        std::min({CornerRadius, rect.w * 0.5f, rect.h * 0.5f}));
}

// ---- Views

namespace {

// The frame over the rectangle, then the content inside its rounded clip.
void framed(ui::Rect rect, const Color& backdrop, const std::function<void(ImDrawList*)>& content) {
    if (rect.w <= 0 || rect.h <= 0) return;
    ImDrawList* list = ImGui::GetWindowDrawList();
    // Being a local, the clip ends after the content has been drawn, so its corner covers lie over
    // everything inside the frame.
    RoundedClip clip(list, rect, CornerRadius, backdrop);
    fillFrame(list, rect);
    content(list);
}

}  // namespace

void ScrollingGraphView::draw(ui::Rect rect, const Color& backdrop) const {
    framed(rect, backdrop, [&](ImDrawList* list) {
        drawGrid(list, rect, showCenterLine);
        drawSeries(list, rect, values, color, 0.35, 2.f, true);
    });
}

void MultiLineScrollingGraphView::draw(ui::Rect rect, const Color& backdrop) const {
    framed(rect, backdrop, [&](ImDrawList* list) {
        drawGrid(list, rect, showCenterLine);
        // The series are painted in list order, so a later one lies over those before it.
        for (const Series& s : series) drawSeries(list, rect, s.values, s.color, 0.2, 1.5f, false);
    });
}

void BarChartView::draw(ui::Rect rect, const Color& backdrop) const {
    framed(rect, backdrop, [&](ImDrawList* list) {
        drawGrid(list, rect, false);
        for (const ui::Rect& bar : barRects(values, rect.w, rect.h)) {
            if (bar.h <= 0) continue;
            // Rounded on top only: the two top corners are arcs, the bottom ones square.
            const ImVec2 min = at(rect, {bar.x, bar.y}), max(min.x + bar.w, min.y + bar.h);
            // Only the top is rounded, so the radius may take the bar's full height but just half
            // its width.
            const float r = std::min({BarCornerRadius, bar.w * 0.5f, bar.h});
            // The outline runs from the bottom left over both top arcs to the bottom right, which
            // keeps it convex as shadedConvex needs.
            std::vector<ImVec2> shape = {ImVec2(min.x, max.y)};
            for (const auto& [cx, from] : {std::pair{min.x + r, float(M_PI)}, std::pair{max.x - r, float(M_PI * 1.5)}})
                for (int k = 0; k <= ArcSegments; ++k) {
                    const float a = from + float(M_PI * 0.5) * float(k) / ArcSegments;
                    shape.push_back(ImVec2(cx + std::cos(a) * r, min.y + r + std::sin(a) * r));
                }
            shape.push_back(max);
            // The gradient spans the bar's own height, so a short bar also fades from full opacity
            // at its top to 0.3 at its foot.
            shadedConvex(list, shape, verticalGradient(barColor, min.y, 1.f, max.y, 0.3f));
        }
    });
}

void WaveformGraphView::draw(ui::Rect rect, const Color& backdrop) const {
    framed(rect, backdrop, [&](ImDrawList* list) {
        const float mid = rect.y + rect.h * 0.5f;
        list->AddLine(ImVec2(rect.x, mid), ImVec2(rect.maxX(), mid), ds::u32(Color::white(0.12)), 0.5f);
        const auto line = placed(rect, waveformPoints(samples, rect.w, rect.h));
        // With fewer than 2 samples the frame and the centre line still show.
        if (line.size() < 2) return;
        // Brighter towards the top and bottom edges, nothing on the centre line.
        const Shade above = verticalGradient(color, rect.y, 0.25f, mid, 0.f);
        const Shade below = verticalGradient(color, mid, 0.f, rect.maxY(), 0.25f);
        // fillToBase cuts segments at `mid`, so each quad lies on one side and uses a single
        // gradient. Both gradients are 0 at `mid`, so it does not matter which one colours the
        // vertices there.
        fillToBase(list, line, mid, [&](float y) { return y <= mid ? above(y) : below(y); });
        strokeLine(list, line, ds::u32(color), 2.f);
        strokeLine(list, line, ds::u32(color.withOpacity(color.opacity * 0.3)), 5.f);
    });
}

}  // namespace audiograph
