/*
 * Settles which kind of animation file an output asks for, hands the work to the maker of that
 * kind, and gives a single file its way to disk or to standard output. makeanimwriter clears
 * leftovers of earlier runs, calls the maker, and turns an error text in the new writer into a
 * null result. In fileinplace, open comes first, then writes to file, then place or drop; the
 * fields file and temp say what is still to be closed or removed. Until place renames temp, an
 * existing output keeps its content. Standard output goes through the same calls without a temp,
 * so bytes sent there cannot be taken back.
 */
#include "tools/export/animwriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/framesequence.h"
#include "tools/export/gifanim.h"
#include "tools/export/pngframes.h"
#include "tools/export/videoanim.h"
#include "tools/export/webpanim.h"

namespace {

// The kinds by name, which is also their extension.
struct namedkind {
    animkind kind;
    const char* name;
};
// animkind::none has no entry, so an unknown name ends as none and none ends as an empty name.
const namedkind kindnames[] = {{animkind::gif, "gif"},
                               {animkind::webp, "webp"},
                               {animkind::png, "png"},
                               {animkind::mp4, "mp4"},
                               {animkind::webm, "webm"}};

bool isstandardoutput(const std::string& path) {
    return path == standardoutput;
}

}  // namespace

// The match is exact. kindofoutput lowers the extension first, but --format passes its word as
// typed, so "GIF" there is no kind.
animkind kindnamed(const std::string& name) {
    for (const namedkind& k : kindnames)
        if (name == k.name) return k.kind;
    return animkind::none;
}

const char* kindname(animkind k) {
    for (const namedkind& n : kindnames)
        if (n.kind == k) return n.name;
    return "";
}

animkind kindofoutput(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "out.d/clip" has its dot at 3 and its slash
    // at 5, so it has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return animkind::none;
    std::string ext = path.substr(dot + 1);
    // tolower is undefined for negative values, hence the unsigned char.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(tolower(c)); });
    return kindnamed(ext);
}

std::string tempbeside(const std::string& path, int& fd) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // "out/clip.gif" gives "out/.clip.gif.part-XXXXXX". Staying in the same folder keeps the later
    // rename within one file system. removepartials takes this pattern apart again, so the two
    // must change together.
    std::string name = dir + "." + base + ".part-XXXXXX";
    // mkostemp writes the chosen letters over the six X, so it needs a writable, null-terminated
    // copy.
    std::vector<char> buf(name.begin(), name.end());
    buf.push_back(0);
    fd = mkostemp(buf.data(), O_CLOEXEC);
    if (fd < 0) return "";
    // Locked while this export has it open: removepartials passes over it.
    flock(fd, LOCK_EX);
    // The finished file gets the usual permissions, not mkstemp's private ones.
    static const mode_t mask = [] {
        // The mask can only be read by setting another, so it is put back at once, and the static
        // does this a single time. A mask of 022 gives the file 0644.
        mode_t m = umask(022);
        umask(m);
        return m;
    }();
    fchmod(fd, 0666 & ~mask);
    return std::string(buf.data());
}

void removepartials(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    bool sequence = kindofoutput(path) == animkind::png;
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    // The names are collected first, so that the folder is not changed while readdir walks it.
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) names.push_back(e->d_name);
    closedir(d);
    // ".BASE.part-XXXXXX", and for a sequence ".NAME-NNNN.png.part-XXXXXX".
    constexpr size_t suffix = 12;  // ".part-XXXXXX"
    for (const std::string& n : names) {
        // The shortest match has 14 characters: the dot, one of the base and the 12 of the suffix.
        // ".a.gif.part-Xy12Zq" has 18, so the part between is 18 - 12 - 1 = 5 long: "a.gif".
        if (n.size() <= suffix + 1 || n[0] != '.' || n.compare(n.size() - suffix, 6, ".part-"))
            continue;
        std::string of = n.substr(1, n.size() - suffix - 1);
        if (of != base && !(sequence && isframename(base, of))) continue;
        std::string full = dir + "/" + n;
        // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a named pipe from stalling the
        // open.
        int fd = open(full.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st {};
        // A running export holds the lock from tempbeside, so LOCK_NB fails at once and its file
        // stays. Once that process has ended the lock is gone and the file can be removed.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid() &&
            flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(full.c_str());
        close(fd);
    }
}

bool kindhasalpha(animkind k) {
    return k != animkind::mp4 && k != animkind::none;
}

bool fileinplace::open(const std::string& p, std::string& problem) {
    path = p;
    if (isstandardoutput(path)) {
        // A duplicate numbered 3 or higher, so that the fclose in place or drop leaves descriptor
        // 1 itself open.
        int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if (fd < 0) {
            problem = "cannot write standard output: " + std::string(strerror(errno));
            return false;
        }
        file = fdopen(fd, "wb");
        if (!file) {
            close(fd);
            problem = "cannot write standard output: " + std::string(strerror(errno));
            return false;
        }
        return stillread(problem);
    }
    int fd = -1;
    temp = tempbeside(path, fd);
    if (temp.empty()) {
        problem = "cannot write beside " + path + ": " + strerror(errno);
        return false;
    }
    file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        problem = "cannot write " + temp + ": " + strerror(errno);
        return false;
    }
    return true;
}

bool fileinplace::place(bool wrote, std::string& problem) {
    // Saved before fclose can change errno, so place must be called straight after the write that
    // failed.
    int err = wrote ? 0 : errno;
    // fclose stands first so that it runs even after a failed write. It also flushes the buffer,
    // so a full disk may show only here.
    bool ok = fclose(file) == 0 && wrote;
    file = nullptr;
    if (!ok) {
        problem = writeproblem(err ? err : errno);
        drop();
        return false;
    }
    if (isstandardoutput(path)) return true;
    if (rename(temp.c_str(), path.c_str()) != 0) {
        problem = "cannot put " + path + " in place: " + strerror(errno);
        drop();
        return false;
    }
    // With temp empty, a later drop has nothing to remove.
    temp.clear();
    return true;
}

void fileinplace::drop() {
    if (file) fclose(file);
    file = nullptr;
    if (!temp.empty()) unlink(temp.c_str());
    temp.clear();
}

bool fileinplace::stillread(std::string& problem) const {
    if (!file || !isstandardoutput(path)) return true;
    // A pipe whose reading end is closed polls as an error.
    pollfd p{fileno(file), POLLOUT, 0};
    // With a timeout of 0 this is a look, not a wait; a pipe that is merely full yields 0 and
    // counts as still read.
    if (poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP))) {
        problem = writeproblem(EPIPE);
        return false;
    }
    return true;
}

std::string fileinplace::writeproblem(int err) const {
    if (!isstandardoutput(path)) return "cannot write " + path + ": " + strerror(err);
    if (err == EPIPE) return "standard output was closed before the whole file was written";
    return std::string("cannot write standard output: ") + strerror(err);
}

std::unique_ptr<animwriter> makeanimwriter(const std::string& path, int32_t width, int32_t height,
                                           bool loop, std::string& error) {
    animformat f;
    f.width = width;
    f.height = height;
    f.loop = loop;
    return makeanimwriter(path, f, error);
}

std::unique_ptr<animwriter> makeanimwriter(const std::string& path, const animformat& f,
                                           std::string& error) {
    // A kind set in the format wins over the extension. The path "-" has none, so there the kind
    // has to come from f.
    animkind kind = f.kind != animkind::none ? f.kind : kindofoutput(path);
    if (isstandardoutput(path)) {
        if (kind == animkind::png) {
            error = "a PNG sequence is many files; it cannot go to standard output";
            return nullptr;
        }
    } else {
        removepartials(path);
    }
    std::unique_ptr<animwriter> w;
    videoformat video{f.width, f.height, f.fps, f.alpha};
    switch (kind) {
        case animkind::gif:
            w = makegifanim(path, f.width, f.height, f.loop, f.alpha);
            break;
        case animkind::webp:
            w = makewebpanim(path, f.width, f.height, f.loop, f.alpha);
            break;
        case animkind::png:
            w = makepngframes(path, f.width, f.height, f.alpha);
            break;
        case animkind::mp4:
            w = makevideoanim(path, videokind::mp4, video);
            break;
        case animkind::webm:
            w = makevideoanim(path, videokind::webm, video);
            break;
        case animkind::none:
            error = isstandardoutput(path) ? std::string("standard output needs the kind of file")
                                           : "cannot tell the kind of file from the name " + path +
                                                 " (use .gif, .webp, .png, .mp4 or .webm)";
            return nullptr;
    }
    // A maker reports a failed start through the writer's error text; the writer is destroyed on
    // this return.
    if (!w->error().empty()) {
        error = w->error();
        return nullptr;
    }
    return w;
}
