"""Every sprite frame of the game, drawn procedurally, and the sheet each one is packed into.

`SHEETS` is the manifest: sheet name -> (folder under res/, {frame name: draw function}).
Frames the game code creates by name are listed in `GAME_FRAMES` so the tests can check them.
"""

import math
import random

from PIL import ImageDraw, ImageFilter

from . import draw as d
from .geometry import KEY_H, KEY_W, PAD_H, PAD_W, STRIP_H, STRIP_OVERHANG, DESIGN_W

# Frames that the game's code names (it creates sprites by these names or swaps to them).
GAME_FRAMES = (
    ["key_%d.png" % n for n in range(1, 5)]
    + ["key_right_%d.png" % n for n in range(1, 5)]
    + ["key_gray_%d.png" % n for n in range(1, 5)]
    + ["lenth.png", "heard.png", "nice.png", "great.png", "miss.png"]
    + ["d.png", "c.png", "b.png", "a.png", "s.png", "s_bg.png", "paysucess.png", "s_nogold.png"]
    + ["q_panel.png", "q_title.png", "q_quit.png", "q_quit_p.png", "q_cancel.png", "q_cancel_p.png"]
    + ["k_panel.png", "k_title.png", "k_prev.png", "k_prev_p.png", "k_next.png", "k_next_p.png",
       "k_back.png", "k_back_p.png"]
    + ["set_title.png", "set_row.png", "set_row_p.png", "set_minus.png", "set_minus_p.png",
       "set_plus.png", "set_plus_p.png",
       "set_back.png", "set_back_p.png"]
)


# ---------------------------------------------------------------- play field

def key(lane):
    color = d.LANE_COLORS[lane]
    w, h = KEY_W, KEY_H
    margin = 7
    box = (margin, margin + 4, w - 1 - margin, h - 1 - margin - 4)
    shape = d.rrect_mask(w, h, box, 16)
    img = d.canvas(w, h)
    img.alpha_composite(d.glow(shape, color, 5, 1.4))
    light = tuple(min(255, c + 150) for c in color)
    img.alpha_composite(d.fill(shape, d.vgradient(w, h, light, color)))
    core = d.rrect_mask(w, h, (margin + 14, h / 2 - 4, w - 1 - margin - 14, h / 2 + 3), 4)
    img.alpha_composite(d.solid(core.filter(ImageFilter.GaussianBlur(1.5)), d.WHITE, 240))
    img.alpha_composite(d.solid(d.outline_mask(shape, 2), d.WHITE, 230))
    return img


def hit_key(lane):
    """The hit-line key: a hollow key outline marking where a key is judged."""
    color = d.LANE_COLORS[lane]
    w, h = KEY_W, KEY_H
    margin = 5
    shape = d.rrect_mask(w, h, (margin, margin, w - 1 - margin, h - 1 - margin), 18)
    img = d.canvas(w, h)
    img.alpha_composite(d.glow(shape, color, 4, 0.7))
    img.alpha_composite(d.fill(shape, d.vgradient(w, h, (10, 8, 24, 150), (30, 20, 60, 190))))
    img.alpha_composite(d.solid(d.outline_mask(shape, 3), color, 255))
    mid = d.mask(w, h)
    ImageDraw.Draw(mid).line([(margin + 16, h / 2), (w - margin - 16, h / 2)], fill=255, width=2)
    img.alpha_composite(d.solid(mid, color, 120))
    return img


def lane_pad(lane, lit):
    color = d.LANE_COLORS[lane]
    w, h = PAD_W, PAD_H
    margin = 6
    shape = d.rrect_mask(w, h, (margin, margin, w - 1 - margin, h - 1 - margin), 14)
    img = d.canvas(w, h)
    if lit:
        img.alpha_composite(d.glow(shape, color, 5, 1.6))
        img.alpha_composite(d.fill(shape, d.vgradient(w, h, tuple(min(255, c + 90) for c in color),
                                                      tuple(int(c * 0.6) for c in color))))
        img.alpha_composite(d.solid(d.outline_mask(shape, 3), d.WHITE))
    else:
        img.alpha_composite(d.fill(shape, d.vgradient(w, h, (44, 40, 70), (20, 18, 36))))
        img.alpha_composite(d.solid(d.outline_mask(shape, 2), tuple(int(c * 0.7) for c in color)))
    grip = d.mask(w, h)
    g = ImageDraw.Draw(grip)
    for i in range(3):
        x = w / 2 - 24 + i * 24
        g.rounded_rectangle((x - 7, h / 2 - 3, x + 7, h / 2 + 3), radius=3, fill=255)
    img.alpha_composite(d.solid(grip, d.WHITE if lit else color, 230 if lit else 140))
    return img


def hold_body():
    """The body of a hold key, nine-sliced to 20 x holdLength (caps of 10 at both ends)."""
    w, h = 20, 64
    img = d.canvas(w, h)
    outer = d.rrect_mask(w, h, (0, 0, w - 1, h - 1), 9)
    img.alpha_composite(d.solid(outer, d.VIOLET, 235))
    inner = d.rrect_mask(w, h, (4, 1, w - 5, h - 2), 6)
    img.alpha_composite(d.solid(inner.filter(ImageFilter.GaussianBlur(1.5)), (235, 225, 255), 255))
    return img


def hold_cap():
    w = h = 40
    img = d.canvas(w, h)
    shape = d.ellipse_mask(w, h, (8, 8, 31, 31))
    img.alpha_composite(d.glow(shape, d.VIOLET, 4, 1.5))
    img.alpha_composite(d.fill(shape, d.vgradient(w, h, (255, 255, 255), (190, 160, 255))))
    return img


def keyboard_strip():
    w, h = DESIGN_W + 2 * STRIP_OVERHANG, STRIP_H
    img = d.vgradient(w, h, (28, 20, 56, 235), (6, 4, 16, 250))
    line = d.mask(w, h)
    ImageDraw.Draw(line).line([(0, 1), (w, 1)], fill=255, width=3)
    img.alpha_composite(d.glow(line, d.VIOLET, 3, 1.5))
    img.alpha_composite(d.solid(line, (210, 190, 255)))
    return img


def hud_panel(w, h, accent, caption=None, caption_pos=None, size=18):
    img = d.panel(w, h, accent, radius=16)
    if caption:
        img.alpha_composite(d.neon_text(w, h, caption, size, accent, d.WHITE, accent, 3, 0,
                                        center=caption_pos))
    return img


def heart_icon(w, h, color, scale):
    m = d.polygon_mask(w, h, d.heart_points(w / 2, h / 2 + 1, scale))
    img = d.canvas(w, h)
    img.alpha_composite(d.glow(m, color, 3, 1.2))
    img.alpha_composite(d.fill(m, d.vgradient(w, h, tuple(min(255, c + 110) for c in color), color)))
    return img


def hp_panel():
    w, h = 440, 96
    img = hud_panel(w, h, d.PINK)
    img.alpha_composite(heart_icon(56, 52, d.PINK, 1.45), (16, 22))
    img.alpha_composite(d.neon_text(60, 30, "LV", 18, d.GOLD, d.WHITE, d.GOLD, 2, 0), (66, 15))
    img.alpha_composite(d.neon_text(120, 26, "LIFE", 16, d.PINK, d.WHITE, d.PINK, 2, 0), (240, 10))
    return img


def bar_back(w, h, accent):
    img = d.canvas(w, h)
    shape = d.rrect_mask(w, h, (0, 0, w - 1, h - 1), h // 2)
    img.alpha_composite(d.solid(shape, (6, 4, 14), 230))
    img.alpha_composite(d.solid(d.outline_mask(shape, 2), accent, 200))
    return img


def bar_fill(w, h, left, right):
    img = d.canvas(w, h)
    shape = d.rrect_mask(w, h, (0, 0, w - 1, h - 1), h // 2)
    import numpy as np
    from PIL import Image
    t = np.linspace(0, 1, w, dtype=np.float32)[None, :, None]
    a = np.array(left + (255,), np.float32)[None, None, :]
    b = np.array(right + (255,), np.float32)[None, None, :]
    grad = Image.fromarray(np.broadcast_to(a + (b - a) * t, (h, w, 4)).astype(np.uint8), "RGBA")
    img.alpha_composite(d.fill(shape, grad))
    sheen = d.rrect_mask(w, h, (2, 1, w - 3, h * 0.45), h // 4)
    img.alpha_composite(d.solid(sheen, d.WHITE, 90))
    return img


def energy_panel():
    w, h = 440, 64
    img = hud_panel(w, h, d.VIOLET)
    bolt = d.polygon_mask(w, h, [(34, 10), (20, 34), (32, 34), (24, 54), (46, 26), (34, 26), (42, 10)])
    img.alpha_composite(d.glow(bolt, d.ORANGE, 3, 1.3))
    img.alpha_composite(d.solid(bolt, (255, 230, 150)))
    img.alpha_composite(d.neon_text(110, 30, "POWER", 16, d.VIOLET, d.WHITE, d.VIOLET, 2, 0), (50, 17))
    return img


def score_panel():
    w, h = 440, 110
    img = hud_panel(w, h, d.CYAN)
    img.alpha_composite(d.neon_text(160, 30, "SCORE", 18, d.CYAN, d.WHITE, d.CYAN, 2, 0), (100, 10))
    return img


def pause_icon(draw, w, h):
    draw.rounded_rectangle((w * 0.36, h * 0.3, w * 0.45, h * 0.7), radius=2, fill=255)
    draw.rounded_rectangle((w * 0.55, h * 0.3, w * 0.64, h * 0.7), radius=2, fill=255)


def storm_marker(color):
    """A double chevron pointing at the lanes; blue outside a storm, orange during one."""
    w, h = 70, 90
    m = d.mask(w, h)
    g = ImageDraw.Draw(m)
    for x0 in (10, 32):
        g.polygon([(x0, 14), (x0 + 16, 14), (x0 + 32, 45), (x0 + 16, 76), (x0, 76), (x0 + 16, 45)],
                  fill=255)
    img = d.canvas(w, h)
    img.alpha_composite(d.glow(m, color, 5, 1.6))
    img.alpha_composite(d.fill(m, d.vgradient(w, h, tuple(min(255, c + 120) for c in color), color)))
    return img


def mirrored(img):
    from PIL import Image
    return img.transpose(Image.FLIP_LEFT_RIGHT)


# ---------------------------------------------------------------- judgement pictures

def judgement_word(text, color, w=360, h=100, size=62):
    img = d.canvas(w, h)
    img.alpha_composite(d.neon_text(w, h, text, size, color, d.WHITE,
                                    tuple(min(255, c + 40) for c in color), 8, 3))
    return img


def perfect_ring():
    w = h = 240
    img = d.canvas(w, h)
    ring = d.ring_mask(w, h, (20, 20, w - 21, h - 21), 10)
    img.alpha_composite(d.glow(ring, d.GOLD, 8, 1.5))
    img.alpha_composite(d.solid(ring, (255, 240, 190)))
    return img


def perfect_rays():
    w = h = 360
    img = d.canvas(w, h)
    m = d.polygon_mask(w, h, d.star_points(w / 2, h / 2, 176, 26, 12))
    img.alpha_composite(d.solid(m.filter(ImageFilter.GaussianBlur(6)), d.GOLD, 150))
    img.alpha_composite(d.radial(w, h, (255, 250, 220), 200, 2.5, rx=110, ry=110))
    return img


def spark(color, size=48):
    img = d.canvas(size, size)
    m = d.polygon_mask(size, size, d.star_points(size / 2, size / 2, size * 0.48, size * 0.1, 4))
    img.alpha_composite(d.glow(m, color, 3, 1.4))
    img.alpha_composite(d.solid(m, d.WHITE))
    return img


def click_ring():
    w = h = 140
    img = d.canvas(w, h)
    ring = d.ring_mask(w, h, (14, 14, w - 15, h - 15), 6)
    img.alpha_composite(d.glow(ring, d.VIOLET, 6, 1.4))
    img.alpha_composite(d.solid(ring, (225, 210, 255)))
    return img


def click_dot():
    w = h = 60
    img = d.radial(w, h, (210, 190, 255), 255, 1.6)
    return img


def green_glow():
    w, h = 260, 130
    img = d.radial(w, h, d.LIME, 255, 1.2)
    img.alpha_composite(d.radial(w, h, (235, 255, 235), 255, 2.2, rx=80, ry=40))
    return img


def green_flare():
    w, h = 340, 40
    img = d.radial(w, h, (200, 255, 200), 255, 1.3, rx=170, ry=10)
    return img


def electric_bolts(seed):
    w, h = 260, 160
    rng = random.Random(seed)
    m = d.mask(w, h)
    g = ImageDraw.Draw(m)
    for _ in range(5):
        a = rng.uniform(0, 2 * math.pi)
        r = rng.uniform(80, 120)
        x1 = w / 2 + r * math.cos(a)
        y1 = h / 2 + r * 0.55 * math.sin(a)
        pts = d.lightning(rng, w / 2, h / 2, x1, y1, 7, 12)
        g.line(pts, fill=255, width=3, joint="curve")
        mid = pts[len(pts) // 2]
        g.line(d.lightning(rng, mid[0], mid[1], mid[0] + rng.uniform(-40, 40),
                           mid[1] + rng.uniform(-30, 30), 4, 6), fill=255, width=2)
    img = d.canvas(w, h)
    img.alpha_composite(d.glow(m, (90, 170, 255), 5, 2.0))
    img.alpha_composite(d.solid(m, (235, 245, 255)))
    return img


def electric_glow():
    w, h = 240, 140
    img = d.radial(w, h, (80, 160, 255), 220, 1.5)
    img.alpha_composite(d.radial(w, h, d.WHITE, 200, 3.0, rx=60, ry=30))
    return img


# ---------------------------------------------------------------- character maps and letters

def grade_letter(ch):
    color = {"s": d.GOLD, "a": d.PINK, "b": d.CYAN, "c": d.LIME, "d": (170, 160, 200)}[ch]
    w, h = 120, 130
    img = d.canvas(w, h)
    img.alpha_composite(d.neon_text(w, h, ch.upper(), 112, color, d.WHITE, color, 8, 2))
    return img


# ---------------------------------------------------------------- menus

def arrow_icon(direction):
    def draw_it(g, w, h):
        cx, cy = w / 2, h / 2
        s = w * 0.2
        if direction == "up":
            pts = [(cx, cy - s), (cx + s, cy + s * 0.6), (cx - s, cy + s * 0.6)]
        elif direction == "down":
            pts = [(cx, cy + s), (cx + s, cy - s * 0.6), (cx - s, cy - s * 0.6)]
        elif direction == "left":
            pts = [(cx - s, cy), (cx + s * 0.6, cy - s), (cx + s * 0.6, cy + s)]
        elif direction == "right":
            pts = [(cx + s, cy), (cx - s * 0.6, cy - s), (cx - s * 0.6, cy + s)]
        else:  # plus / minus / close handled elsewhere
            pts = []
        g.polygon(pts, fill=255)
    return draw_it


def plus_icon(g, w, h):
    g.rectangle((w * 0.3, h * 0.45, w * 0.7, h * 0.55), fill=255)
    g.rectangle((w * 0.45, h * 0.3, w * 0.55, h * 0.7), fill=255)


def minus_icon(g, w, h):
    g.rectangle((w * 0.3, h * 0.45, w * 0.7, h * 0.55), fill=255)


def close_icon(g, w, h):
    g.line([(w * 0.33, h * 0.33), (w * 0.67, h * 0.67)], fill=255, width=max(3, w // 12))
    g.line([(w * 0.67, h * 0.33), (w * 0.33, h * 0.67)], fill=255, width=max(3, w // 12))


def highlight(w, h, accent, margin=6):
    """A bright rim shown over a button while it is pressed."""
    radius = (h - 2 * margin) // 2
    shape = d.rrect_mask(w, h, (margin, margin, w - 1 - margin, h - 1 - margin), radius)
    img = d.canvas(w, h)
    img.alpha_composite(d.glow(shape, accent, margin * 0.9, 1.8))
    img.alpha_composite(d.solid(shape, d.WHITE, 60))
    img.alpha_composite(d.solid(d.outline_mask(shape, 3), d.WHITE))
    return img


def level_panel():
    w, h = 540, 96
    img = hud_panel(w, h, d.PINK)
    img.alpha_composite(d.neon_text(70, 30, "LV", 20, d.GOLD, d.WHITE, d.GOLD, 2, 0), (14, 33))
    return img


def life_slot():
    return heart_icon(48, 44, (70, 60, 100), 1.25)


def life_heart():
    return heart_icon(48, 44, d.PINK, 1.25)


def refill_panel():
    w, h = 380, 96
    img = hud_panel(w, h, d.GOLD)
    m = d.mask(w, h)
    g = ImageDraw.Draw(m)
    g.ellipse((20, 28, 60, 68), outline=255, width=4)
    g.line([(40, 48), (40, 36)], fill=255, width=3)
    g.line([(40, 48), (50, 52)], fill=255, width=3)
    img.alpha_composite(d.glow(m, d.GOLD, 3, 1.2))
    img.alpha_composite(d.solid(m, (255, 240, 200)))
    img.alpha_composite(d.neon_text(40, 40, ":", 30, d.GOLD, d.WHITE, d.GOLD, 2, 0), (140, 22))
    img.alpha_composite(d.neon_text(160, 22, "NEXT LIFE", 14, d.GOLD, d.WHITE, d.GOLD, 2, 0),
                        (80, 68))
    return img


def triangle_mark():
    w, h = 24, 20
    m = d.polygon_mask(w, h, [(w / 2, 3), (w - 3, h - 3), (3, h - 3)])
    img = d.canvas(w, h)
    img.alpha_composite(d.glow(m, d.GOLD, 2, 1.2))
    img.alpha_composite(d.solid(m, (255, 230, 140)))
    return img


def gem_icon(size=44):
    m = d.polygon_mask(size, size, d.diamond_points(size / 2, size / 2, size * 0.8, size * 0.8))
    img = d.canvas(size, size)
    img.alpha_composite(d.glow(m, d.CYAN, 3, 1.3))
    img.alpha_composite(d.fill(m, d.vgradient(size, size, (220, 255, 255), (40, 160, 255))))
    facet = d.mask(size, size)
    ImageDraw.Draw(facet).line([(size * 0.1, size * 0.37), (size * 0.9, size * 0.37)], fill=255, width=2)
    img.alpha_composite(d.solid(facet, d.WHITE, 200))
    return img


def gold_panel():
    w, h = 280, 96
    img = hud_panel(w, h, d.CYAN)
    img.alpha_composite(gem_icon(52), (20, 22))
    return img


def list_frame():
    return d.panel(740, 470, d.VIOLET, radius=24, alpha=200)


def side_frame():
    return d.panel(110, 300, d.VIOLET, radius=22, alpha=200)


def heading(text, color, w=760, h=90, size=52):
    return d.neon_text(w, h, text, size, color, d.WHITE, color, 7, 2)


def title_logo():
    w, h = 960, 260
    img = d.canvas(w, h)
    img.alpha_composite(d.neon_text(w, 190, "FALLBEAT", 150, d.PINK, d.WHITE, (255, 120, 200), 12, 4))
    img.alpha_composite(d.neon_text(w, 60, "FEEL THE FALL OF EVERY BEAT", 28, d.CYAN, d.WHITE, d.CYAN,
                                    4, 1), (0, 190))
    return img


def curtain_half(upper):
    """One half of the transition curtain: a panel with a glowing seam line at its meeting edge.
    The emblem is a sprite of its own riding on the lower half, so it stays whole while the
    halves move."""
    w, h = DESIGN_W, 360
    img = d.vgradient(w, h, (30, 22, 62) if upper else (8, 6, 20), (8, 6, 20) if upper else (30, 22, 62))
    seam_y = h - 2 if upper else 1
    line = d.mask(w, h)
    ImageDraw.Draw(line).line([(0, seam_y), (w, seam_y)], fill=255, width=4)
    img.alpha_composite(d.glow(line, d.PINK, 6, 2.0))
    img.alpha_composite(d.solid(line, (255, 200, 240)))
    # Fine stripes give the panels some texture.
    stripes = d.mask(w, h)
    g = ImageDraw.Draw(stripes)
    for y in range(12, h, 24):
        g.line([(0, y), (w, y)], fill=255, width=1)
    img.alpha_composite(d.solid(stripes, d.WHITE, 10))
    return img


def curtain_logo():
    """The emblem at the curtain's seam: a glowing disc with the game's name across it."""
    w = h = 320
    img = d.canvas(w, h)
    disc = d.ellipse_mask(w, h, (w / 2 - 120, h / 2 - 120, w / 2 + 120, h / 2 + 120))
    img.alpha_composite(d.glow(disc, d.CYAN, 10, 1.2))
    img.alpha_composite(d.fill(disc, d.vgradient(w, h, (40, 30, 80), (20, 14, 44))))
    img.alpha_composite(d.solid(d.outline_mask(disc, 5), d.CYAN))
    word = d.text_mask(w, h, "FALLBEAT", 56, center=(w / 2, h / 2))
    img.alpha_composite(d.glow(word, d.PINK, 5, 1.5))
    img.alpha_composite(d.solid(word, d.WHITE))
    return img


def banner(text, color):
    w, h = 1000, 220
    img = d.canvas(w, h)
    band = d.polygon_mask(w, h, [(80, 45), (w - 30, 45), (w - 80, h - 46), (30, h - 46)])
    img.alpha_composite(d.glow(band, color, 9, 1.0))
    img.alpha_composite(d.fill(band, d.vgradient(w, h, (30, 20, 60, 235), (10, 6, 24, 235))))
    img.alpha_composite(d.solid(d.outline_mask(band, 3), color))
    img.alpha_composite(d.neon_text(w, h, text, 72, color, d.WHITE, color, 9, 3))
    return img


def win_sparkles():
    w, h = 1000, 220
    img = d.canvas(w, h)
    rng = random.Random(5)
    for _ in range(16):
        s = rng.randint(26, 52)
        x = rng.choice([rng.randint(40, 150), rng.randint(850 - s, 960 - s)])
        y = rng.randint(20, h - s - 20)
        img.alpha_composite(spark(d.GOLD, s), (x, y))
    return img


def tip_back():
    return d.panel(480, 120, d.LIME, radius=26)


def results_panel():
    return d.panel(1060, 490, d.VIOLET, radius=28, alpha=205)


def caption(text, color, w=240, h=40, size=24):
    return d.neon_text(w, h, text, size, color, d.WHITE, color, 3, 1)


def shop_panel():
    w, h = 620, 440
    img = d.panel(w, h, d.GOLD, radius=28, alpha=245)
    img.alpha_composite(heading("BUY LIVES", d.GOLD, 420, 70, 40), (100, 20))
    img.alpha_composite(heart_icon(64, 58, d.PINK, 1.7), (60, 26))
    img.alpha_composite(caption("PRICE PER LIFE", d.CYAN, 300, 36, 22), (60, 122))
    img.alpha_composite(gem_icon(40), (470, 120))
    img.alpha_composite(caption("QUANTITY", d.PINK, 260, 36, 22), (180, 182))
    return img


def frame_table():
    """Sheet name -> (folder under res/, {frame name: zero-argument draw function})."""
    lanes = range(4)
    sheets = {
        "gameLayer.plist": ("gameLayer", {}),
        "GameMainLayer.plist": ("gameMain", {}),
        "gameEnd.plist": ("gameEnd", {}),
        "changeLayer.plist": ("changeLayer", {}),
        "pauseLayer.plist": ("pauseLayer", {}),
        "scoreLayer.plist": ("scoreLayer", {}),
        "shopLayer.plist": ("shop", {}),
        "startLayer.plist": ("startLayer", {}),
        "right0.plist": ("effect", {}),
        "right1.plist": ("effect", {}),
        "click0.plist": ("effect", {}),
        "electricize0.plist": ("effect", {}),
        "music0.plist": ("gameLayer", {}),
        "perfect0.plist": ("effect", {}),
        "shansuo.plist": ("effect", {}),
        "score0.plist": ("scoreLayer", {}),
    }

    def put(sheet, name, fn):
        sheets[sheet][1][name] = fn

    g = "gameLayer.plist"
    for n in lanes:
        put(g, "key_%d.png" % (n + 1), lambda n=n: key(n))
        put(g, "key_black_%d.png" % (n + 1), lambda n=n: hit_key(n))
        put(g, "key_gray_%d.png" % (n + 1), lambda n=n: lane_pad(n, False))
        put(g, "key_right_%d.png" % (n + 1), lambda n=n: lane_pad(n, True))
    put(g, "lenth.png", hold_body)
    put(g, "heard.png", hold_cap)
    put(g, "keyborad_bg.png", keyboard_strip)
    put(g, "hp_bg.png", hp_panel)
    put(g, "lifeprobg.png", lambda: bar_back(268, 26, d.PINK))
    put(g, "lifeprogress.png", lambda: bar_fill(260, 18, (255, 40, 110), (255, 150, 200)))
    put(g, "energy_bg.png", energy_panel)
    put(g, "energyprobg.png", lambda: bar_back(268, 26, d.VIOLET))
    put(g, "energy_process.png", lambda: bar_fill(260, 18, (120, 70, 255), (255, 150, 50)))
    put(g, "scorebg.png", score_panel)
    put(g, "pausebt.png", lambda: d.icon_button(76, 76, pause_icon, d.CYAN))
    put(g, "pausebt_p.png", lambda: d.icon_button(76, 76, pause_icon, d.CYAN, True))

    m = "music0.plist"
    put(m, "musicpressbg.png", lambda: bar_back(330, 18, d.VIOLET))
    put(m, "musicprogress.png", lambda: bar_fill(322, 10, (80, 200, 255), (230, 120, 255)))

    s = "shansuo.plist"
    put(s, "blueright.png", lambda: storm_marker((60, 140, 255)))
    put(s, "oraright.png", lambda: storm_marker(d.ORANGE))
    put(s, "blueleft.png", lambda: mirrored(storm_marker((60, 140, 255))))
    put(s, "oraleft.png", lambda: mirrored(storm_marker(d.ORANGE)))

    r1 = "right1.plist"
    put(r1, "nice.png", lambda: judgement_word("NICE", d.CYAN))
    put(r1, "great.png", lambda: judgement_word("GREAT", d.LIME))
    put(r1, "miss.png", lambda: judgement_word("MISS", (150, 140, 180)))

    r0 = "right0.plist"
    put(r0, "green_glow.png", green_glow)
    put(r0, "green_flare.png", green_flare)
    put(r0, "green_spark.png", lambda: spark(d.LIME, 40))

    p = "perfect0.plist"
    put(p, "perfect_word.png", lambda: judgement_word("PERFECT", d.GOLD, 420, 110, 68))
    put(p, "perfect_ring.png", perfect_ring)
    put(p, "perfect_rays.png", perfect_rays)
    put(p, "perfect_spark.png", lambda: spark(d.GOLD, 48))

    c = "click0.plist"
    put(c, "click_ring.png", click_ring)
    put(c, "click_dot.png", click_dot)

    e = "electricize0.plist"
    for i in range(3):
        put(e, "electricize_%d.png" % (i + 1), lambda i=i: electric_bolts(11 + i * 7))
    put(e, "electricize_glow.png", electric_glow)

    sc = "score0.plist"
    for ch in "dcbas":
        put(sc, "%s.png" % ch, lambda ch=ch: grade_letter(ch))

    gm = "GameMainLayer.plist"
    put(gm, "m_leveline_bg.png", level_panel)
    put(gm, "m_lifeblack.png", life_slot)
    put(gm, "m_lifegray.png", life_heart)
    put(gm, "m_buylife.png", lambda: d.icon_button(64, 64, plus_icon, d.PINK))
    put(gm, "m_buylife_p.png", lambda: d.icon_button(64, 64, plus_icon, d.PINK, True))
    put(gm, "m_lifeline_bg.png", refill_panel)
    put(gm, "m_triangle.png", triangle_mark)
    put(gm, "m_buybg_diamond.png", gold_panel)
    put(gm, "m_back.png", lambda: d.button(170, 70, "BACK", d.CYAN))
    put(gm, "m_backon.png", lambda: highlight(170, 70, d.CYAN))
    put(gm, "m_exit.png", lambda: d.button(170, 70, "EXIT", d.PINK))
    put(gm, "m_exiton.png", lambda: highlight(170, 70, d.PINK))
    put(gm, "m_list.png", lambda: d.button(170, 70, "RANKS", d.GOLD))
    put(gm, "m_liston.png", lambda: highlight(170, 70, d.GOLD))
    put(gm, "m_row.png", lambda: d.button(680, 78, "", d.VIOLET, radius=20))
    put(gm, "m_row_p.png", lambda: d.button(680, 78, "", d.CYAN, True, radius=20))
    put(gm, "m_list_bg.png", list_frame)
    put(gm, "m_side_bg.png", side_frame)
    # "Button_up" scrolls to later rows, further down the list, so it shows the downward arrow;
    # "Button_down" goes back up and shows the upward one.
    put(gm, "m_up.png", lambda: d.icon_button(84, 84, arrow_icon("down"), d.CYAN))
    put(gm, "m_up_p.png", lambda: d.icon_button(84, 84, arrow_icon("down"), d.CYAN, True))
    put(gm, "m_down.png", lambda: d.icon_button(84, 84, arrow_icon("up"), d.CYAN))
    put(gm, "m_down_p.png", lambda: d.icon_button(84, 84, arrow_icon("up"), d.CYAN, True))
    put(gm, "m_title.png", lambda: heading("SELECT A SONG", d.CYAN, 700, 80, 46))

    st = "startLayer.plist"
    put(st, "st_title.png", title_logo)
    put(st, "st_app.png", lambda: d.button(480, 100, "BUILT-IN SONGS", d.CYAN))
    put(st, "st_app_p.png", lambda: d.button(480, 100, "BUILT-IN SONGS", d.CYAN, True))
    put(st, "st_local.png", lambda: d.button(480, 100, "MY MUSIC", d.PINK))
    put(st, "st_local_p.png", lambda: d.button(480, 100, "MY MUSIC", d.PINK, True))
    put(st, "st_settings.png", lambda: d.button(300, 64, "SETTINGS", d.VIOLET))
    put(st, "st_settings_p.png", lambda: d.button(300, 64, "SETTINGS", d.VIOLET, True))
    # The settings screen: a row per setting (its text is the game's), a step button each side
    # for the numbers, and the way back.
    put(st, "set_title.png", lambda: heading("SETTINGS", d.VIOLET, 600, 80, 50))
    put(st, "set_row.png", lambda: d.button(640, 64, "", d.VIOLET, radius=18))
    put(st, "set_row_p.png", lambda: d.button(640, 64, "", d.VIOLET, True, radius=18))
    for name, label in (("set_minus", "\u2212"), ("set_plus", "+")):
        put(st, name + ".png", lambda label=label: d.button(64, 64, label, d.CYAN, size=34))
        put(st, name + "_p.png", lambda label=label: d.button(64, 64, label, d.CYAN, True, size=34))
    put(st, "set_back.png", lambda: d.button(240, 72, "BACK", d.PINK, size=30))
    put(st, "set_back_p.png", lambda: d.button(240, 72, "BACK", d.PINK, True, size=30))
    put(st, "set_calibrate.png", lambda: d.button(280, 72, "CALIBRATE", d.CYAN, size=28))
    put(st, "set_calibrate_p.png", lambda: d.button(280, 72, "CALIBRATE", d.CYAN, True, size=28))

    ch = "changeLayer.plist"
    put(ch, "up_1.png", lambda: curtain_half(True))
    put(ch, "down_1.png", lambda: curtain_half(False))
    put(ch, "curtain_logo.png", curtain_logo)

    pa = "pauseLayer.plist"
    put(pa, "pausebg.png", lambda: d.panel(560, 470, d.CYAN, radius=28, alpha=245))
    put(pa, "pause_title.png", lambda: heading("PAUSED", d.CYAN, 400, 80, 50))
    for name, label, color in (("btnresume", "RESUME", d.LIME), ("btnrestart", "RESTART", d.CYAN),
                               ("btnquit", "QUIT", d.PINK)):
        put(pa, name + ".png", lambda label=label, color=color: d.button(380, 86, label, color))
        put(pa, name + "_p.png", lambda label=label, color=color: d.button(380, 86, label, color, True))
    # The desktop's quit question, in the pause panel's style.
    put(pa, "q_panel.png", lambda: d.panel(620, 330, d.PINK, radius=28, alpha=245))
    put(pa, "q_title.png", lambda: heading("QUIT FALLBEAT?", d.PINK, 560, 80, 46))
    for name, label, color in (("q_quit", "QUIT", d.PINK), ("q_cancel", "CANCEL", d.CYAN)):
        put(pa, name + ".png", lambda label=label, color=color: d.button(240, 86, label, color))
        put(pa, name + "_p.png", lambda label=label, color=color: d.button(240, 86, label, color, True))

    ge = "gameEnd.plist"
    put(ge, "gameover.png", lambda: banner("GAME OVER", d.RED))
    put(ge, "winbg.png", lambda: banner("SONG CLEARED", d.CYAN))
    put(ge, "win_5.png", win_sparkles)

    so = "scoreLayer.plist"
    put(so, "r_panel.png", results_panel)
    put(so, "r_title_win.png", lambda: heading("RESULTS", d.CYAN, 600, 90, 56))
    put(so, "r_title_over.png", lambda: heading("RESULTS", d.PINK, 600, 90, 56))
    for key_, text, color in (("score", "SCORE", d.CYAN), ("best", "BEST", d.GOLD), ("miss", "MISS", d.RED),
                              ("perfect", "PERFECT", d.GOLD),
                              ("nice", "NICE", d.CYAN), ("great", "GREAT", d.LIME), ("grade", "GRADE", d.PINK),
                              ("accuracy", "ACCURACY", d.LIME), ("streak", "STREAK", d.VIOLET)):
        put(so, "r_cap_%s.png" % key_, lambda text=text, color=color: caption(text, color))
    # The second row of counts, a size smaller: how the keys were hit, the holds.
    for key_, text, color in (("early", "EARLY", d.CYAN), ("late", "LATE", d.ORANGE),
                              ("ticks", "HOLD TICKS", d.VIOLET), ("breaks", "BROKEN HOLDS", d.RED),
                              ("storms", "STORM", d.ORANGE)):
        put(so, "r_cap_%s.png" % key_, lambda text=text, color=color: caption(text, color, size=20))
    # RANKS: a song's best plays and the totals board, over the song list or the results.
    put(so, "k_panel.png", lambda: d.panel(1180, 620, d.GOLD, radius=30, alpha=248))
    put(so, "k_title.png", lambda: heading("RANKS", d.GOLD, 420, 80, 52))
    for name, direction in (("k_prev", "left"), ("k_next", "right")):
        put(so, name + ".png", lambda direction=direction: d.icon_button(64, 64, arrow_icon(direction), d.CYAN))
        put(so, name + "_p.png",
            lambda direction=direction: d.icon_button(64, 64, arrow_icon(direction), d.CYAN, True))
    put(so, "k_back.png", lambda: d.button(200, 70, "BACK", d.CYAN))
    put(so, "k_back_p.png", lambda: d.button(200, 70, "BACK", d.CYAN, True))
    put(so, "r_retry.png", lambda: d.button(170, 70, "RETRY", d.LIME))
    put(so, "r_retryon.png", lambda: highlight(170, 70, d.LIME))

    sh = "shopLayer.plist"
    put(sh, "s_panel.png", shop_panel)
    put(sh, "s_add.png", lambda: d.icon_button(76, 76, plus_icon, d.PINK))
    put(sh, "s_add_p.png", lambda: d.icon_button(76, 76, plus_icon, d.PINK, True))
    put(sh, "s_decrease.png", lambda: d.icon_button(76, 76, minus_icon, d.PINK))
    put(sh, "s_decrease_p.png", lambda: d.icon_button(76, 76, minus_icon, d.PINK, True))
    put(sh, "s_back.png", lambda: d.icon_button(64, 64, close_icon, d.RED))
    put(sh, "s_back_p.png", lambda: d.icon_button(64, 64, close_icon, d.RED, True))
    put(sh, "s_buy.png", lambda: d.button(300, 90, "", d.GOLD, radius=30))
    put(sh, "s_buy_p.png", lambda: d.button(300, 90, "", d.GOLD, True, radius=30))
    put(sh, "s_buy_label.png", lambda: d.neon_text(90, 40, "BUY", 28, d.GOLD, d.WHITE, d.GOLD, 3, 1))
    put(sh, "s_gem.png", lambda: gem_icon(40))
    put(sh, "s_bg.png", tip_back)
    put(sh, "paysucess.png", lambda: d.neon_text(440, 60, "PURCHASE COMPLETE", 32, d.LIME, d.WHITE,
                                                 d.LIME, 4, 1))
    put(sh, "s_nogold.png", lambda: d.neon_text(440, 60, "NOT ENOUGH GOLD", 32, d.RED, d.WHITE,
                                                d.RED, 4, 1))
    return sheets
