// Flying strokes: the stroke records and their stores.
//
// Glossary:
//   record   a `flightstroke`: one stroke of one character of the flown
//            text, with its outline path and its motion arrays.
//   path     the stroke's outline as one open polyline of 10n - 9 points
//            for a stroke of n font points, stored relative to its centre.
//            Point 0 is the stroke's first point; segment s (1 .. n - 1,
//            from A to B) owns points 10(s - 1) + 1 .. 10s:
//              B, L1B, T1, T2, L1A, L2A, U1, U2, L2B, B
//            L1A, L1B the corners on side 1 (the right-hand side of the
//            travel on the canvas, x right and y down) at A and B, L2A, L2B
//            those on side 2, T1, T2 the thirds from L1B to L1A and U1, U2
//            the thirds from L2A to L2B.
//   mitre    where two consecutive segments' offset lines cross; it
//            replaces their corners at a turn of less than 120 degrees.
//   closed   a stroke whose first and last points lie within one font unit.
//   track    the six motion arrays of a record, one value per frame
//            0 .. 999 (trackx, tracky, trackz, spin, yaw, pitch).
//   grid     path points and centres are rounded to multiples of 2^-32
//            pixel, so that a centre moved by whole pixels lands every path
//            point on exactly the pixel moved by as many.
//
// The stores belong to the program, reserved on its first flight and kept
// while it lives; their pages cost resident memory only once a flight writes
// them. Records are only ever appended; a flight empties the stores by
// setting the fill levels to 0. All of this runs on the flight thread (or on a test's
// thread while no flight runs).
#pragma once

#include <cmath>
#include <cstdint>

#include "fly/flightbrush.h"

struct currentfont;
struct settings;

// Capacities and constants of the flight's stores.
constexpr int32_t maxflightstrokes = 50000;         // records
constexpr int64_t pathstorecapacity = 400000;       // doubles
constexpr int64_t trackstorecapacity = 150000000;   // doubles: 25,000 records' tracks
constexpr int32_t flightframes = 1000;              // frames 0 .. 999 of every track
constexpr int32_t trackdoubles = 6 * flightframes;  // doubles of one record's tracks
constexpr int32_t flightstrokesearch = 8000;        // font points searched for a stroke's end
// Stroke widths above this many pixels are taken as this width (wider
// outlines cover any canvas anyway, and the geometry stays finite).
constexpr double maxflightstrokewidth = 65536.0;

struct flightstroke {
    bool laststroke = false;          // the stroke's last point ends the glyph
    const uint8_t* points = nullptr;  // the stroke's first entry in the font's stroke stream
    uint32_t npoints = 0;             // font points of the stroke, >= 2
    int32_t npath = 0;                // path points, 10 npoints - 9
    int32_t boxwidth = 100;           // character box, pixels
    int32_t boxheight = 100;
    double* pathx = nullptr;  // npath x values relative to the centre (pixels)
    double* pathy = nullptr;  // npath y values, right behind pathx in the path store
    double originx = 0;       // canvas x of the character box's left edge
    double originy = 0;       // canvas y of its top edge; always 0
    double centrex = 0;       // canvas position of the path's centre (mean of its points)
    double centrey = 0;
    double* trackx = nullptr;  // canvas x of the centre in frame t
    double* tracky = nullptr;  // canvas y of the centre in frame t
    double* trackz = nullptr;  // depth in frame t
    double* spin = nullptr;    // in-plane rotation in frame t, radians, clockwise on the canvas
    double* yaw = nullptr;     // tilt scaling x by its cosine and adding depth x its sine
    double* pitch = nullptr;   // tilt scaling y by its cosine and subtracting depth x its sine
    int32_t frame = 0;         // frame to draw next
};

// The stores of one program, reserved on its first flight and released
// with it. flightstrokes holds maxflightstrokes records, of which
// [0, flightstrokesmade) have been constructed (with the start values
// above); the others are made when the glyph walk first reaches them.
struct flightstores {
    flightstroke* flightstrokes = nullptr;  // null until reserve() has succeeded
    double* pathstore = nullptr;            // pathstorecapacity doubles
    double* trackstore = nullptr;           // trackstorecapacity doubles
    int32_t flightstrokesmade = 0;
    // Fill levels: records [0, flightcount), doubles [0, pathstoreused) and
    // [0, trackstoreused).
    int32_t flightcount = 0;
    int64_t pathstoreused = 0;
    int64_t trackstoreused = 0;
    // Set when a record did not fit the stores; no record is added after
    // that until the next empty().
    bool flightstoresfull = false;
    // What the records fly as in the brush style.
    flightpieces pieces;

    flightstores() = default;
    ~flightstores();
    flightstores(const flightstores&) = delete;
    flightstores& operator=(const flightstores&) = delete;

    // Reserves the stores (address space only) on the first call. False
    // when the memory cannot be had: then the stores stay null and the
    // glyph walk adds no record.
    bool reserve();
    // Empties the stores: the three fill levels to 0, flightstoresfull
    // cleared, no pieces.
    void empty();
};

// The grid of path points and centres: 2^32 steps per pixel.
constexpr double gridsteps = 4294967296.0;
// The grid point nearest v.
inline double ongrid(double v) {
    return std::nearbyint(v * gridsteps) / gridsteps;
}

// A double as a pixel coordinate: truncated toward zero and clamped to the
// int32 range; not-a-number gives 0.
inline int32_t toint(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

// Makes one record from the stroke whose entry `cursor` of the font's
// stroke stream starts it (a one-point stroke at the cursor is
// skipped), scaled into a width x height pixel box whose left edge is canvas
// column x and top edge row 0, with the settings' flightstrokewidth and
// fontnumber.
// Returns false with record.laststroke cleared and nothing else changed when
// the cursor point ends the glyph, when the cursor lies outside the stream
// or the stroke has no second point in it, or when the record's path or
// tracks do not fit the stores (which also sets flightstoresfull). Otherwise
// fills the record, takes its places in the path and track stores (the
// tracks are left as they are) and returns true. Does not change
// flightcount.
bool makestroke(const currentfont& font, flightstores& st, const settings& set,
                flightstroke& record, int32_t x, int32_t cursor, int32_t width, int32_t height);

// Appends one record per stroke of the glyph of `code` at
// flightstrokes[flightcount] onwards and raises flightcount by as many. A
// code without a glyph adds nothing, and so do full stores. Throws
// std::runtime_error("error to get font") when font is no font.
void addglyphstrokes(const currentfont& font, flightstores& st, const settings& set, int32_t x,
                     uint16_t code, int32_t width, int32_t height);
