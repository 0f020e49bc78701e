#!/usr/bin/env bash
# Peak memory and time of a play and of the song analysis against the song's length: songs of
# 30 s to 30 min (a built-in song repeated) as MP3, FLAC and WAV. For each: the analysis alone
# (fallbeat-chart FILE --frames: "decodeMs", the decode with the onset function made on the way,
# "analysisMs", the rest up to the compact frames, and its peak RSS), the chart of it
# (fallbeat-chart FILE --json: the dense frames of the host interface, 8 bytes a 2 ms step, and
# the chart generator; its peak RSS and the chart's keys per minute, which the same music
# repeated keeps at every length), the first headless
# autoplay of the song (analysis included, fresh data folder) and a second one (the stored
# analysis: the play alone).
# Usage: bench/media/memory.sh BUILD_DIR   (a Release build with the fallbeat and fallbeat-chart
# targets). Needs: sox (with MP3), lame, GNU time (/usr/bin/time), python3.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: memory.sh BUILD_DIR}
game="$build/platform/desktop/fallbeat"
chart="$build/tools/chart/fallbeat-chart"
for exe in "$game" "$chart"; do
  [[ -x "$exe" ]] || { echo "no $exe: build the fallbeat and fallbeat-chart targets" >&2; exit 2; }
done
work=$(mktemp -d /tmp/fallbeat-memory.XXXXXX)
trap 'rm -rf "$work"' EXIT

sox "$root/res/music/Gut_Check.mp3" -r 44100 -c 2 -b 16 "$work/base.wav"
base=$(soxi -D "$work/base.wav")

peak() { # runs "$@", prints "seconds peak_MB" (stdout of the command to $work/out)
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" > "$work/out" 2>/dev/null || true
  awk '{ printf "%.2f %.1f", $1, $2 / 1024 }' "$work/time"
}

printf "%-6s %5s | %8s %8s %7s | %7s %8s | %7s %7s | %7s %7s\n" "length" "fmt" "dec ms" "all ms" \
  "MB" "chart MB" "keys/min" "play1 s" "MB" "play2 s" "MB"
for secs in 30 120 180 300 600 1800; do
  repeats=$(python3 -c "import math; print(max(0, math.ceil($secs / $base) - 1))")
  sox "$work/base.wav" "$work/song.wav" repeat "$repeats" trim 0 "$secs"
  lame --quiet -b 128 "$work/song.wav" "$work/song.mp3"
  sox "$work/song.wav" "$work/song.flac"
  for fmt in mp3 flac wav; do
    f="$work/song.$fmt"
    read -r _ analysisMb <<< "$(peak "$chart" "$f" --frames)"
    read -r decodeMs analysisMs <<< "$(python3 -c "
import json; d = json.load(open('$work/out'))
print('%.0f %.0f' % (d['decodeMs'], d['decodeMs'] + d['analysisMs']))")"
    read -r _ chartMb <<< "$(peak "$chart" "$f" --json)"
    perMinute=$(python3 -c "import json; print('%.1f' % (60.0 * json.load(open('$work/out'))['keysPerSecond']))")
    rm -rf "$work/data"
    read -r play1 play1Mb <<< "$(peak "$game" --quiet --data-dir "$work/data" play "$f" --headless --autoplay --json)"
    grep -q '"won"' "$work/out" || echo "  (first play of $fmt at $secs s gave no result)"
    read -r play2 play2Mb <<< "$(peak "$game" --quiet --data-dir "$work/data" play "$f" --headless --autoplay --json)"
    printf "%-6s %5s | %8s %8s %7s | %7s %8s | %7s %7s | %7s %7s\n" "${secs}s" "$fmt" "$decodeMs" \
      "$analysisMs" "$analysisMb" "$chartMb" "$perMinute" "$play1" "$play1Mb" "$play2" "$play2Mb"
  done
done
