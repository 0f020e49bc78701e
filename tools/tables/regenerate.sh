#!/usr/bin/env bash
# Regenerates Classes/Game/charts/BuiltinTables.cpp (Normal) and BuiltinLevelTables.cpp (Easy, Hard)
# from the song files in res/music, with the same analysis the desktop host runs on a device song
# (at each row's fixed step, AnalysisOptions::forTable).
# Usage: tools/tables/regenerate.sh [--songs]
#   --songs  first compose and render the fifteen built-in songs and their true onsets again
#            (tools/synth/regenerate.sh with every index; the game's sounds stay), so that the
#            songs and their tables change together. Needs the packages of tools/synth/README.md.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
if [[ "${1:-}" == "--songs" ]]; then
  "$root/tools/synth/regenerate.sh" $(seq 0 14)
fi
build="$root/build/tables"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFALLBEAT_TESTS=OFF -DFALLBEAT_BENCH=OFF >/dev/null
cmake --build "$build" --target fallbeat-tables
"$build/tools/tables/fallbeat-tables" --root "$root" --out "$root/Classes/Game/charts/BuiltinTables.cpp" \
  --levels-out "$root/Classes/Game/charts/BuiltinLevelTables.cpp"
