// The Pinyin input method on a part of the evaluation set of real text
// (tests/pinyinevalcases.h): every tenth clause typed into a clean input
// line, its first candidate compared with the clause; every tenth word typed
// by its initials, compared with the first candidate and the first five.
// Prints the rates and fails when one falls below its floor: the floors sit
// just under the rates the input method reaches now on this part, so that a
// change that makes it worse is caught. The whole set, and libime's rates on
// it to beat, are measured by bench/pinyin_eval_bench.cpp (docs/PINYIN.md).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pinyinevalcases.h"
#include "testfiles.h"
#include "testprogram.h"

namespace {

// Every step-th case of the set is typed (the whole set takes the
// benchmark's time, many times longer under the sanitizers).
constexpr size_t evalstep = 10;

std::vector<pinyinevalcase> everystep(const std::vector<pinyinevalcase>& all) {
    std::vector<pinyinevalcase> part;
    for (size_t i = 0; i < all.size(); i += evalstep) part.push_back(all[i]);
    return part;
}

// Floors in percent: the buckets 2-3, 4-6, 7-10, 11-16 hanzi, all clauses,
// initials first, initials in the first five.
// Now, on every tenth case (38, 37, 38, 37 clauses, 30 words; one case is
// 2.6 % of a bucket): 60.5, 83.8, 86.8, 51.4, 70.7, 16.7, 36.7.
constexpr double clausefloors[pinyinevalbucketcount] = {60, 83, 86, 51};
constexpr double allfloor = 70;
constexpr double initialsfloor = 16;
constexpr double initials5floor = 36;

}  // namespace

TEST(pinyineval, realTextClausesAndInitialsKeepTheirRates) {
    tempdir data;
    envvar home("HOME", data.path.string());
    envvar xdg("XDG_DATA_HOME", data.path.string());
    std::vector<pinyinevalcase> clauses = pinyinevalcases("clauses.tsv");
    std::vector<pinyinevalcase> initials = pinyinevalcases("initials.tsv");
    ASSERT_GE(clauses.size(), 1000u) << "case files in " << QUILLARC_PINYINEVAL_DIR;
    ASSERT_GE(initials.size(), 200u);
    clauses = everystep(clauses);
    initials = everystep(initials);

    testprogram p(1280, 800);
    pinyinevalrates r = pinyinevalrun(clauses, initials, [&](const std::string& letters) {
        return pinyinevaltype(p.window(), letters);
    });
    p.window().onchar(27, 1, 0);

    std::printf("%zu clauses (%d / %d / %d / %d), %zu words by initials\n%s\n%s\n", clauses.size(),
                r.clauses.cases[0], r.clauses.cases[1], r.clauses.cases[2], r.clauses.cases[3],
                initials.size(), pinyinevalheader, pinyinevalline("quillarc", r).c_str());
    for (int32_t b = 0; b < pinyinevalbucketcount; b++) {
        RecordProperty(std::string("bucket ") + pinyinevalbuckets[b].name,
                       std::to_string(r.clauses.rate(b)));
        EXPECT_GE(100 * r.clauses.rate(b), clausefloors[b])
            << pinyinevalbuckets[b].name << " hanzi";
    }
    EXPECT_GE(100 * r.clauses.rate(), allfloor);
    EXPECT_GE(100 * r.initials.rate(), initialsfloor);
    EXPECT_GE(100 * r.initials5.rate(), initials5floor);
    if (HasFailure()) std::printf("misses:\n%s", r.misses.c_str());
}
