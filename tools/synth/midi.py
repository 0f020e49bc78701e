"""Minimal Standard MIDI File writer: one track, one tick per millisecond.

The tempo is fixed at 500000 us per quarter with 500 ticks per quarter, so a tick is exactly
1 ms and event times in milliseconds go into the file unchanged. FluidSynth's file player
fires an event on the first 64-sample block whose millisecond clock has reached it.
"""

import struct

TICKS_PER_QUARTER = 500
TEMPO_US = 500000


def _vlq(value):
    if value < 0:
        raise ValueError("negative MIDI delta time")
    out = bytearray([value & 0x7F])
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


class MidiTrack:
    """Collects channel events at integer millisecond times and writes a format-0 file."""

    def __init__(self):
        self.events = []  # (time_ms, order, bytes)
        self._order = 0

    def _add(self, t, data, prio):
        self.events.append((max(0, int(t)), prio, self._order, bytes(data)))
        self._order += 1

    def program(self, t, ch, prog):
        self._add(t, [0xC0 | ch, prog & 0x7F], 0)

    def control(self, t, ch, cc, value):
        self._add(t, [0xB0 | ch, cc & 0x7F, max(0, min(127, int(value)))], 0)

    def pitch_bend(self, t, ch, value):
        v = max(0, min(16383, int(value) + 8192))
        self._add(t, [0xE0 | ch, v & 0x7F, v >> 7], 0)

    def note(self, t, dur, ch, pitch, vel):
        """Note on at t ms lasting dur ms; note-offs sort before note-ons at equal times."""
        pitch = max(0, min(127, int(pitch)))
        vel = max(1, min(127, int(vel)))
        t = int(round(t))
        end = max(t + 1, int(round(t + dur)))
        self._add(t, [0x90 | ch, pitch, vel], 2)
        self._add(end, [0x80 | ch, pitch, 0], 1)

    def marker_end(self, t):
        """A harmless controller at t ms so the player runs (and renders) at least this long."""
        self._add(t, [0xB0 | 15, 110, 0], 3)

    def write(self, path):
        evs = sorted(self.events, key=lambda e: (e[0], e[1], e[2]))
        body = bytearray()
        body += b"\x00\xFF\x51\x03" + struct.pack(">I", TEMPO_US)[1:]
        last = 0
        for t, _prio, _o, data in evs:
            body += _vlq(t - last) + data
            last = t
        body += b"\x00\xFF\x2F\x00"
        with open(path, "wb") as f:
            f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS_PER_QUARTER))
            f.write(b"MTrk" + struct.pack(">I", len(body)) + body)
