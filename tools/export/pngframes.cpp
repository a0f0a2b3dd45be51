/*
 * Writes each frame to its own PNG as it arrives and keeps only the file names. The constructor
 * tests that the folder takes a file; add() then fills a temporary file and renames it into place.
 * The first failure fills problem, after which add() and finish() return false. Unless finish()
 * succeeded, the destructor removes what the export created.
 */
#include "tools/export/pngframes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/framesequence.h"
#include "app/png.h"
#include "tools/export/pngalpha.h"

namespace {

class pngframes : public animwriter {
  public:
    pngframes(const std::string& p, int32_t w, int32_t h, bool a)
        : path(p), width(w), height(h), alpha(a) {
        // A folder that takes no file shows at once.
        int fd = -1;
        std::string probe = tempbeside(path, fd);
        if (probe.empty()) {
            problem = "cannot write beside " + path + ": " + strerror(errno);
            return;
        }
        close(fd);
        unlink(probe.c_str());
    }
    ~pngframes() override {
        if (!done) discard();
    }

    bool add(const uint32_t* pixels, int32_t) override {
        if (!problem.empty()) return false;
        // Frame numbers start at 0 and have no gaps: a failed add() stores no name, and problem
        // blocks the calls after it.
        std::string name = framename(path, int32_t(files.size()));
        int fd = -1;
        std::string temp = tempbeside(name, fd);
        if (temp.empty()) {
            problem = "cannot write " + name + ": " + strerror(errno);
            return false;
        }
        // The partial picture stays locked (tempbeside) until it has its name.
        struct stat st {};
        // Asked before the rename, after which the name exists in either case. lstat() also counts
        // a dangling symbolic link as existing, so discard() leaves that name alone.
        bool existed = lstat(name.c_str(), &st) == 0;
        bool ok = (alpha ? writepngalpha(temp, pixels, width, height)
                         : writepng(temp, pixels, width, height)) &&
                  rename(temp.c_str(), name.c_str()) == 0;
        close(fd);
        if (!ok) {
            problem = "cannot write " + name;
            unlink(temp.c_str());
            return false;
        }
        files.push_back(name);
        if (!existed) created.push_back(name);
        return true;
    }

    bool finish() override {
        done = problem.empty();
        return done;
    }

    // Only the pictures this export made go: one it replaced (asked for)
    // keeps its new content.
    void discard() override {
        for (const std::string& f : created) unlink(f.c_str());
        files.clear();
        created.clear();
        // The destructor then calls discard() again, over an empty list.
        done = false;
    }

    std::vector<std::string> written() const override {
        return done ? files : std::vector<std::string>{};
    }

  private:
    std::string path;
    int32_t width, height;
    bool alpha;
    std::vector<std::string> files;
    std::vector<std::string> created;  // the files that did not exist before
    bool done = false;
};

}  // namespace

std::unique_ptr<animwriter> makepngframes(const std::string& path, int32_t width, int32_t height,
                                          bool alpha) {
    return std::make_unique<pngframes>(path, width, height, alpha);
}
