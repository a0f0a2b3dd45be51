// Fills the character cache for a page about to be drawn, on several
// threads at once: the characters whose entries are missing are recorded
// (each once) by the calling thread and helper threads together,
// and the draw that follows replays every character from the cache. The
// picture is the same as recording each character in place: an entry is
// the same set of pixels whichever thread records it, and a character whose
// entry is gone again by the time it is drawn (the cache emptied itself on
// passing a capacity) is recorded in place as before.
//
// The helpers come from the surface's fill pool (font/viewport.h), started
// through the thread start of whoever built the pool.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "font/viewport.h"

// Threads that record one page at most, the calling thread among them.
constexpr int32_t maxfillthreads = 4;

// Threads that help the caller record a page: up to `helpers` of them,
// started on first use through `start` (which runs its argument on a new
// thread), waiting for work between pages and ended when the pool goes.
// Several callers may use one pool: one page at a time gets helpers, the
// others are recorded by their callers alone.
class fillpool {
  public:
    using threadstart = std::function<void(std::function<void()>)>;
    // helpers < 0: one fewer than the machine's cores, within
    // maxfillthreads - 1 (none on a machine of one core); clamped to
    // 0 .. maxfillthreads - 1.
    explicit fillpool(threadstart start, int32_t helpers = -1);
    // Waits until every helper has left the pool.
    ~fillpool();
    fillpool(const fillpool&) = delete;
    fillpool& operator=(const fillpool&) = delete;

    // Calls work(i) for every i below n, on the caller and the helpers
    // (each i once), and meanwhile() (when set) on the caller as soon as
    // the helpers are woken; returns when every call has returned.
    void run(size_t n, const std::function<void(size_t)>& work,
             const std::function<void()>& meanwhile);

  private:
    void serve();
    // Takes the next i until none is left.
    void take(const std::function<void(size_t)>& work, size_t n) {
        for (size_t i = next.fetch_add(1); i < n; i = next.fetch_add(1)) work(i);
    }
    const threadstart start;
    const int32_t helpers;
    // One page at a time (another caller meanwhile does its jobs alone).
    std::mutex running;
    std::mutex lock;
    std::condition_variable wake, done;
    // Under lock: the helpers started and not yet gone, the page's work,
    // how many, its number, and the helpers inside it.
    int32_t live = 0;
    const std::function<void(size_t)>* work = nullptr;
    size_t size = 0;
    uint64_t number = 0;
    int32_t inside = 0;
    bool open = false, stopping = false;
    std::atomic<size_t> next{0};
};

// A character of a page: its cell's top-left corner in the viewport, its
// GBK text, how it is drawn (portsmoothchar, else portchar) and the canvas
// thickness it is drawn with.
struct pagechar {
    int32_t x, y;
    char text[3];
    bool smooth;
    int32_t thickness;
};

// The page filler of one view: it remembers which characters it found in
// the cache for the cell size and stroke settings of its last pages, so that
// a page whose characters are all there costs a table look-up per character.
class cachefiller {
  public:
    // Records into the surface's cache the entries that drawing the
    // characters with cells of width x height on port would replay and that
    // are missing, with the helpers of the surface's fill pool. Draws
    // nothing. Nothing else is drawn on port's canvas meanwhile (the caller
    // holds it), but for meanwhile (when set): the caller's own work,
    // called once on the calling thread while the helpers start recording,
    // which may write the canvas's pixels but not its size.
    void fill(const viewport& port, const std::vector<pagechar>& page, int32_t width,
              int32_t height, const std::function<void()>& meanwhile = nullptr);

  private:
    // What is known of a character's free entry: held (known == epoch)
    // with its least line end (minx, miny); queued == pass when the page
    // being filled has it among its jobs already.
    struct seen {
        uint16_t known, queued;
        int16_t minx, miny;
    };
    // Indexed by the character's code, whether it is smooth and its
    // thickness (0 or 1): 2^18 entries from calloc, so that only the pages
    // of codes a text uses become resident.
    std::unique_ptr<seen[], void (*)(void*)> table{nullptr, free};
    uint16_t epoch = 0, pass = 0;
    // What the entries of the table were found for: the cache's generation,
    // the cell, the stroke style and width.
    struct findings {
        uint64_t generation = UINT64_MAX;
        int32_t width = 0, height = 0, style = 0;
        double pen = 0;
        bool operator==(const findings&) const = default;
    } found;
    struct job {
        pagechar c;
        uint32_t index;
        cachereach reach;
        bool held;    // its free entry was found held (the cell too near an edge for it)
        double cost;  // about how long its recording takes (more: longer)
    };
    std::vector<job> jobs;
};
