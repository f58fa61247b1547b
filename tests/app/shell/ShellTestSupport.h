#pragma once
// What the shell's tour tests share: a graph for each step of the guided tour and the
// screenshots of its steps. The editor in the harness, the screens folder and contact sheets are
// in tests/support (EditorInHarness.h, Screens.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/client/NodeEditorViewModel.h"
#include "app/client/HelpGuideViewModel.h"
#include "tests/support/Screens.h"

namespace shelltest {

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
    vm.graph.nodes.set(nodes);
    vm.graph.connections.set(s >= 3 ? std::vector<ConnectionModel>{{"c", "s1", "e1"}} : std::vector<ConnectionModel>{});
    vm.graph.selectedNodeIds.set(s >= 6 ? std::set<std::string>{"b1"} : std::set<std::string>{});
    guide.hasEditedBlendMode.set(s >= 7);
    guide.hasEditedAlpha.set(s >= 8);
    guide.hasSeenActionButtons.set(s >= 9);
    guide.hasSeenShareHelp.set(s >= 10);
    ASSERT_EQ(guide.currentStep(), step);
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

// The sheet of every shell screen written so far into the screens folder (each test that writes
// one refreshes it).
inline void refreshShellContactSheet() {
    const std::filesystem::path folder = veloran::test::screensFolder();
    std::vector<std::filesystem::path> pictures;
    for (const char* name : {"startup-screen.png", "startup-progress.png", "editor-empty.png", "editor-node-selected.png",
                             "editor-audio-panel.png", "settings-window.png", "settings-midi.png", "engine-error.png",
                             "welcome-at-launch.png", "welcome.png", "action-bar-expanded.png",
                             "action-bar-collapsed.png", "editor-action-bar-collapsed.png", "settings-folder-panel.png",
                             "startup-screen-light.png", "editor-light.png", "welcome-800x600.png", "welcome-minimum.png"})
        if (std::filesystem::exists(folder / name)) pictures.push_back(folder / name);
    for (const char* look : {"default-dark", "default-light", "ember-dark", "ember-light", "arctic-dark", "arctic-light",
                             "forest-dark", "forest-light"})
        if (const auto picture = folder / (std::string("stock-look-") + look + ".png"); std::filesystem::exists(picture))
            pictures.push_back(picture);
    for (const std::filesystem::path& step : tourStepScreens(folder)) pictures.push_back(step);
    veloran::test::writeContactSheet(pictures, folder / "shell-contact-sheet.png");
}

}  // namespace shelltest
