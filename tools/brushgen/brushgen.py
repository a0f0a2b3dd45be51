#!/usr/bin/python3
"""Builds font/brushdata.cpp, the brush outlines, from hanzi-writer-data.

usage: brushgen.py [--check] [--data DIR] [--out PATH]
  Writes PATH (font/brushdata.cpp by default) and prints coverage and size
  figures.
  --data DIR  the unpacked npm package hanzi-writer-data (the folder holding
              one JSON file a character); without it the pinned version is
              fetched with `npm pack` into a temporary folder and its
              integrity compared with tools/fontgen/package-lock.json.
  --check     writes nothing: compares what it would write with PATH, decodes
              the table again and compares it with the source, and exits 1
              when PATH differs (a stale table) or the table does not give
              back the source's strokes.

Source: every character file of the package whose character is a GBK hanzi
(the 6763 of GB2312 and the further GBK ones it has). Its `strokes` are the
filled outlines of the strokes, in stroke order: closed SVG paths of M, L, Q,
C and Z on a grid of 1024 units, y up, the top at y = 900; its `medians` are
the strokes' centre lines.

Grid of the table: 1024 units, x right, y down: X = x, Y = 900 - y, rounded
half up, so X / 8, Y / 8 is the stroke font's 128 grid.  Each cubic (the
package joins cut strokes with them) becomes quadratics within CUBICTOLERANCE
units of it.

Table: the glyphs' codes in increasing order, where each glyph starts in the
digit string and the digit string (see the encoding section below and
font/brushdata.h).
"""
import base64
import hashlib
import json
import math
import multiprocessing
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
PACKAGE = "hanzi-writer-data"
VERSION = "2.0.1"
LOCKFILE = os.path.join(ROOT, "tools", "fontgen", "package-lock.json")
sys.path.insert(0, os.path.join(ROOT, "tools", "fontgen"))
from fontgen import arraytext, rnd, writeorcompare  # noqa: E402  (shared with the font generator)

GRID = 1024
TOP = 900                # source y of the grid's top edge
CUBICTOLERANCE = 0.25    # grid units


# ------------------------------------------------------------------ sources

def fetchpackage(tmp):
    """npm pack the pinned version into tmp, check its integrity, unpack."""
    with open(LOCKFILE, encoding="utf-8") as f:
        lock = json.load(f)
    want = lock["packages"]["node_modules/" + PACKAGE]
    if want["version"] != VERSION:
        sys.exit(f"{LOCKFILE} pins {PACKAGE} {want['version']}, not {VERSION}")
    subprocess.run(["npm", "pack", "--silent", f"{PACKAGE}@{VERSION}"], cwd=tmp,
                   check=True, stdout=subprocess.DEVNULL)
    tgz = os.path.join(tmp, f"{PACKAGE}-{VERSION}.tgz")
    with open(tgz, "rb") as f:
        digest = "sha512-" + base64.b64encode(hashlib.sha512(f.read()).digest()).decode()
    if digest != want["integrity"]:
        sys.exit(f"{tgz}: integrity {digest} is not the pinned {want['integrity']}")
    with tarfile.open(tgz) as t:
        for m in t.getmembers():
            if not m.isfile() or m.name.startswith("/") or ".." in m.name.split("/"):
                continue
            t.extract(m, tmp)
    return os.path.join(tmp, "package")


def gbkcode(ch):
    """The font's code of a GBK hanzi (lead byte low), whether it is in
    GB2312, or None when ch is not a two-byte GBK character."""
    try:
        b = ch.encode("gbk")
    except UnicodeEncodeError:
        return None
    if len(b) != 2:
        return None
    try:
        ch.encode("gb2312")
        gb = True
    except UnicodeEncodeError:
        gb = False
    return b[0] | b[1] << 8, gb


def ishanzi(ch):
    o = ord(ch)
    return 0x4E00 <= o <= 0x9FFF or 0x3400 <= o <= 0x4DBF or 0xF900 <= o <= 0xFAFF


def sourcechars(data):
    """[(code, gb2312, char)] of the package's GBK hanzi, by code."""
    out = []
    for name in os.listdir(data):
        if not name.endswith(".json"):
            continue
        ch = name[:-5]
        if len(ch) != 1 or not ishanzi(ch):
            continue
        c = gbkcode(ch)
        if c is not None:
            out.append((c[0], c[1], ch))
    return sorted(out)


TOKEN = re.compile(r"[A-Za-z]|-?[0-9]+(?:\.[0-9]+)?")


def pt(x, y):
    return (float(x), TOP - float(y))


def cubictoquads(p0, p1, p2, p3):
    """Quadratics [(control, end)] within CUBICTOLERANCE of the cubic."""
    third = [p3[i] - 3 * p2[i] + 3 * p1[i] - p0[i] for i in (0, 1)]
    err = math.sqrt(3) / 36 * math.hypot(*third)
    n = 1
    while err / n ** 3 > CUBICTOLERANCE:
        n += 1

    def at(t):
        u = 1 - t
        return tuple(u * u * u * p0[i] + 3 * u * u * t * p1[i] + 3 * u * t * t * p2[i]
                     + t * t * t * p3[i] for i in (0, 1))

    def deriv(t):
        u = 1 - t
        return tuple(3 * (u * u * (p1[i] - p0[i]) + 2 * u * t * (p2[i] - p1[i])
                          + t * t * (p3[i] - p2[i])) for i in (0, 1))

    out = []
    for k in range(n):
        t0, t1 = k / n, (k + 1) / n
        a, b = at(t0), at(t1)
        da, db = deriv(t0), deriv(t1)
        h = (t1 - t0) / 3
        # The piece as a cubic: a, a + h da, b - h db, b; its best quadratic.
        c1 = (a[0] + h * da[0], a[1] + h * da[1])
        c2 = (b[0] - h * db[0], b[1] - h * db[1])
        ctl = ((3 * (c1[0] + c2[0]) - a[0] - b[0]) / 4,
               (3 * (c1[1] + c2[1]) - a[1] - b[1]) / 4)
        out.append((ctl, b))
    return out


def parsepath(d):
    """A source outline as [(point, oncurve)], unrounded, closed (the last
    on-curve point is the first); each cubic replaced by quadratics."""
    toks = TOKEN.findall(d)
    i = 0
    pts = []
    cur = None

    def num():
        nonlocal i
        v = toks[i]
        i += 1
        return v

    while i < len(toks):
        cmd = num()
        if cmd == "M":
            if pts:
                raise ValueError("more than one contour")
            cur = pt(num(), num())
            pts.append((cur, True))
        elif cmd == "L":
            cur = pt(num(), num())
            pts.append((cur, True))
        elif cmd == "Q":
            c = pt(num(), num())
            cur = pt(num(), num())
            pts += [(c, False), (cur, True)]
        elif cmd == "C":
            c1, c2, end = pt(num(), num()), pt(num(), num()), pt(num(), num())
            for ctl, p in cubictoquads(cur, c1, c2, end):
                pts += [(ctl, False), (p, True)]
            cur = end
        elif cmd == "Z":
            if i != len(toks):
                raise ValueError("commands after Z")
        else:
            raise ValueError(f"path command {cmd}")
    if toks[-1] != "Z":
        raise ValueError("open path")
    return pts


def quantizecontour(pts, counts):
    """Round to the grid and clamp into it; drop a control point equal to
    the point before it (a line) and an on-curve point equal to the on-curve
    point before it; close the contour."""
    out = []
    for (x, y), on in pts:
        ix, iy = rnd(x), rnd(y)
        p = (min(GRID - 1, max(0, ix)), min(GRID - 1, max(0, iy)))
        if p != (ix, iy):
            counts["clamped"] += 1
        if out and out[-1][0] == p and (out[-1][1] or not on):
            counts["repeated" if on else "flat"] += 1
            continue
        out.append((p, on))
    if out[-1] != out[0]:
        counts["closed"] += 1
        out.append(out[0])
    return out


def quantizemedian(m, counts):
    out = []
    for x, y in m:
        p = (min(GRID - 1, max(0, rnd(float(x)))), min(GRID - 1, max(0, rnd(TOP - float(y)))))
        if out and out[-1] == p:
            counts["medianrepeated"] += 1
            continue
        out.append(p)
    return out


# ----------------------------------------------------------------- encoding
#
# The table is a string of digits, 6 bits each, written as the printable
# characters DIGITS: value v is the v-th character from '#' up, skipping '?'
# (so that no trigraph appears) and the backslash.
# A glyph is: one digit, its stroke count; then for every stroke its
# outline's points and an end mark, then its median's points and an end mark.
# A point is its difference (dx, dy) from the point before it (0, 0 before a
# glyph's first), in the first of these forms that holds it, bits from the
# high end, o = 1 for a point on the curve:
#   0 o x5 y5            2 digits  dx, dy in -16..15
#   10 o x7 y7 0         3 digits  dx, dy in -64..63
#   110 o x10 y10        4 digits  dx, dy in -512..511
#   111 o x11 y11 0000   5 digits  dx, dy in -1024..1023
# each field holding d plus half its range.  The end mark is the short form
# of a control point equal to the point before it (digits 8, 16), which no
# outline holds.

DIGITS = "".join(c for c in map(chr, range(0x23, 0x7F)) if c not in "?\\")[:64]
FORMS = [  # (digits, tag, tag bits, field bits)
    (2, 0b0, 1, 5),
    (3, 0b10, 2, 7),
    (4, 0b110, 3, 10),
    (5, 0b111, 3, 11),
]
ENDMARK = [8, 16]


def encodepoint(dx, dy, on):
    for digits, tag, tagbits, bits in FORMS:
        half = 1 << (bits - 1)
        if -half <= dx < half and -half <= dy < half:
            total = 6 * digits
            v = tag << (total - tagbits) | (1 if on else 0) << (total - tagbits - 1)
            v |= (dx + half) << (total - tagbits - 1 - bits)
            v |= (dy + half) << (total - tagbits - 1 - 2 * bits)
            out = [v >> (6 * (digits - 1 - k)) & 63 for k in range(digits)]
            assert out != ENDMARK
            return out
    raise ValueError(f"difference {dx}, {dy} outside the grid")


def encodeglyph(strokes):
    out = [len(strokes)]
    px, py = 0, 0
    for contour, median in strokes:
        for pts in (contour, [(p, True) for p in median]):
            for (x, y), on in pts:
                out += encodepoint(x - px, y - py, on)
                px, py = x, y
            out += ENDMARK
    return out


def decodepoint(buf, i):
    """(dx, dy, on, next index), or None at an end mark."""
    if buf[i:i + 2] == ENDMARK:
        return None
    first = buf[i]
    for digits, tag, tagbits, bits in FORMS:
        if first >> (6 - tagbits) == tag:
            break
    v = 0
    for k in range(digits):
        v = v << 6 | buf[i + k]
    total = 6 * digits
    half = 1 << (bits - 1)
    on = v >> (total - tagbits - 1) & 1
    dx = (v >> (total - tagbits - 1 - bits) & (2 * half - 1)) - half
    dy = (v >> (total - tagbits - 1 - 2 * bits) & (2 * half - 1)) - half
    return dx, dy, bool(on), i + digits


def decodeglyph(buf, i):
    n = buf[i]
    i += 1
    px, py = 0, 0
    strokes = []
    for _ in range(n):
        parts = []
        for _ in range(2):
            pts = []
            while True:
                r = decodepoint(buf, i)
                if r is None:
                    i += 2
                    break
                dx, dy, on, i = r
                px, py = px + dx, py + dy
                pts.append(((px, py), on))
            parts.append(pts)
        strokes.append((parts[0], [p for p, _ in parts[1]]))
    return strokes, i


# -------------------------------------------------------------------- build

COUNTS = ("clamped", "repeated", "flat", "closed", "medianrepeated")


def buildone(job):
    """One character: (code, gb2312, char, strokes, digits, source stroke
    count, change counts, whether the digits decode to the strokes)."""
    data, code, gb, ch = job
    counts = {k: 0 for k in COUNTS}
    with open(os.path.join(data, ch + ".json"), encoding="utf-8") as f:
        d = json.load(f)
    if len(d["strokes"]) != len(d["medians"]):
        raise ValueError(f"{ch}: {len(d['strokes'])} outlines, {len(d['medians'])} medians")
    strokes = [(quantizecontour(parsepath(s), counts), quantizemedian(m, counts))
               for s, m in zip(d["strokes"], d["medians"])]
    digits = encodeglyph(strokes)
    back, end = decodeglyph(digits, 0)
    same = end == len(digits) and back == strokes
    return code, gb, ch, strokes, digits, len(d["strokes"]), counts, same


def build(data):
    """[buildone's answer] by code, over a pool of processes."""
    jobs = [(data, code, gb, ch) for code, gb, ch in sourcechars(data)]
    with multiprocessing.Pool(min(8, os.cpu_count() or 1)) as pool:
        return pool.map(buildone, jobs, chunksize=64)


def table(glyphs):
    """(digit values, start of each glyph and the end) in code order."""
    digits, starts = [], []
    for g in glyphs:
        starts.append(len(digits))
        digits += g[4]
    starts.append(len(digits))
    return digits, starts


LINE = 120


def cpptext(glyphs, digits, starts):
    lines = [f"// generated by tools/brushgen/brushgen.py from {PACKAGE} {VERSION}; do not edit\n",
             "// The brush outlines: the filled outline and the median of every stroke\n",
             "// of the GBK hanzi the source has, in stroke order, on a 1024 grid (x right,\n",
             "// y down), coded as described in brushdata.h. Modified Arphic data under\n",
             "// the Arphic Public License: see THIRD_PARTY.md and licenses/ARPHICPL.TXT.\n",
             '#include "brushdata.h"\n\n',
             f"extern const int32_t brushglyphcount = {len(glyphs)};\n",
             f"extern const int32_t brushdigitcount = {len(digits)};\n\n",
             arraytext("uint16_t brushcodes", [g[0] for g in glyphs], 16, "0x{:04x}"), "\n",
             arraytext("uint32_t brushstarts", starts, 12, "{}")]
    lines.append("\nextern const char brushdigits[] =\n")
    text = "".join(DIGITS[v] for v in digits)
    for i in range(0, len(text), LINE):
        lines.append('"' + text[i:i + LINE] + '"\n')
    lines.append(";\n")
    return "".join(lines)


def check(glyphs, digits):
    """Print the figures; False when a glyph's digits do not give back its
    strokes or its stroke count is not the source's."""
    ok = True
    counts = {k: sum(g[6][k] for g in glyphs) for k in COUNTS}
    for code, gb, ch, strokes, _, sourcecount, _, same in glyphs:
        if not same:
            print(f"{code:04X} ({ch}): the table does not give back its strokes")
            ok = False
        if len(strokes) != sourcecount:
            print(f"{code:04X} ({ch}): {len(strokes)} strokes, the source has {sourcecount}")
            ok = False
    gb = sum(1 for g in glyphs if g[1])
    points = sum(len(c) for g in glyphs for c, _ in g[3])
    medianpoints = sum(len(m) for g in glyphs for _, m in g[3])
    strokes = sum(len(g[3]) for g in glyphs)
    index = 2 * len(glyphs) + 4 * (len(glyphs) + 1)
    print(f"brush glyphs {len(glyphs)}: GB2312 hanzi {gb}/6763, further GBK hanzi {len(glyphs) - gb}")
    print(f"strokes {strokes}, outline points {points}, median points {medianpoints}")
    print(f"table {len(digits) + 1 + index} bytes (digits {len(digits)}, index {index})")
    print("changes: " + ", ".join(f"{k} {v}" for k, v in counts.items()))
    if gb != 6763:
        print("not every GB2312 hanzi has an outline")
        ok = False
    return ok


def main(argv):
    t0 = time.time()
    out = os.path.join(ROOT, "font", "brushdata.cpp")
    if "--out" in argv:
        out = argv[argv.index("--out") + 1]
    checking = "--check" in argv
    tmp = None
    if "--data" in argv:
        data = argv[argv.index("--data") + 1]
    else:
        tmp = tempfile.mkdtemp(prefix="brushgen")
        data = fetchpackage(tmp)
    try:
        if not os.path.isfile(os.path.join(data, "package.json")):
            sys.exit(f"{data}: not the {PACKAGE} package")
        with open(os.path.join(data, "package.json"), encoding="utf-8") as f:
            version = json.load(f).get("version")
        if version != VERSION:
            sys.exit(f"{data}: {PACKAGE} {version}, not the pinned {VERSION}")
        glyphs = build(data)
        digits, starts = table(glyphs)
        text = cpptext(glyphs, digits, starts)
        ok = check(glyphs, digits)
    finally:
        if tmp:
            shutil.rmtree(tmp)
    ok = writeorcompare(out, text, checking) and ok
    print(f"brushgen: {time.time() - t0:.1f} s")
    if not ok:
        sys.exit(1)


if __name__ == "__main__":
    main(sys.argv[1:])
