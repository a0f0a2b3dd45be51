// Cost of one letter typed into the input method with the full dictionaries,
// in Pinyin and in Wubi mode, from an empty composition and in the middle of
// one. "keystroke" is the whole character event through the canvas window
// (lookup and drawing of the input line); "lookup" is the dictionary work
// alone (pinyinpage + wordpage, or wubilookup).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/headless.h"
#include "app/quillarcdlg.h"
#include "app/usersettings.h"
#include "ime/phrasebuilder.h"
#include "ime/pyinput.h"
#include "procstatus.h"

namespace {

// The headless platform as the desktop program's is in one respect: what is
// typed while the sentence model loads does not wait for it.
struct desktoplike : headlessplatform {
    bool waitsforloads() const override { return false; }
};

template <class platform = headlessplatform>
struct program {
    platform plat;
    CquillarcDlg dialog{plat};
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
    inputengine& in = p.input().core;
    for (auto _ : state) {
        in.clear();
        strcpy(in.composition, composition);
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

namespace {

// Phrase compositions of 40 letters: spelt out, with apostrophes, and all
// initials (the most readings per letter).
const char* const phrasecompositions[] = {
    "womenyiqiquchifanranhouqukandianyingzaihuijia",
    "jintiantianqihenhaowomenqugongyuansanbuba",
    "xi'anshiyigeyouzhongyaolishiyiyidechengshi",
    "zhrmghgwmdzgrmdjhbjdxqhdxsjzxyyzgkxyjhwqsbdx",
};
constexpr size_t phraseletterslong = 40;

// Every letter of the compositions typed through the canvas window (lookup,
// candidates and drawing of the input line), each timed alone. Counters:
// the median and the worst letter of the set after a first pass (whose
// worst letter, the tables read from the program file, is given apart), in
// milliseconds of the
// thread's processor time (on a shared machine the wall clock also counts
// other programs' turns; the worst wall-clock letter is given beside it).
double threadms() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

void phraseletter(benchmark::State& state) {
    program p;
    pyinput& in = p.input();
    in.mode = modepinyin;
    std::vector<double> ms, wall;
    double coldworst = 0;  // the first pass: tables not yet in memory
    bool cold = true;
    long rss0 = procstatusfield("/proc/self/status", "VmRSS:");
    for (auto _ : state) {
        for (const char* s : phrasecompositions) {
            p.dialog.window.onchar(27, 1, 0);
            std::string letters = std::string(s).substr(0, phraseletterslong);
            for (char c : letters) {
                auto t0 = std::chrono::steady_clock::now();
                double c0 = threadms();
                p.dialog.window.onchar(c, 1, 0);
                double t = threadms() - c0;
                if (cold)
                    coldworst = std::max(coldworst, t);
                else
                    ms.push_back(t);
                auto t1 = std::chrono::steady_clock::now();
                if (!cold)
                    wall.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            }
        }
        cold = false;
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_letter_ms"] = ms[ms.size() / 2];
    state.counters["worst_letter_ms"] = ms.back();
    std::sort(wall.begin(), wall.end());
    state.counters["median_letter_wall_ms"] = wall[wall.size() / 2];
    state.counters["worst_letter_wall_ms"] = wall.back();
    state.counters["letters"] = double(ms.size());
    state.counters["worst_letter_first_pass_ms"] = coldworst;
    // Resident memory the phrase compositions added (tables touched, learnt
    // words, candidates).
    state.counters["rss_growth_mib"] =
        double(procstatusfield("/proc/self/status", "VmRSS:") - rss0) / 1024.0;
}

// The first letters of a session: a new program that starts in Pinyin (the
// settings' default), left idle for a while, then a sentence typed at once,
// as on the desktop: the first letter starts the sentence model's load on
// another thread, and the phrase builder composes until the model is there.
// Counters, of the worst of five sessions, in wall-clock milliseconds of
// the whole keystroke (lookup and drawing): the first letter, the worst of the second and third
// (the first phrase compositions), the worst of the rest, the median and the worst of all; the
// resident memory the program had before it typed, what it grew by while idle in Pinyin (nothing
// loaded), and what typing added (the model included).
void firstletters(benchmark::State& state) {
    std::vector<double> firstms, waitms, worstms, caughtms, modelms, medianms, allworstms, idle,
        idlegrowth, added;
    const std::string letters = "womenyiqiquchifanranhouqukandianying";
    const std::string secondletters = "jintiantianqihenhaowomenqugongyuansanbuba";
    for (auto _ : state) {
        state.PauseTiming();
        {
            phraselearning none("");  // learnt in memory only
            auto p = std::make_unique<program<desktoplike>>();
            pyinput& in = p->input();
            in.learning = &none;
            applysettings(usersettings{}, p->dialog);
            p->plat.settle();
            long rss0 = procstatusfield("/proc/self/status", "VmRSS:");
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            p->plat.settle();
            long rss1 = procstatusfield("/proc/self/status", "VmRSS:");
            state.ResumeTiming();
            std::vector<double> ms;
            for (char c : letters) {
                auto t0 = std::chrono::steady_clock::now();
                p->dialog.window.onchar(c, 1, 0);
                ms.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count());
            }
            state.PauseTiming();
            firstms.push_back(ms[0]);
            waitms.push_back(*std::max_element(ms.begin() + 1, ms.begin() + 3));
            worstms.push_back(*std::max_element(ms.begin() + 3, ms.end()));
            // Once the model is there: one more letter of the composition
            // typed during the load (the model reads all of it at once),
            // then a sentence letter by letter.
            while (!in.model->loaded()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            p->plat.settle();
            state.ResumeTiming();
            auto t0 = std::chrono::steady_clock::now();
            p->dialog.window.onchar('g', 1, 0);
            double caught =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                    .count();
            p->dialog.window.onchar(27, 1, 0);
            std::vector<double> later;
            for (char c : secondletters) {
                t0 = std::chrono::steady_clock::now();
                p->dialog.window.onchar(c, 1, 0);
                later.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count());
            }
            state.PauseTiming();
            caughtms.push_back(caught);
            modelms.push_back(*std::max_element(later.begin(), later.end()));
            ms.push_back(caught);
            ms.insert(ms.end(), later.begin(), later.end());
            std::vector<double> sorted = ms;
            std::sort(sorted.begin(), sorted.end());
            medianms.push_back(sorted[sorted.size() / 2]);
            allworstms.push_back(sorted.back());
            idle.push_back(double(rss0) / 1024.0);
            idlegrowth.push_back(double(rss1 - rss0) / 1024.0);
            p->plat.settle();
            added.push_back(double(procstatusfield("/proc/self/status", "VmRSS:") - rss1) / 1024.0);
            p.reset();
        }
        state.ResumeTiming();
    }
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    // The worst session, but for the median letter and the memory before.
    state.counters["first_letter_ms"] = worst(firstms);
    state.counters["early_letter_ms"] = worst(waitms);
    state.counters["worst_later_letter_ms"] = worst(worstms);
    state.counters["caught_up_letter_ms"] = worst(caughtms);
    state.counters["worst_model_letter_ms"] = worst(modelms);
    state.counters["median_letter_ms"] = median(medianms);
    state.counters["worst_letter_ms"] = worst(allworstms);
    state.counters["rss_before_pinyin_mib"] = median(idle);
    state.counters["rss_idle_in_pinyin_mib"] = worst(idlegrowth);
    state.counters["rss_added_mib"] = worst(added);
}

// The candidates alone for the whole 40-letter composition.
void phraselookup(benchmark::State& state, int32_t which) {
    std::vector<const phrasetable*> tables{&builtinphrases()};
    std::string letters = std::string(phrasecompositions[which]).substr(0, phraseletterslong);
    for (auto _ : state)
        benchmark::DoNotOptimize(phrasecandidates(letters.data(), int32_t(letters.size()), tables));
}

}  // namespace

BENCHMARK(phraseletter)->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK(firstletters)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(phraselookup, spelt_40, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(phraselookup, apostrophes_40, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(phraselookup, initials_40, 3)->Unit(benchmark::kMicrosecond);
