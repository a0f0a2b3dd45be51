"""The GB2312 symbol rows A1..A9: which source draws each code, and the
composed and procedural glyphs.

buildsymbols() returns {(lead, trail): (source name, strokes in grid units)}.
Sources: 'rowmans', 'greeks', 'hershey' (other Hershey faces, full width),
'composed' (Hershey parts put together), 'procedural' (drawn here: solid
shapes as close parallel strokes, box drawing), 'traced' (Noto Sans CJK SC).
"""
import math
import unicodedata

import fontgen
import trace

# ------------------------------------------------------------ shared pieces

FILLSTEP = 2.0      # grid units between the strokes of a solid shape


def hfull(font, slot):
    return fontgen.fullstrokes(font, slot)


def hpts(strokes):
    """Hershey-unit strokes (lists of pairs) to grid units at full width."""
    return fontgen.scaled([[tuple(p) for p in s] for s in strokes], 64, 3.6, 100, 3.6)


def polygonfill(poly):
    """Horizontal strokes FILLSTEP apart filling a closed polygon (grid
    units), plus its outline as the first stroke."""
    out = [list(poly) + [poly[0]]]
    ys = [p[1] for p in poly]
    y = min(ys) + FILLSTEP / 2
    while y < max(ys):
        xs = []
        for i in range(len(poly)):
            (x0, y0), (x1, y1) = poly[i], poly[(i + 1) % len(poly)]
            if (y0 <= y < y1) or (y1 <= y < y0):
                xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
        xs.sort()
        for i in range(0, len(xs) - 1, 2):
            if xs[i + 1] - xs[i] >= 0.5:
                out.append([(xs[i], y), (xs[i + 1], y)])
        y += FILLSTEP
    return out


def circle(cx, cy, r, n=32):
    """Closed polygon, starting at the top, anticlockwise on screen."""
    return [(cx - r * math.sin(2 * math.pi * i / n), cy - r * math.cos(2 * math.pi * i / n))
            for i in range(n)]


def closed(poly):
    return list(poly) + [poly[0]]


def star(cx, cy, r):
    pts = []
    for i in range(10):
        rr = r if i % 2 == 0 else r * 0.382
        a = math.pi * i / 5
        pts.append((cx - rr * math.sin(a), cy - rr * math.cos(a)))
    return pts


def box(x0, y0, x1, y1):
    return [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]


def lenticular(left):
    """【 (left=True) or 】: a solid bracket, thick along its stem."""
    poly = [(44, 10), (44, 118), (88, 118), (80, 110), (60, 104), (60, 24), (80, 18), (88, 10)]
    if not left:
        poly = [(128 - x, y) for x, y in poly]
    return poly


PROCEDURAL = {
    0xA1A4: lambda: [[(62, 62), (66, 66)]],                             # ·
    0xA1A5: lambda: [[(40, 18), (88, 18)]],                             # ˉ
    0xA1A6: lambda: [[(48, 14), (64, 28), (80, 14)]],                   # ˇ
    0xA1AA: lambda: [[(2, 64), (126, 64)]],                             # —
    0xA1AD: lambda: [[(18 + 42 * i, 62), (22 + 42 * i, 66)] for i in range(3)],  # …
    0xA1BE: lambda: polygonfill(lenticular(True)),                      # 【
    0xA1BF: lambda: polygonfill(lenticular(False)),                     # 】
    0xA1EE: lambda: [closed(star(64, 66, 50))],                         # ☆, the size of ★
    0xA1EF: lambda: polygonfill(star(64, 66, 50)),                      # ★
    0xA1F0: lambda: [closed(circle(64, 64, 46))],                       # ○
    0xA1F1: lambda: polygonfill(circle(64, 64, 46)),                    # ●
    0xA1F2: lambda: [closed(circle(64, 64, 46)), closed(circle(64, 64, 28))],   # ◎
    0xA1F3: lambda: [closed([(64, 14), (16, 64), (64, 114), (112, 64)])],       # ◇
    0xA1F4: lambda: polygonfill([(64, 14), (16, 64), (64, 114), (112, 64)]),    # ◆
    0xA1F5: lambda: [closed(box(20, 20, 108, 108))],                    # □
    0xA1F6: lambda: polygonfill(box(20, 20, 108, 108)),                 # ■
    0xA1F7: lambda: [closed([(64, 14), (12, 108), (116, 108)])],        # △
    0xA1F8: lambda: polygonfill([(64, 14), (12, 108), (116, 108)]),     # ▲
    0xA1FE: lambda: polygonfill(box(12, 42, 116, 58)) + polygonfill(box(12, 72, 116, 88)),  # 〓
}

# Hershey glyphs used as they are, at full width: code -> (font, slot).
HERSHEY = {
    0xA1C0: ("mathlow", 1),     # ±
    0xA1C1: ("mathlow", 3),     # ×
    0xA1C2: ("mathlow", 88),    # ÷
    0xA1C6: ("greeks", 50),     # ∑
    0xA1C7: ("greeks", 48),     # ∏
    0xA1C8: ("mathlow", 69),    # ∪
    0xA1C9: ("mathlow", 71),    # ∩
    0xA1CA: ("mathlow", 72),    # ∈
    0xA1CD: ("mathlow", 90),    # ⊥
    0xA1CE: ("mathlow", 89),    # ∥
    0xA1CF: ("mathlow", 92),    # ∠
    0xA1D4: ("mathlow", 32),    # ≡
    0xA1D8: ("mathlow", 62),    # ∝
    0xA1D9: ("mathlow", 31),    # ≠
    0xA1DC: ("mathlow", 6),     # ≤
    0xA1DD: ("mathlow", 7),     # ≥
    0xA1DE: ("mathlow", 63),    # ∞
    0xA1E0: ("mathlow", 94),    # ∴
    0xA1E3: ("mathlow", 64),    # °
    0xA1E7: ("rowmans", 4),     # ＄
    0xA1FA: ("mathlow", 73),    # →
    0xA1FB: ("mathlow", 75),    # ←
    0xA1FC: ("mathlow", 74),    # ↑
    0xA1FD: ("mathlow", 76),    # ↓
    0xA1AB: ("rowmans", 94),    # ～ (the single-line ~ of fixes.json)
}

# Full-width punctuation traced from the CJK face, which places and sizes
# it as 、 and 。 (lower left, or at the left of the cell), not as Latin.
TRACED_A3 = (0xA1, 0xAC, 0xAE, 0xBA, 0xBB, 0xBF)    # ！ ， ． ： ； ？

# Hershey-unit strokes for glyphs composed from parts.
COMPOSED_A3 = {
    0xA4: [[(-8, -12), (0, -2), (8, -12)], [(0, -2), (0, 9)], [(-6, -1), (6, -1)],
           [(-6, 3), (6, 3)]],                                      # ￥
    0xFE: [[(-10, -16), (10, -16)]],                                # ￣
}


# ------------------------------------------------------------------ pinyin

TONES = {   # Hershey units above a small letter (x height top at y = -5)
    1: [[(-5, -9), (5, -9)]],
    2: [[(3, -13), (-2, -8)]],
    3: [[(-4, -12), (0, -8), (4, -12)]],
    4: [[(-2, -13), (3, -8)]],
}
UMLAUT = [[(-4, -9), (-3, -8)], [(3, -9), (4, -8)]]
CIRCUMFLEX = [[(-4, -8), (0, -12), (4, -8)]]


def raised(strokes, dy):
    return [[(x, y + dy) for x, y in s] for s in strokes]


def pinyin(ch):
    """ā á ǎ à ... ü ê: a rowmans small letter with a tone mark drawn on it."""
    decomposed = unicodedata.normalize("NFD", ch)
    base, marks = decomposed[0], decomposed[1:]
    strokes = fontgen.hersheystrokes("rowmans", ord(base) - 32)
    if base == "i":      # the stem only: the tone mark takes the dot's place
        strokes = [s for s in strokes if max(p[1] for p in s) - min(p[1] for p in s) > 3]
    extra = []
    lift = 0
    if "\u0308" in marks:
        extra += UMLAUT
        lift = -5
    tone = {"\u0304": 1, "\u0301": 2, "\u030c": 3, "\u0300": 4}
    for m in marks:
        if m in tone:
            extra += raised(TONES[tone[m]], lift)
        if m == "\u0302":
            extra += CIRCUMFLEX
    return fontgen.scaled([list(s) for s in strokes] + extra, 64, 3.6, 100, 3.6)


# ------------------------------------------------------------- box drawing

def boxarms(ch):
    """(up, right, down, left) weights 0 none, 1 light, 2 heavy, and the
    dash count (0 for solid) of a box-drawing character, from its name."""
    name = unicodedata.name(ch)[len("BOX DRAWINGS "):]
    words = name.split()
    dashes = {"DOUBLE": 2, "TRIPLE": 3, "QUADRUPLE": 4}
    if "DASH" in words:
        w = 2 if words[0] == "HEAVY" else 1
        n = dashes[words[1]]
        return ((w, 0, w, 0) if words[-1] == "VERTICAL" else (0, w, 0, w)), n
    glob = {"LIGHT": 1, "HEAVY": 2}.get(words[0], 0)
    arms = {"UP": 0, "RIGHT": 0, "DOWN": 0, "LEFT": 0}
    for part in name.split(" AND "):
        pw = [w for w in part.split() if w in ("LIGHT", "HEAVY")]
        weight = {"LIGHT": 1, "HEAVY": 2}[pw[-1]] if pw else glob
        for w in part.split():
            if w in arms:
                arms[w] = weight
            elif w == "VERTICAL":
                arms["UP"] = arms["DOWN"] = weight
            elif w == "HORIZONTAL":
                arms["LEFT"] = arms["RIGHT"] = weight
    return (arms["UP"], arms["RIGHT"], arms["DOWN"], arms["LEFT"]), 0


def boxglyph(ch):
    """Arms from the centre (64, 64) to the cell edges; a heavy arm is three
    parallel lines 2 units apart, overlapping the centre by 2 units."""
    (up, right, down, left), dashes = boxarms(ch)
    c, lo, hi = 64, 0, 127
    strokes = []

    def seg(a, b, horizontal, weight):
        offs = [-2, 0, 2] if weight == 2 else [0]
        if dashes:
            span = (b - a) / dashes
            parts = [(a + k * span + span * 0.2, a + (k + 1) * span - span * 0.2)
                     for k in range(dashes)]
        else:
            parts = [(a, b)]
        for o in offs:
            for p, q in parts:
                strokes.append([(p, c + o), (q, c + o)] if horizontal else
                               [(c + o, p), (c + o, q)])

    def pair(first, second, horizontal):
        ext = lambda w: 2 if (w == 2 or max(up, right, down, left) == 2) else 0
        if first and first == second:
            seg(lo, hi, horizontal, first)
            return
        if first:
            seg(lo, c + ext(first) * (1 if first == 2 else 0), horizontal, first)
        if second:
            seg(c - (2 if second == 2 else 0), hi, horizontal, second)
    pair(left, right, True)
    pair(up, down, False)
    return strokes


# ------------------------------------------------------------------ tracing

def traced(lead, trail):
    ch = fontgen.gbkchar(lead, trail)
    if lead == 0xA7:   # Cyrillic: rowmans size, baseline 100, centred
        return trace.trace(ch, size=103, baseline=100, centre=True)
    return trace.trace(ch)


def applytracedfix(code, strokes):
    """fixes.json's corrections of a traced glyph (see the file's comment)."""
    fix = fontgen.FIXES["traced"].get(f"{code >> 8:02X}{code & 0xFF:02X}")
    if not fix:
        return strokes
    if "strokes" in fix:
        strokes = [[tuple(p) for p in s] for s in fix["strokes"]]
    else:
        strokes = [list(s) for s in strokes]
        for i in fix.get("reverse", []):
            strokes[i] = strokes[i][::-1]
        for i, j in fix.get("join", []):
            tail = strokes[j]
            if math.dist(strokes[i][-1], tail[0]) < 0.5:
                tail = tail[1:]
            strokes[i] = strokes[i] + tail
            strokes[j] = None
        if "order" in fix:
            strokes = [strokes[i] for i in fix["order"]]
        drop = set(fix.get("drop", []))
        strokes = [s for i, s in enumerate(strokes) if s is not None and i not in drop]
        strokes += [[tuple(p) for p in s] for s in fix.get("add", [])]
    if fix.get("centre"):
        xs = [x for s in strokes for x, _ in s]
        dx = 64 - (min(xs) + max(xs)) / 2
        strokes = [[(x + dx, y) for x, y in s] for s in strokes]
    return strokes


# -------------------------------------------------------------------- rows

def buildsymbols():
    syms = {}
    # A3: full-width ASCII from rowmans at full width; ￥ and ￣ composed.
    for t in range(0xA1, 0xFF):
        if t in COMPOSED_A3:
            syms[(0xA3, t)] = ("composed", hpts(COMPOSED_A3[t]))
        elif t in TRACED_A3:
            syms[(0xA3, t)] = ("traced", applytracedfix(0xA3 << 8 | t, traced(0xA3, t)))
        else:
            syms[(0xA3, t)] = ("rowmans", hfull("rowmans", t - 0xA0))
    # A6: Greek capitals A6A1..A6B8 and small letters A6C1..A6D8.
    for i in range(24):
        syms[(0xA6, 0xA1 + i)] = ("greeks", hfull("greeks", 33 + i))
        syms[(0xA6, 0xC1 + i)] = ("greeks", hfull("greeks", 65 + i))
    # A8A1..A8BA: pinyin letters composed from rowmans.
    for t in range(0xA1, 0xBB):
        syms[(0xA8, t)] = ("composed", pinyin(fontgen.gbkchar(0xA8, t)))
    # A9: box drawing.
    for t in range(0xA4, 0xF0):
        syms[(0xA9, t)] = ("procedural", boxglyph(fontgen.gbkchar(0xA9, t)))
    for code, make in PROCEDURAL.items():
        syms[(code >> 8, code & 0xFF)] = ("procedural", make())
    for code, (font, slot) in HERSHEY.items():
        src = font if font in ("rowmans", "greeks") else "hershey"
        syms[(code >> 8, code & 0xFF)] = (src, hfull(font, slot))
    # Everything else defined in A1, A2, A4, A5, A7, A8: traced.
    for lead in (0xA1, 0xA2, 0xA4, 0xA5, 0xA7, 0xA8):
        for t in range(0xA1, 0xFF):
            if (lead, t) in syms or fontgen.gbchar(lead, t) is None or \
                    (lead, t) in fontgen.NOGLYPH:
                continue
            code = lead << 8 | t
            syms[(lead, t)] = ("traced", applytracedfix(code, traced(lead, t)))
    return syms
