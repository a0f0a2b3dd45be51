// Saving that never leaves a half-written file behind: the new content
// written beside the old and renamed over it, or written in place with the
// old content kept in a journal first, and the journal's entries finished
// when the program starts after a save was killed.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct stat;

// The write that saving uses, with the contract of POSIX write(2).
using filewritefn = ssize_t (*)(int fd, const void* data, size_t n);

// Largest file whose old content a save in place keeps (in memory and in
// the journal), bytes; a larger one is not written in place.
constexpr int64_t maxsavedfile = int64_t(4) << 30;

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

// The file a save of path replaces: path with its symbolic links followed.
// old is its status and existing true when it exists; links true when a
// link was followed. notregular for something other than a regular file;
// refused for a link that may not be followed; failed (errno set) when the
// path cannot be followed or the file may not be written.
saveresult savetarget(const std::string& path, std::string& target, struct stat& old,
                      bool& existing, bool* links = nullptr);
