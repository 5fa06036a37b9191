#!/usr/bin/env bash
# Builds Vistarel (Release) and starts it. Installs missing Debian packages when it can.
set -euo pipefail
cd "$(dirname "$0")"
. scripts/packages.sh
ensure_packages "${BUILD_PACKAGES[@]}"
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVISTAREL_TESTS=OFF >/dev/null
cmake --build build/release
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
    echo "Kein Bildschirm gefunden (DISPLAY ist nicht gesetzt). Versuchen Sie: xvfb-run ./run.sh" >&2
    exit 1
fi
exec build/release/src/app/vistarel "$@"
