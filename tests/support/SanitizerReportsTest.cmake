# Runs a sorter of the sanitizer runs (scripts/tsan-reports.awk, scripts/lsan-reports.awk) over a
# file of two reports: the one of our code is printed and fails the sorting, the library's own is
# set aside and counted.
#   cmake -DSORTER=<awk script> -DSUPPRESSIONS=<its suppressions file> -DREPORTS=<file>
#         -DPRINTED=<regex of the report of ours> -DSET_ASIDE=<regex of the library's>
#         -DCOUNTED=<regex of the count's line> -P SanitizerReportsTest.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND awk -f ${SORTER} ${SUPPRESSIONS} ${REPORTS}
  RESULT_VARIABLE status OUTPUT_VARIABLE printed ERROR_VARIABLE errors)
if(NOT status EQUAL 1)
  message(FATAL_ERROR "the sorter ended with ${status} (1: it printed a report of ours)\n${printed}${errors}")
endif()
if(NOT printed MATCHES "${PRINTED}")
  message(FATAL_ERROR "the report of ours (${PRINTED}) was not printed:\n${printed}")
endif()
if(printed MATCHES "${SET_ASIDE}")
  message(FATAL_ERROR "the library's own report (${SET_ASIDE}) was printed:\n${printed}")
endif()
if(NOT printed MATCHES "${COUNTED}")
  message(FATAL_ERROR "the library's own report was not counted (${COUNTED}):\n${printed}")
endif()
message(STATUS "${SORTER}: ours printed, the library's set aside")
