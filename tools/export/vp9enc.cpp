// VP9 through libvpx; with alpha, a second encoder for the alpha channel.
#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include "tools/export/videoenc.h"

namespace {

// Constant quality: 0 best .. 63. At 44 a decoded frame of black strokes
// on white is within 0.3 grey levels of the picture on average.
constexpr unsigned vp9quality = 44;
// The alpha stream finer, so that the background stays clear around the
// strokes.
constexpr unsigned vp9alphaquality = 16;
constexpr unsigned vp9worst = 63;
constexpr int32_t keyseconds = 5;
// libvpx's real-time speed, 5 .. 9 (fastest): the "good quality" modes
// take four times as long for a film of line drawings and gain little.
constexpr int vp9speed = 8;

// One VP9 stream: every picture gives exactly one frame, at once.
class vp9stream {
  public:
    ~vp9stream() {
        if (open) vpx_codec_destroy(&codec);
    }
    bool start(const videoformat& f, unsigned threads, unsigned quality, std::string& problem) {
        vpx_codec_iface_t* iface = vpx_codec_vp9_cx();
        vpx_codec_enc_cfg_t cfg;
        if (vpx_codec_enc_config_default(iface, &cfg, 0) != VPX_CODEC_OK) {
            problem = "libvpx has no VP9 encoder";
            return false;
        }
        cfg.g_w = unsigned(f.width);
        cfg.g_h = unsigned(f.height);
        cfg.g_timebase = {1, f.fps};
        cfg.g_threads = threads;
        cfg.g_lag_in_frames = 0;  // no frames held back: one out for one in
        cfg.g_pass = VPX_RC_ONE_PASS;
        cfg.rc_end_usage = VPX_Q;
        cfg.rc_dropframe_thresh = 0;
        cfg.rc_min_quantizer = 0;
        cfg.rc_max_quantizer = vp9worst;
        cfg.kf_mode = VPX_KF_AUTO;
        cfg.kf_max_dist = unsigned(keyseconds * f.fps);
        if (vpx_codec_enc_init(&codec, iface, &cfg, 0) != VPX_CODEC_OK) {
            problem = std::string("libvpx refuses the VP9 stream: ") + vpx_codec_error(&codec);
            return false;
        }
        open = true;
        vpx_codec_control(&codec, VP8E_SET_CPUUSED, vp9speed);
        vpx_codec_control(&codec, VP8E_SET_CQ_LEVEL, quality);
        vpx_codec_control(&codec, VP9E_SET_ROW_MT, 1);
        vpx_codec_control(&codec, VP9E_SET_TILE_COLUMNS, threads > 1 ? 1 : 0);
        vpx_codec_control(&codec, VP9E_SET_COLOR_SPACE, VPX_CS_BT_709);
        vpx_codec_control(&codec, VP9E_SET_COLOR_RANGE, VPX_CR_STUDIO_RANGE);
        return true;
    }
    // The frame of picture yuv at frame number pts, into data.
    bool encode(yuvpicture& yuv, int64_t pts, bool forcekey, std::vector<uint8_t>& data, bool& key,
                std::string& problem) {
        vpx_image_t img;
        vpx_img_wrap(&img, VPX_IMG_FMT_I420, unsigned(yuv.width), unsigned(yuv.height), 1,
                     yuv.y.data());
        img.planes[VPX_PLANE_Y] = yuv.y.data();
        img.planes[VPX_PLANE_U] = yuv.u.data();
        img.planes[VPX_PLANE_V] = yuv.v.data();
        img.stride[VPX_PLANE_Y] = yuv.width;
        img.stride[VPX_PLANE_U] = yuv.chromawidth();
        img.stride[VPX_PLANE_V] = yuv.chromawidth();
        img.cs = VPX_CS_BT_709;
        img.range = VPX_CR_STUDIO_RANGE;
        if (vpx_codec_encode(&codec, &img, pts, 1, forcekey ? VPX_EFLAG_FORCE_KF : 0,
                             VPX_DL_REALTIME) != VPX_CODEC_OK) {
            problem = std::string("libvpx failed to encode a frame: ") + vpx_codec_error(&codec);
            return false;
        }
        data.clear();
        key = false;
        vpx_codec_iter_t iter = nullptr;
        while (const vpx_codec_cx_pkt_t* pkt = vpx_codec_get_cx_data(&codec, &iter)) {
            if (pkt->kind != VPX_CODEC_CX_FRAME_PKT) continue;
            auto* bytes = static_cast<const uint8_t*>(pkt->data.frame.buf);
            data.insert(data.end(), bytes, bytes + pkt->data.frame.sz);
            key = key || (pkt->data.frame.flags & VPX_FRAME_IS_KEY);
        }
        if (data.empty()) {
            problem = "libvpx gave no frame for a picture";
            return false;
        }
        return true;
    }

  private:
    vpx_codec_ctx_t codec{};
    bool open = false;
};

class vp9encoder : public videoencoder {
  public:
    explicit vp9encoder(const videoformat& f) : format(f) {
        // With alpha the two streams share the two threads.
        unsigned threads = f.alpha ? 1 : unsigned(videothreads);
        if (!colour.start(f, threads, vp9quality, problem)) return;
        if (f.alpha && !alpha.start(f, threads, vp9alphaquality, problem)) return;
        yuv.resize(f.width, f.height);
        if (f.alpha) alphayuv.resize(f.width, f.height);
    }

    bool add(const uint32_t* pixels, std::vector<encodedframe>& out) override {
        if (!problem.empty()) return false;
        encodedframe f;
        last.convert(pixels, yuv);
        if (!colour.encode(yuv, frames, false, f.data, f.key, problem)) return false;
        if (format.alpha) {
            // The alpha stream starts over wherever the picture does, so
            // that a player can start at any key frame.
            bool key = false;
            alphatoyuv(pixels, alphayuv);
            if (!alpha.encode(alphayuv, frames, f.key, f.alpha, key, problem)) return false;
        }
        frames++;
        out.push_back(std::move(f));
        return true;
    }

    bool flush(std::vector<encodedframe>&) override { return problem.empty(); }

  private:
    videoformat format;
    vp9stream colour, alpha;
    lastpicture last;
    yuvpicture yuv, alphayuv;
    int64_t frames = 0;
};

}  // namespace

std::unique_ptr<videoencoder> makevp9encoder(const videoformat& f, std::string& error) {
    auto e = std::make_unique<vp9encoder>(f);
    if (!e->error().empty()) {
        error = e->error();
        return nullptr;
    }
    return e;
}
