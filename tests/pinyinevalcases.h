// The Pinyin evaluation set (tests/data/pinyin-eval, made by
// tools/pinyineval/generate.py): clauses of real text cut at punctuation,
// typed as toneless Pinyin without separators, and words typed by their
// initials. Read by tests/pinyineval_test.cpp and bench/pinyin_eval_bench.cpp,
// which score an engine by what it offers first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/mybitmapwin.h"
#include "font/gbk.h"
#include "ime/pyinput.h"

struct pinyinevalcase {
    std::string letters;
    std::string text;    // UTF-8
    std::string source;  // package=version
    int32_t hanzi = 0;   // characters of text
};

// The clause length buckets, in hanzi.
struct pinyinevalbucket {
    int32_t lo, hi;
    const char* name;
};
inline constexpr pinyinevalbucket pinyinevalbuckets[] = {
    {2, 3, "2-3"}, {4, 6, "4-6"}, {7, 10, "7-10"}, {11, 16, "11-16"}};
inline constexpr int32_t pinyinevalbucketcount = 4;

inline int32_t pinyinevalbucketof(int32_t hanzi) {
    for (int32_t b = 0; b < pinyinevalbucketcount; b++)
        if (hanzi >= pinyinevalbuckets[b].lo && hanzi <= pinyinevalbuckets[b].hi) return b;
    return -1;
}

// The case file `name` of the set's folder: one case a line, letters, text
// and source separated by tabs, lines beginning with '#' skipped. Empty when
// the file cannot be read; a line without three fields is skipped.
inline std::vector<pinyinevalcase> pinyinevalcases(const std::string& name) {
    std::vector<pinyinevalcase> cases;
    std::ifstream f(std::string(QUILLARC_PINYINEVAL_DIR) + "/" + name);
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t a = line.find('\t');
        size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos) continue;
        pinyinevalcase c{line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)};
        for (unsigned char ch : c.text) c.hanzi += (ch & 0xC0) != 0x80;
        cases.push_back(std::move(c));
    }
    return cases;
}

// Hits out of cases, per bucket and in all.
struct pinyinevalscore {
    int32_t hits[pinyinevalbucketcount] = {};
    int32_t cases[pinyinevalbucketcount] = {};
    int32_t allhits = 0, allcases = 0;
    void add(int32_t bucket, bool hit) {
        if (bucket >= 0) {
            hits[bucket] += hit;
            cases[bucket]++;
        }
        allhits += hit;
        allcases++;
    }
    double rate(int32_t bucket) const {
        return cases[bucket] ? double(hits[bucket]) / cases[bucket] : 0;
    }
    double rate() const { return allcases ? double(allhits) / allcases : 0; }
};

// The rates of one engine on the whole set.
struct pinyinevalrates {
    pinyinevalscore clauses;    // first candidate is the clause, per length bucket
    pinyinevalscore initials;   // first candidate is the word
    pinyinevalscore initials5;  // the word among the first five
    std::string misses;         // "letters -> first (expected)", one a line
};

// Scores an engine: `candidates` types the letters into a clean engine and
// gives its first candidates (UTF-8), at least the first five where it has
// them.
inline pinyinevalrates pinyinevalrun(
    const std::vector<pinyinevalcase>& clauses, const std::vector<pinyinevalcase>& initials,
    const std::function<std::vector<std::string>(const std::string&)>& candidates) {
    pinyinevalrates r;
    for (const pinyinevalcase& c : clauses) {
        std::vector<std::string> got = candidates(c.letters);
        bool hit = !got.empty() && got[0] == c.text;
        r.clauses.add(pinyinevalbucketof(c.hanzi), hit);
        if (!hit)
            r.misses += c.letters + " -> " + (got.empty() ? "" : got[0]) + " (" + c.text + ")\n";
    }
    for (const pinyinevalcase& c : initials) {
        std::vector<std::string> got = candidates(c.letters);
        bool first = !got.empty() && got[0] == c.text;
        bool five = false;
        for (size_t i = 0; i < got.size() && i < 5; i++) five = five || got[i] == c.text;
        if (!five)
            r.misses += c.letters + " -> " + (got.empty() ? "" : got[0]) + " (" + c.text + ")\n";
        r.initials.add(-1, first);
        r.initials5.add(-1, five);
    }
    return r;
}

// The input method's first five candidates for the letters, typed into the
// window w's input line in Pinyin mode from an empty composition (Escape
// first). Nothing is picked, so nothing is learnt.
inline std::vector<std::string> pinyinevaltype(amybitmapwin& w, const std::string& letters) {
    pyinput& in = *static_cast<pyinput*>(w.input);
    in.mode = modepinyin;
    w.onchar(27, 1, 0);
    for (unsigned char c : letters) w.onchar(c, 1, 0);
    std::vector<std::string> got;
    for (int32_t d = 0; d < 5; d++)  // all in selector1 (digits 0 .. 5)
        got.push_back(
            gbktoutf8(std::string(in.selector1.item(d), size_t(in.selector1.itemlengths[d])),
                      badbytes::drop));
    return got;
}

// One line of rates in percent: the buckets, all clauses, initials first and
// in the first five.
inline std::string pinyinevalline(const char* engine, const pinyinevalrates& r) {
    char s[300];
    snprintf(s, sizeof s, "%-10s %6.1f%% %6.1f%% %6.1f%% %6.1f%% %6.1f%% %8.1f%% %8.1f%%", engine,
             100 * r.clauses.rate(0), 100 * r.clauses.rate(1), 100 * r.clauses.rate(2),
             100 * r.clauses.rate(3), 100 * r.clauses.rate(), 100 * r.initials.rate(),
             100 * r.initials5.rate());
    return s;
}
inline constexpr const char* pinyinevalheader =
    "engine        2-3     4-6    7-10   11-16     all  initials  initials, first five";
