# The CMake options that ./scripts/run.sh and ./scripts/test.sh share, so that both build into the
# same folder and neither undoes the other's work (sourced by both). Line tables only (-g1) instead
# of full debug information: about a third less compile time for the same optimised code, and
# failures still name files and lines. Warnings in Veloran's own code fail the build.
veloran_build_options=(
    -DVELORAN_TESTS=ON -DVELORAN_WERROR=ON
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
)
