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
#include "editor/textaccess.h"
#include "font/gbk.h"
#include "views/host.h"
#include "views/privatefile.h"
#include "views/statusline.h"

namespace {

constexpr char cr = '\r';
constexpr char lf = '\n';

bool high(char b) {
    return uint8_t(b) & 0x80;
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

// The editor's bytes t on the clipboard (or the PRIMARY selection): line
// breaks LF, as the desktop's programs take them, in UTF-8.
bool clipput(program* window, const std::string& t, bool primary = false) {
    if (!window) return false;
    std::string s = lfbreaks(t.data(), t.size());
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

// --- editor commands ------------------------------------------------------------

bool editview::changed() const {
    // Not one edit since the text was read or saved, or the same bytes.
    if (text.generation() == savedgeneration) {
        savedprint();  // while the text is the saved one
        return false;
    }
    return text.fingerprint() != savedprint();
}

void editview::marksaved() {
    savedgeneration = text.generation();
    saved = {text.size(), 0, 0};
    savedlater = true;
}

const textfingerprint& editview::savedprint() const {
    if (savedlater && text.generation() == savedgeneration) {
        saved = text.fingerprint();
        savedlater = false;
    }
    return saved;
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

// Writes the editor's text t to path, in the file's own form, and tells the
// user when that failed.
bool writeout(const editview& e, const std::string& path, const std::string& t) {
    std::string bytes = encodefile(t.data(), t.size(), e.form);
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
    if (length() == 0) {
        showstatus(gbkmessage("内容为零不保存"));
        return;
    }
    // A text named on the command line saves under its name.
    if (saved.size != 0 || filename[0] != 0)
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
    std::string t = text.str();
    if (!writeout(*this, path, t)) return false;
    widenform(form, t.data(), t.size());
    ondisk = stampof(path);
    if (window) window->desk.recentfile(path);
    marksaved();
    lossy = false;
    showstatus(
        gbkmessage("文件%s已保存，共%d字节", utf8togbk(path, badbytes::drop).c_str(), length()) +
        formtail(form));
    return true;
}

bool editview::saveto(const std::string& path) {
    if (path.size() >= size_t(maxfilename)) {
        showstatus(gbkmessage("路径太长，不能保存"));
        return false;
    }
    if (!mayoverwritelossy(*this, path)) return false;
    std::string t = text.str();
    if (!writeout(*this, path, t)) return false;
    widenform(form, t.data(), t.size());
    ondisk = stampof(path);
    if (window) window->desk.recentfile(path);
    marksaved();
    memcpy(filename.get(), path.c_str(), path.size() + 1);
    lossy = false;
    showstatus(
        gbkmessage("文件存为%s,共%d字节", utf8togbk(path, badbytes::drop).c_str(), length()) +
        formtail(form));
    return true;
}

bool editview::saveas() {
    if (length() == 0) {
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
    // Read the whole file, but never more than can fit; memory that runs
    // out on the way leaves the text as it was.
    std::string raw;
    bool bad = false, big = false, memory = false;
    try {
        // Read straight into the string, grown as the file turns out longer.
        size_t got = 0;
        raw.resize(size_t(std::clamp<int64_t>(int64_t(st.st_size), 0, maxrawfile)) + 1);
        for (;;) {
            if (got == raw.size()) raw.resize(std::min<size_t>(raw.size() * 2, maxrawfile + 1));
            ssize_t k = read(fd, raw.data() + got, raw.size() - got);
            if (k < 0) {
                if (errno == EINTR) continue;
                bad = true;
                break;
            }
            if (k == 0) break;
            got += size_t(k);
            if (int64_t(got) > maxrawfile) {
                big = true;
                break;
            }
        }
        raw.resize(got);
    } catch (const std::bad_alloc&) {
        memory = true;
    }
    close(fd);
    if (bad) {
        showstatus(gbkmessage("不能读入文件%s", shown.c_str()));
        return false;
    }
    decodedtext d;
    if (!big && !memory) try {
            d = decodefile(raw.data(), raw.size());
        } catch (const std::bad_alloc&) {
            memory = true;
        }
    raw = std::string();
    if (big || d.text.size() > size_t(text.capacity())) {
        showstatus(gbkmessage("文件%s太大，不能读入", shown.c_str()));
        return false;
    }
    auto outofmemory = [&] {
        showstatus(gbkmessage("内存不够，不能读入文件%s", shown.c_str()));
        return false;
    };
    if (memory) return outofmemory();
    if (d.replaced > 0 &&
        !ask(window, "文件中有" + std::to_string(d.replaced) + "个字符GBK不能表示，换成□读入吗？",
             lossyopenchoices)) {
        showstatus(gbkmessage("没有读入文件%s", shown.c_str()));
        return false;
    }
    if (!settext(d.text)) return outofmemory();
    d.text = std::string();
    form = d.form;
    lossy = d.replaced > 0;
    marksaved();
    draw();
    memcpy(filename.get(), path.c_str(), path.size() + 1);
    ondisk = stampfrom(path, st);  // as read
    if (window) window->desk.recentfile(path);
    showstatus(gbkmessage("读入文件%s", shown.c_str()) + formtail(form));
    if (window) window->status.addnote(editortext(*this).glyphlessnote());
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
    if (window) window->status.addnote(editortext(*this).glyphlessnote());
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
    removerange(0, length());
    filename[0] = 0;
    // The form of the document stays.
    lossy = false;
    cursor = anchor = 0;
    marksaved();
    undo.current.fileafter = currentfile();
    layout();
    movecursorto(0, 0);
}

void editview::clearbutton() {
    if (length() == 0) return;
    if (changed() && !ask(window, "放弃当前的内容吗？", clearchoices)) return;
    cleartext();
    draw();
}

bool editview::mayclose() {
    if (!changed()) return true;
    reply r = question(window, "保存当前的内容吗？", savechoices);
    if (r == reply::dismissed) return false;
    if (r == reply::no) return true;
    return saved.size == 0 ? saveas() : save();
}

void editview::copy() {
    if (cursor == anchor) return;
    int32_t start = 0, end = 0;
    selectedrange(start, end);
    if (!clipput(window, text.slice(start, end))) showstatus(gbkmessage("不能放入剪贴板"));
}

void editview::cut() {
    if (cursor == anchor) return;
    step gather(*this, stepkind::other);
    if (cursor > anchor) std::swap(cursor, anchor);
    int32_t start = 0, end = 0;
    selectedrange(start, end);
    // The text goes only once the clipboard holds it.
    if (!clipput(window, text.slice(start, end))) {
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
    clipput(window, text.slice(start, end), true);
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
    cursor = std::clamp(cursor, 0, length());
    anchor = std::clamp(anchor, 0, length());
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
        // Cut at a character boundary to what the buffer holds.
        int64_t room = int64_t(text.capacity()) - length();
        if (m > room) {
            int32_t fit = 0;
            for (int32_t j = 0; j < m;) {
                j += s[j] == cr ? 2 : gbkcharbytes(s.data() + j, size_t(m - j));
                if (j > room) break;
                fit = std::min(j, m);
            }
            m = fit;
        }
        if (!insertat(target, s.data(), m)) m = 0;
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
