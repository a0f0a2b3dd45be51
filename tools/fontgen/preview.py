#!/usr/bin/python3
"""Renders sheets of the generated font for checking by eye.

usage: preview.py OUTDIR [ROW ...]
       preview.py OUTDIR --codes A1CC,A4A2,...   (enlarged, GBK hex lead first)
  ROW is a GBK lead byte in hex (a1 .. f7, f8), or 'ascii'; without ROW every
  symbol row and ascii is drawn; hanzi rows only when named (b0 .. f7), or
  'hanzi' for one sheet per hanzi lead byte.
Reads font/fontdata.cpp itself (not the generator's data), so a sheet shows
what the program gets.  Each stroke is drawn as its polyline; a red dot marks
its first point, and the strokes are shaded from dark (first) to light (last).
The grey frame is the 128 cell, the dashed line x = 64.
"""
import os
import re
import sys

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
CPP = os.path.join(HERE, "..", "..", "font", "fontdata.cpp")


def readfont(path=CPP):
    text = open(path, encoding="ascii").read()
    codes_txt = text[text.index("glyphcodes[] = {"):text.index("};", text.index("glyphcodes[]"))]
    stream_txt = text[text.index("strokestream[] = {"):]
    codes = [int(h, 16) for h in re.findall(r"0x([0-9a-f]{4})", codes_txt)]
    data = [int(h, 16) for h in re.findall(r"0x([0-9a-f]{2})\b", stream_txt)]
    glyphs, cur = [], []
    for i in range(0, len(data), 2):
        cur.append((data[i], data[i + 1]))
        if data[i + 1] & 1:
            glyphs.append(cur)
            cur = []
    assert len(glyphs) == len(codes), (len(glyphs), len(codes))
    return dict(zip(codes, glyphs)), codes


def strokes(entries):
    out, cur = [], []
    for b0, b1 in entries:
        cur.append((b0 >> 1, b1 >> 1))
        if b0 & 1 or b1 & 1:
            out.append(cur)
            cur = []
    return out


def sheet(items, out, cell=96, cols=16):
    rows = (len(items) + cols - 1) // cols
    img = Image.new("RGB", (cols * cell, rows * (cell + 12)), "white")
    d = ImageDraw.Draw(img)
    k = (cell - 8) / 128.0
    for i, (label, entries) in enumerate(items):
        ox = (i % cols) * cell + 4
        oy = (i // cols) * (cell + 12) + 12
        d.text((ox, oy - 12), label, fill=(0, 0, 160))
        d.rectangle([ox, oy, ox + 128 * k, oy + 128 * k], outline=(210, 210, 210))
        for y in range(0, int(128 * k), 4):
            d.point((ox + 64 * k, oy + y), fill=(220, 220, 220))
        ss = strokes(entries)
        for si, s in enumerate(ss):
            shade = int(150 * si / max(1, len(ss) - 1))
            pts = [(ox + x * k, oy + y * k) for x, y in s]
            if len(pts) > 1:
                d.line(pts, fill=(shade, shade, shade), width=2)
            x0, y0 = pts[0]
            d.ellipse([x0 - 2, y0 - 2, x0 + 2, y0 + 2], fill=(230, 0, 0))
    img.save(out)


def main(argv):
    outdir = argv[0]
    os.makedirs(outdir, exist_ok=True)
    font, order = readfont()
    if len(argv) > 2 and argv[1] == "--codes":      # enlarged view of a few codes
        items = []
        for h in argv[2].split(","):
            v = int(h, 16)
            code = v if v < 0x80 else (v >> 8) | (v & 0xFF) << 8
            items.append((h.upper(), font[code]))
        path = os.path.join(outdir, "codes.png")
        sheet(items, path, cell=256, cols=6)
        print(path, len(items))
        return
    rows = argv[1:] or ["ascii", "a3", "a1", "a2", "a4", "a5", "a6", "a7", "a8", "a9", "f8"]
    if rows == ["hanzi"]:
        rows = [f"{l:02x}" for l in range(0xB0, 0xF8)]
    for row in rows:
        if row == "ascii":
            codes = [c for c in order if c < 0x80]
        else:
            lead = int(row, 16)
            codes = [c for c in order if c > 0xFF and c & 0xFF == lead]
        items = [(f"{c:02X}" if c < 0x80 else f"{c & 0xFF:02X}{c >> 8:02X}", font[c])
                 for c in codes]
        path = os.path.join(outdir, f"sheet-{row}.png")
        sheet(items, path)
        print(path, len(items))


if __name__ == "__main__":
    main(sys.argv[1:])
