// Fills the character cache for a page about to be drawn, on several
// threads at once: the characters whose entries are missing are recorded
// (each once) by the calling thread and long-lived worker threads together,
// and the draw that follows replays every character from the cache. The
// picture is the same as recording each character in place: an entry is
// the same set of pixels whichever thread records it, and a character whose
// entry is gone again by the time it is drawn (the cache emptied itself on
// passing a capacity) is recorded in place as before.
//
// The workers are started on first use, one fewer than the machine's cores
// (at most maxfillthreads threads in all, none on a machine of one core),
// wait for work between pages and are joined when the program ends.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "font/viewport.h"

// Threads that record one page at most, the calling thread among them.
constexpr int32_t maxfillthreads = 4;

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
    // Records into the cache the entries that drawing the characters with
    // cells of width x height on port would replay and that are missing.
    // Draws nothing; sets the canvas thickness to each character's while it
    // works and leaves it as it found it. Nothing else is drawn on port's
    // canvas meanwhile (the caller holds it), but for meanwhile (when set):
    // the caller's own work, called once on the calling thread while the
    // workers start recording, which may write the canvas's pixels but not
    // what recording reads (its size, thickness and pen colour).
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

// The threads used at most, the caller among them (1: the caller alone; 0:
// as many as the machine has cores, up to maxfillthreads); for tests and
// benchmarks.
void setfillthreads(int32_t n);
