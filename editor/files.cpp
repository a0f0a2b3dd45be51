#include "editor/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "editor/editview.h"
#include "editor/encoding.h"
#include "font/gbk.h"
#include "views/host.h"
#include "views/statusline.h"

namespace {

constexpr char cr = '\r';
constexpr char lf = '\n';
// Symbolic links followed before a save gives up.
constexpr int maxlinkhops = 40;

bool high(char b) {
    return uint8_t(b) & 0x80;
}

std::string dirof(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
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

// The clipboard text: up to its first NUL.
std::string uptonul(const std::string& s) {
    return s.substr(0, strnlen(s.c_str(), s.size()));
}

// The editor's bytes t[0, n) on the clipboard: line breaks CR LF, in UTF-8.
bool clipput(program* window, const char* t, int32_t n) {
    if (!window) return false;
    std::string s = crlfbreaks(t, size_t(std::max(n, 0)));
    return window->desk.clipput(uptonul(gbktoutf8text(s.data(), s.size())));
}

reply question(program* window, const std::string& utf8question) {
    if (!window) return reply::dismissed;
    std::string q = utf8togbk(utf8question);
    return window->modal([&](host& h) { return h.ask(q); });
}

bool ask(program* window, const std::string& utf8question) {
    return question(window, utf8question) == reply::yes;
}

// Whether saving to path would replace a file's content.
bool fileexists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The form as a status message's tail: "（GBK，CR LF）", in GBK.
std::string formtail(const fileform& form) {
    return utf8togbk("（" + formname(form) + "）");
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
            if (j + 1 < n && t[j + 1] == lf) {
                out += "\r\n";
                j += 2;
            } else {
                j++;
            }
        } else if (b == lf) {
            out += "\r\n";
            j++;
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

// The file a save replaces: path with its symbolic links followed. old is
// its status and existing true when it exists. notregular for something
// other than a regular file; failed (errno set) when the path cannot be
// followed or the file may not be written.
saveresult savetarget(const std::string& path, std::string& target, struct stat& old,
                      bool& existing) {
    target = path;
    existing = false;
    for (int hop = 0;; hop++) {
        struct stat st {};
        if (lstat(target.c_str(), &st) != 0)
            return errno == ENOENT ? saveresult::ok : saveresult::failed;
        if (S_ISLNK(st.st_mode)) {
            if (hop >= maxlinkhops) {
                errno = ELOOP;
                return saveresult::failed;
            }
            std::vector<char> link(size_t(st.st_size > 0 ? st.st_size : 255) + 2);
            ssize_t k = readlink(target.c_str(), link.data(), link.size() - 1);
            if (k < 0) return saveresult::failed;
            std::string to(link.data(), size_t(k));
            target = to[0] == '/' ? to : dirof(target) + "/" + to;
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

// Replaces the content of the existing file `target` (old: its lstat) by
// writing over it: for a file that a rename would turn into another file.
// The whole content is at hand before the file is touched, the room for it
// is reserved first (a full disk fails there, the file untouched), every
// write is checked, and the file is cut to the new length and synced. The
// old bytes that the new ones cover are kept meanwhile: a write that fails
// all the same puts them back.
saveresult writeinplace(const std::string& target, const struct stat& old, const char* data,
                        size_t n, filewritefn write) {
    // Read too where allowed, for the bytes kept.
    bool readable = true;
    int fd = open(target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && errno == EACCES) {
        readable = false;
        fd = open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    }
    if (fd < 0) return saveresult::failed;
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
    std::string kept(readable ? std::min(n, size_t(st.st_size)) : 0, '\0');
    for (size_t got = 0; got < kept.size();) {
        ssize_t k = pread(fd, kept.data() + got, kept.size() - got, off_t(got));
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) {
            if (k == 0) errno = EIO;
            return fail();
        }
        got += size_t(k);
    }
    if (n > 0 && fallocate(fd, 0, 0, off_t(n)) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
        return fail();
    if (lseek(fd, 0, SEEK_SET) != 0) return fail();
    if (!writeall(fd, data, n, write)) {
        int e = errno;
        for (size_t put = 0; put < kept.size();) {
            ssize_t k = pwrite(fd, kept.data() + put, kept.size() - put, off_t(put));
            if (k < 0 && errno == EINTR) continue;
            if (k <= 0) break;
            put += size_t(k);
        }
        if (ftruncate(fd, st.st_size) != 0) {
            // The old length could not be had back; the bytes are.
        }
        fsync(fd);
        close(fd);
        errno = e;
        return saveresult::failed;
    }
    if (ftruncate(fd, off_t(n)) != 0) return fail();
    if (fsync(fd) != 0) return fail();
    if (close(fd) != 0) return saveresult::failed;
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

// Makes the rename in the target's folder last.
void syncfolder(const std::string& target) {
    int dir = open(dirof(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
}

}  // namespace

saveresult writetextfile(const std::string& path, const char* data, size_t n, filewritefn write) {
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
    if (existing && old.st_nlink > 1) return writeinplace(target, old, data, n, write);
    // Otherwise the new content goes to a file of its own beside the old
    // one; where the folder takes no new file, an existing file is written
    // in place.
    std::string temp = dirof(target) + "/.quillarc-save-XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) {
        if (existing && (errno == EACCES || errno == EPERM))
            return writeinplace(target, old, data, n, write);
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
            return writeinplace(target, old, data, n, write);
        }
        if (fchmod(fd, old.st_mode & 07777) != 0) return fail(true);
    } else if (fchmod(fd, newfilemode()) != 0) {
        return fail(true);
    }
    if (!writeall(fd, data, n, write) || fsync(fd) != 0) return fail(true);
    if (close(fd) != 0) return fail(false);
    if (rename(temp.c_str(), target.c_str()) != 0) return fail(false);
    syncfolder(target);
    return saveresult::ok;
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
    saveresult r = writetextfile(path, bytes.data(), bytes.size(), e.savewrite);
    auto showstatus = [&](const std::string& m) {
        if (e.window) e.window->status.showstatus(m);
    };
    int error = errno;
    if (r == saveresult::notregular)
        showstatus(editormessage("%s不是普通文件，不能保存", utf8togbk(path).c_str()));
    else if (r == saveresult::failed)
        showstatus(editormessage("文件%s保存失败%s", utf8togbk(path).c_str(),
                                 utf8togbk(savefailurereason(error)).c_str()));
    return r == saveresult::ok;
}

// A file opened with replacements is written over only after a Yes.
bool mayoverwritelossy(const editview& e, const std::string& path) {
    if (!e.lossy || path != e.filename.get()) return true;
    if (ask(e.window, "原文件中有GBK不能表示的字符，保存会把它们换成□，仍然保存吗？")) return true;
    if (e.window) e.window->status.showstatus(editormessage("没有保存"));
    return false;
}

}  // namespace

void editview::savebutton() {
    if (length == 0) {
        showstatus(editormessage("内容为零不保存"));
        return;
    }
    if (savedlength != 0)
        save();
    else
        saveas();
}

bool editview::save() {
    if (!changed()) {
        showstatus(editormessage("文件未改，取消保存"));
        return true;
    }
    if (filename[0] == 0) return saveas();
    std::string path = filename.get();
    if (!mayoverwritelossy(*this, path)) return false;
    if (!writeout(*this, path)) return false;
    if (window) window->desk.recentfile(path);
    memcpy(savedtext.get(), text.get(), size_t(length));
    savedlength = length;
    lossy = false;
    showstatus(editormessage("文件%s已保存，共%d字节", utf8togbk(path).c_str(), length) +
               formtail(form));
    return true;
}

bool editview::saveto(const std::string& path) {
    if (path.size() >= size_t(maxfilename)) {
        showstatus(editormessage("路径太长，不能保存"));
        return false;
    }
    if (!mayoverwritelossy(*this, path)) return false;
    if (!writeout(*this, path)) return false;
    if (window) window->desk.recentfile(path);
    if (changed()) {
        memcpy(savedtext.get(), text.get(), size_t(length));
        savedlength = length;
    }
    memcpy(filename.get(), path.c_str(), path.size() + 1);
    lossy = false;
    showstatus(editormessage("文件存为%s,共%d字节", utf8togbk(path).c_str(), length) +
               formtail(form));
    return true;
}

bool editview::saveas() {
    if (length == 0) {
        showstatus(editormessage("内容为零不保存"));
        return false;
    }
    // The name asked for is the name written: an existing file is replaced
    // only after a Yes; after a No the dialog comes again.
    std::string path;
    for (;;) {
        if (!window || !window->modal([&](host& h) { return h.savedialog(path); })) return false;
        if (!fileexists(path)) break;
        reply r = question(window, "文件" + path + "已存在，要替换它吗？");
        if (r == reply::yes) break;
        if (r == reply::dismissed) return false;
    }
    if (!saveto(path)) return false;
    showstatus(utf8togbk(path) + formtail(form));
    return true;
}

bool editview::loadfile(const std::string& path) {
    std::string shown = utf8togbk(path);
    if (path.size() >= size_t(maxfilename)) {
        showstatus(editormessage("路径太长，不能读入"));
        return false;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        showstatus(editormessage("不能读入文件%s", shown.c_str()));
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        showstatus(editormessage("%s不是普通文件，不能读入", shown.c_str()));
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
        showstatus(editormessage("不能读入文件%s", shown.c_str()));
        return false;
    }
    decodedtext d;
    if (int64_t(raw.size()) <= maxrawfile) d = decodefile(raw.data(), raw.size());
    std::string& s = d.text;
    if (int64_t(raw.size()) > maxrawfile || s.size() > size_t(maxtext) ||
        !fits(s.data(), int32_t(s.size()))) {
        showstatus(editormessage("文件%s太大，不能读入", shown.c_str()));
        return false;
    }
    if (d.replaced > 0 && !ask(window, "文件中有" + std::to_string(d.replaced) +
                                           "个字符GBK不能表示，换成□读入吗？")) {
        showstatus(editormessage("没有读入文件%s", shown.c_str()));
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
    if (window) window->desk.recentfile(path);
    showstatus(editormessage("读入文件%s", shown.c_str()) + formtail(form));
    return true;
}

void editview::openpath(const std::string& path) {
    moveskip = 100;
    if (!loadfile(path)) return;
    draw();
    showstatus(utf8togbk(path) + formtail(form));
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
    form = fileform{};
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
    if (changed() && !ask(window, "放弃当前的内容吗？")) return;
    cleartext();
    draw();
}

bool editview::mayclose() {
    if (!changed()) return true;
    reply r = question(window, "保存当前的内容吗？");
    if (r == reply::dismissed) return false;
    if (r == reply::no) return true;
    return savedlength == 0 ? saveas() : save();
}

void editview::copy() {
    if (cursor == anchor) return;
    int32_t start = 0, end = 0;
    selectedrange(start, end);
    if (!clipput(window, text.get() + start, end - start))
        showstatus(editormessage("不能放入剪贴板"));
}

void editview::cut() {
    if (cursor == anchor) return;
    step gather(*this, stepkind::other);
    if (cursor > anchor) std::swap(cursor, anchor);
    int32_t start = 0, end = 0;
    selectedrange(start, end);
    // The text goes only once the clipboard holds it.
    if (!clipput(window, text.get() + start, end - start)) {
        showstatus(editormessage("不能放入剪贴板"));
        return;
    }
    removerange(start, end);
    layout();
    cursor = anchor = start;
    locate(cursor);
    draw();
}

void editview::paste() {
    // The clipboard first: getting it may run other events meanwhile.
    std::string got;
    bool have = window && window->desk.clipget(got);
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
    int32_t replaced = 0;
    if (have) {
        // Characters GBK cannot hold come in as "□", and are counted.
        std::string gbk = utf8togbktext(uptonul(got), replaced);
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
            j += (high(s[j]) || s[j] == cr) ? 2 : 1;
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
    if (m < wanted)
        showstatus(m == 0 ? editormessage("内容已满，不能粘贴")
                          : editormessage("内容已满，只粘贴了%d字节", m));
    else if (replaced > 0)
        showstatus(editormessage("粘贴的文字中有%d个字符GBK不能表示，已换成□", replaced));
}
