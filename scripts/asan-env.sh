# The sanitizers' settings of the AddressSanitizer run (VELORAN_WITH_ASAN=1 ./scripts/test.sh).
# Source it to run a program of build-asan by hand the same way:
#   source scripts/asan-env.sh && xvfb-run -a build-asan/tests/test_app_inspector
# Leaks are reported at every process's exit (test programs and the program the end-to-end tests
# drive); a report fails the test. Undefined behaviour stops the process at its first report.
scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_odr_violation=1"
export LSAN_OPTIONS="suppressions=$scripts/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
