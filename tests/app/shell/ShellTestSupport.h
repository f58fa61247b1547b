#pragma once
// What the shell's view tests share: the editor model over a real engine in the headless harness
// (the UI clock manual while it lives), a graph for each step of the guided tour, real windows
// painted with the theme's background for the screenshots under <build>/screens, and contact
// sheets of those screenshots.
#include <stb/stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/client/NodeEditorViewModel.h"
#include "app/design/Environment.h"
#include "app/shell/TourState.h"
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

inline NodeModel node(const std::string& id, NodeModel::NodeType type) {
    NodeModel n;
    n.id = n.name = id;
    n.nodeType = type;
    return n;
}

// A graph for each step of the tour: what the step rules need.
inline void graphFor(NodeEditorViewModel& vm, HelpGuideViewModel& guide, HelpStep step) {
    std::vector<NodeModel> nodes;
    const int s = int(step);
    if (s >= 1) nodes.push_back(node("s1", NodeModel::NodeType::source(1)));
    if (s >= 2) nodes.push_back(node("e1", NodeModel::NodeType::shader(7)));
    if (s >= 4) nodes.push_back(node("s2", NodeModel::NodeType::source(1)));
    if (s >= 5) nodes.push_back(node("b1", NodeModel::NodeType::shader(HelpGuideViewModel::BlendShaderType)));
    vm.nodes.set(nodes);
    vm.connections.set(s >= 3 ? std::vector<ConnectionModel>{{"c", "s1", "e1"}} : std::vector<ConnectionModel>{});
    vm.selectedNodeIds.set(s >= 6 ? std::set<std::string>{"b1"} : std::set<std::string>{});
    guide.hasEditedBlendMode.set(s >= 7);
    guide.hasEditedAlpha.set(s >= 8);
    guide.hasSeenActionButtons.set(s >= 9);
    guide.hasSeenShareHelp.set(s >= 10);
    ASSERT_EQ(guide.currentStep(), step);
}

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

// A grid of the pictures (two columns) at a quarter of their size, for looking at them together.
inline void writeContactSheet(const std::vector<std::filesystem::path>& pictures, const std::filesystem::path& out) {
    constexpr int Scale = 4, Columns = 2, Gap = 8;
    struct Picture {
        int w = 0, h = 0;
        unsigned char* pixels = nullptr;
    };
    std::vector<Picture> loaded;
    int cellW = 0, cellH = 0;
    for (const auto& path : pictures) {
        Picture p;
        int channels = 0;
        p.pixels = stbi_load(path.c_str(), &p.w, &p.h, &channels, 4);
        if (!p.pixels) continue;
        cellW = std::max(cellW, p.w / Scale);
        cellH = std::max(cellH, p.h / Scale);
        loaded.push_back(p);
    }
    if (loaded.empty()) return;
    const int rows = int(loaded.size() + Columns - 1) / Columns;
    const int width = Columns * (cellW + Gap) + Gap, height = rows * (cellH + Gap) + Gap;
    std::vector<unsigned char> sheet(size_t(width) * height * 4, 255);
    for (size_t i = 0; i < loaded.size(); ++i) {
        const Picture& p = loaded[i];
        const int ox = Gap + int(i % Columns) * (cellW + Gap), oy = Gap + int(i / Columns) * (cellH + Gap);
        for (int y = 0; y < p.h / Scale; ++y)
            for (int x = 0; x < p.w / Scale; ++x)
                for (int c = 0; c < 4; ++c) {
                    int sum = 0;
                    for (int dy = 0; dy < Scale; ++dy)
                        for (int dx = 0; dx < Scale; ++dx)
                            sum += p.pixels[((size_t(y) * Scale + dy) * p.w + size_t(x) * Scale + dx) * 4 + c];
                    sheet[((size_t(oy) + y) * width + ox + x) * 4 + c] = (unsigned char)(sum / (Scale * Scale));
                }
        stbi_image_free(p.pixels);
    }
    stbi_write_png(out.c_str(), width, height, 4, sheet.data(), width * 4);
}


// The screenshots of the tour's steps in the folder ("tour-step-<n>.png" and
// "editor-tour-step-<n>.png"), in step order.
inline std::vector<std::filesystem::path> tourStepScreens(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> pictures;
    for (const char* prefix : {"editor-tour-step-", "tour-step-"})
        for (int step = 0; step <= int(HelpStep::completion); ++step) {
            const auto path = folder / (prefix + std::to_string(step) + ".png");
            if (std::filesystem::exists(path)) pictures.push_back(path);
        }
    return pictures;
}

// The sheet of every shell screen written so far into the screens folder (each program test
// refreshes it).
inline void refreshShellContactSheet() {
    const std::filesystem::path folder = screensFolder();
    std::vector<std::filesystem::path> pictures;
    for (const char* name : {"startup-screen.png", "startup-progress.png", "editor-empty.png", "editor-node-selected.png",
                             "editor-audio-panel.png", "settings-window.png", "settings-midi.png", "engine-error.png",
                             "welcome-at-launch.png", "welcome.png", "action-bar-expanded.png",
                             "action-bar-collapsed.png", "editor-action-bar-collapsed.png", "settings-folder-panel.png",
                             "startup-screen-light.png", "editor-light.png"})
        if (std::filesystem::exists(folder / name)) pictures.push_back(folder / name);
    for (const std::filesystem::path& step : tourStepScreens(folder)) pictures.push_back(step);
    writeContactSheet(pictures, folder / "shell-contact-sheet.png");
}

}  // namespace shelltest
