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

# <name>|<file written over the clean tree>|<its text>|<what the report names>
set(failing_cases
  "model-includes-nodes|engine/model/Settings.cpp|#include \"engine/nodes/Connectable.h\"\n|engine/model/Settings.cpp"
  "nodes-includes-the-runtime|engine/nodes/Connection.h|  #  include <engine/runtime/EngineLoop.h>\n|engine/nodes/Connection.h"
  "bridge-includes-a-folder-that-is-no-floor|engine/runtime/bridge/Bridge.cpp|#include \"engine/extras/Thing.h\"\n|engine/runtime/bridge/Bridge.cpp"
  "a-folder-that-is-no-floor|engine/extras/Thing.h|#include <string>\n|engine/extras")

function(run_check root result_var output_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

set(failures "")
write_clean_tree(${WORK}/clean)
run_check(${WORK}/clean result output)
if(NOT result EQUAL 0)
  list(APPEND failures "the clean tree fails the check:\n${output}")
endif()

foreach(case ${failing_cases})
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 file)
  list(GET parts 2 text)
  list(GET parts 3 named)
  write_clean_tree(${WORK}/${name})
  file(WRITE ${WORK}/${name}/${file} "${text}")
  run_check(${WORK}/${name} result output)
  if(result EQUAL 0)
    list(APPEND failures "${name}: the check passed")
  elseif(NOT output MATCHES "breaks its floors" OR NOT output MATCHES "${named}")
    list(APPEND failures "${name}: the check failed without naming ${named}:\n${output}")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
if(failures)
  list(JOIN failures "\n" report)
  message(FATAL_ERROR "${report}")
endif()
list(LENGTH failing_cases count)
message(STATUS "the floor check passes a clean engine and fails ${count} broken ones")
