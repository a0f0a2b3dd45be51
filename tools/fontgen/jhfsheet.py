#!/usr/bin/python3
"""Development aid: draw every glyph of a .jhf file with its slot number.

usage: jhfsheet.py FONTNAME OUT.png
"""
import sys
from PIL import Image, ImageDraw
import hershey

name, out = sys.argv[1], sys.argv[2]
glyphs = hershey.loadfont(name)
cols, cell = 16, 96
rows = (len(glyphs) + cols - 1) // cols
img = Image.new("RGB", (cols * cell, rows * cell), "white")
d = ImageDraw.Draw(img)
for i, g in enumerate(glyphs):
    ox, oy = (i % cols) * cell, (i // cols) * cell
    d.rectangle([ox, oy, ox + cell - 1, oy + cell - 1], outline=(200, 200, 200))
    d.text((ox + 2, oy + 1), str(i), fill=(255, 0, 0))
    for s in g.strokes:
        pts = [(ox + cell / 2 + 2 * x, oy + cell / 2 + 2 * y) for x, y in s]
        if len(pts) > 1:
            d.line(pts, fill="black", width=1)
        for p in pts:
            d.point(p, fill=(0, 0, 255))
img.save(out)
