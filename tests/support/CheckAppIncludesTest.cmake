# Runs CheckAppIncludes.cmake over small trees made under WORK: a clean front end passes, and each
# file that breaks a rule makes the check fail, naming that file.
#   cmake -DCHECK=<CheckAppIncludes.cmake> -DWORK=<folder> -P CheckAppIncludesTest.cmake

cmake_minimum_required(VERSION 3.25)

# A front end that keeps the rules: the client holds the bridge, a view uses the client, the
# design system, platform/ui, the views' folders and outside headers, and the shell uses anything
# but the engine.
function(write_clean_tree root)
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/app/client/EngineClient.h
    "#include \"engine/runtime/bridge/veloran_bridge.h\"\n#include <functional>\n")
  file(WRITE ${root}/app/canvas/CanvasView.h "#include \"app/client/EngineClient.h\"\n")
  file(WRITE ${root}/app/canvas/CanvasView.cpp
    "#include \"app/canvas/CanvasView.h\"\n"
    "#include \"app/design/Theme.h\"\n"
    "#include \"platform/ui/Controls.h\"\n"
    "#include <imgui.h>\n"
    "#include <nlohmann/json.hpp>\n"
    "// Never VeloranEngine::shared() here: edits go through the model.\n"
    "void draw() { model.setValue(1, [] {}); }\n")
  file(WRITE ${root}/app/browsers/Sidebar.cpp "#include <app/canvas/CanvasView.h>\n")
  file(WRITE ${root}/app/shell/Shell.cpp
    "#include \"app/canvas/CanvasView.h\"\n#include \"platform/kit/ofLog.h\"\nvoid quit() { VeloranEngine::shared().stop(); }\n")
  file(WRITE ${root}/app/main.cpp "#include \"app/shell/Shell.h\"\n")
endfunction()

# <name>|<file written over the clean tree>|<its text> (no semicolons: they would split the list)
set(failing_cases
  "view-includes-the-bridge|app/stage/StageView.cpp|#include \"engine/runtime/bridge/veloran_bridge.h\"\n"
  "view-includes-the-shell|app/inspector/InspectorView.cpp|#include \"app/shell/Toast.h\"\n"
  "view-includes-a-platform-layer|app/audiopanel/AudioPanel.cpp|#include \"platform/kit/ofLog.h\"\n"
  "view-calls-the-engine|app/canvas/Gestures.cpp|void drop() { VeloranEngine::shared().addNode(1) }\n"
  "view-calls-the-bridge|app/stage/Strip.cpp|void fade() { vlr_set_value(engine, 0.5) }\n"
  "shell-includes-the-bridge|app/shell/Menus.cpp|#include \"engine/runtime/bridge/veloran_bridge.h\"\n"
  "client-includes-the-engine|app/client/Gateway.cpp|#include \"engine/runtime/EngineLoop.h\"\n")

include(${CMAKE_CURRENT_LIST_DIR}/CheckTrees.cmake)
list(LENGTH failing_cases count)
check_trees("breaks the front end's include rules"
  "the include check passes a clean front end and fails ${count} broken ones" ${failing_cases})
