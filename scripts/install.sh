#!/usr/bin/env bash
# Installs what Veloran needs, makes a release build of the program (no tests, no benchmarks) in build-release/ (or
# $VELORAN_RELEASE_DIR) and installs it, stripped, with its data root, desktop file and icon under
# the prefix given (default /usr/local; run as root or with sudo available for a system folder):
#   ./scripts/install.sh                 # /usr/local/bin/veloran
#   ./scripts/install.sh "$HOME/.local"  # for one user, no root needed
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
prefix=${1:-/usr/local}
release=${VELORAN_RELEASE_DIR:-$root/build-release}
"$root/scripts/install-deps.sh"
VELORAN_BUILD_DIR=$release "$root/scripts/build.sh" \
    -DCMAKE_BUILD_TYPE=Release -DVELORAN_TESTS=OFF -DVELORAN_BENCH=OFF -DCMAKE_INSTALL_PREFIX="$prefix"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ] && ! { mkdir -p "$prefix" 2>/dev/null && [ -w "$prefix" ]; }; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" cmake --install "$release" --strip
