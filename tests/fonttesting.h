// Helpers shared by the font and drawing tests (defined in
// fontfixture_test.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "canvas/mybitmap.h"
#include "font/charcache.h"
#include "font/font.h"
#include "font/viewport.h"

// A small font of the glyphs the tests know entry by entry, for a test's
// surface or lookups.
const currentfont& fixturefont();
// Rows y0 .. y1 - 1, columns x0 .. x1 - 1 as text: '.' white, '#' black,
// 'r' red, 'y' yellow, '?' anything else.
std::string canvasart(const mybitmap& c, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The same size and the same pixels.
bool samepicture(const mybitmap& a, const mybitmap& b);
// Every pixel white.
bool blank(const mybitmap& c);

// A character cache of a test's own for one or more surfaces, of the given
// capacities (0: the full ones); renew replaces it by an empty one, and the
// surfaces get back the cache they had when it ends.
struct testcache {
    std::vector<surface*> ons;
    std::vector<charcache*> before;
    std::unique_ptr<charcache> cache;

    explicit testcache(std::initializer_list<surface*> s, int64_t spans = 0, int32_t chars = 0)
        : ons(s) {
        for (surface* on : ons) before.push_back(on->chars);
        renew(spans, chars);
    }
    explicit testcache(surface& on, int64_t spans = 0, int32_t chars = 0)
        : testcache({&on}, spans, chars) {}
    ~testcache() {
        for (size_t i = 0; i < ons.size(); i++) ons[i]->chars = before[i];
    }
    testcache(const testcache&) = delete;
    testcache& operator=(const testcache&) = delete;

    void renew(int64_t spans = 0, int32_t chars = 0) {
        for (surface* on : ons) on->chars = nullptr;
        cache = std::make_unique<charcache>(spans, chars);
        for (surface* on : ons) on->chars = cache.get();
    }
    charcache& operator*() { return *cache; }
    int32_t entries() { return cache->entries(); }
    int64_t spans() { return cache->spans(); }
};

// Threads of a test started straight, for a fill pool.
inline void starttestthread(std::function<void()> body) {
    std::thread(std::move(body)).detach();
}
