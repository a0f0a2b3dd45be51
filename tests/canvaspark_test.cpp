// Putting a picture away while idle: the pixels come back exactly, whatever
// they are, and the shared memory's pages are given back meanwhile.
#include "app/canvaspark.h"

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "editortesting.h"

namespace {

// A private SysV segment attached here, as the window's canvas is.
struct segment {
    uint32_t* pixels = nullptr;
    size_t count = 0;
    explicit segment(size_t n) : count(n) {
        int id = shmget(IPC_PRIVATE, n * 4, IPC_CREAT | 0600);
        if (id < 0) return;
        void* a = shmat(id, nullptr, 0);
        shmctl(id, IPC_RMID, nullptr);
        if (a != reinterpret_cast<void*>(-1)) pixels = static_cast<uint32_t*>(a);
    }
    ~segment() {
        if (pixels) shmdt(pixels);
    }
    segment(const segment&) = delete;
    segment& operator=(const segment&) = delete;
    std::vector<uint32_t> copy() const { return std::vector<uint32_t>(pixels, pixels + count); }
    bool allzero() const {
        for (size_t i = 0; i < count; i++)
            if (pixels[i]) return false;
        return true;
    }
};

constexpr int32_t pagew = 1920, pageh = 1034;

// A full window of the program with a page of mixed text in the editor.
std::vector<uint32_t> textpage() {
    editorprogram p(pagew, pageh, 50);
    std::string t;
    for (int i = 0; t.size() < 6000; i++)
        t += i % 7 == 6 ? g("飞行的笔划 stroke font 2026\r\n") : g("汉字的笔划在屏幕上飞行，");
    p.put(t);
    p.e.draw();
    const mybitmap& c = p.p.canvas();
    return std::vector<uint32_t>(c.pixels.get(), c.pixels.get() + size_t(c.width) * c.height);
}

struct picture {
    const char* name;
    std::vector<uint32_t> pixels;
};

std::vector<picture> pictures() {
    std::vector<picture> out;
    out.push_back({"white", std::vector<uint32_t>(size_t(pagew) * pageh, 0xFFFFFFFFu)});
    out.push_back({"text page", textpage()});
    std::mt19937 r(17);
    std::vector<uint32_t> noise(size_t(pagew) * pageh);
    for (uint32_t& p : noise) p = r();
    out.push_back({"noise", std::move(noise)});
    // An odd size whose last page is partly the picture's.
    std::vector<uint32_t> odd(size_t(333) * 77);
    for (size_t i = 0; i < odd.size(); i++) odd[i] = uint32_t(i * 2654435761u);
    out.push_back({"odd size", std::move(odd)});
    return out;
}

TEST(canvaspark, pixelscomebackexactlyandthepagesaregivenback) {
    for (const picture& pic : pictures()) {
        SCOPED_TRACE(pic.name);
        segment s(pic.pixels.size());
        ASSERT_TRUE(s.pixels);
        memcpy(s.pixels, pic.pixels.data(), pic.pixels.size() * 4);
        canvaspark park;
        ASSERT_TRUE(park.park(s.pixels, s.count));
        EXPECT_TRUE(park.parked());
        EXPECT_GT(park.packedbytes(), 0u);
        // The segment's pages are gone: they read as zeros.
        EXPECT_TRUE(s.allzero());
        // Parking again changes nothing.
        EXPECT_FALSE(park.park(s.pixels, s.count));
        EXPECT_TRUE(park.wake());
        EXPECT_FALSE(park.parked());
        EXPECT_TRUE(s.copy() == pic.pixels);
        // Waking again leaves the pixels alone; a second round trip holds.
        EXPECT_TRUE(park.wake());
        EXPECT_TRUE(s.copy() == pic.pixels);
        ASSERT_TRUE(park.park(s.pixels, s.count));
        EXPECT_TRUE(park.wake());
        EXPECT_TRUE(s.copy() == pic.pixels);
    }
}

TEST(canvaspark, apageoftextpackssmall) {
    std::vector<uint32_t> page = textpage();
    // Strokes of text on it, not a plain background.
    size_t ink = 0;
    for (uint32_t p : page) ink += (p & 0xFFFFFF) == 0;
    ASSERT_GT(ink, 20000u);
    segment s(page.size());
    ASSERT_TRUE(s.pixels);
    memcpy(s.pixels, page.data(), page.size() * 4);
    canvaspark park;
    ASSERT_TRUE(park.park(s.pixels, s.count));
    // Far under the picture's 7.6 MiB.
    EXPECT_LT(park.packedbytes(), page.size() * 4 / 20);
}

TEST(canvaspark, memorythatcannotbegivenbackstays) {
    // Private memory: its pages cannot be removed, so nothing is parked.
    std::vector<uint32_t> heap(size_t(4096) * 16, 0x123456u);
    canvaspark park;
    uint32_t* aligned = heap.data() + (4096 - reinterpret_cast<uintptr_t>(heap.data()) % 4096) / 4;
    EXPECT_FALSE(park.park(aligned, 4096));
    EXPECT_FALSE(park.parked());
    EXPECT_EQ(aligned[0], 0x123456u);
    // Nor memory that does not start a page, or nothing at all.
    segment s(8192);
    ASSERT_TRUE(s.pixels);
    s.pixels[1] = 7;
    EXPECT_FALSE(park.park(s.pixels + 1, 100));
    EXPECT_FALSE(park.park(nullptr, 100));
    EXPECT_FALSE(park.park(s.pixels, 0));
    EXPECT_EQ(s.pixels[1], 7u);
    // Waking what was never parked is harmless.
    EXPECT_TRUE(park.wake());
    EXPECT_EQ(s.pixels[1], 7u);
}

TEST(canvaspark, apicturethrownawaywhileparkedmakesroomforanother) {
    // A resize while parked: the old picture goes away unwoken, the new one
    // parks and wakes as any other.
    canvaspark park;
    {
        segment old(size_t(640) * 480);
        ASSERT_TRUE(old.pixels);
        for (size_t i = 0; i < old.count; i++) old.pixels[i] = uint32_t(i);
        ASSERT_TRUE(park.park(old.pixels, old.count));
        park.discard();
        EXPECT_FALSE(park.parked());
        EXPECT_EQ(park.packedbytes(), 0u);
    }
    segment now(size_t(800) * 600);
    ASSERT_TRUE(now.pixels);
    for (size_t i = 0; i < now.count; i++) now.pixels[i] = uint32_t(i * 3);
    std::vector<uint32_t> want = now.copy();
    ASSERT_TRUE(park.park(now.pixels, now.count));
    EXPECT_TRUE(park.wake());
    EXPECT_TRUE(now.copy() == want);
}

}  // namespace
