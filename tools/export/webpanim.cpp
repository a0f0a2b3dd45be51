/*
 * Encodes a lossless animated WebP through libwebp's animation encoder, which takes the frames one
 * by one until finish() assembles the file in memory and writes it out. add() copies each picture
 * into a single reused WebPPicture and hands it over with its start time, the sum of the durations
 * before it. After a failure in the constructor or in add(), later calls to add() and finish()
 * return false.
 */
#include "tools/export/webpanim.h"

#include <unistd.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Encoder effort: 0 (fastest) .. 6; lossless line art gains little above 1.
constexpr int webpmethod = 1;
constexpr float webpeffort = 25.0f;  // lossless "quality": effort, not loss

class webpanim : public animwriter {
  public:
    webpanim(const std::string& p, int32_t w, int32_t h, bool loop, bool a)
        : width(w), height(h), opaque(a ? 0 : 0xFF000000u) {
        // Done before anything can fail, since the destructor frees picture in any case.
        WebPPictureInit(&picture);
        // The temporary file now, so that an unwritable folder shows at once.
        if (!out.open(p, problem)) return;
        WebPAnimEncoderOptions options;
        if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config) ||
            !WebPPictureInit(&picture)) {
            problem = "the WebP library does not match its headers";
            return;
        }
        // A loop count of 0 repeats forever in libwebp.
        options.anim_params.loop_count = loop ? 0 : 1;
        options.anim_params.bgcolor = 0xFFFFFF | opaque;
        options.allow_mixed = 0;
        options.minimize_size = 0;
        config.lossless = 1;
        config.method = webpmethod;
        config.quality = webpeffort;
        encoder = WebPAnimEncoderNew(width, height, &options);
        // use_argb, width and height have to be set before WebPPictureAlloc(), which chooses and
        // sizes the buffer by them.
        picture.use_argb = 1;
        picture.width = width;
        picture.height = height;
        if (!encoder || !WebPPictureAlloc(&picture)) problem = "out of memory";
    }
    ~webpanim() override {
        discard();
        WebPPictureFree(&picture);
        if (encoder) WebPAnimEncoderDelete(encoder);
    }

    bool add(const uint32_t* pixels, int32_t ms) override {
        if (!encoder || !problem.empty() || !out.stillread(problem)) return false;
        for (int32_t y = 0; y < height; y++) {
            const uint32_t* in = pixels + size_t(y) * size_t(width);
            // The library may pad its rows, so they advance by argb_stride, not width. This out
            // hides the member of that name.
            uint32_t* out = picture.argb + size_t(y) * size_t(picture.argb_stride);
            for (int32_t x = 0; x < width; x++) out[x] = in[x] | opaque;
        }
        if (!WebPAnimEncoderAdd(encoder, &picture, int(timestamp), &config)) {
            problem =
                std::string("cannot encode a WebP frame: ") + WebPAnimEncoderGetError(encoder);
            return false;
        }
        timestamp += ms;
        return true;
    }

    bool finish() override {
        if (!encoder || !problem.empty()) return false;
        WebPData data;
        WebPDataInit(&data);
        // The null picture gives the time at which the last frame ends: for frames of 40, 40 and
        // 100 ms the starts are 0, 40 and 80, and the end is 180.
        if (!WebPAnimEncoderAdd(encoder, nullptr, int(timestamp), nullptr) ||
            !WebPAnimEncoderAssemble(encoder, &data)) {
            problem =
                std::string("cannot assemble the WebP file: ") + WebPAnimEncoderGetError(encoder);
            return false;
        }
        bool ok = fwrite(data.bytes, 1, data.size, out.file) == data.size;
        // The assembled data belongs to the caller, so it is released whether the write worked or
        // not.
        WebPDataClear(&data);
        done = out.place(ok, problem);
        return done;
    }

    void discard() override { out.drop(); }

    std::vector<std::string> written() const override {
        return done ? std::vector<std::string>{out.path} : std::vector<std::string>{};
    }

  private:
    fileinplace out;
    int32_t width, height;
    uint32_t opaque;  // alpha every pixel gets
    WebPAnimEncoder* encoder = nullptr;
    WebPConfig config{};
    WebPPicture picture{};
    int64_t timestamp = 0;
    bool done = false;
};

}  // namespace

std::unique_ptr<animwriter> makewebpanim(const std::string& path, int32_t width, int32_t height,
                                         bool loop, bool alpha) {
    return std::make_unique<webpanim>(path, width, height, loop, alpha);
}
