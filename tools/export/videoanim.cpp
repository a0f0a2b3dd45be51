#include "tools/export/videoanim.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/export/mp4mux.h"
#include "tools/export/webmmux.h"

namespace {

class videoanim : public animwriter {
  public:
    videoanim(const std::string& p, videokind k, const videoformat& f)
        : path(p), kind(k), format(f) {
        // The temporary file now, so that an unwritable folder shows at once.
        int fd = -1;
        temp = tempbeside(path, fd);
        if (temp.empty()) {
            problem = "cannot write beside " + path + ": " + strerror(errno);
            return;
        }
        file = fdopen(fd, "wb");
        if (!file) {
            close(fd);
            problem = "cannot write " + temp + ": " + strerror(errno);
            return;
        }
        std::string why;
        encoder = kind == videokind::mp4 ? makeh264encoder(f, why) : makevp9encoder(f, why);
        if (!encoder) problem = why;
    }
    ~videoanim() override { discard(); }

    bool add(const uint32_t* pixels, int32_t) override {
        if (!encoder || !problem.empty()) return false;
        if (!encoder->add(pixels, frames)) {
            problem = encoder->error();
            return false;
        }
        return true;
    }

    bool finish() override {
        if (!encoder || !problem.empty()) return false;
        if (!encoder->flush(frames)) {
            problem = encoder->error();
            return false;
        }
        bool ok = kind == videokind::mp4 ? writemp4(file, format, encoder->setup(), frames)
                                         : writewebm(file, format, frames);
        int err = errno;
        ok = fclose(file) == 0 && ok;
        file = nullptr;
        if (!ok) {
            problem = "cannot write " + path + ": " + strerror(err ? err : errno);
            discard();
            return false;
        }
        if (rename(temp.c_str(), path.c_str()) != 0) {
            problem = "cannot put " + path + " in place: " + strerror(errno);
            discard();
            return false;
        }
        temp.clear();
        done = true;
        return true;
    }

    void discard() override {
        if (file) fclose(file);
        file = nullptr;
        if (!temp.empty()) unlink(temp.c_str());
        temp.clear();
        frames.clear();
    }

    std::vector<std::string> written() const override {
        return done ? std::vector<std::string>{path} : std::vector<std::string>{};
    }

  private:
    std::string path, temp;
    videokind kind;
    videoformat format;
    FILE* file = nullptr;
    std::unique_ptr<videoencoder> encoder;
    std::vector<encodedframe> frames;
    bool done = false;
};

}  // namespace

std::unique_ptr<animwriter> makevideoanim(const std::string& path, videokind kind,
                                          const videoformat& f) {
    return std::make_unique<videoanim>(path, kind, f);
}
