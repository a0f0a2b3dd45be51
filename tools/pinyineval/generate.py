#!/usr/bin/python3
"""Generates the Pinyin evaluation cases in tests/data/pinyin-eval from
real Chinese text that ships in Debian: the zh_CN translations (.mo) of
Debian packages, the zh_CN manual pages of manpages-zh and the Debian
Reference in Simplified Chinese.

    tools/pinyineval/generate.py            writes the case files
    tools/pinyineval/generate.py --check    regenerates into a temporary
                                            folder and compares

Needs apt-get (the packages are fetched with `apt-get download`, never
installed), dpkg-deb, python3-jieba (/usr/bin/python3) and Node.js with
`npm ci` run in this folder (pinyin-pro). See README.md.
"""

import argparse
import collections
import gettext
import gzip
import hashlib
import json
import logging
import os
import re
import subprocess
import sys
import tempfile
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
OUT = os.path.join(ROOT, "tests", "data", "pinyin-eval")

# The Debian packages read, in this order (a clause found in several is
# credited to the first).
SOURCES = [
    "manpages-zh",
    "debian-reference-zh-cn",
    "coreutils",
    "dpkg",
    "apt",
    "bash",
    "tar",
    "findutils",
    "diffutils",
    "grep",
    "wget",
    "libc-l10n",
    "login",
    "git",
    "gnupg-l10n",
    "gettext",
    "binutils-common",
    "xz-utils",
    "systemd",
]

# Clause lengths in hanzi, and how many clauses each bucket takes.
BUCKETS = [(2, 3), (4, 6), (7, 10), (11, 16)]
PERBUCKET = 375
# Words typed by their initials: 2 to 4 hanzi, found in at least this many
# distinct clauses, this many in all.
WORDLENGTHS = (2, 4)
WORDCLAUSES = 3
WORDCOUNT = 300


def ishanzi(c):
    """True for a GB2312 hanzi (rows 16 .. 87), the characters the font draws."""
    try:
        b = c.encode("gb2312")
    except UnicodeEncodeError:
        return False
    return len(b) == 2 and 0xB0 <= b[0] <= 0xF7 and 0xA1 <= b[1] <= 0xFE


def gb2312hanzi():
    chars = []
    for lead in range(0xB0, 0xF8):
        for trail in range(0xA1, 0xFF):
            try:
                chars.append(bytes([lead, trail]).decode("gb2312"))
            except UnicodeDecodeError:
                pass
    return "".join(chars)


def fetch(package, folder):
    """Downloads the package's candidate version into folder and unpacks it;
    its version and the unpacked tree."""
    got = subprocess.run(["apt-get", "download", package], cwd=folder, capture_output=True, text=True)
    if got.returncode != 0:
        sys.exit(f"apt-get download {package}: {got.stderr.strip()}")
    debs = [f for f in os.listdir(folder) if f.startswith(package + "_") and f.endswith(".deb")]
    if len(debs) != 1:
        sys.exit(f"apt-get download {package}: found {debs}")
    deb = os.path.join(folder, debs[0])
    version = subprocess.run(["dpkg-deb", "-f", deb, "Version"], check=True,
                             capture_output=True, text=True).stdout.strip()
    tree = os.path.join(folder, package)
    subprocess.run(["dpkg-deb", "-x", deb, tree], check=True)
    os.remove(deb)
    return version, tree


def motexts(path):
    with open(path, "rb") as f:
        catalog = gettext.GNUTranslations(f)._catalog
    for key in sorted(catalog, key=str):
        if key != "":  # the header
            yield catalog[key]


ROFFESCAPE = re.compile(r"\\(f(\[[^\]]*\]|\(..|.)|\(..|\*(\(..|.)|s[-+]?\d+|[-&e|^0 ~%]|.)")


def mantext(path):
    """The text of a manual page, one paragraph a line: requests break,
    their arguments kept as text of their own."""
    with gzip.open(path, "rb") as f:
        raw = f.read().decode("utf-8", "replace")
    lines = []
    for line in raw.split("\n"):
        if line.startswith(".\\\"") or line.startswith("'\\\""):
            continue
        if line.startswith(".") or line.startswith("'"):
            parts = line[1:].split(None, 1)
            lines.append("\n")
            if len(parts) == 2:
                lines.append(parts[1].replace('"', " ") + "\n")
            continue
        lines.append(line)
        if not line.strip():
            lines.append("\n")
    return ROFFESCAPE.sub(" ", "\n".join(lines))


def texts(package, tree):
    """(file inside the package, text) of every Chinese text it ships."""
    found = []
    for dirpath, _, files in os.walk(tree):
        for name in files:
            path = os.path.join(dirpath, name)
            rel = os.path.relpath(path, tree)
            if "/zh_CN/LC_MESSAGES/" in "/" + rel and name.endswith(".mo"):
                found.append((rel, "\n\n".join(motexts(path))))
            elif "/man/zh_CN/" in "/" + rel and name.endswith(".gz") and not os.path.islink(path):
                found.append((rel, mantext(path)))
            elif rel.endswith(".zh-cn.txt.gz"):
                with gzip.open(path, "rb") as f:
                    found.append((rel, f.read().decode("utf-8", "replace")))
    return sorted(found)


ASCIICUTS = ',;:!?()[]{}<>"\''


def clauses(text):
    """Runs of GB2312 hanzi cut at punctuation. A line break between two
    hanzi joins them (wrapped text); any other line break cuts, and so does
    every punctuation mark of Chinese text, and the ASCII marks that end or
    bracket a phrase (a full stop only before a space). A piece that holds
    anything but hanzi and spaces (Latin words, digits, options such as
    --help, format directives such as %s) is left out whole; the rest is
    cut at spaces."""
    text = re.sub(r"(?<=[\u4e00-\u9fff])[ \t]*\n[ \t]*(?=[\u4e00-\u9fff])", "", text)
    text = re.sub(r"\.(?=\s|$)", "\n", text)
    piece = []
    for c in text + "\n":
        if c == "\n" or c in ASCIICUTS or (ord(c) > 0x7F and unicodedata.category(c)[0] == "P"):
            s = "".join(piece)
            piece = []
            if all(ishanzi(ch) or ch.isspace() for ch in s):
                yield from s.split()
        else:
            piece.append(c)


def readings(texts, chars=""):
    proc = subprocess.run(["node", os.path.join(HERE, "pinyin.js")], cwd=HERE,
                          input=json.dumps({"texts": texts, "chars": chars}),
                          capture_output=True, text=True, check=True)
    return json.loads(proc.stdout)


def order(s):
    return hashlib.sha1(s.encode("utf-8")).hexdigest()


def bucketof(n):
    for i, (lo, hi) in enumerate(BUCKETS):
        if lo <= n <= hi:
            return i
    return -1


def roundrobin(bysource, count):
    """Up to count items taking one from each source in turn; each source's
    items in hash order."""
    lists = [sorted(v, key=order) for _, v in sorted(bysource.items(), key=lambda kv: SOURCES.index(kv[0]))]
    names = [k for k, _ in sorted(bysource.items(), key=lambda kv: SOURCES.index(kv[0]))]
    picked = []
    i = 0
    while len(picked) < count and any(lists):
        if lists[i]:
            picked.append((lists[i].pop(0), names[i]))
        i = (i + 1) % len(lists)
    return picked


def generate(out):
    logging.getLogger("jieba").setLevel(logging.ERROR)
    import jieba

    versions = {}
    files = collections.defaultdict(int)
    first = {}  # clause -> package
    with tempfile.TemporaryDirectory() as folder:
        for package in SOURCES:
            version, tree = fetch(package, folder)
            versions[package] = version
            for rel, text in texts(package, tree):
                files[package] += 1
                for c in clauses(text):
                    first.setdefault(c, package)
            subprocess.run(["rm", "-rf", tree], check=True)

    candidates = [c for c in first if 2 <= len(c) <= 16]
    answer = readings(candidates, gb2312hanzi())
    syllables = answer["syllables"]
    plain = {}
    for c, r in zip(candidates, answer["readings"]):
        letters = "".join(r)
        if len(r) == len(c) and re.fullmatch(r"[a-z]+", letters):
            plain[c] = letters

    rows = []
    for b in range(len(BUCKETS)):
        bysource = collections.defaultdict(list)
        for c in plain:
            if bucketof(len(c)) == b:
                bysource[first[c]].append(c)
        picked = roundrobin(bysource, PERBUCKET)
        rows += sorted(((plain[c], c, f"{p}={versions[p]}") for c, p in picked), key=lambda r: order(r[1]))

    # Words: jieba's cut of every clause read (not only those picked).
    jieba.setLogLevel(logging.ERROR)
    seen = collections.defaultdict(set)
    for c in plain:
        for w in jieba.cut(c, HMM=False):
            if WORDLENGTHS[0] <= len(w) <= WORDLENGTHS[1]:
                seen[w].add(c)
    words = sorted(w for w, cs in seen.items() if len(cs) >= WORDCLAUSES)
    wordreadings = readings(words)["readings"]
    wordsbysource = collections.defaultdict(list)
    for w, r in zip(words, wordreadings):
        initials = "".join(s[0] for s in r)
        if len(r) != len(w) or not re.fullmatch(r"[a-z]+", initials):
            continue
        # Initials that begin a syllable (an, sh ...) are typed as that syllable.
        if any(s.startswith(initials) for s in syllables):
            continue
        wordsbysource[first[min(seen[w], key=order)]].append(w)
    initialsof = {w: "".join(s[0] for s in r) for w, r in zip(words, wordreadings)}
    wordrows = sorted(((initialsof[w], w, f"{p}={versions[p]}") for w, p in roundrobin(wordsbysource, WORDCOUNT)),
                      key=lambda r: order(r[1]))

    os.makedirs(out, exist_ok=True)
    header = ("# Generated by tools/pinyineval/generate.py (pinyin-pro "
              f"{answer['version']}, jieba {jieba.__version__}); do not edit.\n")
    with open(os.path.join(out, "clauses.tsv"), "w", encoding="utf-8") as f:
        f.write(header + "# letters\ttext\tpackage=version\n")
        for r in rows:
            f.write("\t".join(r) + "\n")
    with open(os.path.join(out, "initials.tsv"), "w", encoding="utf-8") as f:
        f.write(header + "# initials\tword\tpackage=version\n")
        for r in wordrows:
            f.write("\t".join(r) + "\n")
    count = collections.Counter(r[2] for r in rows)
    wordcount = collections.Counter(r[2] for r in wordrows)
    with open(os.path.join(out, "sources.tsv"), "w", encoding="utf-8") as f:
        f.write(header + "# package\tversion\tfiles read\tclauses taken\twords taken\n")
        for p in SOURCES:
            key = f"{p}={versions[p]}"
            f.write(f"{p}\t{versions[p]}\t{files[p]}\t{count[key]}\t{wordcount[key]}\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--check", action="store_true",
                        help="regenerate into a temporary folder and compare with the committed files")
    args = parser.parse_args()
    if not args.check:
        generate(OUT)
        return
    with tempfile.TemporaryDirectory() as folder:
        generate(folder)
        differ = []
        for name in sorted(set(os.listdir(folder)) | set(os.listdir(OUT))):
            a, b = os.path.join(folder, name), os.path.join(OUT, name)
            if not (os.path.exists(a) and os.path.exists(b)) or open(a, "rb").read() != open(b, "rb").read():
                differ.append(name)
        if differ:
            sys.exit("differ from a fresh generation: " + ", ".join(differ) +
                     " (a source package's version may have changed: see sources.tsv)")
        print("the case files are what the generator makes")


if __name__ == "__main__":
    main()
