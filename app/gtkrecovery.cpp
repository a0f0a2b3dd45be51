#include "app/gtkrecovery.h"

#include <glib-unix.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "app/gtkshell.h"
#include "editor/recovery.h"

namespace {

gboolean ontick(gpointer data) {
    gtkshell& shell = shellof(data);
    if (!shell.ready() || !shell.dialog->recovery) return G_SOURCE_CONTINUE;
    // Only the text is copied: the canvas may stay parked.
    holdcanvas hold(shell.dialog->window.lock);
    shell.dialog->recovery->tick(g_get_monotonic_time() / 1000);
    return G_SOURCE_CONTINUE;
}

// Told to end: nothing typed is lost, and the program ends as after a
// clean quit, without waiting for anyone.
gboolean onendsignal(gpointer data) {
    gtkshell& shell = shellof(data);
    bool kept = true;
    if (shell.ready() && shell.dialog->recovery) {
        holdcanvas hold(shell.dialog->window.lock);
        kept = shell.dialog->recovery->writenow();
    }
    if (!kept)
        fprintf(stderr, "quillarc: the unsaved text could not be written to a recovery file\n");
    shell.exports.cancel();
    fflush(stdout);
    _exit(kept ? 0 : 1);
}

gboolean offer(gpointer data) {
    gtkshell& shell = shellof(data);
    if (!shell.ready() || !shell.dialog->recovery) return G_SOURCE_REMOVE;
    shell.use();
    holdcanvas hold(shell.dialog->window.lock);
    shell.dialog->recovery->offer();
    return G_SOURCE_REMOVE;
}

// After the file named on the command line, which opens at the same
// moment and was scheduled first.
gboolean onmapped(GtkWidget* w, GdkEvent*, gpointer data) {
    g_signal_handlers_disconnect_by_func(w, reinterpret_cast<gpointer>(onmapped), data);
    g_idle_add_full(G_PRIORITY_LOW, offer, data, nullptr);
    return FALSE;
}

}  // namespace

void startrecovery(gtkshell& shell) {
    for (int s : {SIGTERM, SIGHUP, SIGINT}) g_unix_signal_add(s, onendsignal, &shell);
    g_timeout_add(recoverytickms, ontick, &shell);
    if (gtk_widget_get_mapped(shell.mainwindow))
        g_idle_add_full(G_PRIORITY_LOW, offer, &shell, nullptr);
    else
        g_signal_connect(shell.mainwindow, "map-event", G_CALLBACK(onmapped), &shell);
}

void endrecovery(gtkshell& shell) {
    if (!shell.dialog || !shell.dialog->recovery) return;
    holdcanvas hold(shell.dialog->window.lock);
    shell.dialog->recovery->remove();
}
