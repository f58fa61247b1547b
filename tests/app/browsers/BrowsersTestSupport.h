#pragma once
// What the browsers' tests share: the editor model over a real engine in the headless harness
// (the UI clock manual), a hidden window of the engine's share group current so that the
// previews' stills can be read, the engine's browser previews as it holds them, and the views'
// context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "app/client/NodeEditorViewModel.h"
#include "app/client/TextureProvider.h"
#include "app/client/View.h"
#include "app/design/Environment.h"
#include "app/client/BrowserPreviewManager.h"
#include "engine/runtime/BrowserPreviews.h"
#include "engine/runtime/EngineLoop.h"
#include "engine/runtime/bridge/BridgeSupport.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/ui/ControlTable.h"
#include "platform/ui/ImageClipboard.h"
#include "platform/ui/MainQueue.h"
#include "platform/ui/Window.h"
#include "tests/support/EditorInHarness.h"

namespace browserstest {

// A PNG of four quadrants: red top left, green top right, blue bottom left, white bottom right.
inline std::string quadrantPng(int width, int height) {
    std::vector<unsigned char> rgba(size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &rgba[(size_t(y) * width + x) * 4];
            const bool right = x >= width / 2, bottom = y >= height / 2;
            p[0] = !bottom || right ? 255 : 0, p[1] = right ? 255 : 0, p[2] = bottom ? 255 : 0, p[3] = 255;
        }
    const auto png = ui::encodePng(rgba.data(), width, height);
    return std::string(png.begin(), png.end());
}

inline std::vector<std::string> names(const std::vector<AvailableShaderInfo>& list) {
    std::vector<std::string> out;
    for (const auto& e : list) out.push_back(e.name);
    return out;
}

// (type, isSource) of each preview the engine holds, sorted.
inline std::vector<std::pair<int, bool>> enginePreviews() {
    auto kinds = bridge::runOnEngineThread([] { return BrowserPreviews::getInstance()->kinds(); },
                                           std::vector<BrowserPreviews::Kind>{});
    std::vector<std::pair<int, bool>> list;
    for (const auto& k : kinds) list.emplace_back(k.type, k.isSource);
    std::sort(list.begin(), list.end());
    return list;
}
inline std::vector<std::string> enginePreviewIds() {
    auto kinds = bridge::runOnEngineThread([] { return BrowserPreviews::getInstance()->kinds(); },
                                           std::vector<BrowserPreviews::Kind>{});
    std::vector<std::string> ids;
    for (const auto& k : kinds) ids.push_back(k.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

struct BrowsersHarness {
    explicit BrowsersHarness(ImVec2 size = ImVec2(1000, 700)) : editor(size) {}
    ~BrowsersHarness() {
        editor.harness.draw = nullptr;
        if (window) {
            TextureProvider::shared().endReads();
            TextureProvider::shared().clear();
            window.reset();
        }
        StillTexture::maker() = StillTexture::glMaker();
    }
    // Call first (ASSERT_NO_FATAL_FAILURE).
    void start() {
        ASSERT_NO_FATAL_FAILURE(editor.start());
        editor.vm->panels.showWelcomeScreen.set(false);
        if (!ofGetShareRootWindow()) ofSetShareRootWindow(EngineLoop::getInstance()->engineWindow());
        window = ui::UiWindow::create({"browsers-gl", "GL", 64, 64, false});
        ASSERT_TRUE(window) << "no display: run under xvfb-run -a";
        window->makeCurrent();
        // Stills are not drawn by the harness: their textures are stand-ins that keep the pixels.
        StillTexture::maker() = {[this](const TextureProvider::Image& image) -> void* {
                                     uploads.push_back(image);
                                     return reinterpret_cast<void*>(intptr_t(0x5000 + uploads.size()));
                                 },
                                 [](void*) {}};
        editor.engine.await([](VeloranEngine& e) { e.destroyAllPreviews(); });
        context = std::make_unique<ViewContext>(ViewContext::of(*editor.vm, theme));
        BrowserPreviewManager::shared().attach(editor.vm->browsers, TextureProvider::shared());
    }
    // Frames while the condition fails (real time: the engine and the worker move on their own).
    bool until(const std::function<bool()>& done, double seconds = 30) {
        return editor.engine.framesUntil(done, seconds);
    }
    // Moves the UI clock in steps, a frame after each, and a millisecond more at the end, so that
    // work due exactly then (or a rounding later) has run.
    void advance(double seconds, double step = 0.05) {
        const int steps = std::max(1, int(std::lround(seconds / step)));
        for (int i = 0; i < steps; ++i) {
            ui::UiClock::advance(seconds / steps + (i + 1 == steps ? 0.001 : 0.0));
            editor.harness.frame();
        }
    }
    // Frames until the editor's jobs are done.
    void idle() {
        until([&] { return editor.vm->isIdle(); });
        editor.harness.frame();
    }
    ViewContext& ctx() {
        context = std::make_unique<ViewContext>(ViewContext::of(*editor.vm, theme));
        return *context;
    }
    NodeEditorViewModel& vm() { return *editor.vm; }
    ImGuiHarness& harness() { return editor.harness; }

    veloran::test::EditorInHarness editor;
    ThemeManager theme;
    DSThemeScope themeScope{theme};
    std::shared_ptr<ui::UiWindow> window;
    std::unique_ptr<ViewContext> context;
    std::vector<TextureProvider::Image> uploads;
};

inline std::optional<ui::ControlRecord> control(const std::string& id) {
    ui::ControlRecord record;
    if (!ui::ControlTable::shared().find(id, &record)) return std::nullopt;
    return record;
}
inline ImVec2 centre(const ui::ControlRecord& r) { return ImVec2(r.rect.center().x, r.rect.center().y); }

}  // namespace browserstest
