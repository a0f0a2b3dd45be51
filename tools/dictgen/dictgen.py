#!/usr/bin/python3
"""Build the input method's dictionary tables (ime/dictdata.cpp) from RIME data.

Sources (Debian packages, read from /usr/share/rime-data):
  pinyin_simp.dict.yaml  rime-data-pinyin-simp  character, syllable, weight
  luna_pinyin.dict.yaml  rime-data-luna-pinyin  readings of the hanzi that
                                                pinyin_simp lacks
  wubi86.dict.yaml       rime-data-wubi         text, code, weight[, stem]
and the codes of the stroke font's further GBK hanzi (the GBK hanzi beyond
GB2312 that it draws) from font/fontdataext.cpp.

A .dict.yaml file is a YAML header, a line "...", then tab-separated rows;
lines starting with # are comments or commented-out alternatives.

Tables written (all codes are code cells: 1 to 7 lowercase letters from byte 0,
the rest zero, compared as little-endian uint64, first letter lowest):
  charlist       one entry per (hanzi, reading): GBK bytes, lead byte first;
                 by syllable alphabetically, within a syllable by weight,
                 highest first, ties in file order (pinyin_simp rows before the
                 luna_pinyin fill, which has no weights and counts as 0);
                 the further hanzi after every GB2312 hanzi of the syllable,
                 among themselves the same way
  pinyincodes    the syllable of each charlist entry, sorted ascending, stable
  pinyinchar     charlist index of each pinyincodes entry
  wubicodes      full Wubi 86 code (the longest single-character code that
                 does not begin with z, the lookup key of the radical list zzpp;
                 ties: highest weight, then file order) of each charlist entry,
                 sorted ascending, stable by charlist index
  wubichar       charlist index of each wubicodes entry
  wordcodes      Wubi code of each word entry (1 to 9 GB2312 hanzi, or one
                 further hanzi), sorted by the code's first three letters as a
                 string, within one prefix GB2312 entries first, then by weight,
                 highest first, ties in file order; a further hanzi is left out
                 of a four-letter code that one GB2312 entry alone has
  wordstarts     byte offset of each word in wordtext, closed by its length
  wordtext       GBK text of the words back to back
The character tables end with an all-zero entry.

Usage:
  dictgen.py [--datadir DIR] [--fontext FILE] [--out FILE]
                                            write the tables (default ime/dictdata.cpp)
  dictgen.py --check [--datadir DIR] [--fontext FILE] [--out FILE]
                                            rebuild in memory, compare with FILE,
                                            print the figures and the sample rows
"""

import argparse
import os
import re
import subprocess
import sys

# Package versions the committed tables were built from.  Other versions still
# build, with a warning, and name themselves in the header line.
pinnedversions = {
    "rime-data-pinyin-simp": "0.0~git20230104.52b9c75-1",
    "rime-data-luna-pinyin": "0.0~git20230204.79aeae2-3~deb12u1",
    "rime-data-wubi": "0.0~git20200908.f1876f0-3",
}

# Word entries hold 1 to maxwordchars hanzi; code cells hold 1 to maxcodeletters letters.
maxwordchars = 9
maxcodeletters = 7
codepattern = re.compile("[a-z]{1,%d}" % maxcodeletters)

toolname = "tools/dictgen/dictgen.py"
repodir = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def gb2312hanzi():
    """All 6763 GB2312 hanzi in code order: rows B0..F7, cells A1..FE, without D7FA..D7FE."""
    chars = []
    for lead in range(0xB0, 0xF8):
        for trail in range(0xA1, 0xFF):
            if lead == 0xD7 and trail >= 0xFA:
                continue
            chars.append(bytes([lead, trail]).decode("gb2312"))
    return chars


def furtherhanzi(path):
    """The further hanzi of the stroke font in GBK order: the codes of
    extglyphcodes in font/fontdataext.cpp (lead byte in the low byte)."""
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError as e:
        sys.exit("dictgen: %s: %s" % (path, e.strerror))
    m = re.search(r"extglyphcodes\[\]\s*=\s*\{([^}]*)\}", text)
    if not m:
        sys.exit("dictgen: %s: no extglyphcodes table" % path)
    chars = []
    for v in re.findall(r"0x([0-9a-fA-F]{4})", m.group(1)):
        code = int(v, 16)
        b = bytes([code & 0xFF, code >> 8])
        try:
            ch = b.decode("gbk")
        except UnicodeDecodeError:
            sys.exit("dictgen: %s: %s is no GBK character" % (path, b.hex()))
        if len(ch) != 1 or ch.encode("gbk") != b:
            sys.exit("dictgen: %s: %s is no GBK character" % (path, b.hex()))
        chars.append(ch)
    return chars


def readrows(path):
    """Yield (fileindex, columns) for every data row of a .dict.yaml file.

    fileindex counts data rows from 0 in file order.  Blank lines and lines
    starting with # are skipped; so is everything up to the line "...".
    """
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    try:
        start = lines.index("...") + 1
    except ValueError:
        sys.exit("dictgen: %s: no '...' line ends the header" % path)
    index = 0
    for line in lines[start:]:
        line = line.rstrip("\r")
        if not line.strip() or line.startswith("#"):
            continue
        yield index, line.split("\t")
        index += 1


def parseweight(text):
    """A weight column as a number; missing or unreadable weights count as 0."""
    try:
        return int(text)
    except ValueError:
        try:
            return float(text)
        except ValueError:
            return 0


def codecell(code):
    """The code's letters as a little-endian uint64 (first letter lowest byte)."""
    return int.from_bytes(code.encode("ascii").ljust(8, b"\0"), "little")


def packageversion(package):
    try:
        out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package],
                             capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return "unknown"
    return out.strip() or "unknown"


class tables:
    pass


def build(datadir, fontext):
    """Read the sources and return the tables and some counts of skipped rows.

    fontext is the further hanzi's font table (font/fontdataext.cpp)."""
    hanzi = gb2312hanzi()
    hanziset = set(hanzi)
    further = [ch for ch in furtherhanzi(fontext) if ch not in hanziset]
    furtherset = set(further)
    known = hanziset | furtherset
    t = tables()
    t.skipped = {}

    # Readings: pinyin_simp first; luna_pinyin only for hanzi that pinyin_simp lacks.
    readings = {}  # hanzi -> list of (syllable, weight, source, fileindex)
    badsyllables = 0
    for index, cols in readrows(os.path.join(datadir, "pinyin_simp.dict.yaml")):
        if len(cols) < 2 or cols[0] not in known:
            continue
        if not codepattern.fullmatch(cols[1]):
            badsyllables += 1
            continue
        weight = parseweight(cols[2]) if len(cols) > 2 else 0
        readings.setdefault(cols[0], []).append((cols[1], weight, 0, index))
    t.filled = []
    lunarows = {}
    for index, cols in readrows(os.path.join(datadir, "luna_pinyin.dict.yaml")):
        if len(cols) < 2 or cols[0] not in known or cols[0] in readings:
            continue
        if not codepattern.fullmatch(cols[1]):
            badsyllables += 1
            continue
        lunarows.setdefault(cols[0], []).append((cols[1], 0, 1, index))
    for ch in hanzi + further:
        if ch in lunarows:
            readings[ch] = lunarows[ch]
            if ch in hanziset:
                t.filled.append(ch)
    t.skipped["bad syllables"] = badsyllables
    for ch in hanzi:
        if ch not in readings:
            sys.exit("dictgen: %s (%s) has no reading" % (ch, ch.encode("gb2312").hex()))
    # A further hanzi is read only as a syllable that GB2312 hanzi have.
    syllableset = set(r[0] for ch in hanzi for r in readings[ch])
    othersyllables = 0
    for ch in further:
        kept = [r for r in readings.get(ch, []) if r[0] in syllableset]
        othersyllables += len(readings.get(ch, [])) - len(kept)
        readings[ch] = kept
    t.skipped["further readings of other syllables"] = othersyllables

    # Wubi: single-character rows give each hanzi its full (longest) code; all
    # rows of 1 to 9 GB2312 hanzi, and those of one further hanzi, form the
    # word tables.
    fullcode = {}  # hanzi -> (not a z code, length, weight, -fileindex, code)
    rows = []  # (text, code, weight, fileindex)
    badcodes = 0
    outside = 0
    for index, cols in readrows(os.path.join(datadir, "wubi86.dict.yaml")):
        if len(cols) < 2:
            continue
        text, code = cols[0], cols[1]
        if not (1 <= len(text) <= maxwordchars and all(c in hanziset for c in text)
                or text in furtherset):
            outside += 1
            continue
        if not codepattern.fullmatch(code):
            badcodes += 1
            continue
        weight = parseweight(cols[2]) if len(cols) > 2 else 0
        if len(text) == 1:
            # z is the lookup key, not a Wubi 86 letter: zzpp lists radicals
            key = (not code.startswith("z"), len(code), weight, -index, code)
            if text not in fullcode or key > fullcode[text]:
                fullcode[text] = key
        rows.append((text, code, weight, index))
    t.skipped["wubi rows outside the hanzi"] = outside
    t.skipped["bad wubi codes"] = badcodes
    for ch in hanzi:
        if ch not in fullcode:
            sys.exit("dictgen: %s (%s) has no Wubi code" % (ch, ch.encode("gb2312").hex()))
    # The further hanzi the tables hold: those with a reading and a Wubi code.
    t.further = [ch for ch in further if readings[ch] and ch in fullcode]
    t.furtherdropped = [ch for ch in further if not (readings[ch] and ch in fullcode)]
    keptset = set(t.further)

    entries = []  # (syllable, further, weight, source, fileindex, hanzi)
    for ch in hanzi + t.further:
        best = {}  # one entry per reading: the heaviest row, the first of equals
        for syllable, weight, source, index in readings[ch]:
            if syllable not in best or weight > best[syllable][0]:
                best[syllable] = (weight, source, index)
        for syllable, (weight, source, index) in best.items():
            entries.append((syllable, ch in keptset, weight, source, index, ch))
    entries.sort(key=lambda e: (e[0], e[1], -e[2], e[3], e[4]))
    t.charlist = [e[5] for e in entries]
    t.syllables = [e[0] for e in entries]
    t.pinyinchar = sorted(range(len(entries)), key=lambda i: (codecell(t.syllables[i]), i))
    t.wubi = [fullcode[ch][-1] for ch in t.charlist]
    t.wubichar = sorted(range(len(t.charlist)), key=lambda i: (codecell(t.wubi[i]), i))

    words = {}  # (text, code) -> (weight, fileindex)
    duplicates = 0
    for text, code, weight, index in rows:
        if text in furtherset and text not in keptset:
            continue
        old = words.get((text, code))
        duplicates += old is not None
        if old is None or weight > old[0]:
            words[(text, code)] = (weight, index)
    t.skipped["duplicate word rows"] = duplicates
    # A four-letter code that one GB2312 entry alone has commits it at once:
    # no further hanzi joins it.
    percode = {}
    for text, code in words:
        if text not in furtherset:
            percode[code] = percode.get(code, 0) + 1
    t.uniquekept = []
    for text, code in sorted(words):
        if text in furtherset and len(code) == 4 and percode.get(code) == 1:
            t.uniquekept.append((code, text))
            del words[(text, code)]
    t.skipped["further rows of unique codes"] = len(t.uniquekept)

    wordlist = sorted(((code[:3], text in furtherset, -w, index, text, code)
                       for (text, code), (w, index) in words.items()))
    t.wordtexts = [e[4] for e in wordlist]
    t.wordcodes = [e[5] for e in wordlist]
    return t


def hexlist(values, width, perline):
    """Values as comma-separated lowercase hex of the given digit width, perline to a line."""
    fmt = "0x%0" + str(width) + "x"
    lines = []
    for i in range(0, len(values), perline):
        lines.append(",".join(fmt % v for v in values[i:i + perline]) + ",")
    return "\n".join(lines)


def declist(values, perline):
    lines = []
    for i in range(0, len(values), perline):
        lines.append(",".join(str(v) for v in values[i:i + perline]) + ",")
    return "\n".join(lines)


def render(t, versions):
    """The text of dictdata.cpp: deterministic for the same tables and versions."""
    n = len(t.charlist)
    header = ("// generated by %s from rime-data-pinyin-simp %s (pinyin_simp.dict.yaml), "
              "rime-data-luna-pinyin %s (luna_pinyin.dict.yaml), "
              "rime-data-wubi %s (wubi86.dict.yaml) and font/fontdataext.cpp; do not edit\n"
              % (toolname, versions["rime-data-pinyin-simp"],
                 versions["rime-data-luna-pinyin"], versions["rime-data-wubi"]))
    gbk = [ch.encode("gbk") for ch in t.charlist]
    out = [header, '#include "ime/dictdata.h"\n\n']
    out.append("const int32_t dictcharcount = %d;\n\n" % n)

    pairs = ["{0x%02x,0x%02x}" % (b[0], b[1]) for b in gbk] + ["{0x00,0x00}"]
    out.append("const uint8_t charlist[][2] = {\n")
    out.append("\n".join(",".join(pairs[i:i + 12]) + "," for i in range(0, len(pairs), 12)))
    out.append("\n};\n\n")

    pcodes = [codecell(t.syllables[i]) for i in t.pinyinchar] + [0]
    out.append("const uint64_t pinyincodes[] = {\n" + hexlist(pcodes, 1, 12) + "\n};\n\n")
    out.append("const int32_t pinyinchar[] = {\n" + declist(t.pinyinchar + [0], 20) + "\n};\n\n")
    wcodes = [codecell(t.wubi[i]) for i in t.wubichar] + [0]
    out.append("const uint64_t wubicodes[] = {\n" + hexlist(wcodes, 1, 12) + "\n};\n\n")
    out.append("const int32_t wubichar[] = {\n" + declist(t.wubichar + [0], 20) + "\n};\n\n")

    out.append("const int32_t dictwordcount = %d;\n\n" % len(t.wordcodes))
    out.append("const uint64_t wordcodes[] = {\n"
               + hexlist([codecell(c) for c in t.wordcodes], 1, 12) + "\n};\n\n")
    starts = [0]
    text = bytearray()
    for w in t.wordtexts:
        text += w.encode("gbk")
        starts.append(len(text))
    out.append("const int32_t wordstarts[] = {\n" + declist(starts, 20) + "\n};\n\n")
    out.append("const uint8_t wordtext[] = {\n" + hexlist(list(text), 2, 24) + "\n};\n")
    return "".join(out)


def report(t, versions):
    """Print the figures of the tables and compare a few sample rows with the expected ones."""
    n = len(t.charlist)
    print("sources:")
    for p in sorted(versions):
        pin = "" if versions[p] == pinnedversions[p] else "  (pinned %s)" % pinnedversions[p]
        print("  %-24s %s%s" % (p, versions[p], pin))
    print("characters (distinct)     %d" % len(set(t.charlist)))
    print("readings (charlist)       %d" % n)
    multi = {}
    for ch in t.charlist:
        multi[ch] = multi.get(ch, 0) + 1
    print("characters with several readings %d" % sum(1 for v in multi.values() if v > 1))
    print("filled from luna_pinyin   %d: %s" % (len(t.filled), "".join(t.filled)))
    print("further hanzi             %d (of %d in the font; %d without a reading or a Wubi code)"
          % (len(t.further), len(t.further) + len(t.furtherdropped), len(t.furtherdropped)))
    print("further hanzi readings    %d" % sum(1 for ch in t.charlist if ch in set(t.further)))
    print("further hanzi not in the word tables: %d rows of a unique four-letter code, %s"
          % (len(t.uniquekept), " ".join("%s %s" % r for r in t.uniquekept[:8])
             + (" ..." if len(t.uniquekept) > 8 else "")))
    print("syllables                 %d" % len(set(t.syllables)))
    print("distinct wubi codes       %d (of %d entries)" % (len(set(t.wubi)), n))
    print("words (wordcount)         %d" % len(t.wordcodes))
    bylen = {}
    for w in t.wordtexts:
        bylen[len(w)] = bylen.get(len(w), 0) + 1
    print("words by characters       " + ", ".join("%d: %d" % (k, bylen[k]) for k in sorted(bylen)))
    bycode = {}
    for c in t.wordcodes:
        bycode[len(c)] = bycode.get(len(c), 0) + 1
    print("word codes by letters     " + ", ".join("%d: %d" % (k, bycode[k]) for k in sorted(bycode)))
    textlen = sum(2 * len(w) for w in t.wordtexts)
    print("wordtext bytes            %d" % textlen)
    for k, v in t.skipped.items():
        print("skipped %-17s %d" % (k, v))

    def syl(s):
        idx = [i for i in t.pinyinchar if t.syllables[i] == s]
        first = t.pinyinchar.index(idx[0]) if idx else -1
        return first, "".join(t.charlist[i] for i in idx)

    def wubientry(j):
        i = t.wubichar[j]
        return "%s %s" % (t.wubi[i], t.charlist[i])

    def wordentry(j):
        return "%s %s" % (t.wordcodes[j], t.wordtexts[j])

    def row(label, got, want):
        mark = "same" if got == want else "DIFFERS"
        print("  %-34s %-8s got: %s\n  %-34s %-8s want: %s" % (label, mark, got, "", "", want))

    print("sample rows (got = these tables, want = the reference figures):")
    row("characters/readings", "%d" % n, "6759")
    row("syllables", "%d" % len(set(t.syllables)), "400")
    row("distinct wubi codes", "%d" % len(set(t.wubi)), "6473")
    row("wordcount", "%d" % len(t.wordcodes), "80380")
    row("wordtext bytes", "%d" % textlen, "349140")
    first, chars = syl("a")
    row("pinyin a: entries %d.." % first, chars[:6], "阿啊吖嗄腌锕")
    first, chars = syl("zhong")
    row("pinyin zhong: entries %d.." % first, chars, "中种重众钟终忠肿仲盅衷冢锺螽舯踵")
    row("pinyin zhong: first entry", "%d" % first, "6666")
    row("last pinyincodes entry", t.syllables[t.pinyinchar[-1]], "zhuang")
    row("wubicodes 0..2", ", ".join(wubientry(j) for j in range(3)), "e 有, i 不, v 发")
    j = next(j for j in range(n) if t.charlist[t.wubichar[j]] == "中")
    row("wubicodes entry of 中", "%d: %s" % (j, wubientry(j)), "498: khk 中")
    row("wordcodes 0..5", ", ".join(wordentry(j) for j in range(6)), "a 工, a 戈, aa 式, aaa 工, aaan 工艺, aaaa 工")
    j = next(j for j in range(len(t.wordcodes)) if t.wordcodes[j] == "khk" and t.wordtexts[j] == "中")
    row("wordcodes entry khk 中", "%d" % j, "32468")
    row("last word entry", wordentry(len(t.wordcodes) - 1), "yyyy 文言")
    row("khkh words in order", ", ".join(t.wordtexts[j] for j in range(len(t.wordcodes))
                                         if t.wordcodes[j] == "khkh"), "跟踪, 踊跃, 跳跃, 蹒跚")
    row("most entries of one code", "%d" % maxpercode(t.wordcodes), "9")


def maxpercode(codes):
    counts = {}
    for c in codes:
        counts[c] = counts.get(c, 0) + 1
    return max(counts.values())


def main():
    ap = argparse.ArgumentParser(description="Build ime/dictdata.cpp from the RIME dictionaries.")
    ap.add_argument("--datadir", default="/usr/share/rime-data", help="folder of the .dict.yaml files")
    ap.add_argument("--fontext", default=os.path.join(repodir, "font", "fontdataext.cpp"),
                    help="the further hanzi's font table, whose codes the tables add")
    ap.add_argument("--out", default=os.path.join(repodir, "ime", "dictdata.cpp"), help="file to write or check")
    ap.add_argument("--check", action="store_true", help="compare with --out and print figures; write nothing")
    args = ap.parse_args()

    versions = {p: packageversion(p) for p in pinnedversions}
    for p, v in versions.items():
        if v != pinnedversions[p]:
            print("dictgen: warning: %s is %s, the tables were pinned to %s"
                  % (p, v, pinnedversions[p]), file=sys.stderr)
    t = build(args.datadir, args.fontext)
    text = render(t, versions).encode("utf-8")
    if args.check:
        report(t, versions)
        try:
            with open(args.out, "rb") as f:
                same = f.read() == text
        except OSError:
            same = False
        print("%s: %s" % (args.out, "matches the sources" if same else "DIFFERS from the sources (run scripts/regen-dict.sh)"))
        return 0 if same else 1
    tmp = args.out + ".tmp"
    with open(tmp, "wb") as f:
        f.write(text)
    os.replace(tmp, args.out)
    print("dictgen: wrote %s (%d readings, %d words)" % (args.out, len(t.charlist), len(t.wordcodes)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
