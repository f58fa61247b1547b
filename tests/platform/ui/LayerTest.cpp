// A layer moved with its content shows what drawing that content afresh shows, pixel for pixel:
// the part still in view moved, what came into view and its fresh rectangles drawn again; also as
// a canvas is panned, released and panned again in steps of any size, cards crossing its edges
// in bands drawn afresh, and held still. A change of its content draws it whole, and a window
// lets go of its picture once it draws no such layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "platform/ui/Draw.h"
#include "platform/ui/Window.h"

namespace {

constexpr int Width = 160, Height = 120;
// The layer's place in the window; the window draws round it too.
const ImVec2 LayerMin(12, 10), LayerMax(148, 104);

// What the layer shows, its content standing at `origin`: an opaque background first, then
// shapes, text and a picture of the font atlas that reach across its edges.
void content(ImDrawList* list, ImVec2 origin, ImU32 square) {
    list->PushClipRect(LayerMin, LayerMax, true);
    list->AddRectFilled(LayerMin, LayerMax, IM_COL32(20, 24, 32, 255));
    const auto at = [&](float x, float y) { return ImVec2(origin.x + x, origin.y + y); };
    for (int i = 0; i < 6; ++i)
        list->AddCircleFilled(at(float(-30 + 37 * i), float(12 + 17 * (i % 3))), 9.5f,
                              IM_COL32(40 * i, 255 - 30 * i, 120, 200), 24);
    list->AddRectFilledMultiColor(at(-20, 60), at(70, 90), IM_COL32(255, 0, 0, 255), IM_COL32(0, 255, 0, 255),
                                  IM_COL32(0, 0, 255, 255), IM_COL32(255, 255, 0, 255));
    list->AddBezierCubic(at(-40, 100), at(30, 0), at(90, 140), at(190, 20), IM_COL32(255, 160, 0, 255), 2.5f, 32);
    list->AddText(at(20, 30), IM_COL32(255, 255, 255, 255), "Plasma -> Kaleidoscope");
    list->AddRectFilled(at(100, 50), at(124, 74), square, 4.f);
    list->PopClipRect();
}

constexpr ImU32 Blue = IM_COL32(40, 90, 255, 255), Green = IM_COL32(30, 220, 60, 255);

struct Frame {
    ImVec2 origin;
    ImU32 square = Blue;
    std::optional<ui::draw::Layer> layer = std::nullopt;  // none: drawn as usual
    std::optional<ImVec4> told = std::nullopt;  // told fresh while the layer is drawn
};

// The window's picture (RGBA, top row first) after a frame; `shown`: read again after it was
// shown, when the window draws its last frame once more.
std::vector<unsigned char> picture(ui::UiWindow& window, const Frame& frame, bool shown = false) {
    window.draw = [&] {
        ImDrawList* list = ImGui::GetWindowDrawList();
        if (frame.layer) ui::draw::beginLayer(list, LayerMin, LayerMax, *frame.layer);
        content(list, frame.origin, frame.square);
        if (frame.told) ui::draw::freshInLayer(list, *frame.told);
        if (frame.layer) ui::draw::endLayer(list);
        // Beside the layer and over it, drawn as usual.
        list->AddRectFilled(ImVec2(0, 0), ImVec2(Width, 16), IM_COL32(200, 40, 40, 160));
    };
    window.frame();
    if (shown) window.present(true);
    int width = 0, height = 0;
    std::vector<unsigned char> rgba = window.readPixels(&width, &height);
    if (width != Width || height != Height) return {};
    return rgba;
}

ui::draw::Layer layer(ImVec2 origin, uint64_t content = 1, std::vector<ImVec4> fresh = {}) {
    ui::draw::Layer layer;
    layer.id = 7;
    layer.content = content;
    layer.origin = origin;
    layer.fresh = std::move(fresh);
    return layer;
}

// Pixels that differ between two pictures by more than the last bit of a colour's blend (a
// gradient's colours are interpolated from the frame buffer's corner: the layer's is another).
int differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    if (a.size() != b.size() || a.empty()) return -1;
    int count = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a[i + c]) - int(b[i + c])) > 1) {
                ++count;
                break;
            }
    return count;
}

}  // namespace

TEST(LayerTest, AMovedLayerShowsItsContentAsDrawnAfresh) {
    auto window = ui::UiWindow::create({"layer", "Layer", Width, Height});
    if (!window) GTEST_SKIP() << "no display: run under xvfb-run";
    struct Move {
        ImVec2 from, by;
    };
    // Whole pixels each way and across, a shift as wide as the layer, and a fraction of a pixel
    // (both drawn whole); each over two frames of moving, as a pan goes on.
    for (const Move move : {Move{{0, 0}, {7, 0}}, Move{{3, -4}, {0, -5}}, Move{{-20, 8}, {-13, 9}},
                            Move{{5, 5}, {160, 0}}, Move{{0, 0}, {2.5f, 1}}}) {
        SCOPED_TRACE(testing::Message() << "by " << move.by.x << ", " << move.by.y);
        ImVec2 origin = move.from;
        picture(*window, {origin, Blue, layer(origin)});
        for (int step = 0; step < 2; ++step) {
            origin = ImVec2(origin.x + move.by.x, origin.y + move.by.y);
            const std::vector<unsigned char> moved = picture(*window, {origin, Blue, layer(origin)});
            EXPECT_EQ(window->keptLayers(), 1);
            const std::vector<unsigned char> again = picture(*window, {origin, Blue, layer(origin)}, true);
            const std::vector<unsigned char> afresh = picture(*window, {origin, Blue});
            EXPECT_EQ(differing(moved, afresh), 0);
            // Drawn once more for a reading after it was shown: the same picture, not moved again.
            EXPECT_EQ(differing(again, afresh), 0);
            // The frame drawn as usual let go of the picture: the next starts it afresh.
            EXPECT_EQ(window->keptLayers(), 0);
            picture(*window, {origin, Blue, layer(origin)});
        }
        picture(*window, {origin, Blue});
    }
}

TEST(LayerTest, WhatChangesShowsInItsFreshRectanglesOrWithNewContent) {
    auto window = ui::UiWindow::create({"layer-change", "Layer", Width, Height});
    if (!window) GTEST_SKIP() << "no display: run under xvfb-run";
    const ImVec2 from(4, 2), to(10, 5);
    // The square, at `to`, stands at 110..134 x 55..79 in the window.
    const ImVec4 squareRect(108, 53, 136, 81);
    struct Case {
        const char* what;
        uint64_t content;
        std::vector<ImVec4> fresh;
        std::optional<ImVec4> told = std::nullopt;
    };
    for (const Case& c : {Case{"the square's rectangle is fresh", 1, {squareRect}},
                          Case{"the square's rectangle is told fresh while it is drawn", 1, {}, squareRect},
                          Case{"the content changed", 2, {}}}) {
        SCOPED_TRACE(c.what);
        picture(*window, {from, Blue, layer(from, 1)});
        const std::vector<unsigned char> moved = picture(*window, {to, Green, layer(to, c.content, c.fresh), c.told});
        const std::vector<unsigned char> afresh = picture(*window, {to, Green});
        EXPECT_EQ(differing(moved, afresh), 0);
    }
    // Neither: the moved picture keeps the square as it was until the layer is drawn whole.
    picture(*window, {from, Blue, layer(from, 1)});
    const std::vector<unsigned char> kept = picture(*window, {to, Green, layer(to, 1)});
    const std::vector<unsigned char> before = picture(*window, {to, Blue});
    EXPECT_EQ(differing(kept, before), 0);
}

namespace {

// A canvas's cards, 40 x 26 points in a grid from `origin`, each with its name and a pin half out
// of its side; the grid reaches past the layer's edges.
constexpr float CardW = 40, CardH = 26, StepX = 52, StepY = 36;
void cards(ImDrawList* list, ImVec2 origin) {
    list->PushClipRect(LayerMin, LayerMax, true);
    list->AddRectFilled(LayerMin, LayerMax, IM_COL32(20, 24, 32, 255));
    for (int row = -2; row < 5; ++row)
        for (int column = -2; column < 5; ++column) {
            const ImVec2 min(origin.x + StepX * float(column), origin.y + StepY * float(row));
            const ImVec2 max(min.x + CardW, min.y + CardH);
            ui::draw::softShadow(list, min, max, 5, IM_COL32(0, 0, 0, 150), 6, ImVec2(0, 2));
            list->AddRectFilled(min, max, IM_COL32(60 + 20 * (column + 2), 80, 60 + 25 * (row + 2), 255), 5);
            list->AddText(ImVec2(min.x + 3, min.y + 3), IM_COL32(255, 255, 255, 255), std::to_string(row * 7 + column).c_str());
            list->AddCircleFilled(ImVec2(max.x, min.y + CardH / 2), 3.5f, IM_COL32(250, 200, 60, 255), 12);
        }
    list->PopClipRect();
}

// The bands the canvas draws afresh while panned: along each edge, as deep as the cards across it
// (with their shadows and pins) reach in.
std::vector<ImVec4> edgeBands(ImVec2 origin) {
    constexpr float Margin = 8;
    float left = 0, right = 0, top = 0, bottom = 0;
    for (int row = -2; row < 5; ++row)
        for (int column = -2; column < 5; ++column) {
            const float x0 = origin.x + StepX * float(column) - Margin, y0 = origin.y + StepY * float(row) - Margin;
            const float x1 = x0 + CardW + 2 * Margin, y1 = y0 + CardH + 2 * Margin;
            if (x1 <= LayerMin.x || y1 <= LayerMin.y || x0 >= LayerMax.x || y0 >= LayerMax.y) continue;
            if (x0 < LayerMin.x) left = std::max(left, x1 - LayerMin.x);
            if (x1 > LayerMax.x) right = std::max(right, LayerMax.x - x0);
            if (y0 < LayerMin.y) top = std::max(top, y1 - LayerMin.y);
            if (y1 > LayerMax.y) bottom = std::max(bottom, LayerMax.y - y0);
        }
    std::vector<ImVec4> bands;
    if (left > 0) bands.emplace_back(LayerMin.x, LayerMin.y, LayerMin.x + left, LayerMax.y);
    if (right > 0) bands.emplace_back(LayerMax.x - right, LayerMin.y, LayerMax.x, LayerMax.y);
    if (top > 0) bands.emplace_back(LayerMin.x, LayerMin.y, LayerMax.x, LayerMin.y + top);
    if (bottom > 0) bands.emplace_back(LayerMin.x, LayerMax.y - bottom, LayerMax.x, LayerMax.y);
    return bands;
}

std::vector<unsigned char> shown(ui::UiWindow& window, ImVec2 origin, std::optional<ui::draw::Layer> layer) {
    window.draw = [&] {
        ImDrawList* list = ImGui::GetWindowDrawList();
        if (layer) ui::draw::beginLayer(list, LayerMin, LayerMax, *layer);
        cards(list, origin);
        if (layer) ui::draw::endLayer(list);
    };
    window.frame();
    window.present(true);
    int width = 0, height = 0;
    return window.readPixels(&width, &height);
}

}  // namespace

TEST(LayerTest, CardsAcrossItsEdgesInTwoPansAndAHeldPanShowAsDrawnAfresh) {
    // One window pans its layer; the other draws every frame afresh.
    auto panned = ui::UiWindow::create({"layer-pan", "Layer", Width, Height});
    auto afresh = ui::UiWindow::create({"layer-afresh", "Layer", Width, Height});
    if (!panned || !afresh) GTEST_SKIP() << "no display: run under xvfb-run";
    struct Pan {
        uint64_t content;  // each pan draws its first frame whole
        std::vector<ImVec2> steps;  // (0, 0): held
    };
    // Steps of every size, the cards crossing an edge in one frame inside in the next and back;
    // a pan released, and one the other way held still.
    const Pan pans[] = {{1, {{9, 4}, {23, -7}, {3, 1}, {0, 0}, {40, 12}, {-6, 0}}},
                        {2, {{-17, 5}, {-3, -2}, {-31, 9}, {0, 0}, {0, 0}, {1, 0}, {0, 0}}}};
    ImVec2 origin(-30, -20);
    for (const Pan& pan : pans) {
        SCOPED_TRACE(testing::Message() << "pan " << pan.content);
        shown(*panned, origin, layer(origin, pan.content, edgeBands(origin)));
        for (const ImVec2 step : pan.steps) {
            origin = ImVec2(origin.x + step.x, origin.y + step.y);
            SCOPED_TRACE(testing::Message() << "at " << origin.x << ", " << origin.y);
            const auto moved = shown(*panned, origin, layer(origin, pan.content, edgeBands(origin)));
            EXPECT_EQ(panned->keptLayers(), 1);
            EXPECT_EQ(differing(moved, shown(*afresh, origin, std::nullopt)), 0);
        }
        // Released: drawn as usual.
        EXPECT_EQ(differing(shown(*panned, origin, std::nullopt), shown(*afresh, origin, std::nullopt)), 0);
        EXPECT_EQ(panned->keptLayers(), 0);
    }
}
