#!/bin/sh
# Desktop figures: start-up to the first drawn frame (headless and, with xvfb-run, in a window),
# a full headless autoplay of built-in song 0, the host's analysis of a 4-minute MP3, and the
# MY MUSIC scan of 5,000 and 20,000 songs with and without the index.
# Usage: bench/desktop/desktop.sh [BUILD_DIR]   (a Release build: cmake --preset release or
# cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release && cmake --build build/release)
set -eu
build=${1:-build/release}
exe="$build/platform/desktop/fallbeat"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

first_frame() { # prints the ms of the "first frame drawn" log line
    sed -n 's/.*first frame drawn \([0-9.]*\) ms.*/\1/p'
}

echo "== start to first drawn frame, headless (5 runs, ms)"
for i in 1 2 3 4 5; do
    "$exe" --verbose --headless --frames 1 --data-dir "$data" 2>&1 >/dev/null | first_frame
done
if command -v xvfb-run >/dev/null 2>&1; then
    echo "== start to first drawn frame, window under Xvfb (5 runs, ms)"
    for i in 1 2 3 4 5; do
        xvfb-run -a -s '-screen 0 1280x720x24' "$exe" --verbose --frames 1 --data-dir "$data" 2>&1 \
            >/dev/null | first_frame
    done
fi

echo "== full headless autoplay of song 0"
if command -v hyperfine >/dev/null 2>&1; then
    hyperfine --warmup 1 --runs 5 \
        "$exe --quiet --headless --autoplay --data-dir $data play 0 --json"
else
    time "$exe" --quiet --headless --autoplay --data-dir "$data" play 0 --json
fi
"$exe" --quiet --headless --autoplay --data-dir "$data" play 0 --json

if [ -x "$build/bench/desktop/bench_desktop_analysis" ]; then
    echo "== analysis of a 4-minute MP3: first and cached"
    "$build/bench/desktop/bench_desktop_analysis"
fi

if [ -x "$build/bench/desktop/bench_desktop_library" ]; then
    echo "== MY MUSIC scan of 5,000 and 20,000 songs: no index, first, second, one folder changed"
    "$build/bench/desktop/bench_desktop_library"
fi
