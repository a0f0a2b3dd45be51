// The program's own files (the state and data folders, the stroke dump,
// the learning file, save journals): folders private to the user, whole
// files replaced through a synced temporary file and a rename (never
// written through a link), and files read only when they are regular.
#pragma once

#include <cstddef>
#include <string>

// The folder part of path ("." for a bare name, "/" for one at the root).
std::string folderof(const std::string& path);

// Makes the folder path and any missing parent, new ones 0700 (as
// mkdir -p). True when path then is a folder (not a link to one) that the
// user owns and may write.
bool makeprivatefolder(const std::string& path);

// Makes the folder's renames and removals last (fsync on the folder).
void syncfolder(const std::string& folder);

// Replaces the file at path by these bytes: a new file beside it with the
// permission bits `mode`, written whole and synced,
// renamed over path, the folder synced. A link at path is replaced by the
// file, its target untouched. False (errno set) when any step fails; path
// is then as it was and no temporary file is left.
bool replacefile(const std::string& path, const std::string& bytes, unsigned mode = 0600);
// replacefile, and the new file stays open and locked (flock) from before
// it takes the name: *locked gets its descriptor when it succeeded.
bool replacefilelocked(const std::string& path, const std::string& bytes, unsigned mode,
                       int* locked);

enum class readoutcome {
    ok,
    missing,     // nothing at path
    notregular,  // a link, a folder, a FIFO, a device, a socket: not opened for reading
    toolarge,    // more than the bytes allowed
    failed,      // another error; errno tells
};

// Reads the whole regular file at path, at most `most` bytes, without
// following a link at path and without waiting on a FIFO or device.
readoutcome readregularfile(const std::string& path, size_t most, std::string& out);
// The same of a file open at fd, from its start; fd stays open.
readoutcome readregularfd(int fd, size_t most, std::string& out);
