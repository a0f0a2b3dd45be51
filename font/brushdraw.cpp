#include "font/brushdraw.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "canvas/mybitmap.h"
#include "font/brush.h"
#include "font/extrafont.h"
#include "font/font.h"
#include "font/screen.h"
#include "font/viewport.h"

namespace {

// Points of the half circle that rounds each end of a pen line.
constexpr int32_t capsteps = 8;

// The outline handed to FreeType: points in 26.6 pixels, y up (the
// canvas's y negated), contours closed implicitly.
struct ftshape {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;

    void add(double x, double y, bool on) {
        points.push_back({FT_Pos(std::lround(x * 64)), FT_Pos(-std::lround(y * 64))});
        tags.push_back(on ? FT_CURVE_TAG_ON : FT_CURVE_TAG_CONIC);
    }
    void close() { ends.push_back(short(points.size() - 1)); }
};

// Twice the signed area of the polygon of a contour's points (y down:
// positive is clockwise on the screen).
double contourarea(const std::vector<brushpoint>& o) {
    double a = 0;
    for (size_t i = 1; i < o.size(); i++)
        a += double(o[i - 1].x) * o[i].y - double(o[i].x) * o[i - 1].y;
    return a;
}

// The shape's contours as FreeType takes them, added to s.
void toft(const brushshape& from, ftshape& s) {
    size_t k = 0;
    for (int32_t end : from.ends) {
        for (; k <= size_t(end); k++) s.add(from.points[k].x, from.points[k].y, from.points[k].on);
        s.close();
    }
}

// A FreeType library of each thread that renders (a library is used by
// one thread at a time), so that the threads filling a page render at once.
struct renderer {
    FT_Library library = nullptr;
    renderer() {
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
    ~renderer() {
        if (library) FT_Done_FreeType(library);
    }
    renderer(const renderer&) = delete;
    renderer& operator=(const renderer&) = delete;
};

// The calling thread's library (null when FreeType cannot start).
FT_Library threadlibrary() {
    thread_local renderer r;
    return r.library;
}

struct spansink {
    coveragemask* mask;
};

// The spans of one rendering never overlap: each is written as it comes,
// and the row's covered columns grow with it.
void putspans(int y, int count, const FT_Span* spans, void* user) {
    coveragemask& m = *static_cast<spansink*>(user)->mask;
    int32_t row = -y - 1 - m.top;
    if (row < 0 || row >= m.height) return;
    uint8_t* line = m.cover.data() + size_t(row) * size_t(m.width);
    coveragerow& covered = m.rows[size_t(row)];
    for (int i = 0; i < count; i++) {
        int32_t x0 = std::max<int32_t>(spans[i].x - m.left, 0);
        int32_t x1 = std::min<int32_t>(spans[i].x + spans[i].len - m.left, m.width);
        if (x0 >= x1 || spans[i].coverage == 0) continue;
        memset(line + x0, spans[i].coverage, size_t(x1 - x0));
        covered.x0 = std::min(covered.x0, x0);
        covered.x1 = std::max(covered.x1, x1);
    }
}

// Rasterises the shape into out (its box, whole pixels).
void render(ftshape& s, coveragemask& out) {
    out = coveragemask{};
    if (s.points.empty() || s.points.size() > 32767) return;
    FT_Outline o{};
    o.n_points = short(s.points.size());
    o.n_contours = short(s.ends.size());
    o.points = s.points.data();
    o.tags = s.tags.data();
    o.contours = s.ends.data();
    o.flags = FT_OUTLINE_NONE;  // the nonzero rule
    FT_BBox box;
    FT_Outline_Get_CBox(&o, &box);
    int64_t xlo = box.xMin >> 6, xhi = (box.xMax + 63) >> 6;
    int64_t ylo = box.yMin >> 6, yhi = (box.yMax + 63) >> 6;
    if (xhi <= xlo || yhi <= ylo) return;
    out.left = int32_t(xlo);
    out.top = int32_t(-yhi);
    out.width = int32_t(xhi - xlo);
    out.height = int32_t(yhi - ylo);
    out.cover.assign(size_t(out.width) * size_t(out.height), 0);
    out.rows.assign(size_t(out.height), coveragerow{out.width, 0});
    spansink sink{&out};
    FT_Raster_Params p{};
    p.source = &o;
    p.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    p.gray_spans = putspans;
    p.user = &sink;
    p.clip_box = {FT_Pos(xlo), FT_Pos(ylo), FT_Pos(xhi), FT_Pos(yhi)};
    FT_Library library = threadlibrary();
    if (!library || FT_Outline_Render(library, &o, &p) != 0) {
        out = coveragemask{};
        return;
    }
    // A row without coverage as findrows leaves it.
    for (coveragerow& r : out.rows)
        if (r.x0 >= r.x1) r = {out.width, out.width};
}

// mybitmap::put for n pixels from p with the colour at opacity cov * opacity
// / 255 each; a pixel of coverage 0 is left alone.
void blendscalar(uint32_t* p, const uint8_t* cov, int32_t n, uint32_t colour, uint32_t opacity) {
    uint32_t rgb = colour & 0xFFFFFF;
    for (int32_t k = 0; k < n; k++) {
        uint32_t a = (cov[k] * opacity + 127) / 255;
        if (a == 255)
            p[k] = colour | 0xFF000000;
        else if (a != 0 && (p[k] >> 24) != blendmarker)
            p[k] = mybitmap::blend(p[k], rgb, a);
    }
}

// blendscalar, four pixels at a time for an opaque colour: the blend's
// quotients by 255 taken exactly as (x + 1 + (x >> 8)) >> 8 (x <= 255 *
// 255).
void blendrow(uint32_t* p, const uint8_t* cov, int32_t n, uint32_t colour, uint32_t opacity) {
    int32_t k = 0;
#ifdef __SSE2__
    if (opacity == 255) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i pen = _mm_set1_epi32(int32_t(colour));
        const __m128i pen16 = _mm_unpacklo_epi8(pen, zero);
        const __m128i full16 = _mm_set1_epi16(255), one16 = _mm_set1_epi16(1);
        const __m128i full32 = _mm_set1_epi32(255);
        const __m128i top = _mm_set1_epi32(int32_t(0xFF000000u));
        const __m128i marker = _mm_set1_epi32(int32_t(blendmarker << 24));
        const __m128i low = _mm_set1_epi32(0x00FFFFFF);
        auto mix = [&](__m128i px, __m128i a) {
            __m128i v = _mm_add_epi16(_mm_mullo_epi16(pen16, a),
                                      _mm_mullo_epi16(px, _mm_sub_epi16(full16, a)));
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, one16), _mm_srli_epi16(v, 8)), 8);
        };
        for (; k + 4 <= n; k += 4) {
            uint32_t c4;
            memcpy(&c4, cov + k, 4);
            if (c4 == 0) continue;
            __m128i* at = reinterpret_cast<__m128i*>(p + k);
            if (c4 == 0xFFFFFFFFu) {
                _mm_storeu_si128(at, pen);
                continue;
            }
            __m128i px = _mm_loadu_si128(at);
            __m128i a16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(c4)), zero);
            __m128i a32 = _mm_unpacklo_epi16(a16, zero);
            __m128i pairs = _mm_unpacklo_epi16(a16, a16);
            __m128i lo = mix(_mm_unpacklo_epi8(px, zero), _mm_unpacklo_epi32(pairs, pairs));
            __m128i hi = mix(_mm_unpackhi_epi8(px, zero), _mm_unpackhi_epi32(pairs, pairs));
            __m128i out = _mm_or_si128(_mm_and_si128(_mm_packus_epi16(lo, hi), low), marker);
            __m128i isfull = _mm_cmpeq_epi32(a32, full32);
            __m128i marked = _mm_cmpeq_epi32(_mm_and_si128(px, top), marker);
            __m128i keep =
                _mm_or_si128(_mm_andnot_si128(isfull, marked), _mm_cmpeq_epi32(a32, zero));
            out = _mm_or_si128(_mm_and_si128(isfull, pen), _mm_andnot_si128(isfull, out));
            out = _mm_or_si128(_mm_and_si128(keep, px), _mm_andnot_si128(keep, out));
            _mm_storeu_si128(at, out);
        }
    }
#endif
    blendscalar(p + k, cov + k, n - k, colour, opacity);
}

// Points FreeType takes in one outline.
constexpr size_t outlinepointlimit = SHRT_MAX;

// Where spans are blended into a canvas.
struct canvassink {
    mybitmap* canvas;
    uint32_t colour;
    bool wrote;
};

// Blends runs of one coverage into the canvas rows by the colour rule (as
// blendscalar does pixel by pixel).
void blendspans(int y, int count, const FT_Span* spans, void* user) {
    canvassink& sink = *static_cast<canvassink*>(user);
    mybitmap& c = *sink.canvas;
    int32_t row = -y - 1;
    if (row < 0 || row >= c.height) return;
    uint32_t* line = c.rows[row];
    uint32_t opacity = sink.colour >> 24, rgb = sink.colour & 0xFFFFFF;
    for (int i = 0; i < count; i++) {
        int32_t x0 = std::max<int32_t>(spans[i].x, 0);
        int32_t x1 = std::min<int32_t>(spans[i].x + spans[i].len, c.width);
        uint32_t a = (spans[i].coverage * opacity + 127) / 255;
        if (x0 >= x1 || a == 0) continue;
        sink.wrote = true;
        uint32_t* p = line + x0;
        if (a == 255) {
            std::fill(p, p + (x1 - x0), sink.colour | 0xFF000000);
            continue;
        }
        for (int32_t k = 0; k < x1 - x0; k++)
            if ((p[k] >> 24) != blendmarker) p[k] = mybitmap::blend(p[k], rgb, a);
    }
}

// Rasterises the outline straight into the sink's canvas, clipped to it.
void rendertocanvas(FT_Outline& o, canvassink& sink) {
    const mybitmap& c = *sink.canvas;
    FT_BBox box;
    FT_Outline_Get_CBox(&o, &box);
    // Pixels x 0 .. width - 1, rows 0 .. height - 1 are y -1 .. -height up.
    if (box.xMax <= 0 || box.xMin >= FT_Pos(c.width) * 64 || box.yMin >= 0 ||
        box.yMax <= -FT_Pos(c.height) * 64)
        return;
    FT_Raster_Params p{};
    p.source = &o;
    p.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    p.gray_spans = blendspans;
    p.user = &sink;
    p.clip_box = {0, -FT_Pos(c.height), FT_Pos(c.width), 0};
    if (FT_Library library = threadlibrary()) FT_Outline_Render(library, &o, &p);
}

// Rasterises a shape into out.
void rendershape(const brushshape& shape, coveragemask& out) {
    thread_local ftshape s;
    s.points.clear();
    s.tags.clear();
    s.ends.clear();
    toft(shape, s);
    render(s, out);
}

}  // namespace

void addbrushoutline(brushshape& s, const brushstroke& stroke, double sx, double sy, double dx,
                     double dy) {
    const std::vector<brushpoint>& o = stroke.outline;
    if (o.size() < 4) return;
    // The last point repeats the first: the contour closes by itself.
    size_t n = o.size() - 1;
    bool reverse = contourarea(o) < 0;
    for (size_t i = 0; i < n; i++) {
        const brushpoint& p = o[reverse ? o.size() - 1 - i : i];
        s.add(p.x * sx + dx, p.y * sy + dy, p.on);
    }
    s.close();
}

void addpenline(brushshape& s, double ax, double ay, double bx, double by, double r) {
    double dx = bx - ax, dy = by - ay;
    double len = std::hypot(dx, dy);
    double ux = len > 0 ? dx / len : 1, uy = len > 0 ? dy / len : 0;
    // Round b from one normal through the direction to the other, then a
    // from there through the back: the angle only grows, clockwise on the
    // screen whatever the direction.
    double start = std::atan2(-ux, uy);
    for (int32_t i = 0; i <= capsteps; i++) {
        double t = start + std::numbers::pi * i / capsteps;
        s.add(bx + r * std::cos(t), by + r * std::sin(t), true);
    }
    for (int32_t i = 0; i <= capsteps; i++) {
        double t = start + std::numbers::pi + std::numbers::pi * i / capsteps;
        s.add(ax + r * std::cos(t), ay + r * std::sin(t), true);
    }
    s.close();
}

void coveragemask::findrows() {
    rows.assign(size_t(height), coveragerow{0, 0});
    for (int32_t r = 0; r < height; r++) {
        const uint8_t* line = cover.data() + size_t(r) * size_t(width);
        int32_t x0 = 0, x1 = width;
        while (x0 < width && line[x0] == 0) x0++;
        while (x1 > x0 && line[x1 - 1] == 0) x1--;
        rows[size_t(r)] = {x0, x1};
    }
}

void brushmask(const currentfont& font, uint16_t code, int32_t width, int32_t height,
               coveragemask& out) {
    out = coveragemask{};
    int32_t h = height != 0 ? height : width;
    if (width < mincell || width > maxcell || h < mincell || h > maxcell) return;
    thread_local brushshape shape;
    thread_local std::vector<brushstroke> strokes;
    shape.clear();
    if (font.builtin() && brushglyph(code, strokes))
        return brushstrokesmask(strokes, width, h, out);
    int32_t glyph = noglyph;
    const currentfont& from = glyphfont(font, code, glyph);
    if (glyph == noglyph) return;
    double r = std::max(brushpenshare * h, brushpenleast) * 0.5;
    double sx = width * fontscale, sy = h * fontscale;
    from.walkglyph(glyph, [&](fontpoint a, fontpoint b, int32_t) {
        addpenline(shape, a.x * sx, a.y * sy, b.x * sx, b.y * sy, r);
    });
    rendershape(shape, out);
}

void brushstrokesmask(const std::vector<brushstroke>& strokes, int32_t width, int32_t height,
                      coveragemask& out) {
    out = coveragemask{};
    int32_t h = height != 0 ? height : width;
    if (width < mincell || width > maxcell || h < mincell || h > maxcell) return;
    thread_local brushshape shape;
    shape.clear();
    for (const brushstroke& st : strokes)
        addbrushoutline(shape, st, double(width) / brushgrid, double(h) / brushgrid, 0, 0);
    rendershape(shape, out);
}

void blendmask(mybitmap& canvas, const viewport& port, const coveragemask& mask, int64_t x,
               int64_t y, uint32_t colour) {
    if (canvas.empty() || mask.cover.empty()) return;
    int64_t ox = int64_t(port.left) + x + mask.left, oy = int64_t(port.top) + y + mask.top;
    int64_t r0 = std::max<int64_t>(0, -oy), r1 = std::min<int64_t>(mask.height, canvas.height - oy);
    int64_t k0 = std::max<int64_t>(0, -ox), k1 = std::min<int64_t>(mask.width, canvas.width - ox);
    if (r0 >= r1 || k0 >= k1) return;
    uint32_t opacity = colour >> 24;
    // Only the rows with covered pixels count as written.
    int64_t first = r1, last = r0 - 1;
    for (int64_t r = r0; r < r1; r++) {
        const coveragerow& row = mask.rows[size_t(r)];
        int64_t a = std::max<int64_t>(row.x0, k0), b = std::min<int64_t>(row.x1, k1);
        if (a >= b) continue;
        first = std::min(first, r);
        last = r;
        const uint8_t* cov = mask.cover.data() + size_t(r) * size_t(mask.width);
        blendrow(canvas.rows[oy + r] + (ox + a), cov + a, int32_t(b - a), colour, opacity);
    }
    if (first <= last && port.on) port.on->written.note(int32_t(oy + first), int32_t(oy + last));
}

size_t brushcache::keyhash::operator()(const key& k) const {
    size_t h = std::hash<const void*>()(k.font);
    h = h * 1000003u ^ k.code;
    h = h * 1000003u ^ uint32_t(k.width);
    return h * 1000003u ^ uint32_t(k.height);
}

std::shared_ptr<const coveragemask> brushcache::mask(const currentfont& font, uint16_t code,
                                                     int32_t width, int32_t height) {
    key k{&font, code, width, height};
    {
        std::lock_guard<std::mutex> hold(lock);
        auto it = masks.find(k);
        if (it != masks.end()) return it->second;
    }
    auto m = std::make_shared<coveragemask>();
    brushmask(font, code, width, height, *m);
    std::lock_guard<std::mutex> hold(lock);
    if (held + m->cover.size() > maxbrushbytes) {
        masks.clear();
        held = 0;
    }
    auto [it, fresh] = masks.emplace(k, m);
    if (fresh) held += m->cover.size();
    return it->second;
}

size_t brushcache::bytes() const {
    std::lock_guard<std::mutex> hold(lock);
    return held;
}

size_t brushcache::size() const {
    std::lock_guard<std::mutex> hold(lock);
    return masks.size();
}

void brushcache::clear() {
    std::lock_guard<std::mutex> hold(lock);
    masks.clear();
    held = 0;
}

bool cachebrushchar(const viewport& port, const char* text, int32_t width, int32_t height) {
    if (!text || !port.on || !port.on->brushes || port.drawfont().glyphcount == 0) return false;
    port.on->brushes->mask(port.drawfont(), charcode(text), width, height);
    return true;
}

void drawbrushchar(const viewport& port, int64_t x, int64_t y, const char* text, int32_t width,
                   int32_t height) {
    const currentfont& font = port.drawfont();
    requiredrawablefont(font);
    mybitmap* c = port.canvas();
    if (!text || !c || c->empty()) return;
    uint16_t code = charcode(text);
    if (port.on && port.on->brushes) {
        std::shared_ptr<const coveragemask> m = port.on->brushes->mask(font, code, width, height);
        blendmask(*c, port, *m, x, y, c->pencolour);
        return;
    }
    coveragemask m;
    brushmask(font, code, width, height, m);
    blendmask(*c, port, m, x, y, c->pencolour);
}

// The filler's contours in FreeType's form (ends: every contour's last
// point), and the contour being added from contourstart on.
struct brushfiller::gathered {
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<size_t> ends;
    size_t contourstart = 0;
    bool contourbad = false;  // a point of it lies beyond the reach
    std::vector<short> outlineends;
};

brushfiller::brushfiller() : g(std::make_unique<gathered>()) {}
brushfiller::~brushfiller() = default;

void brushfiller::add(double x, double y, bool on) {
    if (!(std::fabs(x) <= brushfillreach && std::fabs(y) <= brushfillreach)) {
        g->contourbad = true;
        return;
    }
    g->points.push_back({FT_Pos(std::lround(x * 64)), FT_Pos(-std::lround(y * 64))});
    g->tags.push_back(on ? FT_CURVE_TAG_ON : FT_CURVE_TAG_CONIC);
}

void brushfiller::close() {
    size_t n = g->points.size() - g->contourstart;
    // FreeType takes at most outlinepointlimit points an outline: a longer
    // contour is left out, like one beyond the reach.
    if (g->contourbad || n > outlinepointlimit) {
        g->points.resize(g->contourstart);
        g->tags.resize(g->contourstart);
    } else if (n > 0) {
        g->ends.push_back(g->points.size() - 1);
    }
    g->contourstart = g->points.size();
    g->contourbad = false;
}

void brushfiller::fill(mybitmap& canvas, uint32_t colour) {
    gathered& s = *g;
    canvassink sink{&canvas, colour, false};
    size_t first = 0, contour = 0;
    while (!canvas.empty() && contour < s.ends.size()) {
        // As many whole contours as one outline takes.
        s.outlineends.clear();
        while (contour < s.ends.size() && s.ends[contour] + 1 - first <= outlinepointlimit) {
            s.outlineends.push_back(short(s.ends[contour] - first));
            contour++;
        }
        size_t n = size_t(s.outlineends.back()) + 1;
        FT_Outline o{};
        o.n_points = short(n);
        o.n_contours = short(s.outlineends.size());
        o.points = s.points.data() + first;
        o.tags = s.tags.data() + first;
        o.contours = s.outlineends.data();
        o.flags = FT_OUTLINE_NONE;  // the nonzero rule
        rendertocanvas(o, sink);
        first += n;
    }
    if (sink.wrote) canvas.generation++;
    s.points.clear();
    s.tags.clear();
    s.ends.clear();
    s.contourstart = 0;
    s.contourbad = false;
}
