"""Drawing primitives of the Fallbeat look: neon shapes with soft glows on a dark stage.

Every picture of the game is built from these with Pillow and NumPy; nothing is loaded from
an existing image. Images are RGBA with straight alpha.
"""

import math

import numpy as np
from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
FONT_BOLD = FONT_DIR + "/DejaVuSans-Bold.ttf"
FONT_REGULAR = FONT_DIR + "/DejaVuSans.ttf"

# The palette: one hue per lane, plus the stage, panel and accent colours.
PINK = (255, 60, 172)
CYAN = (48, 224, 255)
VIOLET = (150, 90, 255)
GOLD = (255, 200, 60)
LIME = (120, 255, 120)
ORANGE = (255, 140, 40)
RED = (255, 70, 90)
WHITE = (255, 255, 255)
LANE_COLORS = [PINK, CYAN, CYAN, PINK]
PANEL_TOP = (34, 26, 66)
PANEL_BOTTOM = (14, 10, 32)

_font_cache = {}


def font(size, bold=True):
    key = (size, bold)
    if key not in _font_cache:
        _font_cache[key] = ImageFont.truetype(FONT_BOLD if bold else FONT_REGULAR, size)
    return _font_cache[key]


def canvas(w, h, color=(0, 0, 0, 0)):
    return Image.new("RGBA", (int(w), int(h)), color)


def mask(w, h):
    return Image.new("L", (int(w), int(h)), 0)


def over(base, top, pos=(0, 0)):
    """Alpha-composites `top` onto `base` at `pos` (top-left), in place; returns base."""
    layer = canvas(base.width, base.height)
    layer.paste(top, (int(pos[0]), int(pos[1])))
    base.alpha_composite(layer)
    return base


def rrect_mask(w, h, box, radius):
    m = mask(w, h)
    ImageDraw.Draw(m).rounded_rectangle(box, radius=radius, fill=255)
    return m


def ellipse_mask(w, h, box):
    m = mask(w, h)
    ImageDraw.Draw(m).ellipse(box, fill=255)
    return m


def polygon_mask(w, h, points):
    m = mask(w, h)
    ImageDraw.Draw(m).polygon([tuple(p) for p in points], fill=255)
    return m


def ring_mask(w, h, box, width):
    m = mask(w, h)
    ImageDraw.Draw(m).ellipse(box, outline=255, width=int(width))
    return m


def outline_mask(shape, width):
    """The band of `width` pixels just inside the edge of a mask."""
    inner = shape.filter(ImageFilter.MinFilter(2 * int(width) + 1))
    return ImageChops.subtract(shape, inner)


def solid(m, color, alpha=255):
    """Colours a mask: RGBA of `color` with alpha = mask * alpha / 255."""
    img = canvas(m.width, m.height, tuple(color[:3]) + (0,))
    a = np.asarray(m, dtype=np.float32) * (alpha / 255.0)
    img.putalpha(Image.fromarray(np.clip(a, 0, 255).astype(np.uint8)))
    return img


def vgradient(w, h, top, bottom):
    """Vertical gradient from `top` (RGB or RGBA) at row 0 to `bottom` at the last row."""
    top = tuple(top) + (255,) * (4 - len(top))
    bottom = tuple(bottom) + (255,) * (4 - len(bottom))
    t = np.linspace(0.0, 1.0, int(h), dtype=np.float32)[:, None, None]
    a = np.array(top, np.float32)[None, None, :]
    b = np.array(bottom, np.float32)[None, None, :]
    rows = a + (b - a) * t
    arr = np.broadcast_to(rows, (int(h), int(w), 4))
    return Image.fromarray(np.clip(arr, 0, 255).astype(np.uint8), "RGBA")


def fill(m, img):
    """`img` (same size) cut out by the mask `m`."""
    out = img.copy()
    a = np.asarray(img.getchannel("A"), np.float32) * np.asarray(m, np.float32) / 255.0
    out.putalpha(Image.fromarray(a.astype(np.uint8)))
    return out


def glow(m, color, radius, gain=1.0):
    """A soft halo of `color` around the mask `m`."""
    blurred = m.filter(ImageFilter.GaussianBlur(radius))
    a = np.asarray(blurred, np.float32) * gain
    return solid(Image.fromarray(np.clip(a, 0, 255).astype(np.uint8)), color)


def text_mask(w, h, text, size, center=None, bold=True, anchor="mm"):
    m = mask(w, h)
    c = center if center is not None else (w / 2, h / 2)
    ImageDraw.Draw(m).text(c, text, font=font(size, bold), fill=255, anchor=anchor)
    return m


def fit_text_size(text, max_w, max_h, start, bold=True):
    size = start
    while size > 8:
        box = font(size, bold).getbbox(text)
        if box[2] - box[0] <= max_w and box[3] - box[1] <= max_h:
            return size
        size -= 1
    return size


def neon_text(w, h, text, size, color, top=WHITE, bottom=None, glow_radius=6, outline=2,
              center=None, bold=True):
    """Text with a white-hot gradient face, a coloured rim and a glow, centred in w x h."""
    bottom = bottom if bottom is not None else color
    m = text_mask(w, h, text, size, center, bold)
    img = canvas(w, h)
    img.alpha_composite(glow(m, color, glow_radius, 1.6))
    if outline:
        rim = m.filter(ImageFilter.MaxFilter(2 * outline + 1))
        img.alpha_composite(solid(rim, tuple(int(c * 0.55) for c in color)))
    img.alpha_composite(fill(m, vgradient(w, h, top, bottom)))
    return img


def panel(w, h, accent, radius=18, margin=6, alpha=235, border=3):
    """A dark glass panel with a neon rim, fitting inside w x h including its glow."""
    box = (margin, margin, w - 1 - margin, h - 1 - margin)
    shape = rrect_mask(w, h, box, radius)
    img = canvas(w, h)
    img.alpha_composite(glow(shape, accent, margin * 0.8, 0.9))
    body = vgradient(w, h, PANEL_TOP + (alpha,), PANEL_BOTTOM + (alpha,))
    img.alpha_composite(fill(shape, body))
    # A faint sheen on the upper half.
    sheen_h = min((h - 2 * margin) * 0.45, 60)
    sheen = rrect_mask(w, h, (margin + border, margin + border, w - 1 - margin - border,
                              margin + sheen_h), max(radius - border, 2))
    img.alpha_composite(solid(sheen, WHITE, 14))
    img.alpha_composite(solid(outline_mask(shape, border), accent))
    return img


def button(w, h, label, accent, pressed=False, size=None, radius=None, margin=6):
    """A pill button with a baked label; the pressed look is lit from inside."""
    radius = radius if radius is not None else (h - 2 * margin) // 2
    box = (margin, margin, w - 1 - margin, h - 1 - margin)
    shape = rrect_mask(w, h, box, radius)
    img = canvas(w, h)
    img.alpha_composite(glow(shape, accent, margin * 0.9, 1.3 if pressed else 0.8))
    if pressed:
        top = tuple(int(c * 0.85) for c in accent)
        bottom = tuple(int(c * 0.45) for c in accent)
    else:
        top = tuple(int(40 + c * 0.25) for c in accent)
        bottom = tuple(int(10 + c * 0.08) for c in accent)
    img.alpha_composite(fill(shape, vgradient(w, h, top, bottom)))
    sheen = rrect_mask(w, h, (margin + 4, margin + 3, w - 1 - margin - 4, h * 0.48),
                       max(radius - 4, 2))
    img.alpha_composite(solid(sheen, WHITE, 40 if pressed else 22))
    img.alpha_composite(solid(outline_mask(shape, 3), accent if not pressed else WHITE))
    if label:
        s = size or fit_text_size(label, w - 2 * margin - 2 * radius * 0.6 - 8,
                                  h - 2 * margin - 10, int(h * 0.42))
        color = WHITE if pressed else accent
        img.alpha_composite(neon_text(w, h, label, s, color, WHITE,
                                      tuple(min(255, c + 60) for c in color), 3, 1))
    return img


def icon_button(w, h, draw_icon, accent, pressed=False, margin=6):
    """A round button with a symbol drawn by `draw_icon(draw, w, h, color)`."""
    box = (margin, margin, w - 1 - margin, h - 1 - margin)
    shape = ellipse_mask(w, h, box)
    img = canvas(w, h)
    img.alpha_composite(glow(shape, accent, margin * 0.9, 1.3 if pressed else 0.8))
    top = tuple(int(c * (0.8 if pressed else 0.28)) + (0 if pressed else 30) for c in accent)
    bottom = tuple(int(c * (0.4 if pressed else 0.08)) for c in accent)
    img.alpha_composite(fill(shape, vgradient(w, h, top, bottom)))
    img.alpha_composite(solid(outline_mask(shape, 3), WHITE if pressed else accent))
    sym = mask(w, h)
    draw_icon(ImageDraw.Draw(sym), w, h)
    img.alpha_composite(glow(sym, accent, 3, 1.2))
    img.alpha_composite(solid(sym, WHITE))
    return img


def radial(w, h, color, inner_alpha=255, power=2.0, cx=None, cy=None, rx=None, ry=None):
    """A radial falloff of `color` (alpha inner_alpha at the centre, 0 at the ellipse edge)."""
    cx = w / 2 if cx is None else cx
    cy = h / 2 if cy is None else cy
    rx = w / 2 if rx is None else rx
    ry = h / 2 if ry is None else ry
    y, x = np.mgrid[0:int(h), 0:int(w)].astype(np.float32)
    d = np.sqrt(((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2)
    a = np.clip(1.0 - d, 0.0, 1.0) ** power * inner_alpha
    img = canvas(w, h, tuple(color[:3]) + (0,))
    img.putalpha(Image.fromarray(a.astype(np.uint8)))
    return img


def star_points(cx, cy, r_out, r_in, n, phase=-math.pi / 2):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = phase + i * math.pi / n
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def heart_points(cx, cy, s, steps=60):
    pts = []
    for i in range(steps):
        t = 2 * math.pi * i / steps
        x = 16 * math.sin(t) ** 3
        y = 13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)
        pts.append((cx + x * s, cy - y * s))
    return pts


def diamond_points(cx, cy, w, h):
    return [(cx, cy - h / 2), (cx + w / 2, cy - h / 6), (cx, cy + h / 2),
            (cx - w / 2, cy - h / 6)]


def lightning(rng, x0, y0, x1, y1, segments, jitter):
    pts = [(x0, y0)]
    for i in range(1, segments):
        t = i / segments
        x = x0 + (x1 - x0) * t + rng.uniform(-jitter, jitter)
        y = y0 + (y1 - y0) * t + rng.uniform(-jitter, jitter)
        pts.append((x, y))
    pts.append((x1, y1))
    return pts


def to_rgb_jpeg_ready(img):
    return img.convert("RGB")
