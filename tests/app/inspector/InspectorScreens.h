#pragma once
// The inspector's contact sheet: every inspector picture written so far under <build>/screens (the
// real window's and the program's own), refreshed by each test that writes one; and the real window
// those tests draw the inspector in.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/EngineLoop.h"
#include "platform/kit/ofAppGLFWWindow.h"
#include "platform/ui/Window.h"
#include "tests/app/inspector/InspectorTestSupport.h"
#include "tests/support/Screens.h"

namespace inspectortest {

inline void refreshContactSheet() {
    namespace fs = std::filesystem;
    const fs::path folder = veloran::test::screensFolder();
    std::vector<fs::path> pictures;
    for (const char* name : {"feedback", "oscillator", "audio-driver", "midi", "optional-effects", "typed-value", "light",
                             "texts-and-list-pad", "two-selected", "program", "text-source", "icon-source", "movie",
                             "mask-presets", "crop-and-place", "auxiliary-strand", "code-editor",
                             "code-editor-error", "program-code"})
        if (const fs::path file = folder / (std::string("inspector-") + name + ".png"); fs::exists(file))
            pictures.push_back(file);
    veloran::test::writeContactSheet(pictures, folder / "inspector-contact-sheet.png");
}

// The harness's inspector drawn in a real window sharing the engine's pictures, from `top`
// (harness points) at the window's top edge.
struct InspectorWindow {
    InspectorWindow(Inspector& inspector, const std::string& id, float width, float height)
        : inspector(inspector), width(width), height(height) {
        if (!ofGetShareRootWindow()) ofSetShareRootWindow(EngineLoop::getInstance()->engineWindow());
        window = ui::UiWindow::create({id, "Inspector", int(width), int(height)});
        if (!window) return;
        veloran::test::paintBackground(*window, inspector.theme);
        window->draw = [this] {
            DSThemeScope scope(this->inspector.theme);
            ViewContext context = ViewContext::of(this->inspector.vm(), this->inspector.theme);
            this->inspector.view->draw(ui::Rect{0, -top, this->width, this->height + top}, context);
        };
    }
    ~InspectorWindow() {
        if (window) window->draw = nullptr;
    }
    // Writes inspector-<name>.png of the view from `from` down, once its panels have settled.
    std::filesystem::path shoot(const std::string& name, float from) {
        inspector.settle();
        top = from;
        // The window's own controls ease into their looks over the clock's time.
        for (int i = 0; i < 4; ++i) {
            ui::UiClock::advance(0.1);
            window->frame();
        }
        const std::filesystem::path file = veloran::test::screensFolder() / ("inspector-" + name + ".png");
        EXPECT_TRUE(window->screenshot(file.string())) << file;
        top = 0;
        return file;
    }
    // The top of the control less a margin, in harness points (0 when it is missing).
    static float above(const std::string& id, float margin) {
        const auto c = control(id);
        EXPECT_TRUE(c) << id;
        return c ? std::max(0.f, c->rect.y - margin) : 0.f;
    }

    Inspector& inspector;
    float width, height, top = 0;
    std::shared_ptr<ui::UiWindow> window;
};

}  // namespace inspectortest
