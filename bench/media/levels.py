#!/usr/bin/env python3
"""Chart quality of each difficulty against the hand-made charts of the development songs.

For every song of DEVDIR/dev/*: the chart of Easy, Normal and Hard (`fallbeat-chart mix.mp3
--difficulty D --json`; hit times = key time - 189.89 ms), scored with chart_eval.py:
Easy's precision at +-100 ms against the union of the song's charts (the songs have no easy
chart), Normal's precision at +-50 ms against the union with the song's constant lag removed
(--align) and its F1 at +-100 ms against the medium chart, Hard's F1 at +-100 ms against the hard
chart. Beside each level: aubioonset's raw onsets (default settings but the threshold, on
mix.wav) at the same number of onsets as the level has keys, scored alike; the onsets the level
chose (`--onsets`) before the frames and the chart generator, and aubio at their number; and what
the generator made of the chosen onsets (hold keys, onsets under hold bodies, onsets left out).
Last, the candidates the levels choose from (`--candidates`): per second, and the share of the
union's notes within +-50 ms of one, as they stand and with the song's constant lag removed (the
shift that aligns Normal's keys).

Usage: bench/media/levels.py --chart BUILD/tools/chart/fallbeat-chart
          [--devsongs /work/devsongs] [--eval /work/shared/data/chart_eval.py] [--no-aubio]
          [--json OUT] [--chart-arg=--OPTION=VALUE ...]   (passed to every run of the chart tool)
Needs: aubio-tools (aubioonset) unless --no-aubio.
"""
import argparse
import bisect
import functools
import importlib.util
import json
import math
import os
import subprocess
import sys

LEVELS = ("easy", "normal", "hard")


def load_evaluator(path):
    spec = importlib.util.spec_from_file_location("chart_eval", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def chart_json(chart, song, args):
    out = subprocess.run([chart, song, "--json"] + args, check=True, capture_output=True, text=True)
    return json.loads(out.stdout)


@functools.lru_cache(maxsize=None)
def aubio_onsets(wav, threshold):
    out = subprocess.run(["aubioonset", "-i", wav, "-t", f"{threshold:.5f}"], check=True,
                         capture_output=True, text=True).stdout
    return tuple(float(x) * 1000.0 for x in out.split())


def aubio_at(wav, count):
    """aubioonset's onsets with the threshold (bisected on a log scale) that gives `count`."""
    lo, hi = math.log(0.002), math.log(5.0)
    best = ()
    for _ in range(16):
        mid = 0.5 * (lo + hi)
        t = aubio_onsets(wav, round(math.exp(mid), 5))
        if not best or abs(len(t) - count) < abs(len(best) - count):
            best = t
        if abs(len(t) - count) <= max(1, count // 100):
            break
        if len(t) > count:
            lo = mid
        else:
            hi = mid
    return list(best)


class Song:
    def __init__(self, ev, song_dir):
        self.ev = ev
        mid = os.path.join(song_dir, "notes.mid")
        notes = ev.load_notes(mid)
        delay = ev.read_delay(os.path.join(song_dir, "song.ini"))
        self.ref = {d: ev.load_reference(mid, d, delay, 10.0, None, notes)[0]
                    for d in ("medium", "hard", "all")}

    def measures(self, times):
        """Easy's, Normal's and Hard's measures of a list of hit times (ms)."""
        pred = self.ev.collapse(sorted(times), 10.0)
        def sc(diff, tol, align=False):
            if not self.ref[diff]:
                return None
            res, _ = self.ev.score_tols(self.ref[diff], pred, [50.0, 100.0], align)
            return res[f"{tol:g}"]
        out = {"P100all": sc("all", 100)["precision"], "P50all": sc("all", 50)["precision"],
               "P50allAligned": sc("all", 50, True)["precision"], "F1hard": sc("hard", 100)["f1"]}
        medium = sc("medium", 100)
        out["F1medium"] = medium["f1"] if medium else None
        return out

    def coverage(self, times, shift=0.0):
        times = sorted(t + shift for t in times)
        ref = self.ref["all"]
        near = 0
        for r in ref:
            j = bisect.bisect_left(times, r - 50.0)
            near += 1 if j < len(times) and times[j] <= r + 50.0 else 0
        return near / len(ref)


def fmt(v, nd=3):
    return "–" if v is None else f"{v:.{nd}f}"


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--chart", required=True)
    ap.add_argument("--devsongs", default="/work/devsongs")
    ap.add_argument("--eval", default="/work/shared/data/chart_eval.py")
    ap.add_argument("--no-aubio", action="store_true", help="leave out aubioonset")
    ap.add_argument("--json", help="write every figure to this file")
    ap.add_argument("--chart-arg", action="append", default=[],
                    help="an option for every run of the chart tool")
    a = ap.parse_args()
    ev = load_evaluator(a.eval)
    measure_of = {"easy": ("P100all", None), "normal": ("P50allAligned", "F1medium"),
                  "hard": ("F1hard", None)}
    rows, pool_rows, report = [], [], {}
    for name in sorted(os.listdir(os.path.join(a.devsongs, "dev"))):
        d = os.path.join(a.devsongs, "dev", name)
        song, wav = os.path.join(d, "mix.mp3"), os.path.join(d, "mix.wav")
        s = Song(ev, d)
        report[name] = {}
        normal_keys = None
        for level in LEVELS:
            args = ["--difficulty", level] + a.chart_arg
            chart = chart_json(a.chart, song, args)
            keys = [k["hitTime"] for k in chart["keys"]]
            chosen = [o["time"] for o in chart_json(a.chart, song, args + ["--onsets"])]
            if level == "normal":
                normal_keys = keys
                seconds = chart["frames"] * chart["step"] / 1000.0
            r = {"keysPerSecond": chart["keysPerSecond"], "keys": len(keys),
                 "holdKeys": chart["holdKeys"], "chosen": chart.get("chosenOnsets"),
                 "underHoldBodies": chart.get("underHoldBodies"),
                 "dropped": chart.get("droppedOnsets"), "measures": s.measures(keys),
                 "chosenMeasures": s.measures(chosen)}
            if not a.no_aubio:
                r["aubio"] = s.measures(aubio_at(wav, len(keys)))
                r["aubioAtChosen"] = s.measures(aubio_at(wav, len(chosen)))
            report[name][level] = r
            first, second = measure_of[level]
            line = [name, level, f"{r['keysPerSecond']:.2f}", fmt(r["measures"][first])]
            line.append(fmt(r["measures"][second]) if second else "")
            line += [fmt(r["aubio"][first]) if "aubio" in r else "",
                     fmt(r["aubio"][second]) if second and "aubio" in r else "",
                     fmt(r["chosenMeasures"][first]),
                     fmt(r["aubioAtChosen"][first]) if "aubio" in r else "",
                     f"{r['chosen']}", f"{r['holdKeys']}", f"{r['underHoldBodies']}",
                     f"{r['dropped']}"]
            rows.append(line)
        cands = [c["time"] for c in chart_json(a.chart, song, a.chart_arg + ["--candidates"])]
        shift = ev.best_shift(s.ref["all"], ev.collapse(sorted(normal_keys), 10.0), 50.0)
        report[name]["candidates"] = {"perSecond": len(cands) / seconds,
                                      "coverage": s.coverage(cands),
                                      "coverageAligned": s.coverage(cands, shift), "lagMs": -shift}
        c = report[name]["candidates"]
        pool_rows.append([name, f"{c['perSecond']:.2f}", f"{c['coverage']:.3f}",
                          f"{c['coverageAligned']:.3f}", f"{c['lagMs']:+.1f}"])
        print(f"{name}: done", file=sys.stderr, flush=True)
    print("| song | level | keys/s | measure | F1@100 medium | aubio, same count | aubio F1@100 "
          "medium | chosen onsets' measure | aubio at their count | chosen | hold keys | under "
          "hold bodies | left out |")
    print("|" + "---|" * 13)
    for line in rows:
        print("| " + " | ".join(line) + " |")
    print("\nMeasure: Easy P@100 against the union, Normal P@50 against the union with the lag "
          "removed, Hard F1@100 against the hard chart.\n")
    print("| song | candidates/s | union's notes within 50 ms | the same, lag removed | lag |")
    print("|---|---|---|---|---|")
    for line in pool_rows:
        print("| " + " | ".join(line) + " |")
    if a.json:
        with open(a.json, "w") as f:
            json.dump(report, f, indent=1)


if __name__ == "__main__":
    main()
