#include "app/canvaspark.h"

#include <lz4.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace {

size_t pagesize() {
    return size_t(sysconf(_SC_PAGESIZE));
}

size_t roundup(size_t bytes) {
    size_t page = pagesize();
    return (bytes + page - 1) / page * page;
}

}  // namespace

canvaspark::~canvaspark() {
    discard();
}

bool canvaspark::park(uint32_t* p, size_t n) {
    size_t bytes = n * 4;
    if (parked() || !p || n == 0 || bytes > size_t(LZ4_MAX_INPUT_SIZE) ||
        reinterpret_cast<uintptr_t>(p) % pagesize() != 0)
        return false;
    // The packed copy is written from its start, so only the pages it fills
    // become resident; the rest of the worst-case room is unmapped after.
    size_t room = roundup(size_t(LZ4_compressBound(int(bytes))));
    void* m = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return false;
    char* out = static_cast<char*>(m);
    int size = LZ4_compress_default(reinterpret_cast<const char*>(p), out, int(bytes), int(room));
    if (size <= 0 || madvise(p, roundup(bytes), MADV_REMOVE) != 0) {
        munmap(m, room);
        return false;
    }
    size_t used = roundup(size_t(size));
    if (used < room) munmap(out + used, room - used);
    pixels = p;
    count = n;
    packed = out;
    mapped = used;
    packedsize = size_t(size);
    return true;
}

bool canvaspark::wake() {
    if (!parked()) return true;
    size_t bytes = count * 4;
    // Maps the removed pages in one call where the kernel can, instead of a
    // fault for each page the unpacking reaches.
    madvise(pixels, roundup(bytes), MADV_POPULATE_WRITE);
    int got =
        LZ4_decompress_safe(packed, reinterpret_cast<char*>(pixels), int(packedsize), int(bytes));
    bool whole = got == int(bytes);
    if (!whole) memset(pixels, 0xFF, bytes);
    discard();
    return whole;
}

void canvaspark::discard() {
    if (packed) munmap(packed, mapped);
    pixels = nullptr;
    count = 0;
    packed = nullptr;
    mapped = 0;
    packedsize = 0;
}
