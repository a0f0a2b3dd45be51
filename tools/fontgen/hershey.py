"""Reader for Hershey fonts in James Hurt's .jhf format.

A record is: 5-character glyph number, 3-character vertex count, then pairs
of characters; the first pair holds the left and right bounds, each further
pair is a point (coordinate = character code - ord('R'), x right, y down) and
the pair " R" lifts the pen.  In the Debian files a record is one line.
"""

HERSHEYDIR = "/usr/share/hershey-fonts"


class hglyph:
    """One Hershey glyph: bounds and strokes in Hershey units (y down)."""

    def __init__(self, left, right, strokes):
        self.left = left
        self.right = right
        self.strokes = strokes  # list of lists of (x, y) ints


def parseline(line):
    count = int(line[5:8])
    body = line[8:8 + 2 * count]
    left = ord(body[0]) - ord("R")
    right = ord(body[1]) - ord("R")
    strokes, cur = [], []
    for i in range(2, len(body), 2):
        pair = body[i:i + 2]
        if pair == " R":
            if cur:
                strokes.append(cur)
            cur = []
        else:
            cur.append((ord(pair[0]) - ord("R"), ord(pair[1]) - ord("R")))
    if cur:
        strokes.append(cur)
    return hglyph(left, right, strokes)


_cache = {}


def loadfont(name):
    """All glyphs of HERSHEYDIR/name.jhf in file order (slot 0 = first line)."""
    if name not in _cache:
        with open(f"{HERSHEYDIR}/{name}.jhf", encoding="latin-1") as f:
            _cache[name] = [parseline(l.rstrip("\n")) for l in f if l.strip()]
    return _cache[name]


def glyph(name, slot):
    return loadfont(name)[slot]
