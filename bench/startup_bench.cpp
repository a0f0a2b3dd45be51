// Start of the program to its first shown frame, under Xvfb with openbox:
// from the fork of quillarc to the moment its first paint of the laid-out
// canvas has been handed to the window (its trace line). Also the resident
// memory of the program once it has shown its first frame and stayed idle
// (VmRSS, MiB): "idle_rss_mib" after the window's idle delay (idlepark, when
// quillarc parks its canvas) and a margin, "settled_rss_mib" 300 ms after
// the first frame, both from the first few starts only (the wait is long);
// the fastest and the median start
// (counters "min_ms", "median_ms"), and the program's own trace of its
// start-up steps (milliseconds since main began, counters "at_...").
// "startup_emptywindow" times the peer the same way in the same run: an
// empty GTK 3 window with the same header bar and a drawing area
// (bench/emptywindow.cpp, built beside quillarc);
// "startup_emptywindow_latin" the same window with a Latin title, which
// loads no CJK font (the peer of earlier runs).
//
// "canvas_park" and "canvas_wake": putting away and bringing back a full
// 1920 x 1034 window of the program showing a page of text, in a SysV
// segment as the window's canvas is (counter "packed_kib": the packed copy).
//
// "canvas_refill": what giving an idle canvas's pages back would cost on
// waking: a 1920 x 1080 picture in shared memory (as the window's canvas
// is) written white after its pages were removed (MADV_REMOVE), without and
// with MADV_POPULATE_WRITE first; "canvas_refill_resident" writes the same
// pages while they stay resident, the least any restore costs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/canvaspark.h"
#include "app/headless.h"
#include "app/quillarcdlg.h"
#include "editor/editview.h"
#include "pagetext.h"
#include "procstatus.h"
#include "xdisplay.h"

namespace {

// A field of /proc/PID/status in kilobytes, or -1.
long statusfield(pid_t p, const char* field) {
    return procstatusfield("/proc/" + std::to_string(p) + "/status", field);
}

// The steps the program traced: "quillarc: STEP at MS ms" lines.
void addsteps(benchmark::State& state, const std::string& seen, double iterations) {
    size_t at = 0;
    while ((at = seen.find("quillarc: ", at)) != std::string::npos) {
        size_t end = seen.find('\n', at);
        std::string line = seen.substr(at + 10, end == std::string::npos ? end : end - at - 10);
        at = end == std::string::npos ? seen.size() : end;
        size_t mark = line.rfind(" at ");
        if (mark == std::string::npos || line.size() < 3 || line.compare(line.size() - 3, 3, " ms"))
            continue;
        std::string step = line.substr(0, mark);
        for (char& c : step)
            if (c == ' ' || c == ',') c = '_';
        double ms = strtod(line.c_str() + mark + 4, nullptr);
        state.counters["at_" + step].value += ms / iterations;
    }
}

std::string program(const char* name) {
    const char* dir = getenv("QUILLARC_BIN");
    std::string d = dir ? dir : ".";
    return d + "/" + name;
}

// Starts whose idle memory is sampled, and the margin after the idle delay.
constexpr int memorystarts = 2;
constexpr auto idlemargin = std::chrono::milliseconds(1000);

void startup(benchmark::State& state, const char* name, const char* option = nullptr) {
    static display d;
    // Each start registers the application ID as on a desktop, on a bus
    // of the run's own.
    static sessionbus bus;
    std::string prog = program(name);
    if (access(prog.c_str(), X_OK) != 0) {
        state.SkipWithError("program not found (set QUILLARC_BIN to the build directory)");
        return;
    }
    setenv("QUILLARC_TRACE", "1", 1);
    double rss = 0, settled = 0;
    int sampled = 0;
    std::vector<double> times;
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) break;
        auto start = std::chrono::steady_clock::now();
        const char* argv[] = {prog.c_str(), option, nullptr};
        pid_t p = spawn(argv, fds[1]);
        close(fds[1]);
        std::string seen;
        char buf[512];
        ssize_t n;
        double ms = -1;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) {
            seen.append(buf, size_t(n));
            if (seen.find("first frame shown") != std::string::npos) {
                ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                               start)
                         .count();
                break;
            }
        }
        // Settle, then the resident memory of the idle program.
        usleep(300000);
        if (sampled < memorystarts && ms >= 0) {
            settled += statusfield(p, "VmRSS:") / 1024.0;
            std::this_thread::sleep_for(idlepark + idlemargin - std::chrono::milliseconds(300));
            rss += statusfield(p, "VmRSS:") / 1024.0;
            sampled++;
        }
        kill(p, SIGKILL);
        waitpid(p, nullptr, 0);
        close(fds[0]);
        if (ms < 0) {
            state.SkipWithError("no frame shown");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
        times.push_back(ms);
        // Steps traced after the shown frame are not waited for.
        seen.resize(std::min(seen.size(), seen.find("first frame shown")));
        addsteps(state, seen, double(state.max_iterations));
        usleep(200000);
    }
    if (sampled) {
        state.counters["idle_rss_mib"] = rss / sampled;
        state.counters["settled_rss_mib"] = settled / sampled;
    }
    // On a shared machine single starts swing widely: the fastest and the
    // middle start tell more than the mean.
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        state.counters["min_ms"] = times.front();
        state.counters["median_ms"] = times[times.size() / 2];
    }
}
// A full window of the program with a page of mixed text (hanzi of GB2312's
// common rows, Latin words, line breaks) in its editor.
std::vector<uint32_t> textpage() {
    constexpr int32_t w = 1920, h = 1034;
    headlessplatform plat;
    CquillarcDlg dialog{plat};
    dialog.oninitdialog(w, h);
    plat.settle();
    std::string t;
    uint32_t seed = 17;
    while (t.size() < 12000) {
        seed = seed * 1103515245u + 12345u;
        uint32_t r = seed >> 8;
        if (r % 6 == 0)
            t += r % 12 == 0 ? "stroke font " : "2026\r\n";
        else {
            t += char(0xB0 + (r >> 4) % 40);
            t += char(0xA1 + (r >> 12) % 94);
        }
    }
    putpage(*dialog.window.editor, t);
    dialog.window.editor->draw();
    const mybitmap& c = dialog.window.canvas;
    std::vector<uint32_t> page(c.pixels.get(), c.pixels.get() + size_t(c.width) * size_t(c.height));
    plat.shutdown();
    return page;
}

void canvaspage(benchmark::State& state, bool waking) {
    static const std::vector<uint32_t> page = textpage();
    size_t bytes = page.size() * 4;
    int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* a = id < 0 ? reinterpret_cast<void*>(-1) : shmat(id, nullptr, 0);
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    if (a == reinterpret_cast<void*>(-1)) {
        state.SkipWithError("no shared memory");
        return;
    }
    auto* pixels = static_cast<uint32_t*>(a);
    canvaspark park;
    size_t packed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        memcpy(pixels, page.data(), bytes);
        if (waking && !park.park(pixels, page.size())) {
            state.SkipWithError("not parked");
            break;
        }
        state.ResumeTiming();
        if (waking) {
            packed = park.packedbytes();
            park.wake();
        } else {
            if (!park.park(pixels, page.size())) {
                state.SkipWithError("not parked");
                break;
            }
            state.PauseTiming();
            packed = park.packedbytes();
            park.discard();
            state.ResumeTiming();
        }
        benchmark::ClobberMemory();
    }
    state.counters["packed_kib"] = double(packed) / 1024.0;
    shmdt(a);
}
BENCHMARK_CAPTURE(canvaspage, park, false)->Name("canvas_park")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(canvaspage, wake, true)->Name("canvas_wake")->Unit(benchmark::kMillisecond);

enum class refill { removed, removedpopulated, resident };

void canvasrefill(benchmark::State& state, refill how) {
    const size_t bytes = size_t(1920) * 1080 * 4;
    void* m = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) {
        state.SkipWithError("no shared memory");
        return;
    }
    char* p = static_cast<char*>(m);
    memset(p, 0xFF, bytes);
    for (auto _ : state) {
        if (how != refill::resident) {
            state.PauseTiming();
            if (madvise(p, bytes, MADV_REMOVE) != 0) {
                state.SkipWithError("MADV_REMOVE refused");
                break;
            }
            state.ResumeTiming();
        }
        if (how == refill::removedpopulated) madvise(p, bytes, MADV_POPULATE_WRITE);
        memset(p, 0xFF, bytes);
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
    }
    munmap(m, bytes);
}
BENCHMARK_CAPTURE(canvasrefill, removed, refill::removed)
    ->Name("canvas_refill")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(canvasrefill, removedpopulated, refill::removedpopulated)
    ->Name("canvas_refill_populated")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(canvasrefill, resident, refill::resident)
    ->Name("canvas_refill_resident")
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(startup, quillarc, "quillarc")
    ->Name("startup")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(startup, emptywindow, "emptywindow")
    ->Name("startup_emptywindow")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(startup, emptywindowlatin, "emptywindow", "--latin-title")
    ->Name("startup_emptywindow_latin")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
