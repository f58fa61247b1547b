# Fails when tests/ stops mirroring the tree, over the tree at ROOT: every source file of a test
# (.cpp, .c, .h) under tests/<path>/ has a source folder <path>/ to test, so that a behaviour's
# tests are found beside the name of its code (tests/engine/nodes/NodeDemandTest.cpp tests
# engine/nodes). The harness folders below hold what the tests share or how they run, and mirror
# nothing. Files of other kinds (programs and pictures a test reads) are free. Every build of the
# tests runs it (tests/CMakeLists.txt); CheckTestFoldersTest.cmake runs it over small trees.
#   cmake -DROOT=<source folder> -P CheckTestFolders.cmake
cmake_minimum_required(VERSION 3.25)

# support: the test main, harnesses and the checks; hooks: the hooks of the program's test build;
# c: the tests written in C against the bridge header.
set(harness_folders support hooks c)

file(GLOB_RECURSE files RELATIVE ${ROOT}/tests ${ROOT}/tests/*.cpp ${ROOT}/tests/*.c ${ROOT}/tests/*.h)
set(offending "")
set(checked 0)
foreach(file ${files})
  if(file MATCHES "^([^/]+)/" AND CMAKE_MATCH_1 IN_LIST harness_folders)
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  get_filename_component(folder ${file} DIRECTORY)
  if(folder STREQUAL "")
    list(APPEND offending "tests/${file}  [a test file outside any folder: put it in the folder of what it tests]")
  elseif(NOT IS_DIRECTORY ${ROOT}/${folder})
    list(APPEND offending "tests/${file}  [${folder}/ is no source folder: move the test to the folder of what it tests]")
  endif()
endforeach()

if(offending)
  list(JOIN offending "\n  " report)
  list(JOIN harness_folders ", " harness)
  message(FATAL_ERROR "tests/ does not mirror the tree (harness folders: ${harness}):\n  ${report}")
endif()
message(STATUS "${checked} test files under tests/ lie in folders that mirror the tree")
