// Words: the cursor's moves and deletions by word (Ctrl with the arrows,
// Backspace and Delete), the text's start and end (Ctrl+Home, Ctrl+End),
// and the word and line a double or triple click selects.
//
// Glossary:
//   word   a run of characters of one class: hanzi (GB2312's and GBK's),
//          Latin letters (A-Z, a-z and their full-width forms) or digits
//          (0-9 and the full-width ones). Every other character (spaces,
//          punctuation, symbols, line breaks, four-byte characters) belongs
//          to no word and is stepped over, as GTK's text views do.
#pragma once

#include <cstdint>

struct editview;
struct editortext;

enum class wordclass : uint8_t { none, hanzi, latin, digit };

// The class of the character whose first bytes are b0 (and b1 for a
// two-byte character; ignored for a one-byte one).
wordclass classof(uint8_t b0, uint8_t b1);

// Where Ctrl+Right goes from p: past the word at or after p.
int64_t wordright(const editortext& t, int64_t p);
// Where Ctrl+Left goes from p: to the start of the word before p.
int64_t wordleft(const editortext& t, int64_t p);
// The word that holds the character at p, or that character alone when it
// is in no word: [from, to).
void wordat(const editortext& t, int64_t p, int64_t& from, int64_t& to);
// The line (up to its line break, the break included) that holds p.
void lineat(const editortext& t, int64_t p, int64_t& from, int64_t& to);

// A key pressed with Ctrl held (Home, End, Left, Right, Backspace, Delete):
// true when it moved the cursor or changed the text (the caller then
// brings the cursor into view and draws), false for any other key. With
// `selecting` the moves extend the selection.
bool wordkey(editview& e, int32_t vk);
// A double (or, with line, triple) click at screen column sc, row sr of
// the view: the word (the line) there selected.
void selectunit(editview& e, int32_t sc, int32_t sr, bool line);
