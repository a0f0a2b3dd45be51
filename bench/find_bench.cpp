// Finding and replacing in a 50 MB GBK novel: real Chinese text (the
// clauses of the Pinyin evaluation set, from manpages and programs' message
// catalogues, joined into paragraphs of about 300 bytes) repeated to 50 MB,
// with a 4-character word once near the start and a frequent word 10,000
// times, evenly spread.
//
// "find_last": the last occurrence of the rare word, searched backwards
// from the end (it scans nearly all of the text). Its peer
// "gtk_backward_search" is gtk_text_iter_backward_search from the end of a
// GtkTextBuffer holding the same text in UTF-8.
// "find_count": every match of the frequent word, as the find line counts
// them after each character typed.
// "replace_all": every match of the frequent word found and the new text
// built (the bulk edit the editor's replace all makes); "replace_all_editor"
// the whole command in the editor, with its undo step and layout, on the
// editor's largest text (1,000,000 bytes, its share of the matches).
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "app/headless.h"
#include "app/quillarcdlg.h"
#include "editor/editview.h"
#include "editor/findbar.h"
#include "editor/search.h"
#include "editor/textaccess.h"
#include "font/gbk.h"
#include "pagetext.h"

#ifndef QUILLARC_PINYINEVAL_DIR
#define QUILLARC_PINYINEVAL_DIR "tests/data/pinyin-eval"
#endif

namespace {

constexpr size_t novelbytes = 50u * 1000u * 1000u;
constexpr size_t frequentmatches = 10000;
const char* const rareword = "字符飞行";  // four characters
const char* const frequentword = "旧的说法";
const char* const replacement = "新说法";

// The real text: the clauses' second column, in paragraphs.
std::string realtext() {
    std::ifstream in(std::string(QUILLARC_PINYINEVAL_DIR) + "/clauses.tsv");
    std::string line, out, para;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t a = line.find('\t'), b = line.find('\t', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        para += line.substr(a + 1, b - a - 1) + "，";
        if (para.size() > 450) {
            out += para + "。\n";
            para.clear();
        }
    }
    return utf8togbk(out, badbytes::drop);
}

// The novel in GBK with CR LF breaks.
const std::string& novel() {
    static const std::string text = [] {
        std::string base = realtext(), crlf;
        for (char c : base) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        std::string rare = utf8togbk(rareword, badbytes::drop);
        std::string frequent = utf8togbk(frequentword, badbytes::drop);
        std::string t;
        t.reserve(novelbytes + 64);
        size_t every = novelbytes / frequentmatches, next = every / 2;
        while (t.size() < novelbytes) {
            // Paragraph by paragraph, so that the inserted words fall between
            // characters.
            for (size_t j = 0; j < crlf.size() && t.size() < novelbytes;) {
                size_t e = crlf.find('\n', j);
                e = e == std::string::npos ? crlf.size() : e + 1;
                t.append(crlf, j, e - j);
                j = e;
                if (t.size() >= next) {
                    t += frequent;
                    next += every;
                }
                if (t.size() > novelbytes / 100 && t.find(rare) == std::string::npos) t += rare;
            }
        }
        return t;
    }();
    return text;
}

void findlast(benchmark::State& state) {
    const std::string& t = novel();
    flattext text(t);
    searchpattern p(utf8togbk(rareword, badbytes::drop), true);
    int64_t at = -1;
    for (auto _ : state) {
        at = findprevious(text, p, text.size());
        benchmark::DoNotOptimize(at);
    }
    if (at < 0 || at > int64_t(novelbytes / 50))
        state.SkipWithError("the word is not where it was put");
    state.counters["bytes"] = double(t.size());
}
BENCHMARK(findlast)->Name("find_last")->Unit(benchmark::kMillisecond)->UseRealTime();

void gtkbackwardsearch(benchmark::State& state) {
    std::string utf8 = gbktoutf8(novel(), badbytes::replace);
    GtkTextBuffer* b = gtk_text_buffer_new(nullptr);
    gtk_text_buffer_set_text(b, utf8.data(), int(utf8.size()));
    bool found = false;
    for (auto _ : state) {
        GtkTextIter end, ms, me;
        gtk_text_buffer_get_end_iter(b, &end);
        found = gtk_text_iter_backward_search(&end, rareword, GTK_TEXT_SEARCH_TEXT_ONLY, &ms, &me,
                                              nullptr);
        benchmark::DoNotOptimize(found);
    }
    if (!found) state.SkipWithError("GtkTextBuffer did not find the word");
    g_object_unref(b);
}
BENCHMARK(gtkbackwardsearch)
    ->Name("gtk_backward_search")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void findcount(benchmark::State& state) {
    flattext text(novel());
    searchpattern p(utf8togbk(frequentword, badbytes::drop), true);
    size_t n = 0;
    for (auto _ : state) {
        n = findall(text, p).size();
        benchmark::DoNotOptimize(n);
    }
    state.counters["matches"] = double(n);
}
BENCHMARK(findcount)->Name("find_count")->Unit(benchmark::kMillisecond)->UseRealTime();

void replaceall(benchmark::State& state) {
    const std::string& t = novel();
    flattext text(t);
    searchpattern p(utf8togbk(frequentword, badbytes::drop), true);
    std::string with = utf8togbk(replacement, badbytes::drop);
    size_t n = 0;
    for (auto _ : state) {
        std::vector<int64_t> all = findall(text, p);
        std::string out = replacedtext(t, all, p.size(), with);
        n = all.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["matches"] = double(n);
}
BENCHMARK(replaceall)->Name("replace_all")->Unit(benchmark::kMillisecond)->UseRealTime();

void replacealleditor(benchmark::State& state) {
    headlessplatform plat;
    CquillarcDlg dialog(plat);
    dialog.oninitdialog(1920, 1080);
    editview& e = *dialog.editor;
    findbar& f = *dialog.findline;
    // The novel's start, up to a line break.
    std::string page = novel().substr(0, novel().rfind('\n', size_t(maxtext) - 1000) + 1);
    size_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        putpage(e, page);
        e.undo.clear();
        f.what = utf8togbk(frequentword, badbytes::drop);
        f.with = utf8togbk(replacement, badbytes::drop);
        state.ResumeTiming();
        n = size_t(f.replaceall());
    }
    state.counters["matches"] = double(n);
    plat.shutdown();
}
BENCHMARK(replacealleditor)
    ->Name("replace_all_editor")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
