// quillarc-font: looks at the built-in stroke font with the program's own
// lookup and drawing code.
//
//   quillarc-font coverage
//       One line each: ascii N/95, symbols N/682, hanzi N/6763, glyphs,
//       entries, longest-stroke (points), largest-glyph (entries). Exits 1
//       when a printable ASCII character, a GB2312 symbol of rows A1-A9 or a
//       GB2312 hanzi has no glyph with a drawable stroke (the space and A3A0
//       only need a glyph; A1A1, the ideographic space, has none and draws
//       nothing, so it counts as covered when it draws nothing); the
//       missing codes go to standard error.
//   quillarc-font sheet [--style 0-4] [--size PX] [--width W] FIRST-LAST FILE.png
//       Draws the glyphs of a code range on a grid, up to 16 a row, each row
//       labelled with its first code, and writes a PNG. A code is two hex
//       digits (ASCII) or four (GBK bytes, lead byte first): 20-7E,
//       B0A1-B0FE. Style 0 draws centre lines (portchar), 1-4 filled outlines
//       with square, pointed, tapered or flared ends (portsmoothchar) at
//       stroke width W (default size / 15). A code without a glyph gets a
//       red cross.
// Bad arguments print a message and exit with status 2.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/png.h"
#include "canvas/mybitmap.h"
#include "font/font.h"
#include "font/settings.h"
#include "font/viewport.h"
#include "views/numbers.h"

namespace {

// Sheet layout.
constexpr int32_t sheetcolumns = 16;  // cells per row
constexpr int32_t minsheetsize = 8;   // character size, pixels
constexpr int32_t maxsheetsize = 1000;
constexpr double maxsheetwidth = 1000;       // stroke width, pixels
constexpr uint32_t gridcolour = 0xFFC8C8C8;  // cell frames

// GB2312 symbols: rows A1-A9, defined trail bytes [first, last].
struct symbolrun {
    uint8_t lead, first, last;
};
constexpr symbolrun gb2312symbols[] = {
    {0xA1, 0xA1, 0xFE}, {0xA2, 0xB1, 0xE2}, {0xA2, 0xE5, 0xEE}, {0xA2, 0xF1, 0xFC},
    {0xA3, 0xA1, 0xFE}, {0xA4, 0xA1, 0xF3}, {0xA5, 0xA1, 0xF6}, {0xA6, 0xA1, 0xB8},
    {0xA6, 0xC1, 0xD8}, {0xA7, 0xA1, 0xC1}, {0xA7, 0xD1, 0xF1}, {0xA8, 0xA1, 0xBA},
    {0xA8, 0xC5, 0xE9}, {0xA9, 0xA4, 0xEF},
};

uint16_t twobytecode(uint8_t lead, uint8_t trail) {
    return uint16_t(lead | trail << 8);
}

const char* usagetext =
    "usage: quillarc-font coverage\n"
    "       quillarc-font sheet [--style 0-4] [--size PX] [--width W] FIRST-LAST FILE.png\n"
    "       quillarc-font --help | --version\n";

int usage(const char* problem) {
    fprintf(stderr, "quillarc-font: %s\n", problem);
    fputs(usagetext, stderr);
    return 2;
}

// The code as printed: GBK bytes lead byte first, or the one byte.
std::string codename(uint16_t code) {
    char buf[8];
    if (code < 0x100)
        snprintf(buf, sizeof buf, "%02X", code);
    else
        snprintf(buf, sizeof buf, "%02X%02X", code & 0xFF, code >> 8);
    return buf;
}

bool drawable(const currentfont& font, uint16_t code) {
    int32_t glyph = font.findglyph(code);
    if (glyph == noglyph) return false;
    bool any = false;
    font.walkglyph(glyph, [&](fontpoint, fontpoint, int32_t) { any = true; });
    return any;
}

int coverage() {
    const currentfont& font = builtinfont();
    std::vector<uint16_t> missing;
    auto count = [&](uint16_t code, int32_t& n) {
        bool blankallowed = code == 0x0020 || code == twobytecode(0xA3, 0xA0);
        bool covered = code == twobytecode(0xA1, 0xA1) ? !drawable(font, code)
                       : blankallowed                  ? font.findglyph(code) != noglyph
                                                       : drawable(font, code);
        if (covered)
            n++;
        else
            missing.push_back(code);
    };
    int32_t ascii = 0, symbols = 0, symboltotal = 0, hanzi = 0, hanzitotal = 0;
    for (uint16_t c = 0x20; c <= 0x7E; c++) count(c, ascii);
    for (const symbolrun& r : gb2312symbols)
        for (int32_t t = r.first; t <= r.last; t++, symboltotal++)
            count(twobytecode(r.lead, uint8_t(t)), symbols);
    for (int32_t lead = 0xB0; lead <= 0xF7; lead++)
        for (int32_t t = 0xA1; t <= 0xFE; t++) {
            if (lead == 0xD7 && t >= 0xFA) continue;  // the five empty places of row 55
            hanzitotal++;
            count(twobytecode(uint8_t(lead), uint8_t(t)), hanzi);
        }
    // Strokes and glyphs by the decoding rule, glyph after glyph.
    int32_t longest = 0, largest = 0;
    for (int32_t at = 0; at < font.streamlength;) {
        int32_t next = font.walkglyph(at, [&](fontpoint, fontpoint, int32_t k) {
            if (k + 2 > longest) longest = k + 2;
        });
        if (next - at > largest) largest = next - at;
        at = next;
    }
    printf("ascii %d/95\n", ascii);
    printf("symbols %d/%d\n", symbols, symboltotal);
    printf("hanzi %d/%d\n", hanzi, hanzitotal);
    printf("glyphs %d\n", font.glyphcount);
    printf("entries %d\n", font.streamlength);
    printf("longest-stroke %d\n", longest);
    printf("largest-glyph %d\n", largest);
    if (missing.empty()) return 0;
    fprintf(stderr, "missing %zu:", missing.size());
    for (uint16_t c : missing) fprintf(stderr, " %s", codename(c).c_str());
    fprintf(stderr, "\n");
    return 1;
}

bool parseint(const char* s, int32_t lo, int32_t hi, int32_t& out) {
    int64_t v;
    if (!readwholenumber(s, lo, hi, v)) return false;
    out = int32_t(v);
    return true;
}

bool parsehex(const std::string& s, uint32_t& out) {
    if (s.size() != 2 && s.size() != 4) return false;
    out = 0;
    for (char ch : s) {
        int d = ch >= '0' && ch <= '9'   ? ch - '0'
                : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                         : -1;
        if (d < 0) return false;
        out = out << 4 | uint32_t(d);
    }
    return true;
}

// The characters of a range as zero-terminated GBK texts: every byte of a
// two-digit range, every two-byte GBK character (lead 81-FE, trail 40-FE
// but 7F) of a four-digit one.
bool parserange(const std::string& arg, std::vector<std::string>& texts) {
    size_t dash = arg.find('-');
    if (dash == std::string::npos) return false;
    std::string a = arg.substr(0, dash), b = arg.substr(dash + 1);
    uint32_t first, last;
    if (!parsehex(a, first) || !parsehex(b, last) || a.size() != b.size() || first > last)
        return false;
    for (uint32_t v = first; v <= last; v++) {
        if (a.size() == 2) {
            if (v == 0) continue;  // the terminator is no character
            texts.push_back(std::string(1, char(v)));
            continue;
        }
        uint8_t lead = uint8_t(v >> 8), trail = uint8_t(v);
        if (lead < 0x81 || lead == 0xFF || trail < 0x40 || trail == 0x7F || trail == 0xFF) continue;
        texts.push_back(std::string{char(lead), char(trail)});
    }
    return !texts.empty();
}

// What a sheet shows: the options and the characters of the range.
struct sheetrequest {
    int32_t style = 0;
    int32_t size = 64;
    double width = -1;  // stroke width; below 0: size / 15, at least 1
    std::vector<std::string> texts;
    const char* png = nullptr;
};

// Reads the sheet's arguments into r; an empty string, or the usage error.
std::string readsheetargs(int argc, char** argv, sheetrequest& r) {
    std::vector<const char*> rest;
    for (int i = 0; i < argc; i++) {
        std::string a = argv[i];
        bool hasvalue = i + 1 < argc;
        if (a == "--style") {
            if (!hasvalue || !parseint(argv[++i], 0, 4, r.style)) return "--style takes 0 to 4";
        } else if (a == "--size") {
            if (!hasvalue || !parseint(argv[++i], minsheetsize, maxsheetsize, r.size))
                return "--size takes 8 to 1000 pixels";
        } else if (a == "--width") {
            char* end = nullptr;
            if (!hasvalue) return "--width takes a stroke width in pixels";
            const char* v = argv[++i];
            r.width = strtod(v, &end);
            if (!*v || *end || !(r.width > 0 && r.width <= maxsheetwidth))
                return "--width takes a stroke width above 0 and up to 1000 pixels";
        } else if (a.size() > 1 && a[0] == '-' && a[1] == '-') {
            return "unknown option " + a;
        } else {
            rest.push_back(argv[i]);
        }
    }
    if (rest.size() != 2) return "sheet takes a code range and a PNG file name";
    if (!parserange(rest[0], r.texts))
        return "a range is FIRST-LAST, two or four hex digits each, FIRST <= LAST "
               "(20-7E, B0A1-B0FE)";
    if (r.width < 0) r.width = std::max(1.0, r.size / 15.0);
    r.png = rest[1];
    return "";
}

// The sheet's geometry, pixels: a label column of four half-width
// characters, then the cells in rows of at most sheetcolumns.
struct sheetlayout {
    int32_t gap, pitch, label, labelwidth;
    int64_t columns, rows, width, height;

    sheetlayout(int32_t size, size_t count) {
        gap = std::max(4, size / 8);
        pitch = size + gap;
        label = std::max(minsheetsize, size / 3);
        labelwidth = 2 * label + gap;
        columns = std::min<int64_t>(sheetcolumns, int64_t(count));
        rows = (int64_t(count) + columns - 1) / columns;
        width = labelwidth + columns * pitch + gap;
        height = rows * pitch + gap;
    }
};

// One cell of the sheet: the row's label at the start of a row, the cell's
// grey frame, and the character (a red cross where the font has no glyph).
void drawcell(viewport& port, mybitmap& canvas, const sheetrequest& r, const sheetlayout& l,
              size_t i) {
    int32_t size = r.size;
    int32_t col = int32_t(int64_t(i) % l.columns), row = int32_t(int64_t(i) / l.columns);
    int32_t x = l.labelwidth + col * l.pitch + l.gap, y = row * l.pitch + l.gap;
    const std::string& t = r.texts[i];
    if (col == 0) {
        canvas.thickness = 1;
        canvas.pencolour = colourblue;
        std::string name = codename(charcode(t.c_str()));
        port.portstring(l.gap / 2, y + (size - l.label) / 2, name.c_str(), l.label / 2, l.label);
    }
    canvas.thickness = 1;
    canvas.pencolour = gridcolour;
    port.portline(x - 1, y - 1, x + size, y - 1);
    port.portline(x - 1, y + size, x + size, y + size);
    port.portline(x - 1, y - 1, x - 1, y + size);
    port.portline(x + size, y - 1, x + size, y + size);
    canvas.pencolour = colourblack;
    if (port.drawfont().findglyph(charcode(t.c_str())) == noglyph) {
        canvas.pencolour = colourred;
        port.portline(x, y, x + size - 1, y + size - 1);
        port.portline(x + size - 1, y, x, y + size - 1);
    } else if (r.style == 0) {
        port.portchar(x, y, t.c_str(), size, 0);
    } else {
        canvas.thickness = 0;  // three-pixel dashes, as the editor draws
        port.portsmoothchar(x, y, t.c_str(), size, size);
    }
}

int sheet(int argc, char** argv) {
    sheetrequest r;
    std::string error = readsheetargs(argc, argv, r);
    if (!error.empty()) return usage(error.c_str());
    sheetlayout l(r.size, r.texts.size());
    if (l.height > maxcanvasside || l.width > maxcanvasside)
        return usage(("the sheet would be " + std::to_string(l.width) + " x " +
                      std::to_string(l.height) + " pixels; at most " +
                      std::to_string(maxcanvasside) +
                      " a side: take a shorter range or a smaller size")
                         .c_str());

    mybitmap canvas{int32_t(l.width), int32_t(l.height)};
    settings set;
    set.fontnumber = r.style;
    set.strokewidth = r.width;
    surface on{&canvas, &set};
    viewport port(&on, 0, 0, 0, 0);
    for (size_t i = 0; i < r.texts.size(); i++) drawcell(port, canvas, r, l, i);
    if (!writepng(r.png, canvas.pixels.get(), canvas.width, canvas.height)) {
        fprintf(stderr, "quillarc-font: cannot write %s\n", r.png);
        return 1;
    }
    printf("%s: %zu characters, %d x %d pixels\n", r.png, r.texts.size(), canvas.width,
           canvas.height);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage("no command");
    std::string command = argv[1];
    if (argc == 2 && (command == "-h" || command == "--help")) {
        fputs(usagetext, stdout);
        return 0;
    }
    if (argc == 2 && command == "--version") {
        printf("quillarc-font %s\n", QUILLARC_VERSION);
        return 0;
    }
    if (command == "coverage") {
        if (argc != 2) return usage("coverage takes no arguments");
        return coverage();
    }
    if (command == "sheet") return sheet(argc - 2, argv + 2);
    return usage(("unknown command " + command).c_str());
}
