#include "ime/phrasebuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ime/phrasedata.h"

namespace {

// Extra cost of a segment that is only an initial or a syllable's beginning,
// so that a spelt-out reading wins over an abbreviated one of equal weight.
constexpr double abbreviationcost = 1.0;
// Letters that stand for the syllables they begin when typed alone.
constexpr const char* initials[] = {"zh", "ch", "sh", "b", "p", "m", "f", "d", "t", "n", "l", "g",
                                    "k",  "h",  "j",  "q", "x", "r", "z", "c", "s", "y", "w"};

// Syllables without a vowel: m, n, ng, hm, hng.
bool interjection(const char* s, int32_t m) {
    for (int32_t i = 0; i < m; i++)
        if (std::char_traits<char>::find("aeiouv", 6, s[i])) return false;
    return true;
}

struct segment {
    int32_t next;      // position after it, apostrophes skipped
    int32_t lo, hi;    // the syllables it may be
    bool abbreviated;  // an initial or a beginning
    // A syllable with a vowel, or the one still being typed at the end: what
    // a reading of whole syllables is made of.
    bool plain = false;
};

struct edge {
    int32_t from, to;
    const phrasetable* table;
    int32_t entry;
    double cost;
};

struct lattice {
    const char* s;
    int32_t n;
    std::vector<std::vector<segment>> segments;  // by position
    std::vector<edge> edges;
    const segment* path[phraselongest];
    int32_t cap = 1;  // entries kept for one chain of segments

    int32_t skipapostrophes(int32_t p) const {
        while (p < n && s[p] == '\'') p++;
        return p;
    }

    void split() {
        segments.assign(size_t(n) + 1, {});
        for (int32_t p = 0; p < n; p++) {
            if (s[p] == '\'') continue;
            int32_t run = 0;  // letters before the next apostrophe or the end
            while (p + run < n && s[p + run] != '\'') run++;
            bool whole = false;
            for (int32_t m = 1; m <= 6 && m <= run; m++) {
                int32_t id = syllablenumber(s + p, m);
                if (id >= 0) {
                    // The interjections m, n, ng, hm, hng leave the initials
                    // m, n, h standing for their syllables as well.
                    bool vowel = !interjection(s + p, m);
                    segments[p].push_back({skipapostrophes(p + m), id, id + 1, false, vowel});
                    whole = whole || vowel;
                }
            }
            if (!whole) {
                for (const char* in : initials) {
                    int32_t m = int32_t(std::char_traits<char>::length(in));
                    if (m > run || std::char_traits<char>::compare(s + p, in, size_t(m)) != 0)
                        continue;
                    int32_t lo, hi;
                    syllablerange(in, m, &lo, &hi);
                    if (lo < hi) segments[p].push_back({skipapostrophes(p + m), lo, hi, true});
                }
            }
            // The syllable still being typed at the end.
            if (p + run == n && run <= 6 && syllablenumber(s + p, run) < 0) {
                int32_t lo, hi;
                syllablerange(s + p, run, &lo, &hi);
                if (lo < hi) segments[p].push_back({n, lo, hi, true, true});
            }
        }
        preferwhole();
    }

    // Where a whole syllable leads to a rest that reads as whole syllables
    // (the last one perhaps still being typed), the segments that lead to a
    // rest that does not are dropped: hanghao is hang + hao, never
    // han + g + hao, while han'ghao and hangh keep their readings.
    void preferwhole() {
        std::vector<char> whole(size_t(n) + 1, 0);  // the rest from here reads whole
        whole[size_t(n)] = 1;
        for (int32_t p = n - 1; p >= 0; p--) {
            if (s[p] == '\'') {
                whole[size_t(p)] = whole[size_t(skipapostrophes(p))];
                continue;
            }
            for (const segment& g : segments[size_t(p)])
                if (g.plain && whole[size_t(g.next)]) whole[size_t(p)] = 1;
            if (!whole[size_t(p)]) continue;
            std::vector<segment>& here = segments[size_t(p)];
            here.erase(std::remove_if(here.begin(), here.end(),
                                      [&](const segment& g) { return !whole[size_t(g.next)]; }),
                       here.end());
        }
    }

    void walk(const phrasetable& t, int32_t from, int32_t p, int32_t d, int32_t lo, int32_t hi) {
        for (const segment& g : segments[size_t(p)]) {
            int32_t a = lo, b = hi;
            t.narrow(d, phrasesyllables[g.lo][0], &a, &b);
            if (a >= b) continue;
            path[d] = &g;
            // The entries of exactly d + 1 characters come first, most
            // frequent first: the first `cap` that fit are all a chain or
            // the list of words needs.
            int32_t mid = a, hi2 = b;
            while (mid < hi2) {
                int32_t m = mid + (hi2 - mid) / 2;
                if (t.length(m) == d + 1)
                    mid = m + 1;
                else
                    hi2 = m;
            }
            int32_t found = 0;
            for (int32_t e = a; e < mid && found < cap; e++) {
                bool fits = true;
                int32_t abbreviations = 0;
                for (int32_t k = 0; k <= d && fits; k++) {
                    int32_t y = t.syllables[t.starts[e] + k];
                    fits = path[k]->lo <= y && y < path[k]->hi;
                    abbreviations += path[k]->abbreviated;
                }
                if (fits) {
                    edges.push_back({from, g.next, &t, e,
                                     phrasecost(t.weights[e]) + abbreviationcost * abbreviations});
                    found++;
                }
            }
            if (d + 1 < t.longest && mid < b && g.next < n) walk(t, from, g.next, d + 1, mid, b);
        }
    }
};

}  // namespace

double phrasecost(int32_t w) {
    // Scale: about the sum of all the built-in weights.
    constexpr double total = 4.0e8;
    return std::log(total) - std::log(double(w < 0 ? 0 : w) + 1.0);
}

std::vector<phrasecandidate> phrasecandidates(const char* s, int32_t n,
                                              const std::vector<const phrasetable*>& tables,
                                              int32_t limit) {
    std::vector<phrasecandidate> out;
    if (n <= 0 || limit <= 0) return out;
    lattice l{s, n, {}, {}, {}};
    l.split();
    // Positions reachable from the start; words from each of them.
    int32_t start = l.skipapostrophes(0);
    if (start >= n) return out;
    std::vector<char> reachable(size_t(n) + 1, 0);
    reachable[size_t(start)] = 1;
    for (int32_t p = start; p < n; p++) {
        if (!reachable[size_t(p)]) continue;
        for (const segment& g : l.segments[size_t(p)]) reachable[size_t(g.next)] = 1;
        // From the start the list of words wants up to `limit` of them; further
        // on only the cheapest of a chain counts for the sentence.
        l.cap = p == start ? limit + 1 : 1;
        for (const phrasetable* t : tables)
            if (t && t->count > 0) l.walk(*t, p, p, 0, 0, t->count);
    }
    auto text = [](const edge& e) {
        const phrasetable& t = *e.table;
        return std::string((const char*)t.text + 2 * t.starts[e.entry],
                           size_t(2 * t.length(e.entry)));
    };
    auto append = [](phrasecandidate& c, const edge& e) {
        const phrasetable& t = *e.table;
        c.text.append((const char*)t.text + 2 * t.starts[e.entry], size_t(2 * t.length(e.entry)));
        c.syllables.insert(c.syllables.end(), t.syllables + t.starts[e.entry],
                           t.syllables + t.starts[e.entry + 1]);
        c.cost += e.cost;
    };
    // The sentence: cheapest path from start to n (edges run forwards).
    std::sort(l.edges.begin(), l.edges.end(), [](const edge& a, const edge& b) {
        if (a.from != b.from) return a.from < b.from;
        return a.cost < b.cost;
    });
    constexpr double none = std::numeric_limits<double>::infinity();
    std::vector<double> best(size_t(n) + 1, none);
    std::vector<int32_t> via(size_t(n) + 1, -1);
    best[size_t(start)] = 0;
    for (size_t i = 0; i < l.edges.size(); i++) {
        const edge& e = l.edges[i];
        if (best[size_t(e.from)] == none) continue;
        double c = best[size_t(e.from)] + e.cost;
        if (c < best[size_t(e.to)]) {
            best[size_t(e.to)] = c;
            via[size_t(e.to)] = int32_t(i);
        }
    }
    if (best[size_t(n)] != none) {
        std::vector<int32_t> chain;
        for (int32_t p = n; p != start; p = l.edges[size_t(via[size_t(p)])].from)
            chain.push_back(via[size_t(p)]);
        phrasecandidate c;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) append(c, l.edges[size_t(*it)]);
        c.consumed = n;
        out.push_back(std::move(c));
    }
    // Entries from the start: longest first, cheapest first.
    std::vector<const edge*> first;
    for (const edge& e : l.edges)
        if (e.from == start) first.push_back(&e);
    std::stable_sort(first.begin(), first.end(), [](const edge* a, const edge* b) {
        if (a->to != b->to) return a->to > b->to;
        return a->cost < b->cost;
    });
    for (const edge* e : first) {
        if (int32_t(out.size()) >= limit) break;
        std::string t = text(*e);
        bool seen = false;
        for (const phrasecandidate& c : out) seen = seen || c.text == t;
        if (seen) continue;
        phrasecandidate c;
        append(c, *e);
        c.consumed = e->to;
        out.push_back(std::move(c));
    }
    return out;
}
