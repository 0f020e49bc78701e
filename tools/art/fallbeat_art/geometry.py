"""Play-field numbers the art is drawn to (design space 1280 x 720, origin lower left, y up).

The lane geometry and the fall are the play field's; the judgement band and the key frame
height are fixed in docs/timing.md. Changing any of these changes when a key is on the beat.
"""

DESIGN_W = 1280
DESIGN_H = 720

LANE_START = [(571.58, 775.82), (610.92, 775.82), (660.52, 775.82), (704.64, 775.82)]
LANE_END = [(129.31, -36.36), (475.72, -36.36), (804.42, -36.36), (1146.88, -36.36)]
# Keys grow from scale 0 at the lane start to this scale at the lane end, linearly in time.
END_SCALE = 1.2

# Judgement band: the bounding box of "key_1_black"; every hit-line key has the same box.
BAND_BOTTOM = 80.0
BAND_TOP = 140.0
BAND_CENTER = (BAND_BOTTOM + BAND_TOP) / 2
KEY_W = 180
KEY_H = 60  # height of "key_1.png" .. "key_4.png"; sizes the nice and great windows

# Lane buttons on the keyboard strip at the bottom of the lane touch boxes (y 0..200).
STRIP_H = 76
STRIP_OVERHANG = 20  # the strip is wider than the screen so that its shake shows no edge
PAD_W = 200
PAD_H = 56


def lane_fraction(lane, y):
    """Fraction of the fall (0 at the lane start, 1 at the lane end) where a key is at y."""
    (_, y0), (_, y1) = LANE_START[lane], LANE_END[lane]
    return (y0 - y) / (y0 - y1)


def lane_x(lane, y):
    """x of the centre line of `lane` (0..3) at height y."""
    (x0, _), (x1, _) = LANE_START[lane], LANE_END[lane]
    return x0 + (x1 - x0) * lane_fraction(lane, y)


def key_scale_at(lane, y):
    return END_SCALE * lane_fraction(lane, y)
