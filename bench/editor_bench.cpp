// A full redraw of the editor: a whole program on the headless platform at
// 1920 x 1080, the editor filled with more mixed Chinese and Latin text than
// fits, at character sizes 50, 100, 200 and 300 (stroke width size * 0.06,
// as the size button sets it) and stroke styles 0 to 4; one iteration is one
// editview::draw. "editor_cold" draws with the character cache emptied
// before every draw (the first draw after a change of size, style or
// width); "editor" is the redraw of an unchanged page, the whole band
// drawn (a draw that finds the page unchanged leaves it alone). "editor_type"
// types one character at the start of a full page (the two evchar events
// of a hanzi, then the whole redraw that follows) on a 1920 x 1080 or a
// 3840 x 2160 canvas; the character is taken out again between
// iterations and the page drawn as it was, untimed, and the next one is
// another of eight hanzi, so every later character of the page moves by
// one cell from the picture on the canvas.
//
// "editor_cold" and its peer "pango_layout" are measured in real time
// (wall clock), not in the process's CPU time: the user waits for the
// first draw's wall-clock time, and the editor records the characters it
// misses on several threads, whose CPU times add up. The peer draws on one
// thread, so its figure is about the same either way; both are measured
// alike.
//
// Built with QUILLARC_PANGO_PEER (link pango and cairo): pango + cairo
// drawing the same visible lines (the text of each display line the editor
// shows, at the top of its row, black on white, the CJK font at the same
// pixel size) on a 1920 x 1080 RGB24 cairo image surface, cleared first.
// "pango" keeps the laid-out lines between draws (its best case);
// "pango_layout" lays the lines out again on every draw, as the editor does;
// "pango_type" does the same for the page with the character typed, on a
// surface of the canvas size.
//
// The brush style (its masks of coverage, not the character cache):
// "editor_brush" redraws the unchanged page from the masks kept,
// "editor_brush_cold" with the masks thrown away before every draw (real
// time, as editor_cold). Their peers "pango_ukai" and "pango_ukai_layout"
// are "pango" and "pango_layout" in AR PL UKai (a Kai face of the same
// Arphic origin as the brush outlines), antialiased in grey. The warm
// peer's glyph caches stay warm; the cold peer "pango_ukai_cold" draws each
// time at a size never drawn before (1/1024 pixel, pango's least step,
// larger than the last), so that neither pango nor cairo holds a glyph of
// it: a first draw, as the editor's with its masks thrown away.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "app/headless.h"
#include "app/quillarcdlg.h"
#include "editor/editview.h"
#include "font/brushdraw.h"
#include "font/charcache.h"
#include "font/gbk.h"
#include "font/settings.h"
#include "pagetext.h"

#ifdef QUILLARC_PANGO_PEER
#include <cairo.h>
#include <pango/pangocairo.h>
#endif

namespace {

constexpr int32_t benchwidth = 1920;
constexpr int32_t benchheight = 1080;
// Bytes of text, far more than one page at the smallest size.
constexpr int32_t textbytes = 20000;
// The CJK font of the peer.
constexpr const char* peerfont = "WenQuanYi Micro Hei";
// The brush style's peer font.
constexpr const char* kaifont = "AR PL UKai CN";

// Mixed text: runs of common hanzi (GB2312 rows B0-D7) with Latin words
// between them, a line break after every 60 to 100 characters. Fixed seed.
std::string mixedtext() {
    static const char* const words[] = {"the ",  "stroke ", "font ",    "Quill ",   "arc ",
                                        "2026 ", "GBK ",    "flight, ", "editor. ", "Pinyin "};
    std::string s;
    uint32_t seed = 2026;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    int32_t inrow = 0, limit = 60;
    while (int32_t(s.size()) < textbytes) {
        uint32_t r = next();
        if (r % 5 == 0) {
            const char* w = words[(r >> 4) % 10];
            s += w;
            inrow += int32_t(strlen(w));
        } else {
            s += char(0xB0 + (r >> 4) % 40);
            s += char(0xA1 + (r >> 12) % 94);
            inrow += 2;
        }
        if (inrow >= limit) {
            s += "\r\n";
            inrow = 0;
            limit = 60 + int32_t(next() % 41);
        }
    }
    return s;
}

struct program {
    headlessplatform plat;
    CquillarcDlg dialog{plat};
    program() {
        dialog.oninitdialog(benchwidth, benchheight);
        plat.settle();
        std::string t = mixedtext();
        putpage(editor(), t);
    }
    ~program() { plat.shutdown(); }
    editview& editor() { return *dialog.window.editor; }
    // The canvas size of the window (the editor laid out anew).
    void resize(int32_t w, int32_t h) {
        mybitmap& c = dialog.window.canvas;
        if (c.width == w && c.height == h) return;
        dialog.onsize(w, h);
        plat.settle();
    }
    // The size and style as the buttons set them.
    void set(int32_t size, int32_t style) {
        settings& set = dialog.window.set;
        set.charsize = size;
        set.strokewidth = size * 0.06;
        set.fontnumber = style;
        editor().relayout();
    }
};

program& benchprogram() {
    static program p;
    return p;
}

// The hanzi typed by editor_type, in turn.
constexpr const char* typed[] = {"\xce\xd2", "\xc3\xc7", "\xd7\xd6", "\xcc\xec",
                                 "\xc9\xcf", "\xb5\xc4", "\xba\xc3", "\xb1\xca"};

void editor(benchmark::State& state, bool cold) {
    program& p = benchprogram();
    p.resize(benchwidth, benchheight);
    p.set(int32_t(state.range(0)), int32_t(state.range(1)));
    editview& e = p.editor();
    // The whole band every time: a page with nothing changed is otherwise
    // left as it is, and a change of size, style or width redraws it whole.
    e.drawonlychanges = false;
    e.draw();  // fills the cache
    surface& on = p.dialog.window.drawing;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            on.chars->forget();
            if (on.brushes) on.brushes->clear();
            state.ResumeTiming();
        }
        e.draw();
        benchmark::DoNotOptimize(p.dialog.window.canvas.pixels[0]);
    }
    e.drawonlychanges = true;
    state.counters["lines"] = std::min(e.visiblelines, e.linecount - e.firstline);
    state.counters["columns"] = e.columns;
    if (!cold) state.counters["cachedspans"] = double(on.chars->spans());
    if (!cold && on.brushes && on.brushes->size() > 0)
        state.counters["maskbytes"] = double(on.brushes->bytes());
}

void editortype(benchmark::State& state) {
    program& p = benchprogram();
    p.resize(int32_t(state.range(0)), int32_t(state.range(0)) * 9 / 16);
    p.set(int32_t(state.range(1)), int32_t(state.range(2)));
    editview& e = p.editor();
    e.locate(0);
    e.firstline = 0;
    e.draw();
    size_t k = 0;
    for (auto _ : state) {
        const char* t = typed[k++ % std::size(typed)];
        e.onevent(evchar, int8_t(t[0]), 0, 0, 0, 0);
        e.onevent(evchar, int8_t(t[1]), 0, 0, 0, 0);
        benchmark::DoNotOptimize(p.dialog.window.canvas.pixels[0]);
        state.PauseTiming();
        e.backspace();
        e.firstline = 0;
        e.draw();  // the page as it was: the next keystroke moves every character again
        state.ResumeTiming();
    }
    e.draw();
    state.counters["lines"] = std::min(e.visiblelines, e.linecount - e.firstline);
    state.counters["columns"] = e.columns;
    state.counters["cachedspans"] = double(p.dialog.window.chars.spans());
}

void editorwarm(benchmark::State& state) {
    editor(state, false);
}
void editorcold(benchmark::State& state) {
    editor(state, true);
}

#ifdef QUILLARC_PANGO_PEER
// The editor's visible display lines at the current size: the text of each
// (without its line break) in UTF-8, and the row's top in canvas pixels.
struct visibleline {
    std::string utf8;
    int32_t top;
};

std::vector<visibleline> visiblelines(editview& e) {
    std::vector<visibleline> out;
    for (int32_t i = 0; i < e.visiblelines && i < e.linecount - e.firstline; i++) {
        int32_t k = e.firstline + i;
        std::string gbk(e.text.get() + e.linestarts[k],
                        size_t(e.linestarts[k + 1] - e.linestarts[k]));
        while (!gbk.empty() && (gbk.back() == '\n' || gbk.back() == '\r')) gbk.pop_back();
        out.push_back({gbktoutf8(gbk, badbytes::drop), e.port.top + i * e.lineheight});
    }
    return out;
}

// typing: the page with a hanzi typed at its start, on a canvas of the
// width in the first argument.
// font: the family; antialias: grey antialiasing asked for explicitly;
// fresh: every draw at a size never drawn before (laid out anew).
void pango(benchmark::State& state, bool relayout, bool typing = false, const char* font = peerfont,
           bool antialias = false, bool fresh = false) {
    program& p = benchprogram();
    int32_t w = typing ? int32_t(state.range(0)) : benchwidth;
    int32_t h = typing ? w * 9 / 16 : benchheight;
    int32_t arg = typing ? 1 : 0;
    p.resize(w, h);
    int32_t size = int32_t(state.range(arg));
    p.set(size, int32_t(state.range(arg + 1)));
    editview& e = p.editor();
    if (typing) {
        e.locate(0);
        e.firstline = 0;
        e.insertbytes(typed[0], 2);
        e.firstline = 0;
    }
    std::vector<visibleline> lines = visiblelines(e);
    if (typing) e.backspace();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    if (antialias) {
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        cairo_set_font_options(cr, o);
        cairo_font_options_destroy(o);
    }
    PangoFontDescription* desc = pango_font_description_from_string(font);
    pango_font_description_set_absolute_size(desc, double(size) * PANGO_SCALE);
    auto makelayouts = [&] {
        std::vector<PangoLayout*> layouts;
        for (const visibleline& l : lines) {
            PangoLayout* layout = pango_cairo_create_layout(cr);
            pango_layout_set_font_description(layout, desc);
            pango_layout_set_text(layout, l.utf8.data(), int(l.utf8.size()));
            layouts.push_back(layout);
        }
        return layouts;
    };
    auto drop = [](std::vector<PangoLayout*>& layouts) {
        for (PangoLayout* l : layouts) g_object_unref(l);
        layouts.clear();
    };
    std::vector<PangoLayout*> layouts = makelayouts();
    auto draw = [&] {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        for (size_t i = 0; i < lines.size(); i++) {
            cairo_move_to(cr, 0, lines[i].top);
            pango_cairo_show_layout(cr, layouts[i]);
        }
        cairo_surface_flush(surface);
    };
    draw();  // fills the glyph caches
    // The size in pango's units, for the fresh draws.
    int32_t units = size * PANGO_SCALE;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            pango_font_description_set_absolute_size(desc, double(++units));
            state.ResumeTiming();
        }
        if (relayout || fresh) {
            drop(layouts);
            layouts = makelayouts();
        }
        draw();
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface)[0]);
    }
    state.counters["lines"] = double(lines.size());
    drop(layouts);
    pango_font_description_free(desc);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

void pangowarm(benchmark::State& state) {
    pango(state, false);
}
void pangolayout(benchmark::State& state) {
    pango(state, true);
}
void pangotype(benchmark::State& state) {
    pango(state, true, true);
}
void pangokai(benchmark::State& state) {
    pango(state, false, false, kaifont, true);
}
void pangokailayout(benchmark::State& state) {
    pango(state, true, false, kaifont, true);
}
void pangokaicold(benchmark::State& state) {
    pango(state, true, false, kaifont, true, true);
}
#endif

// Sizes 50, 100, 200, 300 by styles 0 .. 4.
void sizesandstyles(benchmark::internal::Benchmark* b) {
    b->ArgNames({"size", "style"});
    for (int64_t size : {50, 100, 200, 300})
        for (int64_t style = 0; style <= 4; style++) b->Args({size, style});
    b->Unit(benchmark::kMillisecond);
}

// Sizes 50, 100, 200, 300 in the brush style.
void brushsizes(benchmark::internal::Benchmark* b) {
    b->ArgNames({"size", "style"});
    for (int64_t size : {50, 100, 200, 300}) b->Args({size, brushstyle});
    b->Unit(benchmark::kMillisecond);
}

// Canvas widths 1920 and 3840 (16:9) by sizes by styles.
void widthssizesandstyles(benchmark::internal::Benchmark* b) {
    b->ArgNames({"width", "size", "style"});
    for (int64_t width : {1920, 3840})
        for (int64_t size : {50, 100, 200, 300})
            for (int64_t style = 0; style <= 4; style++) b->Args({width, size, style});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(editortype)->Name("editor_type")->Apply(widthssizesandstyles);
BENCHMARK(editorwarm)->Name("editor")->Apply(sizesandstyles);
BENCHMARK(editorcold)->Name("editor_cold")->Apply(sizesandstyles)->UseRealTime();
BENCHMARK(editorwarm)->Name("editor_brush")->Apply(brushsizes);
BENCHMARK(editorcold)->Name("editor_brush_cold")->Apply(brushsizes)->UseRealTime();
#ifdef QUILLARC_PANGO_PEER
BENCHMARK(pangowarm)->Name("pango")->Apply(sizesandstyles);
BENCHMARK(pangolayout)->Name("pango_layout")->Apply(sizesandstyles)->UseRealTime();
BENCHMARK(pangotype)->Name("pango_type")->Apply(widthssizesandstyles);
BENCHMARK(pangokai)->Name("pango_ukai")->Apply(brushsizes);
BENCHMARK(pangokailayout)->Name("pango_ukai_layout")->Apply(brushsizes)->UseRealTime();
BENCHMARK(pangokaicold)->Name("pango_ukai_cold")->Apply(brushsizes)->UseRealTime();
#endif
