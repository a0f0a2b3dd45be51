#include "editor/files.h"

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

#include "editor/editview.h"
#include "editor/encoding.h"
#include "editor/recordfields.h"
#include "font/gbk.h"
#include "views/host.h"
#include "views/privatefile.h"
#include "views/statusline.h"

namespace {

constexpr char cr = '\r';
constexpr char lf = '\n';
// Symbolic links followed before a save gives up.
constexpr int maxlinkhops = 40;

bool high(char b) {
    return uint8_t(b) & 0x80;
}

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

// The clipboard text without its NUL bytes; nuls: how many there were.
std::string withoutnuls(const std::string& s, int32_t& nuls) {
    std::string out;
    out.reserve(s.size());
    for (char c : s)
        if (c) out += c;
    nuls = int32_t(std::min(s.size() - out.size(), size_t(INT32_MAX)));
    return out;
}

// The editor's bytes t[0, n) on the clipboard (or the PRIMARY selection):
// line breaks LF, as the desktop's programs take them, in UTF-8.
bool clipput(program* window, const char* t, int32_t n, bool primary = false) {
    if (!window) return false;
    std::string s = lfbreaks(t, size_t(std::max(n, 0)));
    std::string u = gbktoutf8(s, badbytes::replace);
    return primary ? window->desk.primaryput(u) : window->desk.clipput(u);
}

// The editor's questions' answers, each named by what it does.
const choices savechoices{"保存", "不保存"};  // the changed text before it goes
const choices replacechoices{"替换", "换个名字", true};
const choices lossysavechoices{"仍然保存", nullptr, true};
const choices lossyopenchoices{"读入"};
const choices clearchoices{"清空", nullptr, true};
const choices replaceownchoices{"替换", nullptr, true};
// A file another program changed since: write over it, or read it again.
const choices changedondiskchoices{"覆盖", "重新读入", true};

reply question(program* window, const std::string& utf8question, const choices& offered) {
    if (!window) return reply::dismissed;
    std::string q = utf8togbk(utf8question, badbytes::drop);
    return window->modal([&](host& h) { return h.ask(q, offered); });
}

bool ask(program* window, const std::string& utf8question, const choices& offered) {
    return question(window, utf8question, offered) == reply::yes;
}

// The form as a status message's tail: "（GBK，CR LF）", in GBK.
std::string formtail(const fileform& form) {
    return utf8togbk("（" + formname(form) + "）", badbytes::drop);
}

}  // namespace

std::string tocrlf(const char* t, int32_t n) {
    std::string out;
    if (!t || n <= 0) return out;
    out.reserve(size_t(n) * 2 + 1);
    int32_t j = 0;
    while (j < n) {
        char b = t[j];
        if (b == cr) {
            out += "\r\n";
            j += j + 1 < n && t[j + 1] == lf ? 2 : 1;
        } else if (b == lf) {
            out += "\r\n";
            j++;
        } else if (gbkfourbytes(t + j, size_t(n - j))) {
            out.append(t + j, 4);
            j += 4;
        } else if (high(b)) {
            uint8_t next = j + 1 < n ? uint8_t(t[j + 1]) : 0;
            if (j + 1 < n && (high(char(next)) || (next >= 0x40 && next <= 0x7E))) {
                out += b;
                out += char(next);
                j += 2;
            } else {
                out += b;
                out += b;
                j++;
            }
        } else {
            out += b;
            j++;
        }
    }
    return out;
}

namespace {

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

// The file a save replaces: path with its symbolic links followed. old is
// its status and existing true when it exists; links true when a link was
// followed. notregular for something other than a regular file; refused
// for a link that may not be followed; failed (errno set) when the path
// cannot be followed or the file may not be written.
saveresult savetarget(const std::string& path, std::string& target, struct stat& old,
                      bool& existing, bool* links = nullptr) {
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
    if (st.st_size > maxrawfile) {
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
            st.st_size > 2 * maxrawfile) {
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
                uint64_t(t.st_ino) == j.ino && t.st_size <= maxrawfile) {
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

// --- editor commands ------------------------------------------------------------

bool editview::changed() const {
    return length != savedlength || memcmp(text.get(), savedtext.get(), size_t(length)) != 0;
}

namespace {

// Why a save failed, from its errno, as the end of the failure message
// ("：" and the reason; empty for a cause the user can do nothing about).
const char* savefailurereason(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return "：磁盘空间不足";
        case EROFS:
            return "：文件系统只读";
        case EACCES:
        case EPERM:
            return "：没有写入权限";
        case ENOENT:
        case ENOTDIR:
            return "：路径不存在";
        case EFBIG:
            return "：文件太大";
        default:
            return "";
    }
}

// Writes the editor's text to path, in the file's own form, and tells the
// user when that failed.
bool writeout(const editview& e, const std::string& path) {
    std::string bytes = encodefile(e.text.get(), size_t(e.length), e.form);
    saveresult r = writetextfile(path, bytes.data(), bytes.size(), e.savejournal, e.savewrite);
    auto showstatus = [&](const std::string& m) {
        if (e.window) e.window->status.showstatus(m);
    };
    int error = errno;
    if (r == saveresult::notregular)
        showstatus(gbkmessage("%s不是普通文件，不能保存", utf8togbk(path, badbytes::drop).c_str()));
    else if (r == saveresult::refused)
        showstatus(gbkmessage("%s是别的用户放在共享文件夹中的链接，不跟随它保存",
                              utf8togbk(path, badbytes::drop).c_str()));
    else if (r == saveresult::unsafe)
        showstatus(gbkmessage("文件%s只能原地改写，但原内容不能先备份，没有保存",
                              utf8togbk(path, badbytes::drop).c_str()));
    else if (r == saveresult::failed)
        showstatus(gbkmessage("文件%s保存失败%s", utf8togbk(path, badbytes::drop).c_str(),
                              utf8togbk(savefailurereason(error), badbytes::drop).c_str()));
    return r == saveresult::ok;
}

// The question before a save of path (UTF-8), about the file that would be
// written, named when path is a link: an existing file is replaced, a
// link's missing target created only after a Yes. Empty when none is
// needed (no file there; or, for the file the text came from, anything but
// a missing target).
std::string replacequestion(const std::string& path, bool ownfile = false) {
    std::string target;
    struct stat old {};
    bool existing = false, links = false;
    if (savetarget(path, target, old, existing, &links) != saveresult::ok) return "";
    if (ownfile && (existing || !links)) return "";
    if (existing && !links) return "文件" + path + "已存在，要替换它吗？";
    if (existing) return "文件" + path + "是链接，指向的文件" + target + "已存在，要替换它吗？";
    if (links) return "文件" + path + "是链接，指向的文件" + target + "不存在，要新建它吗？";
    return "";
}

// The stamp of the file at path of status st.
editview::diskstamp stampfrom(const std::string& path, const struct stat& st) {
    editview::diskstamp d;
    d.path = path;
    d.dev = uint64_t(st.st_dev);
    d.ino = uint64_t(st.st_ino);
    d.size = int64_t(st.st_size);
    d.mtimens = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return d;
}

// The stamp of the file at path (links followed); size -1 when there is none.
editview::diskstamp stampof(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        editview::diskstamp none;
        none.path = path;
        return none;
    }
    return stampfrom(path, st);
}

// A file opened with replacements is written over only after a Yes.
bool mayoverwritelossy(const editview& e, const std::string& path) {
    if (!e.lossy || path != e.filename.get()) return true;
    if (ask(e.window, "原文件中有GBK不能表示的字符，保存会把它们换成□，仍然保存吗？",
            lossysavechoices))
        return true;
    if (e.window) e.window->status.showstatus(gbkmessage("没有保存"));
    return false;
}

}  // namespace

bool formbyname(const std::string& name, fileform& form) {
    static const struct {
        const char* name;
        textencoding encoding;
        bool bom;
    } names[] = {{"UTF-8", textencoding::utf8, false},
                 {"GBK", textencoding::gbk, false},
                 {"GB18030", textencoding::gb18030, false},
                 {"UTF-16", textencoding::utf16le, true}};
    for (const auto& n : names)
        if (name == n.name) {
            form.encoding = n.encoding;
            form.bom = n.bom;
            return true;
        }
    return false;
}

std::string encodingname(const fileform& form) {
    switch (form.encoding) {
        case textencoding::utf8:
            return "UTF-8";
        case textencoding::gbk:
            return "GBK";
        case textencoding::gb18030:
            return "GB18030";
        default:
            return "UTF-16";
    }
}

void editview::savebutton() {
    if (length == 0) {
        showstatus(gbkmessage("内容为零不保存"));
        return;
    }
    // A text named on the command line saves under its name.
    if (savedlength != 0 || filename[0] != 0)
        save();
    else
        saveas();
}

bool editview::save() {
    if (!changed()) {
        showstatus(gbkmessage("文件未改，取消保存"));
        return true;
    }
    if (filename[0] == 0) return saveas();
    std::string path = filename.get();
    // Changed by another program since it was read or written here.
    if (ondisk.path == path && stampof(path) != ondisk) {
        reply c = question(window,
                           "文件" + path +
                               "读入后被别的程序改过，要覆盖它、"
                               "重新读入它（放弃这里的修改），还是取消？",
                           changedondiskchoices);
        if (c == reply::no) {
            loadfile(path);
            return false;
        }
        if (c != reply::yes) {
            showstatus(gbkmessage("没有保存"));
            return false;
        }
    }
    if (!mayoverwritelossy(*this, path)) return false;
    if (std::string q = replacequestion(path, true);
        !q.empty() && !ask(window, q, replaceownchoices)) {
        showstatus(gbkmessage("没有保存"));
        return false;
    }
    if (!writeout(*this, path)) return false;
    widenform(form, text.get(), size_t(length));
    ondisk = stampof(path);
    if (window) window->desk.recentfile(path);
    memcpy(savedtext.get(), text.get(), size_t(length));
    savedlength = length;
    lossy = false;
    showstatus(
        gbkmessage("文件%s已保存，共%d字节", utf8togbk(path, badbytes::drop).c_str(), length) +
        formtail(form));
    return true;
}

bool editview::saveto(const std::string& path) {
    if (path.size() >= size_t(maxfilename)) {
        showstatus(gbkmessage("路径太长，不能保存"));
        return false;
    }
    if (!mayoverwritelossy(*this, path)) return false;
    if (!writeout(*this, path)) return false;
    widenform(form, text.get(), size_t(length));
    ondisk = stampof(path);
    if (window) window->desk.recentfile(path);
    if (changed()) {
        memcpy(savedtext.get(), text.get(), size_t(length));
        savedlength = length;
    }
    memcpy(filename.get(), path.c_str(), path.size() + 1);
    lossy = false;
    showstatus(gbkmessage("文件存为%s,共%d字节", utf8togbk(path, badbytes::drop).c_str(), length) +
               formtail(form));
    return true;
}

bool editview::saveas() {
    if (length == 0) {
        showstatus(gbkmessage("内容为零不保存"));
        return false;
    }
    // The name asked for is the name written: an existing file is replaced
    // only after a Yes; after a No the dialog comes again.
    std::string path;
    for (;;) {
        const std::string was = encodingname(form);
        const bool wascrlf = form.breaks == linebreakstyle::crlf;
        std::string encoding = was;
        bool crlf = wascrlf;
        if (!window ||
            !window->modal([&](host& h) { return h.savedialogwithform(path, encoding, crlf); }))
            return false;
        // Only what the user changed: a UTF-8 file with a byte-order mark
        // or a big-endian UTF-16 one otherwise stays as it is.
        if (encoding != was) formbyname(encoding, form);
        if (crlf != wascrlf) form.breaks = crlf ? linebreakstyle::crlf : linebreakstyle::lf;
        std::string q = replacequestion(path);
        if (q.empty()) break;
        reply r = question(window, q, replacechoices);
        if (r == reply::yes) break;
        if (r == reply::dismissed) return false;
    }
    if (!saveto(path)) return false;
    showstatus(utf8togbk(path, badbytes::drop) + formtail(form));
    return true;
}

bool editview::loadfile(const std::string& path) {
    std::string shown = utf8togbk(path, badbytes::drop);
    if (path.size() >= size_t(maxfilename)) {
        showstatus(gbkmessage("路径太长，不能读入"));
        return false;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        showstatus(gbkmessage("不能读入文件%s", shown.c_str()));
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        showstatus(gbkmessage("%s不是普通文件，不能读入", shown.c_str()));
        return false;
    }
    // Read the whole file, but never more than can fit.
    std::string raw;
    bool bad = false;
    char chunk[65536];
    for (;;) {
        ssize_t k = read(fd, chunk, sizeof chunk);
        if (k < 0) {
            if (errno == EINTR) continue;
            bad = true;
            break;
        }
        if (k == 0) break;
        raw.append(chunk, size_t(k));
        if (int64_t(raw.size()) > maxrawfile) break;
    }
    close(fd);
    if (bad) {
        showstatus(gbkmessage("不能读入文件%s", shown.c_str()));
        return false;
    }
    decodedtext d;
    if (int64_t(raw.size()) <= maxrawfile) d = decodefile(raw.data(), raw.size());
    std::string& s = d.text;
    if (int64_t(raw.size()) > maxrawfile || s.size() > size_t(maxtext) ||
        !fits(s.data(), int32_t(s.size()))) {
        showstatus(gbkmessage("文件%s太大，不能读入", shown.c_str()));
        return false;
    }
    if (d.replaced > 0 &&
        !ask(window, "文件中有" + std::to_string(d.replaced) + "个字符GBK不能表示，换成□读入吗？",
             lossyopenchoices)) {
        showstatus(gbkmessage("没有读入文件%s", shown.c_str()));
        return false;
    }
    undo.clear();
    form = d.form;
    lossy = d.replaced > 0;
    length = savedlength = int32_t(s.size());
    memcpy(text.get(), s.data(), s.size());
    memcpy(savedtext.get(), s.data(), s.size());
    text[length] = 0;
    selecting = false;
    cursor = anchor = 0;
    layout();
    locate(0);
    draw();
    memcpy(filename.get(), path.c_str(), path.size() + 1);
    ondisk = stampfrom(path, st);  // as read
    if (window) window->desk.recentfile(path);
    showstatus(gbkmessage("读入文件%s", shown.c_str()) + formtail(form));
    if (window) window->status.addnote(glyphlessnote(window->drawing, text.get(), size_t(length)));
    return true;
}

bool editview::openorname(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 || errno != ENOENT) return loadfile(path);
    if (path.size() >= size_t(maxfilename)) {
        showstatus(gbkmessage("路径太长，不能读入"));
        return false;
    }
    memcpy(filename.get(), path.c_str(), path.size() + 1);
    draw();
    showstatus(gbkmessage("新文件%s", utf8togbk(path, badbytes::drop).c_str()) + formtail(form));
    return true;
}

void editview::openpath(const std::string& path) {
    moveskip = 100;
    if (!loadfile(path)) return;
    draw();
    showstatus(utf8togbk(path, badbytes::drop) + formtail(form));
    if (window) window->status.addnote(glyphlessnote(window->drawing, text.get(), size_t(length)));
}

void editview::open() {
    // Without the save the changed text is not given up; a dismissed
    // question opens nothing.
    if (!mayclose()) return;
    std::string path;
    if (!window || !window->modal([&](host& h) { return h.opendialog(path); })) return;
    openpath(path);
}

void editview::dropfile(const std::string& path) {
    if (mayclose()) openpath(path);
}

void editview::cleartext() {
    // Undone as one step, which gives back the file as well.
    step gather(*this, stepkind::other);
    undo.current.changesfile = true;
    undo.current.filebefore = currentfile();
    removerange(0, length);
    filename[0] = 0;
    // The form of the document stays.
    lossy = false;
    cursor = anchor = 0;
    length = savedlength = 0;
    memset(attrs.get(), 0, size_t(maxtext) + 2);
    memset(text.get(), 0, size_t(maxtext) + 2);
    memset(savedtext.get(), 0, size_t(maxtext) + 2);
    undo.current.fileafter = currentfile();
    layout();
    movecursorto(0, 0);
}

void editview::clearbutton() {
    if (length == 0) return;
    if (changed() && !ask(window, "放弃当前的内容吗？", clearchoices)) return;
    cleartext();
    draw();
}

bool editview::mayclose() {
    if (!changed()) return true;
    reply r = question(window, "保存当前的内容吗？", savechoices);
    if (r == reply::dismissed) return false;
    if (r == reply::no) return true;
    return savedlength == 0 ? saveas() : save();
}

void editview::copy() {
    if (cursor == anchor) return;
    int32_t start = 0, end = 0;
    selectedrange(start, end);
    if (!clipput(window, text.get() + start, end - start)) showstatus(gbkmessage("不能放入剪贴板"));
}

void editview::cut() {
    if (cursor == anchor) return;
    step gather(*this, stepkind::other);
    if (cursor > anchor) std::swap(cursor, anchor);
    int32_t start = 0, end = 0;
    selectedrange(start, end);
    // The text goes only once the clipboard holds it.
    if (!clipput(window, text.get() + start, end - start)) {
        showstatus(gbkmessage("不能放入剪贴板"));
        return;
    }
    removerange(start, end);
    layout();
    cursor = anchor = start;
    locate(cursor);
    draw();
}

void editview::offerprimary() {
    if (cursor == anchor) return;
    int32_t start = 0, end = 0;
    selectedrange(start, end);
    if (start == primarystart && end == primaryend) return;
    primarystart = start;
    primaryend = end;
    clipput(window, text.get() + start, end - start, true);
}

void editview::pasteprimary(int32_t x, int32_t y) {
    if (!active || charwidth <= 0 || lineheight <= 0) return;
    selecting = false;
    clickto(x / charwidth, y / lineheight);
    anchor = cursor;
    // The PRIMARY selection is asked for at once, as the desktop keeps it.
    std::string got;
    bool have = window && window->desk.primaryget(got);
    pastetext(have, got);
}

void editview::paste() {
    if (!window) {
        pastetext(false, {});
        return;
    }
    window->desk.clipget([this](clipanswer a, std::string got) {
        holdcanvas hold(window->lock);
        if (a == clipanswer::silent)
            showstatus(gbkmessage("剪贴板没有回应，没有粘贴"));
        else
            pastetext(a == clipanswer::text, got);
    });
}

void editview::pastetext(bool have, const std::string& got) {
    step gather(*this, stepkind::other);
    cursor = std::clamp(cursor, 0, length);
    anchor = std::clamp(anchor, 0, length);
    int32_t target;
    bool selection = cursor != anchor;
    if (!selection) {
        target = insertionpoint();
    } else {
        if (cursor > anchor) std::swap(cursor, anchor);
        target = insertionpoint();
        removerange(target, characterend(anchor));
    }
    std::string s;
    int32_t replaced = 0, nuls = 0, invalid = 0;
    if (have) {
        // NUL bytes stay out; bytes that are not UTF-8 and characters GBK
        // cannot hold come in as "□"; each is counted.
        std::string clean = withoutnuls(got, nuls);
        invalid = invalidutf8(clean);
        std::string gbk = utf8togbk(clean, badbytes::replace, &replaced);
        s = tocrlf(gbk.data(), int32_t(std::min<size_t>(gbk.size(), size_t(INT32_MAX))));
    }
    int32_t m = int32_t(s.size());
    int32_t wanted = m;
    if (m > 0) {
        // Cut at a character boundary to what the buffer and the display
        // lines hold.
        std::vector<int32_t> ends;  // ends[i]: bytes in the first i characters
        ends.push_back(0);
        for (int32_t j = 0; j < m;) {
            j += s[j] == cr ? 2 : gbkcharbytes(s.data() + j, size_t(m - j));
            ends.push_back(std::min(j, m));
        }
        int32_t room = maxtext - length;
        size_t most = size_t(std::upper_bound(ends.begin(), ends.end(), room) - ends.begin()) - 1;
        auto fitsafter = [&](int32_t bytes) {
            std::string trial;
            trial.reserve(size_t(length) + size_t(bytes));
            trial.append(text.get(), size_t(target));
            trial.append(s, 0, size_t(bytes));
            trial.append(text.get() + target, size_t(length - target));
            return fits(trial.data(), int32_t(trial.size()));
        };
        if (!fitsafter(ends[most])) {
            size_t lo = 0, hi = most;  // ends[lo] fits, ends[hi] does not
            while (hi - lo > 1) {
                size_t mid = lo + (hi - lo) / 2;
                if (fitsafter(ends[mid]))
                    lo = mid;
                else
                    hi = mid;
            }
            most = lo;
        }
        m = ends[most];
        insertat(target, s.data(), m);
    }
    layout();
    // The cursor moves by the inserted length (staying on a LF it stood
    // on); a replaced selection leaves it just after the new text.
    locate(selection ? target + m : cursor + m);
    anchor = cursor;
    draw();
    int32_t unheld = std::max(replaced - invalid, 0);
    std::string notes;
    auto note = [&](const std::string& n) {
        notes += (notes.empty() ? "" : utf8togbk("，", badbytes::drop)) + n;
    };
    if (nuls > 0) note(gbkmessage("%d个NUL字节没有粘贴", nuls));
    if (invalid > 0) note(gbkmessage("%d处不是UTF-8的字节已换成□", invalid));
    if (unheld > 0) note(gbkmessage("%d个字符GBK不能表示，已换成□", unheld));
    if (m < wanted)
        showstatus(m == 0 ? gbkmessage("内容已满，不能粘贴")
                          : gbkmessage("内容已满，只粘贴了%d字节", m));
    else if (nuls == 0 && invalid == 0 && unheld > 0)
        showstatus(gbkmessage("粘贴的文字中有%d个字符GBK不能表示，已换成□", unheld));
    else if (!notes.empty())
        showstatus(gbkmessage("粘贴了%d字节：", m) + notes);
    if (window) window->status.addnote(glyphlessnote(window->drawing, s.data(), size_t(m)));
}
