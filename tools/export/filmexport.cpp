/*
 * Two threads pass a fixed set of framesahead pixel buffers round in a circle. The calling thread
 * runs recordflight, takes a buffer from empty, fills it and queues it in full; the encoder thread
 * hands it to the writer and puts it back. One mutex guards both queues and the two flags, and one
 * condition variable signals every change, so a slow writer holds the recorder back.
 */
#include "tools/export/filmexport.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

bool exportfilm(const filmoptions& o, animwriter& writer, const std::atomic<bool>& stop,
                const std::function<void(int32_t done, int32_t count)>& progress) {
    filmtimes times = filmschedule(o);
    size_t pixels = size_t(o.width) * size_t(o.height);
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::vector<uint32_t>> full, empty;
    for (int32_t i = 0; i < framesahead; i++) empty.emplace_back(pixels);
    bool ended = false;   // no more frames will come
    bool failed = false;  // the writer refused a frame

    std::thread encoder([&] {
        for (int32_t i = 0;; i++) {
            std::vector<uint32_t> frame;
            {
                std::unique_lock<std::mutex> hold(m);
                // After ended is set, frames still queued are written first; the thread leaves
                // once full is empty.
                cv.wait(hold, [&] { return !full.empty() || ended; });
                if (full.empty()) return;
                frame = std::move(full.front());
                full.pop_front();
            }
            // Runs without the lock, so the recorder can fill another buffer meanwhile. A stop
            // counts as a refusal, which also wakes a recorder waiting for a buffer.
            bool ok = !stop && writer.add(frame.data(), times.duration(i));
            if (ok && progress) progress(i + 1, times.count);
            std::lock_guard<std::mutex> hold(m);
            empty.push_back(std::move(frame));
            if (!ok) failed = true;
            cv.notify_all();
            if (!ok) return;
        }
    });

    bool all = recordflight(o, [&](const uint32_t* p, int32_t) {
        std::vector<uint32_t> frame;
        {
            std::unique_lock<std::mutex> hold(m);
            cv.wait(hold, [&] { return !empty.empty() || failed; });
            if (failed || stop) return false;
            frame = std::move(empty.front());
            empty.pop_front();
        }
        // The canvas pixels are valid only during this call, hence the copy.
        memcpy(frame.data(), p, pixels * sizeof(uint32_t));
        std::lock_guard<std::mutex> hold(m);
        full.push_back(std::move(frame));
        cv.notify_all();
        return true;
    });
    {
        std::lock_guard<std::mutex> hold(m);
        ended = true;
        cv.notify_all();
    }
    // The thread refers to the locals above, and failed is read without the lock below, so it must
    // have ended first.
    encoder.join();
    return all && !failed && !stop;
}
