// Writing in stroke order: every frame of a whole writing at 1920 x 1080
// (the canvas cleared, then the frame drawn as the writing thread draws
// it), in the brush style and in styles 0 and 1, for 永 alone (the largest
// cell) and for a line of eight hanzi. Each iteration writes the line
// afresh with empty caches, so the frames that make a stroke's pictures
// and the first draw of the characters shown at once are among those
// timed. The benchmark's time is the slowest frame; the mean is a counter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "canvas/mybitmap.h"
#include "fly/writing.h"
#include "font/brushdraw.h"
#include "font/charcache.h"
#include "font/font.h"
#include "font/settings.h"
#include "font/viewport.h"

namespace {

constexpr int32_t benchwidth = 1920;
constexpr int32_t benchheight = 1080;

// 永, and "北国风光千里冰封" in GBK.
const std::string yong = "\xD3\xC0";
const std::string eight = "\xb1\xb1\xb9\xfa\xb7\xe7\xb9\xe2\xc7\xa7\xc0\xef\xb1\xf9\xb7\xe2";

void writeframes(benchmark::State& state, const std::string& text) {
    settings set;
    set.fontnumber = int32_t(state.range(0));
    writinglayout l = laywriting(builtinfont(), set, text.c_str(), "", benchwidth, benchheight);
    mybitmap canvas(benchwidth, benchheight);
    double worst = 0, total = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        charcache chars;
        brushcache brushes;
        surface on{&canvas, &set, nullptr, &chars, nullptr, true, &brushes};
        strokewriter writer(builtinfont(), l);
        double slowest = 0;
        for (int64_t t = 0; t <= l.written; t += writeframems) {
            auto start = std::chrono::steady_clock::now();
            canvas.clearwhite();
            canvas.thickness = 0;
            writer.frame(canvas, on, t);
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            slowest = std::max(slowest, ms);
            total += ms;
            frames++;
        }
        worst = std::max(worst, slowest);
        state.SetIterationTime(slowest / 1000.0);
    }
    state.counters["worst_ms"] = worst;
    state.counters["mean_ms"] = frames ? total / double(frames) : 0;
    state.counters["frames"] = double(frames) / double(state.iterations());
}

void BM_writeyong(benchmark::State& state) {
    writeframes(state, yong);
}
void BM_writeline(benchmark::State& state) {
    writeframes(state, eight);
}

// Both in the brush style and in styles 0 and 1, a few writings each.
void writingruns(benchmark::internal::Benchmark* b) {
    b->ArgName("style")
        ->Arg(brushstyle)
        ->Arg(0)
        ->Arg(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
}

}  // namespace

BENCHMARK(BM_writeyong)->Name("writeframe/yong")->Apply(writingruns);
BENCHMARK(BM_writeline)->Name("writeframe/line")->Apply(writingruns);
