"""Audio helpers for the synthesiser: FluidSynth rendering, WAV I/O, loudness, limiting, MP3.

All signals are float64 numpy arrays of shape (samples, 2) at 44100 Hz.
"""

import os
import struct
import subprocess

import numpy as np
from scipy.signal import lfilter
from scipy.ndimage import minimum_filter1d, uniform_filter1d

RATE = 44100
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"
# lame VBR quality for every file (0 best ... 9 smallest); about 105 kbps on these songs.
LAME_VBR = os.environ.get("SYNTH_LAME_VBR", "6.5")


def render_midi(midi_path, wav_path, chorus=True, reverb=True):
    """Renders a MIDI file to a 32-bit float stereo WAV with FluidSynth, offline and single-threaded."""
    cmd = ["fluidsynth", "-n", "-i", "-q", "-F", wav_path, "-T", "wav", "-O", "float",
           "-r", str(RATE), "-g", "0.6",
           "-o", "synth.cpu-cores=1", "-o", "synth.chorus.active=%d" % int(chorus),
           "-o", "synth.reverb.active=%d" % int(reverb),
           SOUNDFONT, midi_path]
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def read_wav(path):
    """Reads a PCM16 or float32 WAV into float64 (samples, channels)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError("not a WAV file: " + path)
    pos = 12
    fmt = None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif cid == b"data":
            tag, ch, _rate, _br, _align, bits = fmt
            if tag == 0xFFFE:  # extensible header: FluidSynth writes float as 32-bit, PCM as 16-bit
                tag = 3 if bits == 32 else 1
            if tag == 3 and bits == 32:
                x = np.frombuffer(body[: len(body) // 4 * 4], dtype="<f4").astype(np.float64)
            elif tag == 1 and bits == 16:
                x = np.frombuffer(body[: len(body) // 2 * 2], dtype="<i2").astype(np.float64) / 32768.0
            else:
                raise ValueError("unsupported WAV format %r in %s" % (fmt, path))
            return x.reshape(-1, ch)
        pos += 8 + size + (size & 1)
    raise ValueError("no data chunk in " + path)


def write_wav16(path, x):
    """Writes (samples, 2) float in [-1, 1] as 16-bit PCM with triangular dither from a fixed seed."""
    rng = np.random.default_rng(12345)
    dither = (rng.random(x.shape) - rng.random(x.shape)) / 32768.0
    pcm = np.clip(np.round((x + dither) * 32767.0), -32768, 32767).astype("<i2")
    ch = x.shape[1]
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", 36 + pcm.nbytes) + b"WAVE")
        f.write(b"fmt " + struct.pack("<IHHIIHH", 16, 1, ch, RATE, RATE * ch * 2, ch * 2, 16))
        f.write(b"data" + struct.pack("<I", pcm.nbytes) + pcm.tobytes())


def _biquad_k_weighting():
    """ITU-R BS.1770 K-weighting filter coefficients at 44.1 kHz (pre-filter, RLB high-pass)."""
    import math
    fs = RATE
    # High-shelf pre-filter.
    f0, g, q = 1681.974450955533, 3.999843853973347, 0.7071752369554196
    k = math.tan(math.pi * f0 / fs)
    vh = 10 ** (g / 20)
    vb = vh ** 0.4996667741545416
    a0 = 1 + k / q + k * k
    b1 = [(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0]
    a1 = [1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0]
    # RLB high-pass.
    f0, q = 38.13547087602444, 0.5003270373238773
    k = math.tan(math.pi * f0 / fs)
    a0 = 1 + k / q + k * k
    b2 = [1, -2, 1]
    a2 = [1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0]
    return (b1, a1), (b2, a2)


def integrated_loudness(x):
    """Integrated loudness in LUFS after BS.1770-4 (400 ms blocks, 75% overlap, two gates)."""
    (b1, a1), (b2, a2) = _biquad_k_weighting()
    y = lfilter(b2, a2, lfilter(b1, a1, x, axis=0), axis=0)
    block, hop = int(0.4 * RATE), int(0.1 * RATE)
    sq = np.concatenate([np.zeros((1, y.shape[1])), np.cumsum(y * y, axis=0)])
    starts = np.arange(0, len(y) - block + 1, hop)
    ms = (sq[starts + block] - sq[starts]) / block  # per channel mean square
    z = ms.sum(axis=1)
    with np.errstate(divide="ignore"):
        lk = -0.691 + 10 * np.log10(z)
    abs_gate = z[lk > -70]
    if len(abs_gate) == 0:
        return -70.0
    rel = -0.691 + 10 * np.log10(abs_gate.mean()) - 10
    gated = z[(lk > -70) & (lk > rel)]
    return float(-0.691 + 10 * np.log10(gated.mean()))


def limit(x, ceiling):
    """Look-ahead peak limiter: the gain never lets |x| pass the ceiling.

    The gain needed at each sample is held (minimum) over +-10 ms and then averaged over +-5 ms;
    the average at a peak only covers held values at or below that peak's need, so the ceiling
    holds, and the gain moves smoothly enough not to distort bass notes.
    """
    peak = np.abs(x).max(axis=1)
    need = np.minimum(1.0, ceiling / np.maximum(peak, 1e-12))
    if need.min() >= 1.0:
        return x
    a = int(0.005 * RATE)
    g = minimum_filter1d(need, size=4 * a + 1)
    g = uniform_filter1d(g, size=2 * a + 1)
    return x * np.minimum(g, need)[:, None]


def normalise(x, target_lufs, ceiling_db):
    """Scales to the target integrated loudness, limits peaks to the ceiling; returns (y, lufs, peak_db)."""
    lufs = integrated_loudness(x)
    y = x * 10 ** ((target_lufs - lufs) / 20)
    y = limit(y, 10 ** (ceiling_db / 20))
    # The limiter lowers loudness a little; one corrective pass keeps the target within ~0.1 LU.
    lufs2 = integrated_loudness(y)
    y = limit(y * 10 ** ((target_lufs - lufs2) / 20), 10 ** (ceiling_db / 20))
    return y, integrated_loudness(y), 20 * np.log10(np.abs(y).max() + 1e-12)


def encode_mp3(wav_path, mp3_path, title=None, vbr=None):
    """Encodes with LAME VBR; the LAME header records encoder delay and padding for gapless decoders."""
    cmd = ["lame", "--quiet", "--noreplaygain", "-V", vbr or LAME_VBR, "-q", "2", "--resample", "44.1", "--id3v2-only"]
    if title:
        cmd += ["--tt", title, "--ta", "Fallbeat"]
    cmd += [wav_path, mp3_path]
    subprocess.run(cmd, check=True)


def decode_mp3(mp3_path, wav_path):
    """Decodes with mpg123 (gapless: encoder delay and padding removed) to 16-bit WAV."""
    subprocess.run(["mpg123", "-q", "-w", wav_path, mp3_path], check=True)
