# Runs cmake/CheckEngineFloors.cmake over small trees made under WORK: a clean engine passes, and each
# file that includes a floor above its own, or a folder that is no floor, makes the check fail,
# naming that file or folder.
#   cmake -DCHECK=<CheckEngineFloors.cmake> -DWORK=<folder> -P CheckEngineFloorsTest.cmake

cmake_minimum_required(VERSION 3.25)

# Three floors: model below nodes below runtime. Each file includes its own floor, floors below it
# and outside headers.
function(write_clean_tree root)
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/engine/Floors.cmake "set(VELORAN_ENGINE_FLOORS model nodes runtime)\n")
  file(WRITE ${root}/engine/model/Parameter.h "#include <string>\n")
  file(WRITE ${root}/engine/model/Parameter.cpp "#include \"engine/model/Parameter.h\"\n")
  file(WRITE ${root}/engine/nodes/Connectable.h
    "#include \"engine/model/Parameter.h\"\n#include \"platform/kit/ofFbo.h\"\n")
  file(WRITE ${root}/engine/runtime/EngineLoop.cpp
    "#include \"engine/nodes/Connectable.h\"\n#include <engine/model/Parameter.h>\n#include <nlohmann/json.hpp>\n")
  file(WRITE ${root}/engine/runtime/bridge/Bridge.cpp "#include \"engine/runtime/EngineLoop.h\"\n")
endfunction()

# <name>|<file written over the clean tree>|<its text>|<what the report names> (CheckTrees.cmake)
set(failing_cases
  "model-includes-nodes|engine/model/Settings.cpp|#include \"engine/nodes/Connectable.h\"\n|engine/model/Settings.cpp"
  "nodes-includes-the-runtime|engine/nodes/Connection.h|  #  include <engine/runtime/EngineLoop.h>\n|engine/nodes/Connection.h"
  "bridge-includes-a-folder-that-is-no-floor|engine/runtime/bridge/Bridge.cpp|#include \"engine/extras/Thing.h\"\n|engine/runtime/bridge/Bridge.cpp"
  "a-folder-that-is-no-floor|engine/extras/Thing.h|#include <string>\n|engine/extras")

include(${CMAKE_CURRENT_LIST_DIR}/CheckTrees.cmake)
list(LENGTH failing_cases count)
check_trees("breaks its floors" "the floor check passes a clean engine and fails ${count} broken ones" ${failing_cases})
