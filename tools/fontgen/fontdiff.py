#!/usr/bin/python3
"""Compares two generated font tables glyph by glyph.

usage: fontdiff.py OLD.cpp NEW.cpp
Prints, for each GBK lead byte (and 'ascii'), how many glyphs are the same
entry for entry, changed, added or removed, then the codes of every glyph
that is not the same.  Exits 1 when a hanzi glyph (rows B0..F7) differs.
"""
import sys

import preview


def row(code):
    return "ascii" if code < 0x100 else f"{code & 0xFF:02X}"


def name(code):
    return f"{code:02X}" if code < 0x100 else f"{code & 0xFF:02X}{code >> 8:02X}"


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    old, _ = preview.readfont(argv[0])
    new, _ = preview.readfont(argv[1])
    rows = {}
    other = {}
    for code in sorted(set(old) | set(new), key=lambda c: (row(c), c >> 8)):
        kind = ("same" if old.get(code) == new.get(code) else
                "added" if code not in old else
                "removed" if code not in new else "changed")
        rows.setdefault(row(code), {}).setdefault(kind, 0)
        rows[row(code)][kind] += 1
        if kind != "same":
            other.setdefault(kind, []).append(name(code))
    hanzi = {"same": 0}
    for r, counts in sorted(rows.items()):
        print(r, ", ".join(f"{k} {v}" for k, v in sorted(counts.items())))
        if r != "ascii" and 0xB0 <= int(r, 16) <= 0xF7:
            for k, v in counts.items():
                hanzi[k] = hanzi.get(k, 0) + v
    for kind, codes in sorted(other.items()):
        print(f"{kind}: {' '.join(codes)}")
    print("hanzi: " + ", ".join(f"{k} {v}" for k, v in sorted(hanzi.items())))
    if set(hanzi) != {"same"}:
        sys.exit(1)


if __name__ == "__main__":
    main(sys.argv[1:])
