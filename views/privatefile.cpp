/*
 * Makes folders, replaces files and reads them through POSIX calls. A replacement fills a
 * temporary file in the target's own folder and renames it, so path names either the old contents
 * or the whole new ones. Reading checks the opened descriptor, not the name, so a rename in
 * between cannot swap the file.
 */
#include "views/privatefile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

std::string folderof(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool makeprivatefolder(const std::string& path) {
    if (path.empty()) return false;
    for (size_t p = 1; p <= path.size(); p++) {
        // Cuts at each slash and at the end: "/a/b" makes "/a" at p = 2, then "/a/b" at p = 4.
        if (p < path.size() && path[p] != '/') continue;
        std::string part = path.substr(0, p);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    // EEXIST also comes for a plain file or a link, so what stands at path is checked here; lstat
    // does not follow a link.
    if (lstat(path.c_str(), &st) != 0) return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
        errno = ENOTDIR;
        return false;
    }
    return access(path.c_str(), W_OK | X_OK) == 0;
}

void syncfolder(const std::string& folder) {
    int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

bool replacefile(const std::string& path, const std::string& bytes, unsigned mode) {
    return replacefilelocked(path, bytes, mode, nullptr);
}

bool replacefilelocked(const std::string& path, const std::string& bytes, unsigned mode,
                       int* locked) {
    std::string temp = path + ".tmp-XXXXXX";
    int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    // Locked under the temporary name, so whoever opens path never meets the new file before its
    // lock is held.
    bool ok = fchmod(fd, mode_t(mode)) == 0 && (!locked || flock(fd, LOCK_EX) == 0);
    for (size_t done = 0; ok && done < bytes.size();) {
        ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = ENOSPC;
            ok = false;
            break;
        }
        done += size_t(w);
    }
    ok = ok && fsync(fd) == 0;
    int e = errno;
    if (!locked) ok = close(fd) == 0 && ok;
    if (ok && rename(temp.c_str(), path.c_str()) == 0) {
        syncfolder(folderof(path));
        if (locked) *locked = fd;
        return true;
    }
    // The rename failed: its errno is kept, since unlink and close may change it.
    if (ok) e = errno;
    unlink(temp.c_str());
    if (locked) close(fd);
    errno = e;
    return false;
}

readoutcome readregularfile(const std::string& path, size_t most, std::string& out) {
    out.clear();
    // O_NONBLOCK keeps open from waiting on a FIFO without a writer; O_NOFOLLOW makes a link at
    // path fail with ELOOP.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return readoutcome::missing;
        if (errno == ELOOP) return readoutcome::notregular;
        return readoutcome::failed;
    }
    readoutcome r = readregularfd(fd, most, out);
    int e = errno;
    close(fd);
    errno = e;
    return r;
}

readoutcome readregularfd(int fd, size_t most, std::string& out) {
    out.clear();
    struct stat st {};
    if (fstat(fd, &st) != 0) return readoutcome::failed;
    if (!S_ISREG(st.st_mode)) return readoutcome::notregular;
    char chunk[65536];
    for (off_t at = 0;;) {
        ssize_t k = pread(fd, chunk, sizeof chunk, at);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) return readoutcome::failed;
        if (k == 0) break;
        // Tested before appending, so out never grows past most; a file of exactly most bytes
        // passes.
        if (out.size() + size_t(k) > most) {
            out.clear();
            return readoutcome::toolarge;
        }
        out.append(chunk, size_t(k));
        at += k;
    }
    return readoutcome::ok;
}
