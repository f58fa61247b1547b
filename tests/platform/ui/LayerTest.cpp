// A layer moved with its content shows what drawing that content afresh shows, pixel for pixel:
// the part still in view moved, what came into view and its fresh rectangles drawn again. A
// change of its content draws it whole, and a window lets go of its picture once it draws no
// such layer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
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
};

// The window's picture (RGBA, top row first) after a frame; `shown`: read again after it was
// shown, when the window draws its last frame once more.
std::vector<unsigned char> picture(ui::UiWindow& window, const Frame& frame, bool shown = false) {
    window.draw = [&] {
        ImDrawList* list = ImGui::GetWindowDrawList();
        if (frame.layer) ui::draw::beginLayer(list, LayerMin, LayerMax, *frame.layer);
        content(list, frame.origin, frame.square);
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
    };
    for (const Case& c : {Case{"the square's rectangle is fresh", 1, {squareRect}},
                          Case{"the content changed", 2, {}}}) {
        SCOPED_TRACE(c.what);
        picture(*window, {from, Blue, layer(from, 1)});
        const std::vector<unsigned char> moved = picture(*window, {to, Green, layer(to, c.content, c.fresh)});
        const std::vector<unsigned char> afresh = picture(*window, {to, Green});
        EXPECT_EQ(differing(moved, afresh), 0);
    }
    // Neither: the moved picture keeps the square as it was until the layer is drawn whole.
    picture(*window, {from, Blue, layer(from, 1)});
    const std::vector<unsigned char> kept = picture(*window, {to, Green, layer(to, 1)});
    const std::vector<unsigned char> before = picture(*window, {to, Blue});
    EXPECT_EQ(differing(kept, before), 0);
}
