/*
 * Writes an animated GIF one frame behind its input, because a frame's delay is known only once a
 * different picture arrives. add finds the rectangle to paint; an empty one just adds its time to
 * the waiting frame, otherwise writepending sends the waiting frame to giflib and prepare turns
 * the new one into indices and colours. shown carries the last picture from call to call and
 * decides what counts as changed. finish writes the last frame, closes giflib and puts the file in
 * place. Once problem is set, add and finish return false.
 */
#include "tools/export/gifanim.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t maxgifcolours = 255;  // one index is kept for transparency
constexpr uint32_t rgbmask = 0xFFFFFF;
constexpr int32_t gifdisposenone = DISPOSE_DO_NOT;
// Alpha is the top byte, so comparing a whole pixel with this tests alpha < 128 whatever its
// colour.
constexpr uint32_t halfalpha = 0x80000000u;

struct rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // [left, right) x [top, bottom)
    bool empty() const { return right <= left || bottom <= top; }
};

// The 6 x 7 x 6 colour cube used when a frame needs more than 255 colours.
uint32_t cubecolour(uint32_t c) {
    // Rounds to the nearest of evenly spaced levels: 100 with 6 steps gives i = (500 + 127) / 255
    // = 2, then 2 * 255 / 5 = 102.
    auto level = [](uint32_t v, uint32_t steps) {
        uint32_t i = (v * (steps - 1) + 127) / 255;
        return i * 255 / (steps - 1);
    };
    return level(c >> 16 & 0xFF, 6) << 16 | level(c >> 8 & 0xFF, 7) << 8 | level(c & 0xFF, 6);
}

class gifanim : public animwriter {
  public:
    gifanim(const std::string& p, int32_t w, int32_t h, bool loop, bool a)
        : width(w), height(h), alpha(a), shown(size_t(w) * size_t(h), 0) {
        // A failure here leaves gif null, which add and finish check.
        if (!out.open(p, problem)) return;
        int err = 0;
        gif = EGifOpen(this, output, &err);
        if (!gif) {
            fail(err);
            return;
        }
        // Has to come before the screen descriptor, since the header with the version goes out
        // with it; the extensions used here need GIF89a.
        EGifSetGifVersion(gif, true);
        if (EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) == GIF_ERROR) {
            fail(gif->Error);
            return;
        }
        if (loop) {
            // The NETSCAPE2.0 block: repeat forever.
            const GifByteType app[] = "NETSCAPE2.0";
            // Sub-block 1, then the repeat count in two bytes, low byte first; 0 means without
            // end.
            const GifByteType repeat[] = {1, 0, 0};
            if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
                EGifPutExtensionBlock(gif, 11, app) == GIF_ERROR ||
                EGifPutExtensionBlock(gif, 3, repeat) == GIF_ERROR ||
                EGifPutExtensionTrailer(gif) == GIF_ERROR)
                fail(gif->Error);
        }
    }
    ~gifanim() override { discard(); }

    bool add(const uint32_t* pixels, int32_t ms) override {
        if (!gif || !problem.empty() || !out.stillread(problem)) return false;
        // opaquearea also stores the frame in shown, so it may run only once a frame; changed
        // leaves shown alone and prepare updates it.
        rect r = alpha ? opaquearea(pixels) : changed(pixels);
        // The first frame never gives an empty rectangle, so there is a waiting frame to lengthen.
        if (r.empty()) {
            pendingms += ms;
            return true;
        }
        // prepare overwrites area, indices and colours, so the waiting frame must be written
        // first.
        if (havepending && !writepending()) return false;
        prepare(pixels, r);
        pendingms = ms;
        return true;
    }

    bool finish() override {
        if (!gif || !problem.empty()) return false;
        if (havepending && !writepending()) return false;
        int err = 0;
        int rc = EGifCloseFile(gif, &err);
        // Cleared whether or not the close worked, so that discard does not close it a second
        // time.
        gif = nullptr;
        if (rc == GIF_ERROR) {
            fail(err);
            out.drop();
            return false;
        }
        done = out.place(true, problem);
        return done;
    }

    void discard() override {
        // The destructor comes here too, perhaps after finish has closed gif. Closing still writes
        // through output, so it goes before out.drop().
        if (gif) {
            int err = 0;
            EGifCloseFile(gif, &err);
            gif = nullptr;
        }
        out.drop();
    }

    std::vector<std::string> written() const override {
        return done ? std::vector<std::string>{out.path} : std::vector<std::string>{};
    }

  private:
    // giflib's writes, into the file; the first failure's errno kept.
    static int output(GifFileType* g, const GifByteType* bytes, int n) {
        auto* self = static_cast<gifanim*>(g->UserData);
        // After one failed write nothing more is written; giflib takes the short count as an
        // error.
        if (self->writeerror) return 0;
        if (fwrite(bytes, 1, size_t(n), self->out.file) == size_t(n)) return n;
        self->writeerror = errno ? errno : EIO;
        return 0;
    }

    void fail(int err) {
        // A failed write is reported from its errno, which says more than giflib's general write
        // error.
        if (writeerror) {
            problem = out.writeproblem(writeerror);
            return;
        }
        const char* why = GifErrorString(err);
        problem = "cannot write " + out.path + ": " + (why ? why : "GIF error");
    }

    // The bounding box of the pixels that differ from the picture shown;
    // the whole picture for the first frame.
    rect changed(const uint32_t* p) const {
        if (first) return {0, 0, width, height};
        // Starts inside out, so it stays empty when no row differs.
        rect r{width, height, 0, 0};
        for (int32_t y = 0; y < height; y++) {
            const uint32_t* row = p + size_t(y) * size_t(width);
            const uint32_t* was = shown.data() + size_t(y) * size_t(width);
            int32_t x0 = 0;
            while (x0 < width && ((row[x0] ^ was[x0]) & rgbmask) == 0) x0++;
            if (x0 == width) continue;
            // Needs no lower bound: it stops at x0 at the latest, which is known to differ.
            int32_t x1 = width - 1;
            while (((row[x1] ^ was[x1]) & rgbmask) == 0) x1--;
            if (x0 < r.left) r.left = x0;
            if (x1 + 1 > r.right) r.right = x1 + 1;
            if (y < r.top) r.top = y;
            r.bottom = y + 1;
        }
        return r;
    }

    // With alpha: a pixel as the file shows it, 0 where transparent.
    static uint32_t seen(uint32_t p) { return p < halfalpha ? 0 : p | 0xFF000000u; }

    // With alpha: the rectangle around the opaque pixels (one pixel when
    // there are none), or an empty one when the frame shows what the one
    // before showed.
    rect opaquearea(const uint32_t* p) {
        // The first frame has no picture before it, so it counts as new even when it is all
        // transparent and equals the zeros in shown.
        bool same = !first;
        rect r{width, height, 0, 0};
        for (int32_t y = 0; y < height; y++) {
            const uint32_t* row = p + size_t(y) * size_t(width);
            uint32_t* was = shown.data() + size_t(y) * size_t(width);
            for (int32_t x = 0; x < width; x++) {
                uint32_t c = seen(row[x]);
                same = same && c == was[x];
                was[x] = c;
                if (!c) continue;
                r.left = std::min(r.left, x);
                r.right = std::max(r.right, x + 1);
                r.top = std::min(r.top, y);
                r.bottom = y + 1;
            }
        }
        if (same) return {};
        // A wholly transparent picture still needs a frame to carry its time, hence the single
        // pixel.
        return r.empty() ? rect{0, 0, 1, 1} : r;
    }

    // Builds the pending frame: indices and colour table of rectangle r;
    // the picture shown becomes what a decoder shows after it.
    void prepare(const uint32_t* p, const rect& r) {
        int32_t w = r.right - r.left, h = r.bottom - r.top;
        area = r;
        indices.assign(size_t(w) * size_t(h), 0);
        colours.clear();
        bool transparent = false;
        bool cube = false;
        // Colours of the changed pixels; beyond 255 the cube takes over.
        for (int pass = 0; pass < 2; pass++) {
            colours.clear();
            transparent = false;
            bool overflow = false;
            // No masked colour has this value, so the first pixel always does the search; after
            // that, runs of one colour skip it.
            uint32_t lastcolour = 0xFFFFFFFF;
            int lastindex = 0;
            for (int32_t y = r.top; y < r.bottom && !overflow; y++) {
                const uint32_t* row = p + size_t(y) * size_t(width);
                uint32_t* was = shown.data() + size_t(y) * size_t(width);
                GifByteType* out = indices.data() + size_t(y - r.top) * size_t(w);
                for (int32_t x = r.left; x < r.right; x++) {
                    uint32_t c = row[x] & rgbmask;
                    if (cube) c = cubecolour(c);
                    // On the first frame shown is all zeros, and without the check of first, black
                    // pixels would be taken as already painted.
                    if (alpha ? row[x] < halfalpha : !first && c == (was[x] & rgbmask)) {
                        transparent = true;
                        out[x - r.left] = GifByteType(maxgifcolours);  // fixed below
                        continue;
                    }
                    if (c != lastcolour) {
                        size_t k = 0;
                        while (k < colours.size() && colours[k] != c) k++;
                        if (k == colours.size()) {
                            if (colours.size() == size_t(maxgifcolours)) {
                                overflow = true;
                                break;
                            }
                            colours.push_back(c);
                        }
                        lastcolour = c;
                        lastindex = int(k);
                    }
                    out[x - r.left] = GifByteType(lastindex);
                }
            }
            if (!overflow) break;
            cube = true;
        }
        // The transparent index follows the colours.
        transparentindex = transparent ? int(colours.size()) : NO_TRANSPARENT_COLOR;
        // Repeats the test above now that the number of colours is known: with 3 colours the
        // placeholder 255 becomes 3. shown must still hold the old picture here. first needs no
        // check, because without alpha the first frame never sets transparent.
        if (transparent) {
            for (int32_t y = r.top; y < r.bottom; y++) {
                const uint32_t* row = p + size_t(y) * size_t(width);
                const uint32_t* was = shown.data() + size_t(y) * size_t(width);
                GifByteType* out = indices.data() + size_t(y - r.top) * size_t(w);
                for (int32_t x = r.left; x < r.right; x++) {
                    uint32_t c = row[x] & rgbmask;
                    if (cube) c = cubecolour(c);
                    if (alpha ? row[x] < halfalpha : c == (was[x] & rgbmask))
                        out[x - r.left] = GifByteType(transparentindex);
                }
            }
        }
        // What the decoder shows from now on (with alpha: what came in).
        for (int32_t y = r.top; y < r.bottom && !alpha; y++) {
            // Stores the colours as written, cube rounding included, so that the next frame is
            // compared with what is really on the screen. Without a transparent index the value is
            // -1, which no index equals, and every pixel is stored.
            const GifByteType* in = indices.data() + size_t(y - r.top) * size_t(w);
            uint32_t* was = shown.data() + size_t(y) * size_t(width);
            for (int32_t x = r.left; x < r.right; x++)
                if (in[x - r.left] != transparentindex) was[x] = colours[in[x - r.left]];
        }
        first = false;
        havepending = true;
    }

    bool writepending() {
        havepending = false;
        // Delays in centiseconds from the running total, so rounding never adds up.
        int64_t endms = totalms + pendingms;
        // The difference of two rounded totals: three frames of 33 ms end at 3, 7 and 10, so they
        // get delays of 3, 4 and 3.
        int delay = int((endms + 5) / 10 - (totalms + 5) / 10);
        totalms = endms;
        // The field has 16 bits. totalms keeps the full time, so the delays of later frames are
        // unaffected.
        if (delay > 65535) delay = 65535;
        GraphicsControlBlock gcb{};
        // Unchanged pixels are left transparent and rely on the earlier frame staying; with alpha,
        // each frame has to vanish before the next.
        gcb.DisposalMode = alpha ? DISPOSE_BACKGROUND : gifdisposenone;
        gcb.UserInputFlag = false;
        gcb.DelayTime = delay;
        gcb.TransparentColor = transparentindex;
        GifByteType ext[4];
        size_t n = EGifGCBToExtension(&gcb, ext);
        // A graphics control extension applies to the image that follows, so it goes before the
        // descriptor.
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(n), ext) == GIF_ERROR) {
            fail(gif->Error);
            return false;
        }
        // A colour table of a power of two entries, 2 at least.
        int entries = int(colours.size()) + (transparentindex != NO_TRANSPARENT_COLOR ? 1 : 0);
        // Three colours and a transparent index make 4 entries and 2 bits; one more colour makes 3
        // bits and a table of 8.
        int bits = 1;
        while ((1 << bits) < entries) bits++;
        ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
        if (!map) {
            problem = "out of memory";
            return false;
        }
        for (int k = 0; k < (1 << bits); k++) {
            // The transparent entry and the padding are black, which no pixel shows.
            uint32_t c = size_t(k) < colours.size() ? colours[size_t(k)] : 0;
            map->Colors[k] = {GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)};
        }
        int32_t w = area.right - area.left, h = area.bottom - area.top;
        bool ok = EGifPutImageDesc(gif, area.left, area.top, w, h, false, map) != GIF_ERROR;
        // Freed before ok is looked at, so a failed descriptor does not leak it.
        GifFreeMapObject(map);
        for (int32_t y = 0; ok && y < h; y++)
            ok = EGifPutLine(gif, indices.data() + size_t(y) * size_t(w), w) != GIF_ERROR;
        if (!ok) fail(gif->Error);
        return ok;
    }

    fileinplace out;
    int writeerror = 0;  // errno of the write that failed
    int32_t width, height;
    bool alpha;
    GifFileType* gif = nullptr;
    // With alpha it holds the last frame as seen() gives it: 0 or a colour with full alpha.
    std::vector<uint32_t> shown;  // the picture a decoder shows after the frames so far
    bool first = true;
    bool done = false;
    // The frame waiting for its delay.
    bool havepending = false;
    rect area;
    std::vector<GifByteType> indices;
    std::vector<uint32_t> colours;
    int transparentindex = NO_TRANSPARENT_COLOR;
    // Grows while equal frames follow; writepending adds it to totalms.
    int64_t pendingms = 0;
    int64_t totalms = 0;
};

}  // namespace

std::unique_ptr<animwriter> makegifanim(const std::string& path, int32_t width, int32_t height,
                                        bool loop, bool alpha) {
    // Never null: a file that cannot be opened shows up in the writer's error, and its add and
    // finish return false.
    return std::make_unique<gifanim>(path, width, height, loop, alpha);
}
