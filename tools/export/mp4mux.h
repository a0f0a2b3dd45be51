// MP4 files (ISO/IEC 14496-12 and -14) of one H.264 video track: the
// frames at a constant rate, each its own chunk, the index (moov) before
// the data so that a player can start while the file still arrives.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/export/videoenc.h"

// Writes the whole file to out. setup is the AVCDecoderConfigurationRecord.
// False when out takes not all of it, or the file would pass 4 GiB.
bool writemp4(FILE* out, const videoformat& f, const std::vector<uint8_t>& setup,
              const std::vector<encodedframe>& frames);

// Units of the track's time in a second: a whole number for every frame.
constexpr uint32_t mp4ticksperframe = 512;
