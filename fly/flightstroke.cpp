#include "fly/flightstroke.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>
#include <utility>

#include "font/extrafont.h"
#include "font/font.h"
#include "font/outline.h"
#include "font/settings.h"

namespace {

// Address space that costs no resident memory until written; null when the
// system refuses it.
void* reservepages(size_t bytes) {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
}

flightstroke& recordat(flightstores& st, int32_t i) {
    while (st.flightstrokesmade <= i)
        new (&st.flightstrokes[st.flightstrokesmade++]) flightstroke();
    return st.flightstrokes[i];
}

constexpr size_t recordbytes = sizeof(flightstroke) * size_t(maxflightstrokes);
constexpr size_t pathbytes = sizeof(double) * size_t(pathstorecapacity);
constexpr size_t trackbytes = sizeof(double) * size_t(trackstorecapacity);

}  // namespace

bool flightstores::reserve() {
    if (flightstrokes) return true;
    void* r = reservepages(recordbytes);
    void* p = reservepages(pathbytes);
    void* t = reservepages(trackbytes);
    if (r && p && t) {
        flightstrokes = static_cast<flightstroke*>(r);
        pathstore = static_cast<double*>(p);
        trackstore = static_cast<double*>(t);
        return true;
    }
    if (r) munmap(r, recordbytes);
    if (p) munmap(p, pathbytes);
    if (t) munmap(t, trackbytes);
    return false;
}

flightstores::~flightstores() {
    if (!flightstrokes) return;
    munmap(flightstrokes, recordbytes);
    munmap(pathstore, pathbytes);
    munmap(trackstore, trackbytes);
}

void flightstores::empty() {
    flightcount = 0;
    pathstoreused = 0;
    trackstoreused = 0;
    flightstoresfull = false;
    pieces.empty();
}

bool makestroke(const currentfont& font, flightstores& st, const settings& set,
                flightstroke& record, int32_t x, int32_t cursor, int32_t width, int32_t height) {
    record.laststroke = false;
    const uint8_t* s = font.stream;
    int32_t length = font.streamlength;
    if (!s || cursor < 0 || cursor >= length || (s[2 * cursor + 1] & 1)) return false;

    // First point: the cursor point, or the one after it when the cursor
    // point is a one-point stroke.
    int32_t first = cursor;
    if (s[2 * cursor] & 1) first++;
    if (first >= length - 1) return false;
    // Last point: the next point with the stroke-end bit, looked for among
    // the flightstrokesearch points after the first. Without one, the stroke
    // runs over flightstrokesearch + 2 points and the last point searched
    // stands for its end; a stream that ends first ends the stroke there.
    int32_t after = length - 1 - first;
    int32_t limit = std::min(flightstrokesearch, after);
    int32_t j = 1;
    while (j <= limit && !(s[2 * (first + j)] & 1)) j++;
    int32_t last, n;
    if (j <= limit) {
        last = first + j;
        n = j + 1;
    } else if (after > flightstrokesearch) {
        last = first + flightstrokesearch;
        n = flightstrokesearch + 2;
    } else {
        last = length - 1;
        n = after + 1;
    }
    int32_t npath = 10 * n - 9;
    if (!st.pathstore || !st.trackstore) return false;
    if (st.flightstoresfull || st.pathstoreused + 2 * int64_t(npath) > pathstorecapacity ||
        st.trackstoreused + trackdoubles > trackstorecapacity) {
        st.flightstoresfull = true;
        return false;
    }

    bool closed = closedstroke(s + 2 * first, s + 2 * last);
    record.laststroke = s[2 * last + 1] & 1;
    record.points = s + 2 * first;
    record.npoints = uint32_t(n);
    record.npath = npath;
    record.pathx = st.pathstore + st.pathstoreused;
    record.pathy = record.pathx + npath;
    st.pathstoreused += 2 * int64_t(npath);
    record.boxwidth = width;
    record.boxheight = height;
    record.originx = x;
    record.originy = 0;

    const uint8_t* e = record.points;
    double* px = record.pathx;
    double* py = record.pathy;
    // The offset lines at half the stroke width on either side; a width of 0
    // or less (or not a number) collapses them onto the centre line.
    double h = set.flightstrokewidth.load() * 0.5;
    if (h > maxflightstrokewidth * 0.5) h = maxflightstrokewidth * 0.5;
    outlinerules rules;
    rules.endstyle = set.fontnumber.load();
    rules.seedfromstroke = true;
    rules.thinpencollapses = true;
    rules.mitremovesthirds = true;
    buildoutline(
        n, closed, h, rules,
        [&](int32_t k) {
            return outlinepoint{
                (e[2 * k] >> 1) * double(record.boxwidth) * fontscale + record.originx,
                (e[2 * k + 1] >> 1) * double(record.boxheight) * fontscale + record.originy};
        },
        [&](int32_t i, outlinepoint p) {
            px[i] = p.x;
            py[i] = p.y;
        });

    // The centre, and the path relative to it, on the grid.
    double sx = 0, sy = 0;
    for (int32_t i = 0; i < npath; i++) {
        px[i] = ongrid(px[i]);
        py[i] = ongrid(py[i]);
        sx += px[i];
        sy += py[i];
    }
    record.centrex = ongrid(sx / npath);
    record.centrey = ongrid(sy / npath);
    for (int32_t i = 0; i < npath; i++) {
        px[i] -= record.centrex;
        py[i] -= record.centrey;
    }

    record.trackx = st.trackstore + st.trackstoreused;
    record.tracky = record.trackx + flightframes;
    record.trackz = record.tracky + flightframes;
    record.spin = record.trackz + flightframes;
    record.yaw = record.spin + flightframes;
    record.pitch = record.yaw + flightframes;
    st.trackstoreused += trackdoubles;
    return true;
}

void addglyphstrokes(const currentfont& font, flightstores& st, const settings& set, int32_t x,
                     uint16_t code, int32_t width, int32_t height) {
    // The further hanzi come from their own font (glyphfont).
    int32_t glyph;
    const currentfont& from = glyphfont(font, code, glyph);
    if (glyph == noglyph || !st.flightstrokes) return;
    int64_t cursor = glyph;
    while (cursor < from.streamlength) {
        if (st.flightcount >= maxflightstrokes) {
            st.flightstoresfull = true;
            return;
        }
        flightstroke& r = recordat(st, st.flightcount);
        if (!makestroke(from, st, set, r, x, int32_t(cursor), width, height)) return;
        st.flightcount++;
        cursor += r.npoints;
        if (r.laststroke) return;
    }
}
