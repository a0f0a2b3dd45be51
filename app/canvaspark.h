// A picture put away while the program is idle: its pixels packed exactly
// (LZ4) into memory of their own, and the pages of the picture's shared
// memory given back to the system, until the picture is needed again.
//
// The picture's memory must be shared memory (a SysV segment or a shared
// mapping), whose pages MADV_REMOVE frees; elsewhere park refuses and the
// pixels stay where they are. The caller serialises park, wake and every
// access to the pixels (the canvas lock).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

// How long the window's canvas goes unused (no input, no flight, no paint)
// before its picture is parked. Bringing it back costs the next key or
// mouse movement a few milliseconds on a desktop machine and up to a
// hundred on a virtual one, where every page the program and the display
// server fault in again is slow: so not after the short pauses of someone
// typing or reading the last line, but once the program has plainly been
// left alone.
constexpr std::chrono::milliseconds idlepark{5000};

class canvaspark {
  public:
    canvaspark() = default;
    canvaspark(const canvaspark&) = delete;
    canvaspark& operator=(const canvaspark&) = delete;
    ~canvaspark();

    // Packs the n pixels at p and gives their pages back; from then on the
    // memory at p reads as zeros until wake. p must start a page. False
    // (nothing changed) when already parked, or the memory could not be
    // packed or given back.
    bool park(uint32_t* p, size_t n);
    // Writes the packed pixels back where they were and frees the packed
    // copy; nothing when not parked. False when the packed copy does not
    // unpack to the whole picture (the pixels are then white).
    bool wake();
    // Forgets a parked picture without writing it back (its memory goes
    // away).
    void discard();
    bool parked() const { return pixels != nullptr; }
    // The size of the packed copy while parked.
    size_t packedbytes() const { return packedsize; }

  private:
    uint32_t* pixels = nullptr;
    size_t count = 0;
    // The packed copy: a private mapping of `mapped` bytes, the first
    // `packedsize` used.
    char* packed = nullptr;
    size_t mapped = 0;
    size_t packedsize = 0;
};
