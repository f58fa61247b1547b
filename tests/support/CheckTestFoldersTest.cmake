# Runs CheckTestFolders.cmake over small trees made under WORK: a tree whose tests mirror its
# folders passes, and each test file in a folder with no source folder to test makes the check
# fail, naming that file.
#   cmake -DCHECK=<CheckTestFolders.cmake> -DWORK=<folder> -P CheckTestFoldersTest.cmake

cmake_minimum_required(VERSION 3.25)

# Sources in engine/model and engine/shaders/effects, with tests mirroring them, a program a test
# reads beside them, and the harness folders.
function(write_clean_tree root)
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/engine/model/Parameter.h "#pragma once\n")
  file(WRITE ${root}/engine/shaders/effects/Blur.cpp "\n")
  file(WRITE ${root}/tests/engine/model/ParameterTest.cpp "\n")
  file(WRITE ${root}/tests/engine/model/ModelTestSupport.h "#pragma once\n")
  file(WRITE ${root}/tests/engine/shaders/effects/BlurTest.cpp "\n")
  file(WRITE ${root}/tests/engine/shaders/data/Stripes.frag "void main() {}\n")
  file(WRITE ${root}/tests/support/test_main.cpp "\n")
  file(WRITE ${root}/tests/hooks/EngineHangHook.cpp "\n")
  file(WRITE ${root}/tests/c/BridgeHeaderTest.c "\n")
endfunction()

# <name>|<file written over the clean tree>|<its text> (CheckTrees.cmake)
set(failing_cases
  "a-folder-with-no-source-folder|tests/engine/kinds/AddedKindTest.cpp|\n"
  "a-subfolder-with-no-source-folder|tests/engine/model/extra/ExtraTest.cpp|\n"
  "a-support-header-with-no-source-folder|tests/app/widgets/WidgetsTestSupport.h|#pragma once\n"
  "a-c-test-outside-the-harness-folders|tests/bridge/BridgeGraphTest.c|\n"
  "a-test-outside-any-folder|tests/LooseTest.cpp|\n")

include(${CMAKE_CURRENT_LIST_DIR}/CheckTrees.cmake)
list(LENGTH failing_cases count)
check_trees("does not mirror the tree" "the test folder check passes a mirroring tree and fails ${count} others" ${failing_cases})
