// The editor's exchange with files and the clipboard: line-break and
// character repair of incoming text, and saving that never leaves a
// half-written file behind.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "editor/editview.h"

// Largest file read before it is decoded, bytes (a file of lone LFs in
// UTF-16, or of characters UTF-8 writes in four bytes, shrinks by up to
// four times on the way to the editor's form, so more than this cannot fit).
constexpr int64_t maxrawfile = 4 * int64_t(maxtext);

// The text with every line break made CR LF (a lone LF gets a CR, a lone
// CR is dropped) and every byte with the high bit set made part of a
// pair: two such bytes stay a pair; one followed by a byte 0x40 .. 0x7E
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

enum class saveresult {
    ok,
    notregular,  // the path names something other than a regular file: untouched
    failed,      // nothing changed on disk; errno tells why
};

// Writes n bytes as the whole content of the file at path. A symbolic link
// is followed and the file it names is replaced. The bytes go to a new file
// in the same folder, which is synced and then renamed over the old one,
// so that the old file stays whole until the new one is complete. Where a
// rename would change what the file is (other hard links to it, an owner
// or group the new file cannot be given, a folder that takes no new file),
// an existing file is written in place instead: room for the whole content
// reserved first, every write checked, the file cut to length and synced.
// An existing file keeps its permission bits (and owner); a new one gets
// 0666 less the umask. A file that may not be written is refused.
// The bytes are written with `write` (tests pass one that fails part way).
saveresult writetextfile(const std::string& path, const char* data, size_t n,
                         filewritefn write = ::write);
