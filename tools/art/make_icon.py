#!/usr/bin/env python3
"""The desktop icon: four neon lanes fanning out towards the player, a key on the hit line of
each outer lane. Writes platform/desktop/share/fallbeat.png (256 x 256, deterministic).

    /usr/bin/python3 tools/art/make_icon.py [OUT.png]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fallbeat_art import draw  # noqa: E402

SIZE = 256


def icon():
    w = h = SIZE
    img = draw.canvas(w, h)
    tile = draw.rrect_mask(w, h, (8, 8, w - 9, h - 9), 44)
    draw.over(img, draw.fill(tile, draw.vgradient(w, h, draw.PANEL_TOP, draw.PANEL_BOTTOM)))
    # The lanes: five edges from a narrow top to a wide bottom.
    top_y, bottom_y = 44, 212
    top_l, top_r = 100, 156
    bottom_l, bottom_r = 28, 228
    edges = []
    for i in range(5):
        t = i / 4
        edges.append(((top_l + (top_r - top_l) * t, top_y),
                      (bottom_l + (bottom_r - bottom_l) * t, bottom_y)))
    lines = draw.mask(w, h)
    from PIL import ImageDraw
    d = ImageDraw.Draw(lines)
    for (x0, y0), (x1, y1) in edges:
        d.line([(x0, y0), (x1, y1)], fill=255, width=3)
    d.line([(bottom_l + 6, 186), (bottom_r - 6, 186)], fill=255, width=4)  # the hit line
    draw.over(img, draw.glow(lines, draw.VIOLET, 6, 1.6))
    draw.over(img, draw.solid(lines, draw.CYAN))
    # Keys: one on the hit line in lanes 1 and 4, one still falling in lane 3.
    def key(lane, y, color):
        t = (y - top_y) / (bottom_y - top_y)
        left = [e[0][0] + (e[1][0] - e[0][0]) * t for e in edges]
        x0, x1 = left[lane] + 4, left[lane + 1] - 4
        half = 7 + 6 * t
        m = draw.rrect_mask(w, h, (x0, y - half, x1, y + half), half)
        draw.over(img, draw.glow(m, color, 8, 1.8))
        draw.over(img, draw.solid(m, color))
        core = draw.rrect_mask(w, h, (x0 + 5, y - half / 3, x1 - 5, y + half / 3), half / 3)
        draw.over(img, draw.solid(core, draw.WHITE, 200))
    key(0, 186, draw.PINK)
    key(3, 186, draw.PINK)
    key(2, 120, draw.CYAN)
    return draw.fill(tile, img)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "..", "platform", "desktop", "share", "fallbeat.png")
    icon().save(out, optimize=True)
    print(out)


if __name__ == "__main__":
    main()
