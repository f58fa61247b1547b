#pragma once
// For the front end's view tests (they link veloran_app): the editor model over a real engine in
// the headless harness, and real windows painted with the theme's background for screenshots
// (see Screens.h for where those go).
//
//   veloran::test::EditorInHarness editor(ImVec2(1000, 700));
//   ASSERT_NO_FATAL_FAILURE(editor.start());
//   editor.harness.draw = [&] { view.draw(*editor.vm, ...); };
//   editor.engine.framesUntil([&] { return ...; });
#include <memory>

#include "app/client/NodeEditorViewModel.h"
#include "app/design/Environment.h"
#include "platform/ui/Window.h"
#include "tests/support/ImGuiHarnessEngine.h"

namespace veloran::test {

// The harness (window and display of one size, the UI clock manual while it lives), the engine
// behind it and a set-up editor model; on the way out the views stop drawing and the model is
// cleaned up before the engine stops.
struct EditorInHarness {
    explicit EditorInHarness(ImVec2 size) : harness((ui::UiClock::useManual(0.0), ImGuiHarness::FrontEnd{}), size, size) {}
    ~EditorInHarness() {
        harness.draw = nullptr;
        if (vm) vm->cleanupOnQuit();
        engine.framesFor(0.05);
        ui::UiClock::useSteady();
    }
    // Call first in the test (ASSERT_NO_FATAL_FAILURE): the engine runs and the model is set up.
    void start() {
        ASSERT_TRUE(engine.running());
        vm = NodeEditorViewModel::create();
        vm->setup();
        engine.framesUntil([&] { return vm->isIdle(); });
    }

    ImGuiHarness harness;
    HarnessEngine engine{harness};
    std::shared_ptr<NodeEditorViewModel> vm;
};

// Clears the window to the theme's background, as the program's windows are.
inline void paintBackground(ui::UiWindow& window, const ThemeManager& theme) {
    const Color& background = theme.colors().background;
    window.clearColor[0] = float(background.red);
    window.clearColor[1] = float(background.green);
    window.clearColor[2] = float(background.blue);
    window.clearColor[3] = 1.f;
}

}  // namespace veloran::test
