// Text on a denser screen: the same size in points, baked at the screen's pixels so each texel of
// a glyph lands on one pixel.
#include <gtest/gtest.h>

#include <imgui.h>

#include <filesystem>

#include "app/design/DSControls.h"
#include "app/design/DSSupport.h"
#include "platform/kit/ofGLRenderer.h"  // GLEW before GLFW

#include <GLFW/glfw3.h>

#include "platform/ui/Context.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Window.h"
#include "tests/support/ImGuiHarness.h"
#include "tests/support/Processes.h"
#include "tests/support/Screens.h"

namespace fs = std::filesystem;

namespace {

struct GlyphQuad {
    float width, height;    // in points
    float texelsWide, texelsHigh;  // of the atlas
};

// The glyph quads drawn in the colour: four vertices each, corners top-left and bottom-right
// first and third.
std::vector<GlyphQuad> glyphQuads(ImDrawData* data, ImU32 color, const ImFontAtlas* atlas) {
    std::vector<GlyphQuad> quads;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const auto& vertices = data->CmdLists[l]->VtxBuffer;
        for (int i = 0; i + 3 < vertices.Size; ++i) {
            const ImDrawVert& a = vertices[i];
            const ImDrawVert& c = vertices[i + 2];
            if (a.col != color || c.col != color || a.uv.x == c.uv.x || vertices[i + 1].uv.y != a.uv.y) continue;
            quads.push_back({c.pos.x - a.pos.x, c.pos.y - a.pos.y, (c.uv.x - a.uv.x) * float(atlas->TexWidth),
                             (c.uv.y - a.uv.y) * float(atlas->TexHeight)});
            i += 3;
        }
    }
    return quads;
}

struct Measured {
    ImVec4 bounds;
    std::vector<GlyphQuad> quads;
    float pointSize;
};

Measured measureHeading(float scale) {
    ui::UiClock::useManual(5);
    ImGuiHarness harness(ImGuiHarness::FrontEnd{}, ImVec2(600, 200), ImVec2(600, 200), scale);
    ThemeManager theme;
    harness.draw = [&] {
        DSThemeScope scope(theme);
        ImGui::SetCursorScreenPos(ImVec2(20, 20));
        DSText("Heading", DSTextStyle::h1);
    };
    harness.frames(3);  // the font baked between frames
    const ImU32 ink = ds::u32(theme.colors().textPrimary);
    Measured m{};
    const auto bounds = harness.colorBounds(ink);
    if (!bounds.empty()) m.bounds = bounds[0];
    m.quads = glyphQuads(harness.drawData(), ink, ui::FontAtlas::shared().atlas());
    m.pointSize = ui::FontAtlas::pointSize(harness.fontOfLine("Heading"));
    ui::UiClock::useSteady();
    return m;
}

int inkRows(const std::vector<unsigned char>& pixels, int width, int height, const unsigned char background[3]) {
    int top = height, bottom = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            if (std::abs(p[0] - background[0]) + std::abs(p[1] - background[1]) + std::abs(p[2] - background[2]) > 60) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    return bottom >= top ? bottom - top + 1 : 0;
}

}  // namespace

TEST(FontScaleTest, AtContentScaleTwoTextKeepsItsSizeInPointsAndHasTwoTexelsPerPoint) {
    const Measured plain = measureHeading(1);
    const Measured dense = measureHeading(2);
    ASSERT_FALSE(plain.quads.empty());
    ASSERT_EQ(dense.quads.size(), plain.quads.size());  // the same seven glyphs
    EXPECT_FLOAT_EQ(plain.pointSize, 30);                // Midnight's first heading
    EXPECT_FLOAT_EQ(dense.pointSize, 30);
    // The same size on screen, within the rounding of each glyph's advance to whole pixels.
    const float plainWidth = plain.bounds.z - plain.bounds.x, denseWidth = dense.bounds.z - dense.bounds.x;
    EXPECT_NEAR(denseWidth, plainWidth, plainWidth * 0.03f);
    EXPECT_NEAR(dense.bounds.w - dense.bounds.y, plain.bounds.w - plain.bounds.y, 1.5);
    // Crisp: every glyph is drawn from texels baked at twice its size in points, one per pixel.
    for (size_t i = 0; i < dense.quads.size(); ++i) {
        EXPECT_NEAR(plain.quads[i].texelsWide, plain.quads[i].width, 0.01) << i;
        EXPECT_NEAR(dense.quads[i].texelsWide, dense.quads[i].width * 2, 0.01) << i;
        EXPECT_NEAR(dense.quads[i].texelsHigh, dense.quads[i].height * 2, 0.01) << i;
    }
    EXPECT_FLOAT_EQ(ui::FontAtlas::shared().rasterScale(), 1);  // given back with the harness
}

TEST(FontScaleTest, AWindowAtContentScaleTwoHasTwiceThePixelsAndTextTwiceAsTall) {
    // The test moves the pointer: on a server of its own, it moves no other test's.
    veloran::test::useOwnDisplay();
    ThemeManager theme;
    const Color background = theme.colors().background;
    const unsigned char bg[3] = {(unsigned char)std::lround(background.red * 255),
                                 (unsigned char)std::lround(background.green * 255),
                                 (unsigned char)std::lround(background.blue * 255)};
    const fs::path screens = veloran::test::screensFolder();
    int rows[2] = {};
    for (int i = 0; i < 2; ++i) {
        const float scale = float(i + 1);
        ui::WindowOptions options{"scaled", "Scaled text", 320, 120};
        options.contentScale = scale;
        auto window = ui::UiWindow::create(options);
        if (!window) GTEST_SKIP() << "no display: run under xvfb-run";
        EXPECT_EQ(window->width(), 320);
        EXPECT_EQ(window->height(), 120);
        for (int c = 0; c < 3; ++c) window->clearColor[c] = float((&background.red)[c]);
        window->draw = [&] {
            DSThemeScope scope(theme);
            ImGui::SetCursorScreenPos(ImVec2(16, 16));
            ImGui::BeginGroup();
            DSText("Heading", DSTextStyle::h1);
            DSText("Body text at two pixels a point", DSTextStyle::body);
            ImGui::EndGroup();
        };
        for (int f = 0; f < 3; ++f) window->frame();
        // The pointer, in the screen's pixels, reaches the views in points.
        glfwSetWindowPos(window->glfw(), 0, 0);
        glfwSetCursorPos(window->glfw(), 100 * scale, 50 * scale);
        glfwPollEvents();
        window->frame();
        ui::Context::Scope context(window->imgui());
        EXPECT_NEAR(ImGui::GetIO().MousePos.x, 100, 0.5) << scale;
        EXPECT_NEAR(ImGui::GetIO().MousePos.y, 50, 0.5) << scale;
        EXPECT_FLOAT_EQ(ImGui::GetIO().DisplaySize.x, 320) << scale;
        EXPECT_FLOAT_EQ(ImGui::GetIO().DisplayFramebufferScale.x, scale);
        int width = 0, height = 0;
        const auto pixels = window->readPixels(&width, &height);
        EXPECT_EQ(width, 320 * (i + 1));
        EXPECT_EQ(height, 120 * (i + 1));
        ASSERT_TRUE(window->screenshot((screens / ("text-scale-" + std::to_string(i + 1) + ".png")).string()));
        rows[i] = inkRows(pixels, width, height, bg);
    }
    ASSERT_GT(rows[0], 20);
    EXPECT_NEAR(double(rows[1]) / double(rows[0]), 2.0, 0.1);
}
