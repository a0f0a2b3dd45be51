#include "editor/safesave.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "editor/recordfields.h"
#include "views/privatefile.h"

namespace {

// Symbolic links followed before a save gives up.
constexpr int maxlinkhops = 40;

// The permission bits a new file gets: 0666 less the process's umask.
mode_t newfilemode() {
    mode_t mask = 022;
    if (FILE* f = fopen("/proc/self/status", "r")) {
        char row[256];
        while (fgets(row, sizeof row, f))
            if (sscanf(row, "Umask: %o", &mask) == 1) break;
        fclose(f);
    }
    return 0666 & ~mask;
}

// Whether the link at path, of status st, may be followed to save: not
// when it lies in a sticky folder that everyone may write and neither the
// folder's owner nor this user owns it (the rule of the kernel's
// protected_symlinks, which such a folder's other users could plant links
// against).
bool trustedlink(const std::string& path, const struct stat& st) {
    struct stat dir {};
    if (lstat(folderof(path).c_str(), &dir) != 0) return false;
    bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    return !shared || st.st_uid == dir.st_uid || st.st_uid == geteuid();
}

// Writes all n bytes at the file offset with `write`; false with errno set
// when a write fails or writes nothing.
bool writeall(int fd, const char* data, size_t n, filewritefn write) {
    size_t done = 0;
    while (done < n) {
        ssize_t w = write(fd, data + done, n - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) {
            errno = ENOSPC;
            return false;
        }
        done += size_t(w);
    }
    return true;
}

// Reads all n bytes at offset 0; false with errno set otherwise.
bool readall(int fd, char* data, size_t n) {
    for (size_t got = 0; got < n;) {
        ssize_t k = pread(fd, data + got, n - got, off_t(got));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            if (k == 0) errno = EIO;
            return false;
        }
        got += size_t(k);
    }
    return true;
}

// --- the save journal --------------------------------------------------------
//
// Each save keeps an entry in the journal folder while it runs, locked
// (flock) by the saving process: "save-XXXXXX", made under a name the
// recovery passes over (".new-XXXXXX") and renamed once complete. An
// entry holds
//
//   quillarc-save 1 \n  then fields, each "LENGTH:BYTES\n":
//   kind (rename | inplace), target, temporary file, device, inode,
//   old size, old hash, new size, new hash
//   then, for an in-place save, the old content, and "end\n".
//
// A rename save names the temporary file it makes beside the document; an
// in-place save holds the bytes it writes over, synced before the first
// of them is touched.

constexpr const char* journalentryprefix = "save-";
constexpr const char* journalnewprefix = ".new-";
constexpr const char* journalmagic = "quillarc-save 1\n";
constexpr const char* journalend = "end\n";
constexpr const char* savetempprefix = ".quillarc-save-";

uint64_t contenthash(const char* data, size_t n) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (size_t i = 0; i < n; i++) h = (h ^ uint8_t(data[i])) * 1099511628211ull;
    return h;
}

struct journalentry {
    std::string kind, target, temp;
    uint64_t dev = 0, ino = 0, oldsize = 0, oldhash = 0, newsize = 0, newhash = 0;
    std::string old;  // in place: the content written over
};

std::string encodeentry(const journalentry& j) {
    std::string out = journalmagic;
    for (const std::string& v : {j.kind, j.target, j.temp}) putfield(out, v);
    for (uint64_t v : {j.dev, j.ino, j.oldsize, j.oldhash, j.newsize, j.newhash})
        putfield(out, std::to_string(v));
    out += j.old;
    out += journalend;
    return out;
}

bool decodeentry(const std::string& s, journalentry& j) {
    size_t magic = strlen(journalmagic);
    if (s.compare(0, magic, journalmagic) != 0) return false;
    size_t p = magic;
    if (!takefield(s, p, j.kind) || !takefield(s, p, j.target) || !takefield(s, p, j.temp))
        return false;
    for (uint64_t* v : {&j.dev, &j.ino, &j.oldsize, &j.oldhash, &j.newsize, &j.newhash})
        if (!takenumber(s, p, *v)) return false;
    size_t endlen = strlen(journalend);
    size_t oldlen = j.kind == "inplace" ? size_t(j.oldsize) : 0;
    if (s.size() - p != oldlen + endlen || s.compare(p + oldlen, endlen, journalend) != 0)
        return false;
    j.old = s.substr(p, oldlen);
    return j.kind == "rename" || j.kind == "inplace";
}

// A journal entry of a running save: open and locked until finish().
struct journalhold {
    int fd = -1;
    std::string name;
    // Writes the entry, locked; synced first when sync. False (errno set)
    // when the folder is missing or the entry cannot be written whole.
    bool start(const std::string& journal, const std::string& bytes, bool sync,
               const std::string& suffix = "") {
        if (journal.empty()) {
            errno = ENOENT;
            return false;
        }
        std::string temp = journal + "/" + journalnewprefix + "XXXXXX";
        fd = mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) return false;
        bool ok = flock(fd, LOCK_EX) == 0 && writeall(fd, bytes.data(), bytes.size(), ::write) &&
                  (!sync || fsync(fd) == 0);
        name = journal + "/" + journalentryprefix +
               (suffix.empty() ? temp.substr(temp.size() - 6) : suffix);
        if (ok && rename(temp.c_str(), name.c_str()) == 0) {
            if (sync) syncfolder(journal);
            return true;
        }
        int e = errno;
        unlink(temp.c_str());
        close(fd);
        fd = -1;
        errno = e;
        return false;
    }
    // The save is over (done or undone): the entry goes.
    void finish() {
        if (fd < 0) return;
        unlink(name.c_str());
        close(fd);
        fd = -1;
    }
    ~journalhold() { finish(); }
};

// Replaces the content of the existing file `target` (old: its lstat) by
// writing over it: for a file that a rename would turn into another file.
// The whole content is at hand before the file is touched, the room for it
// is reserved first (a full disk fails there, the file untouched), the old
// content goes into the journal, synced, before the first byte is written
// over; every write is checked, and the file is cut to the new length and
// synced. A write that fails puts the old bytes back; a save killed part way
// is undone by finishsaves at the next start.
saveresult writeinplace(const std::string& target, const struct stat& old, const char* data,
                        size_t n, const std::string& journal, filewritefn write) {
    int fd = open(target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == EACCES) return saveresult::unsafe;  // its old bytes cannot be kept
        return saveresult::failed;
    }
    auto fail = [&] {
        int e = errno;
        close(fd);
        errno = e;
        return saveresult::failed;
    };
    // Still the file that was looked at.
    struct stat st {};
    if (fstat(fd, &st) != 0) return fail();
    if (!S_ISREG(st.st_mode) || st.st_dev != old.st_dev || st.st_ino != old.st_ino) {
        close(fd);
        return saveresult::notregular;
    }
    if (st.st_size > maxsavedfile) {
        close(fd);
        return saveresult::unsafe;
    }
    journalentry j;
    j.kind = "inplace";
    j.target = target;
    j.dev = uint64_t(st.st_dev);
    j.ino = uint64_t(st.st_ino);
    j.old.assign(size_t(st.st_size), '\0');
    if (!readall(fd, j.old.data(), j.old.size())) return fail();
    j.oldsize = j.old.size();
    j.oldhash = contenthash(j.old.data(), j.old.size());
    j.newsize = n;
    j.newhash = contenthash(data, n);
    if (n > 0 && fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(n)) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS)
        return fail();
    journalhold entry;
    if (!entry.start(journal, encodeentry(j), true)) {
        close(fd);
        return saveresult::unsafe;
    }
    if (lseek(fd, 0, SEEK_SET) != 0) return fail();
    if (!writeall(fd, data, n, write)) {
        int e = errno;
        for (size_t put = 0; put < j.old.size();) {
            ssize_t k = pwrite(fd, j.old.data() + put, j.old.size() - put, off_t(put));
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) break;
            put += size_t(k);
        }
        bool back = ftruncate(fd, st.st_size) == 0 && fsync(fd) == 0;
        close(fd);
        // Without the old length back the entry stays, for the next start.
        if (!back) entry.fd = -1;
        errno = e;
        return saveresult::failed;
    }
    if (ftruncate(fd, off_t(n)) != 0) return fail();
    if (fsync(fd) != 0) return fail();
    if (close(fd) != 0) return saveresult::failed;
    entry.finish();
    return saveresult::ok;
}

// The new file fd takes the old one's owner and group, where it can;
// false when it could not be given them (the file would change hands).
bool takeowner(int fd, const struct stat& old) {
    // Owner first: a change of owner may clear the set-id bits.
    struct stat made {};
    return !(fchown(fd, old.st_uid, old.st_gid) != 0 && fstat(fd, &made) == 0 &&
             (made.st_uid != old.st_uid || made.st_gid != old.st_gid));
}

// The ACL of a file, as the kernel keeps it: an extended attribute.
constexpr const char* accessacl = "system.posix_acl_access";

// Gives the new file fd every extended attribute of the file at path, its
// ACL among them, and no ACL it did not have (one inherited from the
// folder's default goes); false when one could not be given.
bool copyattributes(const std::string& path, int fd) {
    std::vector<char> names;
    for (;;) {
        ssize_t n = llistxattr(path.c_str(), nullptr, 0);
        if (n < 0) return errno == ENOTSUP;
        names.resize(size_t(n));
        n = llistxattr(path.c_str(), names.data(), names.size());
        if (n >= 0) {
            names.resize(size_t(n));
            break;
        }
        if (errno != ERANGE) return false;
    }
    bool hadacl = false;
    for (size_t p = 0; p < names.size();) {
        const char* name = names.data() + p;
        p += strlen(name) + 1;
        if (strcmp(name, accessacl) == 0) hadacl = true;
        std::vector<char> value;
        ssize_t v;
        for (;;) {
            v = lgetxattr(path.c_str(), name, nullptr, 0);
            if (v < 0) return false;
            value.resize(size_t(v));
            v = lgetxattr(path.c_str(), name, value.data(), value.size());
            if (v >= 0 || errno != ERANGE) break;
        }
        if (v < 0 || fsetxattr(fd, name, value.data(), size_t(v), 0) != 0) return false;
    }
    if (!hadacl && fremovexattr(fd, accessacl) != 0 && errno != ENODATA && errno != ENOTSUP)
        return false;
    return true;
}

// A random name part of six letters and digits.
std::string randomsuffix() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    uint8_t bytes[6] = {};
    if (getrandom(bytes, sizeof bytes, 0) != ssize_t(sizeof bytes)) {
        uint64_t t = uint64_t(time(nullptr)) ^ (uint64_t(getpid()) << 20) ^ uint64_t(clock());
        memcpy(bytes, &t, sizeof bytes);
    }
    std::string out;
    for (uint8_t b : bytes) out += letters[b % (sizeof letters - 1)];
    return out;
}

// Makes the temporary file of a rename save beside target, its journal
// entry first (when there is a journal); -1 (errno set) when it cannot.
int maketemp(const std::string& target, const std::string& journal, std::string& temp,
             journalhold& entry) {
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string suffix = randomsuffix();
        temp = folderof(target) + "/" + savetempprefix + suffix;
        if (!journal.empty()) {
            journalentry j;
            j.kind = "rename";
            j.target = target;
            j.temp = temp;
            if (!entry.start(journal, encodeentry(j), false, suffix)) entry.fd = -1;
        }
        int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0) return fd;
        int e = errno;
        entry.finish();
        if (e != EEXIST) {
            errno = e;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

saveresult savetarget(const std::string& path, std::string& target, struct stat& old,
                      bool& existing, bool* links) {
    target = path;
    existing = false;
    if (links) *links = false;
    for (int hop = 0;; hop++) {
        struct stat st {};
        if (lstat(target.c_str(), &st) != 0)
            return errno == ENOENT ? saveresult::ok : saveresult::failed;
        if (S_ISLNK(st.st_mode)) {
            if (hop >= maxlinkhops) {
                errno = ELOOP;
                return saveresult::failed;
            }
            if (!trustedlink(target, st)) return saveresult::refused;
            std::vector<char> link(size_t(st.st_size > 0 ? st.st_size : 255) + 2);
            ssize_t k = readlink(target.c_str(), link.data(), link.size() - 1);
            if (k < 0) return saveresult::failed;
            std::string to(link.data(), size_t(k));
            target = to[0] == '/' ? to : folderof(target) + "/" + to;
            if (links) *links = true;
            continue;
        }
        if (!S_ISREG(st.st_mode)) return saveresult::notregular;
        if (access(target.c_str(), W_OK) != 0) return saveresult::failed;
        old = st;
        existing = true;
        return saveresult::ok;
    }
}

saveresult writetextfile(const std::string& path, const char* data, size_t n,
                         const std::string& journal, filewritefn write) {
    if (path.empty()) {
        errno = ENOENT;
        return saveresult::failed;
    }
    std::string target;
    struct stat old {};
    bool existing = false;
    saveresult found = savetarget(path, target, old, existing);
    if (found != saveresult::ok) return found;
    // A file with other names keeps them all only when written in place.
    if (existing && old.st_nlink > 1) return writeinplace(target, old, data, n, journal, write);
    // Otherwise the new content goes to a file of its own beside the old
    // one; where the folder takes no new file, an existing file is written
    // in place.
    std::string temp;
    journalhold entry;
    int fd = maketemp(target, journal, temp, entry);
    if (fd < 0) {
        if (existing && (errno == EACCES || errno == EPERM))
            return writeinplace(target, old, data, n, journal, write);
        return saveresult::failed;
    }
    auto fail = [&](bool open) {
        int e = errno;
        if (open) close(fd);
        unlink(temp.c_str());
        errno = e;
        return saveresult::failed;
    };
    if (existing) {
        // The same owner and group, or the file stays another's and is
        // written in place: a rename would hand it to whoever saves it.
        if (!takeowner(fd, old)) {
            close(fd);
            unlink(temp.c_str());
            entry.finish();
            return writeinplace(target, old, data, n, journal, write);
        }
        if (fchmod(fd, old.st_mode & 07777) != 0) return fail(true);
        // Its extended attributes and ACL too, or it is written in place,
        // which keeps them.
        if (!copyattributes(target, fd)) {
            close(fd);
            unlink(temp.c_str());
            entry.finish();
            return writeinplace(target, old, data, n, journal, write);
        }
    } else if (fchmod(fd, newfilemode()) != 0) {
        return fail(true);
    }
    if (!writeall(fd, data, n, write) || fsync(fd) != 0) return fail(true);
    if (close(fd) != 0) return fail(false);
    if (rename(temp.c_str(), target.c_str()) != 0) return fail(false);
    syncfolder(folderof(target));
    return saveresult::ok;
}

finishedsaves finishsaves(const std::string& journal) {
    finishedsaves done;
    DIR* dir = journal.empty() ? nullptr : opendir(journal.c_str());
    if (!dir) return done;
    std::vector<std::string> names;
    while (dirent* d = readdir(dir)) names.push_back(d->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string full = journal + "/" + name;
        bool unfinished = name.rfind(journalnewprefix, 0) == 0;
        if (!unfinished && name.rfind(journalentryprefix, 0) != 0) continue;
        int fd = open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // A save that still runs holds its entry locked.
        struct stat st {};
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_size > 2 * maxsavedfile) {
            close(fd);
            continue;
        }
        if (unfinished) {
            // Killed before it was complete, so before its save touched
            // anything. (Taken from a save that has only just made it, its
            // rename fails and that save goes on without, or refuses to
            // write in place.)
            if (unlink(full.c_str()) == 0) done.removed++;
            close(fd);
            continue;
        }
        std::string bytes(size_t(st.st_size), '\0');
        journalentry j;
        bool good = readall(fd, bytes.data(), bytes.size()) && decodeentry(bytes, j);
        bool keep = false;
        if (good && j.kind == "rename") {
            struct stat t {};
            std::string base = j.temp.substr(j.temp.rfind('/') + 1);
            if (base.rfind(savetempprefix, 0) == 0 && lstat(j.temp.c_str(), &t) == 0 &&
                S_ISREG(t.st_mode) && t.st_uid == geteuid() && unlink(j.temp.c_str()) == 0)
                done.removed++;
        } else if (good) {
            int f = open(j.target.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            struct stat t {};
            if (f >= 0 && fstat(f, &t) == 0 && S_ISREG(t.st_mode) && uint64_t(t.st_dev) == j.dev &&
                uint64_t(t.st_ino) == j.ino && t.st_size <= maxsavedfile) {
                std::string now(size_t(t.st_size), '\0');
                bool read = readall(f, now.data(), now.size());
                uint64_t h = contenthash(now.data(), now.size());
                bool whole = (now.size() == j.newsize && h == j.newhash) ||
                             (now.size() == j.oldsize && h == j.oldhash);
                if (read && !whole) {
                    // Part old, part new: the old content back.
                    bool back = lseek(f, 0, SEEK_SET) == 0 &&
                                writeall(f, j.old.data(), j.old.size(), ::write) &&
                                ftruncate(f, off_t(j.old.size())) == 0 && fsync(f) == 0;
                    if (back)
                        done.restored.push_back(j.target);
                    else
                        keep = true;
                }
                if (!read) keep = true;
            }
            if (f >= 0) close(f);
        }
        if (!keep) unlink(full.c_str());
        close(fd);
    }
    return done;
}
