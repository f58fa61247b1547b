// The audio panel's drawn pieces, as geometry and as the draw data of a headless frame: the
// graphs' frame and grid, points mapped and held at the edges (no vertex ever NaN), bar widths,
// the waveform's band, the beat indicator's look and colours, and the texts of the tempo and the
// playback times.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/audiopanel/AudioPanelTopBar.h"
#include "app/audiopanel/GraphViews.h"
#include "app/audiopanel/TempoViews.h"
#include "app/design/DSSupport.h"
#include "app/design/SystemColors.h"
#include "tests/app/audiopanel/AudioPanelTestSupport.h"
#include "tests/support/ImGuiHarness.h"

using namespace audiograph;

namespace {

constexpr float Inf = std::numeric_limits<float>::infinity();
const float NaN = std::nanf("");

std::vector<ImDrawVert> vertices(const ImGuiHarness& harness) {
    std::vector<ImDrawVert> all;
    ImDrawData* data = harness.drawData();
    for (int l = 0; data && l < data->CmdListsCount; ++l)
        for (const ImDrawVert& v : data->CmdLists[l]->VtxBuffer) all.push_back(v);
    return all;
}

bool hasVertexAt(const ImGuiHarness& harness, ImU32 color, ImVec2 p, float tolerance = 0.01f) {
    for (const ImDrawVert& v : vertices(harness))
        if (v.col == color && std::fabs(v.pos.x - p.x) <= tolerance && std::fabs(v.pos.y - p.y) <= tolerance) return true;
    return false;
}

ImU32 u32(const Color& c) { return ds::u32(c); }

// A headless frame that draws one piece at a rectangle of the window.
struct Frame {
    ImGuiHarness harness{ImGuiHarness::FrontEnd{}, ImVec2(600, 400), ImVec2(600, 400)};
    void draw(const std::function<void()>& piece) {
        harness.draw = piece;
        harness.frame();
    }
};

}  // namespace

TEST(GraphGeometryTest, ValuesMapToPointsHeldAtTheEdges) {
    // Levels: 1 on the top edge, 0 on the bottom, anything beyond held at the edge it overshoots,
    // and what is not a number on the bottom edge.
    const struct {
        float value, y;
    } levels[] = {{1, 0}, {0, 100}, {0.25f, 75}, {1.5f, 0}, {-0.2f, 100}, {Inf, 0}, {-Inf, 100}, {NaN, 100}};
    for (const auto& c : levels) EXPECT_EQ(levelY(c.value, 100), c.y) << c.value;
    // Samples around the centre line.
    const struct {
        float sample, y;
    } samples[] = {{1, 0}, {-1, 100}, {0, 50}, {1.2f, 0}, {-3, 100}, {Inf, 0}, {-Inf, 100}, {NaN, 50}};
    for (const auto& c : samples) EXPECT_EQ(sampleY(c.sample, 100), c.y) << c.sample;

    EXPECT_TRUE(seriesPoints({}, 200, 100).empty());
    EXPECT_TRUE(seriesPoints({0.5f}, 200, 100).empty()) << "one value draws nothing";
    EXPECT_EQ(seriesPoints({0, 1}, 200, 100), (std::vector<ui::Vec2>{{0, 100}, {200, 0}})) << "edge to edge";
    EXPECT_EQ(seriesPoints({0, 0.5f, 1}, 200, 100), (std::vector<ui::Vec2>{{0, 100}, {100, 50}, {200, 0}}));
    EXPECT_EQ(waveformPoints({1, 0, -1}, 200, 100), (std::vector<ui::Vec2>{{0, 0}, {100, 50}, {200, 100}}));
    EXPECT_EQ(gridLines(100), (std::vector<float>{25, 50, 75}));
}

TEST(GraphGeometryTest, BarsShareTheWidthWithGapsOfThreeAndNeverGoBelowTwo) {
    const struct {
        size_t count;
        float width, barWidth;
    } widths[] = {{13, 300, (300.f - 14 * 3) / 13}, {1, 100, 94}, {4, 100, 21.25f}, {100, 200, 2}, {0, 100, 0}};
    for (const auto& c : widths) EXPECT_FLOAT_EQ(barWidth(c.count, c.width), c.barWidth) << c.count << " in " << c.width;

    std::vector<float> thirteen(13, 0.5f);
    thirteen[0] = 1;
    thirteen[1] = 1.5f;
    thirteen[2] = -0.2f;
    thirteen[3] = NaN;
    const auto bars = barRects(thirteen, 300, 100);
    ASSERT_EQ(bars.size(), 13u);
    EXPECT_FLOAT_EQ(bars[0].x, 3);
    EXPECT_FLOAT_EQ(bars[0].h, 96) << "a full bar stops 4 below the top";
    EXPECT_FLOAT_EQ(bars[0].y, 4);
    EXPECT_FLOAT_EQ(bars[1].h, 96);
    EXPECT_FLOAT_EQ(bars[2].h, 0);
    EXPECT_FLOAT_EQ(bars[3].h, 0) << "not a number: an empty bar";
    EXPECT_FLOAT_EQ(bars[4].h, 48);
    EXPECT_FLOAT_EQ(bars[4].y + bars[4].h, 100) << "standing on the bottom edge";
    EXPECT_NEAR(bars[12].x, 3 + 12 * (19.846f + 3), 1e-2);
    // Too many for the width: 2 wide, a step of 5, the rest past the right edge.
    const auto narrow = barRects(std::vector<float>(100, 1), 200, 50);
    EXPECT_FLOAT_EQ(narrow[1].x - narrow[0].x, 5);
    EXPECT_GT(narrow.back().x, 200);
}

TEST(GraphDrawingTest, TheFrameGridLineAndFillInTheirExactColours) {
    Frame frame;
    const ui::Rect rect{50, 40, 300, 100};
    const Color green = systemColor(SystemColor::green, ColorScheme::dark);
    const Color backdrop = Color::hex(0x131720);
    frame.draw([&] { ScrollingGraphView{{0, 0.5f, 1, NaN, Inf, -Inf, 1.5f}, green}.draw(rect, backdrop); });
    auto& h = frame.harness;
    for (const ImDrawVert& v : vertices(h)) {
        ASSERT_FALSE(std::isnan(v.pos.x) || std::isnan(v.pos.y)) << "no vertex is NaN";
        if ((v.col & 0x00FFFFFF) == (u32(green) & 0x00FFFFFF)) {
            ASSERT_TRUE(v.pos.y >= rect.y - 20 && v.pos.y <= rect.maxY() + 20) << "held at the edges (the joins of a thick line reach out a little): " << v.pos.y;
        }
    }
    // The panel grey fills the rectangle; the grid's three lines are white at 0.06.
    const auto grey = h.colorBounds(IM_COL32(20, 20, 20, 255));
    ASSERT_EQ(grey.size(), 1u);
    EXPECT_NEAR(grey[0].x, rect.x, 0.5);
    EXPECT_NEAR(grey[0].w, rect.maxY(), 0.5);
    const auto grid = h.colorBounds(IM_COL32(255, 255, 255, 15));
    ASSERT_EQ(grid.size(), 1u);
    EXPECT_NEAR(grid[0].y, rect.y + 25, 2.5);
    EXPECT_NEAR(grid[0].w, rect.y + 75, 2.5);
    EXPECT_FALSE(h.drewColor(IM_COL32(255, 255, 255, 38))) << "no centre line unless asked";
    // The line, its glow at 0.3, and the fill from 0.35 at the top edge.
    const ImU32 line = u32(green), glow = u32(green.withOpacity(0.3));
    EXPECT_TRUE(h.drewColor(line));
    EXPECT_TRUE(h.drewColor(glow));
    EXPECT_TRUE(hasVertexAt(h, u32(green.withOpacity(0.35)), ImVec2(rect.x + 100, rect.y))) << "value 1 at the top";
    // The corners' outsides are painted in the colour behind the graph.
    const auto corners = h.colorBounds(u32(backdrop));
    ASSERT_EQ(corners.size(), 1u);
    EXPECT_EQ(corners[0].x, rect.x);
    EXPECT_EQ(corners[0].z, rect.maxX());

    frame.draw([&] { ScrollingGraphView{{0.2f}, green, true}.draw(rect, backdrop); });
    EXPECT_FALSE(h.drewColor(line)) << "a single value draws no line";
    EXPECT_TRUE(h.drewColor(IM_COL32(255, 255, 255, 38))) << "the centre line when asked";
}

TEST(GraphDrawingTest, BandsBarsAndTheWaveformBand) {
    Frame frame;
    auto& h = frame.harness;
    const ui::Rect rect{20, 20, 200, 100};
    const Color backdrop = Color::hex(0x131720);
    const Color purple = systemColor(SystemColor::purple, ColorScheme::dark),
                yellow = systemColor(SystemColor::yellow, ColorScheme::dark),
                green = systemColor(SystemColor::green, ColorScheme::dark);
    // Series of different lengths each span the full width.
    frame.draw([&] {
        MultiLineScrollingGraphView{{{{0, 0}, purple}, {{0.5f, 0.5f, 0.5f}, yellow}, {{}, green}}}.draw(rect, backdrop);
    });
    for (const Color& c : {purple, yellow}) {
        const auto b = h.colorBounds(u32(c));
        ASSERT_EQ(b.size(), 1u);
        EXPECT_NEAR(b[0].x, rect.x, 1);
        EXPECT_NEAR(b[0].z, rect.maxX(), 1);
    }
    EXPECT_FALSE(h.drewColor(u32(green))) << "an empty series is skipped";
    EXPECT_TRUE(hasVertexAt(h, u32(yellow.withOpacity(0.2 * 0.5)), ImVec2(rect.x, rect.y + 50)));

    // Bars fade from the full colour at their top to 0.3 at the bottom.
    const Color cyan = systemColor(SystemColor::cyan, ColorScheme::dark);
    frame.draw([&] { BarChartView{{1, 0.5f}, cyan}.draw(rect, backdrop); });
    const float b = barWidth(2, rect.w);
    EXPECT_TRUE(hasVertexAt(h, u32(cyan.withOpacity(0.3)), ImVec2(rect.x + 3, rect.maxY())));
    EXPECT_TRUE(hasVertexAt(h, u32(cyan), ImVec2(rect.x + 3 + b + 3 + b / 2, rect.maxY() - 48), b / 2 + 0.01f))
        << "the half bar's top";

    // The waveform: mint fills brighter towards the edges, nothing on the centre line where the
    // line crosses it.
    const Color mint = systemColor(SystemColor::mint, ColorScheme::dark);
    frame.draw([&] { WaveformGraphView{{0.5f, -0.5f}, mint}.draw(rect, backdrop); });
    EXPECT_TRUE(h.drewColor(IM_COL32(255, 255, 255, 31))) << "the centre line at 0.12";
    EXPECT_FALSE(h.drewColor(IM_COL32(255, 255, 255, 15))) << "no quarter grid";
    EXPECT_TRUE(hasVertexAt(h, u32(mint.withOpacity(0.125)), ImVec2(rect.x, rect.y + 25)));
    EXPECT_TRUE(hasVertexAt(h, u32(mint.withOpacity(0.125)), ImVec2(rect.maxX(), rect.y + 75)));
    EXPECT_TRUE(hasVertexAt(h, u32(mint.withOpacity(0)), ImVec2(rect.x + 100, rect.y + 50))) << "the crossing";
    EXPECT_TRUE(h.drewColor(u32(mint)));
    EXPECT_TRUE(h.drewColor(u32(mint.withOpacity(0.3))));
    frame.draw([&] { WaveformGraphView{{0.9f}, mint}.draw(rect, backdrop); });
    EXPECT_FALSE(h.drewColor(u32(mint))) << "fewer than 2 samples: the frame and centre line only";
}

TEST(BeatIndicatorTest, TheLookAtRestAroundTheGlowThresholdAndOnABeat) {
    const auto rest = BeatIndicatorLook::of(0, 200, 100);
    EXPECT_FALSE(rest.glow);
    EXPECT_DOUBLE_EQ(rest.ringRadius, 35);
    EXPECT_DOUBLE_EQ(rest.ringOpacity, 0.25);
    EXPECT_DOUBLE_EQ(rest.ringWidth, 2.5);
    EXPECT_DOUBLE_EQ(rest.numberOpacity, 0.7);
    EXPECT_DOUBLE_EQ(rest.captionOpacity, 0.3);
    EXPECT_FALSE(BeatIndicatorLook::of(0.01, 200, 100).glow) << "strictly above 0.01";
    EXPECT_TRUE(BeatIndicatorLook::of(0.02, 200, 100).glow);
    const auto beat = BeatIndicatorLook::of(1, 200, 100);
    EXPECT_TRUE(beat.glow);
    EXPECT_DOUBLE_EQ(beat.d, 100);
    EXPECT_DOUBLE_EQ(beat.glowRadius, 68);
    EXPECT_NEAR(beat.ringRadius, 37.8, 1e-9);
    EXPECT_DOUBLE_EQ(beat.ringWidth, 4.5);
    EXPECT_DOUBLE_EQ(beat.numberSize, 30);
    EXPECT_EQ(beat.numberCentre, (ui::Vec2{100, 44}));
    EXPECT_EQ(beat.captionCentre, (ui::Vec2{100, 66}));
    EXPECT_DOUBLE_EQ(beat.washOpacity, 0.08);
    EXPECT_DOUBLE_EQ(beat.glowOpacities[0], 0.5);
    EXPECT_DOUBLE_EQ(beat.glowOpacities[1], 0.15);

    // Drawn: orange only in the ring at rest; the wash and the glow's centre on a beat.
    Frame frame;
    auto& h = frame.harness;
    const Color orange = systemColor(SystemColor::orange, ColorScheme::dark);
    const Color backdrop = Color::hex(0x131720);
    const ui::Rect tile{100, 100, 200, 100};
    for (const double f : {0.0, 0.01, 0.02, 1.0}) {
        SCOPED_TRACE(f);
        frame.draw([&] { BeatIndicatorView::draw(tile, f, 120.9f, ColorScheme::dark, backdrop); });
        const auto look = BeatIndicatorLook::of(f, tile.w, tile.h);
        EXPECT_TRUE(h.drewColor(u32(orange.withOpacity(look.ringOpacity)))) << "the ring";
        // (At 0.02 the wash's opacity rounds to nothing and is not drawn.)
        EXPECT_EQ(hasVertexAt(h, u32(orange.withOpacity(0.08 * f)), ImVec2(tile.x, tile.y)), f == 1.0) << "the wash";
        EXPECT_EQ(hasVertexAt(h, u32(orange.withOpacity(0.5 * f)), ImVec2(200, 150)), look.glow) << "the glow's centre";
        EXPECT_TRUE(h.drewColor(IM_COL32(20, 20, 20, 255))) << "the tile grey";
        EXPECT_EQ(audiopaneltest::textOf("audio-bpm-value"), "120");
        EXPECT_TRUE(h.showsText("BPM"));
    }
}

TEST(TempoTextTest, TheTempoAsAWholeNumberAndPlaybackTimesAsMinutesAndSeconds) {
    const struct {
        float bpm;
        const char* text;
    } tempos[] = {{120.9f, "120"}, {99.99f, "99"},        {0, "0"}, {300, "300"}, {NaN, "--"}, {Inf, "--"}, {-Inf, "--"},
                  {1e30f, "9200000000000000000"}, {-1e30f, "-9200000000000000000"}, {-3.5f, "-3"}};
    for (const auto& c : tempos) EXPECT_EQ(tempoText(c.bpm), c.text) << c.bpm;

    const struct {
        float seconds;
        const char* text;
    } times[] = {{0, "0:00"},  {100, "1:40"},         {200, "3:20"},  {59.9f, "0:59"},       {3725, "62:05"},
                 {-5, "0:00"}, {NaN, "0:00"},         {Inf, "0:00"},  {-Inf, "0:00"},        {1e30f, "35791394:07"}};
    for (const auto& c : times) EXPECT_EQ(formatPlaybackTime(c.seconds), c.text) << c.seconds;
}
