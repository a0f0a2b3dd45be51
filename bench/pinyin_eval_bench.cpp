// The Pinyin evaluation set of real text (tests/pinyinevalcases.h) through
// quillarc's input method and, in the same run, through libime (fcitx5's
// Pinyin engine, Debian's libimepinyin with libime-data and its language
// model) where it was found at build time. One iteration types every case
// into a clean engine; the counters are the rates in percent: first
// candidate per length bucket (b2_3, b4_6, b7_10, b11_16) and in all, and
// words typed by their initials, first and among the first five.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/headless.h"
#include "app/quillarcdlg.h"
#include "ime/inputengine.h"
#include "procstatus.h"
#include "tests/pinyinevalcases.h"

#ifdef QUILLARC_LIBIME_PEER
#include <libime/core/languagemodel.h>
#include <libime/core/userlanguagemodel.h>
#include <libime/pinyin/pinyincontext.h>
#include <libime/pinyin/pinyindictionary.h>
#include <libime/pinyin/pinyinencoder.h>
#include <libime/pinyin/pinyinime.h>
#endif

namespace {

// What the resident memory grew by since `before`.
void reportgrowth(benchmark::State& state, const residentmib& before) {
    residentmib after = residentmib::now();
    state.counters["rss_added_mib"] = after.all - before.all;
    state.counters["rss_anon_added_mib"] = after.anon - before.anon;
    state.counters["rss_file_added_mib"] = after.file - before.file;
}

void report(benchmark::State& state, const char* engine, const pinyinevalrates& r) {
    const char* names[pinyinevalbucketcount] = {"b2_3", "b4_6", "b7_10", "b11_16"};
    for (int32_t b = 0; b < pinyinevalbucketcount; b++)
        state.counters[names[b]] = 100 * r.clauses.rate(b);
    state.counters["all"] = 100 * r.clauses.rate();
    state.counters["initials"] = 100 * r.initials.rate();
    state.counters["initials5"] = 100 * r.initials5.rate();
    state.counters["cases"] = r.clauses.allcases + r.initials.allcases;
    std::fprintf(stderr, "%s\n%s\n", pinyinevalheader, pinyinevalline(engine, r).c_str());
}

bool loadcases(benchmark::State& state, std::vector<pinyinevalcase>& clauses,
               std::vector<pinyinevalcase>& initials) {
    clauses = pinyinevalcases("clauses.tsv");
    initials = pinyinevalcases("initials.tsv");
    if (clauses.empty() || initials.empty()) {
        state.SkipWithError("no case files in " QUILLARC_PINYINEVAL_DIR);
        return false;
    }
    return true;
}

void quillarc(benchmark::State& state) {
    std::vector<pinyinevalcase> clauses, initials;
    if (!loadcases(state, clauses, initials)) return;
    // Learnt words are read from the data folder: an empty one.
    std::filesystem::path data =
        std::filesystem::temp_directory_path() / "quillarc-pinyin-eval-bench";
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    pinyinevalrates r;
    {
        headlessplatform plat;
        CquillarcDlg dialog{plat};
        dialog.oninitdialog(1280, 800);
        plat.settle();
        residentmib before = residentmib::now();
        for (auto _ : state)
            r = pinyinevalrun(clauses, initials, [&](const std::string& letters) {
                return pinyinevaltype(dialog.window, letters);
            });
        // What typing the whole set added to the program: the sentence
        // model, the glyphs drawn, the learnt and cached state.
        reportgrowth(state, before);
        plat.shutdown();
    }
    std::filesystem::remove_all(data);
    report(state, "quillarc", r);
}
BENCHMARK(quillarc)->Name("pinyineval/quillarc")->Iterations(1)->Unit(benchmark::kMillisecond);

// The phrase builder alone: the built-in tables and the unigram sentence,
// what composes while the sentence model loads or where it is missing. The
// input engine with no model and no program, each case's letters typed one
// by one; the first five candidates (a syllable's page offers none of the
// clause's text).
void builder(benchmark::State& state) {
    std::vector<pinyinevalcase> clauses, initials;
    if (!loadcases(state, clauses, initials)) return;
    phraselearning none("");
    inputengine e([&none]() -> phraselearning& { return none; }, nullptr);
    pinyinevalrates r;
    for (auto _ : state)
        r = pinyinevalrun(clauses, initials, [&](const std::string& letters) {
            e.clear();
            for (char c : letters) {
                e.append(c);
                e.lookup(false);
            }
            std::vector<std::string> got;
            for (const phrasecandidate& c : e.phrases.candidates()) {
                if (!e.phrasing || got.size() == 5) break;
                got.push_back(gbktoutf8(c.text, badbytes::drop));
            }
            return got;
        });
    report(state, "builder", r);
}
BENCHMARK(builder)->Name("pinyineval/builder")->Iterations(1)->Unit(benchmark::kMillisecond);

#ifdef QUILLARC_LIBIME_PEER
// Debian's libime-data.
constexpr const char* libimedict = "/usr/share/libime/sc.dict";

// As fcitx5's Pinyin engine sets it up by default: the system dictionary,
// the zh_CN language model with an empty user history, ü typed as v and
// initials and partial finals matched.
void libime(benchmark::State& state) {
    std::vector<pinyinevalcase> clauses, initials;
    if (!loadcases(state, clauses, initials)) return;
    if (!std::filesystem::exists(libimedict)) {
        state.SkipWithError("libime-data is not installed");
        return;
    }
    pinyinevalrates r;
    residentmib before = residentmib::now();
    try {
        auto dict = std::make_unique<libime::PinyinDictionary>();
        dict->load(libime::PinyinDictionary::SystemDict, libimedict,
                   libime::PinyinDictFormat::Binary);
        auto model = std::make_unique<libime::UserLanguageModel>(
            libime::DefaultLanguageModelResolver::instance().languageModelFileForLanguage("zh_CN"));
        libime::PinyinIME ime(std::move(dict), std::move(model));
        ime.setFuzzyFlags(libime::PinyinFuzzyFlags{libime::PinyinFuzzyFlag::VE_UE} |
                          libime::PinyinFuzzyFlag::Inner | libime::PinyinFuzzyFlag::InnerShort |
                          libime::PinyinFuzzyFlag::PartialFinal);
        ime.setNBest(2);
        libime::PinyinContext context(&ime);
        for (auto _ : state)
            r = pinyinevalrun(clauses, initials, [&](const std::string& letters) {
                context.clear();
                context.type(letters);
                std::vector<std::string> got;
                for (const auto& c : context.candidates()) {
                    if (got.size() == 5) break;
                    got.push_back(c.toString());
                }
                return got;
            });
        reportgrowth(state, before);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    report(state, "libime", r);
}
BENCHMARK(libime)->Name("pinyineval/libime")->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
