// The command controller: the canvas window's onevent. Reports each event on
// the right half of the status line, runs the window's own commands (the
// buttons "飞字", "显示", "字体", "大小" and "粗细") and offers the event to
// the registered views.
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
#include "font/gbk.h"
#include "font/settings.h"
#include "views/keys.h"
#include "views/myview.h"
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

// Reads an int the way scanf's %d does (white space, sign, digits),
// saturated to int32. Advances p; false when no digit follows.
bool scanint(const char*& p, int64_t& v) {
    const char* s = p;
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) s++;
    const char* d = s;
    if (*d == '+' || *d == '-') d++;
    if (*d < '0' || *d > '9') return false;
    errno = 0;
    char* end = nullptr;
    long long r = strtoll(s, &end, 10);
    v = clampint32(r);
    p = end;
    return true;
}

// Reads a double the way scanf's %lf does. Advances p.
bool scandouble(const char*& p, double& v) {
    char* end = nullptr;
    v = strtod(p, &end);
    if (end == p) return false;
    p = end;
    return true;
}

}  // namespace

bool parsemove(const char* line, int32_t& x, int32_t& y) {
    const char* p = line;
    int64_t a, b;
    if (!scanint(p, a) || *p != ',') return false;
    p++;
    if (!scanint(p, b)) return false;
    x = int32_t(a);
    y = int32_t(b);
    return true;
}

bool parsepoint(const char* line, double& x, double& y) {
    const char* p = line;
    if (!scandouble(p, x) || *p != ',') return false;
    p++;
    return scandouble(p, y);
}

void replaystrokes(amybitmapwin& win, const std::string& path) {
    // The whole dump first, from a regular file only: a FIFO, a device or a
    // link is refused, and nothing waits on it.
    std::string dump;
    readoutcome got =
        path.empty() ? readoutcome::missing : readregularfile(path, maxstrokedump, dump);
    if (got == readoutcome::notregular)
        win.status.showstatus(utf8togbk(path + "不是普通文件，不能显示"));
    else if (got == readoutcome::toolarge)
        win.status.showstatus(utf8togbk(path + "太大，不能显示"));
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
    if (win.editor)
        startflight(win, win.flight, win.editor->text.get(), win.editor->length,
                    win.editor->cursor);
    else
        startflight(win, win.flight, nullptr, 0, 0);
}

// A status message format, converted once from the source's UTF-8 to GBK.
struct gbkformat {
    std::string text;
    explicit gbkformat(const char* utf8) : text(utf8togbk(utf8)) {}
    const char* operator()() const { return text.c_str(); }
};

// The controller's own commands.
void nextfont(amybitmapwin& win) {
    static const gbkformat fontformat("|字体%d");
    int32_t f = win.set.fontnumber + 1;
    win.set.fontnumber = f > brushstyle ? 0 : f;
    redraweditor(win);
    win.status.showstatusf(fontformat(), int32_t(win.set.fontnumber));
}

void nextsize(amybitmapwin& win) {
    static const gbkformat sizeformat("|字号%d");
    static const int32_t sizes[] = {400, 200, 100, 50};
    win.sizestep = win.sizestep >= 3 ? 0 : win.sizestep + 1;
    win.set.charsize = sizes[win.sizestep];
    win.set.strokewidth = win.set.charsize * 0.06;
    relayouteditor(win);
    redraweditor(win);
    win.status.showstatusf(sizeformat(), int32_t(win.set.charsize));
}

void nextwidth(amybitmapwin& win) {
    static const gbkformat widthformat("|笔划粗细%f");
    static const double factors[] = {0.06, 0.03, 0.015, 0.01};
    win.widthstep = win.widthstep >= 3 ? 0 : win.widthstep + 1;
    win.set.strokewidth = win.set.charsize * factors[win.widthstep];
    redraweditor(win);
    win.status.showstatusf(widthformat(), double(win.set.strokewidth));
}

// Whether the protocol knows the event type.
bool knownevent(int32_t type) {
    return !(type < 0 || (type >= 3 && type <= 99) || (type >= 102 && type <= 299));
}

}  // namespace

bool amybitmapwin::onevent(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    static const gbkformat clickformat("|左键单击，x=%d,y=%d");
    static const gbkformat moveformat("|鼠标移动，x=%d,y=%d");
    static const gbkformat keyformat("|键按下键值为%d, 标志为%x");
    static const gbkformat charformat("|字符信息为%d, 标志为%x");
    static const gbkformat buttonformat("|按钮%d按下");

    if (!knownevent(type)) return false;
    switch (type) {
        case evclick:
            status.showstatusf(clickformat(), a, b);
            break;
        case evmove:
            status.showstatusf(moveformat(), a, b);
            break;
        case evkey:
            status.showstatusf(keyformat(), a, b);
            break;
        case evchar:
            status.showstatusf(charformat(), a, b);
            break;
        case evfly:
            startflightfromeditor(*this);
            break;
        case evreplay:
            status.showstatusf(buttonformat(), type);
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
    }
    return offerviews(type, a, b, c, d, e);
}
