# Runs CheckAppIncludes.cmake over small trees made under WORK: a clean front end passes, and each
# file that breaks a rule makes the check fail, naming that file (and, where given, the rule).
#   cmake -DCHECK=<CheckAppIncludes.cmake> -DWORK=<folder> -P CheckAppIncludesTest.cmake

cmake_minimum_required(VERSION 3.25)

# A front end that keeps the rules: the client holds the bridge; a view uses the client, the
# design system, the shared pieces, platform/ui, its own folder and outside headers, hands the
# engine client's operations to the model's edit, and takes the theme and the previews from its
# context; a shared piece uses the client and the design system;
# and the shell uses anything but the engine and GLFW, the process-wide preferences among them.
function(write_clean_tree root)
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/app/client/EngineClient.h
    "#include \"engine/runtime/bridge/veloran_bridge.h\"\n#include <functional>\nclass VeloranEngine;\n")
  file(WRITE ${root}/app/widgets/PreviewTile.h
    "#include \"app/client/EngineClient.h\"\n#include \"app/design/Theme.h\"\n#include \"platform/ui/Draw.h\"\n")
  file(WRITE ${root}/app/canvas/CanvasView.h "#include \"app/client/EngineClient.h\"\n")
  file(WRITE ${root}/app/canvas/CanvasView.cpp
    "#include \"app/canvas/CanvasView.h\"\n"
    "#include \"app/design/Theme.h\"\n"
    "#include \"app/widgets/PreviewTile.h\"\n"
    "#include \"platform/ui/ControlTable.h\"\n"
    "#include <imgui.h>\n"
    "#include <nlohmann/json.hpp>\n"
    "// Never VeloranEngine::shared() here: edits go through the model.\n"
    "void draw() { model.setValue(1, [] {}); }\n"
    "void slide(EditorEdits& edits) { edits.edit(&VeloranEngine::setParameterValue, id, 0.5f, [](bool) {}); }\n"
    "const AudioSlider sliders[] = {{\"release\", & VeloranEngine :: setLoudnessRelease}, {\"scale\", &VeloranEngine::setLoudnessScale}};\n"
    "// Not DSEnvironment::theme() nor TextureProvider::shared(): the context's.\n"
    "void tile(ViewContext& context) { if (DSEnvironment::isEnabled()) context.previews.acquire(1, false); }\n"
    "const ColorTokens& colors(const ViewContext& context) { return context.theme.colors(); }\n")
  file(WRITE ${root}/app/browsers/Sidebar.cpp "#include <app/widgets/PreviewTile.h>\n")
  file(WRITE ${root}/app/shell/Shell.cpp
    "#include \"app/canvas/CanvasView.h\"\n#include \"platform/kit/ofLog.h\"\n#include \"platform/ui/Keys.h\"\n"
    "// The keys are GLFW's codes, named by platform/ui.\n"
    "void quit() { VeloranEngine::shared().stop(); }\n"
    "auto sidebar() { return SidebarBrowserView(ui::UserDefaults::standard()); }\n")
  file(WRITE ${root}/app/client/EditorGraph.cpp
    "#include \"app/client/EditorGraph.h\"\n#include \"app/client/EditorCore.h\"\n#include \"app/client/EditorStage.h\"\n")
  file(WRITE ${root}/app/client/NodeEditorViewModel.cpp
    "#include \"app/client/NodeEditorViewModel.h\"\n#include \"app/client/EditorGraph.h\"\n")
  file(WRITE ${root}/app/main.cpp "#include \"app/shell/Shell.h\"\n")
endfunction()

# <name>|<file written over the clean tree>|<its text>[|<what the report names: the file and the
# rule broken>] (no semicolons: they would split the list)
set(failing_cases
  "view-includes-the-bridge|app/stage/StageView.cpp|#include \"engine/runtime/bridge/veloran_bridge.h\"\n"
  "view-includes-the-shell|app/inspector/InspectorView.cpp|#include \"app/shell/Toast.h\"\n|app/inspector/InspectorView.cpp: .*app/shell in a view"
  "view-includes-a-platform-layer|app/audiopanel/AudioPanel.cpp|#include \"platform/kit/ofLog.h\"\n"
  "view-includes-another-view|app/browsers/Sidebar.cpp|#include <app/canvas/CanvasView.h>\n|app/browsers/Sidebar.cpp: .*another view's folder"
  "shared-piece-includes-a-view|app/widgets/Tile.cpp|#include \"app/browsers/Sidebar.h\"\n|app/widgets/Tile.cpp: .*another view's folder"
  "new-view-includes-another-view|app/midimonitor/MidiMonitorView.cpp|#include \"app/inspector/ModulationPanels.h\"\n|app/midimonitor/MidiMonitorView.cpp: .*another view's folder"
  "new-view-includes-the-shell|app/midimonitor/MidiMonitorView.h|#include \"app/shell/EditorLayout.h\"\n|app/midimonitor/MidiMonitorView.h: .*app/shell in a view"
  "new-view-calls-the-bridge|app/midimonitor/MidiMonitorView.cpp|void poll() { vlr_get_midi_devices(engine) }\n"
  "view-names-the-engine-client|app/stage/Output.cpp|void fps(VeloranEngine& engine) {}\n|app/stage/Output.cpp: .*a view reaches the engine"
  "view-calls-the-engine|app/canvas/Gestures.cpp|void drop() { VeloranEngine::shared().addNode(1) }\n"
  "view-calls-the-engine-beside-an-edit|app/canvas/Gestures.cpp|void drop() { edits.edit(&VeloranEngine::undo) VeloranEngine::shared().undo() }\n|app/canvas/Gestures.cpp: .*a view reaches the engine"
  "view-takes-the-engine-client-as-an-operation|app/stage/Output.cpp|auto client = &VeloranEngine::shared\n|app/stage/Output.cpp: .*a view reaches the engine"
  "view-hands-an-edit-the-engine-client|app/inspector/Pads.cpp|void pad(VeloranEngine& engine) { edits.edit(&VeloranEngine::setParameterValue, id, 1.f) }\n|app/inspector/Pads.cpp: .*a view reaches the engine"
  "view-includes-the-engine-client|app/inspector/Pads.h|#include \"app/client/VeloranEngine.h\"\n|app/inspector/Pads.h: .*a view reaches the engine"
  "view-calls-the-bridge|app/stage/Strip.cpp|void fade() { vlr_set_value(engine, 0.5) }\n"
  "shell-includes-the-bridge|app/shell/Menus.cpp|#include \"engine/runtime/bridge/veloran_bridge.h\"\n"
  "editor-part-includes-the-whole-model|app/client/EditorStage.cpp|#include \"app/client/NodeEditorViewModel.h\"\n|app/client/EditorStage.cpp: .*the whole editor model in an editor part"
  "editor-part-header-includes-the-whole-model|app/client/EditorAudio.h|#include <app/client/NodeEditorViewModel.h>\n|app/client/EditorAudio.h: .*the whole editor model in an editor part"
  "client-includes-the-engine|app/client/Gateway.cpp|#include \"engine/runtime/EngineLoop.h\"\n"
  "view-includes-glfw|app/stage/PreviewWindows.cpp|#include <GLFW/glfw3.h>\n|app/stage/PreviewWindows.cpp: .*GLFW in app/"
  "shell-includes-glfw|app/shell/Shortcuts.cpp|#include \"GLFW/glfw3.h\"\n|app/shell/Shortcuts.cpp: .*GLFW in app/"
  "entry-includes-the-kits-glfw-window|app/main.cpp|#include \"platform/kit/ofAppGLFWWindow.h\"\n|app/main.cpp: .*GLFW in app/"
  "view-calls-glfw|app/stage/Output.cpp|void raise() { glfwFocusWindow(window) }\n|app/stage/Output.cpp: .*GLFW in app/"
  "client-names-a-glfw-key|app/client/Keys.cpp|bool quits(int key) { return key == GLFW_KEY_Q }\n|app/client/Keys.cpp: .*GLFW in app/"
  "view-reads-the-process-theme|app/canvas/PinTooltip.cpp|const ThemeManager& theme = DSEnvironment::theme()\n|app/canvas/PinTooltip.cpp: .*from its context"
  "view-takes-the-process-pictures|app/inspector/Pads.cpp|auto picture = TextureProvider::shared().texture(id)\n|app/inspector/Pads.cpp: .*from its context"
  "shared-piece-takes-the-process-previews|app/widgets/PreviewGrid.cpp|auto& manager = BrowserPreviewManager::shared()\n|app/widgets/PreviewGrid.cpp: .*from its context"
  "new-view-reads-the-process-preferences|app/midimonitor/MidiMonitorView.cpp|MidiMonitorView::MidiMonitorView() : on(ui::UserDefaults::standard().boolForKey(key, true)) {}\n|app/midimonitor/MidiMonitorView.cpp: .*from its context")

include(${CMAKE_CURRENT_LIST_DIR}/CheckTrees.cmake)
list(LENGTH failing_cases count)
check_trees("breaks the front end's include rules"
  "the include check passes a clean front end and fails ${count} broken ones" ${failing_cases})
