"""Centre lines traced from Noto Sans CJK SC.

trace(ch, ...) renders one character at PX pixels a grid unit, skeletonizes it
(skimage, method 'lee'), turns the skeleton into a graph of junctions, ends
and the pixel paths between them, trims short spurs, joins the two branches
that run straight through a junction, turns dots into short strokes and
simplifies the result.  Returns strokes in grid units (128 cell, y down),
ordered top to bottom then left to right, each drawn left to right or top
to bottom (closed loops start at their top and run anticlockwise).
"""
import math

import numpy as np
from PIL import Image, ImageDraw, ImageFont
from skimage.morphology import skeletonize
from skimage.measure import label

import fontgen

FONTFILE = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
FACE = 2            # Noto Sans CJK SC inside the collection
PX = 4              # pixels a grid unit (512 px cell)
SIMPLIFY = 0.75     # grid units
SPUR = 9.0          # grid units: shorter branches ending free are spurs
BRIDGE = 6.0        # grid units: junctions closer than this are merged
SHORT = 4.0         # grid units: shorter pieces of a bigger component are dropped
DOT = 24.0          # grid units: round components smaller than this are dots
DOTROUND = 1.4      # a dot whose axes differ more than this is a tick

_fonts = {}


def render(ch, size, baseline, centre):
    """Binary image (bool, 128*PX square) of ch at size grid units an em,
    baseline at grid y 'baseline'; centred on x = 64 when centre is true,
    else placed with its em box starting at x = 0."""
    n = 128 * PX
    key = size
    if key not in _fonts:
        _fonts[key] = ImageFont.truetype(FONTFILE, size * PX, index=FACE)
    font = _fonts[key]
    img = Image.new("L", (n, n), 0)
    d = ImageDraw.Draw(img)
    if centre:
        l, t, r, b = d.textbbox((0, baseline * PX), ch, font=font, anchor="ls")
        x = n / 2 - (l + r) / 2
    else:
        x = 0
    d.text((x, baseline * PX), ch, font=font, fill=255, anchor="ls")
    return np.array(img) > 127


NB = [(-1, -1), (-1, 0), (-1, 1), (0, -1), (0, 1), (1, -1), (1, 0), (1, 1)]


def skeletongraph(skel):
    """Nodes (clusters of pixels of degree != 2) and edges (pixel paths)."""
    pix = set(zip(*np.nonzero(skel)))
    pix = {(int(y), int(x)) for y, x in pix}

    def nbrs(p):
        return [(p[0] + dy, p[1] + dx) for dy, dx in NB if (p[0] + dy, p[1] + dx) in pix]

    deg = {p: len(nbrs(p)) for p in pix}
    nodepix = {p for p in pix if deg[p] != 2}
    # clusters of node pixels
    cluster = {}
    nodes = []
    for p in sorted(nodepix):
        if p in cluster:
            continue
        stack, members = [p], []
        cluster[p] = len(nodes)
        while stack:
            q = stack.pop()
            members.append(q)
            for r in nbrs(q):
                if r in nodepix and r not in cluster:
                    cluster[r] = len(nodes)
                    stack.append(r)
        cy = sum(m[0] for m in members) / len(members)
        cx = sum(m[1] for m in members) / len(members)
        nodes.append((cx, cy))
    edges = []
    used = set()
    for p in sorted(nodepix):
        for q in sorted(nbrs(p)):
            if q in nodepix or q in used:
                continue
            path = [p, q]
            used.add(q)
            prev, cur = p, q
            end = None
            while True:
                cands = [r for r in nbrs(cur) if r != prev and r not in used]
                nodec = [r for r in nbrs(cur) if r in nodepix and r != prev]
                nxt = None
                for r in sorted(nodec):
                    if r != p or len(path) > 3:
                        nxt = r
                        break
                if nxt is not None and (not cands or nxt in nodepix):
                    path.append(nxt)
                    end = cluster[nxt]
                    break
                if not cands:
                    break
                nxt = sorted(cands)[0]
                used.add(nxt)
                path.append(nxt)
                prev, cur = cur, nxt
            if end is None:      # ran into a dead end: make it a node
                nodes.append((path[-1][1], path[-1][0]))
                end = len(nodes) - 1
            edges.append([cluster[p], end, [(x, y) for y, x in path]])
    # pure cycles
    for p in sorted(pix - nodepix - used):
        if p in used:
            continue
        path = [p]
        used.add(p)
        prev, cur = None, p
        while True:
            cands = [r for r in nbrs(cur) if r != prev and r not in used]
            if not cands:
                break
            nxt = sorted(cands)[0]
            used.add(nxt)
            path.append(nxt)
            prev, cur = cur, nxt
        path.append(p)
        nodes.append((p[1], p[0]))
        k = len(nodes) - 1
        edges.append([k, k, [(x, y) for y, x in path]])
    return nodes, edges


def pathlen(pts):
    return sum(math.hypot(pts[i + 1][0] - pts[i][0], pts[i + 1][1] - pts[i][1])
               for i in range(len(pts) - 1))


def direction(pts, fromstart, reach):
    """Unit vector leaving the path's start (or end) over about reach px."""
    seq = pts if fromstart else pts[::-1]
    a = seq[0]
    b = seq[-1]
    for p in seq:
        if math.hypot(p[0] - a[0], p[1] - a[1]) >= reach:
            b = p
            break
    dx, dy = b[0] - a[0], b[1] - a[1]
    n = math.hypot(dx, dy) or 1.0
    return dx / n, dy / n


def simplifygraph(nodes, edges, spur):
    """Trim spurs, then merge through nodes of degree two; repeat."""
    changed = True
    while changed:
        changed = False
        deg = {}
        for a, b, _ in edges:
            deg[a] = deg.get(a, 0) + 1
            deg[b] = deg.get(b, 0) + 1
        for i, (a, b, pts) in enumerate(edges):
            if a == b:
                continue
            if (deg[a] == 1) != (deg[b] == 1) and pathlen(pts) < spur and \
                    max(deg[a], deg[b]) >= 3:
                del edges[i]
                changed = True
                break
        if changed:
            continue
        # two junctions joined by a short bridge are one crossing
        for i, (a, b, pts) in enumerate(edges):
            if a != b and deg[a] >= 3 and deg[b] >= 3 and pathlen(pts) < BRIDGE * PX:
                nodes[a] = ((nodes[a][0] + nodes[b][0]) / 2, (nodes[a][1] + nodes[b][1]) / 2)
                del edges[i]
                for e in edges:
                    if e[0] == b:
                        e[0] = a
                    if e[1] == b:
                        e[1] = a
                changed = True
                break
        if changed:
            continue
        for n in range(len(nodes)):
            inc = [i for i, e in enumerate(edges) if n in (e[0], e[1]) and e[0] != e[1]]
            if deg.get(n) == 2 and len(inc) == 2:
                i, j = inc
                ei, ej = edges[i], edges[j]
                pi = ei[2] if ei[1] == n else ei[2][::-1]
                pj = ej[2] if ej[0] == n else ej[2][::-1]
                a = ei[0] if ei[1] == n else ei[1]
                b = ej[1] if ej[0] == n else ej[0]
                merged = [a, b, pi + pj[1:]]
                edges[:] = [e for k, e in enumerate(edges) if k not in (i, j)] + [merged]
                changed = True
                break
    return edges


def strokesfromgraph(nodes, edges, reach):
    """Join, at each junction, the pairs of branches that run straight
    through it (turning less than 40 degrees); every other branch ends there."""
    nodepos = nodes
    # ends: (edge index, at start?) per node
    ends = {}
    for i, (a, b, pts) in enumerate(edges):
        ends.setdefault(a, []).append((i, True))
        ends.setdefault(b, []).append((i, False))
    link = {}   # (edge, atstart) -> (edge, atstart)
    for n, lst in ends.items():
        if len(lst) < 3:
            if len(lst) == 2 and lst[0][0] != lst[1][0]:
                link[lst[0]] = lst[1]
                link[lst[1]] = lst[0]
            continue
        dirs = {k: direction(edges[k[0]][2], k[1], reach) for k in lst}
        pairs = []
        for x in range(len(lst)):
            for y in range(x + 1, len(lst)):
                if lst[x][0] == lst[y][0]:
                    continue
                dx, dy = dirs[lst[x]], dirs[lst[y]]
                cos = dx[0] * dy[0] + dx[1] * dy[1]
                pairs.append((cos, lst[x], lst[y]))
        pairs.sort()
        taken = set()
        for cos, p, q in pairs:
            if cos > -math.cos(math.radians(40)):
                break
            if p in taken or q in taken:
                continue
            taken.add(p)
            taken.add(q)
            link[p] = q
            link[q] = p
    # snap the path ends to their node centres
    for a, b, pts in edges:
        if a != b:
            pts[0] = nodepos[a]
            pts[-1] = nodepos[b]
    strokes = []
    done = set()
    for i in range(len(edges)):
        if i in done:
            continue
        # walk back to a free end
        start = (i, True)
        seen = {i}
        while start in link:
            j, s = link[start]
            if j in seen:
                break
            seen.add(j)
            start = (j, not s)
        # walk forward
        pts = []
        cur = start
        while True:
            j, atstart = cur
            if j in done:
                break
            done.add(j)
            p = edges[j][2] if atstart else edges[j][2][::-1]
            pts += p if not pts else p[1:]
            other = (j, not atstart)
            if other not in link:
                break
            cur = link[other]
        strokes.append(pts)
    return strokes


def orient(s):
    """Left to right for flat strokes, top to bottom otherwise; closed loops
    start at the top and run anticlockwise (on screen, y down)."""
    if len(s) > 3 and math.hypot(s[0][0] - s[-1][0], s[0][1] - s[-1][1]) < 1.0:
        ring = s[:-1]
        k = min(range(len(ring)), key=lambda i: (ring[i][1], ring[i][0]))
        ring = ring[k:] + ring[:k]
        area = sum(ring[i][0] * ring[(i + 1) % len(ring)][1] -
                   ring[(i + 1) % len(ring)][0] * ring[i][1] for i in range(len(ring)))
        if area > 0:   # clockwise on screen: reverse
            ring = [ring[0]] + ring[1:][::-1]
        return ring + [ring[0]]
    dx, dy = s[-1][0] - s[0][0], s[-1][1] - s[0][1]
    if abs(dx) >= 2 * abs(dy):
        return s if dx >= 0 else s[::-1]
    return s if dy >= 0 else s[::-1]


def dot(xs, ys):
    """The stroke of a small component (pixel centres in grid units): a
    short stroke along its long axis when it is elongated (a tick such as
    a voicing mark), else a small closed ring, so a full stop reads as a
    dot and not as a tick."""
    cx, cy = xs.mean(), ys.mean()
    cov = np.cov(np.vstack([xs, ys]))
    vals, vecs = np.linalg.eigh(cov)        # ascending
    minor, major = math.sqrt(max(vals[0], 0.0)), math.sqrt(max(vals[1], 0.0))
    if major > DOTROUND * minor:
        # a uniform bar of length L has a deviation of L / sqrt(12) along
        # it; the centre line is shorter than the bar by its width
        half = max(1.0, math.sqrt(12) * (major - minor) / 2)
        ux, uy = vecs[0][1], vecs[1][1]
        return orient([(cx - ux * half, cy - uy * half), (cx + ux * half, cy + uy * half)])
    r = max(1.5, math.sqrt(12) * minor / 5)
    return closedring(cx, cy, r)


def closedring(cx, cy, r, n=8):
    """n points on a circle, from the top anticlockwise on screen, closed."""
    ring = [(cx - r * math.sin(2 * math.pi * i / n), cy - r * math.cos(2 * math.pi * i / n))
            for i in range(n)]
    return ring + [ring[0]]


def trace(ch, size=128, baseline=112.64, centre=False):
    img = render(ch, size, baseline, centre)
    strokes = []
    lab = label(img, connectivity=2)
    for k in range(1, lab.max() + 1):
        comp = lab == k
        ys, xs = np.nonzero(comp)
        w = (xs.max() - xs.min() + 1) / PX
        h = (ys.max() - ys.min() + 1) / PX
        if max(w, h) < DOT and max(w, h) < 2 * min(w, h):
            strokes.append(dot(xs / PX, ys / PX))
            continue
        skel = skeletonize(comp, method="lee") > 0
        nodes, edges = skeletongraph(skel)
        edges = simplifygraph(nodes, edges, SPUR * PX)
        found = []
        for s in strokesfromgraph(nodes, edges, 6 * PX):
            pts = [(x / PX, y / PX) for x, y in s]
            pts = fontgen.simplify(pts, SIMPLIFY)
            if len(pts) >= 2 and pathlen(pts) >= 1.5:
                found.append(orient(pts))
        # short pieces left between two junctions are junction noise
        longer = [s for s in found if pathlen(s) >= SHORT]
        found = longer or found
        strokes += found
        if not found:     # a blob whose skeleton is a point: a dot
            cx, cy = xs.mean() / PX, ys.mean() / PX
            strokes.append([(cx - 1, cy - 1), (cx + 1, cy + 1)])
    strokes.sort(key=lambda s: (round(min(p[1] for p in s) / 8), min(p[0] for p in s)))
    return strokes
