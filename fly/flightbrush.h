// The flight in the brush style: every record flies as a piece, the filled
// outline of its stroke. A stroke of a character with a brush glyph (the
// built-in font's hanzi, font/brush.h) is that glyph's outline of the same
// stroke; any other stroke is the round pen's lines along its centre line,
// as the brush style draws characters without brush outlines
// (font/brushdraw.h). A piece keeps its points relative to its record's
// centre, on the same grid as the path, so that every frame moves, turns
// and tilts it exactly as it does the record's path (flightpoint), and all
// pieces of a frame are filled at once, antialiased.
//
// The records themselves, their paths, tracks and stroke dump, are those of
// style 1: the pieces change only what a frame draws.
//
// Which brush stroke belongs to which record: the i-th stroke of the brush
// glyph to the character's i-th record where both count as many; otherwise
// each brush stroke to the record whose centre line lies nearest its median
// (a record that gets none flies as pen lines).
#pragma once

#include <cstdint>
#include <vector>

#include "font/brushdraw.h"

struct currentfont;
struct flightstores;

// The pieces of the records of one flight, kept beside the records.
struct flightpieces {
    // The records were laid out in the brush style: they fly as pieces.
    bool used = false;
    struct piece {
        int32_t firstcontour = 0;  // its contours in shape
        int32_t contours = 0;
        double reach = 0;  // no point lies further from the record's centre
        // The first record of its character: the pieces of one character
        // are filled together, so that where their strokes meet they fill
        // their union as the character's brush picture does.
        int32_t character = 0;
    };
    std::vector<piece> pieces;  // piece i is record i's
    brushshape shape;           // every piece's contours, relative to its record's centre
    brushfiller filler;         // fills the frames

    // No pieces, not used.
    void empty() {
        used = false;
        pieces.clear();
        shape.clear();
    }
};

// Makes the pieces of the records [first, flightcount) of the stores, the
// strokes of the character `code` that the layout has just added. Does
// nothing unless the stores' pieces are used, or when first is not the
// number of pieces made so far.
void addglyphpieces(const currentfont& font, flightstores& st, int32_t first, uint16_t code);
