// The GTK program's own state: its widgets, the program record, the
// window's picture and what the input, painting and start-up steps
// remember; and the desktop's services (the host) over it. main builds the
// one shell; every GTK callback gets it as its user data.
//
// The canvas may be parked (its picture packed away while the program is
// idle, app/canvaspark.h). Nothing wakes it behind anyone's back: every
// entry point of the shell that reaches the program (input, paints, layout,
// timers, dialogs, the threads it starts) calls `use` or `wake` first.
#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "app/gtkcanvasstore.h"
#include "app/gtkdesktop.h"
#include "app/gtkexport.h"
#include "app/quillarcdlg.h"
#include "app/usersettings.h"

struct gtkshell {
    GtkWidget* mainwindow = nullptr;
    GtkWidget* canvaswidget = nullptr;
    GtkWidget* menubutton = nullptr;
    gtkdesktop desktop{*this};
    // The canvas's picture, in the image the window is painted from (built
    // before the program record, whose canvas gives its pictures back here).
    gtkcanvasstore store;
    std::unique_ptr<CquillarcDlg> dialog;
    animationexport exports;
    // With QUILLARC_TRACE set, start-up steps are reported with the time
    // since main began, in milliseconds, and the canvas's place after every
    // layout (app/trace.h).
    bool trace = false;
    std::chrono::steady_clock::time_point mainstart = std::chrono::steady_clock::now();
    // A redraw is queued and has not run yet (set from any thread).
    std::atomic<bool> redrawqueued{false};
    // The canvas may have been drawn since the last paint; the periodic
    // repaint asks for a paint only then.
    std::atomic<bool> changed{true};
    // When the canvas was last used (steady clock, nanoseconds).
    std::atomic<int64_t> lastuse{0};
    // Threads started through the desktop and not ended, and modal dialogs
    // open: the canvas is never parked while either is nonzero.
    std::atomic<int> threads{0};
    int dialogs = 0;
    // Where the canvas is not in the store: the image the canvas is copied
    // into for a paint, made like the store's and kept while the size stays.
    cairo_surface_t* shown = nullptr;
    bool firstframe = true;
    // No paint of the store's picture has waited for the display yet.
    bool firstread = true;
    // With the trace: the next paint is the first after a wake (its wait
    // for the display's read is reported).
    bool pendingwakeread = false;
    // Smooth scroll deltas not yet summed to a whole notch.
    double pendingscroll = 0;
    // The timer that starts without the maximised size, or 0.
    guint startuptimer = 0;
    // The desktop's input method, attached to the canvas while the input
    // line is in its mode (app/gtkinput.h).
    GtkIMContext* im = nullptr;
    bool imattached = false;
    // The file named on the command line (a path, or the URI of a file
    // without one), opened once the editor exists.
    std::string startfile;
    // The application on the session bus (app/gtkinstance.h); the files
    // later launches handed over, oldest first, not yet opened, and whether
    // the next one's opening is queued.
    GtkApplication* app = nullptr;
    std::deque<std::string> arrived;
    bool arrivedqueued = false;
    // The text counts as changed for the logout inhibitor, and the
    // session manager's cookie for it (0: none held).
    bool inhibiting = false;
    guint inhibitcookie = 0;
    // The remembered settings (app/usersettings.h): the file, how it was
    // read, what the program holds now and what the file last received.
    std::string settingspath = usersettingsfile();
    settingsread settingsstate = settingsread::missing;
    usersettings prefs;
    std::optional<usersettings> savedprefs;
    // --show-events: the last event on the status line whatever the file
    // says; --forget-pinyin and --reset-settings (app/gtkmain.cpp), done
    // when the program starts.
    bool showevents = false;
    bool forgetpinyin = false;
    bool resetsettings = false;

    gtkshell() = default;
    gtkshell(const gtkshell&) = delete;
    gtkshell& operator=(const gtkshell&) = delete;

    bool ready() const { return dialog && dialog->ready; }
    // Reports a start-up step with the trace.
    void tracestep(const char* what) const;

    // Brings a parked canvas back (UI thread); counts as a use for the
    // idle time but not as a change of the picture.
    void wake();
    // wake, and the picture may change: a paint is queued for the next
    // frame (UI thread).
    void use();
    // Queues one redraw of the canvas widget; any thread.
    void queueredraw();
    // Runs a modal dialog; the canvas stays awake meanwhile.
    gint rundialog(GtkDialog* d);
};

// The steady clock in nanoseconds.
inline int64_t nowns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline gtkshell& shellof(gpointer data) {
    return *static_cast<gtkshell*>(data);
}
