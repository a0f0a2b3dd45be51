// The flight in the brush style: the records, their walks and their dump
// are those of style 1, each record flies as the filled outline of its
// stroke, and a frame fills every piece where its path's transform puts it.
#include "fly/flightbrush.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "canvas/mybitmap.h"
#include "fly/flight.h"
#include "fly/flightstroke.h"
#include "fly/layout.h"
#include "font/brush.h"
#include "font/font.h"
#include "font/gbk.h"
#include "font/settings.h"
#include "polygontesting.h"
#include "testfiles.h"

namespace {

// Records of a text in the built-in font with their walks, as a flight has
// them when it starts flying.
struct flown {
    settings set;
    flightstores st;
};

void layout(flown& f, int32_t style, int32_t box, const std::string& utf8,
            const std::string& dump) {
    ASSERT_TRUE(f.st.reserve());
    f.st.empty();
    f.set.fontnumber = style;
    f.set.flightcharwidth = box;
    f.set.flightcharheight = box;
    std::string gbk = utf8togbk(utf8, badbytes::drop);
    layoutflight(builtinfont(), f.st, f.set, gbk.c_str(), dump);
    flightrandom random;
    for (int32_t i = 0; i < f.st.flightcount; i++) starttrack(f.st.flightstrokes[i], random);
    for (int32_t i = 0; i < f.st.flightcount; i++) {
        jointrack(f.st.flightstrokes[i], random, flightshiftpixels, flightshiftpixels);
        joinangles(f.st.flightstrokes[i], random);
    }
}

bool samedoubles(const double* a, const double* b, size_t n) {
    return memcmp(a, b, n * sizeof(double)) == 0;
}

// The ink of a canvas pixel drawn black on white, 0 .. 1.
double ink(uint32_t p) {
    return 1.0 - ((p >> 16) & 0xFF) / 255.0;
}

// A piece in frame t as polygons: its contours moved by flightpoint, each
// quadratic flattened.
std::vector<polygon> transformed(const flightstores& st, int32_t i, int32_t t) {
    const flightstroke& r = st.flightstrokes[i];
    const flightpieces::piece& p = st.pieces.pieces[size_t(i)];
    const brushshape& s = st.pieces.shape;
    std::vector<polygon> out;
    for (int32_t c = p.firstcontour; c < p.firstcontour + p.contours; c++) {
        int32_t from = c == 0 ? 0 : s.ends[size_t(c) - 1] + 1, to = s.ends[size_t(c)];
        std::vector<brushshape::point> q;
        for (int32_t k = from; k <= to; k++) {
            brushshape::point m = s.points[size_t(k)];
            flightpoint(r, t, s.points[size_t(k)].x, s.points[size_t(k)].y, m.x, m.y);
            q.push_back(m);
        }
        polygon poly;
        size_t n = q.size();
        for (size_t k = 0; k < n; k++) {
            if (!q[k].on) continue;
            poly.push_back({q[k].x, q[k].y});
            const brushshape::point &c1 = q[(k + 1) % n], &b = q[(k + 2) % n];
            if (c1.on) continue;
            for (int j = 1; j < 16; j++) {
                double u = j / 16.0, v = 1 - u;
                poly.push_back({v * v * q[k].x + 2 * u * v * c1.x + u * u * b.x,
                                v * v * q[k].y + 2 * u * v * c1.y + u * u * b.y});
            }
        }
        out.push_back(poly);
    }
    return out;
}

}  // namespace

TEST(flightbrush, recordsWalksAndDumpAreStyleOnesAndEveryRecordHasAPiece) {
    tempdir dir;
    // 口 has a stroke fewer in the stroke font than in its brush glyph; 個
    // comes from the further hanzi's font; A and "," have no brush glyph.
    const std::string text = "永口 A,個和";
    flown one, brush;
    layout(one, 1, 120, text, dir / "one.txt");
    layout(brush, brushstyle, 120, text, dir / "brush.txt");
    std::string dump = readbytes(dir / "one.txt");
    EXPECT_FALSE(dump.empty());
    EXPECT_EQ(readbytes(dir / "brush.txt"), dump);
    ASSERT_EQ(brush.st.flightcount, one.st.flightcount);
    for (int32_t i = 0; i < one.st.flightcount; i++) {
        const flightstroke &a = one.st.flightstrokes[i], &b = brush.st.flightstrokes[i];
        ASSERT_EQ(a.npath, b.npath) << i;
        EXPECT_EQ(a.centrex, b.centrex) << i;
        EXPECT_EQ(a.centrey, b.centrey) << i;
        EXPECT_TRUE(samedoubles(a.pathx, b.pathx, 2 * size_t(a.npath))) << i;
        EXPECT_TRUE(samedoubles(a.trackx, b.trackx, trackdoubles)) << i;
    }
    EXPECT_FALSE(one.st.pieces.used);
    EXPECT_TRUE(one.st.pieces.pieces.empty());

    // A piece a record; the brush glyph's strokes all given out, each piece
    // of a character without one the pen's lines along its centre line.
    const flightpieces& ps = brush.st.pieces;
    ASSERT_TRUE(ps.used);
    ASSERT_EQ(ps.pieces.size(), size_t(brush.st.flightcount));
    std::vector<brushstroke> strokes;
    int32_t record = 0;
    for (const char* c : {"永", "口", "A", ",", "個", "和"}) {
        SCOPED_TRACE(c);
        uint16_t code = charcode(utf8togbk(c, badbytes::drop).c_str());
        int32_t first = record, contours = 0;
        while (record < brush.st.flightcount && ps.pieces[size_t(record)].character == first) {
            const flightpieces::piece& p = ps.pieces[size_t(record)];
            EXPECT_GT(p.contours, 0) << record;
            EXPECT_GT(p.reach, 0) << record;
            if (!hasbrush(code)) {
                EXPECT_EQ(p.contours, int32_t(brush.st.flightstrokes[record].npoints) - 1);
            }
            contours += p.contours;
            record++;
        }
        EXPECT_GT(record, first);
        if (brushglyph(code, strokes)) {
            EXPECT_EQ(contours, int32_t(strokes.size()));
        }
    }
    EXPECT_EQ(record, brush.st.flightcount);
    // Every point of a piece within its reach of the centre.
    for (const flightpieces::piece& p : ps.pieces) {
        int32_t from = p.firstcontour == 0 ? 0 : ps.shape.ends[size_t(p.firstcontour) - 1] + 1;
        int32_t to = ps.shape.ends[size_t(p.firstcontour + p.contours) - 1];
        for (int32_t k = from; k <= to; k++)
            ASSERT_LE(std::hypot(ps.shape.points[size_t(k)].x, ps.shape.points[size_t(k)].y),
                      p.reach);
    }
}

TEST(flightbrush, aFrameFillsEveryPieceWhereItsPathsTransformPutsIt) {
    flown f;
    layout(f, brushstyle, 100, "永", "");
    flightstores& st = f.st;
    ASSERT_EQ(st.flightcount, 5);
    // Frame 7 of every record set by hand: the pieces crowded over each
    // other, turned, tilted and two of them mirrored by a tilt past the
    // edge (cos yaw cos pitch < 0), which must not cut holes where they
    // cross the others.
    struct pose {
        double x, y, z, spin, yaw, pitch;
    } poses[] = {{110, 90, 3, 0.4, 0.2, -0.3},
                 {120, 100, 0, -1.2, 2.6, 0.1},
                 {100, 105, 10, 2.0, 0.5, 0.9},
                 {125, 85, -4, 0.0, -0.3, 2.8},
                 {95, 95, 1, 3.5, 3.0, 3.1}};
    const int32_t t = 7;
    for (int32_t i = 0; i < 5; i++) {
        flightstroke& r = st.flightstrokes[i];
        r.trackx[t] = poses[i].x, r.tracky[t] = poses[i].y, r.trackz[t] = poses[i].z;
        r.spin[t] = poses[i].spin, r.yaw[t] = poses[i].yaw, r.pitch[t] = poses[i].pitch;
        r.frame = t;
    }
    mybitmap c(240, 200);
    drawrecords(c, st, 1);
    for (int32_t i = 0; i < 5; i++) EXPECT_EQ(st.flightstrokes[i].frame, t + 1);

    std::vector<polygon> shape;
    for (int32_t i = 0; i < 5; i++)
        for (const polygon& p : transformed(st, i, t)) shape.push_back(p);
    double difference = 0, inked = 0, worst = 0;
    int32_t grey = 0;
    for (int32_t y = 0; y < c.height; y++)
        for (int32_t x = 0; x < c.width; x++) {
            double want = reference(shape, x, y, 6), got = ink(c.rows[y][x]);
            difference += std::fabs(got - want);
            worst = std::max(worst, std::fabs(got - want));
            inked += want;
            grey += got > 0.05 && got < 0.95;
        }
    EXPECT_GT(inked, 600);
    EXPECT_GT(grey, 100) << "antialiased edges";
    EXPECT_LT(difference / inked, 0.05);
    EXPECT_LT(worst, 0.4);

    // Frames outside the tracks draw nothing and stay; a record wholly off
    // the canvas is passed over.
    for (int32_t i = 0; i < 5; i++) st.flightstrokes[i].frame = i < 3 ? -1 : flightframes;
    c.clearwhite();
    drawrecords(c, st, 1);
    for (int32_t i = 0; i < 5; i++) EXPECT_EQ(st.flightstrokes[i].frame, i < 3 ? -1 : flightframes);
    for (int32_t i = 0; i < 5; i++) {
        st.flightstrokes[i].frame = t;
        st.flightstrokes[i].trackx[t] = i % 2 ? -400 : 10000;
    }
    drawrecords(c, st, -1);
    for (int32_t i = 0; i < 5; i++) EXPECT_EQ(st.flightstrokes[i].frame, t - 1);
    for (int32_t y = 0; y < c.height; y++)
        for (int32_t x = 0; x < c.width; x++) ASSERT_EQ(c.rows[y][x], colourwhite);
}
