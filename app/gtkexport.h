// The menu entry "导出动画…": exports the line that "飞字" would fly, with
// the current settings, as an animation file. The work is done by the
// quillarc-export program beside this one, so the window stays responsive
// and a flight of its own can go on meanwhile.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>

struct CquillarcDlg;
struct exportrun;

// The program's exports: at most one runs at a time. Its GTK callbacks get
// this object as their user data.
struct animationexport {
    exportrun* running = nullptr;  // the export under way, or null
    // The choices of the last export, offered again for the next one.
    struct choices {
        std::string folder;  // empty: the user's Videos folder
        std::string kind = ".gif";
        int32_t size = 0, part = 0, background = 0, speed = 0;
        bool fit = true, loop = false;
    } last;

    animationexport() = default;
    animationexport(const animationexport&) = delete;
    animationexport& operator=(const animationexport&) = delete;

    // Asks for the file (GTK save dialog, kind by extension, overwrite
    // confirmed), then runs the export with a progress dialog that can
    // cancel it. While one export runs, a second call shows its progress
    // dialog.
    void start(GtkWindow* parent, CquillarcDlg& program);
    // Ends a running export (its partial file is removed); for the end of
    // the program.
    void cancel();
};
