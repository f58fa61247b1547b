# Shared compile settings and helpers for every Veloran target.

add_library(veloran_options INTERFACE)
target_compile_options(veloran_options INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-unused-parameter>
  $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -Wno-unused-parameter>)
target_include_directories(veloran_options INTERFACE ${PROJECT_SOURCE_DIR})
# Programs load only the shared libraries whose symbols they use: a test of one folder does not
# start FFmpeg's device stack because the engine's camera source links it.
target_link_options(veloran_options INTERFACE LINKER:--as-needed)
# Only Veloran's targets link veloran_options, so third-party code never sees -Werror.
if(VELORAN_WERROR)
  target_compile_options(veloran_options INTERFACE -Werror)
endif()

if(VELORAN_SANITIZE)
  target_compile_options(veloran_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer)
  target_link_options(veloran_options INTERFACE -fsanitize=address,undefined)
  # GCC's sanitizer instrumentation makes its uninitialised-use analysis see uses that are not
  # there (in libstdc++'s own templates, such as <regex>).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(veloran_options INTERFACE -Wno-maybe-uninitialized)
  endif()
endif()
if(VELORAN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "VELORAN_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  # Every undefined-behaviour report ends the run as a crash would.
  target_compile_options(veloran_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(veloran_options INTERFACE -fsanitize=address,undefined)
endif()
if(VELORAN_TSAN)
  target_compile_options(veloran_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(veloran_options INTERFACE -fsanitize=thread)
endif()

# The start of every test and benchmark program: its home, data, configuration and temporary
# folders in a fresh temporary folder (tests/support/IsolatedFolders.h).
add_library(veloran_isolated_folders STATIC ${PROJECT_SOURCE_DIR}/tests/support/IsolatedFolders.cpp)
target_link_libraries(veloran_isolated_folders PUBLIC veloran_options)

# The data root: <build>/data merges the repository's data/ with the fonts and icons that the build
# places (tools/datagen); every executable gets a "data" link to it.
set(VELORAN_SOURCE_DATA_DIR ${PROJECT_SOURCE_DIR}/data)
set(VELORAN_DATA_DIR ${CMAKE_BINARY_DIR}/data)

# veloran_glob_library(<target> <dir> [deps...]): a static library of every .cpp/.c under <dir>.
function(veloran_glob_library target dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  add_library(${target} STATIC ${srcs})
  target_link_libraries(${target} PUBLIC veloran_options ${ARGN})
endfunction()

# The catalogue previews' cache the tests of one test program share (tests/support/IsolatedFolders.h;
# a picture's key names the files it read, whose paths differ from program to program).
set(VELORAN_TEST_PREVIEWS ${CMAKE_BINARY_DIR}/test-previews)

# veloran_test(<name> [DIRS <dir>...] [FILES <file>...] [EXCLUDE <file>...] [LABELS <label>...]
#              LIBS ... [PROPERTIES ...]): one GoogleTest executable of every *.cpp and *.c under the
# <dir>s but the EXCLUDEd files, and of the FILES; PROPERTIES are added to each of its tests. Each test
# is labelled with its program and the LABELS, so a run picks programs (ctest -L test_app_) and the
# folders a program gathers (ctest -L test_engine_nodes).
function(veloran_test name)
  cmake_parse_arguments(T "" "" "DIRS;FILES;EXCLUDE;LABELS;LIBS;PROPERTIES" ${ARGN})
  set(srcs ${T_FILES})
  foreach(dir ${T_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND srcs ${found})
  endforeach()
  if(T_EXCLUDE)
    list(REMOVE_ITEM srcs ${T_EXCLUDE})
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs} ${PROJECT_SOURCE_DIR}/tests/support/test_main.cpp)
  # GoogleTest's archives use std::string members that C++20 code instantiates in every object:
  # naming the shared libstdc++ right after them keeps the linker from taking those from the
  # first engine object that has them, which would drag in the whole engine and its libraries.
  target_link_libraries(${name} PRIVATE ${T_LIBS} veloran_test_support GTest::gtest GTest::gmock stdc++)
  target_precompile_headers(${name} REUSE_FROM veloran_test_support)
  veloran_link_data(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 LABELS ${name} ENVIRONMENT VELORAN_TEST_PREVIEWS=${VELORAN_TEST_PREVIEWS}/${name} ${T_PROPERTIES}
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${name}>)
  # The discovered tests' properties take one value each: the labels, the program's, the LABELS and
  # any the PROPERTIES give, are set by a file CTest reads after the program's discovered tests
  # (which name them in ${name}_TESTS).
  if(T_LABELS)
    set(labels ${name} ${T_LABELS})
    list(LENGTH T_PROPERTIES count)
    if(count GREATER 1)
      math(EXPR last "${count} - 2")
      foreach(i RANGE 0 ${last} 2)
        list(GET T_PROPERTIES ${i} key)
        if(key STREQUAL "LABELS")
          math(EXPR next "${i} + 1")
          list(GET T_PROPERTIES ${next} value)
          list(APPEND labels ${value})
        endif()
      endforeach()
    endif()
    set(file ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${file}
      "if(DEFINED ${name}_TESTS)\n"
      "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\n"
      "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
  endif()
endfunction()

# Places a "data" link beside the executable so ofToDataPath finds the run-time data, and a link to
# the shader trial's helper, which the engine starts from beside its executable. The links of one
# folder are made by one target that its executables wait for: each executable making them after its
# own link raced its neighbours in a parallel build ("File exists").
function(veloran_link_data target)
  string(REPLACE "${CMAKE_BINARY_DIR}" "" short "${CMAKE_CURRENT_BINARY_DIR}")
  string(MAKE_C_IDENTIFIER "veloran_links${short}" links)
  if(NOT TARGET ${links})
    add_custom_target(${links}
      COMMAND ${CMAKE_COMMAND} -E create_symlink ${VELORAN_DATA_DIR} ${CMAKE_CURRENT_BINARY_DIR}/data
      COMMAND ${CMAKE_COMMAND} -E create_symlink $<TARGET_FILE:veloran-shader-trial>
        ${CMAKE_CURRENT_BINARY_DIR}/veloran-shader-trial
      VERBATIM)
    add_dependencies(${links} veloran_data veloran-shader-trial)
  endif()
  add_dependencies(${target} ${links})
endfunction()
