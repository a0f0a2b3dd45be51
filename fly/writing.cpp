/*
 * Plays a line of text on the canvas as if a pen wrote it, stroke by stroke. laywriting decides
 * for the characters how they appear, when their strokes run and where their boxes lie;
 * strokewriter turns a time into a picture, building stroke masks as they are first needed and
 * keeping them. A running stroke is its finished mask clipped to a round pen that has travelled
 * part of the median. The thread takes the canvas, steps through the schedule, redraws when the
 * moment changes, holds the finished line and gives the canvas back, with flightbusy admitting one
 * run at a time.
 */
#include "fly/writing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "canvas/mybitmap.h"
#include "fly/canvasturn.h"
#include "fly/flight.h"
#include "fly/flightstroke.h"
#include "font/brush.h"
#include "font/brushdraw.h"
#include "font/extrafont.h"
#include "font/font.h"
#include "font/gbk.h"
#include "font/screen.h"
#include "font/viewport.h"
#include "views/host.h"
#include "views/keys.h"

namespace {

struct point {
    double x, y;
};

// The glyph's drawn strokes, each as its font points in order (a stroke of
// one point draws nothing and is left out), as walkglyph walks them.
std::vector<std::vector<fontpoint>> glyphpoints(const currentfont& font, int32_t glyph) {
    std::vector<std::vector<fontpoint>> strokes;
    font.walkglyph(glyph, [&](fontpoint a, fontpoint b, int32_t k) {
        // The walk reports segments, with k counting them within a stroke: k = 0 opens a new
        // stroke with its start point, and each call adds its end point. Three font points thus
        // come as two calls.
        if (k == 0) strokes.push_back({a});
        strokes.back().push_back(b);
    });
    return strokes;
}

// The stroke glyph of a code: its font and stream position, or noglyph.
const currentfont& strokeglyph(const currentfont& font, uint16_t code, int32_t& glyph) {
    glyph = noglyph;
    // An empty font is answered with noglyph here, before glyphfont is asked.
    if (font.glyphcount == 0 && font.streamlength == 0) return font;
    return glyphfont(font, code, glyph);
}

// How the style writes the character at p (wide: it starts with a lead
// byte), and how many strokes it writes.
writeway wayof(const currentfont& font, int32_t style, const char* p, bool wide, int32_t& strokes) {
    // Stays 0 for any way but writeway::strokes. For that way it must equal the number of medians
    // picturesof makes, since the schedule is built from this count and the pictures from those
    // medians.
    strokes = 0;
    if (font.glyphcount == 0 && font.streamlength == 0) return writeway::none;
    if (!wide) {
        uint8_t b = uint8_t(p[0]);
        if (b == ' ' || iscontrolbyte(b)) return writeway::none;
        int32_t glyph;
        strokeglyph(font, b, glyph);
        return glyph == noglyph ? writeway::box : writeway::atonce;
    }
    // A lead byte right before the terminating zero. This has to be settled first, as the calls
    // below look at the bytes that follow.
    if (!p[1]) return writeway::box;
    if (gbkfourbytes(p)) return writeway::atonce;
    uint16_t code = charcode(p);
    int32_t glyph;
    const currentfont& from = strokeglyph(font, code, glyph);
    if (style == brushstyle) {
        std::vector<brushstroke> brush;
        if (font.builtin() && brushglyph(code, brush) && !brush.empty()) {
            strokes = int32_t(brush.size());
            return writeway::strokes;
        }
    } else if (glyph != noglyph && hasbrush(code)) {
        // The stroke styles write their own stroke glyph, but stroke by stroke only for codes that
        // also have a brush glyph; other codes with a glyph appear at once.
        strokes = int32_t(glyphpoints(from, glyph).size());
        if (strokes > 0) return writeway::strokes;
    }
    return glyph == noglyph ? writeway::box : writeway::atonce;
}

// Coverage of a mask at a pixel relative to its cell's origin.
uint8_t coverat(const coveragemask& m, int64_t x, int64_t y) {
    // The differences are taken in 64 bits, and a pixel outside the box counts as uncovered, so
    // callers may ask about any pixel of another mask.
    int64_t k = x - m.left, r = y - m.top;
    if (k < 0 || r < 0 || k >= m.width || r >= m.height) return 0;
    return m.cover[size_t(r) * size_t(m.width) + size_t(k)];
}

// An empty mask over the union of two masks' boxes.
coveragemask unionbox(const coveragemask& a, const coveragemask& b) {
    coveragemask out;
    if (a.cover.empty() && b.cover.empty()) return out;
    // An empty mask's left and top say nothing about ink, so it must not stretch the box; the
    // other mask's box is then taken alone. The result is zeroed and its row ranges are not set:
    // whoever fills it calls findrows afterwards.
    const coveragemask* only = a.cover.empty() ? &b : b.cover.empty() ? &a : nullptr;
    int32_t l = only ? only->left : std::min(a.left, b.left);
    int32_t t = only ? only->top : std::min(a.top, b.top);
    int32_t r = only ? only->left + only->width : std::max(a.left + a.width, b.left + b.width);
    int32_t d = only ? only->top + only->height : std::max(a.top + a.height, b.top + b.height);
    out.left = l;
    out.top = t;
    out.width = r - l;
    out.height = d - t;
    out.cover.assign(size_t(out.width) * size_t(out.height), 0);
    return out;
}

// Copies m into out (whose box holds m's).
void copyinto(const coveragemask& m, coveragemask& out) {
    // Overwrites instead of combining, so it has to come first, while out is still all zero. Ink
    // already there would be lost wherever m's box covers it.
    for (int32_t r = 0; r < m.height; r++)
        memcpy(out.cover.data() + size_t(r + m.top - out.top) * size_t(out.width) +
                   size_t(m.left - out.left),
               m.cover.data() + size_t(r) * size_t(m.width), size_t(m.width));
}

// The union of two pictures whose pixels are wholly covered or not at all.
coveragemask mergemasks(const coveragemask& a, const coveragemask& b) {
    coveragemask out = unionbox(a, b);
    if (out.cover.empty()) return out;
    copyinto(a, out);
    for (int32_t r = 0; r < b.height; r++)
        for (int32_t k = 0; k < b.width; k++) {
            uint8_t v = b.cover[size_t(r) * size_t(b.width) + size_t(k)];
            uint8_t& o = out.cover[size_t(r + b.top - out.top) * size_t(out.width) +
                                   size_t(k + b.left - out.left)];
            o = std::max(o, v);
        }
    out.findrows();
    return out;
}

// The pixels a picture of a cell holds that are not white, wholly covered,
// as a mask relative to the cell's origin (the picture's origin lies at
// (margin, margin)).
coveragemask inkof(const mybitmap& picture, int32_t margin) {
    coveragemask out;
    // The bounds start inverted, so an all-white picture leaves x1 at -1 and comes back as an
    // empty mask.
    int32_t x0 = picture.width, x1 = -1, y0 = picture.height, y1 = -1;
    for (int32_t y = 0; y < picture.height; y++)
        for (int32_t x = 0; x < picture.width; x++)
            if (picture.rows[y][x] != colourwhite) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    if (x1 < x0) return out;
    // May be negative, for ink left of the cell: with a margin of 12, ink starting in picture
    // column 5 gives left = -7.
    out.left = x0 - margin;
    out.top = y0 - margin;
    out.width = x1 - x0 + 1;
    out.height = y1 - y0 + 1;
    out.cover.assign(size_t(out.width) * size_t(out.height), 0);
    for (int32_t y = y0; y <= y1; y++)
        for (int32_t x = x0; x <= x1; x++)
            if (picture.rows[y][x] != colourwhite)
                out.cover[size_t(y - y0) * size_t(out.width) + size_t(x - x0)] = 255;
    out.findrows();
    return out;
}

// Squared distance of p from the segment a b.
double segmentdistance2(point p, point a, point b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    // The clamp holds the foot of the perpendicular between the ends. A segment of no length uses
    // t = 0, which avoids a division by zero and measures to the point itself.
    double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
    double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey;
}

// Squared distance of p from a polyline (one point or more).
double polylinedistance2(point p, const std::vector<point>& line) {
    // The loop below needs two points; a single one is measured as a segment of no length. An
    // empty line leaves best at infinity.
    if (line.size() == 1) return segmentdistance2(p, line[0], line[0]);
    double best = INFINITY;
    for (size_t i = 1; i < line.size(); i++)
        best = std::min(best, segmentdistance2(p, line[i - 1], line[i]));
    return best;
}

// The first share (0 .. 1) of a polyline by length.
std::vector<point> revealed(const std::vector<point>& line, double share) {
    std::vector<point> out;
    if (line.empty()) return out;
    double total = 0;
    for (size_t i = 1; i < line.size(); i++)
        total += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
    // Length still to be travelled. For segments of 30 and 10 and a share of 0.9 it starts at 36;
    // the first segment leaves 6, and the cut falls at f = 0.6 of the second.
    double left = total * std::clamp(share, 0.0, 1.0);
    out.push_back(line[0]);
    for (size_t i = 1; i < line.size(); i++) {
        double len = std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
        if (len >= left) {
            double f = len > 0 ? left / len : 0;
            out.push_back({line[i - 1].x + f * (line[i].x - line[i - 1].x),
                           line[i - 1].y + f * (line[i].y - line[i - 1].y)});
            return out;
        }
        left -= len;
        out.push_back(line[i]);
    }
    // Reached when rounding leaves a trace of length after the last segment, or when the line has
    // one point; the whole line is then returned.
    return out;
}

// Pixel centre of mask column k, row r, relative to the cell's origin.
point centreof(const coveragemask& m, int32_t k, int32_t r) {
    return {m.left + k + 0.5, m.top + r + 0.5};
}

}  // namespace

int32_t writepace::gapms() const {
    return int32_t(std::lround(strokems * writegapshare));
}

writinglayout laywriting(const currentfont& font, const settings& set, const char* text,
                         const char* params, int32_t canvaswidth, int32_t canvasheight) {
    writinglayout l;
    // Settings may hold any number, so style and times are brought into range once here, and the
    // rest of the writing relies on the layout's values.
    l.style = std::clamp(set.fontnumber.load(), 0, brushstyle);
    l.pace.strokems = std::clamp(set.writestrokems.load(), minwritestrokems, maxwritestrokems);
    l.pace.pausems = std::clamp(set.writepausems.load(), 0, maxwritepausems);
    // The characters, their ways and their times.
    int64_t units = 0, now = 0;
    // 64-bit copies, so that the products of stroke counts and times below are formed in 64 bits.
    const int64_t s = l.pace.strokems, g = l.pace.gapms(), p = l.pace.pausems;
    forgbkchars(text, [&](const char* at, bool wide) {
        writtenchar c;
        // A lead byte before the terminating zero counts as one byte, so the copy does not run
        // past the end of the text.
        size_t n = !wide ? 1 : !at[1] ? 1 : gbkfourbytes(at) ? 4 : 2;
        memcpy(c.bytes, at, n);
        c.code = charcode(c.bytes);
        c.way = wayof(font, l.style, at, wide, c.strokes);
        if (c.way == writeway::strokes) {
            // The pause comes before the character, and gaps lie only between its strokes. With s
            // = 400, g = 100 and p = 200, three strokes after now = 0 start at 200 and end at 200
            // + 1200 + 200 = 1600. Characters of the other ways take no time.
            c.start = now + p;
            c.end = c.start + c.strokes * s + (c.strokes - 1) * g;
            now = c.end;
        }
        // Counted in half boxes, the measure used for fitting the line to the canvas width.
        units += wide ? 2 : 1;
        l.chars.push_back(c);
        return true;
    });
    l.written = now;

    // The boxes and the pen.
    double t = 0;
    int32_t w = 0, h = 0;
    // The number of values read decides what is derived: one gives the stroke width, two add the
    // box width, three the height. A box given this way starts at the canvas corner; a derived one
    // is centred.
    int32_t got = readflightparams(params, t, w, h);
    int64_t x = 0, y = 0;
    if (got >= 2) {
        if (got < 3 || h == 0) h = w;
    } else if (units > 0) {
        // The smaller of what the height and the width allow. A line of 8 units is 4 cells wide,
        // so a cell may take a quarter of the width's share, which is the factor 2 / 8.
        double side = std::min(canvasheight * writeheightshare,
                               canvaswidth * writewidthshare * 2.0 / double(units));
        w = h = int32_t(std::clamp(std::floor(side), 0.0, double(maxcell)));
        x = (canvaswidth - units * (w / 2)) / 2;
        y = (canvasheight - h) / 2;
    }
    // Leaves the layout with its characters, ways and times but without a box, which frame
    // recognises by width 0 and then draws nothing.
    if (w < mincell || w > maxcell || h < mincell || h > maxcell) return l;
    l.width = w;
    l.height = h;
    int32_t size = set.charsize.load();
    // Without a given width, the pen keeps its proportion to the character: a stroke width of 4 at
    // size 50 becomes 8 in a box 100 high. The test for size > 0 also guards the division.
    double stroke = got >= 1   ? t
                    : size > 0 ? set.strokewidth.load() * h / size
                               : defaultstrokewidth;
    // The finite test comes first because a clamp would let not-a-number through.
    l.strokewidth = std::isfinite(stroke) ? std::clamp(stroke, 0.0, maxflightstrokewidth) : 0;
    for (writtenchar& c : l.chars) {
        c.x = x;
        c.y = y;
        x += gbklead(c.bytes[0]) ? w : w / 2;
    }
    return l;
}

int64_t writinglength(const currentfont& font, const settings& set, const char* text) {
    // The schedule is complete before the box is worked out, so a canvas of 0 x 0 serves: it
    // yields box size 0 and the early return.
    return laywriting(font, set, text, nullptr, 0, 0).length();
}

// The pictures of one character being written, relative to its cell's
// origin: stroke k's own picture, the picture of the strokes before it,
// and its median in pixel-centre coordinates with the pen radius that
// reveals all of it.
struct strokewriter::charpictures {
    std::vector<brushstroke> brush;           // the brush style's strokes
    std::vector<std::vector<point>> medians;  // by stroke
    std::vector<coveragemask> own;            // own[k], made as far as made
    // Has one entry more than there are strokes: before[0] stays empty and the last one is the
    // whole character.
    std::vector<coveragemask> before;         // before[k]: strokes 0 .. k - 1
    std::vector<double> radius;
    // Strokes below this number have own, before[k + 1] and radius filled; the entries beyond
    // still hold their start values.
    int32_t made = 0;
    // The stroke glyph (stroke styles).
    std::vector<std::vector<fontpoint>> points;
};

strokewriter::strokewriter(const currentfont& f, const writinglayout& l)
    : font(f), layout(l), drawn(std::make_unique<settings>()) {
    // The drawing calls read style and pen width from a settings object, so the writer keeps one
    // with the layout's values, and later changes to the window's settings do not alter a running
    // writing.
    drawn->fontnumber = layout.style;
    drawn->strokewidth = layout.strokewidth;
    pictures.resize(layout.chars.size());
}

// Defined here, where charpictures is complete, because unique_ptr needs the complete type to
// delete it.
strokewriter::~strokewriter() = default;

strokewriter::charpictures& strokewriter::picturesof(size_t i) {
    // Made on first use and kept. This step prepares the medians and sizes the lists; the masks
    // follow in frame as strokes are reached. The reference stays good because the list is sized
    // once, in the constructor.
    if (pictures[i]) return *pictures[i];
    pictures[i] = std::make_unique<charpictures>();
    charpictures& c = *pictures[i];
    const writtenchar& ch = layout.chars[i];
    const double w = layout.width, h = layout.height;
    if (layout.style == brushstyle) {
        brushglyph(ch.code, c.brush);
        for (const brushstroke& s : c.brush) {
            std::vector<point> m;
            for (const brushpoint& q : s.median)
                m.push_back({q.x * w / brushgrid, q.y * h / brushgrid});
            c.medians.push_back(m);
        }
    } else {
        int32_t glyph;
        const currentfont& from = strokeglyph(font, ch.code, glyph);
        c.points = glyphpoints(from, glyph);
        for (const std::vector<fontpoint>& s : c.points) {
            // A font point falls on a pixel, and the masks are measured at pixel centres, hence
            // the added half pixel.
            std::vector<point> m;
            for (fontpoint q : s)
                m.push_back({q.x * w * fontscale + 0.5, q.y * h * fontscale + 0.5});
            c.medians.push_back(m);
        }
    }
    size_t n = c.medians.size();
    c.own.resize(n);
    c.before.resize(n + 1);
    c.radius.assign(n, 0.5);
    return c;
}

namespace {

// The picture of one stroke of a stroke glyph alone, drawn as the style
// draws its strokes, wholly covered pixels.
coveragemask strokealone(const std::vector<fontpoint>& points, uint16_t code, int32_t style,
                         const settings& drawn, int32_t width, int32_t height) {
    // A font of one glyph holding only this stroke.
    std::vector<uint8_t> stream;
    // The stream holds a coordinate in the upper seven bits and a flag in the lowest. A last point
    // (10, 20) is stored as 20, 40 and becomes 21, 41 once both flags are set.
    for (fontpoint q : points) {
        stream.push_back(uint8_t(q.x << 1));
        stream.push_back(uint8_t(q.y << 1));
    }
    // The flag on x ends the stroke and the one on y ends the glyph; the glyph walk needs both to
    // stop after this single stroke. The list is not empty, as a stroke from glyphpoints has two
    // points or more.
    stream[stream.size() - 2] |= 1;
    stream.back() |= 1;
    const uint16_t codes[1] = {code};
    currentfont alone(codes, 1, stream.data(), int32_t(points.size()));
    // A margin wide enough for the pen and its mitres.
    int32_t margin = int32_t(std::min(2.0 * drawn.strokewidth.load(), double(maxcell))) + 8;
    mybitmap picture(width + 2 * margin, height + 2 * margin);
    if (picture.empty()) return {};
    picture.thickness = 0;
    picture.pencolour = colourblack;
    surface on{&picture, &drawn, &alone, nullptr, nullptr, false, nullptr};
    viewport port(&on, 0, 0, picture.width - 1, picture.height - 1);
    // The low byte of the code is the character's first byte.
    const char text[3] = {char(code & 0xFF), char(code >> 8), 0};
    if (style == 0)
        port.portchar(margin, margin, text, width, height);
    else
        port.portsmoothchar(margin, margin, text, width, height);
    return inkof(picture, margin);
}

}  // namespace

strokewriter::moment strokewriter::at(int64_t t) const {
    moment m;
    // One past the last character means that everything is written; it stands unless an unfinished
    // character is found below.
    m.current = layout.chars.size();
    const int64_t s = layout.pace.strokems, step = s + layout.pace.gapms();
    for (size_t i = 0; i < layout.chars.size(); i++) {
        const writtenchar& c = layout.chars[i];
        if (c.way != writeway::strokes || t >= c.end) continue;
        m.current = i;
        int64_t within = t - c.start;
        if (within <= 0) return m;
        // With s = 400 and a step of 500, 1250 ms into a character is stroke 2 with 250 / 400 =
        // 0.625 revealed. At 950 ms the rest is 450, past the stroke, so the gap reports the next
        // stroke with nothing revealed. No gap follows the last stroke, so k + 1 stays a valid
        // stroke.
        int64_t k = within / step, rest = within - k * step;
        m.stroke = int32_t(rest >= s ? k + 1 : k);
        m.reveal = rest >= s ? 0 : double(rest) / double(s);
        return m;
    }
    return m;
}

void strokewriter::frame(mybitmap& canvas, surface& through, int64_t t) {
    if (layout.width == 0 || canvas.empty()) return;
    // A copy of the caller's surface that draws with the writer's own settings. Its note of
    // written rows starts empty, so that it ends up holding this frame's rows alone.
    surface on = through;
    on.canvas = &canvas;
    on.set = drawn.get();
    on.fillers = nullptr;
    on.written.forget();
    viewport port(&on, 0, 0, canvas.width - 1, canvas.height - 1);
    const int32_t w = layout.width, h = layout.height;
    const moment now = at(t);
    const uint32_t pen = canvas.pencolour;
    // Makes the pictures of strokes 0 .. upto - 1 of a character.
    auto makeupto = [&](charpictures& c, const writtenchar& ch, int32_t upto) {
        // Continues where an earlier frame stopped, so a stroke's masks are made once. The order
        // matters: before[k + 1] and the radius of stroke k both need before[k].
        for (; c.made < upto && c.made < int32_t(c.medians.size()); c.made++) {
            int32_t k = c.made;
            if (layout.style == brushstyle) {
                c.own[size_t(k)] = {};
                brushstrokesmask({c.brush[size_t(k)]}, w, h, c.own[size_t(k)]);
                // The strokes so far are filled together instead of merging masks, because these
                // edges are antialiased: two strokes covering opposite halves of a pixel should
                // fill it, while the larger of the two coverages would leave it half covered.
                std::vector<brushstroke> first(c.brush.begin(), c.brush.begin() + k + 1);
                brushstrokesmask(first, w, h, c.before[size_t(k) + 1]);
            } else {
                c.own[size_t(k)] =
                    strokealone(c.points[size_t(k)], ch.code, layout.style, *drawn, w, h);
                c.before[size_t(k) + 1] = mergemasks(c.before[size_t(k)], c.own[size_t(k)]);
            }
            // The pen reaches every pixel the stroke adds once its whole
            // median is revealed.
            const coveragemask& o = c.own[size_t(k)];
            const coveragemask& b = c.before[size_t(k)];
            double far2 = 0;
            for (int32_t r = 0; r < o.height; r++)
                for (int32_t q = o.rows[size_t(r)].x0; q < o.rows[size_t(r)].x1; q++) {
                    uint8_t v = o.cover[size_t(r) * size_t(o.width) + size_t(q)];
                    // Pixels that earlier strokes already cover as much do not count, so a
                    // crossing does not widen the pen.
                    if (v == 0 || v <= coverat(b, o.left + q, o.top + r)) continue;
                    far2 =
                        std::max(far2, polylinedistance2(centreof(o, q, r), c.medians[size_t(k)]));
                }
            // The half pixel gives the farthest pixel full cover at the end: at a distance of 6
            // the radius is 6.5, and the clip below is 6.5 - 6 + 0.5 = 1. A stroke without a
            // median gets an infinite radius.
            c.radius[size_t(k)] = std::sqrt(far2) + 0.5;
        }
    };
    for (size_t i = 0; i < layout.chars.size(); i++) {
        const writtenchar& ch = layout.chars[i];
        // Half the int32 range leaves room to add box sizes and mask offsets without overflow.
        int32_t x = int32_t(std::clamp<int64_t>(ch.x, INT32_MIN / 2, INT32_MAX / 2));
        int32_t y = int32_t(std::clamp<int64_t>(ch.y, INT32_MIN / 2, INT32_MAX / 2));
        switch (ch.way) {
            case writeway::none:
                break;
            // Drawn in full from the first frame on, like the boxes; only stroke-written
            // characters wait for their time.
            case writeway::atonce:
                if (layout.style == 0)
                    port.portchar(x, y, ch.bytes, w, h);
                else
                    port.portsmoothchar(x, y, ch.bytes, w, h);
                break;
            case writeway::box:
                port.portnoglyph(x, y, w, h);
                break;
            case writeway::strokes: {
                if (i > now.current) break;
                charpictures& c = picturesof(i);
                int32_t n = int32_t(c.medians.size());
                if (i < now.current) {
                    makeupto(c, ch, n);
                    blendmask(canvas, port, c.before[size_t(n)], x, y, pen);
                    break;
                }
                int32_t k = std::min(now.stroke, n);
                // Before a stroke starts and in the gaps, the strokes already finished are the
                // whole picture.
                if (now.reveal <= 0 || k >= n) {
                    makeupto(c, ch, k);
                    blendmask(canvas, port, c.before[size_t(k)], x, y, pen);
                    break;
                }
                makeupto(c, ch, k + 1);
                const coveragemask& o = c.own[size_t(k)];
                const coveragemask& b = c.before[size_t(k)];
                // Spans the finished strokes and the complete running one, so the pixels raised
                // below always lie inside it.
                coveragemask shown = unionbox(b, o);
                if (!shown.cover.empty()) {
                    copyinto(b, shown);
                    std::vector<point> line = revealed(c.medians[size_t(k)], now.reveal);
                    double r = c.radius[size_t(k)];
                    // From this distance on the clip would be 0; comparing squares skips the root
                    // for those pixels.
                    double reach2 = (r + 0.5) * (r + 0.5);
                    for (int32_t row = 0; row < o.height; row++)
                        for (int32_t q = o.rows[size_t(row)].x0; q < o.rows[size_t(row)].x1; q++) {
                            uint8_t v = o.cover[size_t(row) * size_t(o.width) + size_t(q)];
                            uint8_t& out =
                                shown.cover[size_t(row + o.top - shown.top) * size_t(shown.width) +
                                            size_t(q + o.left - shown.left)];
                            // Cover is only ever raised, so the running stroke cannot thin earlier
                            // ink. With no median there is nothing to follow, and the stroke
                            // appears once it is finished.
                            if (v <= out || line.empty()) continue;
                            double d2 = polylinedistance2(centreof(o, q, row), line);
                            if (d2 >= reach2) continue;
                            // The pen's edge fades over one pixel: for r = 6.5, a distance of 6
                            // gives 1, 6.5 gives 0.5 and 7 gives 0. A cover of 200 at 6.5 is
                            // therefore drawn as 100.
                            double clip = std::clamp(r - std::sqrt(d2) + 0.5, 0.0, 1.0);
                            out = std::max(out, uint8_t(std::lround(v * clip)));
                        }
                    shown.findrows();
                    blendmask(canvas, port, shown, x, y, pen);
                }
                break;
            }
        }
    }
    // The rows touched are passed on only when the caller's surface draws on this same canvas; for
    // another canvas they would mean nothing to it.
    if (through.canvas == &canvas && !on.written.none())
        through.written.note(on.written.top, on.written.bottom);
}

namespace {

// Every phase of a writing over the window, from taking the canvas to
// giving it back.
void write(program& win, flightstate& flight, const std::string& text, const std::string& params) {
    const std::atomic<bool>& stop = flight.flightstop;
    std::optional<canvasturn> turn;
    std::optional<strokewriter> writer;
    int64_t written = 0;
    {
        holdcanvas hold(win.lock);
        writinglayout l = laywriting(win.drawing.drawfont(), win.set, text.c_str(), params.c_str(),
                                     win.canvas.width, win.canvas.height);
        // An empty text leaves before the canvas is taken, so there is nothing to give back.
        if (l.chars.empty()) return;
        turn.emplace(win);
        written = l.written;
        writer.emplace(win.drawing.drawfont(), l);
    }
    bool go = true;
    std::optional<strokewriter::moment> shown;
    // t is time on the schedule, not read from a clock, and is cut to the end so that the finished
    // line is always the last frame. With 100 ms to write and steps of 40, it runs 0, 40, 80, 100.
    // With nothing to write by strokes, a single frame is drawn.
    for (int64_t t = 0; go; t += writeframems) {
        t = std::min(t, written);
        strokewriter::moment m = writer->at(t);
        // Pauses and gaps yield the same moment again, and then neither the canvas nor the window
        // is touched.
        if (!shown || !(m == *shown)) {
            {
                holdcanvas hold(win.lock);
                turn->follow();
                mybitmap& c = win.canvas;
                // Pen colour and thickness are put back within the same hold, so whoever takes the
                // lock next finds the values from before the frame.
                uint32_t pen = c.pencolour;
                int32_t thickness = c.thickness;
                c.clearwhite();
                c.pencolour = colourblack;
                c.thickness = 0;
                writer->frame(c, win.drawing, t);
                c.pencolour = pen;
                c.thickness = thickness;
            }
            win.desk.refresh();
            shown = m;
        }
        // Leaves with go still true, so that the finished line is held. When showpause returns
        // false instead, the hold is skipped, but the canvas is given back all the same.
        if (t >= written) break;
        go = showpause(win, stop, writeframems);
    }
    if (go) showpause(win, stop, writeholdms);
    holdcanvas hold(win.lock);
    turn->giveback();
}

}  // namespace

int writingthread(program& window, flightstate& flight, const std::string& text,
                  const std::string& params) {
    // Tests and claims the flag in one step, so of two threads starting together one writes and
    // the other returns having changed nothing.
    if (flight.flightbusy.exchange(true)) return 0;
    // Cleared only after the claim: a refused start must not cancel a stop meant for the run in
    // progress.
    flight.flightstop.store(false);
    write(window, flight, text, params);
    flight.flightbusy.store(false);
    return 0;
}

void startwriting(program& window, flightstate& flight, const char* text, int32_t length,
                  int32_t cursor) {
    char line[flighttextsize], params[flighttextsize];
    cursorflightline(text, length, cursor, line, params);
    // The buffers end with this call while the thread runs on, so it captures its own copies of
    // the strings. The window and the flight state are captured by reference and have to outlive
    // the thread.
    std::string t(line), p(params);
    window.desk.startthread([&window, &flight, t, p] { writingthread(window, flight, t, p); },
                            threadkind::program);
}
