#include "editor/displaylines.h"

#include <algorithm>

namespace {

// Starts a group holds when groups are made.
constexpr size_t groupstarts = 2048;

bool isletter(uint8_t b) {
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// The layout walk over the n bytes of r from the display line start s:
// calls emit(k, afterbreak) for each later display line start k (afterbreak
// when a line feed ends the line before) until emit returns false or the
// text ends. A line after a line feed starts with no columns taken; one
// that a character started begins with that character.
template <class F>
void walk(bytereader& r, int32_t n, int32_t columns, int32_t s, bool afterbreak, F emit) {
    int32_t c = 0, j = s;
    bool wrapped = !afterbreak;  // the first character is the one that started the line
    auto place = [&](int32_t width, int32_t at) {
        // Places a character of `width` columns at `at`; false when emit
        // says stop.
        if (wrapped) {
            wrapped = false;
            c = width;
            return true;
        }
        c += width;
        if (c >= columns) {
            c = width;
            return emit(at, false);
        }
        return true;
    };
    while (j < n) {
        uint8_t b = uint8_t(r.at(j));
        if (b == '\n') {
            wrapped = false;
            c = 0;
            j++;
            if (!emit(j, true)) return;
        } else if (b & 0x80) {
            // Two bytes, or four (a digit second, the third a trail byte).
            int32_t k = uint8_t(r.at(j + 1) - '0') < 10 && (r.attr(j + 2) & attrtrail) ? 4 : 2;
            if (!place(2, j)) return;
            j += k;
        } else if (b == '\t') {
            if (wrapped) {
                wrapped = false;
                c = 4;
            } else if (c + 1 < columns) {
                c += 4;
            } else {
                c = 4;
                if (!emit(j, false)) return;
            }
            j++;
        } else if (isletter(b)) {
            int32_t most = std::max(columns, 1);
            int32_t run = 0;
            while (run < most && j + run < n && isletter(uint8_t(r.at(j + run)))) run++;
            if (!place(run, j)) return;
            j += run;
        } else {
            if (!place(1, j)) return;
            j++;
        }
    }
}

}  // namespace

displaylines::displaylines() {
    groups.push_back({0, {0, 0}});
    firsts = {0, 2};
    entries = 2;
}

size_t displaylines::groupholding(int32_t i) const {
    return size_t(std::upper_bound(firsts.begin(), firsts.end() - 1, i) - firsts.begin()) - 1;
}

int32_t displaylines::start(int32_t i) const {
    i = std::clamp(i, 0, entries - 1);
    size_t g = groupholding(i);
    return groups[g].base + groups[g].rel[size_t(i - firsts[g])];
}

int32_t displaylines::lowerbound(int32_t p) const {
    // The first group whose last start is at or after p.
    auto g = std::lower_bound(groups.begin(), groups.end(), p,
                              [](const group& x, int32_t v) { return x.base + x.rel.back() < v; });
    if (g == groups.end()) return entries;
    size_t k = size_t(g - groups.begin());
    auto q = std::lower_bound(g->rel.begin(), g->rel.end(), p - g->base);
    return firsts[k] + int32_t(q - g->rel.begin());
}

int32_t displaylines::lineof(int32_t p) const {
    // The last start at or before p: just before the first one after it.
    auto g = std::upper_bound(groups.begin(), groups.end(), p,
                              [](int32_t v, const group& x) { return v < x.base; });
    int32_t i = 0;
    if (g != groups.begin()) {
        --g;
        size_t k = size_t(g - groups.begin());
        auto q = std::upper_bound(g->rel.begin(), g->rel.end(), p - g->base);
        i = firsts[k] + int32_t(q - g->rel.begin()) - 1;
    }
    return std::clamp(i, 0, count() - 1);
}

void displaylines::renumber(size_t from) {
    firsts.resize(groups.size() + 1);
    if (from == 0) firsts[0] = 0;
    for (size_t g = from; g < groups.size(); g++)
        firsts[g + 1] = firsts[g] + int32_t(groups[g].rel.size());
    entries = firsts.back();
}

void displaylines::splice(int32_t i0, int32_t i1, const std::vector<int32_t>& fresh,
                          int32_t delta) {
    size_t g0 = groupholding(std::min(i0, entries - 1));
    size_t g1 = i1 > i0 ? groupholding(std::min(i1 - 1, entries - 1)) : g0;
    g1 = std::max(g1, g0);
    std::vector<int32_t> all;
    all.reserve(size_t(firsts[g1 + 1] - firsts[g0]) + fresh.size());
    for (int32_t i = firsts[g0]; i < i0; i++)
        all.push_back(groups[g0].base + groups[g0].rel[size_t(i - firsts[g0])]);
    all.insert(all.end(), fresh.begin(), fresh.end());
    for (int32_t i = std::max(i1, firsts[g0]); i < firsts[g1 + 1]; i++) {
        size_t g = groupholding(i);
        all.push_back(groups[g].base + groups[g].rel[size_t(i - firsts[g])] + delta);
    }
    // A small remainder joins the group after it, so that groups stay full.
    while (all.size() < groupstarts / 2 && g1 + 1 < groups.size()) {
        const group& next = groups[++g1];
        for (int32_t v : next.rel) all.push_back(next.base + v + delta);
    }
    size_t pieces = std::max<size_t>(1, (all.size() + groupstarts - 1) / groupstarts);
    std::vector<group> made(all.empty() ? 0 : pieces);
    for (size_t i = 0, at = 0; i < made.size(); i++) {
        size_t len = all.size() / pieces + (i < all.size() % pieces ? 1 : 0);
        made[i].base = all[at];
        made[i].rel.resize(len);
        for (size_t q = 0; q < len; q++) made[i].rel[q] = all[at + q] - made[i].base;
        at += len;
    }
    for (size_t g = g1 + 1; g < groups.size(); g++) groups[g].base += delta;
    groups.erase(groups.begin() + std::ptrdiff_t(g0), groups.begin() + std::ptrdiff_t(g1 + 1));
    groups.insert(groups.begin() + std::ptrdiff_t(g0), std::make_move_iterator(made.begin()),
                  std::make_move_iterator(made.end()));
    renumber(g0);
}

void displaylines::layout(const textbuffer& t, int32_t columns) {
    width = columns;
    std::vector<int32_t> all{0};
    bytereader r(t);
    int32_t n = t.size();
    walk(r, n, columns, 0, true, [&](int32_t k, bool) {
        all.push_back(k);
        return true;
    });
    all.push_back(n);
    groups.clear();
    groups.push_back({0, {0}});
    firsts = {0, 1};
    entries = 1;
    splice(0, 1, all, 0);
}

void displaylines::update(const textbuffer& t, const bufferchange& c) {
    if (!c.any) return;
    int32_t n = t.size();
    int32_t delta = n - c.oldsize;
    int32_t dirtyend = n - c.tail;  // the bytes from here on are as they were
    // From the line before the one that holds the first changed byte: that
    // byte may fit the line before now.
    int32_t r = std::max(lineof(c.from) - 1, 0);
    int32_t s = start(r);
    bytereader read(t);
    bool afterbreak = s == 0 || (read.at(s - 1) == '\n' && !(read.attr(s - 1) & attrtrail) &&
                                 (r == 0 || start(r - 1) != s));
    std::vector<int32_t> fresh;
    int32_t until = entries;  // old starts from here on stay (moved by delta)
    walk(read, n, width, s, afterbreak, [&](int32_t k, bool) {
        if (k > dirtyend) {
            // Past the change, a start the old layout had (as the first of
            // its position, which a line feed before it makes) continues as
            // it did.
            int32_t i = lowerbound(k - delta);
            if (i < entries - 1 && start(i) == k - delta) {
                until = i;
                return false;
            }
        }
        fresh.push_back(k);
        return true;
    });
    if (until == entries) fresh.push_back(n);
    splice(r + 1, until, fresh, delta);
}
