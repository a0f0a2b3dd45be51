// The cost of one glyph lookup: the linear walk over the tables against the
// index, over a 1,000-character text of ASCII and hanzi. "record_lines": the
// character recorder's walk of the lines of an outline (three-pixel dashes
// at every point), 2,048 lines of up to the argument's pixels (about a
// character's outlines), read back as spans after each batch, as a
// character's recording does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "font/charcache.h"
#include "font/font.h"
#include "tests/linearlookup.h"

namespace {

// Characters of the text.
constexpr int32_t textlength = 1000;

// A fixed mix: one ASCII character in four, the rest hanzi spread over the
// GB2312 rows B0-F7 (the later rows are the dear ones for the linear walk).
std::vector<uint16_t> mixedtext() {
    std::vector<uint16_t> codes;
    uint32_t seed = 12345;
    for (int32_t i = 0; i < textlength; i++) {
        seed = seed * 1103515245u + 12345u;
        uint32_t r = seed >> 8;
        if (i % 4 == 0)
            codes.push_back(uint16_t(0x20 + r % 95));
        else
            codes.push_back(uint16_t((0xB0 + r % 72) | (0xA1 + (r >> 8) % 94) << 8));
    }
    return codes;
}

int32_t indexed(const currentfont& font, uint16_t code) {
    return font.findglyph(code);
}

template <int32_t (*lookup)(const currentfont&, uint16_t)>
void lookups(benchmark::State& state) {
    const currentfont& font = builtinfont();
    std::vector<uint16_t> text = mixedtext();
    lookup(font, text[0]);  // the index is built on the first lookup, outside the timing
    for (auto _ : state)
        for (uint16_t c : text) benchmark::DoNotOptimize(lookup(font, c));
    state.SetItemsProcessed(state.iterations() * textlength);
    state.counters["per-lookup"] = benchmark::Counter(
        textlength, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_findglyphlinear(benchmark::State& state) {
    lookups<&findglyphlinear>(state);
}
void BM_findglyph(benchmark::State& state) {
    lookups<&indexed>(state);
}

// Lines from random points of a box to random points at most longest pixels
// away on each axis, inside a recorder with room for the dashes. Fixed seed.
void recordlines(benchmark::State& state) {
    int32_t longest = int32_t(state.range(0));
    int32_t side = 3 * longest + 8;
    struct line {
        int32_t x0, y0, x1, y1;
    };
    std::vector<line> lines;
    uint32_t seed = 2026;
    auto next = [&](int32_t n) {
        seed = seed * 1103515245u + 12345u;
        return int32_t((seed >> 8) % uint32_t(n));
    };
    for (int32_t i = 0; i < 2048; i++) {
        int32_t x0 = longest + 4 + next(longest), y0 = longest + 4 + next(longest);
        lines.push_back(
            {x0, y0, x0 + next(2 * longest + 1) - longest, y0 + next(2 * longest + 1) - longest});
    }
    pixelrecorder r;
    size_t spans = 0;
    for (auto _ : state) {
        r.start(side, side);
        for (const line& l : lines) r.addline(l.x0, l.y0, l.x1, l.y1, 1);
        spans += r.finish().size();
    }
    benchmark::DoNotOptimize(spans);
    state.SetItemsProcessed(state.iterations() * int64_t(lines.size()));
}

}  // namespace

BENCHMARK(recordlines)->Name("record_lines")->Arg(8)->Arg(32)->Arg(128);
BENCHMARK(BM_findglyphlinear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_findglyph)->Unit(benchmark::kMicrosecond);
