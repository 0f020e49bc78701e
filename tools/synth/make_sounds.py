#!/usr/bin/python3
"""Regenerates the game's sounds in res/sounds/: the button click, the curtain swish and the
looping menu tune "Opening_Night.mp3", and prints the loop-seam measurement.

The menu tune is composed like the songs (style MENU in styles.py) as an exact loop: its
notes are rendered three times back to back and the middle pass is kept, so the notes and
reverb tails that cross the loop point are the ones the next pass really plays; the last
200 ms are crossfaded into the samples that precede the loop's start in the render, so the
end runs into the start sample-continuously. (FluidSynth's reverb modulates its delay lines,
so passes differ by about -20 dB of diffuse reverb; the crossfade hides that.)
"""

import math
import os
import shutil
import sys
import tempfile

import numpy as np
from scipy.signal import lfilter

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import audio  # noqa: E402
from compose import Song  # noqa: E402
from midi import MidiTrack  # noqa: E402
from styles import MENU  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SOUND_DIR = os.path.join(ROOT, "res", "sounds")
RATE = audio.RATE

# 32 bars at 127.66 BPM: 60160 ms, a whole number of milliseconds and of FluidSynth's 64-sample
# blocks (2653056 samples), so every pass of the loop starts its notes at exactly the same offsets.
LOOP_BARS = 32
LOOP_MS = 60160
SEAM_FADE_MS = 200
MENU_LUFS = -17.0  # a little below the songs: it plays under the menus
CEILING_DB = -2.0


def biquad_bandpass(f0, q):
    w = 2 * math.pi * f0 / RATE
    alpha = math.sin(w) / (2 * q)
    a0 = 1 + alpha
    return [alpha / a0, 0.0, -alpha / a0], [1.0, -2 * math.cos(w) / a0, (1 - alpha) / a0]


def click():
    """A crisp, short UI click: a bright tick over a small wooden body, 70 ms."""
    n = int(0.07 * RATE)
    t = np.arange(n) / RATE
    rng = np.random.default_rng(7)
    tick = np.sin(2 * math.pi * 3200 * t) * np.exp(-t / 0.0025)
    body = np.sin(2 * math.pi * 1050 * t + 0.5) * np.exp(-t / 0.012) * 0.55
    low = np.sin(2 * math.pi * 420 * t) * np.exp(-t / 0.02) * 0.25
    b, a = biquad_bandpass(5000, 1.2)
    noise = lfilter(b, a, rng.standard_normal(n)) * np.exp(-t / 0.0015) * 0.8
    x = tick + body + low + noise
    attack = np.minimum(1.0, t / 0.0004)  # 0.4 ms rise: crisp without a DC step
    x *= attack
    pre = np.zeros(int(0.002 * RATE))
    x = np.concatenate([pre, x])
    x = x / np.abs(x).max() * 10 ** (-3 / 20)
    return np.stack([x, x], axis=1)


def swish():
    """A curtain swish: airy noise whose band sweeps up then down while it pans across, 0.5 s."""
    dur = 0.5
    n = int(dur * RATE)
    t = np.arange(n) / RATE
    rng = np.random.default_rng(11)
    noise = rng.standard_normal(n)
    block = 128
    out = np.zeros(n)
    zi = np.zeros(2)
    for s in range(0, n, block):
        u = (s + block / 2) / n
        f0 = 500 + 2600 * math.sin(math.pi * min(1.0, u * 1.15)) ** 1.5
        b, a = biquad_bandpass(f0, 0.9)
        seg, zi = lfilter(b, a, noise[s:s + block], zi=zi)
        out[s:s + block] = seg
    # A low whoosh under the air, and a fabric flutter.
    b_lo, a_lo = biquad_bandpass(260, 0.7)
    out += lfilter(b_lo, a_lo, rng.standard_normal(n)) * 0.6
    out *= 1 + 0.18 * np.sin(2 * math.pi * 23 * t)
    env = np.sin(math.pi * np.clip(t / dur, 0, 1)) ** 2 * np.exp(-t / 0.35)
    env = env / env.max()
    x = out * env
    x = x / np.abs(x).max() * 10 ** (-4 / 20)
    pan = np.clip(t / dur, 0, 1)
    left = x * np.cos(pan * math.pi / 2 * 0.7 + 0.25)
    right = x * np.sin(pan * math.pi / 2 * 0.7 + 0.25)
    return np.stack([left, right], axis=1)


def menu_tune(workdir):
    song = Song(MENU, LOOP_MS, seed=777, loop_bars=LOOP_BARS).compose()
    track = MidiTrack()
    song.setup(track)
    for k in range(3):
        song.to_midi(track, offset_ms=k * LOOP_MS)
    track.marker_end(3 * LOOP_MS + 2000)
    mid = os.path.join(workdir, "menu.mid")
    wav = os.path.join(workdir, "menu_raw.wav")
    track.write(mid)
    audio.render_midi(mid, wav, chorus=False)  # chorus LFOs would not repeat with the loop
    x = audio.read_wav(wav)
    L = LOOP_MS * RATE // 1000
    seam_raw = np.abs(x[2 * L] - x[L]).max()  # how far pass 3 differs from pass 2 at the loop start
    y = x[L:2 * L].copy()
    n = SEAM_FADE_MS * RATE // 1000
    w = (0.5 - 0.5 * np.cos(np.linspace(0, math.pi, n)))[:, None]
    y[L - n:] = (1 - w) * y[L - n:] + w * x[L - n:L]
    # The looped seam (end of y, then its start) against the render's own continuous samples
    # around the loop start (pass 1 running into pass 2): how far the loop departs from them.
    m = 1024
    seam = np.concatenate([y[-m:], y[:m]])
    ref = x[L - m:L + m]
    seam_err = np.abs(seam - ref).max() / np.abs(ref).max()
    # Loudness and limiting on three copies so the limiter sees the loop as a cycle.
    lufs = audio.integrated_loudness(y)
    tiled = np.concatenate([y, y, y]) * 10 ** ((MENU_LUFS - lufs) / 20)
    tiled = audio.limit(tiled, 10 ** (CEILING_DB / 20))
    y = tiled[L:2 * L]
    return y, song, seam_raw, seam_err


def coding_noise(y, z):
    """Largest decoded-minus-PCM error in the 50 ms at either edge (the seam) and elsewhere."""
    e = np.abs(z - y).max(axis=1)
    edge = int(0.05 * RATE)
    return float(max(e[:edge].max(), e[-edge:].max())), float(np.percentile(e[edge:-edge], 99.9))


def seam_report(z):
    """Sample step across the loop point versus the same measure everywhere else in the file."""
    looped = np.concatenate([z[-2048:], z[:2048]])
    d2 = np.abs(np.diff(looped, n=2, axis=0)).max(axis=1)
    whole = np.abs(np.diff(z, n=2, axis=0)).max(axis=1)
    seam = d2[2048 - 8:2048 + 8].max()
    step = np.abs(z[0] - z[-1]).max()
    typical = np.abs(np.diff(z, axis=0)).max(axis=1)
    return dict(step=step, step_p99=float(np.percentile(typical, 99)), step_median=float(np.median(typical)),
                d2_seam=seam, d2_p99=float(np.percentile(whole, 99)), d2_max=float(whole.max()))


def write(name, x, vbr="2", title=None):
    workdir = tempfile.mkdtemp(prefix="fallbeat-sound-")
    wav = os.path.join(workdir, name + ".wav")
    audio.write_wav16(wav, x)
    mp3 = os.path.join(SOUND_DIR, name + ".mp3")
    audio.encode_mp3(wav, mp3, title, vbr)
    dec = os.path.join(workdir, name + "_dec.wav")
    audio.decode_mp3(mp3, dec)
    z = audio.read_wav(dec)
    shutil.rmtree(workdir)
    return mp3, z


def main():
    os.makedirs(SOUND_DIR, exist_ok=True)
    for name, x in (("buttonEff", click()), ("showPlayer", swish())):
        mp3, z = write(name, x)
        print("%s: %d ms, decoded %d samples, peak %.2f dBFS, %d bytes" % (
            name, len(x) * 1000 // RATE, len(z), 20 * math.log10(np.abs(z).max()), os.path.getsize(mp3)))
    workdir = tempfile.mkdtemp(prefix="fallbeat-menu-")
    y, song, seam_raw, seam_err = menu_tune(workdir)
    shutil.rmtree(workdir)
    mp3, z = write("Opening_Night", y, vbr="4", title="Opening Night")
    pcm = seam_report(y)
    dec = seam_report(z)
    print("Opening_Night: %.2f BPM, %d ms loop, %d samples, decoded %d samples, %.2f LUFS, peak %.2f dBFS, %d bytes" % (
        song.bpm, LOOP_MS, len(y), len(z), audio.integrated_loudness(z), 20 * math.log10(np.abs(z).max()),
        os.path.getsize(mp3)))
    print("  render periodicity: pass 3 minus pass 2 at the loop start, max |diff| %.5f" % seam_raw)
    print("  looped seam vs the continuous render over +-23 ms: max |diff| %.2f%% of the peak there (%.1f dB)" % (
        100 * seam_err, 20 * math.log10(max(seam_err, 1e-9))))
    edge, rest = coding_noise(y, z)
    print("  MP3 coding error: max %.5f within 50 ms of the seam, 99.9th pct %.5f elsewhere" % (edge, rest))
    for label, r in (("PCM before encoding", pcm), ("decoded MP3", dec)):
        print("  %s: step across seam %.5f (median step %.5f, 99th pct %.5f); "
              "2nd difference at seam %.5f (99th pct %.5f, max %.5f)" % (
                  label, r["step"], r["step_median"], r["step_p99"], r["d2_seam"], r["d2_p99"], r["d2_max"]))


if __name__ == "__main__":
    main()
