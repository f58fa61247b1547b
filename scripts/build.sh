#!/usr/bin/env bash
# Configures and builds Veloran into build/ (or $VELORAN_BUILD_DIR). Extra arguments go to CMake,
# for example -DVELORAN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug for a sanitised debug build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELORAN_BUILD_DIR:-$root/build}
cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
jobs=$(nproc)
# Keep memory in bounds on small machines: the GL and JSON-heavy units are large.
cmake --build "$build" -j "$jobs"
