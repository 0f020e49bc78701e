#!/usr/bin/env bash
# Regenerates Classes/Game/charts/BuiltinTables.cpp (Normal) and BuiltinLevelTables.cpp (Easy, Hard) from the song files in res/music, with the same
# analysis the desktop host runs on a device song. Usage: tools/tables/regenerate.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/tables"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFALLBEAT_TESTS=OFF -DFALLBEAT_BENCH=OFF >/dev/null
cmake --build "$build" --target fallbeat-tables
"$build/tools/tables/fallbeat-tables" --root "$root" --out "$root/Classes/Game/charts/BuiltinTables.cpp" \
  --levels-out "$root/Classes/Game/charts/BuiltinLevelTables.cpp"
