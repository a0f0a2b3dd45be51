// quillarc on a GTK 3 desktop: start-up. The shell (app/gtkshell.h) holds
// the program; the window, its input and its painting are built in
// app/gtkwindow.h, app/gtkinput.h and app/gtkpaint.h.
#include <gtk/gtk.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/gtkshell.h"
#include "app/gtkwindow.h"
#include "app/programfiles.h"
#include "ime/phraselearning.h"

namespace {

// The command line: [--forget-pinyin] [FILE]. --forget-pinyin starts
// clean, without the Pinyin words learnt before; the file (a path or a
// file URI) is opened once the editor exists. False on a bad command line.
bool readarguments(gtkshell& shell, int argc, char** argv) {
    const char* filearg = nullptr;
    int files = 0;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--forget-pinyin") == 0) {
            phraselearning(desktopfiles().learning).forget();
        } else if (argv[i][0] == '-' && argv[i][1]) {
            files = 2;
        } else {
            filearg = argv[i];
            files++;
        }
    }
    if (files > 1) return false;
    if (filearg) {
        GFile* f = g_file_new_for_commandline_arg(filearg);
        gchar* p = g_file_get_path(f);
        shell.startfile = p ? p : filearg;
        g_free(p);
        g_object_unref(f);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    gtkshell shell;
    shell.trace = getenv("QUILLARC_TRACE") != nullptr;
    // The canvas is painted with cairo's image surfaces: without OpenGL,
    // opening the display skips loading and probing the GL driver.
    setenv("GDK_GL", "disable", 0);
    gtk_init(&argc, &argv);
    shell.tracestep("gtk_init done");
    preparecanvas(shell.store);
    if (!readarguments(shell, argc, argv)) {
        fprintf(stderr, "usage: quillarc [--forget-pinyin] [FILE]\n");
        return 2;
    }
    // Numbers in files ("temp.txt") always use a decimal point.
    setlocale(LC_NUMERIC, "C");
    shell.dialog = std::make_unique<CquillarcDlg>(shell.desktop, desktopfiles());
    shell.tracestep("program objects built");
    buildwindow(shell);
    gtk_main();
    shell.exports.cancel();
    // The program's objects and threads are not torn down.
    fflush(stdout);
    _exit(0);
}
