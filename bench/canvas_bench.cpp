// The canvas: fill, span blends, and lines with far end points.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "canvas/mybitmap.h"

namespace {

constexpr int32_t benchwidth = 1920;
constexpr int32_t benchheight = 1080;

void fill(benchmark::State& state) {
    mybitmap c(benchwidth, benchheight);
    for (auto _ : state) {
        c.fill(0xFFFFFF00);
        benchmark::DoNotOptimize(c.pixels[0]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * benchwidth * benchheight * 4);
}
BENCHMARK(fill)->Unit(benchmark::kMillisecond);

// A translucent pen over a whole canvas, row by row: the span blend that
// translucent strokes and washes use. Each row is made white again first
// (blended pixels take no second blend), the same cost for every build.
void blendrows(benchmark::State& state) {
    mybitmap c(benchwidth, benchheight);
    for (auto _ : state) {
        for (int32_t y = 0; y < benchheight; y++) {
            memset(c.rows[y], 0xFF, size_t(benchwidth) * 4);
            c.plotspan(y, 0, benchwidth - 1, 0x80336699);
        }
        benchmark::DoNotOptimize(c.pixels[0]);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * benchwidth * benchheight * 4);
}
BENCHMARK(blendrows)->Unit(benchmark::kMillisecond);

void farline(benchmark::State& state) {
    mybitmap c(benchwidth, benchheight);
    for (auto _ : state) c.drawline(-2000000000, -1999999000, 2000000000, 2000000000);
}
BENCHMARK(farline)->Unit(benchmark::kMicrosecond);

void farthickline(benchmark::State& state) {
    mybitmap c(benchwidth, benchheight);
    c.thickness = 3;
    for (auto _ : state) c.drawthickline(2000000000, 7, -2000000000, 1000);
}
BENCHMARK(farthickline)->Unit(benchmark::kMicrosecond);

}  // namespace
