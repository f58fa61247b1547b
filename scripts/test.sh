#!/usr/bin/env bash
# Installs what Veloran needs, builds it with its tests and runs every test. GL tests need a display:
# the whole run goes under xvfb-run with Mesa's software renderer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELORAN_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DVELORAN_TESTS=ON
cd "$build"
export LIBGL_ALWAYS_SOFTWARE=1
exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)" "$@"
