#!/usr/bin/env bash
# Installs what Veloran needs, builds the program alone (no tests, no benchmarks) and launches it.
# The build folder is the one ./scripts/test.sh uses, with the same options: the test command later
# builds only what the program did not need.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
source "$root/scripts/build-options.sh"
VELORAN_TARGET=veloran "$root/scripts/build.sh" "${veloran_build_options[@]}"
exec "${VELORAN_BUILD_DIR:-$root/build}/app/veloran" "$@"
