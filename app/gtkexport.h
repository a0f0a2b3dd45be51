// The menu entry "导出动画…": exports the line that "飞字" would fly, with
// the current settings, as an animation file. The work is done by the
// quillarc-export program beside this one, so the window stays responsive
// and a flight of its own can go on meanwhile.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>

#include "app/exportchoices.h"

struct CquillarcDlg;
struct exportrun;

// The save dialog of an export with the show's options below the file
// chooser.
struct exportdialog {
    GtkWidget* dialog = nullptr;  // a GtkFileChooserDialog
    GtkWidget *sizes = nullptr, *part = nullptr, *loop = nullptr, *fit = nullptr,
              *background = nullptr, *speed = nullptr;
    int32_t canvaswidth = 0, canvasheight = 0;  // the size the window's choice stands for
};

// Builds the dialog offering the choices last: their kind of file, size,
// options, in their folder (empty: the user's Videos folder, else home).
void newexportdialog(GtkWindow* parent, const exportchoices& last, int32_t canvaswidth,
                     int32_t canvasheight, exportdialog& d);
// The file the dialog names (empty when none; a name without a known
// extension takes the chosen filter's) and, into c, the choices as its
// widgets stand: the ones to remember and give the exporter.
std::string readexportdialog(const exportdialog& d, exportchoices& c);

// The program's exports: at most one runs at a time. Its GTK callbacks get
// this object as their user data.
struct animationexport {
    exportrun* running = nullptr;  // the export under way, or null
    // The choices of the last export, offered again for the next one.
    exportchoices last;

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
