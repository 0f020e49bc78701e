"""The fifteen built-in songs and the menu tune: tempo, key, instruments, grooves, harmony.

Patterns are strings of sixteenth notes, one character per step (16 per 4/4 bar).
Drums: X accent, x normal, o soft, g ghost, . nothing.
Bass and chords: R root, F fifth, O octave, T third, A approach to the next bar's root,
x chord hit, a next arpeggio tone, - hold the previous note, . silence.
Chord degrees count from 0 (the tonic) in the song's mode; a pair is two chords in one bar.

A built-in song's beat lasts `beat_steps` frame steps of its table (52 or 104 ms), so that its
beats, and where the steps allow its eighths and sixteenths, sound on the moments its keys are
centred in the band; `bpm` is the nominal tempo the style was written for (the menu tune's
tempo). A swing of 1/3 moves the odd sixteenths by a third of a sixteenth (52 ms at 96.15 beats
a minute): onto the grid as well.
"""

# General MIDI drum notes used by the grooves.
KICK, SNARE, RIM, CLAP, HAT, PEDAL, OPEN, CRASH, RIDE, TAMB, COWBELL = 36, 38, 37, 39, 42, 44, 46, 49, 51, 54, 56
TOM_LO, TOM_MID, TOM_HI, CONGA_HI, CONGA_LO, SHAKER, CLAVES, SNARE2 = 45, 47, 50, 62, 64, 70, 75, 40

DRUMS = {
    "rock": {
        "V": {KICK: "x.....x.x.......", SNARE: "....x.......x...", HAT: "x.o.x.o.x.o.x.o."},
        "C": {KICK: "x.....x.x.x.....", SNARE: "....X.......X...", RIDE: "x.o.x.o.x.o.x.o.", HAT: "..........g....."},
    },
    "punk": {
        "V": {KICK: "x.x.x.x.x.x.x.x.", SNARE: "....x.......x...", HAT: "x.x.x.x.x.x.x.x."},
        "C": {KICK: "x.xxx.x.x.xxx.x.", SNARE: "....X.......X...", CRASH: "o.......o.......", RIDE: "..x...x...x...x."},
    },
    "hiphop": {
        "V": {KICK: "x.....x...x.....", SNARE: "....x.......x...", HAT: "x.o.x.o.x.o.x.oo", RIM: "..........g....."},
        "C": {KICK: "x.....x.x.x...x.", SNARE: "....X.......X..g", HAT: "x.x.x.x.x.x.x.xx", CLAP: "....x.......x..."},
    },
    "dnb": {
        "V": {KICK: "x.........x.....", SNARE: "....x.......x...", HAT: "x.x.x.x.x.x.x.x.", SHAKER: ".o.o.o.o.o.o.o.o"},
        "C": {KICK: "x.........x..x..", SNARE: "....X..g.g..X...", HAT: "x.x.x.x.x.x.x.x.", RIDE: "x...x...x...x...", OPEN: "..............o."},
    },
    "epic": {
        "V": {KICK: "x.......x.x.....", SNARE: "....x.......x...", HAT: "x.o.x.o.x.o.x.o.", TOM_LO: "..............o."},
        "C": {KICK: "x.x.....x.x.....", SNARE: "....X.......X...", RIDE: "x.o.x.o.x.o.x.o.", TOM_LO: "......o.......o.", TOM_MID: "..o.......o....."},
    },
    "ballad": {
        "V": {KICK: "x.......x.x.....", RIM: "....x.......x...", HAT: "x.o.x.o.x.o.x.o."},
        "C": {KICK: "x.......x.x.....", SNARE: "....X.......X...", HAT: "x.o.x.o.x.o.x.o.", OPEN: "..............o.", TAMB: "....o.......o..."},
    },
    "reggae": {
        "V": {KICK: "........x.......", RIM: "........x.......", HAT: "x.o.x.o.x.o.x.o."},
        "C": {KICK: "x.......x.......", SNARE: "........X.......", HAT: "x.o.x.o.x.o.x.o.", OPEN: "......o.......o.", RIM: "...g.......g...."},
    },
    "house": {
        "V": {KICK: "x...x...x...x...", CLAP: "....x.......x...", HAT: "..o...o...o...o.", SHAKER: "o.o.o.o.o.o.o.o."},
        "C": {KICK: "X...x...X...x...", CLAP: "....X.......X...", OPEN: "..x...x...x...x.", HAT: "o.o.o.o.o.o.o.o.", TAMB: "....o.......o..."},
    },
    "electro": {
        "V": {KICK: "x.....x...x.....", CLAP: "....x.......x...", HAT: "x.o.x.o.x.o.x.o."},
        "C": {KICK: "x.....x...x...x.", CLAP: "....X.......X...", HAT: "xoxoxoxoxoxoxoxo", OPEN: "......o.......o."},
    },
    "folk": {
        "V": {KICK: "x.......x.......", RIM: "....x.......x...", SHAKER: "x.o.x.o.x.o.x.o."},
        "C": {KICK: "x.....x.x.......", SNARE: "....x.......x...", CLAP: "....x.......x...", TAMB: "x.o.x.o.x.o.x.o."},
    },
    "chip": {
        "V": {KICK: "x..x......x.....", SNARE: "....x.......x...", HAT: "x.x.x.x.x.x.x.x."},
        "C": {KICK: "x..x..x...x..x..", SNARE: "....X.......X...", HAT: "xoxoxoxoxoxoxoxo", COWBELL: "..o...o...o...o."},
    },
    "latin": {
        "V": {KICK: "x...x...x...x...", CLAP: "....x.......x...", CONGA_HI: "..o..o....o..o..", CONGA_LO: "...o......o....o", SHAKER: "o.o.o.o.o.o.o.o."},
        "C": {KICK: "X...x...X...x...", CLAP: "....X.......X...", CONGA_HI: "..x..o....x..o..", CONGA_LO: "...x......x....x", OPEN: "..o...o...o...o.", CLAVES: "x..x...x..x.x..."},
    },
    "country": {
        "V": {KICK: "x.......x.......", SNARE: "....o.......o...", HAT: "oox.oox.oox.oox."},
        "C": {KICK: "x.....x.x.......", SNARE: "....x.......x...", HAT: "xox.xox.xox.xox.", TAMB: "....o.......o..."},
    },
    "funk": {
        "V": {KICK: "x.....x...x..x..", SNARE: "....x..g.g..x..g", HAT: "xoxoxoxoxoxoxoxo"},
        "C": {KICK: "x.x...x...x..x..", SNARE: "....X..g.g..X..g", HAT: "xoxoxoxoxoxoxoxo", OPEN: "..........o.....", COWBELL: "x...x...x...x..."},
    },
    "hard": {
        "V": {KICK: "X...x...X...x...", CLAP: "....x.......x...", HAT: "o.o.o.o.o.o.o.o."},
        "C": {KICK: "X...X...X...X..x", CLAP: "....X.......X...", OPEN: "..x...x...x...x.", HAT: "xoxoxoxoxoxoxoxo", SNARE2: "....o.......o..."},
    },
    "show": {
        # Closed hats, not the ride: the bank's ride cymbal does not render identically on each
        # pass, which the seamless menu loop needs.
        "V": {KICK: "x.......x.......", SNARE: "....o.......o...", HAT: "x..ox..ox..ox..o", PEDAL: "....x.......x..."},
        "C": {KICK: "x.......x.....o.", SNARE: "....x.......x...", HAT: "x..ox..ox..ox..o", PEDAL: "....x.......x...", CRASH: "o..............."},
    },
}

SONGS = [
    dict(title="Battleground", slug="Battleground", beat_steps=8, bpm=140, key=("D", "minor"), drums="rock", swing=0.0,
         prog={"V": [0, 0, 5, 6], "C": [5, 6, 0, 0], "B": [3, 4, 5, 4], "P": [3, 4]},
         bass=dict(prog=34, lo=33, pat={"V": "R.R.R.R.R.R.R.RA", "C": "R-R-R-R-R-R-O-RA"}),
         chords=dict(prog=30, kind="power", lo=45, hi=64, pat={"V": "x--.....x--.x-..", "C": "x-------x-----x-"}),
         lead=dict(prog=30, lo=62, hi=86, verse=1.0, chorus=0.6), pad=dict(prog=48, lo=57, hi=74),
         counter=dict(prog=61, lo=55, hi=79), style="epic hard rock"),
    dict(title="Fire Breather", slug="Fire_Breather", beat_steps=8, bpm=160, key=("E", "minor"), drums="punk", swing=0.0,
         prog={"V": [0, 2, 6, 3], "C": [0, 5, 2, 6], "B": [5, 5, 6, 6], "P": [3, 6]},
         bass=dict(prog=34, lo=28, pat={"V": "R.R.R.R.R.R.R.R.", "C": "RRR.RRR.RRR.O.R."}),
         chords=dict(prog=30, kind="power", lo=40, hi=62, pat={"V": "x.x.x.x.x.x.x.x.", "C": "x-x-x-x-x-x-x-x-"}),
         lead=dict(prog=29, lo=59, hi=83, verse=1.2, chorus=0.8), pad=None,
         counter=dict(prog=81, lo=64, hi=88), style="punk metal"),
    dict(title="Gut Check", slug="Gut_Check", beat_steps=12, bpm=96, key=("G", "dorian"), drums="hiphop", swing=1 / 3,
         prog={"V": [0, 0, 3, 3], "C": [5, 4, 0, 0], "B": [2, 3, 4, 4], "P": [3, 4]}, seventh=True,
         bass=dict(prog=36, lo=31, pat={"V": "R.....R...O.R.A.", "C": "R..R..R...O.RFA."}),
         chords=dict(prog=4, kind="block", lo=55, hi=74, pat={"V": "x--.......x-....", "C": "..x-..x-..x-..x."}),
         lead=dict(prog=61, lo=60, hi=82, verse=1.4, chorus=1.0), pad=dict(prog=89, lo=55, hi=72),
         counter=dict(prog=7, lo=60, hi=79), style="hip-hop funk"),
    dict(title="Run", slug="Run", beat_steps=8, bpm=170, key=("A", "minor"), drums="dnb", swing=0.0,
         prog={"V": [0, 0, 5, 4], "C": [5, 6, 0, 4], "B": [3, 3, 5, 5], "P": [5, 6]},
         bass=dict(prog=38, lo=33, pat={"V": "R-------..R-----", "C": "R-----R---R-O-R-"}),
         chords=dict(prog=90, kind="block", lo=57, hi=76, pat={"V": "x---------------", "C": "x-------x-------"}),
         lead=dict(prog=81, lo=64, hi=88, verse=0.8, chorus=0.8), pad=dict(prog=91, lo=52, hi=69),
         counter=dict(prog=8, lo=64, hi=88, kind="arp"), style="drum and bass"),
    dict(title="The Fiery Furnace", slug="The_Fiery_Furnace", beat_steps=8, bpm=150, key=("C", "harmonic"), drums="epic", swing=0.0,
         prog={"V": [0, 5, 3, 4], "C": [0, 3, 5, 4], "B": [5, 3, 1, 4], "P": [3, 4]},
         bass=dict(prog=43, lo=31, pat={"V": "R.R.R.R.R.R.R.R.", "C": "R-R-R-R-F-F-R-A-"}),
         chords=dict(prog=48, kind="block", lo=55, hi=76, pat={"V": "x.x.x.x.x.x.x.x.", "C": "x-------x-------"}),
         lead=dict(prog=56, lo=60, hi=84, verse=0.9, chorus=0.6), pad=dict(prog=61, lo=50, hi=67),
         counter=dict(prog=47, lo=36, hi=55, kind="timpani"), style="orchestral rock"),
    dict(title="Don't Hate Me", slug="Don_t_Hate_Me", beat_steps=6, bpm=100, key=("F", "major"), drums="ballad", swing=0.0, lift=True,
         prog={"V": [0, 4, 5, 3], "C": [3, 0, 4, 5], "B": [5, 3, 0, 4], "P": [1, 4]},
         bass=dict(prog=33, lo=29, pat={"V": "R-----R-F-------", "C": "R-----R-R-F---A-"}),
         chords=dict(prog=0, kind="block", lo=53, hi=74, pat={"V": "x-----x-x-----x-", "C": "x-x-x-x-x-x-x-x-"}),
         lead=dict(prog=73, lo=65, hi=88, verse=1.0, chorus=0.7), pad=dict(prog=49, lo=57, hi=76),
         counter=dict(prog=46, lo=60, hi=84, kind="arp"), style="piano pop ballad"),
    dict(title="Hang for Days", slug="Hang_for_Days", beat_steps=6, bpm=90, key=("Bb", "major"), drums="reggae", swing=0.12,
         prog={"V": [0, 3, 0, 4], "C": [3, 4, 0, 5], "B": [1, 4, 0, 0], "P": [3, 4]},
         bass=dict(prog=33, lo=29, pat={"V": "..R---.RF-..R-A.", "C": "R-..R-.RF-..O-A."}),
         chords=dict(prog=16, kind="skank", lo=60, hi=76, pat={"V": "....x.......x...", "C": "..x...x...x...x."}),
         lead=dict(prog=65, lo=58, hi=82, verse=0.9, chorus=0.8), pad=dict(prog=19, lo=53, hi=70),
         counter=dict(prog=25, lo=55, hi=76, kind="arp"), style="laid-back reggae"),
    dict(title="It's All Happening", slug="It_s_All_Happening", beat_steps=10, bpm=128, key=("E", "major"), drums="house", swing=0.0,
         prog={"V": [5, 3, 0, 4], "C": [0, 4, 5, 3], "B": [3, 4, 2, 5], "P": [3, 4]},
         bass=dict(prog=38, lo=28, pat={"V": "..R...R...R...R.", "C": "..R-..RO..R-..RO"}),
         chords=dict(prog=1, kind="block", lo=57, hi=76, pat={"V": "x..x..x...x..x..", "C": "x..x..x.x..x..x."}),
         lead=dict(prog=81, lo=64, hi=88, verse=1.0, chorus=0.9), pad=dict(prog=88, lo=55, hi=72),
         counter=dict(prog=98, lo=64, hi=88, kind="arp"), style="piano house"),
    dict(title="Outlet", slug="Outlet", beat_steps=12, bpm=135, key=("F#", "minor"), drums="electro", swing=0.0,
         prog={"V": [0, 5, 2, 6], "C": [3, 0, 6, 4], "B": [5, 6, 5, 4], "P": [3, 6]},
         bass=dict(prog=39, lo=30, pat={"V": "R.RR.RR.R.RR.RRA", "C": "ROROROROROROROFA"}),
         chords=dict(prog=62, kind="block", lo=57, hi=74, pat={"V": "x-....x-....x-..", "C": "x-..x-..x-..x-x-"}),
         lead=dict(prog=80, lo=64, hi=88, verse=1.1, chorus=0.9), pad=dict(prog=95, lo=52, hi=69),
         counter=dict(prog=84, lo=60, hi=84, kind="arp"), style="synthwave electro"),
    dict(title="Up Above", slug="Up_Above", beat_steps=5, bpm=110, key=("D", "major"), drums="folk", swing=0.0, lift=True,
         prog={"V": [0, 4, 5, 3], "C": [3, 0, 4, 4], "B": [5, 4, 3, 3], "P": [1, 4]},
         bass=dict(prog=32, lo=31, pat={"V": "R-----F-R-----F-", "C": "R---F---R---O-A-"}),
         chords=dict(prog=25, kind="strum", lo=50, hi=71, pat={"V": "x-..x-x-..x-x-x-", "C": "x-x-x-x-x-x-x-x-"}),
         lead=dict(prog=71, lo=62, hi=86, verse=1.0, chorus=0.7), pad=dict(prog=52, lo=57, hi=74),
         counter=dict(prog=22, lo=62, hi=86), style="uplifting folk pop"),
    dict(title="Rubix Cube", slug="Rubix_Cube", beat_steps=5, bpm=120, key=("B", "minor"), drums="chip", swing=0.0,
         prog={"V": [0, 3, 6, 2], "C": [5, 6, 0, 0], "B": [3, 4, 3, 4], "P": [5, 6]},
         bass=dict(prog=38, lo=35, pat={"V": "R.O.R.O.R.O.R.A.", "C": "ROR.ROR.ROR.RORA"}),
         chords=dict(prog=11, kind="arp", lo=62, hi=81, pat={"V": "a.a.a.a.a.a.a.a.", "C": "aaaaaaaaaaaaaaaa"}),
         lead=dict(prog=80, lo=66, hi=90, verse=1.3, chorus=1.0), pad=dict(prog=12, lo=57, hi=74),
         counter=dict(prog=13, lo=66, hi=90), style="chiptune puzzle funk"),
    dict(title="Electro Cabello", slug="Electro_Cabello", beat_steps=5, bpm=124, key=("A", "minor"), drums="latin", swing=0.0,
         prog={"V": [0, 6, 5, 4], "C": [3, 0, 4, 0], "B": [5, 6, 0, 0], "P": [5, 4]},
         bass=dict(prog=38, lo=33, pat={"V": "R..R..R.R..R..R.", "C": "R..R..O.R..R..FA"}),
         chords=dict(prog=24, kind="strum", lo=52, hi=71, pat={"V": "x..x..x...x.x...", "C": "x..x..x.x..x..x."}),
         lead=dict(prog=84, lo=62, hi=86, verse=1.1, chorus=0.9), pad=dict(prog=89, lo=55, hi=72),
         counter=dict(prog=21, lo=62, hi=84), style="latin electro"),
    dict(title="If I Had a Chicken", slug="If_I_Had_a_Chicken", beat_steps=5, bpm=115, key=("G", "major"), drums="country", swing=0.1,
         prog={"V": [0, 0, 3, 4], "C": [3, 0, 4, 0], "B": [5, 3, 1, 4], "P": [3, 4]},
         bass=dict(prog=32, lo=31, pat={"V": "R...F...R...F...", "C": "R...F...R...T.A."}),
         chords=dict(prog=105, kind="arp", lo=55, hi=79, pat={"V": "a.aaa.aaa.aaa.aa", "C": "aaaaaaaaaaaaaaaa"}),
         lead=dict(prog=110, lo=62, hi=86, verse=1.1, chorus=1.0), pad=dict(prog=25, lo=50, hi=71, kind="strum"),
         counter=dict(prog=22, lo=62, hi=86), style="comic bluegrass country"),
    dict(title="Do It Right", slug="Do_It_Right", beat_steps=6, bpm=105, key=("C", "mixolydian"), drums="funk", swing=0.08, seventh=True,
         prog={"V": [0, 0, 3, 3], "C": [3, 4, 0, 0], "B": [5, 1, 3, 4], "P": [3, 4]},
         bass=dict(prog=36, lo=28, pat={"V": "R..O..R.R.A.R.OA", "C": "R.RO.R.OR..OR.FA"}),
         chords=dict(prog=7, kind="block", lo=57, hi=74, pat={"V": "..x..x.x..x..x.x", "C": "x.x.x..xx.x.x..x"}),
         lead=dict(prog=65, lo=60, hi=84, verse=1.2, chorus=0.9), pad=dict(prog=61, lo=55, hi=72),
         counter=dict(prog=17, lo=55, hi=76), style="brassy funk soul"),
    dict(title="Cut and Dry Electronic Hard", slug="Cut_and_Dry_Electronic_Hard", beat_steps=4, bpm=145, key=("C#", "minor"), drums="hard",
         swing=0.0,
         prog={"V": [0, 0, 5, 5], "C": [0, 5, 3, 4], "B": [5, 6, 5, 6], "P": [3, 4]},
         bass=dict(prog=39, lo=25, pat={"V": "..RR..RR..RR..RR", "C": "..RO..RO..RO..RA"}),
         chords=dict(prog=81, kind="block", lo=57, hi=74, pat={"V": "x..x..x..x..x.x.", "C": "x..x..x..x..x.x."}),
         lead=dict(prog=87, lo=62, hi=86, verse=1.0, chorus=0.9), pad=dict(prog=94, lo=52, hi=69),
         counter=dict(prog=99, lo=64, hi=88, kind="arp"), style="hard electronic"),
]

MENU = dict(title="Opening Night", slug="Opening_Night", bpm=128, key=("F", "major"), drums="show", swing=0.22,
            seventh=True,
            prog={"V": [0, 5, 1, 4], "C": [3, 2, 1, 4], "B": [2, 5, 1, 4], "P": [1, 4]},
            bass=dict(prog=32, lo=29, pat={"V": "R---F---O---A---", "C": "R---T---F---A---"}),
            chords=dict(prog=0, kind="block", lo=57, hi=74, pat={"V": "....x-......x-..", "C": "....x-..x.....x-"}),
            lead=dict(prog=56, lo=62, hi=84, verse=1.0, chorus=0.8), pad=dict(prog=48, lo=55, hi=74),
            counter=dict(prog=66, lo=58, hi=80), style="swing show tune")
