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
// Entries of a filler's table: codes by smooth or not by thickness 0 or 1.
constexpr size_t tableentries = size_t(1) << 18;

std::atomic<int32_t> threadlimit{0};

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

// The workers, waiting for the jobs of one page at a time.
class fillpool {
  public:
    static fillpool& get() {
        static fillpool pool;
        return pool;
    }
    // Calls work(i) for every i below n, on the caller and the workers
    // (each i once), and meanwhile() on the caller as soon as the workers
    // are woken; returns when every call has returned.
    // With drive set, the caller calls drive(takeone) instead of taking
    // the jobs itself: takeone() does the next job not taken yet, false
    // when none is left; drive returns once every job is done.
    void run(size_t n, const std::function<void(size_t)>& work,
             const std::function<void()>& meanwhile,
             const std::function<void(const std::function<bool()>&)>& drive = nullptr);

  private:
    fillpool();
    ~fillpool();
    void serve();
    // Takes the next i until none is left.
    void take(const std::function<void(size_t)>& work, size_t n) {
        for (size_t i = next.fetch_add(1); i < n; i = next.fetch_add(1)) work(i);
    }

    // One page at a time (another caller meanwhile does its jobs alone).
    std::mutex running;
    std::mutex lock;
    std::condition_variable wake, done;
    std::vector<std::thread> workers;
    // The page's jobs (under lock): the work, how many, its number, the
    // workers that may join and the ones inside.
    const std::function<void(size_t)>* work = nullptr;
    size_t size = 0;
    uint64_t number = 0;
    int32_t allowed = 0, inside = 0;
    bool open = false, stopping = false;
    std::atomic<size_t> next{0};
};

fillpool::fillpool() {
    unsigned cores = std::thread::hardware_concurrency();
    int32_t n = int32_t(std::min<unsigned>(std::max(cores, 1u), unsigned(maxfillthreads))) - 1;
    for (int32_t k = 0; k < n; k++) workers.emplace_back([this] { serve(); });
}

fillpool::~fillpool() {
    {
        std::lock_guard<std::mutex> hold(lock);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& t : workers) t.join();
}

void fillpool::serve() {
    std::unique_lock<std::mutex> hold(lock);
    uint64_t seen = 0;
    for (;;) {
        wake.wait(hold, [&] { return stopping || (open && number != seen && inside < allowed); });
        if (stopping) return;
        seen = number;
        inside++;
        const std::function<void(size_t)>* w = work;
        size_t n = size;
        hold.unlock();
        take(*w, n);
        hold.lock();
        if (--inside == 0) done.notify_all();
    }
}

void fillpool::run(size_t n, const std::function<void(size_t)>& w,
                   const std::function<void()>& meanwhile,
                   const std::function<void(const std::function<bool()>&)>& drive) {
    int32_t limit = threadlimit.load();
    size_t helpers = limit > 0 ? std::min(workers.size(), size_t(limit - 1)) : workers.size();
    std::unique_lock<std::mutex> alone(running, std::try_to_lock);
    if (helpers == 0 || n < 2 || !alone.owns_lock()) {
        if (meanwhile) meanwhile();
        if (drive) {
            size_t i = 0;
            drive([&] {
                if (i >= n) return false;
                w(i++);
                return true;
            });
        } else {
            for (size_t i = 0; i < n; i++) w(i);
        }
        return;
    }
    {
        std::lock_guard<std::mutex> hold(lock);
        work = &w;
        size = n;
        number++;
        allowed = int32_t(helpers);
        open = true;
        next.store(0);
    }
    if (helpers == 1)
        wake.notify_one();
    else
        wake.notify_all();
    if (meanwhile) meanwhile();
    if (drive)
        drive([&] {
            size_t i = next.fetch_add(1);
            if (i >= n) return false;
            w(i);
            return true;
        });
    else
        take(w, n);
    std::unique_lock<std::mutex> hold(lock);
    open = false;
    done.wait(hold, [&] { return inside == 0; });
    work = nullptr;
}

}  // namespace

void setfillthreads(int32_t n) {
    threadlimit.store(std::clamp(n, 0, maxfillthreads));
}

bool cachefiller::startpage(const viewport& port, const std::vector<pagechar>& page,
                            const std::vector<size_t>* ends, int32_t width, int32_t height,
                            uint64_t& generation) {
    mybitmap* c = port.canvas();
    if (page.empty() || !c || c->empty() || !charcacheusable(*port.on) || port.redhorizontals)
        return false;
    if (!table) {
        table.reset(static_cast<seen*>(calloc(tableentries, sizeof(seen))));
        if (!table) return false;
    }
    const settings& set = port.drawsettings();
    findings now{charcachegeneration(), width, height, set.fontnumber.load(),
                 set.strokewidth.load()};
    generation = now.generation;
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
    size_t strip = 0;
    for (size_t i = 0; i < page.size(); i++) {
        const pagechar& p = page[i];
        if (ends)
            while (strip < ends->size() && i >= (*ends)[strip]) strip++;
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
        jobs.push_back({p, index, {}, s.known == epoch, 0, strip});
    }
    if (jobs.empty()) return true;
    // The longest recordings first, so that the threads end together.
    const currentfont& font = port.drawfont();
    double pen = set.strokewidth.load();
    if (jobs.size() >= fewjobs && font.glyphcount > 0)
        for (job& j : jobs) {
            if (j.held) continue;
            int32_t glyph = font.findglyph(charcode(j.c.text));
            if (glyph != noglyph)
                j.cost = recordingcost(font, glyph, width, height, j.c.smooth, pen);
        }
    // By strip; by thickness (where the canvas's is set for each), and in
    // each the characters whose free entry is held first: too near an edge
    // for it, they most likely find their entry of the cell's position too
    // (a look-up on the caller, no worker woken). Then the longest first.
    bool bythickness = ends == nullptr;
    std::stable_sort(jobs.begin(), jobs.end(), [&](const job& a, const job& b) {
        if (a.strip != b.strip) return a.strip < b.strip;
        if (bythickness && a.c.thickness != b.c.thickness) return a.c.thickness < b.c.thickness;
        if (a.held != b.held) return a.held > b.held;
        return a.cost > b.cost;
    });
    return true;
}

void cachefiller::endpage(uint64_t generation) {
    if (charcachegeneration() != generation) {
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
    uint64_t generation = 0;
    if (!startpage(port, page, nullptr, width, height, generation) || jobs.empty()) return;
    // A page whose characters do not all fit the cache empties it on the
    // way: the jobs left are then not done (the draw records them in place).
    mybitmap* c = port.canvas();
    int32_t thickness = c->thickness;
    size_t from = 0;
    for (int32_t t = 0; t <= 1; t++) {
        size_t held = from, to = from;
        while (held < jobs.size() && jobs[held].c.thickness == t && jobs[held].held) held++;
        to = held;
        while (to < jobs.size() && jobs[to].c.thickness == t) to++;
        c->thickness = t;
        std::function<void(size_t)> work = [&](size_t i) {
            if (charcachegeneration() != generation) return;
            job& j = jobs[i];
            port.cachechar(j.c.x, j.c.y, j.c.text, width, height, j.c.smooth, j.reach);
        };
        for (size_t i = from; i < held; i++) work(i);
        if (to - held < fewjobs) {
            for (size_t i = held; i < to; i++) work(i);
        } else {
            fillpool::get().run(
                to - held, [&](size_t i) { work(held + i); }, pending);
            pending = nullptr;
        }
        from = to;
    }
    c->thickness = thickness;
    endpage(generation);
}

void cachefiller::fillstrips(const viewport& port, const std::vector<pagechar>& page,
                             const std::vector<size_t>& ends, int32_t width, int32_t height,
                             const std::function<void()>& meanwhile,
                             const std::function<void(size_t)>& draw) {
    uint64_t generation = 0;
    if (!startpage(port, page, &ends, width, height, generation) || jobs.empty()) {
        if (meanwhile) meanwhile();
        for (size_t s = 0; s < ends.size(); s++) draw(s);
        return;
    }
    // The recording goes to copies of the canvas (one a thickness) that
    // hold its size but nothing else of it, so that the caller may draw on
    // the canvas meanwhile: recording writes no pixel, and no key or line
    // of the recording reads more of the canvas than its size and
    // thickness.
    mybitmap* c = port.canvas();
    mybitmap copies[2];
    surface on[2] = {*port.on, *port.on};
    viewport at[2] = {port, port};
    for (int32_t t = 0; t <= 1; t++) {
        copies[t].width = c->width;
        copies[t].height = c->height;
        copies[t].pixels = allocpixels(1);
        if (!copies[t].pixels) {
            if (meanwhile) meanwhile();
            for (size_t s = 0; s < ends.size(); s++) draw(s);
            return;
        }
        copies[t].thickness = t;
        on[t].canvas = &copies[t];
        at[t].on = &on[t];
    }
    // The jobs still to record of each strip (a page's jobs end at its
    // last strip with any).
    size_t strips = ends.size();
    std::unique_ptr<std::atomic<size_t>[]> left(new std::atomic<size_t>[strips + 1]);
    for (size_t s = 0; s <= strips; s++) left[s].store(0, std::memory_order_relaxed);
    for (const job& j : jobs)
        left[std::min(j.strip, strips)].fetch_add(1, std::memory_order_relaxed);
    // Done even when the cache emptied itself (the draw then records in
    // place).
    std::function<void(size_t)> work = [&](size_t i) {
        job& j = jobs[i];
        if (charcachegeneration() == generation)
            at[j.c.thickness].cachechar(j.c.x, j.c.y, j.c.text, width, height, j.c.smooth, j.reach);
        left[std::min(j.strip, strips)].fetch_sub(1, std::memory_order_release);
    };
    // Each strip drawn once its jobs are done; the caller records while
    // none is ready and waits only for the worker's last recordings.
    auto drive = [&](const std::function<bool()>& takeone) {
        for (size_t s = 0; s < strips; s++) {
            while (left[s].load(std::memory_order_acquire) != 0)
                if (!takeone()) std::this_thread::yield();
            draw(s);
        }
        while (left[strips].load(std::memory_order_acquire) != 0)
            if (!takeone()) std::this_thread::yield();
    };
    if (jobs.size() < fewjobs) {
        if (meanwhile) meanwhile();
        size_t next = 0;
        drive([&] {
            if (next >= jobs.size()) return false;
            work(next++);
            return true;
        });
    } else {
        fillpool::get().run(jobs.size(), work, meanwhile, drive);
    }
    endpage(generation);
}
