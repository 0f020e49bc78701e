#!/usr/bin/env bash
# Sets up and starts the game on a fresh Debian 12 machine: installs the packages, builds the
# Release flavour and runs `fallbeat` in a window. Without a display it says so and plays
# built-in song 0 headless with the autoplay bot instead. Extra arguments go to fallbeat.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release
cmake --build --preset release --target fallbeat
exe=build/release/platform/desktop/fallbeat
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    exec "$exe" "$@"
fi
echo "No display found: playing built-in song 0 headless with the autoplay bot instead." >&2
exec "$exe" --headless --autoplay "$@" play 0
