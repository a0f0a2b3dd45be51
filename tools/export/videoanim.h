// Video files: MP4 with H.264 and WebM with VP9, each frame shown for one
// period of the frame rate (the durations add() is given are the same by
// construction). The frames are encoded as they come and kept until
// finish() writes the file.
#pragma once

#include "tools/export/animwriter.h"
#include "tools/export/videoenc.h"

enum class videokind { mp4, webm };

std::unique_ptr<animwriter> makevideoanim(const std::string& path, videokind kind,
                                          const videoformat& f);
