// Characters without a glyph: the GBK characters that neither the font in
// force nor (for the built-in font) the further hanzi's font can draw, and
// the four-byte characters, which no font has. Where the settings ask for
// it (settings::glyphlessboxes) they show as a box inside their cell
// (font/viewport.h) instead of a blank one, and text that comes in says how
// many it holds.
//
// Not glyphless: one-byte characters; the ideographic space (GBK A1 A1),
// which is meant to be blank; the codes whose glyph is empty on purpose
// (the space, the full-width space A3 A0 and the few others the built-in
// font holds empty); and bytes that are no GBK character (a lead byte with
// a byte after it that cannot follow one, or a lone lead byte at the end).
#pragma once

#include <cstddef>
#include <cstdint>

struct currentfont;

// The ideographic space, GBK A1 A1: blank without a glyph.
constexpr uint16_t ideographicspacecode = 0xA1A1;

// Whether a character of this code is drawn from a glyph (glyphfont finds
// one: the further hanzi's font, or font itself). A font that is no font
// has no glyphs.
bool hasglyph(const currentfont& font, uint16_t code);

// Whether the character that starts at text shows no glyph. Reads text[1]
// only when text[0] is a lead byte, so a lone lead byte before the
// terminating zero is read safely; a four-byte character is known by its
// first two bytes (a lead byte and a digit, which no GBK character has).
bool glyphless(const currentfont& font, const char* text);

// How many characters of the n bytes at gbk are glyphless, the bytes
// paired into characters as the editor pairs them (a four-byte character
// is one; a lead byte that ends the bytes is none).
int32_t glyphlesscount(const currentfont& font, const char* gbk, size_t n);

// glyphlesscount over a text handed over in pieces, in order: a character
// that one piece begins and the next ends counts as in the whole text.
class glyphlesstally {
  public:
    explicit glyphlesstally(const currentfont& f) : font(f) {}
    void add(const char* bytes, size_t n);
    // The count for the pieces so far, as if they ended the text.
    int32_t count() const;

  private:
    const currentfont& font;
    int32_t counted = 0;
    // The first bytes of a character whose end the pieces so far leave
    // open (fewer than four).
    char held[4] = {};
    size_t heldn = 0;
};
