#!/usr/bin/env bash
# Configures and builds Veloran into build/ (or $VELORAN_BUILD_DIR). Extra arguments go to CMake,
# for example -DVELORAN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug for a sanitised debug build.
# VELORAN_TARGET names one target to build (the program alone: veloran); by default everything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELORAN_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
# Keep memory in bounds on small machines: the GL and JSON-heavy units take up to about 1.5 GB
# each to compile, so the jobs are as many as the cores, but no more than the free memory holds.
jobs=$(nproc)
available_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null || echo 0)
if [[ "$available_kb" =~ ^[0-9]+$ ]] && ((available_kb > 0)); then
  by_memory=$((available_kb / (1536 * 1024)))
  ((by_memory < 1)) && by_memory=1
  ((by_memory < jobs)) && jobs=$by_memory
fi
target=()
[[ -n "${VELORAN_TARGET:-}" ]] && target=(--target "$VELORAN_TARGET")
cmake --build "$build" -j "$jobs" "${target[@]}"
