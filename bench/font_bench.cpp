// The cost of one glyph lookup: the linear walk over the tables against the
// index, over a 1,000-character text of ASCII and hanzi.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "font/font.h"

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

template <int32_t (currentfont::*lookup)(uint16_t) const>
void lookups(benchmark::State& state) {
    const currentfont& font = builtinfont();
    std::vector<uint16_t> text = mixedtext();
    (font.*lookup)(text[0]);  // the index is built on the first lookup, outside the timing
    for (auto _ : state)
        for (uint16_t c : text) benchmark::DoNotOptimize((font.*lookup)(c));
    state.SetItemsProcessed(state.iterations() * textlength);
    state.counters["per-lookup"] = benchmark::Counter(
        textlength, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_findglyphlinear(benchmark::State& state) {
    lookups<&currentfont::findglyphlinear>(state);
}
void BM_findglyph(benchmark::State& state) {
    lookups<&currentfont::findglyph>(state);
}

}  // namespace

BENCHMARK(BM_findglyphlinear)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_findglyph)->Unit(benchmark::kMicrosecond);
