// Exporting the whole show of the default line (45 s of program time) at
// 960x540 and 25 frames a second, as quillarc-export does it: drawing in
// program time on the headless platform, encoding beside it. Reports the
// seconds one export takes and how many times faster than the show's real
// 45 seconds that is (target: 3 or more).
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

void exportshow(benchmark::State& state, const char* extension) {
    filmoptions o;  // the default line, 960x540, 25 fps, the whole show
    std::string path = (std::filesystem::temp_directory_path() /
                        ("quillarc-export-bench-" + std::to_string(getpid()) + extension))
                           .string();
    std::atomic<bool> stop{false};
    // The flight's stroke dump goes to the temporary folder, not here.
    struct backhere {
        std::filesystem::path p = std::filesystem::current_path();
        ~backhere() { std::filesystem::current_path(p); }
    } guard;
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    double seconds = 0;
    long long bytes = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        std::string error;
        auto writer = makeanimwriter(path, o.width, o.height, true, error);
        if (!writer) {
            state.SkipWithError(error.c_str());
            return;
        }
        if (!exportfilm(o, *writer, stop, nullptr) || !writer->finish()) {
            state.SkipWithError(writer->error().c_str());
            return;
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        bytes = (long long)std::filesystem::file_size(path);
        std::filesystem::remove(path);
    }
    state.counters["seconds"] = seconds;
    state.counters["times_real_time"] = double(showms) / 1000.0 / seconds;
    state.counters["bytes"] = double(bytes);
}

void BM_ExportShowGif(benchmark::State& state) {
    exportshow(state, ".gif");
}
void BM_ExportShowWebp(benchmark::State& state) {
    exportshow(state, ".webp");
}

}  // namespace

BENCHMARK(BM_ExportShowGif)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ExportShowWebp)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
