#pragma once
// The audio panel's graphs: a series as a glowing line over a soft fill (ScrollingGraphView),
// several thinner series over one another (MultiLineScrollingGraphView), bars standing on the
// bottom edge (BarChartView) and the waveform around a centre line (WaveformGraphView). All share
// one frame: a dark panel with rounded corners of radius 6 and three faint grid lines (the
// waveform has only its centre line). They keep no state; each draw draws the arrays it is given,
// oldest value first, so the panel's polls make them scroll.
//
// The geometry is plain functions (points in the graph's own space: origin at its top-left
// corner, y growing downwards) that tests call without drawing. A value that is not a number
// counts as nothing: the bottom edge for a level, the centre line for a sample, an empty bar.
#include <vector>

#include "app/design/Tokens.h"
#include "platform/ui/Geometry.h"

namespace audiograph {

inline constexpr float CornerRadius = 6;
// The panel of every graph: opaque grey of white level 0.08.
Color frameColor();
// The quarter grid lines' heights (H × 0.25, 0.5, 0.75), white at opacity 0.06, 0.5 wide.
std::vector<float> gridLines(float height);

// A level (0 bottom, 1 top) as a height: H - v·H held inside 0..H.
float levelY(float value, float height);
// Each value's point: x = i·W/(N-1), y = levelY; nothing for fewer than 2 values.
std::vector<ui::Vec2> seriesPoints(const std::vector<float>& values, float width, float height);
// A sample (1 top, -1 bottom, 0 on the centre line) as a height: mid - s·mid held inside 0..H.
float sampleY(float sample, float height);
std::vector<ui::Vec2> waveformPoints(const std::vector<float>& samples, float width, float height);

// Bars: a margin and gaps of 3, width max(2, (W - (N+1)·3)/N), heights clamp(v, 0, 1)·(H - 4).
float barWidth(size_t count, float width);
std::vector<ui::Rect> barRects(const std::vector<float>& values, float width, float height);
inline constexpr float BarCornerRadius = 2;

struct Series {
    std::vector<float> values;
    Color color;
};

// Every draw takes the graph's rectangle in window points and the colour behind it, which paints
// the outside of the rounded corners.
struct ScrollingGraphView {
    std::vector<float> values;
    Color color;
    bool showCenterLine = false;
    void draw(ui::Rect rect, const Color& backdrop) const;
};

struct MultiLineScrollingGraphView {
    std::vector<Series> series;
    bool showCenterLine = false;
    void draw(ui::Rect rect, const Color& backdrop) const;
};

struct BarChartView {
    std::vector<float> values;
    Color barColor;
    void draw(ui::Rect rect, const Color& backdrop) const;
};

struct WaveformGraphView {
    std::vector<float> samples;
    Color color;
    void draw(ui::Rect rect, const Color& backdrop) const;
};

}  // namespace audiograph
