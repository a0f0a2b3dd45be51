// Cost of one letter typed into the input method with the full dictionaries,
// in Pinyin and in Wubi mode, from an empty composition and in the middle of
// one. "keystroke" is the whole character event through the canvas window
// (lookup and drawing of the input line); "lookup" is the dictionary work
// alone (pinyinpage + wordpage, or wubilookup).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "app/headless.h"
#include "app/quillarcdlg.h"
#include "ime/pyinput.h"

namespace {

struct program {
    headlessplatform plat;
    CquillarcDlg dialog{&plat};
    program() {
        dialog.oninitdialog(1280, 800);
        plat.settle();
    }
    ~program() { plat.shutdown(); }
    pyinput& input() { return *static_cast<pyinput*>(dialog.window.input); }
};

// Types `before` (not timed), then times one more letter; Escape between
// rounds empties the composition again.
void keystroke(benchmark::State& state, int32_t mode, const char* before, char letter) {
    program p;
    p.input().mode = mode;
    for (auto _ : state) {
        state.PauseTiming();
        p.dialog.window.onchar(27, 1, 0);
        for (const char* c = before; *c; c++) p.dialog.window.onchar(*c, 1, 0);
        state.ResumeTiming();
        p.dialog.window.onchar(letter, 1, 0);
    }
}

void lookup(benchmark::State& state, int32_t mode, const char* composition) {
    program p;
    pyinput& in = p.input();
    for (auto _ : state) {
        strcpy(in.composition, composition);
        in.selector1.reset();
        in.selector2.reset();
        in.pageposition = 0;
        in.pagecount = 0;
        in.wordposition = 0;
        if (mode == modewubi) {
            benchmark::DoNotOptimize(in.wubilookup());
        } else {
            in.pinyinpage();
            in.wordpage();
        }
    }
}

}  // namespace

BENCHMARK_CAPTURE(keystroke, pinyin_empty_z, modepinyin, "", 'z')->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(keystroke, pinyin_mid_zhon_g, modepinyin, "zhon", 'g')
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(keystroke, pinyin_mid_nv_e, modepinyin, "nv", 'e')->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(keystroke, wubi_empty_k, modewubi, "", 'k')->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(keystroke, wubi_mid_kh_k, modewubi, "kh", 'k')->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(keystroke, wubi_mid_xxxx_x, modewubi, "xxxx", 'x')->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(lookup, pinyin_z, modepinyin, "z")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(lookup, pinyin_zhong, modepinyin, "zhong")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(lookup, pinyin_nve, modepinyin, "nve")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(lookup, wubi_k, modewubi, "k")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(lookup, wubi_khk, modewubi, "khk")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(lookup, wubi_xxxxx, modewubi, "xxxxx")->Unit(benchmark::kMicrosecond);

namespace {

void drawline(benchmark::State& state, int part) {
    program p;
    pyinput& in = p.input();
    if (part >= 4) {
        in.mode = part == 4 ? modepinyin : modewubi;
        for (char c : std::string(part == 4 ? "zhong" : "khk")) p.dialog.window.onchar(c, 1, 0);
    }
    for (auto _ : state) {
        if (part == 0 || part >= 4) in.draw();
        if (part == 1) in.port.clear();
        if (part == 2) in.selector1.draw();
        if (part == 3) in.port.portstring(1, 1, "\xd3\xa2\xce\xc4", 25, 50);
    }
}

}  // namespace

BENCHMARK_CAPTURE(drawline, whole, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(drawline, clear, 1)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(drawline, selector1, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(drawline, label, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(drawline, pinyin_zhong, 4)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(drawline, wubi_khk, 5)->Unit(benchmark::kMicrosecond);
