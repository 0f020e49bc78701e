#!/usr/bin/env python3
"""Key timing on test tracks with known onsets, in every format, rate and bitrate.

Each track holds sounds of one kind at random moments, 420 to 1400 ms apart (so that no five
keys fall within 399 ms of one another and the chart generator makes no hold key), over a quiet
background: "click" (a metronome tick), "drum" (kick, snare and tom hits) or "pluck" (a plucked
string at a random pitch). The true onset of a sound is its first sample. Every track is written
as WAV, FLAC, Ogg Vorbis and MP3 (LAME with its gapless tag and without it, `lame -t`, and
ffmpeg's libmp3lame), charted with `fallbeat-chart FILE --json`, and each onset is matched with
the key whose hit time (key time - 189.89 ms) is nearest, within 30 ms.

Per case: how many onsets got a key (the generator never keeps the last four keys, so all but
four is every onset), and the error hit time - onset: mean, standard deviation and largest
magnitude. The goal cases (WAV, FLAC, Ogg at 44.1 and 48 kHz; MP3 at 16-24 kHz from 32 kbps and
at 32-48 kHz from 64 kbps) must each have every onset but the last four keyed, |mean| <= 1 ms,
sd <= 2 ms and max <= 5 ms; the rest (lower bitrates, 8-12 kHz) are measured and reported.

Usage: bench/media/timing.py --chart BUILD/tools/chart/fallbeat-chart
          [--kinds click,drum,pluck] [--seconds 60] [--seed 1] [--jobs 4] [--quick]
          [--only REGEX] [--json OUT] [--keep DIR]
Needs: lame, ffmpeg, oggenc (vorbis-tools), flac, python3-numpy.
"""
import argparse
import json
import math
import multiprocessing
import os
import re
import shutil
import subprocess
import sys
import tempfile
import wave

import numpy as np

HIT_LEAD_MS = 189.89
MATCH_MS = 30.0

MPEG1_RATES = (32000, 44100, 48000)
MPEG2_RATES = (16000, 22050, 24000)
MPEG25_RATES = (8000, 11025, 12000)
MPEG1_KBPS = (32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320)
MPEG2_KBPS = (8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160)
MPEG25_KBPS = (8, 16, 24, 32, 40, 48, 56, 64)


# --- test tracks ---------------------------------------------------------------------------

def click(rate, rng):
    n = int(0.03 * rate)
    t = np.arange(n) / rate
    tone = np.sin(2 * math.pi * 2500.0 * t) * 0.6 + rng.uniform(-0.4, 0.4, n)
    return tone * np.exp(-t / 0.004)


def drum(rate, rng):
    kind = rng.choice(["kick", "snare", "tom"])
    n = int(0.35 * rate)
    t = np.arange(n) / rate
    if kind == "kick":
        f = 45.0 + 110.0 * np.exp(-t / 0.03)
        body = np.sin(2 * math.pi * np.cumsum(f) / rate) * np.exp(-t / 0.18)
        beater = rng.uniform(-1, 1, n) * np.exp(-t / 0.003) * 0.4
        x = body + beater
    elif kind == "snare":
        noise = rng.uniform(-1, 1, n)
        noise = np.concatenate([[0.0], np.diff(noise)]) * 0.5  # brighter
        x = 0.8 * noise * np.exp(-t / 0.07) + 0.5 * np.sin(2 * math.pi * 185.0 * t) * np.exp(-t / 0.05)
    else:
        f = rng.uniform(90.0, 220.0) * (1.0 + 0.3 * np.exp(-t / 0.05))
        x = np.sin(2 * math.pi * np.cumsum(f) / rate) * np.exp(-t / 0.2)
        x += rng.uniform(-1, 1, n) * np.exp(-t / 0.004) * 0.2
    attack = np.minimum(1.0, t / 0.0007)  # a stick or beater takes well under a millisecond
    return x * attack


def pluck(rate, rng):
    """Karplus-Strong string: a noise burst circulating in a damped delay line."""
    hz = float(np.exp(rng.uniform(math.log(82.0), math.log(880.0))))
    n = int(0.8 * rate)
    period = rate / hz
    d = int(period)
    frac = period - d
    buf = rng.uniform(-1, 1, d + 2)
    buf -= buf.mean()
    out = np.zeros(n)
    out[: d + 2] = buf
    decay = 0.996
    for i in range(d + 2, n):
        a = out[i - d]
        b = out[i - d - 1]
        out[i] = decay * 0.5 * ((1 - frac) * (a + b) + frac * (b + out[i - d - 2]))
    t = np.arange(n) / rate
    return out * np.minimum(1.0, t / 0.0005) * np.exp(-t / 0.5)


SOUNDS = {"click": click, "drum": drum, "pluck": pluck}


def faded(s):
    """The sound with its last third faded out, so that its end makes no onset of its own."""
    n = len(s)
    k = n // 3
    s = s.copy()
    s[n - k:] *= 0.5 + 0.5 * np.cos(np.linspace(0.0, math.pi, k))
    return s


def track(kind, rate, seconds, seed):
    """Samples (float, -1..1) and the true onsets in ms."""
    rng = np.random.default_rng(seed)
    n = int(seconds * rate)
    # A quiet background: soft pink-ish noise and a low drone, about 45 dB below the hits.
    white = rng.standard_normal(n)
    pink = np.convolve(white, np.exp(-np.arange(64) / 12.0), mode="same")
    pink *= 0.0015 / (pink.std() + 1e-12)
    t = np.arange(n) / rate
    x = pink + 0.002 * np.sin(2 * math.pi * 110.0 * t)
    onsets = []
    ms = 1000.0 + rng.uniform(0.0, 300.0)
    while ms < seconds * 1000.0 - 1500.0:
        start = int(math.ceil(ms * rate / 1000.0))
        s = faded(SOUNDS[kind](rate, rng)) * 10 ** (rng.uniform(-12.0, 0.0) / 20.0)
        end = min(n, start + len(s))
        x[start:end] += s[: end - start]
        onsets.append(1000.0 * start / rate)
        ms += rng.uniform(420.0, 1400.0)
    peak = np.abs(x).max()
    return x * (0.7 / peak), onsets


def write_wav(path, x, rate):
    data = (np.clip(x, -1.0, 1.0) * 32767.0).round().astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data.tobytes())


# --- cases ---------------------------------------------------------------------------------

def mp3_cases(rates, kbps_list, goal_from):
    out = []
    for rate in rates:
        for kbps in kbps_list:
            goal = goal_from is not None and kbps >= goal_from
            for enc in ("lame", "lame -t", "ffmpeg"):
                out.append({"format": "mp3", "rate": rate, "kbps": kbps, "encoder": enc, "goal": goal})
    return out


def cases(quick):
    out = []
    for rate in (44100, 48000):
        for fmt in ("wav", "flac", "ogg"):
            out.append({"format": fmt, "rate": rate, "kbps": 0, "encoder": fmt, "goal": True})
    if quick:
        for rate, kbps in ((44100, 128), (48000, 64), (22050, 32), (16000, 48)):
            for enc in ("lame", "lame -t", "ffmpeg"):
                out.append({"format": "mp3", "rate": rate, "kbps": kbps, "encoder": enc, "goal": True})
        return out
    out += mp3_cases(MPEG1_RATES, MPEG1_KBPS, 64)
    out += mp3_cases(MPEG2_RATES, MPEG2_KBPS, 32)
    out += mp3_cases(MPEG25_RATES, MPEG25_KBPS, None)
    for rate in MPEG25_RATES + MPEG2_RATES + (32000,):
        for fmt in ("wav", "flac", "ogg"):
            out.append({"format": fmt, "rate": rate, "kbps": 0, "encoder": fmt, "goal": False})
    return out


def name_of(c):
    if c["format"] == "mp3":
        return "mp3 %5.2f kHz %3d kbps %-7s" % (c["rate"] / 1000.0, c["kbps"], c["encoder"])
    return "%-4s %5.2f kHz" % (c["format"], c["rate"] / 1000.0)


def encode(c, wav, out):
    rate = c["rate"]
    if c["format"] == "wav":
        shutil.copy(wav, out)
    elif c["format"] == "flac":
        subprocess.run(["flac", "--silent", "-f", "-o", out, wav], check=True)
    elif c["format"] == "ogg":
        subprocess.run(["oggenc", "--quiet", "-q", "4", "-o", out, wav], check=True)
    elif c["encoder"] == "ffmpeg":
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", wav, "-c:a", "libmp3lame", "-b:a",
                        "%dk" % c["kbps"], "-ar", str(rate), out], check=True)
    else:
        args = ["lame", "--quiet", "--cbr", "-b", str(c["kbps"]), "--resample", "%g" % (rate / 1000.0)]
        if c["encoder"] == "lame -t":
            args.append("-t")
        subprocess.run(args + [wav, out], check=True)


def evaluate(chart_tool, path, onsets):
    out = subprocess.run([chart_tool, path, "--json"], capture_output=True, text=True)
    if out.returncode != 0:
        return {"error": out.stderr.strip()}
    chart = json.loads(out.stdout)
    hits = sorted(k["time"] - HIT_LEAD_MS for k in chart["keys"])
    errors = []
    missed = []
    used = set()
    for i, t in enumerate(onsets):
        j = int(np.searchsorted(hits, t))
        best = None
        for k in (j - 1, j):
            if 0 <= k < len(hits) and k not in used and abs(hits[k] - t) <= MATCH_MS:
                if best is None or abs(hits[k] - t) < abs(hits[best] - t):
                    best = k
        if best is None:
            missed.append(i)
        else:
            used.add(best)
            errors.append(hits[best] - t)
    n = len(onsets)
    e = np.array(errors) if errors else np.zeros(1)
    return {
        "onsets": n,
        "keyed": len(errors),
        "extraKeys": len(hits) - len(used),
        # Every onset but the last four (which the generator never keeps) has a key.
        "allButLastFour": missed == list(range(n - 4, n)),
        "missedBeforeLastFour": sum(1 for i in missed if i < n - 4),
        "mean": float(e.mean()),
        "sd": float(e.std()),
        "max": float(np.abs(e).max()),
        "step": chart["step"],
    }


def meets(r):
    return ("error" not in r and r["missedBeforeLastFour"] == 0 and abs(r["mean"]) <= 1.0
            and r["sd"] <= 2.0 and r["max"] <= 5.0)


def run_case(job):
    chart_tool, workdir, kind, seconds, seed, c, keep = job
    rate = c["rate"]
    tag = "%s_%s_%d_%d_%s" % (kind, c["format"], rate, c["kbps"], c["encoder"].replace(" ", ""))
    # One track per kind and rate, shared by the encodings (made once, by the first job).
    base = os.path.join(workdir, "%s_%d" % (kind, rate))
    if not os.path.exists(base + ".json"):
        x, onsets = track(kind, rate, seconds, seed + rate + 1000 * list(SOUNDS).index(kind))
        write_wav(base + ".tmp.wav", x, rate)
        os.replace(base + ".tmp.wav", base + ".wav")
        with open(base + ".tmp.json", "w") as f:
            json.dump(onsets, f)
        os.replace(base + ".tmp.json", base + ".json")
    onsets = json.load(open(base + ".json"))
    path = os.path.join(workdir, tag + "." + c["format"])
    encode(c, base + ".wav", path)
    r = evaluate(chart_tool, path, onsets)
    if keep:
        shutil.copy(path, keep)
    else:
        os.remove(path)
    r.update(kind=kind, case=name_of(c), goal=c["goal"], **{k: c[k] for k in ("format", "rate", "kbps", "encoder")})
    return r


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--chart", required=True, help="the fallbeat-chart executable (a Release build)")
    ap.add_argument("--kinds", default="click,drum,pluck")
    ap.add_argument("--seconds", type=float, default=60.0)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--quick", action="store_true", help="the uncompressed formats and four MP3 settings")
    ap.add_argument("--only", help="only the cases whose name matches this regular expression")
    ap.add_argument("--json", help="also write every figure to this file")
    ap.add_argument("--keep", help="keep the encoded files in this folder")
    args = ap.parse_args()
    kinds = args.kinds.split(",")
    workdir = tempfile.mkdtemp(prefix="fallbeat-timing-")
    try:
        selected = [c for c in cases(args.quick) if not args.only or re.search(args.only, name_of(c))]
        # Make the tracks first (one per kind and rate), so that the jobs only encode and chart.
        for kind in kinds:
            for rate in sorted({c["rate"] for c in selected}):
                run_case((args.chart, workdir, kind, args.seconds, args.seed,
                          {"format": "wav", "rate": rate, "kbps": 0, "encoder": "wav", "goal": False}, None))
        jobs = [(args.chart, workdir, kind, args.seconds, args.seed, c, args.keep) for kind in kinds for c in selected]
        with multiprocessing.Pool(args.jobs) as pool:
            results = pool.map(run_case, jobs)
    finally:
        shutil.rmtree(workdir)
    print("%-6s %-32s %5s %6s %5s %7s %6s %6s  %s" % ("kind", "case", "goal", "keyed", "extra", "mean", "sd", "max", ""))
    failed = 0
    for r in results:
        if "error" in r:
            print("%-6s %-32s %5s  error: %s" % (r["kind"], r["case"], "yes" if r["goal"] else "-", r["error"]))
            failed += r["goal"]
            continue
        ok = meets(r)
        mark = "" if ok else ("FAIL" if r["goal"] else "(outside)")
        failed += r["goal"] and not ok
        print("%-6s %-32s %5s %3d/%-3d %5d %+7.2f %6.2f %6.2f  %s" % (
            r["kind"], r["case"], "yes" if r["goal"] else "-", r["keyed"], r["onsets"] - 4, r["extraKeys"],
            r["mean"], r["sd"], r["max"], mark))
    goal = [r for r in results if r["goal"] and "error" not in r]
    if goal:
        e_mean = max(abs(r["mean"]) for r in goal)
        e_sd = max(r["sd"] for r in goal)
        e_max = max(r["max"] for r in goal)
        print("goal cases: %d, worst |mean| %.2f ms, worst sd %.2f ms, worst max %.2f ms; %d miss the goal"
              % (len(goal), e_mean, e_sd, e_max, failed))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
