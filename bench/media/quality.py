#!/usr/bin/env python3
"""Chart quality of the song analysis, in one run.

Built-in songs (res/music, ground truth tools/synth/onsets/NN_*.tsv): the share of chart keys
whose band-centre hit time lies within +-2 / +-20 / +-26 / +-50 ms of a true note onset, the
mean, spread and largest magnitude of that error, and the share of strong onsets (drum hits)
that get a key within +-50 ms. The songs are composed on their tables' grid, so every key
should sit within 2 ms of a note.

Development songs (DEVDIR/dev/*/mix.*, see the shared data README): precision, recall and F1
at +-50 / +-100 ms of the chart's hit times against the hand-made charts (chart_eval.py), for
the union of all difficulties and for the difficulty of closest density, beside aubioonset's
onsets ("aubio") and beside the keys our frames and the chart generator make of aubioonset's
onsets ("aubio-keys").

Usage: bench/media/quality.py --chart BUILD/tools/chart/fallbeat-chart
          [--devsongs /work/devsongs] [--eval /work/shared/data/chart_eval.py] [--json OUT]
"""
import argparse
import bisect
import glob
import json
import math
import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def chart_of(chart_tool, path, extra=()):
    out = subprocess.run([chart_tool, path, "--json", *extra], check=True, capture_output=True, text=True)
    return json.loads(out.stdout)


def read_truth(tsv):
    onsets, strong = [], []
    with open(tsv) as f:
        header = None
        for line in f:
            if line.startswith("#"):
                continue
            cols = line.rstrip("\n").split("\t")
            if header is None:
                header = cols
                continue
            row = dict(zip(header, cols))
            t = float(row["time_ms"])
            onsets.append(t)
            if row.get("strong") == "1":
                strong.append(t)
    return sorted(onsets), sorted(strong)


def nearest_error(sorted_times, t):
    i = bisect.bisect_left(sorted_times, t)
    best = None
    for j in (i - 1, i):
        if 0 <= j < len(sorted_times):
            e = t - sorted_times[j]
            if best is None or abs(e) < abs(best):
                best = e
    return best


BUILTIN_STEPS = [52, 52, 52, 52, 52, 104, 104, 52, 52, 104, 104, 104, 104, 104, 104]


def builtin_quality(chart_tool, extra, use_tables, level_args=()):
    level_args = list(level_args)
    rows = []
    all_err = []
    strong_hit = strong_total = 0
    for tsv in sorted(glob.glob(os.path.join(ROOT, "tools/synth/onsets/[0-9][0-9]_*.tsv"))):
        name = os.path.basename(tsv)[3:-4]
        mp3 = os.path.join(ROOT, "res/music", name + ".mp3")
        if not os.path.exists(mp3):
            continue
        onsets, strong = read_truth(tsv)
        index = int(os.path.basename(tsv)[:2])
        chart = None
        if use_tables:
            chart = chart_of(chart_tool, str(index), level_args)
        else:
            # As the table generator analyses a row (AnalysisOptions::forTable).
            chart = chart_of(chart_tool, mp3, ["--step", str(BUILTIN_STEPS[index]), "--max-snap", "6", "--timed-only"]
                             + level_args + list(extra))
        hits = sorted(k["hitTime"] for k in chart["keys"])
        # Keys that are never spawned (time <= 1100 ms) are left out.
        hits = [h for k, h in zip(sorted(chart["keys"], key=lambda k: k["hitTime"]), hits) if k["time"] > 1100]
        err = [nearest_error(onsets, h) for h in hits]
        all_err += [(chart["step"], e) for e in err]
        sh = sum(1 for s in strong if hits and abs(nearest_error(hits, s)) <= 50)
        strong_hit += sh
        strong_total += len(strong)
        a = [abs(e) for e in err]
        rows.append({
            "song": name, "step": chart["step"], "keys": len(hits), "holdKeys": chart["holdKeys"],
            "within2": sum(x <= 2 for x in a) / max(1, len(a)),
            "within20": sum(x <= 20 for x in a) / max(1, len(a)),
            "within50": sum(x <= 50 for x in a) / max(1, len(a)),
            "within26": sum(x <= 26 for x in a) / max(1, len(a)),
            "meanError": statistics.fmean(err) if err else 0.0,
            "sdError": statistics.pstdev(err) if err else 0.0,
            "maxError": max(a) if a else 0.0,
            "strongWithKey": sh / max(1, len(strong)),
            "analysisMs": chart["analysisMs"],
        })
    def summary(sel):
        e = [x for s, x in all_err if sel(s)]
        a = [abs(x) for x in e]
        if not e:
            return {}
        return {"keys": len(e), "within2": sum(x <= 2 for x in a) / len(a), "maxError": max(a),
                "within20": sum(x <= 20 for x in a) / len(a),
                "within26": sum(x <= 26 for x in a) / len(a), "within50": sum(x <= 50 for x in a) / len(a),
                "meanError": statistics.fmean(e), "sdError": statistics.pstdev(e)}
    return {"songs": rows, "all": summary(lambda s: True), "step52": summary(lambda s: s == 52),
            "step104": summary(lambda s: s == 104),
            "strongWithKey": strong_hit / max(1, strong_total)}


def evaluate(evaluator, song_dir, times, tmp):
    with open(tmp, "w") as f:
        f.write("\n".join("%.1f" % t for t in times) + "\n")
    out = subprocess.run([sys.executable, evaluator, "--mid", os.path.join(song_dir, "notes.mid"),
                          "--ini", os.path.join(song_dir, "song.ini"),
                          "--difficulty", "easy,medium,hard,expert,all", "--pred", tmp, "--json"],
                         check=True, capture_output=True, text=True)
    return json.loads(out.stdout)["results"]


def scores(results):
    a = results["all"]
    dens = a["pred_per_s"]
    closest = min((k for k in results if k != "all" and results[k]["n_ref"] > 0),
                  key=lambda k: abs(results[k]["ref_per_s"] - dens))
    c = results[closest]
    return {"perSecond": dens,
            "all": {t: {m: a["tol"][t][m] for m in ("precision", "recall", "f1", "median_offset_ms")} for t in ("50", "100")},
            "closest": closest, "closestPerSecond": c["ref_per_s"],
            "closestScores": {t: {m: c["tol"][t][m] for m in ("precision", "recall", "f1")} for t in ("50", "100")}}


def aubio_times(path):
    out = subprocess.run(["aubioonset", "-i", path], check=True, capture_output=True, text=True)
    return [1000.0 * float(x) for x in out.stdout.split()]


def dev_quality(chart_tool, devdir, evaluator, extra, fmt):
    rows = []
    # One file per run, so that several runs can go at once.
    fd, tmp = tempfile.mkstemp(prefix="fallbeat-quality-", suffix=".txt")
    os.close(fd)
    for song_dir in sorted(glob.glob(os.path.join(devdir, "dev", "*"))):
        path = os.path.join(song_dir, "mix." + fmt)
        if not os.path.exists(path):
            continue
        chart = chart_of(chart_tool, path, extra)
        ours = [k["hitTime"] for k in chart["keys"] if k["time"] > 1100]
        row = {"song": os.path.basename(song_dir), "ours": scores(evaluate(evaluator, song_dir, ours, tmp))}
        if subprocess.run(["which", "aubioonset"], capture_output=True).returncode == 0:
            onsets = aubio_times(os.path.join(song_dir, "mix.wav"))
            row["aubio"] = scores(evaluate(evaluator, song_dir, onsets, tmp))
            # The same onsets made into frames and keys by our analysis and the chart generator:
            # what the detector alone is worth once the chart's grouping applies.
            with open(tmp, "w") as f:
                f.write("\n".join("%.6f" % (t / 1000.0) for t in onsets) + "\n")
            keyed = chart_of(chart_tool, path, [*extra, "--onset-seconds", tmp])
            keys = [k["hitTime"] for k in keyed["keys"] if k["time"] > 1100]
            row["aubio-keys"] = scores(evaluate(evaluator, song_dir, keys, tmp))
        rows.append(row)
    os.remove(tmp)
    def mean(key, f):
        v = [f(r[key]) for r in rows if key in r]
        return statistics.fmean(v) if v else float("nan")
    summary = {}
    for who in ("ours", "aubio", "aubio-keys"):
        summary[who] = {
            "perSecond": mean(who, lambda s: s["perSecond"]),
            "P50all": mean(who, lambda s: s["all"]["50"]["precision"]),
            "R50all": mean(who, lambda s: s["all"]["50"]["recall"]),
            "F1_50closest": mean(who, lambda s: s["closestScores"]["50"]["f1"]),
            "F1_100closest": mean(who, lambda s: s["closestScores"]["100"]["f1"]),
            "offsetAll50": mean(who, lambda s: s["all"]["50"]["median_offset_ms"] or 0.0),
        }
    return {"songs": rows, "mean": summary}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--chart", required=True, help="the fallbeat-chart executable (a Release build)")
    ap.add_argument("--devsongs", default="/work/devsongs")
    ap.add_argument("--eval", default="/work/shared/data/chart_eval.py")
    ap.add_argument("--format", default="mp3", help="which mix of the dev songs to analyse (mp3, ogg, wav)")
    ap.add_argument("--measure", help="onset measure passed to fallbeat-chart")
    ap.add_argument("--json", help="also write all figures to this file")
    ap.add_argument("--chart-arg", action="append", default=[], help="extra fallbeat-chart option (repeatable)")
    ap.add_argument("--skip-dev", action="store_true")
    ap.add_argument("--tables", action="store_true",
                    help="built-in songs from the built-in tables (fallbeat-chart N) instead of analysing res/music")
    ap.add_argument("--skip-builtin", action="store_true")
    ap.add_argument("--difficulty", default="normal", help="built-in songs: the chart of this level (easy, normal, hard)")
    args = ap.parse_args()
    extra = ["--measure", args.measure] if args.measure else []
    extra += args.chart_arg
    report = {}
    if not args.skip_builtin:
        b = builtin_quality(args.chart, extra, args.tables, ["--difficulty", args.difficulty])
        report["builtin"] = b
        print("Built-in songs: chart keys' hit time against the synthesiser's note onsets")
        print("%-30s %4s %5s %5s %7s %7s %7s %7s %7s %6s %6s %7s" % (
            "song", "step", "keys", "holds", "<=2ms", "<=20ms", "<=26ms", "<=50ms", "mean", "sd", "max", "strong"))
        for r in b["songs"]:
            print("%-30s %4d %5d %5d %7.3f %7.3f %7.3f %7.3f %7.2f %6.2f %6.2f %7.3f" % (
                r["song"][:30], r["step"], r["keys"], r["holdKeys"], r["within2"], r["within20"], r["within26"],
                r["within50"], r["meanError"], r["sdError"], r["maxError"], r["strongWithKey"]))
        for label in ("all", "step52", "step104"):
            s = b[label]
            if s:
                print("%-30s      %5d       %7.3f %7.3f %7.3f %7.3f %7.2f %6.2f %6.2f" % (
                    label, s["keys"], s["within2"], s["within20"], s["within26"], s["within50"], s["meanError"],
                    s["sdError"], s["maxError"]))
        print("strong onsets (drum hits) with a key within 50 ms: %.3f" % b["strongWithKey"])
    if not args.skip_dev and os.path.isdir(os.path.join(args.devsongs, "dev")):
        d = dev_quality(args.chart, args.devsongs, args.eval, extra, args.format)
        report["dev"] = d
        print("\nDevelopment songs (mix.%s) against the hand-made charts" % args.format)
        for r in d["songs"]:
            for who in ("ours", "aubio", "aubio-keys"):
                if who not in r:
                    continue
                s = r[who]
                print("%-22s %-10s %5.2f/s  all: P50 %.3f R50 %.3f F1@50 %.3f F1@100 %.3f | %s (%.2f/s): F1@50 %.3f F1@100 %.3f" % (
                    r["song"][:22], who, s["perSecond"], s["all"]["50"]["precision"], s["all"]["50"]["recall"],
                    s["all"]["50"]["f1"], s["all"]["100"]["f1"], s["closest"], s["closestPerSecond"],
                    s["closestScores"]["50"]["f1"], s["closestScores"]["100"]["f1"]))
        for who, s in d["mean"].items():
            print("mean %-10s %5.2f/s  P50(all) %.3f  R50(all) %.3f  F1@50(closest) %.3f  F1@100(closest) %.3f  offset %+.1f ms" % (
                who, s["perSecond"], s["P50all"], s["R50all"], s["F1_50closest"], s["F1_100closest"], s["offsetAll50"]))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(report, f, indent=1)


if __name__ == "__main__":
    main()
