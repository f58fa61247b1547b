# Fails when the engine breaks its floors, over the tree at ROOT. The floors and their order are
# ROOT/engine/Floors.cmake's (VELORAN_ENGINE_FLOORS, from the bottom up):
# - every folder of engine/ is a floor;
# - a file under engine/<floor> includes engine headers of its own floor and of floors below it
#   only, never of a floor above (nor of a folder that is no floor).
# Headers outside engine/ are free. Every build runs it (engine/CMakeLists.txt); the fixture test
# tests/support/CheckEngineFloorsTest.cmake runs it over small trees.
#   cmake -DROOT=<source folder> -P CheckEngineFloors.cmake
cmake_minimum_required(VERSION 3.25)

include(${ROOT}/engine/Floors.cmake)
if(NOT VELORAN_ENGINE_FLOORS)
  message(FATAL_ERROR "engine/Floors.cmake declares no floors")
endif()

set(offending "")
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${ROOT}/engine ${ROOT}/engine/*)
foreach(folder ${folders})
  if(IS_DIRECTORY ${ROOT}/engine/${folder} AND NOT folder IN_LIST VELORAN_ENGINE_FLOORS)
    list(APPEND offending "engine/${folder}  [a folder that is no floor: declare it in engine/Floors.cmake]")
  endif()
endforeach()

file(GLOB_RECURSE files ${ROOT}/engine/*.h ${ROOT}/engine/*.hpp ${ROOT}/engine/*.cpp ${ROOT}/engine/*.c
     ${ROOT}/engine/*.def)
foreach(file ${files})
  file(RELATIVE_PATH name ${ROOT} ${file})
  if(NOT name MATCHES "^engine/([^/]+)/")
    continue()
  endif()
  set(floor ${CMAKE_MATCH_1})
  list(FIND VELORAN_ENGINE_FLOORS ${floor} level)
  if(level LESS 0)
    continue()  # reported with its folder
  endif()
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]engine/[^\">]*[\">]")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]engine/([^/\">]*).*$" "\\1" target "${line}")
    list(FIND VELORAN_ENGINE_FLOORS "${target}" targetLevel)
    if(targetLevel LESS 0)
      list(APPEND offending "${name}: ${line}  [engine/${target} is no floor]")
    elseif(targetLevel GREATER level)
      list(APPEND offending "${name}: ${line}  [${floor} includes ${target}, a floor above it]")
    endif()
  endforeach()
endforeach()

if(offending)
  list(JOIN offending "\n  " report)
  message(FATAL_ERROR "engine/ breaks its floors (${VELORAN_ENGINE_FLOORS}):\n  ${report}")
endif()
list(LENGTH files checked)
list(JOIN VELORAN_ENGINE_FLOORS " < " order)
message(STATUS "${checked} files under engine/ keep their floors: ${order}")
