// A digit selector: a one-line list of numbered candidates inside the input
// line. Each digit from `first` to `last` is shown as its label followed by
// the text of its candidate (GBK: two-byte characters, then perhaps an ASCII
// code hint and spaces). Typing a digit or clicking a candidate picks it: its
// Chinese bytes go to the canvas window as evchar events.
#pragma once

#include <cstdint>

#include "views/myview.h"

// Selector capacities and geometry.
constexpr int32_t selectortextbytes = 200;   // `text`, its terminating NUL included
constexpr int32_t selectorlabelreach = 180;  // a label must start in the first 180 bytes
constexpr int32_t selectordigits = 10;       // digits 0 .. 9
constexpr int32_t selectorcellwidth = 25;    // preferred cell of one byte, pixels
constexpr int32_t selectorstartwidth = 12;   // drawwidth until the first draw, pixels
constexpr int32_t selectortextheight = 50;   // pixels

struct digiselview : amyview {
    // Labels and candidate texts back to back, NUL-terminated: for each digit
    // d in [first, last] the character '0' + d, then itemlengths[d] bytes.
    char text[selectortextbytes] = {};
    int32_t first = 0;  // 0 <= first <= last <= 9
    int32_t last = 5;
    int32_t cellwidth = selectorcellwidth;
    int32_t drawwidth = selectorstartwidth;  // cell width of the last draw and of the hit test
    // On: a line too long for cells of `cellwidth` gives its first digit's
    // label and candidate wider cells (up to `cellwidth`), the rest of the
    // line half the cells it would have had. Off: every byte alike.
    bool widefirst = false;
    int32_t widebytes = 0;  // bytes from the start the last draw gave widewidth cells, 0 none
    int32_t widewidth = 0;
    int32_t itemlengths[selectordigits] = {};  // bytes of each digit's candidate, 0 = none
    // The input method's flag, true while the selectors hold candidates for
    // the current composition, so that digits pick among them (shared by
    // the input method and both its selectors). Null: none on show.
    bool* candidatesshown = nullptr;
    int32_t picked = -1;  // digit of the last pick, -1 before the first

    digiselview() : digiselview(0, 5) {}
    // A selector for the digits first .. last (clamped to 0 .. 9), reset.
    digiselview(int32_t firstdigit, int32_t lastdigit);
    ~digiselview() = default;

    // Drops every candidate: text becomes the bare digits, e.g. "012345".
    void reset();
    // Puts the m bytes at `bytes` under the label of `digit` ('0' .. '9'),
    // replacing that digit's candidate. Nothing happens for a digit outside
    // first .. last or whose label does not start within the first 180
    // bytes. The candidate ends at its first NUL byte, and is cut at a
    // character boundary (a two- or four-byte character stays together)
    // so that the whole text fits in 199 bytes; it may be cut to nothing.
    void setitem(int32_t digit, const char* bytes, int32_t m);
    // The bytes of the candidate under digit d (0 .. 9), itemlengths[d] long;
    // nullptr for a digit outside first .. last.
    const char* item(int32_t d) const;
    // Bytes of `text` before its terminating NUL.
    int32_t textlength() const;

    // Clear the rectangle and draw `text` in cells of `drawwidth` pixels:
    // `cellwidth`, or narrower so that the whole line fits the width (the
    // first widebytes in cells of widewidth).
    void draw() override;
    // While candidates are shown: an evchar of a digit in first .. last, or
    // an evclick inside a candidate's cells (label included), picks that
    // candidate and claims the event. Without candidates on show the
    // selector resets and claims nothing.
    bool onevent(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override;

  private:
    // Where the cell of byte s of `text` begins, from the text's left end.
    int64_t cellx(int64_t s) const;
    // Offset of digit d's label in `text`; d within first .. last.
    int32_t labeloffset(int32_t d) const;
    // Sends the candidate's leading bytes >= 0x80, then empties the list.
    void pick(int32_t d);
};
