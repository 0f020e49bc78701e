#!/bin/sh
# Frame cost of a busy play (built-in song 0, autoplay) drawn off screen by each renderer, and in a
# window under Xvfb with each frame presented, on two cores as CI has them, with llvmpipe told to
# use both; and the memory of each.
# Usage: bench/desktop/render.sh [BUILD_DIR] [SECONDS]   (a Release build with benchmarks:
# cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DFALLBEAT_TESTS=ON)
set -eu
build=${1:-build/rel}
seconds=${2:-60}
cpus=${CPUS:-0,1} # the two cores (CPUS=6,7 to pick idle ones on a shared machine)
exe="$build/bench/desktop/bench_render"
export FALLBEAT_SOURCE_DIR=${FALLBEAT_SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
for renderer in software gles null; do
    taskset -c "$cpus" "$exe" --renderer "$renderer" --seconds "$seconds"
done
if command -v xvfb-run >/dev/null 2>&1; then
    for renderer in software gles; do
        taskset -c "$cpus" xvfb-run -a -s '-screen 0 1280x720x24' \
            "$exe" --renderer "$renderer" --seconds "$seconds" --window
    done
fi
