#!/usr/bin/env bash
# Keys per minute against the song's length: one built-in song repeated whole 2 and 18 times
# (3.3 and 29.8 minutes of the same music), as MP3 and FLAC, charted by `fallbeat-chart FILE
# --json`. The longer song must get as many keys a minute as the shorter one, and the keys of a
# repetition must be the same in both (their times one song's length apart).
# Usage: bench/media/length.sh BUILD_DIR [SONG]   (BUILD_DIR: a Release build with fallbeat-chart;
# SONG: a file of res/music, default Gut_Check.mp3). Needs: sox (with MP3), lame, python3.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: length.sh BUILD_DIR [SONG]}
song=${2:-Gut_Check.mp3}
chart="$build/tools/chart/fallbeat-chart"
[[ -x "$chart" ]] || { echo "no $chart: build the fallbeat-chart target first" >&2; exit 2; }
work=$(mktemp -d /tmp/fallbeat-length.XXXXXX)
trap 'rm -rf "$work"' EXIT

sox "$root/res/music/$song" -r 44100 -c 2 -b 16 "$work/base.wav"
for repeats in 2 18; do
  sox "$work/base.wav" "$work/song$repeats.wav" repeat $((repeats - 1))
  lame --quiet -b 192 "$work/song$repeats.wav" "$work/song$repeats.mp3"
  sox "$work/song$repeats.wav" "$work/song$repeats.flac"
  for fmt in mp3 flac; do
    "$chart" "$work/song$repeats.$fmt" --json > "$work/chart$repeats.$fmt.json"
  done
done
python3 - "$work" "$(soxi -D "$work/base.wav")" <<'PY'
import json, sys
work, base = sys.argv[1], float(sys.argv[2]) * 1000.0
print("%-5s %7s %9s %7s %9s %9s   %s" % ("fmt", "repeats", "minutes", "keys", "keys/min", "step ms",
                                         "keys of repetition 2 equal in both"))
for fmt in ("mp3", "flac"):
    charts = {r: json.load(open("%s/chart%d.%s.json" % (work, r, fmt))) for r in (2, 18)}
    for r, c in charts.items():
        minutes = c["frames"] * c["step"] / 60000.0
        print("%-5s %7d %9.2f %7d %9.1f %9d" % (fmt, r, minutes, len(c["keys"]), len(c["keys"]) / minutes, c["step"]))
    # The second repetition lies wholly inside both songs, away from their ends.
    second = lambda c: [(k["time"], k["keyType"]) for k in c["keys"] if base + 2000 <= k["time"] < 2 * base - 2000]
    a, b = second(charts[2]), second(charts[18])
    same = sum(1 for x in a if x in set(b))
    print("%-5s second repetition: %d keys in the short song, %d in the long one, %d the same" % (fmt, len(a), len(b), same))
PY
