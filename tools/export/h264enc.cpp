// H.264 through OpenH264 (BSD-2-Clause).
#include <cstring>

#include "tools/export/videoenc.h"

extern "C" {
#include <wels/codec_api.h>
}

namespace {

// A fixed quantiser, 0 .. 51, rather than rate control: every frame as
// sharp as the others, the flight no blurrier than the still phases. At 38
// the default show is no larger than its GIF (a bitrate for the same size
// leaves the busiest frames 4 dB worse), and a decoded frame is within
// about a grey level of the picture on average.
constexpr int h264qp = 38;
// A key frame at least every few seconds, so that players can seek.
constexpr int32_t keyseconds = 5;
// Colour description (ITU-T H.273): BT.709 primaries, transfer and matrix.
constexpr unsigned char bt709 = 1;
// NAL unit types (ITU-T H.264, table 7-1) of the parameter sets.
constexpr uint8_t nalsps = 7, nalpps = 8;

// The NAL units of a layer, each after its start code (00 00 01 or 00 00 00 01).
template <typename F>
void eachunit(const SLayerBSInfo& layer, F f) {
    const uint8_t* p = layer.pBsBuf;
    for (int i = 0; i < layer.iNalCount; i++) {
        int n = layer.pNalLengthInByte[i];
        int skip = 0;
        while (skip < n && p[skip] == 0) skip++;
        if (skip < n && p[skip] == 1) skip++;
        if (skip < n) f(p + skip, size_t(n - skip));
        p += n;
    }
}

class h264encoder : public videoencoder {
  public:
    explicit h264encoder(const videoformat& f) {
        if (WelsCreateSVCEncoder(&encoder) != 0 || !encoder) {
            problem = "OpenH264 cannot make an encoder";
            encoder = nullptr;
            return;
        }
        SEncParamExt p;
        encoder->GetDefaultParams(&p);
        // The screen-content mode makes these films a few per cent smaller at
        // twice the time.
        p.iUsageType = CAMERA_VIDEO_REAL_TIME;
        p.iPicWidth = f.width;
        p.iPicHeight = f.height;
        p.fMaxFrameRate = float(f.fps);
        p.iRCMode = RC_OFF_MODE;
        p.bEnableFrameSkip = false;  // one frame out for every picture in
        p.iTemporalLayerNum = 1;
        p.iSpatialLayerNum = 1;
        p.uiIntraPeriod = uint32_t(keyseconds * f.fps);
        p.eSpsPpsIdStrategy = CONSTANT_ID;
        p.iEntropyCodingModeFlag = 1;  // CABAC: Main profile
        p.iMultipleThreadIdc = videothreads;
        p.bEnableDenoise = false;
        p.bEnableBackgroundDetection = false;
        p.bEnableAdaptiveQuant = false;
        p.bEnableSceneChangeDetect = false;
        // The most thorough search is also the quickest here: it finds the
        // unchanged blocks of the still phases soonest.
        p.iComplexityMode = HIGH_COMPLEXITY;
        p.iMinQp = p.iMaxQp = h264qp;
        SSpatialLayerConfig& l = p.sSpatialLayers[0];
        l.iVideoWidth = f.width;
        l.iVideoHeight = f.height;
        l.fFrameRate = float(f.fps);
        l.uiProfileIdc = PRO_MAIN;
        l.iDLayerQp = h264qp;
        l.sSliceArgument.uiSliceMode = SM_FIXEDSLCNUM_SLICE;
        // One slice for each thread (a single slice is 2% smaller, and slower).
        l.sSliceArgument.uiSliceNum = uint32_t(videothreads);
        l.bVideoSignalTypePresent = true;
        l.uiVideoFormat = 5;  // unspecified
        l.bFullRange = false;
        l.bColorDescriptionPresent = true;
        l.uiColorPrimaries = bt709;
        l.uiTransferCharacteristics = bt709;
        l.uiColorMatrix = bt709;
        int level = WELS_LOG_QUIET;
        encoder->SetOption(ENCODER_OPTION_TRACE_LEVEL, &level);
        if (encoder->InitializeExt(&p) != 0) {
            problem = "OpenH264 refuses " + std::to_string(f.width) + "x" +
                      std::to_string(f.height) + " at " + std::to_string(f.fps) + " fps";
            return;
        }
        int format = videoFormatI420;
        encoder->SetOption(ENCODER_OPTION_DATAFORMAT, &format);
        SFrameBSInfo info;
        memset(&info, 0, sizeof info);
        if (encoder->EncodeParameterSets(&info) != cmResultSuccess) {
            problem = "OpenH264 gives no parameter sets";
            return;
        }
        std::vector<uint8_t> sps, pps;
        for (int i = 0; i < info.iLayerNum; i++)
            eachunit(info.sLayerInfo[i], [&](const uint8_t* u, size_t n) {
                if ((u[0] & 0x1F) == nalsps) sps.assign(u, u + n);
                if ((u[0] & 0x1F) == nalpps) pps.assign(u, u + n);
            });
        if (sps.size() < 4 || pps.empty()) {
            problem = "OpenH264 gives no parameter sets";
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
        yuv.resize(f.width, f.height);
        fps = f.fps;
    }
    ~h264encoder() override {
        if (encoder) {
            encoder->Uninitialize();
            WelsDestroySVCEncoder(encoder);
        }
    }

    bool add(const uint32_t* pixels, std::vector<encodedframe>& out) override {
        if (!encoder || !problem.empty()) return false;
        last.convert(pixels, yuv);
        SSourcePicture in;
        memset(&in, 0, sizeof in);
        in.iColorFormat = videoFormatI420;
        in.iPicWidth = yuv.width;
        in.iPicHeight = yuv.height;
        in.pData[0] = yuv.y.data();
        in.pData[1] = yuv.u.data();
        in.pData[2] = yuv.v.data();
        in.iStride[0] = yuv.width;
        in.iStride[1] = yuv.chromawidth();
        in.iStride[2] = yuv.chromawidth();
        in.uiTimeStamp = frames * 1000 / fps;
        frames++;
        SFrameBSInfo info;
        memset(&info, 0, sizeof info);
        if (encoder->EncodeFrame(&in, &info) != cmResultSuccess ||
            info.eFrameType == videoFrameTypeInvalid || info.eFrameType == videoFrameTypeSkip) {
            problem = "OpenH264 failed to encode a frame";
            return false;
        }
        // The frame's NAL units with 4-byte sizes, as MP4 has them; the
        // parameter sets live in the container.
        encodedframe e;
        for (int i = 0; i < info.iLayerNum; i++)
            eachunit(info.sLayerInfo[i], [&](const uint8_t* u, size_t n) {
                uint8_t type = u[0] & 0x1F;
                if (type == nalsps || type == nalpps) return;
                e.data.insert(e.data.end(),
                              {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
                e.data.insert(e.data.end(), u, u + n);
            });
        e.key = info.eFrameType == videoFrameTypeIDR;
        out.push_back(std::move(e));
        return true;
    }

    bool flush(std::vector<encodedframe>&) override { return encoder && problem.empty(); }

  private:
    ISVCEncoder* encoder = nullptr;
    lastpicture last;
    yuvpicture yuv;
    int64_t frames = 0;
    int32_t fps = 25;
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
