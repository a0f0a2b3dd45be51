#!/usr/bin/python3
"""Builds font/fontdata.cpp, the built-in stroke font, from pinned sources.

usage: fontgen.py [--check] [--out PATH] [--extout PATH]
  Writes PATH (font/fontdata.cpp by default) and the further GBK hanzi's
  table to the --extout PATH (font/fontdataext.cpp by default), and prints
  coverage and size figures.
  --check   writes nothing: compares what it would write with PATH, prints
            the figures and exits 1 when PATH differs (a stale table) or a
            defined code point has no drawable stroke; the same for the
            further table.

The further table holds the GBK hanzi beyond GB2312 that hanzi-writer-data
has, made from its medians exactly as the GB2312 hanzi are, in GBK code
order.

Grid: 128 x 128 units, x right, y down.  Glyph order: ASCII 0x20-0x7E, then the
GB2312 rows A3 (trail A0..FF), A1 (A1A1, the ideographic space, has no
glyph: it draws nothing either way), B0..F7, A2, A4..A9, then F8A0..F8A2.
A two-byte code is stored lead byte low: GBK D2 BB -> 0xBBD2.
Stream entry: byte0 = x<<1 | strokeend, byte1 = y<<1 | glyphend.
"""
import json
import math
import os
import subprocess
import sys

import hershey

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
HANZIDIR = os.path.join(HERE, "node_modules", "hanzi-writer-data")
HANZIVERSION = "2.0.1"
HANZITOLERANCE = 1.0   # grid units; medians are simplified this far


def rnd(v):
    """Round half up, the same on every platform."""
    return int(math.floor(v + 0.5))


def debversion(pkg):
    try:
        out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", pkg],
                             capture_output=True, text=True, check=True)
        return out.stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return None


# ---------------------------------------------------------------- code order

def gbchar(lead, trail):
    """The Unicode character of a GB2312 code, or None where undefined."""
    try:
        return bytes([lead, trail]).decode("gb2312")
    except UnicodeDecodeError:
        return None


def gbkchar(lead, trail):
    return bytes([lead, trail]).decode("gbk")


NOGLYPH = {(0xA1, 0xA1)}   # GB2312 codes left out of the table


def codeorder():
    """[(code16, lead, trail)] in glyph order; lead 0 for one-byte codes."""
    order = [(c, 0, c) for c in range(0x20, 0x7F)]
    order += [(0xA3 | t << 8, 0xA3, t) for t in range(0xA0, 0x100)]
    leads = [0xA1] + list(range(0xB0, 0xF8)) + [0xA2] + list(range(0xA4, 0xAA))
    for lead in leads:
        for t in range(0xA1, 0xFF):
            if gbchar(lead, t) is not None and (lead, t) not in NOGLYPH:
                order.append((lead | t << 8, lead, t))
    order += [(0xF8 | t << 8, 0xF8, t) for t in (0xA0, 0xA1, 0xA2)]
    return order


# ------------------------------------------------------------------ sources

def loadjson(name):
    with open(os.path.join(HERE, name), encoding="utf-8") as f:
        return json.load(f)


FIXES = loadjson("fixes.json")


def hersheystrokes(font, slot):
    """Strokes of a Hershey glyph in Hershey units, with fixes.json applied."""
    g = hershey.glyph(font, slot)
    fix = FIXES["hershey"].get(f"{font}:{slot}")
    strokes = [list(s) for s in g.strokes]
    if fix:
        if "strokes" in fix:
            strokes = [[tuple(p) for p in s] for s in fix["strokes"]]
        if "drop" in fix:
            strokes = [s for i, s in enumerate(strokes) if i not in fix["drop"]]
    return strokes


def scaled(strokes, ox, sx, oy, sy, y0=9):
    """Hershey units -> grid: gx = ox + sx*x, gy = oy + sy*(y - y0)."""
    return [[(ox + sx * x, oy + sy * (y - y0)) for x, y in s] for s in strokes]


def asciistrokes(ch):
    """Half-width rowmans glyph of a printable ASCII character (x 2..62)."""
    return scaled(hersheystrokes("rowmans", ord(ch) - 32), 32, 2.75, 100, 3.4)


def fullstrokes(font, slot):
    """Full-width Hershey glyph: centre x 64, baseline y 100."""
    return scaled(hersheystrokes(font, slot), 64, 3.6, 100, 3.6)


def hanzistrokes(ch):
    """Stroke centre lines of a hanzi from hanzi-writer-data (medians)."""
    with open(os.path.join(HANZIDIR, ch + ".json"), encoding="utf-8") as f:
        d = json.load(f)
    return [simplify([(x / 8.0, (900 - y) / 8.0) for x, y in m], HANZITOLERANCE)
            for m in d["medians"]]


# ----------------------------------------------------------------- encoding

def simplify(points, tol):
    """Ramer-Douglas-Peucker: drop points within tol of the chord; keeps the
    first and last points."""
    if len(points) < 3:
        return list(points)
    (ax, ay), (bx, by) = points[0], points[-1]
    dx, dy = bx - ax, by - ay
    norm = math.hypot(dx, dy)
    best, bi = -1.0, 0
    for i in range(1, len(points) - 1):
        px, py = points[i]
        if norm == 0:
            d = math.hypot(px - ax, py - ay)
        else:
            d = abs(dx * (py - ay) - dy * (px - ax)) / norm
        if d > best:
            best, bi = d, i
    if best <= tol:
        return [points[0], points[-1]]
    return simplify(points[:bi + 1], tol)[:-1] + simplify(points[bi:], tol)


def quantize(strokes):
    """Round to the grid, clamp into 0..127, drop repeated points and strokes
    of fewer than two points.  Returns (strokes, number of clamped points)."""
    out, clamped = [], 0
    for s in strokes:
        q = []
        for x, y in s:
            ix, iy = rnd(x), rnd(y)
            cx, cy = min(127, max(0, ix)), min(127, max(0, iy))
            if (cx, cy) != (ix, iy):
                clamped += 1
            if not q or q[-1] != (cx, cy):
                q.append((cx, cy))
        if len(q) >= 2:
            out.append(q)
    return out, clamped


def encode(strokes):
    """Stream entries of a glyph; the empty glyph is the single entry 01 01."""
    if not strokes:
        return [(0x01, 0x01)]
    entries = []
    for si, s in enumerate(strokes):
        for pi, (x, y) in enumerate(s):
            send = 1 if pi == len(s) - 1 else 0
            gend = 1 if (send and si == len(strokes) - 1) else 0
            entries.append((x << 1 | send, y << 1 | gend))
    return entries


def decode(entries):
    """Drawable strokes (>= 2 points) of one glyph's entries."""
    strokes, cur = [], []
    for b0, b1 in entries:
        cur.append((b0 >> 1, b1 >> 1))
        if b0 & 1 or b1 & 1:
            if len(cur) >= 2:
                strokes.append(cur)
            cur = []
    return strokes


# -------------------------------------------------------------------- build

def buildglyphs(verbose=False):
    """[(code16, source, entries)] in glyph order."""
    import symbols
    given = {int(k, 16): [tuple(int(b, 16) for b in e.split()) for e in v]
             for k, v in loadjson("given.json").items() if k != "comment"}
    syms = symbols.buildsymbols()
    glyphs = []
    problems = []
    for code, lead, trail in codeorder():
        if code in given:
            glyphs.append((code, "given", given[code]))
            continue
        if lead == 0:
            src, raw = "rowmans", asciistrokes(chr(code))
        elif 0xB0 <= lead <= 0xF7:
            src, raw = "hanzi-writer-data", hanzistrokes(gbchar(lead, trail))
        elif lead == 0xF8 or (lead == 0xA3 and trail in (0xA0, 0xFF)):
            src, raw = "empty", []
        else:
            src, raw = syms.get((lead, trail), ("missing", []))
        strokes, clamped = quantize(raw)
        if clamped:
            problems.append(f"{code:04X}: {clamped} points clamped into the cell")
        glyphs.append((code, src, encode(strokes)))
    if verbose:
        for p in problems:
            print("note:", p)
    return glyphs


def header():
    return ("// generated by tools/fontgen/fontgen.py from hanzi-writer-data "
            f"{HANZIVERSION}, hershey-fonts-data {debversion('hershey-fonts-data')}, "
            f"fonts-noto-cjk {debversion('fonts-noto-cjk')} (traced with "
            f"python3-skimage {debversion('python3-skimage')}, python3-pil "
            f"{debversion('python3-pil')}); do not edit\n")


def arraytext(decl, values, perline, fmt):
    """A C++ array definition: decl, then the values perline a line."""
    lines = [f"extern const {decl}[] = {{\n"]
    for i in range(0, len(values), perline):
        lines.append(",".join(fmt.format(v) for v in values[i:i + perline]) + ",\n")
    lines.append("};\n")
    return "".join(lines)


def tabletext(comment, include, prefix, glyphs):
    """A generated stroke-font file: comment lines, the include, the counts,
    the code table and the stroke stream, their names after prefix."""
    stream = [b for _, _, entries in glyphs for e in entries for b in e]
    codes = [g[0] for g in glyphs]
    names = {"": ("storedglyphcount", "storedstreamlength", "glyphcodes", "strokestream"),
             "ext": ("extglyphcount", "extstreamlength", "extglyphcodes", "extstrokestream")}
    count, length, codetable, streamtable = names[prefix]
    return ("".join(comment) + f'#include "{include}"\n\n'
            + f"extern const uint16_t {count} = {len(glyphs)};\n"
            + f"extern const int32_t {length} = {len(stream) // 2};\n\n"
            + arraytext(f"uint16_t {codetable}", codes, 16, "0x{:04x}") + "\n"
            + arraytext(f"uint8_t {streamtable}", stream, 32, "0x{:02x}"))


def cpptext(glyphs):
    return tabletext([header(),
                      "// The built-in stroke font: glyph codes in glyph order and the stroke\n",
                      "// stream (2 bytes an entry: x<<1 | stroke end, y<<1 | glyph end; 128 grid,\n",
                      "// y down). Arphic-derived hanzi data: see THIRD_PARTY.md.\n"],
                     "fontdata.h", "", glyphs)


def extcodes():
    """[(code16, char)] of the GBK hanzi beyond GB2312 that
    hanzi-writer-data has, in GBK code order."""
    out = []
    for lead in range(0x81, 0xFF):
        for trail in range(0x40, 0xFF):
            if trail == 0x7F:
                continue
            try:
                ch = bytes([lead, trail]).decode("gbk")
            except UnicodeDecodeError:
                continue
            if gbchar(lead, trail) is not None or not "\u4e00" <= ch <= "\u9fff":
                continue
            if os.path.isfile(os.path.join(HANZIDIR, ch + ".json")):
                out.append((lead | trail << 8, ch))
    return out


def buildextglyphs():
    """[(code16, source, entries)] of the further GBK hanzi."""
    glyphs = []
    for code, ch in extcodes():
        strokes, _ = quantize(hanzistrokes(ch))
        glyphs.append((code, "hanzi-writer-data", encode(strokes)))
    return glyphs


def extcpptext(glyphs):
    return tabletext(["// generated by tools/fontgen/fontgen.py from hanzi-writer-data "
                      f"{HANZIVERSION}; do not edit\n",
                      "// The further GBK hanzi of the stroke font (beyond GB2312): glyph codes in\n",
                      "// GBK order and their stroke stream, in the format of fontdata.cpp.\n",
                      "// Arphic-derived hanzi data: see THIRD_PARTY.md.\n"],
                     "fontdataext.h", "ext", glyphs)


def extcheck(glyphs):
    """Figures of the further table; False when a glyph has no stroke."""
    ok = True
    for code, _, entries in glyphs:
        if not decode(entries):
            print(f"no drawable stroke: {code:04X} (further GBK hanzi)")
            ok = False
    print(f"further GBK hanzi {len(glyphs)}, entries {sum(len(e) for _, _, e in glyphs)}")
    return ok


def writeorcompare(path, text, checking):
    """Writes text to path, or with checking compares them; False when a
    checked file is stale."""
    if checking:
        return compare(path, text)
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(text)
    print(f"wrote {path}")
    return True


def compare(path, text):
    """Whether the file at path holds text; prints which."""
    try:
        with open(path, encoding="ascii", newline="") as f:
            same = f.read() == text
    except OSError:
        same = False
    if not same:
        print(f"{path} is stale: run scripts/regen-font.sh and commit the result")
    else:
        print(f"{path} is up to date")
    return same


def check(glyphs):
    """Print coverage and size figures; return False if a code point that
    should be drawable has no stroke of two points or more."""
    emptyok = {0x0020, 0xA0A3, 0xFFA3, 0xA0F8, 0xA1F8, 0xA2F8}
    ok = True
    counts = {"ascii": [0, 0], "symbols": [0, 0], "hanzi": [0, 0]}
    bysource = {}
    longest, largest = (0, None), (0, None)
    for code, src, entries in glyphs:
        lead = code & 0xFF if code > 0xFF else 0
        trail = code >> 8
        strokes = decode(entries)
        kind = ("ascii" if lead == 0 else
                "hanzi" if 0xB0 <= lead <= 0xF7 else
                "symbols" if 0xA1 <= lead <= 0xA9 and gbchar(lead, trail) else None)
        bysource[src] = bysource.get(src, 0) + 1
        if len(entries) > largest[0]:
            largest = (len(entries), code)
        for s in strokes:
            if len(s) > longest[0]:
                longest = (len(s), code)
        if kind == "ascii" and any(x >= 64 for s in strokes for x, _ in s):
            ok = False
            print(f"one-byte glyph reaches the right half: {code:04X}")
        if kind:
            counts[kind][1] += 1
            if strokes or code in emptyok:
                counts[kind][0] += 1
        if not strokes and code not in emptyok:
            ok = False
            print(f"no drawable stroke: {code:04X} ({src})")
    # The codes without a glyph draw nothing either way: covered.
    counts["symbols"][0] += len(NOGLYPH)
    counts["symbols"][1] += len(NOGLYPH)
    print(f"ascii {counts['ascii'][0]}/95, symbols {counts['symbols'][0]}/682, "
          f"hanzi {counts['hanzi'][0]}/6763")
    print(f"glyphs {len(glyphs)}, entries {sum(len(e) for _, _, e in glyphs)}")
    print(f"longest stroke {longest[0]} points (code {longest[1]:04X}), "
          f"largest glyph {largest[0]} entries (code {largest[1]:04X})")
    print("glyphs by source: " + ", ".join(f"{k} {v}" for k, v in sorted(bysource.items())))
    return ok


def main(argv):
    out = os.path.join(ROOT, "font", "fontdata.cpp")
    if "--out" in argv:
        out = argv[argv.index("--out") + 1]
    extout = os.path.join(ROOT, "font", "fontdataext.cpp")
    if "--extout" in argv:
        extout = argv[argv.index("--extout") + 1]
    if not os.path.isdir(HANZIDIR):
        sys.exit("hanzi-writer-data is not installed: run scripts/regen-font.sh")
    checking = "--check" in argv
    glyphs = buildglyphs(verbose=checking)
    text = cpptext(glyphs)
    ok = check(glyphs)
    extglyphs = buildextglyphs()
    exttext = extcpptext(extglyphs)
    ok = extcheck(extglyphs) and ok
    for path, t in ((out, text), (extout, exttext)):
        ok = writeorcompare(path, t, checking) and ok
    if not ok:
        sys.exit(1)


if __name__ == "__main__":
    main(sys.argv[1:])
