// Program-wide drawing settings. The command controller writes them (the
// buttons "字体", "大小", "粗细" and "飞字"); the editor, the smooth
// character drawing and the flight read them, the flight from its own
// thread, so each is an atomic value read and written whole.
#pragma once

#include <atomic>
#include <cstdint>

extern std::atomic<int32_t> fontnumber;         // stroke style 0 .. 4; 1 at start
extern std::atomic<int32_t> charsize;           // editor character size, pixels; 300
extern std::atomic<double> strokewidth;         // editor stroke width, pixels; 20.0
extern std::atomic<int32_t> flightcharwidth;    // flight character box width; 200
extern std::atomic<int32_t> flightcharheight;   // box height, 0 = the width; 200
extern std::atomic<double> flightstrokewidth;   // flight outline width; 20.0

// Puts every setting back to its value at start.
void resetsettings();
