// What finding, replacing and the word commands read and change of the
// editor's text: the one place that knows how the editor holds it. Reads
// go through the matcher's `textreader` (editor/search.h) and a few
// character steps; changes are selections and one bulk edit that replaces
// ranges as a single undo step.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/search.h"

struct editview;

// The bytes of a text with the ranges [starts[i], starts[i] + m) (rising,
// not overlapping) replaced by `with`.
std::string replacedtext(std::string_view text, const std::vector<int64_t>& starts, int64_t m,
                         std::string_view with);

struct editortext final : textreader {
    editview& e;
    explicit editortext(editview& v) : e(v) {}

    int64_t size() const override;
    void pieces(int64_t from, int64_t to, const piecefn& take) const override;

    // The byte at p, 0 outside the text.
    uint8_t byte(int64_t p) const;
    // The bytes [from, to).
    std::string bytes(int64_t from, int64_t to) const;
    // The first byte of the character that holds p.
    int64_t charstart(int64_t p) const;
    // Just past the character at p (a CR LF pair is one); the end for the end.
    int64_t charend(int64_t p) const;
    // The start of the character before p (a CR LF pair's CR); 0 at the start.
    int64_t charbefore(int64_t p) const;

    // The cursor at p, the selection collapsed.
    void placecursor(int64_t p);
    // The characters [from, to) selected, the cursor on the last of them.
    void select(int64_t from, int64_t to);
    // [from, to) of the selection as a copy would take it (empty: the
    // cursor's position twice).
    void selection(int64_t& from, int64_t& to) const;
    // The cursor's display line brought into the view: into its middle
    // when it was outside it.
    void showcursor();
    // The bytes [from, to) removed as one undo step, cursor at from.
    void remove(int64_t from, int64_t to);
    // The ranges [starts[i], starts[i] + m) replaced by `with` as one undo
    // step (undo gives the text back byte for byte); the cursor at the
    // first of them. False, with the text unchanged, when the result would
    // not fit the editor.
    bool replaceranges(const std::vector<int64_t>& starts, int64_t m, const std::string& with);
    // Display lines, and the cursor at the start of display line i.
    int64_t lines() const;
    void gotoline(int64_t i);
};
