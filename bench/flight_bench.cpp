// The flight's frames: one frame (clear the canvas, transform and draw every
// record) at 1920 x 1080 for the default line and for full 79-byte lines,
// and, built with QUILLARC_CAIRO_PEER (link cairo), cairo stroking the same
// transformed polylines 3 pixels wide without antialiasing into the same
// buffer after the same clear. In the brush style the frame fills every
// record's piece, antialiased; its peer builds one cairo path of the same
// transformed pieces (the same ones passed over off the canvas, each
// quadratic as the cubic that draws it) and fills it, antialiased, by the
// nonzero rule into the same buffer after the same clear. Also the resident
// memory of a program before, during and after whole flights on the
// headless platform.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/headless.h"
#include "app/quillarcdlg.h"
#include "canvas/mybitmap.h"
#include "fly/flight.h"
#include "fly/flightbrush.h"
#include "fly/flightstroke.h"
#include "fly/layout.h"
#include "font/font.h"
#include "font/settings.h"
#include "procstatus.h"

#ifdef QUILLARC_CAIRO_PEER
#include <cairo.h>
#endif

namespace {

constexpr int32_t benchwidth = 1920;
constexpr int32_t benchheight = 1080;

// "北国风光千里冰封万里雪飘" in GBK.
const std::string defaultline =
    "\xb1\xb1\xb9\xfa\xb7\xe7\xb9\xe2\xc7\xa7\xc0\xef\xb1\xf9\xb7\xe2\xcd\xf2\xc0\xef\xd1\xa9"
    "\xc6\xae";

// 79 bytes: the default line three times, its first three characters, "!".
std::string fullline() {
    return defaultline + defaultline + defaultline + defaultline.substr(0, 6) + "!";
}

// 79 bytes of the built-in font's glyph with the most path points (A1 F1)
// and a lone lead byte.
std::string complexline() {
    std::string s;
    for (int i = 0; i < 39; i++) s += "\xa1\xf1";
    return s + "\xb0";
}

// The resident memory of this process, kilobytes.
long vmrss() {
    return procstatusfield("/proc/self/status", "VmRSS:");
}

// Records for a line, laid out and with their walks, as a flight has them
// when it starts flying.
// The records the frame benchmarks draw, with the settings at their start
// values.
struct benchrecords {
    settings set;
    flightstores st;
};
benchrecords& records() {
    static benchrecords r;
    return r;
}

void prepareline(const std::string& text, int32_t style = 1) {
    flightstores& st = records().st;
    st.reserve();
    st.empty();
    records().set.fontnumber = style;
    layoutflightstrokes(builtinfont(), st, records().set, text.c_str());
    records().set.fontnumber = 1;
    flightrandom random;
    for (int32_t i = 0; i < records().st.flightcount; i++)
        starttrack(records().st.flightstrokes[i], random);
    for (int32_t i = 0; i < records().st.flightcount; i++) {
        jointrack(records().st.flightstrokes[i], random, flightshiftpixels, flightshiftpixels);
        joinangles(records().st.flightstrokes[i], random);
    }
}

int64_t pathpoints() {
    int64_t n = 0;
    for (int32_t i = 0; i < records().st.flightcount; i++) n += records().st.flightstrokes[i].npath;
    return n;
}

mybitmap& benchcanvas() {
    static mybitmap canvas(benchwidth, benchheight);
    return canvas;
}

// One frame as the flight draws it, cycling through frames 0 .. 999.
void flightframe(benchmark::State& state, const std::string& text) {
    mybitmap& canvas = benchcanvas();
    prepareline(text);
    int32_t t = 0;
    for (auto _ : state) {
        canvas.clearwhite();
        for (int32_t i = 0; i < records().st.flightcount; i++) {
            records().st.flightstrokes[i].frame = t;
            drawforward(canvas, records().st.flightstrokes[i]);
        }
        benchmark::DoNotOptimize(canvas.pixels[0]);
        t = (t + 1) % flightframes;
    }
    state.counters["records"] = records().st.flightcount;
    state.counters["pathpoints"] = double(pathpoints());
}

// One frame in the brush style, cycling through frames 0 .. 999.
void brushframe(benchmark::State& state, const std::string& text) {
    mybitmap& canvas = benchcanvas();
    prepareline(text, brushstyle);
    flightstores& st = records().st;
    int32_t t = 0;
    for (auto _ : state) {
        canvas.clearwhite();
        for (int32_t i = 0; i < st.flightcount; i++) st.flightstrokes[i].frame = t;
        drawrecords(canvas, st, 1);
        benchmark::DoNotOptimize(canvas.pixels[0]);
        t = (t + 1) % flightframes;
    }
    state.counters["records"] = st.flightcount;
    state.counters["piecepoints"] = double(st.pieces.shape.points.size());
}

#ifdef QUILLARC_CAIRO_PEER
// cairo drawing black into the bench canvas: clear() as the flight clears
// it and starts a new path, done() when the frame is drawn.
struct cairocanvas {
    mybitmap& canvas;
    cairo_surface_t* surface;
    cairo_t* cr;
    explicit cairocanvas(mybitmap& c)
        : canvas(c),
          surface(cairo_image_surface_create_for_data(
              reinterpret_cast<unsigned char*>(c.pixels.get()), CAIRO_FORMAT_RGB24, c.width,
              c.height, c.width * 4)),
          cr(cairo_create(surface)) {
        cairo_set_source_rgb(cr, 0, 0, 0);
    }
    ~cairocanvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    cairocanvas(const cairocanvas&) = delete;
    cairocanvas& operator=(const cairocanvas&) = delete;
    void clear() {
        cairo_surface_flush(surface);
        canvas.clearwhite();
        cairo_surface_mark_dirty(surface);
        cairo_new_path(cr);
    }
    void done() {
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(canvas.pixels[0]);
    }
};

// The same brush frames filled by cairo: the same clear, the pieces
// transformed as the flight transforms them, one path of all of them,
// cairo_fill with cairo's default antialiasing and the winding rule.
void cairobrushframe(benchmark::State& state, const std::string& text) {
    mybitmap& canvas = benchcanvas();
    prepareline(text, brushstyle);
    const flightstores& st = records().st;
    const brushshape& shape = st.pieces.shape;
    cairocanvas cc(canvas);
    cairo_t* cr = cc.cr;
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    std::vector<double> qx, qy;
    std::vector<bool> on;
    int32_t t = 0;
    for (auto _ : state) {
        cc.clear();
        for (int32_t i = 0; i < st.flightcount; i++) {
            const flightstroke& r = st.flightstrokes[i];
            const flightpieces::piece& p = st.pieces.pieces[size_t(i)];
            double far = p.reach + std::fabs(r.trackz[t]) + 2;
            if (r.trackx[t] + far < 0 || r.trackx[t] - far > canvas.width ||
                r.tracky[t] + far < 0 || r.tracky[t] - far > canvas.height)
                continue;
            frameview v(r, t);
            bool mirrored = v.cy * v.cp < 0;
            for (int32_t c = p.firstcontour; c < p.firstcontour + p.contours; c++) {
                int32_t from = c == 0 ? 0 : shape.ends[size_t(c) - 1] + 1;
                int32_t to = shape.ends[size_t(c)];
                qx.clear(), qy.clear(), on.clear();
                for (int32_t k = from; k <= to; k++) {
                    const brushshape::point& q = shape.points[size_t(mirrored ? from + to - k : k)];
                    qx.push_back(v.qx(q.x, q.y));
                    qy.push_back(v.qy(q.x, q.y));
                    on.push_back(q.on);
                }
                // From a point on the curve round the contour and back to it.
                size_t n = qx.size(), s0 = 0;
                while (s0 < n && !on[s0]) s0++;
                if (s0 == n) continue;
                cairo_move_to(cr, qx[s0], qy[s0]);
                double lx = qx[s0], ly = qy[s0];
                for (size_t j = 1; j <= n; j++) {
                    size_t k = (s0 + j) % n;
                    if (on[k]) {
                        cairo_line_to(cr, qx[k], qy[k]);
                        lx = qx[k], ly = qy[k];
                        continue;
                    }
                    size_t e = (k + 1) % n;
                    double ex = qx[e], ey = qy[e];
                    cairo_curve_to(cr, lx + 2.0 / 3 * (qx[k] - lx), ly + 2.0 / 3 * (qy[k] - ly),
                                   ex + 2.0 / 3 * (qx[k] - ex), ey + 2.0 / 3 * (qy[k] - ey), ex,
                                   ey);
                    lx = ex, ly = ey;
                    j++;
                }
                cairo_close_path(cr);
            }
        }
        cairo_fill(cr);
        cc.done();
        t = (t + 1) % flightframes;
    }
    state.counters["records"] = st.flightcount;
}

// The same frames stroked by cairo: the same clear, the same transformed
// and rounded points, one 3-pixel polyline per record, no antialiasing.
void cairoframe(benchmark::State& state, const std::string& text) {
    mybitmap& canvas = benchcanvas();
    prepareline(text);
    cairocanvas cc(canvas);
    cairo_t* cr = cc.cr;
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 3.0);
    int32_t t = 0;
    for (auto _ : state) {
        cc.clear();
        for (int32_t i = 0; i < records().st.flightcount; i++) {
            const flightstroke& r = records().st.flightstrokes[i];
            frameview v(r, t);
            for (int32_t k = 0; k < r.npath; k++) {
                double px = r.pathx[k], py = r.pathy[k];
                double x = toint(v.qx(px, py) + 0.5) + 0.5, y = toint(v.qy(px, py) + 0.5) + 0.5;
                if (k == 0)
                    cairo_move_to(cr, x, y);
                else
                    cairo_line_to(cr, x, y);
            }
        }
        cairo_stroke(cr);
        cc.done();
        t = (t + 1) % flightframes;
    }
    state.counters["records"] = records().st.flightcount;
}
#endif

// Whole flights of the default line, a full line and a full line of the
// densest glyph, one after the other, in a program
// on the headless platform, 1920 x 1080, in a scratch working directory:
// VmRSS before any flight, its peak during each flight (sampled at every
// shown frame) and after each, in MiB.
void flightmemory(benchmark::State& state) {
    std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::path scratch = std::filesystem::temp_directory_path() /
                                    ("quillarc-flightbench-" + std::to_string(getpid()));
    std::filesystem::create_directories(scratch);
    std::filesystem::current_path(scratch);
    for (auto _ : state) {
        headlessplatform plat;
        CquillarcDlg dialog(plat);
        dialog.oninitdialog(benchwidth, benchheight);
        plat.settle();
        double mib = 1.0 / 1024;
        state.counters["before"] = vmrss() * mib;
        long peak = 0;
        plat.shows = &dialog.window.canvas;
        plat.onpresent = [&](const uint32_t*, int32_t, int32_t) { peak = std::max(peak, vmrss()); };
        const std::string lines[] = {defaultline + "\r\n", fullline() + "\r\n",
                                     complexline() + "\r\n"};
        const char* names[] = {"defaultline", "fullline", "complexline"};
        for (int i = 0; i < 3; i++) {
            peak = 0;
            startflight(dialog.window, dialog.window.flight, lines[i].c_str(),
                        int32_t(lines[i].size()), 0);
            plat.advance(46000);
            plat.settle();
            state.counters[std::string(names[i]) + "_peak"] = peak * mib;
            state.counters[std::string(names[i]) + "_after"] = vmrss() * mib;
            state.counters[std::string(names[i]) + "_records"] =
                dialog.window.flight.stores.flightcount;
        }
        plat.onpresent = nullptr;
        plat.shutdown();
    }
    std::filesystem::current_path(was);
    std::filesystem::remove_all(scratch);
}

}  // namespace

BENCHMARK(flightmemory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(flightframe, defaultline, defaultline)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(flightframe, fullline, fullline())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(flightframe, complexline, complexline())->Unit(benchmark::kMillisecond);
#ifdef QUILLARC_CAIRO_PEER
BENCHMARK_CAPTURE(cairoframe, defaultline, defaultline)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cairoframe, fullline, fullline())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cairoframe, complexline, complexline())->Unit(benchmark::kMillisecond);
#endif
BENCHMARK_CAPTURE(brushframe, defaultline, defaultline)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(brushframe, fullline, fullline())->Unit(benchmark::kMillisecond);
#ifdef QUILLARC_CAIRO_PEER
BENCHMARK_CAPTURE(cairobrushframe, defaultline, defaultline)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(cairobrushframe, fullline, fullline())->Unit(benchmark::kMillisecond);
#endif
