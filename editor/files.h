// The editor's exchange with files and the clipboard: line-break and
// character repair of incoming text, and saving that never leaves a
// half-written file behind.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/editview.h"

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

enum class saveresult {
    ok,
    notregular,  // the path names something other than a regular file: untouched
    failed,      // nothing changed on disk; errno tells why
    refused,     // a link that is not followed (a sticky shared folder, another's link)
    unsafe,      // only a write in place would do, and its old bytes cannot be kept
                 // first (no journal folder, or the file cannot be read): untouched
};

// Writes n bytes as the whole content of the file at path. A symbolic link
// is followed and the file it names is replaced, but never a link in a
// sticky folder that everyone may write which neither the folder's owner
// nor this user owns (refused). The bytes go to a new file
// in the same folder, which is synced and then renamed over the old one,
// the folder synced after, so that the old file stays whole until the new
// one is complete. Where a rename would change what the file is (other hard
// links to it, an owner, group or extended attribute (an ACL) the new file
// cannot be given, a folder that takes no new file), an existing file is
// written in place instead:
// room for the whole content reserved first, the old content kept in the
// journal and synced, every write checked, the file cut to length and
// synced. An existing file keeps its permission bits, owner, extended
// attributes and ACL; a new one gets 0666 less the umask (and the folder's
// default ACL). A file that may not be written is refused.
//
// journal: a private folder (the program's state folder) where each save
// keeps, while it runs, what finishsaves needs to clean up after it when it
// is killed: the name of its temporary file, or the bytes it writes over.
// Empty: rename saves leave no trace there, and saves in place are unsafe.
// The bytes are written with `write` (tests pass one that fails part way).
saveresult writetextfile(const std::string& path, const char* data, size_t n,
                         const std::string& journal, filewritefn write = ::write);

// What the start of the program does after saves that were killed: every
// journal entry that no running save holds is finished. A rename save's
// temporary file is removed; a file written part way in place gets its old
// content back (one whole in its old or its new content is left so).
struct finishedsaves {
    std::vector<std::string> restored;  // files given their old content back
    int32_t removed = 0;                // temporary files and stale entries removed
};
finishedsaves finishsaves(const std::string& journal);
