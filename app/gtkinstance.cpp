#include "app/gtkinstance.h"

#include <gtk/gtk.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/gtkshell.h"
#include "app/gtkwindow.h"
#include "app/programfiles.h"
#include "app/trace.h"
#include "editor/editview.h"
#include "ime/phraselearning.h"

namespace {

constexpr const char* builtinid = QUILLARC_APP_ID;
constexpr const char* idvariable = "QUILLARC_APP_ID";
// What the session manager shows the user who logs out meanwhile.
constexpr const char* inhibitreason = "有尚未保存的文字";

// A path when the file has one, else its URI (opened, or named, as it is).
std::string pathof(GFile* f) {
    gchar* p = g_file_get_path(f);
    if (!p) p = g_file_get_uri(f);
    std::string s = p ? p : "";
    g_free(p);
    return s;
}

// A file handed over can open: the editor is up, nothing is asked or
// shown in a dialog, and the file of the command line has been opened.
bool mayopen(const gtkshell& shell) {
    return shell.ready() && shell.dialog->editor && shell.dialogs == 0 && shell.startfile.empty() &&
           !shell.arrived.empty();
}

gboolean openarrived(gpointer data) {
    gtkshell& shell = shellof(data);
    shell.arrivedqueued = false;
    if (!mayopen(shell)) return G_SOURCE_REMOVE;
    std::string path = std::move(shell.arrived.front());
    shell.arrived.pop_front();
    shell.use();
    holdcanvas hold(shell.dialog->window.lock);
    // As the file of the command line opens, after the question a changed
    // text raises.
    editview& e = *shell.dialog->editor;
    if (e.mayclose()) e.openorname(path);
    return G_SOURCE_REMOVE;
}

void queuearrived(gtkshell& shell) {
    if (shell.arrivedqueued || !mayopen(shell)) return;
    shell.arrivedqueued = true;
    g_idle_add_full(G_PRIORITY_LOW, openarrived, &shell, nullptr);
}

void dropinhibitor(gtkshell& shell) {
    if (shell.inhibitcookie) gtk_application_uninhibit(shell.app, shell.inhibitcookie);
    shell.inhibitcookie = 0;
}

// The window goes (its text given up or saved): so does the inhibitor,
// while the application can still tell the session manager.
void onwindowdestroyed(GtkWidget*, gpointer data) {
    gtkshell& shell = shellof(data);
    dropinhibitor(shell);
    shell.inhibiting = false;
}

void showwindow(gtkshell& shell) {
    buildwindow(shell);
    g_signal_connect(shell.mainwindow, "destroy", G_CALLBACK(onwindowdestroyed), &shell);
}

// The first launch only, before its window: the start's options, the
// settings and the program record.
void onstartup(GApplication*, gpointer data) {
    gtkshell& shell = shellof(data);
    if (shell.forgetpinyin) phraselearning(desktopfiles().learning).forget();
    if (!shell.resetsettings) shell.settingsstate = readsettings(shell.settingspath, shell.prefs);
    // Written at the first check unless the file holds them already.
    if (shell.settingsstate == settingsread::read) shell.savedprefs = shell.prefs;
    preparecanvas(shell.store);
    // Numbers in files ("temp.txt") always use a decimal point.
    setlocale(LC_NUMERIC, "C");
    shell.dialog = std::make_unique<CquillarcDlg>(shell.desktop, desktopfiles());
    shell.tracestep("program objects built");
}

void onactivate(GApplication*, gpointer data) {
    gtkshell& shell = shellof(data);
    if (!shell.mainwindow) {
        showwindow(shell);
        return;
    }
    if (shell.trace) trace::arrived("the window");
    gtk_window_present(GTK_WINDOW(shell.mainwindow));
}

void onopen(GApplication*, GFile** files, gint n, const gchar*, gpointer data) {
    gtkshell& shell = shellof(data);
    bool first = !shell.mainwindow;
    for (gint i = 0; i < n; i++) {
        std::string path = pathof(files[i]);
        if (first && i == 0) {
            shell.startfile = path;
            continue;
        }
        if (shell.trace) trace::arrived(path.c_str());
        shell.arrived.push_back(path);
    }
    if (first) {
        showwindow(shell);
        return;
    }
    gtk_window_present(GTK_WINDOW(shell.mainwindow));
    queuearrived(shell);
}

}  // namespace

std::string applicationid() {
    const char* v = getenv(idvariable);
    if (!v) return builtinid;
    if (g_application_id_is_valid(v)) return v;
    fprintf(stderr, "quillarc: %s=\"%s\" is not an application ID; this launch meets no other\n",
            idvariable, v);
    return "";
}

int runinstance(gtkshell& shell, const std::string& id, const std::string& file) {
    GApplicationFlags flags = G_APPLICATION_HANDLES_OPEN;
    if (id.empty()) flags = GApplicationFlags(flags | G_APPLICATION_NON_UNIQUE);
    shell.app = gtk_application_new(id.empty() ? builtinid : id.c_str(), flags);
    g_signal_connect(shell.app, "startup", G_CALLBACK(onstartup), &shell);
    g_signal_connect(shell.app, "activate", G_CALLBACK(onactivate), &shell);
    g_signal_connect(shell.app, "open", G_CALLBACK(onopen), &shell);
    // The options are read already: the application sees the program's
    // name and the file as a URI, which no option parser takes for an
    // option and which names the same file from any working folder.
    char name[] = "quillarc";
    std::string uri = file;
    char* argv[] = {name, uri.empty() ? nullptr : uri.data(), nullptr};
    int status = g_application_run(G_APPLICATION(shell.app), uri.empty() ? 1 : 2, argv);
    // Without the program record this launch handed its request on.
    if (!shell.dialog && (shell.forgetpinyin || shell.resetsettings || shell.showevents))
        fprintf(stderr,
                "quillarc: the program is running already; --forget-pinyin, --reset-settings "
                "and --show-events take effect when it starts\n");
    return status;
}

void followtext(gtkshell& shell, bool changed) {
    if (changed != shell.inhibiting && shell.app && shell.mainwindow) {
        // Asked once per change; a session manager that refuses is not
        // asked again until the text has been saved.
        shell.inhibiting = changed;
        if (changed)
            shell.inhibitcookie =
                gtk_application_inhibit(shell.app, GTK_WINDOW(shell.mainwindow),
                                        GTK_APPLICATION_INHIBIT_LOGOUT, inhibitreason);
        else
            dropinhibitor(shell);
    }
    queuearrived(shell);
}
