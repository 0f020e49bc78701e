"""Full-screen pictures: the shared background "bg.jpg" and the play field's lane stage."""

import random

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

from . import draw as d
from .geometry import (BAND_CENTER, DESIGN_H, DESIGN_W, END_SCALE, KEY_W, LANE_END, LANE_START,
                       lane_fraction)


def background():
    """Deep indigo stage with a soft spotlight at the top and a faint floor grid."""
    w, h = DESIGN_W, DESIGN_H
    img = d.vgradient(w, h, (26, 14, 58), (4, 3, 12))
    img.alpha_composite(d.radial(w, h, (120, 60, 200), 110, 1.8, cx=w / 2, cy=0, rx=760, ry=560))
    img.alpha_composite(d.radial(w, h, (255, 60, 172), 40, 2.0, cx=120, cy=h, rx=500, ry=300))
    img.alpha_composite(d.radial(w, h, (48, 224, 255), 36, 2.0, cx=w - 120, cy=h, rx=500, ry=300))
    rng = random.Random(7)
    stars = d.mask(w, h)
    g = ImageDraw.Draw(stars)
    for _ in range(260):
        x, y = rng.uniform(0, w), rng.uniform(0, h * 0.75)
        r = rng.choice([0.6, 0.8, 1.0, 1.4])
        g.ellipse((x - r, y - r, x + r, y + r), fill=rng.randint(60, 200))
    img.alpha_composite(d.solid(stars, (220, 210, 255)))
    # Perspective floor grid in the lower third, vanishing at the top centre.
    grid = d.mask(w, h)
    g = ImageDraw.Draw(grid)
    vx, vy = w / 2, h * 0.35
    for i in range(-12, 13):
        g.line([(vx, vy), (vx + i * 160, h)], fill=255, width=1)
    for k in range(1, 9):
        y = vy + (h - vy) * (k / 8.0) ** 1.8
        g.line([(0, y), (w, y)], fill=255, width=1)
    fade = Image.fromarray((np.clip((np.arange(h) - vy) / (h - vy), 0, 1)[:, None]
                            * np.ones((1, w)) * 255).astype(np.uint8))
    grid = Image.fromarray((np.asarray(grid, np.float32) * np.asarray(fade, np.float32) / 255
                            ).astype(np.uint8))
    img.alpha_composite(d.solid(grid, (140, 90, 255), 60))
    return img.convert("RGB")


def lane_polygon(lane, f0, f1, half_w):
    """The lane strip between fall fractions f0 and f1 in image pixels (y down)."""
    (x0, y0), (x1, y1) = LANE_START[lane], LANE_END[lane]
    pts = []
    for f, side in ((f0, -1), (f1, -1), (f1, 1), (f0, 1)):
        x = x0 + (x1 - x0) * f
        y = y0 + (y1 - y0) * f
        hw = half_w * END_SCALE * f
        pts.append((x + side * hw, DESIGN_H - y))
    return [pts[0], pts[1], pts[2], pts[3]]


def stage():
    """Four neon lanes fanning out from the top centre, drawn over transparent pixels."""
    w, h = DESIGN_W, DESIGN_H
    img = d.canvas(w, h)
    half = KEY_W * 0.56
    for lane in range(4):
        color = d.LANE_COLORS[lane]
        body = d.polygon_mask(w, h, lane_polygon(lane, 0.0, 1.0, half))
        # Brighter towards the player: multiply the strip by a vertical ramp.
        ramp = np.clip(np.linspace(0.15, 1.0, h), 0, 1)[:, None] * np.ones((1, w))
        a = np.asarray(body, np.float32) * ramp
        img.alpha_composite(d.fill(Image.fromarray(a.astype(np.uint8)),
                                   d.canvas(w, h, tuple(int(c * 0.35) for c in color) + (90,))))
        edge = d.mask(w, h)
        g = ImageDraw.Draw(edge)
        p = lane_polygon(lane, 0.0, 1.0, half)
        g.line([p[0], p[1]], fill=255, width=2)
        g.line([p[3], p[2]], fill=255, width=2)
        e = Image.fromarray((np.asarray(edge, np.float32) * ramp).astype(np.uint8))
        img.alpha_composite(d.glow(e, color, 4, 1.6))
        img.alpha_composite(d.solid(e, tuple(min(255, c + 80) for c in color)))
        # Beat ticks across the lane, closer together near the top as in perspective.
        ticks = d.mask(w, h)
        g = ImageDraw.Draw(ticks)
        for k in range(1, 12):
            f = (k / 12.0) ** 1.6
            q = lane_polygon(lane, f, f, half)
            g.line([q[0], q[3]], fill=int(40 + 120 * f), width=1)
        img.alpha_composite(d.solid(ticks, color, 160))
    # The hit line across all lanes, at the centre of the judgement band.
    y = h - BAND_CENTER
    line = d.mask(w, h)
    x_left = LANE_START[0][0] + (LANE_END[0][0] - LANE_START[0][0]) * lane_fraction(0, BAND_CENTER)
    x_right = LANE_START[3][0] + (LANE_END[3][0] - LANE_START[3][0]) * lane_fraction(3, BAND_CENTER)
    ImageDraw.Draw(line).line([(x_left - 150, y), (x_right + 150, y)], fill=255, width=3)
    img.alpha_composite(d.glow(line, (255, 255, 255), 6, 1.5))
    img.alpha_composite(d.solid(line.filter(ImageFilter.GaussianBlur(0.6)), (255, 240, 255), 200))
    return img
