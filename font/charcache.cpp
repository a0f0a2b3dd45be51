#include "font/charcache.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <mutex>
#include <unordered_map>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "font/font.h"
#include "font/viewport.h"

namespace {}  // namespace

struct charcache::entry {
    std::vector<pixelspan> spans;
    int64_t minx = 0, miny = 0;
    // The spans' box (empty: x0 > x1).
    int32_t x0 = 0, x1 = -1, y0 = 0, y1 = -1;
};

size_t charcache::keyhash::operator()(const charkey& k) const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    mix(uint32_t(k.glyph));
    mix(uint32_t(k.style));
    mix(k.penwidth);
    mix(uint32_t(k.x) | uint64_t(uint32_t(k.y)) << 32);
    mix(uint32_t(k.left) | uint64_t(uint32_t(k.top)) << 32);
    mix(uint32_t(k.width) | uint64_t(uint32_t(k.height)) << 32);
    mix(uint32_t(k.thickness));
    mix(uint32_t(k.canvaswidth) | uint64_t(uint32_t(k.canvasheight)) << 32);
    mix(uint32_t(k.anchored));
    return size_t(h);
}

namespace {

// p[0, n) set to an opaque colour, n >= 1: four pixels a store, the last
// store ending at p[n - 1]. A character's spans are mostly short, where
// std::fill's loop costs more than its stores.
inline void fillpixels(uint32_t* p, int32_t n, uint32_t colour) {
#ifdef __SSE2__
    if (n < 4) {
        p[0] = colour;
        p[(n - 1) >> 1] = colour;
        p[n - 1] = colour;
        return;
    }
    const __m128i four = _mm_set1_epi32(int32_t(colour));
    uint32_t* last = p + n - 4;
    for (; p < last; p += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(p), four);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(last), four);
#else
    std::fill(p, p + n, colour);
#endif
}

// Replays spans whose box, moved by (dx, dy), lies on the canvas with an
// opaque colour: the rows noted once, every span filled without clipping.
// Rows y0 .. y1 hold the spans.
void replayinside(mybitmap& c, writtenrows& written, const std::vector<pixelspan>& spans,
                  int32_t y0, int32_t y1, uint32_t colour, int64_t dx, int64_t dy) {
    written.note(int32_t(y0 + dy), int32_t(y1 + dy));
    for (const pixelspan& sp : spans)
        fillpixels(c.rows[sp.y + dy] + dx + sp.x0, sp.x1 - sp.x0 + 1, colour);
}

// Bit i set where byte i of the 64 at p is set.
inline uint64_t setbits(const maskbyte* p) {
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    auto clear16 = [&](int32_t at) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        return uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero))));
    };
    return ~(clear16(0) | clear16(16) << 16 | clear16(32) << 32 | clear16(48) << 48);
#else
    uint64_t bits = 0;
    for (int32_t i = 0; i < 64; i++) bits |= uint64_t(p[i] != maskbyte::clear) << i;
    return bits;
#endif
}

// Clears the n <= 64 bytes at p.
inline void clearblock(maskbyte* p, int32_t n) {
#ifdef __SSE2__
    if (n == 64) {
        for (int32_t at = 0; at < 64; at += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + at), _mm_setzero_si128());
        return;
    }
#endif
    memset(static_cast<void*>(p), 0, size_t(n));
}

}  // namespace

bool pixelrecorder::start(int32_t w, int32_t h) {
    if (w <= 0 || h <= 0 || int64_t(w) * h > maxrecordedpixels) return false;
    // finish leaves the whole mask clear, so a mask big enough serves any
    // shape: boxes of wide and narrow characters take turns on a page.
    size_t need = size_t(w) * size_t(h);
    if (need > capacity || !mask) {
        // finish reads 64 bytes at a time, up to 63 past the last one.
        mask.reset(static_cast<maskbyte*>(calloc(need + maskslack, 1)));
        capacity = mask ? need : 0;
        if (!mask) return false;
    }
    width = w;
    height = h;
    for (int32_t dy = -2; dy <= 2; dy++)
        for (int32_t dx = -2; dx <= 2; dx++)
            middle[(dy + 2) * 5 + dx + 2] = ptrdiff_t(dy / 2) * w + dx / 2;
    xlo = w;
    xhi = -1;
    ylo = h;
    yhi = -1;
    spilled = false;
    minx = miny = INT64_MAX;
    return true;
}

std::vector<pixelspan> pixelrecorder::finish() {
    // Collected in a store kept between characters, handed out at its size.
    std::vector<pixelspan>& spans = found;
    spans.clear();
    for (int32_t y = ylo; y <= yhi && xlo <= xhi; y++) {
        maskbyte* m = mask.get() + size_t(y) * size_t(width);
        // 64 bytes at a time as bits, 1 where set, each block cleared
        // for the next character once read; the bytes from xhi + 1 on are
        // left out (the mask's slack keeps the last read inside it; they
        // may be the next row's). A run open at the end of one block goes
        // on into the next.
        int32_t start = 0;
        bool open = false;
        for (int32_t x = xlo; x <= xhi; x += 64) {
            uint64_t set = setbits(m + x);
            uint64_t valid = xhi - x < 63 ? (uint64_t(1) << (xhi - x + 1)) - 1 : ~uint64_t(0);
            set &= valid;
            clearblock(m + x, std::min(xhi - x + 1, 64));
            for (int32_t at = 0;;) {
                if (!open) {
                    uint64_t ones = set & ~uint64_t(0) << at;
                    if (ones == 0) break;
                    at = __builtin_ctzll(ones);
                    start = x + at;
                    open = true;
                } else {
                    uint64_t gaps = ~set & valid & ~uint64_t(0) << at;
                    if (gaps == 0) break;
                    at = __builtin_ctzll(gaps);
                    spans.push_back({y, start, x + at - 1});
                    open = false;
                }
            }
        }
        if (open) spans.push_back({y, start, xhi});
    }
    xlo = width;
    xhi = -1;
    ylo = height;
    yhi = -1;
    return std::vector<pixelspan>(spans.begin(), spans.end());
}

void replayspans(mybitmap& c, writtenrows& written, const pixelspan* spans, size_t n,
                 uint32_t colour) {
    for (size_t i = 0; i < n; i++) {
        int32_t y = spans[i].y;
        if (y < 0 || y >= c.height) continue;
        written.note(y, y);
        c.paintspan(y, spans[i].x0, spans[i].x1, colour);
    }
}

bool charcacheusable(const surface& on) {
    return on.cachechars && on.chars && on.drawfont().builtin();
}

void replayspansat(mybitmap& c, writtenrows& written, const pixelspan* spans, size_t n,
                   uint32_t colour, int64_t dx, int64_t dy) {
    if (dx == 0 && dy == 0) {
        replayspans(c, written, spans, n, colour);
        return;
    }
    for (size_t i = 0; i < n; i++) {
        int64_t y = spans[i].y + dy;
        if (y < 0 || y >= c.height) continue;
        int64_t x0 = std::max<int64_t>(spans[i].x0 + dx, 0);
        int64_t x1 = std::min<int64_t>(spans[i].x1 + dx, int64_t(c.width) - 1);
        if (x0 > x1) continue;
        written.note(int32_t(y), int32_t(y));
        c.paintspan(int32_t(y), int32_t(x0), int32_t(x1), colour);
    }
}

charcache::charcache(int64_t spans, int32_t chars)
    : spanlimit(spans > 0 ? std::min(spans, maxcachedspans) : maxcachedspans),
      charlimit(chars > 0 ? std::min(chars, maxcachedchars) : maxcachedchars) {}

charcache::~charcache() = default;

cachereplay charcache::replay(const charkey& key, mybitmap& c, writtenrows& written,
                              uint32_t colour, int64_t dx, int64_t dy, int64_t x, int64_t y) {
    std::lock_guard<std::mutex> hold(lock);
    auto it = held.find(key);
    if (it == held.end()) return cachereplay::missing;
    const entry& e = it->second;
    if (x + e.minx < 0 || y + e.miny < 0) return cachereplay::tooclose;
    if ((colour >> 24) == 255 && e.x0 <= e.x1 && e.x0 + dx >= 0 && e.y0 + dy >= 0 &&
        e.x1 + dx < c.width && e.y1 + dy < c.height)
        replayinside(c, written, e.spans, e.y0, e.y1, colour, dx, dy);
    else
        replayspansat(c, written, e.spans.data(), e.spans.size(), colour, dx, dy);
    return cachereplay::replayed;
}

cachereplay charcache::find(const charkey& key, int64_t x, int64_t y, int64_t* minx,
                            int64_t* miny) {
    std::lock_guard<std::mutex> hold(lock);
    auto it = held.find(key);
    if (it == held.end()) return cachereplay::missing;
    const entry& e = it->second;
    if (minx) *minx = e.minx;
    if (miny) *miny = e.miny;
    if (x + e.minx < 0 || y + e.miny < 0) return cachereplay::tooclose;
    return cachereplay::replayed;
}

void charcache::empty() {
    held.clear();
    heldspans = 0;
    emptied.fetch_add(1, std::memory_order_release);
}

void charcache::store(const charkey& key, std::vector<pixelspan>&& spans, int64_t minx,
                      int64_t miny) {
    std::lock_guard<std::mutex> hold(lock);
    int64_t n = int64_t(spans.size());
    if (n > spanlimit) return;
    if (heldspans + n > spanlimit || int32_t(held.size()) >= charlimit) empty();
    entry e{std::move(spans), minx, miny};
    if (!e.spans.empty()) {
        e.x0 = e.y0 = INT32_MAX;
        e.x1 = e.y1 = INT32_MIN;
        bool ordered = true;
        for (const pixelspan& s : e.spans) {
            e.x0 = std::min(e.x0, s.x0), e.x1 = std::max(e.x1, s.x1);
            e.y0 = std::min(e.y0, s.y), e.y1 = std::max(e.y1, s.y);
            ordered = ordered && s.x0 <= s.x1;
        }
        if (!ordered) e.x0 = 0, e.x1 = -1;  // replayed the careful way
    }
    auto [it, fresh] = held.try_emplace(key, std::move(e));
    if (fresh) heldspans += n;
}

void charcache::forget() {
    std::lock_guard<std::mutex> hold(lock);
    empty();
}

int32_t charcache::entries() {
    std::lock_guard<std::mutex> hold(lock);
    return int32_t(held.size());
}

int64_t charcache::spans() {
    std::lock_guard<std::mutex> hold(lock);
    return heldspans;
}

namespace {

// What a thread records characters in, for every cache: the box of a free
// entry, the canvas-sized recorder of anchored ones, and the drawing's
// scratch. Its own to each thread, so that the threads filling a page
// share nothing but the cache.
struct recording {
    pixelrecorder box, canvas;
    outlinescratch outline;
    std::vector<int64_t> points;
};

recording& threadrecording() {
    thread_local std::unique_ptr<recording> r = std::make_unique<recording>();
    return *r;
}

// minx and miny of a free entry whose character did not fit its box.
constexpr int64_t nevermoves = -(int64_t(1) << 62);

// Room around a cell in the box a free entry is recorded in: the cell's
// larger side (a negative size draws the glyph backwards), twice the pen
// (mitres reach out to twice the half width, flared ends 1.2 times it) and
// a margin for the dots.
int64_t boxmargin(int32_t width, int32_t height, double pen) {
    double m = std::max(std::fabs(double(width)), std::fabs(double(height))) + 8;
    if (pen > 0) m += 2 * pen;
    return m < double(maxrecordedpixels) ? int64_t(m) : int64_t(maxrecordedpixels);
}

}  // namespace

void charcache::draw(const viewport& port, charkey key, int64_t x, int64_t y, double pen,
                     mybitmap& c, const chardrawing& drawing, cachereach* only) {
    if (c.empty() || !port.on || !charcacheusable(*port.on)) {
        if (!only) drawing.straight(port, x, y);
        return;
    }
    writtenrows& written = port.on->written;
    bool infit = x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX;
    int64_t m = boxmargin(key.width, key.height, pen);
    int64_t bw = 2 * m + std::abs(int64_t(key.width)), bh = 2 * m + std::abs(int64_t(key.height));
    bool boxable = bw * bh <= maxrecordedpixels;
    if (boxable) {
        cachereplay r =
            only ? find(key, x, y, &only->minx, &only->miny)
                 : replay(key, c, written, c.pencolour, port.left + x, port.top + y, x, y);
        if (only && r != cachereplay::missing) only->known = true;
        if (r == cachereplay::replayed) return;
        if (r == cachereplay::missing) {
            recording& rec = threadrecording();
            pixelrecorder& box = rec.box;
            if (box.start(int32_t(bw), int32_t(bh))) {
                viewport at(port.on, 0, 0, 0, 0);
                recordtarget to{box, key.thickness, rec.outline, rec.points};
                drawing.record(to, at, m, m);
                bool fits = !box.spilled && box.minx >= 0 && box.miny >= 0;
                int64_t minx = box.minx - m, miny = box.miny - m;
                std::vector<pixelspan> spans = box.finish();
                // A character that drew nothing fits every cell.
                if (spans.empty()) minx = miny = 0;
                if (!fits) {
                    // Kept as an entry that no cell can use, so that the
                    // next draw goes to the anchored entry at once.
                    store(key, {}, nevermoves, nevermoves);
                } else {
                    for (pixelspan& s : spans)
                        s.y -= int32_t(m), s.x0 -= int32_t(m), s.x1 -= int32_t(m);
                    if (only) *only = {true, minx, miny};
                    if (x + minx < 0 || y + miny < 0)
                        boxable = false;  // recorded for later cells; this one is anchored
                    else if (!only)
                        replayspansat(c, written, spans.data(), spans.size(), c.pencolour,
                                      port.left + x, port.top + y);
                    store(key, std::move(spans), minx, miny);
                    if (boxable) return;
                }
            }
        }
    }
    if (!infit) {
        if (!only) drawing.straight(port, x, y);
        return;
    }
    key.x = int32_t(x);
    key.y = int32_t(y);
    key.left = port.left;
    key.top = port.top;
    key.canvaswidth = c.width;
    key.canvasheight = c.height;
    key.anchored = 1;
    if (only ? find(key) != cachereplay::missing
             : replay(key, c, written, c.pencolour) == cachereplay::replayed)
        return;
    recording& rec = threadrecording();
    pixelrecorder& recorder = rec.canvas;
    if (!recorder.start(c.width, c.height)) {
        if (!only) drawing.straight(port, x, y);
        return;
    }
    recordtarget to{recorder, key.thickness, rec.outline, rec.points};
    drawing.record(to, port, x, y);
    std::vector<pixelspan> spans = recorder.finish();
    if (!only) replayspans(c, written, spans.data(), spans.size(), c.pencolour);
    store(key, std::move(spans));
}
