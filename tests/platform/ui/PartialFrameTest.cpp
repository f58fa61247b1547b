// A window whose frame changed only in some vertices and some textures' pixels draws only where
// they changed, over what its frame buffer kept, and shows what the same frame drawn whole shows,
// pixel for pixel: a live tile's new picture (a texture told of, one changed in place without a
// word, one swapped for another), a card moving over a dot grid, text and gradients, the tour's
// arrow bobbing, at one and two pixels a point, and two windows at once. A change of layout draws
// the window whole.
#include <gtest/gtest.h>

#include "platform/kit/ofGLRenderer.h"  // GLEW

#include <imgui.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "platform/ui/Draw.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Window.h"
#include "tests/support/Processes.h"

namespace {

namespace fs = std::filesystem;

constexpr int Width = 240, Height = 160;

// A texture of 16 x 16 pixels in stripes of the colour, made with the window's context current.
GLuint makeTexture(std::array<unsigned char, 3> color) {
    std::vector<unsigned char> pixels(16 * 16 * 4);
    for (int i = 0; i < 16 * 16; ++i) {
        const bool stripe = (i / 16 + i % 16) % 4 < 2;
        for (int c = 0; c < 3; ++c) pixels[size_t(i) * 4 + size_t(c)] = stripe ? color[size_t(c)] : 255 - color[size_t(c)];
        pixels[size_t(i) * 4 + 3] = 255;
    }
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 16, 16, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return name;
}

void refill(GLuint texture, std::array<unsigned char, 3> color) {
    std::vector<unsigned char> pixels(16 * 16 * 4, 255);
    for (int i = 0; i < 16 * 16; ++i)
        for (int c = 0; c < 3; ++c) pixels[size_t(i) * 4 + size_t(c)] = (i % 3 == 0) ? color[size_t(c)] : 40;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
}

ImTextureID id(GLuint texture) { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)); }

// What a frame shows: a dark ground, a dot grid, a gradient and text that stay, three tiles (their
// textures), a card with a shadow at `card` and an arrow glyph `bob` points down.
struct Scene {
    GLuint tiles[3] = {};
    ImVec2 card{150, 30};
    float bob = 0;
    bool extra = false;  // one more line of text: another layout
};

void draw(const Scene& scene) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    list->AddRectFilled(ImVec2(0, 0), ImVec2(Width, Height), IM_COL32(24, 26, 32, 255));
    ui::draw::dotGrid(list, ImVec2(0, 0), ImVec2(Width, Height), ImVec2(3.5f, 2.5f), 12.f, 1.2f, IM_COL32(90, 90, 110, 255));
    list->AddRectFilledMultiColor(ImVec2(10, 110), ImVec2(230, 150), IM_COL32(255, 0, 0, 255), IM_COL32(0, 255, 0, 255),
                                  IM_COL32(0, 0, 255, 160), IM_COL32(255, 255, 0, 255));
    list->AddText(ImVec2(12, 114), IM_COL32(255, 255, 255, 255), "Plasma -> Kaleidoscope");
    if (scene.extra) list->AddText(ImVec2(12, 130), IM_COL32(255, 255, 255, 255), "Warp Smoke");
    for (int i = 0; i < 3; ++i) {
        const ImVec2 min(10.f + 40.f * float(i), 10.f), max(min.x + 32.f, 28.f);
        ui::draw::picture(list, id(scene.tiles[i]), min, max, 4.f);
    }
    ui::draw::softShadow(list, scene.card, ImVec2(scene.card.x + 60, scene.card.y + 40), 8.f, IM_COL32(0, 0, 0, 140), 10.f,
                         ImVec2(0, 3));
    ui::draw::fillRoundedRect(list, scene.card, ImVec2(scene.card.x + 60, scene.card.y + 40), 8.f,
                              IM_COL32(60, 64, 80, 255));
    list->AddText(ImVec2(scene.card.x + 6, scene.card.y + 12), IM_COL32(230, 230, 240, 255), "Card");
    list->AddTriangleFilled(ImVec2(40, 50 + scene.bob), ImVec2(60, 50 + scene.bob), ImVec2(50, 64 + scene.bob),
                            IM_COL32(255, 160, 0, 255));
}

struct Shown {
    std::vector<unsigned char> pixels;
    ui::Renderer::Drawn drawn;
};

// The window's pixels after a frame of the scene, and what the frame drew afresh.
Shown frame(ui::UiWindow& window, const Scene& scene) {
    window.draw = [&] { draw(scene); };
    window.frame();
    const ui::Renderer::Drawn drawn = window.lastDrawn();
    window.present(true);
    int w = 0, h = 0;
    return {window.readPixels(&w, &h), drawn};
}

// The same frame drawn whole.
std::vector<unsigned char> whole(ui::UiWindow& window) {
    window.forgetFrame();
    int w = 0, h = 0;
    return window.readPixels(&w, &h);
}

int differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    if (a.size() != b.size() || a.empty()) return -1;
    int count = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++count;
    return count;
}

void save(const std::vector<unsigned char>& rgba, int width, int height, const std::string& name) {
    const fs::path folder = veloran::test::buildDir() / "screens";
    fs::create_directories(folder);
    stbi_write_png((folder / name).c_str(), width, height, 4, rgba.data(), width * 4);
}

struct Window {
    std::shared_ptr<ui::UiWindow> window;
    Scene scene;
    std::array<GLuint, 4> textures{};  // a told, a quiet (changed in place untold), two to swap
};

Window open(const std::string& name, float scale) {
    Window w;
    w.window = ui::UiWindow::create({name, name, Width, Height, true, true, true, scale});
    if (!w.window) return w;
    w.window->makeCurrent();
    w.textures = {makeTexture({255, 40, 40}), makeTexture({40, 255, 40}), makeTexture({40, 40, 255}),
                  makeTexture({255, 255, 40})};
    ui::Renderer::noteTexture(w.textures[0], ui::Renderer::newTextureVersion());
    ui::Renderer::noteTexture(w.textures[2], ui::Renderer::newTextureVersion());
    ui::Renderer::noteTexture(w.textures[3], ui::Renderer::newTextureVersion());
    w.scene.tiles[0] = w.textures[0];
    w.scene.tiles[1] = w.textures[1];
    w.scene.tiles[2] = w.textures[2];
    return w;
}

void close(Window& w) {
    if (!w.window) return;
    w.window->makeCurrent();
    for (GLuint texture : w.textures) ui::Renderer::forgetTexture(texture);
    glDeleteTextures(GLsizei(w.textures.size()), w.textures.data());
    w.window.reset();
}

}  // namespace

TEST(PartialFrameTest, WhatChangesIsDrawnWhereItChangedAndTheWindowShowsTheFrameDrawnWhole) {
    // Both open at once: the first window made holds the share group's objects (the font atlas).
    Window windows[2] = {open("partial", 1.f), open("partial-dense", 2.f)};
    for (Window& w : windows) {
        const float scale = &w == &windows[0] ? 1.f : 2.f;
        SCOPED_TRACE(testing::Message() << scale << " pixels a point");
        if (!w.window) GTEST_SKIP() << "no display: run under xvfb-run";
        const int pixels = int(Width * scale) * int(Height * scale);
        frame(*w.window, w.scene);
        frame(*w.window, w.scene);  // the first frames settle the window
        struct Step {
            const char* what;
            std::function<void(Window&)> change;
            bool partial;
        };
        const Step steps[] = {
            {"nothing", [](Window&) {}, true},
            {"a told texture's new pixels",
             [](Window& w) {
                 refill(w.textures[0], {250, 250, 250});
                 ui::Renderer::noteTexture(w.textures[0], ui::Renderer::newTextureVersion());
             },
             true},
            {"an untold texture changed in place", [](Window& w) { refill(w.textures[1], {200, 0, 200}); }, true},
            {"a tile shows another texture", [](Window& w) { w.scene.tiles[2] = w.textures[3]; }, true},
            {"the card moves", [](Window& w) { w.scene.card = ImVec2(w.scene.card.x - 7.5f, w.scene.card.y + 3.25f); },
             true},
            {"the arrow bobs", [](Window& w) { w.scene.bob = 3.7f; }, true},
            {"the arrow bobs back and the card moves again",
             [](Window& w) {
                 w.scene.bob = 0;
                 w.scene.card = ImVec2(w.scene.card.x + 30, w.scene.card.y - 10);
             },
             true},
            {"a line of text more", [](Window& w) { w.scene.extra = true; }, false},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            w.window->makeCurrent();
            step.change(w);
            const Shown shown = frame(*w.window, w.scene);
            EXPECT_EQ(!shown.drawn.whole, step.partial);
            if (step.partial) {
                EXPECT_LT(shown.drawn.pixels, pixels / 4) << "drew more than what changed";
            }
            const std::vector<unsigned char> drawnWhole = whole(*w.window);
            EXPECT_EQ(differing(shown.pixels, drawnWhole), 0);
            if (std::string(step.what) == "the card moves" && scale == 1.f) {
                save(shown.pixels, Width, Height, "partial_frame_card_moved.png");
                save(drawnWhole, Width, Height, "partial_frame_card_moved_whole.png");
            }
        }
    }
    for (Window& w : windows) close(w);
}

// Two windows, each with its own picture kept: one's frames change only where the other's do not.
TEST(PartialFrameTest, TwoWindowsEachDrawOnlyTheirOwnChanges) {
    Window a = open("partial-a", 1.f), b = open("partial-b", 1.f);
    if (!a.window || !b.window) GTEST_SKIP() << "no display: run under xvfb-run";
    for (Window* w : {&a, &b}) {
        frame(*w->window, w->scene);
        frame(*w->window, w->scene);
    }
    for (int step = 0; step < 4; ++step) {
        SCOPED_TRACE(step);
        // A's card moves, B's arrow bobs; both show their frames drawn whole.
        a.scene.card = ImVec2(a.scene.card.x - 5, a.scene.card.y + 2);
        b.scene.bob = float(step % 2) * 4.f;
        a.window->makeCurrent();
        const Shown shownA = frame(*a.window, a.scene);
        b.window->makeCurrent();
        const Shown shownB = frame(*b.window, b.scene);
        EXPECT_FALSE(shownA.drawn.whole);
        EXPECT_FALSE(shownB.drawn.whole);
        EXPECT_EQ(differing(shownA.pixels, whole(*a.window)), 0);
        EXPECT_EQ(differing(shownB.pixels, whole(*b.window)), 0);
    }
    close(a);
    close(b);
}
