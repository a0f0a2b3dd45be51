// A whole export: the recorder draws the frames while another thread hands
// them to the writer, so drawing and encoding overlap.
#pragma once

#include <atomic>
#include <functional>

#include "tools/export/animwriter.h"
#include "tools/export/flightrecorder.h"

// Frames drawn ahead of the writer at most.
constexpr int32_t framesahead = 3;

// Records the film of o into writer, calling progress(done, count) after
// each frame the writer has taken (on the writer's thread). Stops early,
// returning false, when stop becomes true or the writer fails (see its
// error()); true when every frame was written. finish() is left to the
// caller.
bool exportfilm(const filmoptions& o, animwriter& writer, const std::atomic<bool>& stop,
                const std::function<void(int32_t done, int32_t count)>& progress);
