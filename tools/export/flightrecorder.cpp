#include "tools/export/flightrecorder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/headless.h"
#include "app/quillarcdlg.h"
#include "editor/editview.h"
#include "fly/writing.h"
#include "font/settings.h"
#include "tools/export/filmfit.h"
#include "views/buttongroup.h"
#include "views/keys.h"

namespace {

// The button "飞字" in the bar.
constexpr int32_t flybutton = 7;

}  // namespace

namespace {

// A span [from, to) of program time; the last span of a film may include
// its end.
struct span {
    int32_t from, to;
};

// The spans of the show o asks for, before the cut to fromms .. toms.
std::vector<span> showspans(const filmoptions& o, bool& closed) {
    auto keep = [&](int32_t length) { return o.holdms < 0 ? length : std::min(o.holdms, length); };
    closed = false;
    if (o.write) {
        int32_t written = o.writems - writeholdms;
        return {{0, written + (o.holdms < 0 ? writeholdms : std::min(o.holdms, writeholdms))}};
    }
    if (o.outandback) {
        int32_t h = (o.holdms < 0 ? loopholdms : std::min(o.holdms, 2 * (flyoutms - layoutms))) / 2;
        return {{flyoutms - h, arrivalms + h}, {flybackms - h, homems + h}};
    }
    if (o.outonly) {
        closed = true;
        return {{flyoutms - keep(flyoutms - layoutms), arrivalms}};
    }
    if (o.holdms < 0) return {{0, showms}};
    // Each still phase held at most holdms: the text, the layout, the
    // arrival and home.
    std::vector<span> s = {
        {0, keep(layoutms)},
        {flyoutms - keep(flyoutms - layoutms), arrivalms + keep(flybackms - arrivalms)},
        {flybackms, homems + keep(showms - homems)}};
    return s;
}

}  // namespace

int32_t filmtimes::duration(int32_t i) const {
    if (i + 1 >= count) return int32_t(1000 / fps);
    return int32_t(int64_t(i + 1) * 1000 / fps - int64_t(i) * 1000 / fps);
}

int32_t filmtimes::length() const {
    return count ? int32_t(int64_t(count - 1) * 1000 / fps + 1000 / fps) : 0;
}

filmtimes filmschedule(const filmoptions& o) {
    filmtimes t;
    t.fps = o.fps < minfilmfps ? minfilmfps : o.fps > maxfilmfps ? maxfilmfps : o.fps;
    bool closed = false;
    std::vector<span> spans = showspans(o, closed);
    // The cut: from fromms, up to toms and including it.
    if (o.fromms >= 0 || o.toms >= 0) {
        int32_t lo = std::max(o.fromms, 0), hi = o.toms >= 0 ? o.toms
                                                 : o.write   ? o.writems
                                                             : showms;
        std::vector<span> cut;
        for (const span& s : spans)
            if (std::max(s.from, lo) < std::min(s.to, hi))
                cut.push_back({std::max(s.from, lo), std::min(s.to, hi)});
        // From and to the same moment: that one frame.
        if (cut.empty() && lo == hi)
            for (const span& s : spans)
                if (s.from <= hi && hi <= s.to) cut = {{hi, hi}};
        spans = cut;
        if (o.toms >= 0) closed = true;
    }
    int64_t total = 0;
    for (const span& s : spans) total += s.to - s.from;
    if (spans.empty()) return t;
    const double speed = o.speed > 0 ? o.speed : 1.0;
    // Program milliseconds into the spans of frame i.
    auto into = [&](int64_t i) {
        if (speed == 1.0) return i * 1000 / t.fps;
        return int64_t(std::floor(double(i) * 1000.0 * speed / t.fps + 1e-6));
    };
    for (int64_t i = 0;; i++) {
        int64_t p = into(i);
        if (closed ? p > total : p >= total) break;
        int64_t left = p;
        size_t k = 0;
        while (k + 1 < spans.size() && left >= spans[k].to - spans[k].from) {
            left -= spans[k].to - spans[k].from;
            k++;
        }
        t.moments.push_back(int32_t(spans[k].from + left));
    }
    t.count = int32_t(t.moments.size());
    t.start = t.count ? t.moments.front() : 0;
    return t;
}

bool recordflight(const filmoptions& o,
                  const std::function<bool(const uint32_t* pixels, int32_t index)>& frame) {
    headlessplatform plat;
    bool finished = false;
    {
        // The exporter's flight writes no stroke dump.
        programfiles files;
        files.strokedump.clear();
        CquillarcDlg dialog(plat, files);
        dialog.oninitdialog(o.width * o.scale, o.height * o.scale);
        plat.settle();
        // The text and its parameter line in the editor, the cursor on the
        // text, as a person would leave them before pressing "飞字".
        {
            holdcanvas hold(dialog.window.lock);
            editview& e = *dialog.editor;
            for (size_t i = 0; i < o.text.size();) {
                int32_t k = gbkcharbytes(o.text.data() + i, o.text.size() - i);
                if (k > 1)
                    e.insertbytes(o.text.data() + i, k);
                else
                    e.insertbytes(uint8_t(o.text[i]));
                i += size_t(k);
            }
            if (!o.params.empty()) {
                e.insertlinebreak();
                for (char c : o.params) e.insertbytes(uint8_t(c));
            }
            e.locate(0);
            dialog.window.set.fontnumber = o.style;
            // Characters without a glyph as the window shows them on its
            // first run: boxes.
            dialog.window.set.glyphlessboxes = true;
            dialog.window.set.writestrokems = o.strokems;
            dialog.window.set.writepausems = o.pausems;
        }
        if (o.write) {
            // "写字", as its key runs it.
            holdcanvas hold(dialog.window.lock);
            dialog.window.onevent(evwrite, 0, 0, 0, 0, 0);
        } else {
            // The press of "飞字", at the middle of its button.
            const viewport& b = dialog.buttonbar->buttons[flybutton]->port;
            dialog.window.onlbuttondown(1, (b.left + b.right) / 2, (b.top + b.bottom) / 2);
        }
        plat.settle();

        filmtimes times = filmschedule(o);
        std::vector<uint32_t> fitted;
        if (o.scale > 1 || o.margin > 0) fitted.resize(size_t(o.width) * size_t(o.height));
        int64_t origin = plat.now();
        finished = true;
        for (int32_t i = 0; i < times.count; i++) {
            int64_t wanted = origin + times.at(i);
            if (wanted > plat.now()) plat.advance(wanted - plat.now());
            holdcanvas hold(dialog.window.lock);
            const uint32_t* p = dialog.window.canvas.pixels.get();
            if (!fitted.empty()) {
                fitframe(p, o.width, o.height, o.scale, o.margin, fitted.data());
                p = fitted.data();
            }
            if (!frame(p, i)) {
                finished = false;
                break;
            }
        }
        // The program's threads use the dialog: end them before it goes.
        plat.shutdown();
    }
    return finished;
}
