// The trace the GTK program writes on standard error when QUILLARC_TRACE is
// set: start-up steps, where the canvas is, the canvas put away and
// brought back, and what later launches asked for. The end-to-end scripts
// and the start-up benchmark read it; tests/e2e/lib.sh (`e2e_trace`) takes
// each line's beginning from here.
#pragma once

#include <cstdio>

// How each kind of line begins.
constexpr char tracecanvas[] = "quillarc: canvas";
constexpr char tracewoke[] = "quillarc: woke the canvas";
constexpr char traceparked[] = "quillarc: parked the canvas";
constexpr char tracewakeread[] = "quillarc: first paint after waking read";
constexpr char tracefirstshown[] = "quillarc: first frame shown";
constexpr char tracecommand[] = "quillarc: command";
constexpr char tracesentencemodel[] = "quillarc: sentence model load ended";
constexpr char tracearrived[] = "quillarc: another launch asked for";
// A start-up step: "quillarc: STEP at MS ms", MS since main began.
constexpr char tracestep[] = "quillarc: ";

// The lines, each in its one format.
namespace trace {

inline void step(const char* what, double ms) {
    fprintf(stderr, "%s%s at %.1f ms\n", tracestep, what, ms);
}
// After every layout: the canvas's size and its place on the screen, and
// whether it is a shared-memory pixmap.
inline void canvas(int w, int h, int x, int y, bool pixmap) {
    fprintf(stderr, "%s %dx%d at %d,%d%s\n", tracecanvas, w, h, x, y,
            pixmap ? ", shared pixmap" : "");
}
// The canvas brought back (white: its packed copy did not unpack whole).
inline void woke(bool whole, double ms) {
    fprintf(stderr, "%s%s in %.1f ms\n", tracewoke, whole ? "" : " white", ms);
}
inline void parked(size_t packedbytes) {
    fprintf(stderr, "%s, %zu bytes packed\n", traceparked, packedbytes);
}
// The first paint after a wake has been read by the display.
inline void wakeread(double ms) {
    fprintf(stderr, "%s in %.1f ms\n", tracewakeread, ms);
}
// A later launch handed its file (a path or URI) to this one, or asked
// for the window ("the window").
inline void arrived(const char* what) {
    fprintf(stderr, "%s %s\n", tracearrived, what);
}
inline void sentencemodel() {
    fprintf(stderr, "%s\n", tracesentencemodel);
}
inline void firstshown() {
    fprintf(stderr, "%s\n", tracefirstshown);
}
// A command run from the keyboard or the accessibility interface: a
// button's command number, or the desktop's command by name.
inline void command(const char* what, const char* from) {
    fprintf(stderr, "%s %s from %s\n", tracecommand, what, from);
}

}  // namespace trace
