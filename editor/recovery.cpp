#include "editor/recovery.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "editor/editview.h"
#include "editor/files.h"
#include "editor/recordfields.h"
#include "font/gbk.h"
#include "views/host.h"
#include "views/privatefile.h"

namespace {

constexpr const char* recoverymagic = "quillarc-recovery 1\n";
constexpr const char* recoveryend = "end\n";
// What a file of a whole text may hold besides the text.
constexpr size_t recoveryoverhead = 65536;
// Temporary files of a write (privatefile.h's replacefile).
constexpr const char* temporarymark = ".tmp-";

bool endswith(const std::string& s, const char* tail) {
    size_t n = strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

}  // namespace

std::string encoderecovery(const recoveryrecord& r) {
    std::string out = recoverymagic;
    out.reserve(r.text.size() + r.filename.size() + r.form.mixed.size() + 128);
    putfield(out, r.filename);
    putfield(out, std::to_string(int(r.form.encoding)));
    putfield(out, r.form.bom ? "1" : "0");
    putfield(out, std::to_string(int(r.form.breaks)));
    std::string mixed;
    for (linebreakstyle b : r.form.mixed) mixed += char('0' + int(b));
    putfield(out, mixed);
    putfield(out, std::to_string(r.cursor));
    putfield(out, r.text);
    out += recoveryend;
    return out;
}

bool decoderecovery(const std::string& s, recoveryrecord& r) {
    size_t p = strlen(recoverymagic);
    if (s.compare(0, p, recoverymagic) != 0) return false;
    recoveryrecord d;
    std::string mixed;
    uint64_t encoding = 0, bom = 0, breaks = 0, cursor = 0;
    if (!takefield(s, p, d.filename) || !takenumber(s, p, encoding) || !takenumber(s, p, bom) ||
        !takenumber(s, p, breaks) || !takefield(s, p, mixed) || !takenumber(s, p, cursor) ||
        !takefield(s, p, d.text) || s.compare(p, std::string::npos, recoveryend) != 0)
        return false;
    if (encoding > uint64_t(textencoding::utf16be) || bom > 1 ||
        breaks > uint64_t(linebreakstyle::cr) || d.filename.size() >= size_t(maxfilename) ||
        d.filename.find('\0') != std::string::npos || d.text.size() > size_t(maxtext) ||
        cursor > d.text.size())
        return false;
    // The text in the editor's form: its breaks CR LF, its characters
    // whole; one break style for each of its breaks at most.
    if (tocrlf(d.text.data(), int32_t(d.text.size())) != d.text ||
        d.text.find('\0') != std::string::npos)
        return false;
    if (mixed.size() > size_t(std::count(d.text.begin(), d.text.end(), '\n'))) return false;
    for (char c : mixed) {
        if (c < '0' || c > '0' + int(linebreakstyle::cr)) return false;
        d.form.mixed.push_back(linebreakstyle(c - '0'));
    }
    d.form.encoding = textencoding(encoding);
    d.form.bom = bom == 1;
    d.form.breaks = linebreakstyle(breaks);
    d.cursor = int32_t(cursor);
    r = std::move(d);
    return true;
}

// This program's file: written by the threads tick starts and by the UI
// thread, one at a time. Each snapshot has a number; only the newest is
// written, and none taken before the last removal.
struct recoverykeeper::store {
    std::mutex m;
    std::string folder;
    std::string path;
    int fd = -1;  // the file, open and locked while it exists
    uint64_t newest = 0, dropped = 0;

    // Writes snapshot number n; false when it failed.
    bool write(uint64_t n, const std::string& bytes) {
        std::lock_guard<std::mutex> hold(m);
        if (n != newest || n <= dropped) return true;
        if (!makeprivatefolder(folder)) return false;
        if (path.empty()) {
            unsigned char r[4] = {};
            if (getrandom(r, sizeof r, GRND_NONBLOCK) != sizeof r) {
                uint32_t t = uint32_t(uintptr_t(this) ^ uint32_t(time(nullptr)));
                memcpy(r, &t, sizeof r);
            }
            char tail[16];
            snprintf(tail, sizeof tail, "%02x%02x%02x%02x", r[0], r[1], r[2], r[3]);
            path = folder + "/" + recoveryprefix + std::to_string(getpid()) + "-" + tail;
        }
        int made = -1;
        if (!replacefilelocked(path, bytes, 0600, &made)) return false;
        // The new file holds its name now: the old one's lock may go.
        if (fd >= 0) close(fd);
        fd = made;
        return true;
    }
    void remove() {
        std::lock_guard<std::mutex> hold(m);
        dropped = newest;
        if (fd < 0) return;
        unlink(path.c_str());
        syncfolder(folder);
        close(fd);
        fd = -1;
    }
    bool exists() {
        std::lock_guard<std::mutex> hold(m);
        return fd >= 0;
    }
    uint64_t next() {
        std::lock_guard<std::mutex> hold(m);
        return ++newest;
    }
};

recoverykeeper::recoverykeeper(editview& e, std::string folder)
    : editor(e), kept(std::make_shared<store>()) {
    kept->folder = std::move(folder);
}

recoverykeeper::~recoverykeeper() {
    // The file stays for the next start when the program did not quit
    // cleanly; its lock goes with the descriptor.
    std::lock_guard<std::mutex> hold(kept->m);
    kept->dropped = kept->newest;
    if (kept->fd >= 0) close(kept->fd);
    kept->fd = -1;
}

std::string recoverykeeper::path() const {
    std::lock_guard<std::mutex> hold(kept->m);
    return kept->path;
}

recoveryrecord recoverykeeper::snapshot() const {
    recoveryrecord r;
    r.filename = editor.filename.get();
    r.form = editor.form;
    r.cursor = std::clamp(editor.cursor, 0, editor.length());
    r.text = editor.text.str();
    return r;
}

void recoverykeeper::tick(int64_t now) {
    if (kept->folder.empty()) return;
    if (editor.edits != seenedits) {
        seenedits = editor.edits;
        lastchange = now;
        if (!pending) firstchange = now;
        pending = true;
    }
    if (!pending) {
        // Saved since the last write.
        if (kept->exists() && !editor.changed()) kept->remove();
        return;
    }
    if (now - lastchange < recoveryquietms && now - firstchange < recoverylongestms) return;
    pending = false;
    if (!editor.changed()) {
        kept->remove();
        return;
    }
    // The copy here, the encoding and the write on a thread of the host.
    uint64_t n = kept->next();
    auto copy = std::make_shared<recoveryrecord>(snapshot());
    std::shared_ptr<store> s = kept;
    program* w = editor.window;
    auto body = [s, n, copy, w] {
        if (!s->write(n, encoderecovery(*copy)) && w) {
            holdcanvas hold(w->lock);
            w->status.showstatus(gbkmessage("不能写恢复文件"));
        }
    };
    if (w)
        w->desk.startthread(body, threadkind::program);
    else
        body();
}

bool recoverykeeper::writenow() {
    if (kept->folder.empty()) return !editor.changed();
    pending = false;
    if (!editor.changed()) {
        kept->remove();
        return true;
    }
    return kept->write(kept->next(), encoderecovery(snapshot()));
}

void recoverykeeper::remove() {
    kept->remove();
}

namespace {

// The files of earlier runs in folder, newest first; stale temporary
// files of killed writes are removed on the way.
std::vector<std::string> earlierfiles(const std::string& folder, const std::string& own) {
    struct found {
        std::string path;
        int64_t mtime;
    };
    std::vector<found> files;
    DIR* d = opendir(folder.c_str());
    if (!d) return {};
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.compare(0, strlen(recoveryprefix), recoveryprefix) != 0) continue;
        std::string full = folder + "/" + name;
        if (full == own || endswith(name, recoverybadsuffix)) continue;
        struct stat st {};
        if (lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (name.find(temporarymark) != std::string::npos) {
            int fd = open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(full.c_str());
            if (fd >= 0) close(fd);
            continue;
        }
        files.push_back({full, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
    }
    closedir(d);
    std::sort(files.begin(), files.end(),
              [](const found& a, const found& b) { return a.mtime > b.mtime; });
    std::vector<std::string> out;
    for (const found& f : files) out.push_back(f.path);
    return out;
}

const choices restorechoices{"恢复", "丢弃"};

}  // namespace

void editview::restore(const recoveryrecord& r) {
    // The file as it is on disk is the saved text, when it can be read:
    // a save writes the restored text over it, and undo gives it back.
    if (r.filename.empty() || !loadfile(r.filename)) {
        cleartext();
        memcpy(filename.get(), r.filename.c_str(), r.filename.size() + 1);
        undo.clear();
    }
    {
        step gather(*this, stepkind::other);
        removerange(0, length());
        insertat(0, r.text.data(), int32_t(r.text.size()));
        form = r.form;
    }
    selecting = false;
    layout();
    locate(std::clamp(r.cursor, 0, length()));
    anchor = cursor;
    draw();
}

void recoverykeeper::offer() {
    if (kept->folder.empty()) return;
    program* w = editor.window;
    for (const std::string& path : earlierfiles(kept->folder, this->path())) {
        int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        // Held by a running program: not ours to offer.
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            close(fd);
            continue;
        }
        std::string bytes;
        recoveryrecord r;
        readoutcome got = readregularfd(fd, size_t(maxtext) * 2 + recoveryoverhead, bytes);
        if (got == readoutcome::failed) {
            close(fd);
            continue;
        }
        if (got != readoutcome::ok || !decoderecovery(bytes, r)) {
            std::string bad = path + recoverybadsuffix;
            rename(path.c_str(), bad.c_str());
            close(fd);
            if (w)
                w->status.showstatus(gbkmessage("恢复文件已损坏，不能恢复，已改名为%s",
                                                utf8togbk(bad, badbytes::drop).c_str()));
            continue;
        }
        std::string name = r.filename.empty() ? "新文本" : r.filename;
        std::string q = "上次没有保存的内容（" + name + "，" + std::to_string(r.text.size()) +
                        "字节）可以恢复。恢复它吗？";
        reply a = reply::dismissed;
        if (w) {
            std::string gbk = utf8togbk(q, badbytes::drop);
            a = w->modal([&](host& h) { return h.ask(gbk, restorechoices); });
        }
        if (a == reply::yes) {
            editor.restore(r);
            // Kept in this program's file before the old one goes.
            seenedits = editor.edits;
            if (writenow()) {
                unlink(path.c_str());
                syncfolder(kept->folder);
            }
            close(fd);
            if (w)
                w->status.showstatus(gbkmessage("已恢复上次没有保存的内容（%s），共%d字节",
                                                utf8togbk(name, badbytes::drop).c_str(),
                                                editor.length()));
            return;
        }
        if (a == reply::no) {
            unlink(path.c_str());
            syncfolder(kept->folder);
        }
        close(fd);
    }
}
