// The renderer draws ImGui's plain fills (the triangles that read the font atlas's white pixel)
// without sampling the atlas, and the opaque ones without blending: the window shows exactly what
// the white texel gives. The same scene with the fills' texture coordinates moved a little
// inside the atlas's white block (so the renderer must sample it) shows the same pixels.
#include <gtest/gtest.h>

#include <imgui.h>

#include <vector>

#include "platform/ui/Draw.h"
#include "platform/ui/Window.h"

namespace {

constexpr int Width = 200, Height = 140;

void scene(ImDrawList* list) {
    list->AddRectFilled(ImVec2(0, 0), ImVec2(Width, Height), IM_COL32(30, 34, 44, 255));
    list->AddRectFilled(ImVec2(10, 10), ImVec2(90, 60), IM_COL32(200, 80, 40, 255), 9.f);
    list->AddRectFilled(ImVec2(50, 30), ImVec2(150, 90), IM_COL32(40, 160, 220, 120), 14.f);
    list->AddRectFilledMultiColor(ImVec2(100, 10), ImVec2(190, 50), IM_COL32(255, 0, 0, 255), IM_COL32(0, 255, 0, 200),
                                  IM_COL32(0, 0, 255, 90), IM_COL32(255, 255, 0, 255));
    list->AddCircleFilled(ImVec2(40, 105), 22.f, IM_COL32(240, 240, 240, 255), 40);
    list->AddBezierCubic(ImVec2(0, 130), ImVec2(60, 60), ImVec2(120, 160), ImVec2(200, 80), IM_COL32(255, 190, 0, 230), 3.f);
    ui::draw::softShadow(list, ImVec2(110, 95), ImVec2(180, 130), 6.f, IM_COL32(0, 0, 0, 160), 10.f, ImVec2(0, 3));
    list->AddText(ImVec2(112, 100), IM_COL32(255, 255, 255, 255), "Fills");
}

std::vector<unsigned char> shown(ui::UiWindow& window, bool sampled) {
    window.draw = [&] {
        ImDrawList* list = ImGui::GetWindowDrawList();
        const int first = list->VtxBuffer.Size;
        scene(list);
        if (!sampled) return;
        // A quarter of a texel off the white pixel's centre: still inside the white block.
        const ImVec2 white = ImGui::GetIO().Fonts->TexUvWhitePixel, texel = ImGui::GetIO().Fonts->TexUvScale;
        for (int i = first; i < list->VtxBuffer.Size; ++i) {
            ImVec2& uv = list->VtxBuffer[i].uv;
            if (uv.x == white.x && uv.y == white.y) uv = ImVec2(white.x + 0.25f * texel.x, white.y + 0.25f * texel.y);
        }
    };
    window.forgetFrame();
    window.frame();
    int width = 0, height = 0;
    return window.readPixels(&width, &height);
}

}  // namespace

TEST(FillsTest, FillsShowAsTheAtlasWhiteTexelDrawsThem) {
    auto window = ui::UiWindow::create({"fills", "Fills", Width, Height});
    if (!window) GTEST_SKIP() << "no display: run under xvfb-run";
    shown(*window, false);  // fonts baked
    const std::vector<unsigned char> plain = shown(*window, false), sampled = shown(*window, true);
    ASSERT_EQ(plain.size(), sampled.size());
    ASSERT_FALSE(plain.empty());
    int differing = 0;
    for (size_t i = 0; i < plain.size(); i += 4)
        if (plain[i] != sampled[i] || plain[i + 1] != sampled[i + 1] || plain[i + 2] != sampled[i + 2]) ++differing;
    EXPECT_EQ(differing, 0);
}
