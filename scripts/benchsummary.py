#!/usr/bin/env python3
"""Summarises one run of the benchmark programs.

Usage: benchsummary.py RESULTS_DIR HEADER_FILE

RESULTS_DIR holds one Google Benchmark JSON file per program (NAME.json);
HEADER_FILE the run's first lines (date, commit, machine). Writes
docs/bench-results.json (every program's results), docs/bench-results.txt
(the header, then every workload with our figure, the peer's figure from
the same program run, their ratio, the target and whether it is met) and,
between the markers below in docs/PERFORMANCE.md, the same rows as one
Markdown table, the rows that differ only in the text style gathered into
one.
"""
import glob
import json
import os
import re
import sys

BEGIN = "<!-- figures:begin -->"
END = "<!-- figures:end -->"
MB = 1e6 / 2**20  # MiB in a megabyte


class row:
    """One workload: our figure, the peer's (None: no peer), the target."""

    def __init__(self, group, what, ours, unit, peer=None, peername="", target="",
                 met=None, ratio=None):
        self.group = group  # rows of one group share one line of the Markdown table
        self.what = what
        self.ours = ours
        self.unit = unit
        self.peer = peer
        self.peername = peername
        self.target = target
        self.met = met  # True, False, or None when there is no target
        # ours / peer unless given
        self.ratio = ratio if ratio is not None else (ours / peer if peer else None)


def load(folder):
    runs = {}
    for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
        with open(path) as f:
            text = f.read()
        if text.strip():  # a program whose benchmarks were all filtered out writes nothing
            runs[os.path.basename(path)[:-5]] = json.loads(text)
    bench = {}
    for run in runs.values():
        for b in run.get("benchmarks", []):
            if b.get("run_type", "iteration") == "iteration" and not b.get("error_occurred"):
                # "startup/iterations:10/manual_time" is "startup"
                bench[re.sub(r"/(iterations|manual_time|real_time)[^/]*", "", b["name"])] = b
    return runs, bench


def ms(b):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
    return b["real_time"] * scale


def natural(name):
    return [int(x) if x.isdigit() else x for x in re.split(r"(\d+)", name)]


def rows(bench):
    out = []

    def timed(group, what, ours, peer, peername, target, met):
        if ours not in bench:
            return
        o = ms(bench[ours])
        p = ms(bench[peer]) if peer in bench else None
        out.append(row(group, what, o, "ms", p, peername, target,
                       met(o, p) if p is not None or peer is None else None))

    if "BM_findglyph" in bench and "BM_findglyphlinear" in bench:
        o, p = ms(bench["BM_findglyph"]) * 1000, ms(bench["BM_findglyphlinear"]) * 1000
        out.append(row("lookup", "glyph lookup, 1000 characters", o, "µs", p, "linear lookup",
                       "≥ 1000× faster", p / o >= 1000))
    families = [
        (r"editor/size:(\d+)/style:(\d)$", "pango/size:{0}/style:{1}", "pango + cairo",
         "editor redraw, unchanged 1920 × 1080 page, size {0}",
         lambda s: ("≤ 8 ms, faster than the peer", lambda o, p: o <= 8 and o < p)),
        (r"editor_cold/size:(\d+)/style:(\d)$", "pango_layout/size:{0}/style:{1}",
         "pango, new layout", "editor first draw (cache empty), size {0}",
         lambda s: ("faster than the peer", lambda o, p: o < p) if s == "0" else
         ("≤ 2× the peer", lambda o, p: o <= 2 * p)),
        (r"editor_brush/size:(\d+)/style:(\d)$", "pango_ukai/size:{0}/style:{1}",
         "pango + cairo, UKai",
         "editor redraw in the brush style, unchanged 1920 × 1080 page, size {0}",
         lambda s: ("faster than the peer", lambda o, p: o < p)),
        (r"editor_brush_cold/size:(\d+)/style:(\d)$",
         "pango_ukai_cold/size:{0}/style:{1}", "pango, new layout and size, UKai",
         "editor first draw in the brush style (masks empty), size {0}",
         lambda s: ("faster than the peer", lambda o, p: o < p)),
    ]
    for pattern, peer, peername, what, target in families:
        for name in sorted(bench, key=natural):
            m = re.match(pattern, name)
            if m:
                t, met = target(m[2])
                group = what.format(m[1]) + (", style 0" if m[2] == "0" and "cold" in name
                                             else "")
                timed(group, f"{what.format(m[1])}, style {m[2]}", name,
                      peer.format(m[1], m[2]), peername, t, met)
    for name in sorted(bench, key=natural):
        m = re.match(r"editor_type/width:(\d+)/size:(\d+)/style:(\d)$", name)
        if m:
            what = f"one hanzi typed, {m[1]} wide, size {m[2]}"
            timed(what, f"{what}, style {m[3]}", name,
                  f"pango_type/width:{m[1]}/size:{m[2]}/style:{m[3]}", "pango, new layout",
                  "faster than the peer", lambda o, p: o < p)
    timed("open a 50 MB novel", "open a 50 MB GBK novel, first page shown", "text_open",
          "gtk_settext", "GtkTextBuffer set_text", "≤ 1 s, faster than the peer",
          lambda o, p: o <= 1000 and o < p)
    for at, where in ((0, "start"), (1, "middle"), (2, "end")):
        timed(f"hanzi typed at the {where} of 50 MB",
              f"one hanzi typed at the {where} of 50 MB, redraw included",
              f"text_type/size:50000/at:{at}", f"text_type/size:100/at:{at}",
              "the same in 100 KB", "≤ 1 ms, ≤ 2× the peer", lambda o, p: o <= 1 and o <= 2 * p)
    timed("hanzi typed at the start after the end", "one hanzi typed at the start of 50 MB "
          "right after one at the end", "text_type_ends", None, "", "≤ 1 ms", lambda o, p: o <= 1)
    timed("replace 10,000 ranges", "10,000 ranges of 50 MB replaced as one undo step, laid out",
          "text_replaceranges", None, "", "", lambda o, p: None)
    timed("find the last word", "find the last occurrence of a 4-character word, 50 MB GBK text",
          "find_last", "gtk_backward_search", "GtkTextBuffer backward_search", "≤ 100 ms",
          lambda o, p: o <= 100)
    timed("count the matches", "count the matches of a frequent word (10,000), 50 MB GBK text",
          "find_count", None, "", "", lambda o, p: None)
    timed("replace all", "replace all of a frequent word (10,000 matches), 50 MB GBK text: "
          "find and build the new text", "replace_all", None, "", "≤ 1 s", lambda o, p: o <= 1000)
    timed("replace all in the editor", "replace all in the editor, 50 MB GBK text, 10,000 matches, "
          "undo step and layout included", "replace_all_editor", None, "", "≤ 1 s",
          lambda o, p: o <= 1000)
    if "text_memory" in bench:
        b = bench["text_memory"]
        out.append(row("text memory", f"resident memory for a 50 MB text, undo history included "
                       f"({b['times']:.2f}× the text)", b["mib"], "MiB",
                       target="≤ 3× the text", met=b["times"] <= 3))
    for kind, name in ((1, "one gap buffer"), (2, "a piece table")):
        timed("buffer structures", f"a byte put in at the end, then the start, of 50 MB "
              f"(blocks; peer {name})", "structure_ends/kind:0", f"structure_ends/kind:{kind}",
              name, "", lambda o, p: None)
    for key, what, target, met in [
            ("defaultline", "flight frame, default line", "faster than the peer",
             lambda o, p: o < p),
            ("fullline", "flight frame, full 79-byte line", "≤ 1.5 ms, faster than the peer",
             lambda o, p: o <= 1.5 and o < p),
            ("complexline", "flight frame, 79 bytes of the densest glyph", "", None)]:
        timed(what, what, f"flightframe/{key}", f"cairoframe/{key}", "cairo", target,
              met or (lambda o, p: None))
    for key, what, target, met in [
            ("defaultline", "flight frame in the brush style, default line",
             "faster than the peer", lambda o, p: o < p),
            ("fullline", "flight frame in the brush style, full 79-byte line",
             "≤ 3 ms, faster than the peer", lambda o, p: o <= 3 and o < p)]:
        timed(what, what, f"brushframe/{key}", f"cairobrushframe/{key}", "cairo fill", target,
              met)
    lines = {"yong": "永 alone", "line": "8 hanzi"}
    for name in sorted(bench, key=natural):
        m = re.match(r"writeframe/(\w+)/style:(\d)$", name)
        if m and "worst_ms" in bench[name]:
            # The slowest frame of a whole writing.
            what = f"写字 frame, slowest, 1920 × 1080, {lines.get(m[1], m[1])}"
            o = bench[name]["worst_ms"]
            out.append(row(what, f"{what}, style {m[2]}", o, "ms", target="≤ 16.7 ms (60 Hz)",
                           met=o <= 16.7))
    for name in sorted(bench):
        if name.startswith("keystroke/"):
            engine = name[10:].split("_")[0]
            timed(f"input method, one letter, {engine}",
                  f"input method letter {name[10:]}", name, None, "", "≤ 0.5 ms",
                  lambda o, p: o <= 0.5)
    o, p = bench.get("keylatency/quillarc"), bench.get("keylatency/gedit")
    if o and p:
        om, pm = ms(o), ms(p)
        out.append(row("key to screen, median", "key to screen (Xvfb), median", om, "ms", pm,
                       "gedit", "≤ 16 ms", om <= 16))
        if "p90_ms" in o and "p90_ms" in p:
            out.append(row("key to screen, 90th percentile",
                           "key to screen (Xvfb), 90th percentile", o["p90_ms"], "ms",
                           p["p90_ms"], "gedit", "no slower than the peer",
                           o["p90_ms"] <= p["p90_ms"]))
    if "startup" in bench:
        timed("start", "start to first shown frame (Xvfb)", "startup", "startup_emptywindow",
              "empty GTK window", "≤ 1.25× the peer", lambda o, p: o <= 1.25 * p)
        b = bench["startup"]
        if "idle_rss_mib" in b:
            o = b["idle_rss_mib"]
            e = bench.get("startup_emptywindow", {}).get("idle_rss_mib")
            out.append(row("idle", "resident memory, GTK program idle", o, "MiB", e,
                           "empty GTK window", "≤ 1.25× the peer, ≤ 60 MB",
                           o <= 60 * MB and (e is None or o <= 1.25 * e)))
    for name, what in [("canvas_park", "canvas parked: a page of text packed, pages given back"),
                       ("canvas_wake", "canvas woken: pages faulted in again, unpacked")]:
        timed(what, what, name, None, "", "", lambda o, p: None)
    if "flightmemory" in bench:
        b = bench["flightmemory"]
        out.append(row("headless", "resident memory, headless program idle", b["before"],
                       "MiB", target="≤ 60 MB", met=b["before"] <= 60 * MB))
        for k in ("defaultline", "fullline", "complexline"):
            if k + "_peak" in b:
                v = b[k + "_peak"]
                out.append(row("peak " + k, "resident memory, peak of a flight, " + k, v,
                               "MiB", target="≤ 200 MB", met=v <= 200 * MB))
    for name, what, least in [
            ("BM_ExportShowGif", "export of the whole show, GIF 960 × 540", 10),
            ("BM_ExportShowWebp", "export of the whole show, WebP 960 × 540", 3),
            ("BM_ExportShowMp4At1080", "export of the whole show, MP4 1920 × 1080", 5),
            ("BM_ExportShowMp4", "export of the whole show, MP4 960 × 540", None),
            ("BM_ExportShowWebm", "export of the whole show, WebM 960 × 540", None)]:
        b = bench.get(name)
        if not b or "seconds" not in b:
            continue
        s, times = b["seconds"], b["times_real_time"]
        out.append(row(what, what, s, "s", s * times, "the show's real time",
                       f"≥ {least}× faster" if least else "",
                       times >= least if least else None))
        if "size_vs_peer" in b and "Mp4" in name:
            size = what.replace("export of the whole show", "size of the whole show")
            out.append(row(size, size, b["bytes"] / 2**20, "MiB", b["peer_bytes"] / 2**20,
                           "GIF of the same frames", "no larger than the peer",
                           b["size_vs_peer"] <= 1))
    rates = {k[11:]: bench[k] for k in ("pinyineval/quillarc", "pinyineval/libime")
             if k in bench}
    if len(rates) == 2:
        columns = ("b2_3", "b4_6", "b7_10", "b11_16", "all", "initials5")
        o, p = rates["quillarc"], rates["libime"]
        out.append(row("pinyin", "Pinyin first candidate, real-text set, all clauses",
                       o["all"], "%", p["all"], "libime",
                       "≥ the peer overall, in every length, initials in the first 5",
                       all(o[c] >= p[c] for c in columns)))
    return out


def number(v):
    return f"{v:.4f}" if v < 1 else f"{v:.3f}" if v < 10 else f"{v:.1f}"


def metword(met):
    return "" if met is None else "met" if met else "NOT MET"


def ratioword(v):
    """ours / peer; below a tenth as 1/n, which reads better than 0.0004."""
    return f"1/{1 / v:.0f}" if v < 0.1 else f"{v:.2f}"


def text(header, bench, found):
    lines = header.rstrip("\n").split("\n") + [""]
    cells = [("workload", "ours", "peer (same run)", "ours/peer", "target", "met")]
    for r in found:
        cells.append((r.what, f"{number(r.ours)} {r.unit}",
                      f"{r.peername} {number(r.peer)} {r.unit}" if r.peer else "",
                      ratioword(r.ratio) if r.ratio else "", r.target, metword(r.met)))
    widths = [max(len(c[i]) for c in cells) for i in range(6)]
    for c in cells:
        lines.append("  ".join([c[0].ljust(widths[0]), c[1].rjust(widths[1]),
                                c[2].rjust(widths[2]), c[3].rjust(widths[3]),
                                c[4].ljust(widths[4]), c[5]]).rstrip())
    if "startup" in bench:
        steps = sorted((v, k[3:]) for k, v in bench["startup"].items() if k.startswith("at_"))
        if steps:
            lines += ["", "start-up steps of our program, ms after main began:"]
            lines += [f"    {k:40s} {v:8.1f}" for v, k in steps]
    rates = [(k[11:], bench[k]) for k in ("pinyineval/quillarc", "pinyineval/libime")
             if k in bench]
    if rates:
        lines += ["", "Pinyin, real-text set (tests/data/pinyin-eval), first candidate in "
                  "percent; target: libime's in every column"]
        lines.append(f"{'engine':10s} {'2-3':>6s} {'4-6':>6s} {'7-10':>6s} {'11-16':>6s} "
                     f"{'all':>6s} {'initials':>9s} {'in first 5':>11s}")
        for engine, b in rates:
            cells = [b[k] for k in ("b2_3", "b4_6", "b7_10", "b11_16", "all")]
            lines.append(f"{engine:10s} " + " ".join(f"{v:6.1f}" for v in cells) +
                         f" {b['initials']:9.1f} {b['initials5']:11.1f}")
    lines += ["", "every figure: real time per iteration, one program run each; "
              "raw results in docs/bench-results.json"]
    return "\n".join(lines) + "\n"


def span(values, unit, word=number):
    lo, hi = word(min(values)), word(max(values))
    return (lo if lo == hi else f"{lo}–{hi}") + (f" {unit}" if unit else "")


def markdown(header, found):
    groups = {}
    for r in found:
        groups.setdefault(r.group, []).append(r)
    lines = [f"Figures of {header.splitlines()[0].split(', ', 1)[1]}; "
             f"{header.splitlines()[1]}.", "",
             "| workload | ours | peer, same run | ours ÷ peer | target | met |",
             "|---|---|---|---|---|---|"]
    for group in groups.values():
        what = group[0].group if len(group) > 1 else group[0].what
        if len(group) > 1 and "style" in group[0].what and "style" not in what:
            styles = [int(r.what.rsplit(" ", 1)[1]) for r in group]
            contiguous = styles == list(range(styles[0], styles[-1] + 1))
            what += ", styles " + (f"{styles[0]}–{styles[-1]}" if contiguous else
                                   "/".join(map(str, styles)))
        elif len(group) > 1 and "input method" in what:
            what += f" ({len(group)} states)"
        peers = [r.peer for r in group if r.peer]
        peer = f"{group[0].peername} {span(peers, group[0].unit)}" if peers else "—"
        ratios = [r.ratio for r in group if r.ratio]
        ratio = span(ratios, "", ratioword) if ratios else ""
        mets = [r.met for r in group if r.met is not None]
        met = "" if not mets else "yes" if all(mets) else \
            "no" if len(mets) == 1 else f"no ({sum(mets)} of {len(mets)})"
        lines.append(f"| {what} | {span([r.ours for r in group], group[0].unit)} | {peer} | "
                     f"{ratio} | {group[0].target} | {met} |")
    return "\n".join(lines) + "\n"


def main():
    runs, bench = load(sys.argv[1])
    with open(sys.argv[2]) as f:
        header = f.read()
    with open("docs/bench-results.json", "w") as f:
        json.dump(runs, f, indent=1)
    found = rows(bench)
    with open("docs/bench-results.txt", "w") as f:
        f.write(text(header, bench, found))
    path = "docs/PERFORMANCE.md"
    with open(path) as f:
        doc = f.read()
    begin, end = doc.find(BEGIN), doc.find(END)
    if begin < 0 or end < begin:
        print(f"benchsummary: {path} has no {BEGIN} ... {END}; its table is left as it is",
              file=sys.stderr)
        return
    doc = doc[:begin + len(BEGIN)] + "\n" + markdown(header, found) + doc[end:]
    with open(path, "w") as f:
        f.write(doc)


if __name__ == "__main__":
    main()
