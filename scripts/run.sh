#!/usr/bin/env bash
# Installs what Veloran needs, builds it and launches it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "${VELORAN_BUILD_DIR:-$root/build}/app/veloran" "$@"
