#include "fly/flight.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "canvas/mybitmap.h"
#include "fly/canvasturn.h"
#include "fly/flightbrush.h"
#include "fly/layout.h"
#include "font/settings.h"
#include "views/host.h"
#include "views/numbers.h"

namespace {

// The generator's largest draw, as a double.
constexpr double drawmax = 32767.0;
constexpr double twopi = 6.28318530717958;
// Largest turn of the heading per step: 10 degrees.
constexpr double maxturn = 0.17453292519943278;
// Largest depth step per frame.
constexpr double maxdepthstep = 0.1;
// Pixels walked per frame.
constexpr double stepsize = 2.0;
// A rate of turn from one draw: at most 10 degrees a frame either way, with
// pi taken as 3.1416.
double turnrate(flightrandom& random) {
    return ((2.0 * random.next() / drawmax - 1.0) * 10.0 * 2.0) * 3.1416 / 360.0;
}

// A walk from (x, y) into xs, ys, zs[0 .. flightframes).
void walk(flightrandom& random, double x, double y, double* xs, double* ys, double* zs) {
    xs[0] = x;
    ys[0] = y;
    zs[0] = 0;
    int32_t c = toint(random.next() * double(restframes) / drawmax + 0.5);
    for (int32_t t = 1; t <= c; t++) {
        xs[t] = x;
        ys[t] = y;
        zs[t] = 0;
    }
    double theta = random.next() * twopi / drawmax;
    x = x + stepsize * std::cos(theta);
    y = y + stepsize * std::sin(theta);
    double z = (random.next() / drawmax) * maxdepthstep;
    xs[c + 1] = x;
    ys[c + 1] = y;
    zs[c + 1] = z;
    for (int32_t t = c + 2; t < flightframes; t++) {
        theta = theta + (2.0 * random.next() / drawmax - 1.0) * maxturn;
        double dz = (random.next() * maxdepthstep) / drawmax;
        x = x + stepsize * std::cos(theta);
        y = y + stepsize * std::sin(theta);
        z = z + dz;
        xs[t] = x;
        ys[t] = y;
        zs[t] = z;
    }
}

// 0 before turnstartframe, then a running sum of the rate.
void ramp(double* a, double rate) {
    for (int32_t t = 0; t < turnstartframe; t++) a[t] = 0;
    double sum = 0;
    for (int32_t t = turnstartframe; t < flightframes; t++) a[t] = sum += rate;
}

// a[t] = (1 - w) a[t] + w b[999 - t], w = t / 999.
void blendbackwards(double* a, const double* b) {
    for (int32_t t = 0; t < flightframes; t++) {
        double w = t / double(flightframes - 1);
        a[t] = (1 - w) * a[t] + w * b[flightframes - 1 - t];
    }
}

// Draws the record in its frame, then moves the frame by step.
void drawrecord(mybitmap& canvas, flightstroke& r, int32_t step) {
    int32_t t = r.frame;
    if (t < 0 || t >= flightframes || !r.trackx || r.npath <= 0) return;
    r.frame = t + step;
    if (canvas.empty()) return;
    // A record wholly off the canvas is passed over: no point of it lands
    // further from the centre's position than the path's reach plus the
    // depth (rotations and tilts only shorten), plus the brush.
    double far2 = 0;
    for (int32_t k = 0; k < r.npath; k++)
        far2 = std::max(far2, r.pathx[k] * r.pathx[k] + r.pathy[k] * r.pathy[k]);
    double far = std::sqrt(far2) + std::fabs(r.trackz[t]) + std::max(canvas.thickness / 2, 1) + 2;
    double cx = r.trackx[t], cy = r.tracky[t];
    if (cx + far < 0 || cx - far > canvas.width || cy + far < 0 || cy - far > canvas.height) return;
    frameview v(r, t);
    // A segment whose ends both lie further than the brush radius beyond
    // one edge of the canvas plots nothing; it is passed over.
    int32_t reach = std::max(canvas.thickness / 2, 1);
    int64_t left = -int64_t(reach), right = int64_t(canvas.width) + reach;
    int64_t top = -int64_t(reach), bottom = int64_t(canvas.height) + reach;
    int32_t x0 = 0, y0 = 0;
    for (int32_t k = 0; k < r.npath; k++) {
        double px = r.pathx[k], py = r.pathy[k];
        int32_t x1 = toint(v.qx(px, py) + 0.5), y1 = toint(v.qy(px, py) + 0.5);
        if (k > 0 && !(x0 < left && x1 < left) && !(x0 >= right && x1 >= right) &&
            !(y0 < top && y1 < top) && !(y0 >= bottom && y1 >= bottom))
            canvas.drawthickline(x0, y0, x1, y1);
        x0 = x1;
        y0 = y1;
    }
}

// The record's piece in its frame into the filler, then the frame moved by
// step; as drawrecord for a frame outside the tracks.
void gatherpiece(const mybitmap& canvas, flightpieces& ps, flightstroke& r, int32_t i,
                 int32_t step) {
    int32_t t = r.frame;
    if (t < 0 || t >= flightframes || !r.trackx || r.npath <= 0) return;
    r.frame = t + step;
    if (canvas.empty()) return;
    const flightpieces::piece& p = ps.pieces[size_t(i)];
    // No point lands further from the centre's position than the piece's
    // reach plus the depth (rotations and tilts only shorten).
    double far = p.reach + std::fabs(r.trackz[t]) + 2;
    double cx = r.trackx[t], cy = r.tracky[t];
    if (cx + far < 0 || cx - far > canvas.width || cy + far < 0 || cy - far > canvas.height) return;
    frameview v(r, t);
    // A tilt past the edge (cos yaw cos pitch < 0) mirrors the piece: its
    // contours are then walked backwards so that all of them still turn the
    // same way and overlapping ones fill their union.
    bool mirrored = v.cy * v.cp < 0;
    const brushshape& s = ps.shape;
    for (int32_t c = p.firstcontour; c < p.firstcontour + p.contours; c++) {
        int32_t from = c == 0 ? 0 : s.ends[size_t(c) - 1] + 1, to = s.ends[size_t(c)];
        for (int32_t k = from; k <= to; k++) {
            const brushshape::point& q = s.points[size_t(mirrored ? from + to - k : k)];
            ps.filler.add(v.qx(q.x, q.y), v.qy(q.x, q.y), q.on);
        }
        ps.filler.close();
    }
}

// Clears the canvas and draws every record one frame on, under the lock.
void drawframe(canvasturn& snap, flightstores& st, int32_t step) {
    holdcanvas hold(snap.win.lock);
    snap.follow();
    mybitmap& canvas = snap.win.canvas;
    canvas.clearwhite();
    drawrecords(canvas, st, step);
}

void setframes(flightstores& st, int32_t t) {
    for (int32_t i = 0; i < st.flightcount; i++) st.flightstrokes[i].frame = t;
}

// Every phase of a flight over the window, from the snapshot to the restore.
void fly(program& win, flightstate& flight, const char* given) {
    flightstores& st = flight.stores;
    const std::atomic<bool>& stop = flight.flightstop;
    char text[flighttextsize] = {};
    if (given) strncpy(text, given, flighttextsize - 1);
    std::optional<canvasturn> snap;
    {
        holdcanvas hold(win.lock);
        snap.emplace(win);
    }
    if (!text[0]) memcpy(text, defaultflighttext, sizeof defaultflighttext);
    st.reserve();
    st.empty();

    // The text as glyphs.
    {
        holdcanvas hold(win.lock);
        snap->follow();
        win.canvas.clearwhite();
        drawflighttext(win.drawing.drawfont(), win.canvas, win.set, text);
    }
    win.desk.refresh();
    bool go = showpause(win, stop, textpausems);

    // The records, their walks, and frame 0.
    if (go) {
        layoutflight(win.drawing.drawfont(), st, win.set, text, flight.strokedump);
        flightrandom random;
        for (int32_t i = 0; i < st.flightcount; i++) starttrack(st.flightstrokes[i], random);
        for (int32_t i = 0; i < st.flightcount; i++) {
            jointrack(st.flightstrokes[i], random, flightshiftpixels, flightshiftpixels);
            joinangles(st.flightstrokes[i], random);
        }
        setframes(st, 0);
        drawframe(*snap, st, 1);
        win.desk.refresh();
        go = showpause(win, stop, laidoutpausems);
    }

    // Out, a rest at the far place, and back.
    if (go) {
        setframes(st, 0);
        for (int32_t f = 0; f < flightframes && go; f++) {
            drawframe(*snap, st, 1);
            win.desk.refresh();
            go = showpause(win, stop, framepausems);
        }
    }
    if (go) go = showpause(win, stop, arrivedpausems);
    if (go) {
        setframes(st, flightframes - 1);
        for (int32_t f = 0; f < flightframes && go; f++) {
            drawframe(*snap, st, -1);
            win.desk.refresh();
            go = showpause(win, stop, framepausems);
        }
    }
    if (go) showpause(win, stop, homepausems);

    // The picture from before (no refresh: the next paint shows it), with
    // what the views took in meanwhile drawn over it.
    holdcanvas hold(win.lock);
    snap->giveback();
}

}  // namespace

// "北国风光千里冰封万里雪飘" in GBK.
const char defaultflighttext[] =
    "\xb1\xb1\xb9\xfa\xb7\xe7\xb9\xe2\xc7\xa7\xc0\xef\xb1\xf9\xb7\xe2\xcd\xf2\xc0\xef\xd1\xa9"
    "\xc6\xae";

void starttrack(flightstroke& r, flightrandom& random) {
    if (!r.trackx) return;
    walk(random, r.centrex, r.centrey, r.trackx, r.tracky, r.trackz);
    ramp(r.spin, turnrate(random));
    ramp(r.yaw, turnrate(random));
    ramp(r.pitch, turnrate(random));
    r.frame = 0;
}

void jointrack(flightstroke& r, flightrandom& random, double dx, double dy) {
    if (!r.trackx) return;
    double sx[flightframes], sy[flightframes], sz[flightframes];
    walk(random, dx + r.centrex, dy + r.centrey, sx, sy, sz);
    blendbackwards(r.trackx, sx);
    blendbackwards(r.tracky, sy);
    blendbackwards(r.trackz, sz);
}

void joinangles(flightstroke& r, flightrandom& random) {
    if (!r.trackx) return;
    double ra = turnrate(random), rb = turnrate(random), rc = turnrate(random);
    double a[flightframes], b[flightframes], c[flightframes];
    ramp(a, ra);
    ramp(b, rb);
    ramp(c, rc);
    blendbackwards(r.spin, a);
    blendbackwards(r.yaw, b);
    blendbackwards(r.pitch, c);
}

void flightpoint(const flightstroke& r, int32_t t, double px, double py, double& qx, double& qy) {
    if (!r.trackx) {
        qx = px;
        qy = py;
        return;
    }
    frameview v(r, std::clamp(t, 0, flightframes - 1));
    qx = v.qx(px, py);
    qy = v.qy(px, py);
}

void drawforward(mybitmap& canvas, flightstroke& record) {
    drawrecord(canvas, record, 1);
}
void drawbackward(mybitmap& canvas, flightstroke& record) {
    drawrecord(canvas, record, -1);
}

void drawrecords(mybitmap& canvas, flightstores& st, int32_t step) {
    flightpieces& ps = st.pieces;
    for (int32_t i = 0; i < st.flightcount; i++) {
        if (ps.used && size_t(i) < ps.pieces.size()) {
            gatherpiece(canvas, ps, st.flightstrokes[i], i, step);
            // A character's pieces at once.
            size_t next = size_t(i) + 1;
            if (next >= ps.pieces.size() ||
                ps.pieces[next].character != ps.pieces[size_t(i)].character)
                ps.filler.fill(canvas, canvas.pencolour);
        } else {
            drawrecord(canvas, st.flightstrokes[i], step);
        }
    }
}

int flightthread(program& window, flightstate& flight, const char* text) {
    if (flight.flightbusy.exchange(true)) return 0;
    flight.flightstop.store(false);
    fly(window, flight, text);
    flight.flightbusy.store(false);
    return 0;
}

int32_t readflightparams(const char* line, double& t, int32_t& w, int32_t& h) {
    if (!line) return 0;
    const char* s = line;
    if (!readdouble(s, t)) return 0;
    if (*s != ',') return 1;
    s++;
    if (!readint(s, w)) return 1;
    if (*s != ',') return 2;
    s++;
    if (!readint(s, h)) return 2;
    return 3;
}

void cursorflightline(const char* text, int32_t length, int32_t cursor,
                      char (&line)[flighttextsize], char (&params)[flighttextsize]) {
    memset(line, 0, sizeof line);
    memset(params, 0, sizeof params);
    // The text ends at its length or at a zero before it.
    int32_t end = text && length > 0 ? int32_t(strnlen(text, size_t(length))) : 0;
    // The cursor's line, at most 79 bytes of it.
    int32_t start = std::clamp(cursor, 0, end);
    // A cursor on the LF of its line's break belongs to that line.
    if (start < end && start > 0 && text[start] == '\n' && text[start - 1] == '\r') start--;
    while (start > 0 && text[start - 1] != '\r' && text[start - 1] != '\n') start--;
    int32_t n = std::min(flighttextsize - 1, end - start);
    if (n > 0) memcpy(line, text + start, size_t(n));
    for (int32_t i = 0; i < n; i++)
        if (line[i] == '\r' || line[i] == '\n') {
            line[i] = 0;
            break;
        }
    // The parameter line: after the text taken, past one line break.
    int32_t p = start + int32_t(strlen(line));
    if (p < end && (text[p] == '\r' || text[p] == '\n')) p++;
    int32_t m = std::min(flighttextsize - 1, end - p);
    if (m > 0) memcpy(params, text + p, size_t(m));
}

void flightsettings(const char* params, double& t, int32_t& w, int32_t& h) {
    t = defaultstrokewidth;
    w = defaultcharsize;
    h = defaultcharsize;
    int32_t got = readflightparams(params, t, w, h);
    if (got < 1) t = defaultstrokewidth;
    if (got < 2) w = defaultcharsize;
    if (got < 3) h = got == 2 ? w : defaultcharsize;
}

void startflight(program& window, flightstate& flight, const char* text, int32_t length,
                 int32_t cursor) {
    cursorflightline(text, length, cursor, flight.flighttext, flight.flightparams);
    double t;
    int32_t w, h;
    flightsettings(flight.flightparams, t, w, h);
    window.set.flightstrokewidth = t;
    window.set.flightcharwidth = w;
    window.set.flightcharheight = h;
    // Said before the flight saves the picture, which it puts back after.
    std::string note = glyphlessnote(window.drawing, flight.flighttext, strlen(flight.flighttext));
    if (!note.empty() && !flight.flightbusy.load())
        window.status.showstatus(gbkmessage("|飞字的文字中") + note);

    std::array<char, flighttextsize> own;
    memcpy(own.data(), flight.flighttext, own.size());
    window.desk.startthread([&window, &flight, own] { flightthread(window, flight, own.data()); },
                            threadkind::program);
}
