#!/usr/bin/env bash
# Speed of our decode + analysis (fallbeat-chart FILE --json) beside mpg123 (MP3 decoding),
# ffmpeg (decoding) and aubioonset (decoding + onset detection), all pinned to one core, on
# a 4-minute MP3 and Ogg made here from the built-in songs and on the development songs.
# Usage: bench/media/speed.sh BUILD_DIR [DEVSONGS_DIR]   (BUILD_DIR: a Release build)
# Needs: hyperfine, mpg123, ffmpeg, aubio-tools, sox (with MP3), lame, vorbis-tools, python3.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:?usage: speed.sh BUILD_DIR [DEVSONGS_DIR]}
dev=${2:-/work/devsongs}
chart="$build/tools/chart/fallbeat-chart"
[[ -x "$chart" ]] || { echo "no $chart: build the fallbeat-chart target first" >&2; exit 2; }
work=$(mktemp -d /tmp/fallbeat-speed.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The 4-minute test files: three built-in songs back to back, cut to 240 s.
sox "$root/res/music/Battleground.mp3" "$root/res/music/Fire_Breather.mp3" "$root/res/music/Run.mp3" \
    -r 44100 -c 2 -b 16 "$work/long.wav" trim 0 240
lame --quiet -V 4 "$work/long.wav" "$work/long.mp3"
oggenc --quiet -q 4 -o "$work/long.ogg" "$work/long.wav"

files=("$work/long.mp3" "$work/long.ogg")
for d in "$dev"/dev/*/; do
  [[ -f "$d/mix.mp3" ]] && files+=("$d/mix.mp3")
  [[ -f "$d/mix.ogg" ]] && files+=("$d/mix.ogg")
done

pin="taskset -c 1"
results="$work/results.tsv"
: > "$results"
for f in "${files[@]}"; do
  secs=$(soxi -D "$f")
  cmds=("$pin $chart '$f' --json" "$pin ffmpeg -v quiet -threads 1 -i '$f' -f null -" "$pin aubioonset -i '$f'")
  names=(ours ffmpeg aubioonset)
  if [[ "$f" == *.mp3 ]]; then
    cmds+=("$pin mpg123 -q -s '$f'" "$pin mpg123 -q -4 -m -s '$f'")
    names+=(mpg123 mpg123-4m)
  fi
  args=()
  for i in "${!cmds[@]}"; do args+=(-n "${names[$i]}" "${cmds[$i]} > /dev/null"); done
  hyperfine -N --warmup 2 --runs 10 --style none --export-json "$work/h.json" "${args[@]}" >/dev/null 2>&1 ||
    hyperfine --warmup 2 --runs 10 --style none --export-json "$work/h.json" "${args[@]}" >/dev/null
  python3 - "$f" "$secs" "$work/h.json" >> "$results" <<'PY'
import json, sys
path, secs = sys.argv[1], float(sys.argv[2])
for r in json.load(open(sys.argv[3]))["results"]:
    print("%s\t%.3f\t%s\t%.4f" % (path, secs, r["command"], r["median"]))
PY
done

python3 - "$results" <<'PY'
import collections, os, sys
rows = collections.OrderedDict()
for line in open(sys.argv[1]):
    path, secs, name, med = line.rstrip("\n").split("\t")
    rows.setdefault(path, {"secs": float(secs)})[name] = float(med)
print("%-44s %6s %9s %9s %9s %9s %9s | %7s %7s %7s" % ("file", "len s", "ours ms", "mpg123", "mpg123-4m", "ffmpeg",
      "aubio", "x rt", "aubio/us", "us/mpg"))
agg = collections.defaultdict(list)
for path, r in rows.items():
    name = os.path.basename(os.path.dirname(path)) + "/" + os.path.basename(path) if "/dev/" in path else os.path.basename(path)
    ours = r["ours"]
    ext = path.rsplit(".", 1)[-1]
    ratio_aubio = r["aubioonset"] / ours
    ratio_mpg = ours / r["mpg123"] if "mpg123" in r else float("nan")
    agg[ext + " aubio/ours"].append(ratio_aubio)
    if "mpg123" in r:
        agg[ext + " ours/mpg123"].append(ratio_mpg)
    print("%-44s %6.1f %9.1f %9s %9s %9.1f %9.1f | %6.0fx %7.2f %7s" % (
        name[:44], r["secs"], 1000 * ours,
        "%.1f" % (1000 * r["mpg123"]) if "mpg123" in r else "-",
        "%.1f" % (1000 * r["mpg123-4m"]) if "mpg123-4m" in r else "-",
        1000 * r["ffmpeg"], 1000 * r["aubioonset"], r["secs"] / ours, ratio_aubio,
        "%.2f" % ratio_mpg if "mpg123" in r else "-"))
for k, v in agg.items():
    print("mean %-18s %.2f" % (k, sum(v) / len(v)))
print("goals: mp3 aubio/ours >= 3, mp3 ours/mpg123 <= 1.3, ogg aubio/ours >= 2")
PY
