#!/bin/sh
# Peak memory (RSS, /usr/bin/time's %M) of one headless autoplay play of a built-in song, against
# the goal of 70 MB for song 3: the whole game runs, the menu tune and the song streamed.
# Usage: bench/desktop/play_memory.sh [BUILD_DIR] [SONG] [RUNS]   (a Release build:
# cmake --preset release && cmake --build build/release --target fallbeat)
set -eu
build=${1:-build/release}
song=${2:-3}
runs=${3:-3}
exe="$build/platform/desktop/fallbeat"
goal_kb=$((70 * 1024))
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
peak=0
i=0
while [ "$i" -lt "$runs" ]; do
    kb=$(/usr/bin/time -f %M "$exe" --quiet --data-dir "$data" --headless --autoplay \
        play "$song" --json 2>&1 >/dev/null | tail -1)
    echo "run $((i + 1)): ${kb} KB"
    [ "$kb" -gt "$peak" ] && peak=$kb
    i=$((i + 1))
done
echo "play $song: peak ${peak} KB ($((peak / 1024)) MB); goal $((goal_kb / 1024)) MB"
[ "$peak" -le "$goal_kb" ]
