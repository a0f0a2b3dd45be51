// H.264 through libx264.
#include <cstring>

#include "tools/export/videoenc.h"

extern "C" {
#include <x264.h>
}

namespace {

// Constant quality: 0 lossless .. 51. At 26 a decoded frame of black
// strokes on white is within 0.3 grey levels of the picture on average,
// and the default show is no larger than its GIF.
constexpr float h264quality = 26.0f;
// A key frame at least every few seconds, so that players can seek.
constexpr int32_t keyseconds = 5;
// x264's speed/size trade-off: for these films "veryfast" is a third
// quicker than "faster" at the same size; "superfast" makes them half as
// large again.
constexpr const char* h264preset = "veryfast";
// Colour description (ITU-T H.273): BT.709 primaries, transfer and matrix.
constexpr int bt709 = 1;

class h264encoder : public videoencoder {
  public:
    explicit h264encoder(const videoformat& f) : format(f) {
        x264_param_t p;
        if (x264_param_default_preset(&p, h264preset, nullptr) < 0) {
            problem = "libx264 does not know its own preset";
            return;
        }
        p.i_log_level = X264_LOG_NONE;
        p.i_threads = videothreads;
        p.i_lookahead_threads = 1;
        p.i_width = f.width;
        p.i_height = f.height;
        p.i_csp = X264_CSP_I420;
        p.i_fps_num = uint32_t(f.fps);
        p.i_fps_den = 1;
        p.i_timebase_num = 1;
        p.i_timebase_den = uint32_t(f.fps);
        p.b_vfr_input = 0;
        p.i_keyint_max = keyseconds * f.fps;
        // Frames come out in the order they went in: no B-frames.
        p.i_bframe = 0;
        p.b_repeat_headers = 0;  // the parameter sets live in the container
        p.b_annexb = 0;          // 4-byte sizes before the NAL units, as MP4 has them
        p.rc.i_rc_method = X264_RC_CRF;
        p.rc.f_rf_constant = h264quality;
        p.vui.i_colorprim = bt709;
        p.vui.i_transfer = bt709;
        p.vui.i_colmatrix = bt709;
        p.vui.b_fullrange = 0;
        if (x264_param_apply_profile(&p, "high") < 0) {
            problem = "libx264 cannot apply the High profile";
            return;
        }
        encoder = x264_encoder_open(&p);
        if (!encoder) {
            problem = "libx264 refuses " + std::to_string(f.width) + "x" +
                      std::to_string(f.height) + " at " + std::to_string(f.fps) + " fps";
            return;
        }
        x264_nal_t* nals = nullptr;
        int count = 0;
        if (x264_encoder_headers(encoder, &nals, &count) < 0) {
            problem = "libx264 gives no stream headers";
            return;
        }
        std::vector<uint8_t> sps, pps;
        for (int i = 0; i < count; i++) {
            // Without the 4-byte size.
            std::vector<uint8_t> unit(nals[i].p_payload + 4, nals[i].p_payload + nals[i].i_payload);
            if (nals[i].i_type == NAL_SPS) sps = unit;
            if (nals[i].i_type == NAL_PPS) pps = unit;
        }
        if (sps.size() < 4 || pps.empty()) {
            problem = "libx264 gives no parameter sets";
            return;
        }
        // AVCDecoderConfigurationRecord (ISO/IEC 14496-15, 5.3.3.1).
        config = {1, sps[1], sps[2], sps[3], 0xFF, 0xE1};
        config.push_back(uint8_t(sps.size() >> 8));
        config.push_back(uint8_t(sps.size()));
        config.insert(config.end(), sps.begin(), sps.end());
        config.push_back(1);
        config.push_back(uint8_t(pps.size() >> 8));
        config.push_back(uint8_t(pps.size()));
        config.insert(config.end(), pps.begin(), pps.end());
        // High profile: 4:2:0, 8 bits, no extended parameter sets.
        config.insert(config.end(), {0xFD, 0xF8, 0xF8, 0});
        yuv.resize(f.width, f.height);
    }
    ~h264encoder() override {
        if (encoder) x264_encoder_close(encoder);
    }

    bool add(const uint32_t* pixels, std::vector<encodedframe>& out) override {
        if (!encoder || !problem.empty()) return false;
        last.convert(pixels, yuv);
        x264_picture_t in;
        x264_picture_init(&in);
        in.img.i_csp = X264_CSP_I420;
        in.img.i_plane = 3;
        in.img.plane[0] = yuv.y.data();
        in.img.plane[1] = yuv.u.data();
        in.img.plane[2] = yuv.v.data();
        in.img.i_stride[0] = yuv.width;
        in.img.i_stride[1] = yuv.chromawidth();
        in.img.i_stride[2] = yuv.chromawidth();
        in.i_pts = frames++;
        return encode(&in, out);
    }

    bool flush(std::vector<encodedframe>& out) override {
        if (!encoder || !problem.empty()) return false;
        while (x264_encoder_delayed_frames(encoder) > 0)
            if (!encode(nullptr, out)) return false;
        return true;
    }

  private:
    bool encode(x264_picture_t* in, std::vector<encodedframe>& out) {
        x264_nal_t* nals = nullptr;
        int count = 0;
        x264_picture_t pic;
        int bytes = x264_encoder_encode(encoder, &nals, &count, in, &pic);
        if (bytes < 0) {
            problem = "libx264 failed to encode a frame";
            return false;
        }
        if (bytes == 0) return true;
        // The NAL units of a frame lie one after the other.
        encodedframe f;
        f.data.assign(nals[0].p_payload, nals[0].p_payload + bytes);
        f.key = pic.b_keyframe != 0;
        out.push_back(std::move(f));
        return true;
    }

    videoformat format;
    x264_t* encoder = nullptr;
    lastpicture last;
    yuvpicture yuv;
    int64_t frames = 0;
};

}  // namespace

std::unique_ptr<videoencoder> makeh264encoder(const videoformat& f, std::string& error) {
    if (f.width % 2 || f.height % 2) {
        error = "H.264 in 4:2:0 needs an even width and height";
        return nullptr;
    }
    auto e = std::make_unique<h264encoder>(f);
    if (!e->error().empty()) {
        error = e->error();
        return nullptr;
    }
    return e;
}
