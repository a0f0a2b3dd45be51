#include "font/charcache.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "font/font.h"
#include "font/fontdata.h"

namespace {

struct charkeyhash {
    size_t operator()(const charkey& k) const {
        uint64_t h = 1469598103934665603ull;
        auto mix = [&](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
        mix(uint32_t(k.glyph));
        mix(uint32_t(k.style));
        mix(k.penwidth);
        mix(uint32_t(k.x) | uint64_t(uint32_t(k.y)) << 32);
        mix(uint32_t(k.left) | uint64_t(uint32_t(k.top)) << 32);
        mix(uint32_t(k.width) | uint64_t(uint32_t(k.height)) << 32);
        mix(uint32_t(k.thickness));
        mix(uint32_t(k.canvaswidth) | uint64_t(uint32_t(k.canvasheight)) << 32);
        return size_t(h);
    }
};

std::mutex cachelock;
std::unordered_map<charkey, std::vector<pixelspan>, charkeyhash> cache;
int64_t cachedspans = 0;
std::atomic<bool> cacheon{true};

}  // namespace

bool pixelrecorder::start(int32_t w, int32_t h) {
    if (w <= 0 || h <= 0 || int64_t(w) * h > maxrecordedpixels) return false;
    if (w != width || h != height || !mask) {
        mask.reset(static_cast<maskbyte*>(calloc(size_t(w) * size_t(h), 1)));
        if (!mask) return false;
        width = w;
        height = h;
    }
    xlo = w;
    xhi = -1;
    ylo = h;
    yhi = -1;
    return true;
}

std::vector<pixelspan> pixelrecorder::finish() {
    std::vector<pixelspan> spans;
    for (int32_t y = ylo; y <= yhi && xlo <= xhi; y++) {
        maskbyte* m = mask.get() + size_t(y) * size_t(width);
        int32_t x = xlo, end = xhi;
        while (x <= end) {
            if (m[x] == maskbyte::clear) {
                x++;
                continue;
            }
            int32_t s = x;
            while (x <= end && m[x] == maskbyte::set) m[x++] = maskbyte::clear;
            spans.push_back({y, s, x - 1});
        }
    }
    xlo = width;
    xhi = -1;
    ylo = height;
    yhi = -1;
    return spans;
}

void replayspans(mybitmap& c, const pixelspan* spans, size_t n, uint32_t colour) {
    for (size_t i = 0; i < n; i++) c.plotspan(spans[i].y, spans[i].x0, spans[i].x1, colour);
}

bool charcacheusable() {
    return cacheon.load(std::memory_order_relaxed) && font.stream == strokestream &&
           font.codes == glyphcodes && font.streamlength == storedstreamlength &&
           font.glyphcount == storedglyphcount;
}

bool replaycachedchar(const charkey& key, mybitmap& c, uint32_t colour) {
    std::lock_guard<std::mutex> hold(cachelock);
    auto it = cache.find(key);
    if (it == cache.end()) return false;
    replayspans(c, it->second.data(), it->second.size(), colour);
    return true;
}

void storecachedchar(const charkey& key, std::vector<pixelspan>&& spans) {
    std::lock_guard<std::mutex> hold(cachelock);
    int64_t n = int64_t(spans.size());
    if (n > maxcachedspans) return;
    if (cachedspans + n > maxcachedspans || int32_t(cache.size()) >= maxcachedchars) {
        cache.clear();
        cachedspans = 0;
    }
    auto [it, fresh] = cache.try_emplace(key, std::move(spans));
    if (fresh) cachedspans += n;
}

void clearcharcache() {
    std::lock_guard<std::mutex> hold(cachelock);
    cache.clear();
    cachedspans = 0;
}

void setcharcache(bool on) {
    cacheon = on;
}

int32_t charcacheentries() {
    std::lock_guard<std::mutex> hold(cachelock);
    return int32_t(cache.size());
}

int64_t charcachespans() {
    std::lock_guard<std::mutex> hold(cachelock);
    return cachedspans;
}
