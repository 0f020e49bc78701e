#!/usr/bin/env python3
"""Chart quality of each difficulty against the hand-made charts of the development songs.

For every song of DEVDIR/dev/*: keys per second of Easy, Normal and Hard (`fallbeat-chart
mix.mp3 --difficulty D`), scored with chart_eval.py (hit times = key time - 189.89 ms):
Easy's precision at +-100 / +-50 ms against the union of the song's charts (the songs have no
easy chart), Normal's F1 at +-100 ms against the medium chart and its precision at +-50 ms
against the union with each chart's constant offset removed (--align), Hard's F1 at +-100 ms
against the hard chart. Raw onsets (`--onsets`, before the frames and the chart generator) are
scored alike for comparison.

Usage: bench/media/levels.py --chart BUILD/tools/chart/fallbeat-chart
          [--devsongs /work/devsongs] [--eval /work/shared/data/chart_eval.py]
          [--chart-arg=--OPTION=VALUE ...]   (passed to every Easy and Hard run, e.g. a grid worth)
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile



def times_of(chart, song, level, raw, extra=()):
    args = [chart, song, "--json", "--difficulty", level] + (["--onsets"] if raw else [])
    args += list(extra) if level != "normal" else []
    out = json.loads(subprocess.run(args, check=True, capture_output=True, text=True).stdout)
    if raw:
        return [o["time"] for o in out], None
    return [k["hitTime"] for k in out["keys"]], out["keysPerSecond"]


def score(evaluator, song_dir, times, diffs, align, tmp):
    with open(tmp, "w") as f:
        f.write("\n".join(f"{t:.3f}" for t in times))
    args = [sys.executable, evaluator, "--mid", os.path.join(song_dir, "notes.mid"),
            "--ini", os.path.join(song_dir, "song.ini"), "--difficulty", ",".join(diffs),
            "--pred", tmp, "--json"] + (["--align"] if align else [])
    return json.loads(subprocess.run(args, check=True, capture_output=True, text=True).stdout)["results"]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--chart", required=True)
    ap.add_argument("--devsongs", default="/work/devsongs")
    ap.add_argument("--eval", default="/work/shared/data/chart_eval.py")
    ap.add_argument("--chart-arg", action="append", default=[],
                    help="an option for the chart tool's Easy and Hard runs")
    a = ap.parse_args()
    tmp = os.path.join(tempfile.mkdtemp(), "pred.txt")
    print("| song | kind | Easy /s | Easy P@100 all | Easy P@50 all | Normal /s | Normal F1@100 medium "
          "| Normal P@50 all, aligned | Hard /s | Hard F1@100 hard | medium /s | hard /s |")
    print("|" + "---|" * 12)
    for name in sorted(os.listdir(os.path.join(a.devsongs, "dev"))):
        d = os.path.join(a.devsongs, "dev", name)
        song = os.path.join(d, "mix.mp3")
        for raw in (False, True):
            row = {}
            for level in ("easy", "normal", "hard"):
                t, kps = times_of(a.chart, song, level, raw, a.chart_arg)
                r = score(a.eval, d, t, ("medium", "hard", "all"), False, tmp)
                row[level] = (kps if kps is not None else r["all"]["pred_per_s"] or 0.0, r)
            aligned = score(a.eval, d, times_of(a.chart, song, "normal", raw)[0], ("all",), True, tmp)
            e, n, h = row["easy"], row["normal"], row["hard"]
            print(f"| {name} | {'raw onsets' if raw else 'chart keys'} | {e[0]:.2f} "
                  f"| {e[1]['all']['tol']['100']['precision']:.3f} "
                  f"| {e[1]['all']['tol']['50']['precision']:.3f} | {n[0]:.2f} "
                  f"| {n[1]['medium']['tol']['100']['f1']:.3f} "
                  f"| {aligned['all']['tol']['50']['precision']:.3f} | {h[0]:.2f} "
                  f"| {h[1]['hard']['tol']['100']['f1']:.3f} "
                  f"| {(n[1]['medium']['ref_per_s'] or 0):.2f} | {(n[1]['hard']['ref_per_s'] or 0):.2f} |",
                  flush=True)


if __name__ == "__main__":
    main()
