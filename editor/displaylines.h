// The display lines of a text for a number of columns: where each starts,
// kept up to date edit by edit (only the lines an edit reaches are laid out
// again), and found by number or by position.
//
// The layout rule, over the text's characters (textbuffer.h): a line feed
// ends its display line; a two- or four-byte character takes two columns,
// a TAB four, any other byte one, and a run of Latin letters (at most
// `columns` of them) moves as one. A character that brings the line to
// `columns` columns or more starts the next display line instead (a TAB
// only once the line holds columns - 1 or more). The CR of a line break
// takes its column like any other byte.
#pragma once

#include <cstdint>
#include <vector>

#include "editor/textbuffer.h"

class displaylines {
  public:
    displaylines();

    // Lays out the whole text t for `columns` columns.
    void layout(const textbuffer& t, int32_t columns);
    // Lays out again the part of t that c (t.takechange()) says changed,
    // for the columns of the last layout.
    void update(const textbuffer& t, const bufferchange& c);

    int32_t columns() const { return width; }
    // Display lines (at least one).
    int32_t count() const { return entries - 1; }
    // Where display line i starts (0 <= i <= count(); start(count()) is the
    // text's size).
    int32_t start(int32_t i) const;
    // The display line that holds position p: the last whose start is at
    // or before p, at most the last line.
    int32_t lineof(int32_t p) const;

  private:
    // The starts in groups, each holding base + rel[i] (rel[0] == 0), so
    // that an edit renumbers one group and moves the bases of those after.
    struct group {
        int32_t base = 0;
        std::vector<int32_t> rel;
    };
    std::vector<group> groups;
    std::vector<int32_t> firsts;  // firsts[g]: index of group g's first start; back(): entries
    int32_t entries = 0;          // starts held: count() + 1
    int32_t width = 0;

    size_t groupholding(int32_t i) const;
    // The first index whose start is at or after p (entries when none).
    int32_t lowerbound(int32_t p) const;
    // Starts [i0, i1) replaced by fresh, and delta added to those after.
    void splice(int32_t i0, int32_t i1, const std::vector<int32_t>& fresh, int32_t delta);
    void renumber(size_t from);
};
