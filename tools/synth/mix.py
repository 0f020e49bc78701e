"""Mix pass: renders each part of a song alone, measures its loudness and picks channel
volumes so that drums, bass, chords, lead and pad sit at fixed balances whatever the
General MIDI bank's own level for the chosen instruments is."""

import os

import audio
from compose import CH_BASS, CH_CHORDS, CH_LEAD, CH_PAD, CH_COUNTER, CH_DRUMS
from midi import MidiTrack

# Loudness of each part alone, in LU relative to the drums alone.
BALANCE = {CH_DRUMS: 0.0, CH_BASS: -2.0, CH_LEAD: -1.0, CH_CHORDS: -3.0, CH_PAD: -9.0, CH_COUNTER: -6.0}
BASE_VOLUME = 100


def stem_loudness(song, ch, workdir, tag, end_ms, offsets=(0,)):
    track = MidiTrack()
    song.setup(track)
    for off in offsets:
        song.to_midi(track, offset_ms=off, channel=ch)
    track.marker_end(end_ms)
    mid = os.path.join(workdir, "%s_stem%d.mid" % (tag, ch))
    wav = os.path.join(workdir, "%s_stem%d.wav" % (tag, ch))
    track.write(mid)
    audio.render_midi(mid, wav)
    lufs = audio.integrated_loudness(audio.read_wav(wav))
    os.remove(wav)
    return lufs


def choose_volumes(song, workdir, tag, end_ms, style_balance=None):
    """CC 7 values per channel. FluidSynth attenuates CC 7 as 40 log10(v / 127) dB."""
    balance = dict(BALANCE)
    balance.update(style_balance or {})
    measured = {ch: stem_loudness(song, ch, workdir, tag, end_ms) for ch in song.channels()}
    ref = measured[CH_DRUMS]
    change = {}
    for ch, lufs in measured.items():
        if lufs <= -60:  # part silent here: leave it
            change[ch] = 0.0
        else:
            change[ch] = (ref + balance[ch]) - lufs
    volumes = {ch: BASE_VOLUME * 10 ** (d / 40) for ch, d in change.items()}
    top = max(volumes.values())
    scale = min(1.0, 127 / top)
    volumes = {ch: max(8, min(127, int(round(v * scale)))) for ch, v in volumes.items()}
    return volumes, measured
