// Video encoders: pictures in, compressed frames out, one for every picture
// and in the same order (no reordered frames), so that a muxer can give
// frame i the time i / fps.
//   H.264 (OpenH264): Main profile (CABAC), 4:2:0, a fixed quantiser, for MP4.
//   VP9 (libvpx): 4:2:0, constant quality, for WebM; with alpha a second
//   VP9 stream carries the alpha channel as its luma.
// Colours are BT.709, limited range, and the streams say so.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct videoformat {
    int32_t width = 0, height = 0;
    int32_t fps = 25;
    bool alpha = false;  // VP9 only: keep the pixels' top byte as alpha
};

struct encodedframe {
    std::vector<uint8_t> data;   // H.264: NAL units with 4-byte sizes; VP9: one frame
    std::vector<uint8_t> alpha;  // VP9 with alpha: the alpha stream's frame
    bool key = false;
};

class videoencoder {
  public:
    virtual ~videoencoder() = default;
    // Encodes the next picture, width x height words 0xAARRGGBB (top byte
    // read only with alpha); appends whatever frames are complete.
    virtual bool add(const uint32_t* pixels, std::vector<encodedframe>& out) = 0;
    // Appends the frames still inside the encoder.
    virtual bool flush(std::vector<encodedframe>& out) = 0;
    // What the container stores to set up a decoder (H.264: the
    // AVCDecoderConfigurationRecord); empty for VP9.
    const std::vector<uint8_t>& setup() const { return config; }
    const std::string& error() const { return problem; }

  protected:
    std::vector<uint8_t> config;
    std::string problem;
};

// Encoders; null with the reason in error. At most two threads each.
std::unique_ptr<videoencoder> makeh264encoder(const videoformat& f, std::string& error);
std::unique_ptr<videoencoder> makevp9encoder(const videoformat& f, std::string& error);

// Threads an encoder uses at most.
constexpr int videothreads = 2;

// Planar 4:2:0 pictures of BT.709 limited-range YCbCr.
struct yuvpicture {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> y, u, v;  // chroma (width + 1) / 2 x (height + 1) / 2
    void resize(int32_t w, int32_t h);
    int32_t chromawidth() const { return (width + 1) / 2; }
    int32_t chromaheight() const { return (height + 1) / 2; }
};

// Converts width x height words 0xXXRRGGBB; chroma from the mean of each
// 2 x 2 block (the part inside the picture at odd edges). With before, the
// pixels out was converted from last time, only the rows that changed, and
// before takes them.
void rgbtoyuv(const uint32_t* pixels, yuvpicture& out, uint32_t* before = nullptr);

// The last picture an encoder converted, to convert only what changed.
struct lastpicture {
    std::vector<uint32_t> pixels;
    // Converts p into out, then keeps it.
    void convert(const uint32_t* p, yuvpicture& out);
};
// The alpha of each pixel (the top byte) as luma, 0 .. 255, chroma neutral.
void alphatoyuv(const uint32_t* pixels, yuvpicture& out);
