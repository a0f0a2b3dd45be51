// Exporting the whole show of the default line (45 s of program time) at
// 960x540 and 25 frames a second, as quillarc-export does it: drawing in
// program time on the headless platform, encoding beside it. Reports the
// seconds one export takes and how many times faster than the show's real
// 45 seconds that is (target: 3 or more). The MP4 row draws the show at
// 1920x1080 (target: 5 times real time on two cores; the encoder uses two
// threads, the drawing one more) and reports its size against the GIF of
// the same frames.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/export/animwriter.h"
#include "tools/export/filmexport.h"

namespace {

// One export of the show at the given size; its seconds and bytes.
bool exportonce(const filmoptions& o, const std::string& path, double& seconds, long long& bytes,
                std::string& error) {
    std::atomic<bool> stop{false};
    auto t0 = std::chrono::steady_clock::now();
    animformat f;
    f.width = o.width;
    f.height = o.height;
    f.fps = o.fps;
    auto writer = makeanimwriter(path, f, error);
    if (!writer) return false;
    if (!exportfilm(o, *writer, stop, nullptr) || !writer->finish()) {
        error = writer->error();
        return false;
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    bytes = (long long)std::filesystem::file_size(path);
    std::filesystem::remove(path);
    return true;
}

void exportshow(benchmark::State& state, const char* extension, int32_t width = 960,
                int32_t height = 540, const char* peer = nullptr) {
    filmoptions o;  // the default line, 25 fps, the whole show
    o.width = width;
    o.height = height;
    std::string path = (std::filesystem::temp_directory_path() /
                        ("quillarc-export-bench-" + std::to_string(getpid())))
                           .string();
    // The flight's stroke dump goes to the temporary folder, not here.
    struct backhere {
        std::filesystem::path p = std::filesystem::current_path();
        ~backhere() { std::filesystem::current_path(p); }
    } guard;
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    double seconds = 0;
    long long bytes = 0;
    std::string error;
    for (auto _ : state) {
        if (!exportonce(o, path + extension, seconds, bytes, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["seconds"] = seconds;
    state.counters["times_real_time"] = double(showms) / 1000.0 / seconds;
    state.counters["bytes"] = double(bytes);
    // The same frames in the peer format, outside the timing.
    double peerseconds = 0;
    long long peerbytes = 0;
    if (peer && exportonce(o, path + peer, peerseconds, peerbytes, error)) {
        state.counters["peer_bytes"] = double(peerbytes);
        state.counters["size_vs_peer"] = double(bytes) / double(peerbytes);
    }
}

void BM_ExportShowGif(benchmark::State& state) {
    exportshow(state, ".gif");
}
void BM_ExportShowWebp(benchmark::State& state) {
    exportshow(state, ".webp");
}

}  // namespace

// The show at 1920x1080 as MP4, its size against the GIF of the same frames.
void BM_ExportShowMp4At1080(benchmark::State& state) {
    exportshow(state, ".mp4", 1920, 1080, ".gif");
}
// The show at 960x540 as MP4 and WebM, against the GIF.
void BM_ExportShowMp4(benchmark::State& state) {
    exportshow(state, ".mp4", 960, 540, ".gif");
}
void BM_ExportShowWebm(benchmark::State& state) {
    exportshow(state, ".webm", 960, 540, ".gif");
}

BENCHMARK(BM_ExportShowGif)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ExportShowWebp)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ExportShowMp4At1080)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ExportShowMp4)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ExportShowWebm)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
