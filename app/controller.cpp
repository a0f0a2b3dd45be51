// The command controller: the canvas window's onevent. Reports each event on
// the right half of the status line, runs the window's own commands (the
// buttons "飞字", "显示", "字体", "大小" and "粗细", and "写字" from the
// menus and its key) and offers the event to the registered views.
#include "app/controller.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/mybitmapwin.h"
#include "editor/editview.h"
#include "fly/flight.h"
#include "fly/layout.h"
#include "fly/writing.h"
#include "font/gbk.h"
#include "font/settings.h"
#include "views/keys.h"
#include "views/myview.h"
#include "views/numbers.h"
#include "views/privatefile.h"
#include "views/statusline.h"

namespace {

// Replay of the stroke dump: where its strokes land, and how often the
// screen is updated while it draws (each segment would cost a whole copy of
// the canvas; a dump of a long line holds some hundred thousand segments).
constexpr int32_t replayx = 200;
constexpr int32_t replayy = 500;
constexpr int32_t replayreadbytes = 300;  // one read takes at most 299 bytes
constexpr auto replayrefreshevery = std::chrono::milliseconds(15);

// The double as an int32: truncated toward zero, NaN as 0, saturated.
int64_t truncate64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9.0e18) return INT64_MAX / 4;
    if (v <= -9.0e18) return INT64_MIN / 4;
    return int64_t(v);
}

int32_t clampint32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v);
}

}  // namespace

bool parsemove(const char* line, int32_t& x, int32_t& y) {
    const char* p = line;
    int32_t a, b;
    if (!readint(p, a) || *p != ',') return false;
    p++;
    if (!readint(p, b)) return false;
    x = a;
    y = b;
    return true;
}

bool parsepoint(const char* line, double& x, double& y) {
    const char* p = line;
    if (!readdouble(p, x) || *p != ',') return false;
    p++;
    return readdouble(p, y);
}

void replaystrokes(amybitmapwin& win, const std::string& path) {
    // The whole dump first, from a regular file only: a FIFO, a device or a
    // link is refused, and nothing waits on it.
    std::string dump;
    readoutcome got =
        path.empty() ? readoutcome::missing : readregularfile(path, maxstrokedump, dump);
    if (got == readoutcome::notregular)
        win.status.showstatus(utf8togbk(path + "不是普通文件，不能显示", badbytes::drop));
    else if (got == readoutcome::toolarge)
        win.status.showstatus(utf8togbk(path + "太大，不能显示", badbytes::drop));
    if (got != readoutcome::ok || dump.empty()) return;
    FILE* f = fmemopen(dump.data(), dump.size(), "r");
    if (!f) return;
    double px = 0.0, py = 0.0;
    char line[replayreadbytes];
    auto last = std::chrono::steady_clock::now();
    bool pending = false;
    while (fgets(line, sizeof line, f)) {
        int32_t ix, iy;
        double x, y;
        if (parsemove(line, ix, iy)) {
            px = ix;
            py = iy;
            continue;
        }
        if (!parsepoint(line, x, y)) break;
        win.canvas.drawline(
            clampint32(truncate64(px) + replayx), clampint32(truncate64(py) + replayy),
            clampint32(truncate64(x) + replayx), clampint32(truncate64(y) + replayy));
        px = x;
        py = y;
        pending = true;
        auto now = std::chrono::steady_clock::now();
        if (now - last >= replayrefreshevery) {
            win.desk.refresh();
            last = now;
            pending = false;
        }
    }
    fclose(f);
    if (pending) win.desk.refresh();
}

namespace {

// The editor's part in the commands (nothing while there is no editor).
void redraweditor(amybitmapwin& win) {
    if (win.editor) win.editor->draw();
}

void relayouteditor(amybitmapwin& win) {
    if (win.editor) win.editor->relayout();
}

// "飞字": flies the editor's cursor line with the parameters of the line
// below it (the default line without an editor).
void startflightfromeditor(amybitmapwin& win) {
    if (win.editor) {
        int32_t at = 0;
        std::string around = win.editor->linesaround(win.editor->cursor, 2 * flighttextsize, at);
        startflight(win, win.flight, around.data(), int32_t(around.size()), at);
    } else
        startflight(win, win.flight, nullptr, 0, 0);
}

// "写字": writes the editor's cursor line in stroke order.
void startwritingfromeditor(amybitmapwin& win) {
    if (win.editor) {
        int32_t at = 0;
        std::string around = win.editor->linesaround(win.editor->cursor, 2 * flighttextsize, at);
        startwriting(win, win.flight, around.data(), int32_t(around.size()), at);
    }
}

// The controller's own commands.
void nextfont(amybitmapwin& win) {
    int32_t f = win.set.fontnumber + 1;
    win.set.fontnumber = f > brushstyle ? 0 : f;
    redraweditor(win);
    win.status.showstatus(gbkmessage("|字体%d", int32_t(win.set.fontnumber)));
}

// The cycles of "大小" and "粗细".
constexpr int32_t sizes[] = {400, 200, 100, 50};
constexpr int32_t sizecount = 4;
constexpr double factors[] = {firststrokefactor, 0.03, 0.015, 0.01};
// The sizes Ctrl+wheel steps through: the cycle's and the first start's.
constexpr int32_t wheelsizes[] = {400, 200, 100, 50, firstruncharsize};

void showsize(amybitmapwin& win) {
    relayouteditor(win);
    redraweditor(win);
    win.status.showstatus(gbkmessage("|字号%d", int32_t(win.set.charsize)));
}

// The next smaller size of the cycle; from its smallest (or a size below
// it) the largest.
void nextsize(amybitmapwin& win) {
    int32_t now = win.set.charsize, step = 0;
    while (step < sizecount && sizes[step] >= now) step++;
    win.sizestep = step < sizecount ? step : 0;
    win.set.charsize = sizes[win.sizestep];
    win.set.strokewidth = win.set.charsize * firststrokefactor;
    showsize(win);
}

// Ctrl+wheel: the next larger (or smaller) of wheelsizes; the stroke keeps
// its factor, the cycle goes on from the place the size stands at.
void wheelsize(amybitmapwin& win, bool larger) {
    int32_t now = win.set.charsize, best = 0;
    for (int32_t s : wheelsizes) {
        bool beyond = larger ? s > now : s < now;
        if (beyond && (best == 0 || (larger ? s < best : s > best))) best = s;
    }
    if (best == 0) return;
    win.set.charsize = best;
    win.sizestep = sizecount - 1;
    for (int32_t i = 0; i < sizecount; i++)
        if (sizes[i] == best) win.sizestep = i;
    win.set.strokewidth = win.set.charsize * factors[win.widthstep & 3];
    showsize(win);
}

void nextwidth(amybitmapwin& win) {
    win.widthstep = win.widthstep >= 3 ? 0 : win.widthstep + 1;
    win.set.strokewidth = win.set.charsize * factors[win.widthstep];
    redraweditor(win);
    win.status.showstatus(gbkmessage("|笔划粗细%f", double(win.set.strokewidth)));
}

// Whether the protocol knows the event type.
bool knownevent(int32_t type) {
    return !(type < 0 || (type >= 3 && type <= 99) || (type >= 102 && type <= 299));
}

}  // namespace

bool amybitmapwin::onevent(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    if (!knownevent(type)) return false;
    // Escape ends a running flight or writing, and does nothing else.
    if (type == evkey && a == vkescape && flight.flightbusy.load()) {
        flight.flightstop.store(true);
        return true;
    }
    if (type == evwheel && (c & mousectrlheld)) {
        wheelsize(*this, d > 0);
        return true;
    }
    switch (showevents || type >= evbutton ? type : -1) {
        case evclick:
            status.showstatus(gbkmessage("|左键单击，x=%d,y=%d", a, b));
            break;
        case evmove:
            status.showstatus(gbkmessage("|鼠标移动，x=%d,y=%d", a, b));
            break;
        case evkey:
            status.showstatus(gbkmessage("|键按下键值为%d, 标志为%x", a, b));
            break;
        case evchar:
            status.showstatus(gbkmessage("|字符信息为%d, 标志为%x", a, b));
            break;
        case evfly:
            startflightfromeditor(*this);
            break;
        case evreplay:
            status.showstatus(gbkmessage("|按钮%d按下", type));
            replaystrokes(*this, flight.strokedump);
            break;
        case evfont:
            nextfont(*this);
            break;
        case evsize:
            nextsize(*this);
            break;
        case evwidth:
            nextwidth(*this);
            break;
        case evwrite:
            startwritingfromeditor(*this);
            break;
    }
    return offerviews(type, a, b, c, d, e);
}
