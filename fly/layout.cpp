#include "fly/layout.h"

#include <locale.h>

#include <cstdio>

#include "app/settings.h"
#include "canvas/mybitmap.h"
#include "fly/flightstroke.h"
#include "font/glyphdraw.h"

namespace {

// Walks the text by the placement: each(x, code, twobyte, bytes of the
// character) with x the left edge of its box. Stops before a box would start
// beyond the int32 range.
template <class fn>
void placechars(const char* text, int32_t w, fn each) {
    if (!text) return;
    int64_t x = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p;) {
        if (x > INT32_MAX - int64_t(maxflightbox)) return;
        if (*p >= 0x80) {
            each(int32_t(x), uint16_t(p[0] | p[1] << 8), true, p);
            x += w;
            if (!p[1]) return;
            p += 2;
        } else {
            each(int32_t(x), uint16_t(*p), false, p);
            x += w / 2;
            p++;
        }
    }
}

// The C locale, for writing numbers with a decimal point.
locale_t clocale() {
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t(0));
    return c;
}

}  // namespace

bool flightbox(int32_t& w, int32_t& h) {
    w = flightcharwidth.load();
    h = flightcharheight.load();
    if (h == 0) h = w;
    return w >= minflightbox && w <= maxflightbox && h >= minflightbox && h <= maxflightbox;
}

void drawflighttext(mybitmap& canvas, const char* text) {
    int32_t w, h;
    if (!flightbox(w, h)) return;
    placechars(text, w, [&](int32_t x, uint16_t code, bool twobyte, const unsigned char* at) {
        if (canvas.thickness > 1) {
            char one[3] = {char(at[0]), twobyte ? char(at[1]) : '\0', '\0'};
            drawcharstring(canvas, x, one, w, h);
        } else {
            drawcode(canvas, x, code, w, h);
        }
    });
}

bool layoutflightstrokes(const char* text) {
    int32_t w, h;
    if (!flightbox(w, h)) return false;
    placechars(text, w, [&](int32_t x, uint16_t code, bool twobyte, const unsigned char*) {
        if (twobyte || code != ' ') addglyphstrokes(x, code, w, h);
    });
    return true;
}

bool writestrokedump(const char* path) {
    FILE* f = fopen(path, "w");
    if (!f) return false;
    locale_t c = clocale();
    locale_t was = c ? uselocale(c) : locale_t(0);
    for (int32_t i = 0; i < flightcount; i++) {
        const flightstroke& r = flightstrokes[i];
        for (int32_t k = 0; k < r.npath; k++) {
            double x = r.pathx[k] + r.centrex, y = r.pathy[k] + r.centrey;
            if (k == 0)
                fprintf(f, "%d,%d\n", toint(x), toint(y));
            else
                fprintf(f, "%f,%f\n", x, y);
        }
    }
    if (c) uselocale(was);
    bool ok = !ferror(f);
    return fclose(f) == 0 && ok;
}

void layoutflight(const char* text) {
    if (layoutflightstrokes(text)) writestrokedump(strokedumpname);
}
