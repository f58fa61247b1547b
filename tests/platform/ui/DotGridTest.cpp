// The dot grid drawn as one rectangle shows the picture of the little discs it stands for: the
// same dots at the same places, about as bright, with the window's usual drawing after it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include <imgui.h>

#include "platform/ui/Draw.h"
#include "platform/ui/Window.h"

namespace {

constexpr int Width = 160, Height = 120;
constexpr float Radius = 1.5f;
constexpr ImU32 Dot = IM_COL32(255, 255, 255, 255), Red = IM_COL32(255, 0, 0, 255);

struct Grid {
    float cell;
    ImVec2 dot;  // one dot's centre; the others every cell from it
};

// The window's picture after a frame drawn by `draw`: one channel, a byte a pixel.
std::vector<int> picture(ui::UiWindow& window, const std::function<void(ImDrawList*)>& draw, int channel = 1) {
    window.draw = [&] { draw(ImGui::GetWindowDrawList()); };
    window.frame();
    int width = 0, height = 0;
    const std::vector<unsigned char> rgba = window.readPixels(&width, &height);
    std::vector<int> one;
    if (width != Width || height != Height) return one;
    for (size_t i = size_t(channel); i < rgba.size(); i += 4) one.push_back(rgba[i]);
    return one;
}

}  // namespace

TEST(DotGridTest, OneRectangleDrawsTheDiscsItStandsFor) {
    auto window = ui::UiWindow::create({"dots", "Dots", Width, Height});
    if (!window) GTEST_SKIP() << "no display: run under xvfb-run";
    // Cells as the canvas has them zoomed out, whole and fractional, the first dot left of and
    // above the window or inside it.
    for (const Grid grid : {Grid{8, {3, 5}}, Grid{8.8f, {-2.4f, 7.3f}}, Grid{13.f, {0, 0}}}) {
        SCOPED_TRACE(testing::Message() << "cell " << grid.cell << " at " << grid.dot.x << ", " << grid.dot.y);
        const std::vector<int> discs = picture(*window, [&](ImDrawList* list) {
            for (float x = grid.dot.x - grid.cell * 2; x < Width + grid.cell; x += grid.cell)
                for (float y = grid.dot.y - grid.cell * 2; y < Height + grid.cell; y += grid.cell)
                    list->AddCircleFilled(ImVec2(x, y), Radius, Dot, 12);
        });
        const auto withGrid = [&](ImDrawList* list) {
            ui::draw::dotGrid(list, ImVec2(0, 0), ImVec2(Width, Height), grid.dot, grid.cell, Radius, Dot);
            // Drawn as usual after the grid.
            list->AddRectFilled(ImVec2(Width - 10, Height - 10), ImVec2(Width, Height), Red);
        };
        const std::vector<int> rectangle = picture(*window, withGrid);
        ASSERT_EQ(discs.size(), size_t(Width * Height));
        ASSERT_EQ(rectangle.size(), discs.size());
        long discsLight = 0, rectangleLight = 0;
        int far = 0;
        for (int y = 0; y < Height - 10; ++y)
            for (int x = 0; x < Width; ++x) {
                const size_t i = size_t(y) * Width + size_t(x);
                discsLight += discs[i];
                rectangleLight += rectangle[i];
                // A dot's edge may differ by a soft step; a dot moved or missing differs by its whole light.
                if (std::abs(discs[i] - rectangle[i]) > 160) ++far;
            }
        EXPECT_EQ(far, 0);
        EXPECT_NEAR(double(rectangleLight), double(discsLight), 0.2 * double(discsLight));
        // Dark halfway between dots.
        const int between = rectangle[size_t(std::lround(grid.dot.y + grid.cell * 2.5f)) * Width +
                                      size_t(std::lround(grid.dot.x + grid.cell * 2.5f))];
        EXPECT_LT(between, 40);
        // The red square after the grid is drawn plainly, whole.
        const std::vector<int> red = picture(*window, withGrid, 0);
        ASSERT_EQ(red.size(), discs.size());
        EXPECT_EQ(red[size_t(Height - 5) * Width + size_t(Width - 5)], 255);
        EXPECT_EQ(red[size_t(Height - 9) * Width + size_t(Width - 9)], 255);
    }
}
