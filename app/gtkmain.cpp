// quillarc on a GTK 3 desktop: start-up. The shell (app/gtkshell.h) holds
// the program; the application on the session bus is app/gtkinstance.h;
// the window, its input and its painting are built in app/gtkwindow.h,
// app/gtkinput.h and app/gtkpaint.h.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/gtkinstance.h"
#include "app/gtkrecovery.h"
#include "app/gtkshell.h"
#include "app/gtkwindow.h"

namespace {

// The command line, read before the display is opened (so that --help and
// --version work without one): [--forget-pinyin] [--reset-settings]
// [--show-events] [FILE], --help, --version and GTK's own options. The
// first three are kept in the shell for the program's start
// (app/gtkinstance.h): --forget-pinyin forgets the words learnt,
// --reset-settings starts with the settings' defaults (the file is written
// anew), --show-events shows the last event on the status line. The file
// (a path or a URI) is given back as a URI in `file`; it opens once the
// window is on the screen. Returns the exit status when the program is to
// end at once (0 after --version, 2 for a bad command line), or -1.
int readarguments(gtkshell& shell, int& argc, char**& argv, std::string& file) {
    gboolean forget = FALSE, version = FALSE, reset = FALSE, showevents = FALSE;
    gchar** files = nullptr;
    const GOptionEntry entries[] = {
        {"forget-pinyin", 0, 0, G_OPTION_ARG_NONE, &forget,
         "start without the Pinyin words learnt before (and forget them)", nullptr},
        {"reset-settings", 0, 0, G_OPTION_ARG_NONE, &reset,
         "start with the default settings (the settings file is written anew)", nullptr},
        {"show-events", 0, 0, G_OPTION_ARG_NONE, &showevents,
         "show the last event on the status line", nullptr},
        {"version", 0, 0, G_OPTION_ARG_NONE, &version, "print the version and exit", nullptr},
        {G_OPTION_REMAINING, 0, 0, G_OPTION_ARG_FILENAME_ARRAY, &files, nullptr, "[FILE]"},
        {}};
    GOptionContext* context = g_option_context_new("- the stroke-font text editor");
    g_option_context_add_main_entries(context, entries, nullptr);
    // GTK's options (--display, ...) without opening the display yet.
    g_option_context_add_group(context, gtk_get_option_group(FALSE));
    GError* error = nullptr;
    int status = -1;
    if (!g_option_context_parse(context, &argc, &argv, &error)) {
        fprintf(stderr, "quillarc: %s\n", error->message);
        g_error_free(error);
        status = 2;
    } else if (version) {
        printf("quillarc %s\n", QUILLARC_VERSION);
        status = 0;
    } else if (files && files[0] && files[1]) {
        fprintf(stderr, "quillarc: give at most one FILE\n");
        status = 2;
    }
    if (status == 2) {
        gchar* help = g_option_context_get_help(context, TRUE, nullptr);
        fputs(help, stderr);
        g_free(help);
    }
    if (status < 0) {
        shell.forgetpinyin = forget;
        shell.resetsettings = reset;
        shell.showevents = showevents;
        if (files && files[0]) {
            GFile* f = g_file_new_for_commandline_arg(files[0]);
            gchar* uri = g_file_get_uri(f);
            file = uri;
            g_free(uri);
            g_object_unref(f);
        }
    }
    g_strfreev(files);
    g_option_context_free(context);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    gtkshell shell;
    shell.trace = getenv("QUILLARC_TRACE") != nullptr;
    // The canvas is painted with cairo's image surfaces: without OpenGL,
    // opening the display skips loading and probing the GL driver.
    setenv("GDK_GL", "disable", 0);
    std::string file;
    int status = readarguments(shell, argc, argv, file);
    if (status >= 0) return status;
    std::string id = applicationid();
    if (!gtk_init_check(&argc, &argv)) {
        fprintf(stderr, "quillarc: cannot open the display\n");
        return 1;
    }
    shell.tracestep("gtk_init done");
    status = runinstance(shell, id, file);
    // A later launch has handed its request on.
    if (!shell.dialog) return status;
    endrecovery(shell);
    shell.exports.cancel();
    savesettings(shell);
    // The program's objects and threads are not torn down.
    fflush(stdout);
    _exit(status);
}
