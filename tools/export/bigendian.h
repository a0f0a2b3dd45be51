// A growing byte buffer with big-endian numbers, as MP4 boxes and EBML
// elements store them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct bigendian {
    std::vector<uint8_t> bytes;
    void u8(uint32_t v) { bytes.push_back(uint8_t(v)); }
    void u16(uint32_t v) { number(v, 2); }
    void u32(uint32_t v) { number(v, 4); }
    void u64(uint64_t v) { number(v, 8); }
    // The low n bytes of v, the highest first.
    void number(uint64_t v, int n) {
        for (int i = n - 1; i >= 0; i--) bytes.push_back(uint8_t(v >> (8 * i)));
    }
    void text(const std::string& s) { bytes.insert(bytes.end(), s.begin(), s.end()); }
    void append(const std::vector<uint8_t>& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
    void zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
    size_t size() const { return bytes.size(); }
};
