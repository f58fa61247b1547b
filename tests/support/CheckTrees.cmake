# What the include checks' fixture tests share: runs the check CHECK (a script run with -DROOT=<tree>)
# over small trees made under WORK by the includer's write_clean_tree(<root>). The clean tree must
# pass; each failing case, "<name>|<file written over the clean tree>|<its text>[|<what the
# report names>]" (no semicolons: they would split the list), must fail with a report that matches
# `report` and names the file (or the fourth field). Ends the test with the failures, or with
# `summary` when there is none.
#   include(CheckTrees.cmake) ... check_trees(<report pattern> <summary> <case>...)

function(run_check root result_var output_var)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${root} -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

function(check_trees report summary)
  set(failures "")
  write_clean_tree(${WORK}/clean)
  run_check(${WORK}/clean result output)
  if(NOT result EQUAL 0)
    list(APPEND failures "the clean tree fails the check:\n${output}")
  endif()

  foreach(case ${ARGN})
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 name)
    list(GET parts 1 file)
    list(GET parts 2 text)
    set(named ${file})
    list(LENGTH parts fields)
    if(fields GREATER 3)
      list(GET parts 3 named)
    endif()
    write_clean_tree(${WORK}/${name})
    file(WRITE ${WORK}/${name}/${file} "${text}")
    run_check(${WORK}/${name} result output)
    if(result EQUAL 0)
      list(APPEND failures "${name}: the check passed")
    elseif(NOT output MATCHES "${report}" OR NOT output MATCHES "${named}")
      list(APPEND failures "${name}: the check failed without naming ${named}:\n${output}")
    endif()
  endforeach()

  file(REMOVE_RECURSE ${WORK})
  if(failures)
    list(JOIN failures "\n" text)
    message(FATAL_ERROR "${text}")
  endif()
  message(STATUS "${summary}")
endfunction()
