#!/usr/bin/env bash
# Makes the README's pictures of the program again, docs/editor.png and docs/stage.png (or into the
# folder given): builds the program and tools/screenshots into the test command's build folder,
# which runs the program on an X server of its own with fresh folders, loads a template from the
# welcome screen as a user would, and writes the main window in the editor and in stage mode.
#   ./scripts/screenshots.sh               # docs/editor.png, docs/stage.png
#   ./scripts/screenshots.sh /tmp/shots    # elsewhere
# With VELORAN_SCREENSHOTS_BUILT=1 it uses the build folder as it is (the suite's test of it).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELORAN_BUILD_DIR:-$root/build}
out=${1:-$root/docs}
if [[ "${VELORAN_SCREENSHOTS_BUILT:-0}" != 1 ]]; then
    "$root/scripts/install-deps.sh"
    source "$root/scripts/build-options.sh"
    VELORAN_TARGET=screenshots "$root/scripts/build.sh" "${veloran_build_options[@]}"
fi
export LIBGL_ALWAYS_SOFTWARE=1
exec "$build/tools/screenshots/screenshots" "$build/app/veloran" "$out"
