#pragma once
// What the shell's view tests share: the editor model over a real engine in the headless harness
// (the UI clock manual while it lives), and real windows painted with the theme's background for
// the screenshots under <build>/screens.
#include <filesystem>
#include <memory>

#include "app/client/NodeEditorViewModel.h"
#include "app/design/Environment.h"
#include "platform/ui/Window.h"
#include "tests/support/ImGuiHarnessEngine.h"

namespace shelltest {

// The harness (window and display of one size), the engine behind it and a set-up editor model;
// on the way out the views stop drawing and the model is cleaned up before the engine stops.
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

inline std::filesystem::path screensFolder() {
    // Tests run in <build>/tests.
    auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "screens";
    std::filesystem::create_directories(folder);
    return folder;
}

inline void paintBackground(ui::UiWindow& window, const ThemeManager& theme) {
    const Color& background = theme.colors().background;
    window.clearColor[0] = float(background.red);
    window.clearColor[1] = float(background.green);
    window.clearColor[2] = float(background.blue);
    window.clearColor[3] = 1.f;
}

}  // namespace shelltest
