/*
 * Encodes pictures as they arrive and keeps the compressed frames in memory, since the muxers take
 * the whole list at once. The constructor opens the output and then makes the encoder for the
 * kind; add() feeds it, and finish() flushes it, writes the container and puts the file in place.
 * Encoder errors are copied to problem, and once that is set add() and finish() return false.
 */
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
    videoanim(const std::string& p, videokind k, const videoformat& f) : kind(k), format(f) {
        // The temporary file now, so that an unwritable folder shows at once.
        if (!out.open(p, problem)) return;
        std::string why;
        encoder = kind == videokind::mp4 ? makeh264encoder(f, why) : makevp9encoder(f, why);
        if (!encoder) problem = why;
    }
    ~videoanim() override { discard(); }

    bool add(const uint32_t* pixels, int32_t) override {
        if (!encoder || !problem.empty() || !out.stillread(problem)) return false;
        if (!encoder->add(pixels, frames)) {
            problem = encoder->error();
            return false;
        }
        return true;
    }

    bool finish() override {
        if (!encoder || !problem.empty()) return false;
        // Comes before the muxing because it may append frames, and setup() is read only after it.
        if (!encoder->flush(frames)) {
            problem = encoder->error();
            return false;
        }
        bool ok = kind == videokind::mp4 ? writemp4(out.file, format, encoder->setup(), frames)
                                         : writewebm(out.file, format, frames);
        frames.clear();
        // Called after a failed write as well, with ok false, so done takes its value from place()
        // alone.
        done = out.place(ok, problem);
        return done;
    }

    void discard() override {
        out.drop();
        frames.clear();
    }

    std::vector<std::string> written() const override {
        return done ? std::vector<std::string>{out.path} : std::vector<std::string>{};
    }

  private:
    fileinplace out;
    videokind kind;
    videoformat format;
    std::unique_ptr<videoencoder> encoder;
    std::vector<encodedframe> frames;
    bool done = false;
};

}  // namespace

std::unique_ptr<animwriter> makevideoanim(const std::string& path, videokind kind,
                                          const videoformat& f) {
    return std::make_unique<videoanim>(path, kind, f);
}
