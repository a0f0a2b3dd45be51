// The editor's file commands and its exchange with the clipboard: line-break
// and character repair of incoming text (the saving itself: safesave.h).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/editview.h"
#include "editor/safesave.h"

// Largest file read before it is decoded, bytes (a file of lone LFs in
// UTF-16, or of characters UTF-8 writes in four bytes, shrinks by up to
// four times on the way to the editor's form, so more than this cannot fit).
constexpr int64_t maxrawfile = 4 * int64_t(maxtext);

// The text with every line break made CR LF (a lone LF gets a CR, a lone
// CR a LF) and every byte with the high bit set made part of a
// character: a four-byte character stays whole; two such bytes stay a
// pair; one followed by a byte 0x40 .. 0x7E
// stays a pair too (a GBK character with a low second byte); one followed
// by anything else, or standing last, is written twice. Other bytes stay.
// n <= 0 gives the empty text.
std::string tocrlf(const char* t, int32_t n);

// The encodings a text may be saved in, by the names the Save dialog and
// the settings give them: "UTF-8", "GBK", "GB18030" (the editor's GBK
// characters have the same bytes there), "UTF-16" (little-endian, with a
// byte-order mark). False for another name; form keeps its line breaks.
bool formbyname(const std::string& name, fileform& form);
// The name of form's encoding among those.
std::string encodingname(const fileform& form);
