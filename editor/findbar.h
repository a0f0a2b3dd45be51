// The find line: a line at the editor's top, drawn like the input line,
// where what to find, what to replace it with or a line number is typed.
// It is a registered view ahead of the editor: while it has the keyboard
// the characters the input method passes on or commits come here (so
// Chinese is searched for in Chinese), and Enter, Escape and Tab are its.
//
//   Ctrl+F        find: each character typed selects the first match from
//                 where the search began; Enter (F3) the next, Shift+Enter
//                 (Shift+F3) the one before, going round the text's ends
//   Ctrl+H        the same with a replacement: Enter in the replacement
//                 replaces the selected match and selects the next one;
//                 Ctrl+Enter (or the "全部替换" label) replaces every match
//                 as one undo step
//   Ctrl+L/G      a line number (as the status line counts the lines)
//   Alt+C         Latin letters with or without their case (also the
//                 label at the line's right end)
//   Escape        closes the line; the keyboard goes back to the editor
//
// The count of matches and what went wrong show in the line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/search.h"
#include "views/myview.h"

struct editview;

enum class findmode : uint8_t { find, replace, gotoline };

struct findbar final : amyview {
    editview& editor;
    bool open = false;
    // The keyboard is the line's (a click into the editor gives it back).
    bool focused = false;
    findmode mode = findmode::find;
    // Off: Latin letters match in either case.
    bool matchcase = false;
    // The fields, GBK: what to find, the replacement, the line number.
    std::string what, with, linenumber;
    // The field typed into: 0 what (or the line number), 1 the replacement.
    int32_t field = 0;
    // What to find came from the selection and is still as it came: the
    // first character typed replaces it.
    bool fresh = false;
    // The count of matches or what went wrong (GBK).
    std::string message;
    // True while the input method composes (its Escape is its own); set
    // by whoever builds the program.
    std::function<bool()> composing;
    // Draws the input line again, whose bottom row is the editor's top
    // (the editor takes it back when the line closes); set the same way.
    std::function<void()> redrawinput;

    // The find line of the program w over the editor e, closed.
    findbar(program* w, editview& e);
    ~findbar() = default;
    findbar(const findbar&) = delete;
    findbar& operator=(const findbar&) = delete;

    // The line across the canvas width, at the editor's top.
    void relayout(int32_t width);
    bool onevent(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override;
    // Draws the line while it is open; nothing while it is closed.
    void draw() override;

    // Opens the line in mode m with the keyboard (the selection, when it is
    // a short stretch of one line, becomes what to find, fresh).
    void show(findmode m);
    // Closes it and gives the editor its rows back.
    void close();
    // Selects the next match after the selection (or the one before it),
    // going round the ends; false when there is none.
    bool findstep(bool forwards);
    // Replaces the selected match and selects the next one.
    void replaceone();
    // Replaces every match as one undo step; returns how many.
    int64_t replaceall();
    // The cursor to the line typed; false (with the message) for a line
    // number that is none.
    bool gotoline();

    // The matches of `what` in the text now.
    std::vector<int64_t> matches() const;

  private:
    // A character's bytes that have come so far.
    std::string pending;
    // Where the search as one types begins.
    int64_t origin = 0;
    searchpattern pattern() const;
    std::string& typing();
    bool key(int32_t vk, bool ctrl);
    bool character(uint8_t b);
    void click(int32_t x);
    // After what to find changed: the first match from origin selected.
    void searchastyped();
    // Selects match i of all and says which it is.
    void selectmatch(const std::vector<int64_t>& all, size_t i, const char* note);
    void redrawall();
    void paste();
    // The line's layout: where each part begins, pixels from its left.
    struct geometry {
        int32_t unit, label, field0, label1, field1, message, toggle, end0, end1;
    };
    geometry layoutnow() const;
};
