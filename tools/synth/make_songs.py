#!/usr/bin/python3
"""Regenerates the fifteen built-in songs (res/music/) and their true note onsets (onsets/).

Each song is composed from its style (styles.py) with a fixed seed, rendered by FluidSynth
with the General MIDI bank, cut to exactly frame count x frame step, loudness-normalised,
encoded with LAME VBR and checked by decoding it again. Usage: make_songs.py [INDEX ...]
"""

import math
import multiprocessing
import os
import shutil
import sys
import tempfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import audio  # noqa: E402
import mix  # noqa: E402
from compose import Song, CH_DRUMS  # noqa: E402
from midi import MidiTrack  # noqa: E402
from styles import SONGS  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
MUSIC_DIR = os.path.join(ROOT, "res", "music")
ONSET_DIR = os.path.join(HERE, "onsets")

FRAME_COUNTS = [2125, 2244, 1907, 2268, 2318, 2069, 1379, 2378, 2028, 1256, 2137, 1826, 1438, 2139, 2128]
STEP_MS = [52, 52, 52, 52, 52, 104, 104, 52, 52, 104, 104, 104, 104, 104, 104]
TARGET_LUFS = -15.0
CEILING_DB = -2.0  # sample peak before encoding; decoded MP3 peaks stay below -1 dBFS
DECODED_MAX_DB = -1.2  # the decoded MP3 must peak below this
FADE_MS = 900  # the final chord fades to silence over the last part of the file
STRONG = {"kick", "snare", "clap", "tom", "crash", "timpani"}
BLOCK = 64  # FluidSynth renders in 64-sample blocks; events fire at block starts


def duration_ms(i):
    return FRAME_COUNTS[i] * STEP_MS[i]


def sample_count(ms):
    return int(round(ms * audio.RATE / 1000.0))


def fire_sample(t_ms):
    """First sample of the block in which FluidSynth's player starts an event at t_ms."""
    # The player's clock at block b is floor(b * 64 * 1000 / 44100) ms; an event fires at the first
    # block whose clock has reached it.
    return -(-t_ms * audio.RATE // (BLOCK * 1000)) * BLOCK


def midi_time(target_ms, attack_ms):
    """The whole millisecond at which to start a note so that it becomes audible (its attack
    after the block it fires in) as near as the render's 64-sample blocks allow to target_ms:
    within 0.73 ms."""
    ideal = target_ms - attack_ms
    best = None
    for t in range(max(0, int(math.floor(ideal)) - 3), int(math.ceil(ideal)) + 4):
        audible = fire_sample(t) * 1000.0 / audio.RATE + attack_ms
        if best is None or abs(audible - target_ms) < best[1]:
            best = (t, abs(audible - target_ms))
    return best[0]


def compose(i):
    return Song(SONGS[i], duration_ms(i), seed=5000 + 17 * i, frame_step_ms=STEP_MS[i]).compose()


def instrument_key(song, note):
    _t, _d, ch, pitch, _v, _cls = note
    if ch == CH_DRUMS:
        return ("drum", pitch)
    prog = song.program_of(ch)
    return (prog, pitch)


def calibrate(keys, workdir, tag):
    """Measures each instrument note's attack: ms from its block start to 2% of its own peak."""
    track = MidiTrack()
    keys = sorted(keys, key=lambda k: (str(k[0]), k[1]))
    gap = 2500
    for n, (prog, pitch) in enumerate(keys):
        t = 500 + n * gap
        if prog == "drum":
            ch = 9
        else:
            ch = n % 8
            track.program(t - 200, ch, prog)
            track.control(t - 200, ch, 7, 100)
        track.note(t, 300, ch, pitch, 100)
        track.control(t + 2000, ch, 120, 0)  # all sound off before the next probe
    track.marker_end(500 + len(keys) * gap + 500)
    mid = os.path.join(workdir, "cal_%s.mid" % tag)
    wav = os.path.join(workdir, "cal_%s.wav" % tag)
    track.write(mid)
    audio.render_midi(mid, wav, chorus=False, reverb=False)
    x = np.abs(audio.read_wav(wav)).max(axis=1)
    out = {}
    for n, k in enumerate(keys):
        t = 500 + n * gap
        s0 = fire_sample(t)
        seg = x[s0:s0 + int(0.6 * audio.RATE)]
        if len(seg) == 0 or seg.max() <= 0:
            out[k] = 0.0
            continue
        out[k] = float(np.argmax(seg > 0.02 * seg.max())) * 1000.0 / audio.RATE
    return out


def _cal_job(args):
    return calibrate(*args)


def mp3_lag(ref, dec):
    """Lag in samples of dec against ref (positive: dec late), by cross-correlation of a 20 s piece."""
    a = ref[:, 0].astype(np.float64)
    b = dec[:, 0].astype(np.float64)
    mid = len(a) // 2
    n = min(20 * audio.RATE, mid)
    a = a[mid - n // 2: mid + n // 2]
    b = b[mid - n // 2: mid + n // 2]
    size = 1 << int(math.ceil(math.log2(2 * len(a))))
    c = np.fft.irfft(np.fft.rfft(b, size) * np.conj(np.fft.rfft(a, size)), size)
    lag = int(np.argmax(c))
    return lag if lag < size // 2 else lag - size


def build(args):
    i, calib, workdir = args
    st = SONGS[i]
    song = compose(i)
    total = duration_ms(i)
    n = sample_count(total)
    # Each note starts early by its instrument's attack, so that it becomes audible on its time.
    song.notes = [(midi_time(note[0], calib[instrument_key(song, note)]),) + tuple(note[1:])
                  for note in song.notes]
    volumes, _stems = mix.choose_volumes(song, workdir, "%02d" % i, total + 1500, st.get("balance"))
    track = MidiTrack()
    song.setup(track, volumes)
    song.to_midi(track)
    track.marker_end(total + 1500)
    mid = os.path.join(workdir, "%02d.mid" % i)
    raw = os.path.join(workdir, "%02d_raw.wav" % i)
    track.write(mid)
    audio.render_midi(mid, raw)
    x = audio.read_wav(raw)
    if len(x) < n:
        x = np.concatenate([x, np.zeros((n - len(x), x.shape[1]))])
    x = x[:n].copy()
    fade = sample_count(FADE_MS)
    x[-fade:] *= (0.5 + 0.5 * np.cos(np.linspace(0, math.pi, fade)))[:, None]
    wav = os.path.join(workdir, "%02d.wav" % i)
    mp3 = os.path.join(MUSIC_DIR, st["slug"] + ".mp3")
    dec_path = os.path.join(workdir, "%02d_dec.wav" % i)
    ceiling = CEILING_DB
    for _attempt in range(4):
        y, lufs, peak = audio.normalise(x, TARGET_LUFS, ceiling)
        audio.write_wav16(wav, y)
        audio.encode_mp3(wav, mp3, st["title"])
        audio.decode_mp3(mp3, dec_path)
        dec = audio.read_wav(dec_path)
        over = 20 * math.log10(np.abs(dec).max() + 1e-12) - DECODED_MAX_DB
        if over <= 0:
            break
        ceiling -= over + 0.1  # the encoder's overshoot: limit harder and encode again
    lag = mp3_lag(audio.read_wav(wav), dec)
    dec_peak = 20 * math.log10(np.abs(dec).max() + 1e-12)
    dec_lufs = audio.integrated_loudness(dec)
    # Onsets: the block where each note starts, its measured attack, and the decoder's lag.
    rows = []
    for note in song.notes:
        t, _d, ch, pitch, vel, cls = note
        if t >= total:
            continue
        ms = fire_sample(t) * 1000.0 / audio.RATE + calib[instrument_key(song, note)] + lag * 1000.0 / audio.RATE
        drum = 1 if ch == CH_DRUMS or cls == "timpani" else 0
        strong = 1 if cls in STRONG and vel >= 70 else 0
        rows.append((ms, cls, vel, pitch, drum, strong))
    rows.sort()
    path = os.path.join(ONSET_DIR, "%02d_%s.tsv" % (i, st["slug"]))
    with open(path, "w") as f:
        f.write("# %s (res/music/%s.mp3): %s, %.2f BPM, %s %s, %d ms (%d frames x %d ms)\n" % (
            st["title"], st["slug"], st["style"], song.bpm, st["key"][0], st["key"][1], total, FRAME_COUNTS[i], STEP_MS[i]))
        f.write("# sections (type first_bar bars semitones): %s\n" % " ".join(
            "%s:%d:%d:%+d" % s for s in song.sections))
        f.write("time_ms\tclass\tvelocity\tnote\tdrum\tstrong\n")
        for ms, cls, vel, pitch, drum, strong in rows:
            f.write("%.2f\t%s\t%d\t%d\t%d\t%d\n" % (ms, cls, vel, pitch, drum, strong))
    return dict(index=i, title=st["title"], slug=st["slug"], style=st["style"], bpm=song.bpm,
                key="%s %s" % st["key"], ms=total, samples=n, decoded=len(dec), lag=lag, lufs=lufs, peak=peak,
                dec_lufs=dec_lufs, dec_peak=dec_peak, bytes=os.path.getsize(mp3), onsets=len(rows),
                strong=sum(r[5] for r in rows), volumes=volumes)


def main():
    which = [int(a) for a in sys.argv[1:]] or list(range(len(SONGS)))
    os.makedirs(MUSIC_DIR, exist_ok=True)
    os.makedirs(ONSET_DIR, exist_ok=True)
    workdir = tempfile.mkdtemp(prefix="fallbeat-synth-")
    songs = {i: compose(i) for i in which}
    keys = set()
    for s in songs.values():
        for note in s.notes:
            keys.add(instrument_key(s, note))
    keys = sorted(keys, key=lambda k: (str(k[0]), k[1]))
    jobs = int(os.environ.get("SYNTH_JOBS", max(1, min(8, os.cpu_count() or 1))))
    chunks = [(keys[k::jobs], workdir, "c%d" % k) for k in range(jobs)]
    calib = {}
    with multiprocessing.Pool(jobs) as pool:
        for part in pool.map(_cal_job, chunks):
            calib.update(part)
        results = pool.map(build, [(i, calib, workdir) for i in which])
    summary = os.path.join(ONSET_DIR, "songs.tsv")
    old = {}
    if os.path.exists(summary):
        for line in open(summary):
            if line[0].isdigit():
                old[int(line.split("\t")[0])] = line
    for r in results:
        old[r["index"]] = ("%d\t%s\tres/music/%s.mp3\t%s\t%.2f\t%s\t%d\t%d\t%d\t%.2f\t%.2f\t%.2f\t%.2f\t%d\n" % (
            r["index"], r["title"], r["slug"], r["style"], r["bpm"], r["key"], r["ms"], r["samples"], r["decoded"],
            r["lufs"], r["peak"], r["dec_lufs"], r["dec_peak"], r["bytes"]))
        print("%2d %-28s %6.2f BPM %-14s %7d ms  samples %d/%d lag %d  LUFS %.2f peak %.2f dB  "
              "decoded LUFS %.2f peak %.2f dB  %d kB  onsets %d strong %d  volumes %s" % (
                  r["index"], r["title"], r["bpm"], r["key"], r["ms"], r["samples"], r["decoded"], r["lag"], r["lufs"],
                  r["peak"], r["dec_lufs"], r["dec_peak"], r["bytes"] // 1024, r["onsets"], r["strong"], r["volumes"]))
    with open(summary, "w") as f:
        f.write("index\ttitle\tpath\tstyle\tbpm\tkey\tduration_ms\tsamples\tdecoded_samples\tlufs\tpeak_db\t"
                "decoded_lufs\tdecoded_peak_db\tmp3_bytes\n")
        for k in sorted(old):
            f.write(old[k])
    shutil.rmtree(workdir)


if __name__ == "__main__":
    main()
