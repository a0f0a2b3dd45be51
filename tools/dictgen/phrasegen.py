#!/usr/bin/python3
"""Build the Pinyin phrase tables (ime/phrasedata.cpp) from RIME data.

Sources (Debian packages, read from /usr/share/rime-data):
  pinyin_simp.dict.yaml  rime-data-pinyin-simp  text, syllables, weight
  essay.txt              rime-essay             text, weight (word frequencies)

Entries: every pinyin_simp row whose text is 1 to maxchars GB2312 hanzi with
one syllable per character. The weight of a word is the larger of its
pinyin_simp and essay weights. A repeated (text, syllables) row keeps its
highest weight. (The essay's own words are not added: many are traditional
forms that GB2312 happens to hold, such as 然後 beside 然后.)

Tables written:
  phrasesyllables  the syllables, alphabetically, 1 to 6 letters each
  phrasestarts     entry e is the characters [phrasestarts[e], phrasestarts[e + 1])
  phrasesyllable   the syllable number of each character of every entry
  phrasetext       the GBK bytes of every entry (two per character)
  phraseweights    the weight of each entry
Entries are sorted by their initials (the first letters of their syllables,
as a string), then by weight, highest first, then by syllables and text, so
that the entries whose initials begin with given letters lie together.

Usage:
  phrasegen.py [--datadir DIR] [--out FILE]
  phrasegen.py --check [--datadir DIR] [--out FILE]   exit 1 if FILE is stale
"""

import argparse
import os
import subprocess
import sys

pinnedversions = {
    "rime-data-pinyin-simp": "0.0~git20230104.52b9c75-1",
    "rime-essay": "0.0~git20230204.e0519d0-1",
}
maxchars = 8
toolname = "tools/dictgen/phrasegen.py"
repodir = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def packageversion(name):
    try:
        out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", name],
                             capture_output=True, text=True, check=False)
        return out.stdout.strip() or "unknown"
    except OSError:
        return "unknown"


def gb2312hanzi(text):
    """The GBK bytes of text when every character is a GB2312 hanzi, else None."""
    try:
        b = text.encode("gb2312")
    except UnicodeEncodeError:
        return None
    if len(b) != 2 * len(text):
        return None
    for i in range(0, len(b), 2):
        if not (0xB0 <= b[i] <= 0xF7 and 0xA1 <= b[i + 1] <= 0xFE):
            return None
    return b


def dictrows(path):
    body = False
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not body:
                body = line == "..."
                continue
            if not line or line.startswith("#"):
                continue
            cols = line.split("\t")
            if len(cols) < 2:
                continue
            weight = 0
            if len(cols) >= 3:
                try:
                    weight = int(cols[2])
                except ValueError:
                    weight = 0
            yield cols[0], cols[1], weight


def build(datadir):
    essay = {}
    with open(os.path.join(datadir, "essay.txt"), encoding="utf-8") as f:
        for line in f:
            cols = line.rstrip("\n").split("\t")
            if len(cols) == 2 and cols[1].isdigit():
                essay[cols[0]] = max(essay.get(cols[0], 0), int(cols[1]))

    entries = {}  # (text, syllables) -> weight
    for text, code, weight in dictrows(os.path.join(datadir, "pinyin_simp.dict.yaml")):
        syls = tuple(code.split(" "))
        if not 1 <= len(text) <= maxchars or len(syls) != len(text):
            continue
        if any(not s.isascii() or not s.isalpha() or not s.islower() or len(s) > 6 for s in syls):
            continue
        if gb2312hanzi(text) is None:
            continue
        key = (text, syls)
        entries[key] = max(entries.get(key, 0), weight)

    for key in list(entries):
        if key[0] in essay and len(key[0]) > 1:
            entries[key] = max(entries[key], essay[key[0]])

    syllables = sorted({s for _, syls in entries for s in syls})
    number = {s: i for i, s in enumerate(syllables)}
    order = sorted(entries.items(),
                   key=lambda kv: ("".join(s[0] for s in kv[0][1]), -kv[1], kv[0][1], kv[0][0]))
    return syllables, number, order


def cbytes(values, perline):
    lines = []
    for i in range(0, len(values), perline):
        lines.append(",".join(values[i:i + perline]) + ",")
    return "\n".join(lines)


def render(datadir):
    syllables, number, order = build(datadir)
    versions = ", ".join("%s %s" % (p, packageversion(p)) for p in sorted(pinnedversions))
    for p, v in pinnedversions.items():
        got = packageversion(p)
        if got != v:
            print("warning: %s is %s, the committed tables come from %s" % (p, got, v),
                  file=sys.stderr)
    starts, syls, text, weights = [0], [], bytearray(), []
    for (t, s), w in order:
        syls.extend(number[x] for x in s)
        text += gb2312hanzi(t)
        weights.append(w)
        starts.append(len(syls))
    out = []
    out.append("// generated by %s from %s (pinyin_simp.dict.yaml, essay.txt); do not edit"
               % (toolname, versions))
    out.append('#include "ime/phrasedata.h"')
    out.append("")
    out.append("const int32_t phrasesyllablecount = %d;" % len(syllables))
    out.append("const char phrasesyllables[][8] = {")
    out.append(cbytes(['"%s"' % s for s in syllables], 12))
    out.append("};")
    out.append("const int32_t phrasecount = %d;" % len(order))
    out.append("const int32_t phrasestarts[] = {")
    out.append(cbytes([str(v) for v in starts], 16))
    out.append("};")
    out.append("const uint16_t phrasesyllable[] = {")
    out.append(cbytes([str(v) for v in syls], 20))
    out.append("};")
    out.append("const uint8_t phrasetext[] = {")
    out.append(cbytes(["0x%02x" % v for v in text], 24))
    out.append("};")
    out.append("const int32_t phraseweights[] = {")
    out.append(cbytes([str(v) for v in weights], 16))
    out.append("};")
    figures = "%d syllables, %d entries (%d characters)" % (len(syllables), len(order), len(syls))
    return "\n".join(out) + "\n", figures


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--datadir", default="/usr/share/rime-data")
    ap.add_argument("--out", default=os.path.join(repodir, "ime", "phrasedata.cpp"))
    ap.add_argument("--check", action="store_true")
    args = ap.parse_args()
    text, figures = render(args.datadir)
    print(figures)
    if args.check:
        try:
            with open(args.out, encoding="utf-8") as f:
                same = f.read() == text
        except OSError:
            same = False
        print("up to date" if same else "stale: %s" % args.out)
        return 0 if same else 1
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
