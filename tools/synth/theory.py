"""Scales, chords and voicing for the song composer."""

NOTE = {"C": 0, "C#": 1, "Db": 1, "D": 2, "D#": 3, "Eb": 3, "E": 4, "F": 5, "F#": 6, "Gb": 6,
        "G": 7, "G#": 8, "Ab": 8, "A": 9, "A#": 10, "Bb": 10, "B": 11}

MODES = {
    "major": [0, 2, 4, 5, 7, 9, 11],
    "minor": [0, 2, 3, 5, 7, 8, 10],
    "dorian": [0, 2, 3, 5, 7, 9, 10],
    "mixolydian": [0, 2, 4, 5, 7, 9, 10],
    "harmonic": [0, 2, 3, 5, 7, 8, 11],
}


class Key:
    """A tonic pitch class with a seven-note mode; degrees count from 0 (tonic) and may be negative."""

    def __init__(self, root, mode):
        self.root = NOTE[root]
        self.mode = mode
        self.steps = MODES[mode]

    def pitch(self, degree, octave=4):
        """MIDI pitch of a scale degree, octave 4 holding middle C (60)."""
        o, d = divmod(degree, 7)
        return 12 * (octave + 1 + o) + self.root + self.steps[d]

    def scale_pitches(self, lo, hi):
        return [p for p in range(lo, hi + 1) if (p - self.root) % 12 in self.steps]

    def chord(self, degree, seventh=False):
        """Pitch classes (root first) of the diatonic triad or seventh on a degree."""
        idx = [degree, degree + 2, degree + 4] + ([degree + 6] if seventh else [])
        return [self.pitch(i, 4) % 12 for i in idx]


def nearest(pitches, target):
    return min(pitches, key=lambda p: (abs(p - target), p))


def voice(pcs, prev, lo, hi):
    """Close voicing of pitch classes in [lo, hi], the one moving least from prev (voice leading)."""
    best = None
    for base in range(lo, hi - 6):
        notes = []
        for pc in pcs:
            p = base + ((pc - base) % 12)
            notes.append(p)
        notes.sort()
        if notes[-1] > hi:
            continue
        if prev:
            cost = sum(min(abs(n - q) for q in prev) for n in notes) + abs(sum(notes) / len(notes) - (lo + hi) / 2) * 0.3
        else:
            cost = abs(sum(notes) / len(notes) - (lo + hi) / 2)
        if best is None or cost < best[0]:
            best = (cost, notes)
    return best[1]
