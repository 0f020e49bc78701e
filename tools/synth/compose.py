"""Composes one song from its style: section plan, drums, bass, chords, pad, lead and ending.

Every note is kept as (time_ms, dur_ms, channel, pitch, velocity, class). A built-in song is
composed on its table's grid: its beats last a whole number of frame steps and its first beat
is the moment a key is centred in the band, so every note on the grid sounds exactly when a
key of the table would be hit; its times are where each note must become audible (the render
starts it earlier by its instrument's attack). The menu tune (a loop) keeps whole milliseconds.
"""

import math
import random

from styles import DRUMS, CRASH, KICK, SNARE, TOM_HI, TOM_MID, TOM_LO, HAT, OPEN, RIDE, PEDAL
from theory import Key, nearest, voice

CH_BASS, CH_CHORDS, CH_LEAD, CH_PAD, CH_COUNTER, CH_DRUMS = 0, 1, 2, 3, 4, 9
VEL = {"X": 118, "x": 98, "o": 74, "g": 46}

DRUM_CLASS = {35: "kick", 36: "kick", 37: "rim", 38: "snare", 39: "clap", 40: "snare", 41: "tom", 42: "hat",
              43: "tom", 44: "hat", 45: "tom", 46: "openhat", 47: "tom", 48: "tom", 49: "crash", 50: "tom",
              51: "ride", 53: "ride", 54: "tambourine", 56: "cowbell", 57: "crash", 62: "conga", 63: "conga",
              64: "conga", 69: "shaker", 70: "shaker", 75: "claves"}

START_MS = 150  # the loop's music starts shortly after the file does
TAIL_MS = 2200  # after the last bar's downbeat the final chord rings out for a bar plus at least this

# How much earlier than its chart time a key is centred in the band (media/Timing.h, kHitLeadMs,
# from the same geometry): keys fall from y 775.82 to -36.36 in 1100 ms and spawn on average half
# a 60 Hz display frame late; the band's centre is y 110.
FALL_MS = 1100.0
HIT_LEAD_MS = FALL_MS - 1000.0 / 120.0 - (775.82 - 110.0) / ((775.82 + 36.36) / (FALL_MS / 1000.0)) * 1000.0
# A key of table frame i is at (i - 1) * step and is centred in the band HIT_LEAD_MS earlier: the
# grid of a song starts at the first such moment after this.
GRID_FROM_MS = 100.0


class Song:
    """The composed notes of one piece plus its tempo figures."""

    def __init__(self, style, total_ms, seed, loop_bars=None, frame_step_ms=None):
        self.style = style
        self.rng = random.Random(seed)
        self.key = Key(*style["key"])
        self.notes = []
        self.controls = []  # (time_ms, channel, kind, a, b)
        self.total_ms = total_ms
        self.loop = loop_bars is not None
        if self.loop:
            self.start_ms = 0
            self.bars = loop_bars
            self.bar_ms = total_ms / loop_bars
            self.tail_ms = TAIL_MS
        else:
            # On the table's grid: the first key moment after GRID_FROM_MS, whole steps a beat.
            step = frame_step_ms
            first = math.ceil((GRID_FROM_MS + HIT_LEAD_MS) / step)
            self.start_ms = first * step - HIT_LEAD_MS
            self.bar_ms = 4.0 * style["beat_steps"] * step
            self.bars = max(8, int((total_ms - self.start_ms - TAIL_MS) // self.bar_ms))  # with the final bar
            self.tail_ms = total_ms - self.start_ms - self.bars * self.bar_ms
        self.frame_step_ms = frame_step_ms
        self.bpm = 240000.0 / self.bar_ms
        self.step_ms = self.bar_ms / 16

    # --- time grid -------------------------------------------------------------------------
    def t(self, bar, step):
        """Start of a sixteenth step in ms; odd sixteenths are pushed late by the style's swing."""
        sw = self.style.get("swing", 0.0) * self.step_ms if step % 2 == 1 else 0.0
        return self.start_ms + bar * self.bar_ms + step * self.step_ms + sw

    def add(self, t, dur, ch, pitch, vel, cls):
        if self.loop:
            t, dur = int(round(t)), max(20, int(round(dur)))
        else:
            t, dur = round(t, 3), max(20.0, round(dur, 3))
        self.notes.append((t, dur, ch, int(pitch), max(1, min(127, int(vel))), cls))

    # --- plan ------------------------------------------------------------------------------
    def plan(self):
        """Section list [(type, bars)]: intro, verses, choruses, a bridge, an outro and the ending bar."""
        if self.loop:
            return [("V", 8), ("C", 8), ("B", 8), ("C", 8)][: max(1, self.bars // 8)]
        nb = self.bars - 1
        intro = 8 if nb >= 90 else 4
        outro = 4
        middle = nb - intro - outro
        blocks, rem = divmod(middle, 8)
        order = ["V", "C", "V", "C", "B", "C", "V", "C", "B", "C", "C", "V", "C", "B", "C", "C"]
        seq = [(s, 8) for s in order[:blocks]]
        while len(seq) < blocks:
            seq.append(("C", 8))
        if seq and seq[-1][0] != "C":
            seq[-1] = ("C", 8)
        if rem >= 4:
            seq.insert(len(seq) - 1, ("P", 4))
            rem -= 4
        return [("I", intro)] + seq + [("O", outro + rem), ("E", 1)]

    # --- generators ------------------------------------------------------------------------
    def chord_at(self, sec, bar_in_sec):
        prog = self.style["prog"]["V" if sec in ("I", "O") else ("C" if sec == "E" else sec)]
        deg = prog[bar_in_sec % len(prog)] if sec != "E" else 0
        return deg

    def drums(self, bar, sec, bar_in, sec_len, next_sec, first_of_song):
        st = DRUMS[self.style["drums"]]
        acoustic = self.style["drums"] not in ("house", "electro", "hard", "dnb", "chip")
        # A loop's acoustic drums are played by hand; on the grid every hit is on its moment.
        human = 1.0 if self.loop else 0.0
        jitter = (lambda: self.rng.uniform(-3, 3) * human) if acoustic else (lambda: 0.0)
        last = bar_in == sec_len - 1
        if sec == "E":
            self.add(self.t(bar, 0), 300, CH_DRUMS, KICK, 120, "kick")
            self.add(self.t(bar, 0), 300, CH_DRUMS, CRASH, 120, "crash")
            return
        if sec == "I":
            half = sec_len // 2
            if bar_in < half:
                pat = {k: v for k, v in st["V"].items() if k in (HAT, RIDE, PEDAL) or DRUM_CLASS.get(k) in ("shaker", "tambourine", "conga")}
                pat = dict(pat)
                pat[KICK] = "x..............."  # a pulse on each downbeat while the groove builds
            else:
                pat = st["V"]
        elif sec == "B":
            if bar_in < sec_len // 2:
                pat = {KICK: "x.......x.......", RIDE if RIDE in st["C"] else HAT: "x...x...x...x..."}
            else:
                pat = {KICK: "x.......x.......", SNARE: "........x.......", HAT: "x.x.x.x.x.x.x.x."}
        elif sec == "O":
            pat = st["C"] if bar_in < sec_len - 2 else st["V"]
        else:
            pat = st["C" if sec in ("C", "P") else "V"]
        fill = last and (self.loop or next_sec is not None)
        fill_from = 16
        if fill:
            fill_from = 8 if (sec in ("V", "C", "B", "P") or self.rng.random() < 0.5) else 12
        for note, p in pat.items():
            for step, ch in enumerate(p):
                if ch == "." or step >= fill_from:
                    continue
                if note == HAT and pat.get(OPEN, "." * 16)[step] != ".":
                    continue
                vel = VEL[ch] + self.rng.randint(-5, 5)
                self.add(self.t(bar, step) + jitter(), 120, CH_DRUMS, note, vel, DRUM_CLASS[note])
        if fill:
            kind = self.rng.choice(["snare", "toms", "mix"])
            if sec == "B":
                kind = "snare"
            if self.loop:
                times = [self.t(bar, step) for step in range(fill_from, 16)]
            else:
                # A roll two frame steps a hit (104 or 208 ms), on the grid and as fast as the
                # table can show: its keys become a hold.
                roll = 2 * self.frame_step_ms
                times = []
                while self.t(bar, fill_from) + len(times) * roll < self.t(bar, 0) + self.bar_ms - 1:
                    times.append(self.t(bar, fill_from) + len(times) * roll)
            steps = list(range(len(times)))
            for i, step in enumerate(steps):
                if kind == "snare":
                    note = SNARE
                elif kind == "toms":
                    note = [TOM_HI, TOM_MID, TOM_LO][min(2, i * 3 // len(steps))]
                else:
                    note = SNARE if i % 2 == 0 else [TOM_HI, TOM_MID, TOM_LO][min(2, i * 3 // len(steps))]
                if kind != "snare" and i % 4 == 3 and len(steps) > 4 and self.loop:
                    continue
                vel = 70 + 45 * (i + 1) / len(steps)
                self.add(times[i] + jitter(), 120, CH_DRUMS, note, vel, DRUM_CLASS[note])
            self.add(self.t(bar, fill_from), 120, CH_DRUMS, KICK, 100, "kick")
        # Crash on the first beat of a new section (after the first bars of the intro).
        if bar_in == 0 and not first_of_song and sec in ("V", "C", "O", "P", "B"):
            self.add(self.t(bar, 0), 400, CH_DRUMS, CRASH, 112 if sec == "C" else 96, "crash")

    def pattern_notes(self, pat, bar, pitch_for, ch, cls, vel, legato=0.92):
        """Plays a bass/chord pattern: each letter sounds until the next letter or a '.'."""
        events = []
        cur = None
        for step, c in enumerate(pat + "."):
            if c == "-" and cur is not None:
                cur[1] += 1
                continue
            if cur is not None:
                events.append(cur)
                cur = None
            if c not in "-.":
                cur = [step, 1, c]
        for step, length, c in events:
            pitches = pitch_for(c)
            if pitches is None:
                continue
            accent = 1.0 if step % 4 == 0 else 0.88
            for j, p in enumerate(pitches):
                off = j * 9 if cls == "chord" and self.style["chords"]["kind"] == "strum" else 0
                self.add(self.t(bar, step) + off, length * self.step_ms * legato, ch, p,
                         vel * accent + self.rng.randint(-4, 4), cls)

    def bass(self, bar, sec, deg, next_deg, tr):
        b = self.style["bass"]
        if sec == "E":
            root = self.key.pitch(0, 1) % 12
            p = b["lo"] + (root - b["lo"]) % 12
            self.add(self.t(bar, 0), self.bar_ms + self.tail_ms * 0.6, CH_BASS, p + tr, 110, "bass")
            return
        if sec == "I" and self.introbar_quiet:
            return
        pat = b["pat"]["C" if sec in ("C", "P", "O") else "V"]
        if sec == "B":
            pat = "R-------R-------" if self.rng.random() < 0.5 else "R-------------A-"
        pcs = self.key.chord(deg)
        root = b["lo"] + (pcs[0] - b["lo"]) % 12
        nxt = b["lo"] + (self.key.chord(next_deg)[0] - b["lo"]) % 12

        def pitch_for(c):
            if c == "R":
                return [root + tr]
            if c == "O":
                return [root + 12 + tr]
            if c == "F":
                return [root + (pcs[2] - pcs[0]) % 12 + tr]
            if c == "T":
                return [root + (pcs[1] - pcs[0]) % 12 + tr]
            if c == "A":
                cand = [p for p in self.key.scale_pitches(nxt - 3, nxt + 3) if p != nxt]
                return [nearest(cand, nxt - 1) + tr] if cand else [nxt - 1 + tr]
            return None

        self.pattern_notes(pat, bar, pitch_for, CH_BASS, "bass", 100, legato=0.9)

    def chords(self, bar, sec, deg, tr, bar_in):
        c = self.style["chords"]
        pcs = [(p + tr) % 12 for p in self.key.chord(deg, self.style.get("seventh", False))]
        if sec == "E":
            v = voice(pcs[:3], self.prev_voicing, c["lo"], c["hi"])
            for p in v:
                self.add(self.t(bar, 0), self.bar_ms + self.tail_ms * 0.6, CH_CHORDS, p, 105, "chord")
            return
        if c["kind"] == "power":
            r = c["lo"] + (pcs[0] - c["lo"]) % 12
            v = [r, r + 7, r + 12]
        else:
            v = voice(pcs, self.prev_voicing, c["lo"], c["hi"])
        self.prev_voicing = v
        pat = c["pat"]["C" if sec in ("C", "P", "O") else "V"]
        if sec == "I" and bar_in < 2 and not self.loop and c["kind"] in ("power", "block"):
            pat = "x---------------"
        if sec == "B":
            pat = "x-------x-------" if c["kind"] != "arp" else c["pat"]["V"]
        if c["kind"] == "skank":
            for step, ch in enumerate(pat):
                if ch == "x":
                    for p in v:
                        self.add(self.t(bar, step), self.step_ms * 1.2, CH_CHORDS, p, 92, "chord")
            return
        if c["kind"] == "arp":
            tones = sorted(v + [v[0] + 12])
            order = tones + tones[-2:0:-1]
            i = 0
            for step, ch in enumerate(pat):
                if ch == "a":
                    self.add(self.t(bar, step), self.step_ms * 1.6, CH_CHORDS, order[i % len(order)],
                             90 if step % 4 == 0 else 74, "chord")
                    i += 1
            return
        self.pattern_notes(pat, bar, lambda ch: v if ch == "x" else None, CH_CHORDS, "chord", 88)

    def pad(self, bar, sec, deg, tr):
        p = self.style.get("pad")
        if not p:
            return
        pcs = [(x + tr) % 12 for x in self.key.chord(deg, self.style.get("seventh", False))]
        v = voice(pcs, self.prev_pad, p["lo"], p["hi"])
        self.prev_pad = v
        if p.get("kind") == "strum":
            for step in (0, 8):
                for j, q in enumerate(v):
                    self.add(self.t(bar, step) + 12 * j, self.bar_ms / 2 * 0.9, CH_PAD, q, 70, "pad")
            return
        dur = self.bar_ms * (1.0 + (0.6 * self.tail_ms / self.bar_ms if sec == "E" else 0)) - 10
        for q in v:
            self.add(self.t(bar, 0), dur, CH_PAD, q, 64 if sec != "E" else 80, "pad")

    # --- melody ----------------------------------------------------------------------------
    def make_motif(self, density, bars=2):
        """A rhythm with melodic steps: [(start_step, length_steps, scale_step)] over `bars` bars."""
        cells = {"q": [(0, 4)], "e": [(0, 2), (2, 2)], "de": [(0, 3), (3, 1)], "s": [(0, 1), (1, 1), (2, 1), (3, 1)],
                 "se": [(0, 1), (1, 1), (2, 2)], "es": [(0, 2), (2, 1), (3, 1)], "syn": [(0, 1), (1, 2), (3, 1)],
                 "r": [], "h": "h"}
        if density >= 1.2:
            weights = {"e": 4, "s": 2, "se": 2, "es": 2, "syn": 2, "q": 1, "r": 1, "de": 1}
        elif density >= 0.9:
            weights = {"e": 4, "q": 3, "de": 2, "es": 1, "syn": 1, "r": 1, "h": 1}
        else:
            weights = {"q": 4, "h": 3, "e": 2, "de": 1, "r": 1}
        names = list(weights)
        w = [weights[n] for n in names]
        notes = []
        beat = 0
        total = 4 * bars
        while beat < total:
            if beat == total - 1:
                name = self.rng.choice(["r", "q"])
            else:
                name = self.rng.choices(names, w)[0]
            if name == "h":
                if beat + 2 > total - 1:
                    name = "q"
                else:
                    notes.append((beat * 4, 8))
                    beat += 2
                    continue
            for s, l in cells[name]:
                notes.append((beat * 4 + s, l))
            beat += 1
        out = []
        direction = self.rng.choice([-1, 1])
        for i, (s, l) in enumerate(notes):
            if self.rng.random() < 0.25:
                direction = -direction
            step = self.rng.choices([0, 1, 2, 3], [1, 5, 2, 1])[0] * direction
            out.append((s, l, step))
        return out

    def vary(self, motif):
        """The same rhythm with its second half re-pitched: the answer to a call."""
        out = list(motif)
        half = len(out) // 2
        for i in range(half, len(out)):
            s, l, _ = out[i]
            out[i] = (s, l, self.rng.choice([-2, -1, 1, 2]))
        return out

    def realise(self, motif, bar0, degs, lo, hi, ch, cls, vel, start_pitch, tr, cadence=False, staccato=0.9):
        """Plays a motif from bar0 over chords degs (one per bar); strong beats land on chord tones."""
        scale = self.key.scale_pitches(lo - 2, hi + 2)
        scale_tr = [p + tr for p in scale]
        p = nearest(scale_tr, start_pitch)
        for i, (s, l, step) in enumerate(motif):
            bar = bar0 + s // 16
            deg = degs[(s // 16) % len(degs)]
            chord = [(x + tr) % 12 for x in self.key.chord(deg, self.style.get("seventh", False))]
            idx = scale_tr.index(p) if p in scale_tr else scale_tr.index(nearest(scale_tr, p))
            idx = max(0, min(len(scale_tr) - 1, idx + step))
            q = scale_tr[idx]
            if q < lo + tr or q > hi + tr:
                idx = max(0, min(len(scale_tr) - 1, idx - 2 * step))
                q = scale_tr[idx]
            if s % 8 == 0 or l >= 4:
                tones = [x for x in scale_tr if x % 12 in chord and lo + tr <= x <= hi + tr]
                if tones:
                    q = nearest(tones, q)
            last = i == len(motif) - 1
            if cadence and last:
                tones = [x for x in scale_tr if (x - tr) % 12 == self.key.root and lo + tr <= x <= hi + tr]
                if tones:
                    q = nearest(tones, q)
            p = q
            accent = 1.0 if s % 4 == 0 else 0.86
            length = l * self.step_ms * (staccato if l < 4 else 0.97)
            if cadence and last:
                length = max(length, self.step_ms * 6)
            self.add(self.t(bar, s % 16), length, ch, q, vel * accent + self.rng.randint(-5, 5), cls)
        return p

    # --- whole song ------------------------------------------------------------------------
    def compose(self):
        st = self.style
        lead = st["lead"]
        counter = st.get("counter")
        self.prev_voicing = None
        self.prev_pad = None
        self.introbar_quiet = False
        motifs = {
            "V": self.make_motif(lead["verse"]),
            "C": self.make_motif(lead["chorus"]),
            "B": self.make_motif(0.6),
            "P": self.make_motif(lead["chorus"]),
        }
        motifs["V2"] = self.vary(motifs["V"])
        motifs["C2"] = self.vary(motifs["C"])
        plan = self.plan()
        self.sections = []
        bar = 0
        seen = {}
        lifted = False
        n_c = sum(1 for s, _ in plan if s == "C")
        c_index = 0
        centre = (lead["lo"] + lead["hi"]) // 2
        last_pitch = centre
        for si, (sec, length) in enumerate(plan):
            next_sec = plan[si + 1][0] if si + 1 < len(plan) else None
            seen[sec] = seen.get(sec, 0) + 1
            if sec == "C":
                c_index += 1
            tr = 0
            if st.get("lift") and sec in ("C", "O", "E") and n_c >= 4 and c_index >= n_c - 1 and c_index > 0:
                tr = 1 if self.key.mode == "major" else 0
                lifted = lifted or tr != 0
            if lifted:  # once lifted, the song stays in the new key
                tr = 1
            self.sections.append((sec, bar, length, tr))
            for b in range(length):
                deg = self.chord_at(sec, b)
                if b + 1 < length:
                    ndeg = self.chord_at(sec, b + 1)
                elif next_sec:
                    ndeg = self.chord_at(next_sec, 0)
                else:
                    ndeg = 0
                self.introbar_quiet = sec == "I" and b < length // 2 and not self.loop
                self.drums(bar + b, sec, b, length, next_sec, si == 0 and b < length // 2)
                self.bass(bar + b, sec, deg, ndeg, tr)
                self.chords(bar + b, sec, deg, tr, b)
                if sec in ("C", "B", "P", "E", "O") or sec == "I" or (sec == "V" and seen["V"] > 1):
                    self.pad(bar + b, sec, deg, tr)
                # Counter line: arpeggios in later verses and the bridge; timpani on downbeats in choruses.
                if counter and sec in ("V", "B") and (seen["V"] > 1 or sec == "B") and counter.get("kind") == "arp":
                    pcs = [(x + tr) % 12 for x in self.key.chord(deg)]
                    v = voice(pcs, None, counter["lo"], counter["lo"] + 14)
                    tones = v + [v[0] + 12]
                    for k, step in enumerate(range(0, 16, 2)):
                        self.add(self.t(bar + b, step), self.step_ms * 1.8, CH_COUNTER, tones[k % len(tones)], 62, "arp")
                if counter and counter.get("kind") == "timpani" and sec in ("C", "E", "P"):
                    r = counter["lo"] + (self.key.chord(deg)[0] - counter["lo"]) % 12
                    self.add(self.t(bar + b, 0), self.bar_ms / 2, CH_COUNTER, r + tr, 110, "timpani")
                    if b % 2 == 1:
                        self.add(self.t(bar + b, 12), self.bar_ms / 4, CH_COUNTER, r + tr, 92, "timpani")
            # Lead: two-bar motifs with answers and a cadence at the end of each eight bars.
            degs_of = lambda b0: [self.chord_at(sec, b0), self.chord_at(sec, b0 + 1)]
            if sec in ("V", "C", "P", "B") or (sec == "O") or (self.loop and sec == "I"):
                key = {"O": "C", "I": "V"}.get(sec, sec)
                lo, hi = lead["lo"], lead["hi"]
                if key == "V":
                    hi = min(hi, lead["lo"] + 17)
                if key == "C":
                    lo = max(lo, lead["lo"] + 4)
                for b0 in range(0, length - 1, 2):
                    if sec == "B" and b0 % 4 == 2:
                        continue
                    if sec == "O" and b0 >= 2:
                        break
                    m = motifs[key] if (b0 // 2) % 2 == 0 else motifs.get(key + "2", motifs[key])
                    cad = (b0 + 2 >= length) or (b0 % 8 == 6)
                    last_pitch = self.realise(m, bar + b0, degs_of(b0), lo, hi, CH_LEAD, "lead", 100, last_pitch, tr, cadence=cad)
                    # Final choruses: the counter instrument doubles the hook an octave below.
                    if counter and not counter.get("kind") and sec == "C" and c_index >= max(2, n_c - 1):
                        self.realise(m, bar + b0, degs_of(b0), lo - 12, hi - 12, CH_COUNTER, "lead2", 80, last_pitch - 12, tr, cadence=cad)
            if sec == "E":
                tones = [p for p in self.key.scale_pitches(lead["lo"], lead["hi"]) if p % 12 == self.key.root]
                self.add(self.t(bar, 0), self.bar_ms + self.tail_ms * 0.5, CH_LEAD, nearest(tones, last_pitch) + tr, 100, "lead")
            bar += length
        return self

    def channels(self):
        """The channels this song uses."""
        chs = [CH_BASS, CH_CHORDS, CH_LEAD, CH_DRUMS]
        if self.style.get("pad"):
            chs.append(CH_PAD)
        if self.style.get("counter"):
            chs.append(CH_COUNTER)
        return sorted(chs)

    def setup(self, track, volumes=None):
        """Programs, volumes (CC 7; 100 unless the mix pass chose others), pans and effect sends."""
        st = self.style
        volumes = volumes or {}
        parts = [(CH_BASS, st["bass"]["prog"], 64, 20), (CH_CHORDS, st["chords"]["prog"], 44, 45),
                 (CH_LEAD, st["lead"]["prog"], 72, 50)]
        if st.get("pad"):
            parts.append((CH_PAD, st["pad"]["prog"], 88, 70))
        if st.get("counter"):
            parts.append((CH_COUNTER, st["counter"]["prog"], 30 if st["counter"].get("kind") != "timpani" else 64, 50))
        for ch, prog, pan, rev in parts:
            track.program(0, ch, prog)
            track.control(0, ch, 7, volumes.get(ch, 100))
            track.control(0, ch, 10, pan)
            track.control(0, ch, 91, rev)
            track.control(0, ch, 93, 0)
        track.control(0, CH_DRUMS, 7, volumes.get(CH_DRUMS, 100))
        track.control(0, CH_DRUMS, 91, 30)
        track.control(0, CH_DRUMS, 93, 0)

    def to_midi(self, track, offset_ms=0, channel=None):
        for t, d, ch, p, v, _cls in self.notes:
            if channel is None or ch == channel:
                track.note(t + offset_ms, d, ch, p, v)

    def program_of(self, ch):
        st = self.style
        return {0: st["bass"]["prog"], 1: st["chords"]["prog"], 2: st["lead"]["prog"],
                3: (st.get("pad") or {}).get("prog"), 4: (st.get("counter") or {}).get("prog")}[ch]
