"""Writers of the engine's asset formats (docs/formats.md): sprite sheets with property lists,
AngelCode BMFont text fonts, character maps and armature files."""

import json
import os
from xml.sax.saxutils import escape

from PIL import Image, ImageDraw, ImageFilter

from . import draw as d

PAD = 2  # transparent pixels around every packed frame (no bleeding when filtered)


def pack(images):
    """Shelf-packs {name: image} into the smallest power-of-two texture found.

    Returns (texture, {name: (x, y, w, h)}). Frames are stored unrotated and untrimmed.
    """
    order = sorted(images, key=lambda n: (-images[n].height, -images[n].width, n))
    widest = max(im.width for im in images.values()) + 2 * PAD
    area = sum((im.width + 2 * PAD) * (im.height + 2 * PAD) for im in images.values())
    width = 64
    while width < widest or width * width < area:
        width *= 2
    while True:
        rects, x, y, shelf = {}, 0, 0, 0
        for n in order:
            w, h = images[n].width + 2 * PAD, images[n].height + 2 * PAD
            if x + w > width:
                x, y, shelf = 0, y + shelf, 0
            rects[n] = (x + PAD, y + PAD, images[n].width, images[n].height)
            x += w
            shelf = max(shelf, h)
        used = y + shelf
        height = 64
        while height < used:
            height *= 2
        if height <= width * 2:
            break
        width *= 2
    tex = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    for n, (x, y, w, h) in rects.items():
        tex.paste(images[n], (x, y))
    return tex, rects


def write_sheet(folder, plist_name, images):
    tex, rects = pack(images)
    png_name = plist_name[:-len(".plist")] + ".png"
    tex.save(os.path.join(folder, png_name), optimize=True)
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
        '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
        '<plist version="1.0">',
        "<dict>",
        "  <key>frames</key>",
        "  <dict>",
    ]
    for n in sorted(rects):
        x, y, w, h = rects[n]
        lines += [
            "    <key>%s</key>" % escape(n),
            "    <dict>",
            "      <key>frame</key><string>{{%d,%d},{%d,%d}}</string>" % (x, y, w, h),
            "      <key>offset</key><string>{0,0}</string>",
            "      <key>rotated</key><false/>",
            "      <key>sourceColorRect</key><string>{{0,0},{%d,%d}}</string>" % (w, h),
            "      <key>sourceSize</key><string>{%d,%d}</string>" % (w, h),
            "    </dict>",
        ]
    lines += [
        "  </dict>",
        "  <key>metadata</key>",
        "  <dict>",
        "    <key>format</key><integer>2</integer>",
        "    <key>size</key><string>{%d,%d}</string>" % tex.size,
        "    <key>textureFileName</key><string>%s</string>" % png_name,
        "  </dict>",
        "</dict>",
        "</plist>",
        "",
    ]
    with open(os.path.join(folder, plist_name), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    return {n: (w, h) for n, (x, y, w, h) in rects.items()}


def glyph_image(ch, size, top, bottom, rim, glow_color, pad):
    """One glyph with its gradient face, dark rim and glow; returns (image, bbox offset)."""
    fnt = d.font(size)
    x0, y0, x1, y1 = fnt.getbbox(ch)
    w, h = x1 - x0 + 2 * pad, y1 - y0 + 2 * pad
    m = d.mask(w, h)
    ImageDraw.Draw(m).text((pad - x0, pad - y0), ch, font=fnt, fill=255)
    img = d.canvas(w, h)
    img.alpha_composite(d.glow(m, glow_color, pad * 0.6, 1.3))
    img.alpha_composite(d.solid(m.filter(ImageFilter.MaxFilter(5)), rim))
    img.alpha_composite(d.fill(m, d.vgradient(w, h, top, bottom)))
    return img, (x0 - pad, y0 - pad)


def write_bmfont(folder, name, size, top, bottom, rim, glow_color, chars="0123456789:.-+/xMAX%"):
    """A BMFont text font `name`.fnt with page `name`.png (one page, Unicode ids)."""
    fnt = d.font(size)
    ascent, descent = fnt.getmetrics()
    pad = max(3, size // 10)
    glyphs = {}
    for ch in dict.fromkeys(chars):
        img, off = glyph_image(ch, size, top, bottom, rim, glow_color, pad)
        glyphs[ch] = (img, off, int(round(fnt.getlength(ch))))
    tex, rects = pack({"%d" % ord(c): g[0] for c, g in glyphs.items()})
    tex.save(os.path.join(folder, name + ".png"), optimize=True)
    line_h = ascent + descent
    out = [
        'info face="%s" size=%d bold=1 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 '
        "padding=0,0,0,0 spacing=1,1" % (name, size),
        "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0"
        % (line_h, ascent, tex.width, tex.height),
        'page id=0 file="%s.png"' % name,
        "chars count=%d" % len(glyphs),
    ]
    for ch, (img, (ox, oy), adv) in glyphs.items():
        x, y, w, h = rects["%d" % ord(ch)]
        out.append("char id=%d x=%d y=%d width=%d height=%d xoffset=%d yoffset=%d xadvance=%d "
                   "page=0 chnl=15" % (ord(ch), x, y, w, h, ox, oy, adv))
    with open(os.path.join(folder, name + ".fnt"), "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


CHARMAP_CHARS = "./0123456789"
CELL_W, CELL_H = 61, 56


def write_charmap(path, top, bottom, glow_color):
    """Cells of 61 x 56 pixels for "./0123456789", left to right in one row."""
    tex = d.canvas(CELL_W * len(CHARMAP_CHARS), CELL_H)
    for i, ch in enumerate(CHARMAP_CHARS):
        cell = d.canvas(CELL_W, CELL_H)
        m = d.text_mask(CELL_W, CELL_H, ch, 64, center=(CELL_W / 2, CELL_H / 2 + 1))
        cell.alpha_composite(d.glow(m, glow_color, 2.5, 1.6))
        cell.alpha_composite(d.solid(m.filter(ImageFilter.MaxFilter(3)), (20, 10, 30)))
        cell.alpha_composite(d.fill(m, d.vgradient(CELL_W, CELL_H, top, bottom)))
        tex.paste(cell, (i * CELL_W, 0))
    tex.save(path, optimize=True)


def write_armature(path, data):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, indent=1)
        f.write("\n")
