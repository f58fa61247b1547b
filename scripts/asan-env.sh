# The sanitizers' settings of the AddressSanitizer run (VELORAN_WITH_ASAN=1 ./scripts/test.sh).
# Source it to run a program of build-asan by hand the same way:
#   source scripts/asan-env.sh && xvfb-run -a build-asan/tests/test_app_inspector
# Leaks are reported at every process's exit (test programs and the program the end-to-end tests
# drive), each frame with its module; undefined behaviour stops the process at its first report,
# and an error of AddressSanitizer aborts it. A leak does not fail its process: LeakSanitizer's own
# suppressions match a module in any frame of a stack, which would hide a leak of ours allocated
# where a library called our code, so the leaks are sorted afterwards (scripts/lsan-reports.awk
# sets aside only those allocated inside the libraries of scripts/lsan-suppressions.txt). With
# VELORAN_SANITIZER_REPORTS naming a folder, every process writes its reports to a file of its own
# there (the run sorts them); without it they are printed (sort a saved copy the same way).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:check_initialization_order=1:strict_init_order=1:detect_odr_violation=1"
export LSAN_OPTIONS="exitcode=0:stack_trace_format='    #%n %p %F %L {%m}'${VELORAN_SANITIZER_REPORTS:+:log_path=$VELORAN_SANITIZER_REPORTS/report}"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
