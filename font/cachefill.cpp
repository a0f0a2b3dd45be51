#include "font/cachefill.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "canvas/mybitmap.h"
#include "font/charcache.h"
#include "font/font.h"
#include "font/outline.h"
#include "font/settings.h"

namespace {

// Below this many jobs the caller does them alone: waking a worker costs
// more than a few look-ups.
constexpr size_t fewjobs = 4;
// Up to this many jobs are ordered longest first. On a bigger page each
// job is a small part of a thread's share, so the threads end together in
// any order, and estimating every glyph's cost would take longer than the
// wait it saves (a walk of each glyph, before any thread starts).
constexpr size_t orderedjobs = 64;
// Entries of a filler's table: codes by smooth or not by thickness 0 or 1.
constexpr size_t tableentries = size_t(1) << 18;

// About how long recording the glyph at stream position glyph takes, in
// arbitrary units, for ordering a page's jobs longest first: the lines of
// its outlines (ten a stroke segment, an outline for every 2 pixels of the
// pen) and the pixels they walk (the strokes' length, twice for the two
// sides of each outline).
double recordingcost(const currentfont& font, int32_t glyph, int32_t width, int32_t height,
                     bool smooth, double pen) {
    int64_t segments = 0, units = 0;
    font.walkglyph(glyph, [&](fontpoint a, fontpoint b, int32_t) {
        segments++;
        units += std::abs(b.x - a.x) + std::abs(b.y - a.y);
    });
    double scale = double(std::max(std::abs(width), std::abs(height))) * fontscale;
    if (!smooth) return double(segments) * 4 + double(units) * scale;
    double outlines = std::clamp(std::floor((pen - 1) / 2), 0.0, double(maxoutlinesperstroke));
    if (!(outlines >= 0)) outlines = 0;
    return (outlines + 1) * (double(segments) * 40 + 2 * double(units) * scale);
}

}  // namespace

fillpool::fillpool(threadstart f, int32_t n)
    : start(std::move(f)),
      helpers(std::clamp<int32_t>(
          n >= 0 ? n
                 : int32_t(std::min<unsigned>(std::max(std::thread::hardware_concurrency(), 1u),
                                              unsigned(maxfillthreads))) -
                       1,
          0, maxfillthreads - 1)) {}

fillpool::~fillpool() {
    std::unique_lock<std::mutex> hold(lock);
    stopping = true;
    wake.notify_all();
    done.wait(hold, [&] { return live == 0; });
}

void fillpool::serve() {
    std::unique_lock<std::mutex> hold(lock);
    uint64_t seen = 0;
    for (;;) {
        wake.wait(hold, [&] { return stopping || (open && number != seen); });
        if (stopping) break;
        seen = number;
        inside++;
        const std::function<void(size_t)>* w = work;
        size_t n = size;
        hold.unlock();
        take(*w, n);
        hold.lock();
        if (--inside == 0) done.notify_all();
    }
    // The last touch of the pool: its destructor waits for it.
    if (--live == 0) done.notify_all();
}

void fillpool::run(size_t n, const std::function<void(size_t)>& w,
                   const std::function<void()>& meanwhile) {
    std::unique_lock<std::mutex> alone(running, std::try_to_lock);
    if (helpers == 0 || n < 2 || !start || !alone.owns_lock()) {
        if (meanwhile) meanwhile();
        for (size_t i = 0; i < n; i++) w(i);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        work = &w;
        size = n;
        number++;
        open = true;
        next.store(0);
        // Started on first use, once.
        for (; live < helpers; live++) start([this] { serve(); });
    }
    if (helpers == 1)
        wake.notify_one();
    else
        wake.notify_all();
    if (meanwhile) meanwhile();
    take(w, n);
    std::unique_lock<std::mutex> hold(lock);
    open = false;
    done.wait(hold, [&] { return inside == 0; });
    work = nullptr;
}

void cachefiller::fill(const viewport& port, const std::vector<pagechar>& page, int32_t width,
                       int32_t height, const std::function<void()>& meanwhile) {
    // meanwhile, when no worker took it: called on the way out.
    std::function<void()> pending = meanwhile;
    struct callpending {
        std::function<void()>& f;
        ~callpending() {
            if (f) f();
        }
    } last{pending};
    mybitmap* c = port.canvas();
    if (page.empty() || !c || c->empty() || !charcacheusable(*port.on) || port.redhorizontals)
        return;
    charcache& cache = *port.on->chars;
    if (!table) {
        table.reset(static_cast<seen*>(calloc(tableentries, sizeof(seen))));
        if (!table) return;
    }
    const settings& set = port.drawsettings();
    findings now{cache.generation(), width, height, set.fontnumber.load(), set.strokewidth.load()};
    auto restart = [&] {
        memset(static_cast<void*>(table.get()), 0, tableentries * sizeof(seen));
        epoch = pass = 1;
    };
    if (!(now == found)) {
        found = now;
        if (++epoch == 0) restart();
    }
    if (++pass == 0) restart();
    // The jobs: every character not known to be held for its cell, once,
    // but near the left or the top edge, where a character may need an
    // entry of its own position.
    jobs.clear();
    for (const pagechar& p : page) {
        if (p.thickness < 0 || p.thickness > 1) continue;
        // The character's bytes (a lead byte has the high bit set).
        uint8_t lead = uint8_t(p.text[0]);
        uint32_t code = uint32_t(lead) << 8 | (lead & 0x80 ? uint8_t(p.text[1]) : 0);
        uint32_t index = code | uint32_t(p.smooth) << 16 | uint32_t(p.thickness) << 17;
        seen& s = table[index];
        if (s.known == epoch && p.x + s.minx >= 0 && p.y + s.miny >= 0) continue;
        bool edge = p.x < width || p.y < height;
        if (s.queued == pass && !edge) continue;
        s.queued = pass;
        jobs.push_back({p, index, {}, s.known == epoch, 0});
    }
    if (jobs.empty()) return;
    // The longest recordings first, so that the threads end together.
    const currentfont& font = port.drawfont();
    double pen = set.strokewidth.load();
    if (jobs.size() >= fewjobs && jobs.size() <= orderedjobs && font.glyphcount > 0)
        for (job& j : jobs) {
            if (j.held) continue;
            int32_t glyph = font.findglyph(charcode(j.c.text));
            if (glyph != noglyph)
                j.cost = recordingcost(font, glyph, width, height, j.c.smooth, pen);
        }
    // By thickness, and in each the characters whose free entry is held
    // first: too near an edge for it, they most likely find their entry of
    // the cell's position too (a look-up on the caller, no worker woken).
    // Then the longest first.
    std::stable_sort(jobs.begin(), jobs.end(), [](const job& a, const job& b) {
        if (a.c.thickness != b.c.thickness) return a.c.thickness < b.c.thickness;
        if (a.held != b.held) return a.held > b.held;
        return a.cost > b.cost;
    });
    // A page whose characters do not all fit the cache empties it on the
    // way: the jobs left are then not done (the draw records them in place).
    uint64_t generation = now.generation;
    size_t from = 0;
    for (int32_t t = 0; t <= 1; t++) {
        size_t held = from, to = from;
        while (held < jobs.size() && jobs[held].c.thickness == t && jobs[held].held) held++;
        to = held;
        while (to < jobs.size() && jobs[to].c.thickness == t) to++;
        std::function<void(size_t)> work = [&](size_t i) {
            if (cache.generation() != generation) return;
            job& j = jobs[i];
            port.cachechar(j.c.x, j.c.y, j.c.text, width, height, j.c.smooth, t, j.reach);
        };
        for (size_t i = from; i < held; i++) work(i);
        if (to - held < fewjobs) {
            for (size_t i = held; i < to; i++) work(i);
        } else if (port.on->fillers) {
            port.on->fillers->run(
                to - held, [&](size_t i) { work(held + i); }, pending);
            pending = nullptr;
        } else {
            if (pending) pending();
            pending = nullptr;
            for (size_t i = held; i < to; i++) work(i);
        }
        from = to;
    }
    if (cache.generation() != generation) {
        found.generation = UINT64_MAX;  // what the table says is gone
        return;
    }
    for (const job& j : jobs) {
        if (!j.reach.known || j.reach.minx < -INT16_MAX || j.reach.miny < -INT16_MAX) continue;
        seen& s = table[j.index];
        s.known = epoch;
        s.minx = int16_t(std::min<int64_t>(j.reach.minx, INT16_MAX));
        s.miny = int16_t(std::min<int64_t>(j.reach.miny, INT16_MAX));
    }
}
