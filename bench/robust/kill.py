#!/usr/bin/env python3
"""Kill test of the player record, the leaderboard file, the score history and the music index.

Starts bench_kill_target as a writer (the record: every setter flushes; the leaderboard file: a
total recorded after another; the score history: a play, its replay's name and a total, step
after step; the music index: a scan after each song added to the music folder), SIGKILLs it at
a random moment once it is writing, then checks that the file holds the last state the writer
reported or the one after it, whole.

Usage: bench/robust/kill.py BUILD_DIR [TRIALS] [store|board|history|index ...]   (default 1000,
all four)
"""
import os
import random
import signal
import subprocess
import sys
import tempfile
import time


def trial(exe, kind, rng):
    with tempfile.TemporaryDirectory(prefix="fallbeat-kill-") as folder:
        writer = subprocess.Popen([exe, kind + "-writer", folder], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
        first = writer.stdout.readline()  # the writer is set up and writing from here on
        if not first:
            writer.wait()
            return "writer did not start"
        time.sleep(rng.uniform(0.0, 0.05))
        writer.send_signal(signal.SIGKILL)
        lines = [first] + writer.stdout.read().splitlines()
        writer.wait()
        reported = [l for l in lines if l.strip()][-1].split()[1]
        check = subprocess.run([exe, kind + "-check", folder, reported.decode()],
                               capture_output=True, text=True)
        if check.returncode != 0:
            return "not whole after %s: %s" % (reported.decode(), check.stderr.strip())
        return check.stdout.strip()  # "old" or "new"


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    exe = os.path.join(sys.argv[1], "bench/robust/bench_kill_target")
    trials = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    kinds = sys.argv[3:] or ["store", "board", "history", "index"]
    rng = random.Random(1)
    failed = False
    for kind in kinds:
        tally = {}
        for _ in range(trials):
            outcome = trial(exe, kind, rng)
            tally[outcome] = tally.get(outcome, 0) + 1
        whole = tally.get("old", 0) + tally.get("new", 0)
        print("%-6s %d trials: %d whole (%d old, %d new), %d not" %
              (kind, trials, whole, tally.get("old", 0), tally.get("new", 0), trials - whole))
        bad = sorted((n, o) for o, n in tally.items() if o not in ("old", "new"))
        for n, outcome in bad[-5:]:
            print("   %4d x %s" % (n, outcome.splitlines()[0][:160]))
        failed = failed or bool(bad)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
