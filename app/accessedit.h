// Edits of the editor asked for through the accessibility interface, in
// the editor's positions (app/accesstext.h turns characters into them):
// each goes through the editor's own insertions and deletions, so that
// undo takes it back, and redraws the editor.
#pragma once

#include <cstdint>
#include <string>

struct editview;

// The UTF-8 text in at position p (line breaks as CR LF, what GBK cannot
// hold as "□"), the cursor after it. False when the text ran out of room
// (what fitted stays in).
bool accessinsert(editview& e, int32_t p, const std::string& utf8);
// The characters from position start up to end out, the cursor there.
void accessdelete(editview& e, int32_t start, int32_t end);
// The cursor at position p, no selection.
void accesscaret(editview& e, int32_t p);
// The characters from start up to end selected (the cursor on the last of
// them); start == end: no selection, the cursor there.
void accessselect(editview& e, int32_t start, int32_t end);
