#include "app/gtkdesktop.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "app/gtkshell.h"
#include "app/trace.h"
#include "font/gbk.h"

namespace {

constexpr const char* textfilter = "文本文件(*.txt)";

// File dialog filters: text files and all files.
void addfilters(GtkFileChooser* chooser) {
    GtkFileFilter* text = gtk_file_filter_new();
    gtk_file_filter_set_name(text, textfilter);
    gtk_file_filter_add_pattern(text, "*.txt");
    gtk_file_chooser_add_filter(chooser, text);
    GtkFileFilter* all = gtk_file_filter_new();
    gtk_file_filter_set_name(all, "所有文件(*.*)");
    gtk_file_filter_add_pattern(all, "*");
    gtk_file_chooser_add_filter(chooser, all);
}

// The default extension goes on a name without one while the text filter
// is chosen.
void addtextextension(GtkFileChooser* chooser, std::string& path) {
    GtkFileFilter* chosen = gtk_file_chooser_get_filter(chooser);
    const char* fname = chosen ? gtk_file_filter_get_name(chosen) : nullptr;
    if (!fname || strcmp(fname, textfilter) != 0) return;
    size_t slash = path.rfind('/');
    std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (base.find('.') == std::string::npos) path += ".txt";
}

// The Save dialog's choices of the encoding and the line breaks.
constexpr const char* encodingchoice = "encoding";
constexpr const char* breakschoice = "breaks";
const char* encodings[] = {"UTF-8", "GBK", "GB18030", "UTF-16", nullptr};
const char* breaks[] = {"LF", "CRLF", nullptr};
const char* breaklabels[] = {"LF", "CR LF", nullptr};

bool filedialog(gtkshell& shell, bool saving, std::string& path, std::string* encoding = nullptr,
                bool* crlf = nullptr) {
    GtkWidget* d = gtk_file_chooser_dialog_new(
        saving ? "另存为" : "打开", GTK_WINDOW(shell.mainwindow),
        saving ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "取消",
        GTK_RESPONSE_CANCEL, saving ? "保存" : "打开", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(d);
    addfilters(chooser);
    if (!shell.prefs.lastfolder.empty())
        gtk_file_chooser_set_current_folder(chooser, shell.prefs.lastfolder.c_str());
    if (encoding && crlf) {
        gtk_file_chooser_add_choice(chooser, encodingchoice, "编码", encodings, encodings);
        gtk_file_chooser_set_choice(chooser, encodingchoice, encoding->c_str());
        gtk_file_chooser_add_choice(chooser, breakschoice, "换行", breaks, breaklabels);
        gtk_file_chooser_set_choice(chooser, breakschoice, *crlf ? "CRLF" : "LF");
    }
    // No overwrite question here: the name may still get its extension
    // below, so the editor asks about the name it will write.
    bool ok = false;
    if (shell.rundialog(GTK_DIALOG(d)) == GTK_RESPONSE_ACCEPT) {
        if (char* name = gtk_file_chooser_get_filename(chooser)) {
            path = name;
            ok = true;
            if (saving) addtextextension(chooser, path);
            gchar* folder = g_path_get_dirname(path.c_str());
            shell.prefs.lastfolder = folder;
            g_free(folder);
            if (encoding && crlf) {
                if (const char* e = gtk_file_chooser_get_choice(chooser, encodingchoice))
                    *encoding = e;
                if (const char* b = gtk_file_chooser_get_choice(chooser, breakschoice))
                    *crlf = strcmp(b, "CRLF") == 0;
            }
            // The chooser put the name it returned among the recent files;
            // the editor records the name it writes.
            if (path != name) {
                if (gchar* uri = gtk_file_chooser_get_uri(chooser)) {
                    gtk_recent_manager_remove_item(gtk_recent_manager_get_default(), uri, nullptr);
                    g_free(uri);
                }
            }
            g_free(name);
        }
    }
    gtk_widget_destroy(d);
    return ok;
}

}  // namespace

void gtkdesktop::refresh() {
    shell.changed = true;
    shell.queueredraw();
}

reply gtkdesktop::ask(const std::string& question, const choices& offered) {
    // The question is the box's text; its buttons say what they do, the
    // affirmative one last. Cancel, Escape and the close button answer
    // dismissed; Enter gives the default answer, never one that discards.
    GtkWidget* d =
        gtk_message_dialog_new(GTK_WINDOW(shell.mainwindow), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                               GTK_BUTTONS_NONE, "%s", gbktoutf8(question, badbytes::drop).c_str());
    // The title repeats the question for window lists.
    const std::string text = gbktoutf8(question, badbytes::drop);
    gtk_window_set_title(GTK_WINDOW(d), text.c_str());
    // Alt+Y, Alt+N and Alt+C answer whatever the buttons say.
    auto mnemonic = [](const char* label, const char* key) { return std::string(label) + key; };
    gtk_dialog_add_button(GTK_DIALOG(d), "取消(_C)", GTK_RESPONSE_CANCEL);
    if (offered.no)
        gtk_dialog_add_button(GTK_DIALOG(d), mnemonic(offered.no, "(_N)").c_str(), GTK_RESPONSE_NO);
    GtkWidget* yes = gtk_dialog_add_button(GTK_DIALOG(d), mnemonic(offered.yes, "(_Y)").c_str(),
                                           GTK_RESPONSE_YES);
    gtk_style_context_add_class(gtk_widget_get_style_context(yes),
                                offered.yesdiscards ? "destructive-action" : "suggested-action");
    gtk_dialog_set_default_response(GTK_DIALOG(d),
                                    offered.yesdiscards ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_YES);
    gint r = shell.rundialog(GTK_DIALOG(d));
    gtk_widget_destroy(d);
    return r == GTK_RESPONSE_YES ? reply::yes : r == GTK_RESPONSE_NO ? reply::no : reply::dismissed;
}

bool gtkdesktop::opendialog(std::string& path) {
    return filedialog(shell, false, path);
}

bool gtkdesktop::savedialog(std::string& path) {
    return filedialog(shell, true, path);
}

bool gtkdesktop::savedialogwithform(std::string& path, std::string& encoding, bool& crlf) {
    return filedialog(shell, true, path, &encoding, &crlf);
}

namespace {

bool putselection(GdkAtom which, const std::string& text) {
    GtkClipboard* c = gtk_clipboard_get(which);
    gtk_clipboard_set_text(c, text.data(), gint(text.size()));
    if (which == GDK_SELECTION_CLIPBOARD) gtk_clipboard_store(c);
    return true;
}

bool getselection(GdkAtom which, std::string& text) {
    GtkClipboard* c = gtk_clipboard_get(which);
    gchar* u = gtk_clipboard_wait_for_text(c);
    if (!u) return false;
    text = u;
    g_free(u);
    return true;
}

// A request for the clipboard's text: answered by the clipboard or by the
// timer, whichever comes first; freed by the clipboard's answer, which
// GTK always gives in the end.
struct cliprequest {
    gtkshell* shell;
    cliptaker take;
    guint timer = 0;
    bool answered = false;
    void answer(clipanswer a, std::string text) {
        answered = true;
        shell->use();
        cliptaker t = std::move(take);
        t(a, std::move(text));
    }
};

void ontext(GtkClipboard*, const gchar* text, gpointer data) {
    auto* r = static_cast<cliprequest*>(data);
    if (!r->answered) {
        g_source_remove(r->timer);
        r->answer(text ? clipanswer::text : clipanswer::none, text ? text : "");
    }
    delete r;
}

gboolean onclipsilent(gpointer data) {
    auto* r = static_cast<cliprequest*>(data);
    r->answer(clipanswer::silent, "");
    return G_SOURCE_REMOVE;
}

}  // namespace

bool gtkdesktop::clipput(const std::string& text) {
    return putselection(GDK_SELECTION_CLIPBOARD, text);
}

void gtkdesktop::clipget(cliptaker take) {
    auto* r = new cliprequest{&shell, std::move(take)};
    r->timer = g_timeout_add(clipboardwaitms, onclipsilent, r);
    gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), ontext, r);
}

bool gtkdesktop::primaryput(const std::string& text) {
    return putselection(GDK_SELECTION_PRIMARY, text);
}

bool gtkdesktop::primaryget(std::string& text) {
    return getselection(GDK_SELECTION_PRIMARY, text);
}

bool gtkdesktop::sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms > 0 ? ms : 0));
    return true;
}

void gtkdesktop::sentencemodelloaded() {
    if (shell.trace) trace::sentencemodel();
}

void gtkdesktop::startthread(std::function<void()> body, threadkind kind) {
    if (kind == threadkind::worker) {
        std::thread(std::move(body)).detach();
        return;
    }
    shell.wake();
    shell.threads++;
    std::thread([this, body = std::move(body)] {
        body();
        // What the thread drew last is shown by the next periodic repaint.
        shell.changed = true;
        shell.lastuse = nowns();
        shell.threads--;
    }).detach();
}

void gtkdesktop::recentfile(const std::string& path) {
    GFile* f = g_file_new_for_path(path.c_str());
    gchar* uri = g_file_get_uri(f);
    g_object_unref(f);
    if (!uri) return;
    gtk_recent_manager_add_item(gtk_recent_manager_get_default(), uri);
    g_free(uri);
}
