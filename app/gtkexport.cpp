/*
 * Exports the flying-text animation by running a separate program and showing its progress. start
 * takes the current line and settings, asks for a file and options, builds the arguments and
 * spawns the exporter. From then on two asynchronous chains run on the main loop: one reads the
 * exporter's output line by line, the other waits for its exit. They share the exportrun behind
 * animationexport::running, and complete reports and frees it once both chains have ended.
 * Cancelling only sends SIGTERM, so a cancelled run ends along the same path.
 */
#include "app/gtkexport.h"

#include <signal.h>
#include <sys/prctl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/framesequence.h"
#include "app/quillarcdlg.h"
#include "editor/editview.h"
#include "fly/flight.h"
#include "font/gbk.h"
#include "font/settings.h"

namespace {

constexpr const char* exporterprogram = "quillarc-export";

}  // namespace

// The running export.
struct exportrun {
    // process and lines are references this struct holds; complete drops both just before it
    // deletes the struct.
    GSubprocess* process = nullptr;
    GDataInputStream* lines = nullptr;
    GtkWidget* dialog = nullptr;
    GtkWidget* bar = nullptr;
    GtkWidget* label = nullptr;
    GtkWindow* parent = nullptr;
    std::string output;
    std::string messages;  // what the exporter said besides its progress
    bool cancelled = false;
    // Both flags must be set before the run is reported, since the exit and the end of the output
    // can arrive in either order.
    bool eof = false;     // its output read to the end
    bool exited = false;  // the process waited for
};

namespace {

// The exporter beside this program, else the one on the PATH.
std::string findexporter() {
    // The link gives the real path of the running binary, so the exporter is found beside it
    // whatever the working directory or the command typed.
    gchar* self = g_file_read_link("/proc/self/exe", nullptr);
    if (self) {
        gchar* dir = g_path_get_dirname(self);
        gchar* beside = g_build_filename(dir, exporterprogram, nullptr);
        std::string found = g_file_test(beside, G_FILE_TEST_IS_EXECUTABLE) ? beside : "";
        g_free(beside);
        g_free(dir);
        g_free(self);
        if (!found.empty()) return found;
    }
    gchar* onpath = g_find_program_in_path(exporterprogram);
    std::string found = onpath ? onpath : "";
    g_free(onpath);
    return found;
}

// Returns at once: the box has no nested loop and destroys itself on any response. An empty body
// leaves out the secondary text.
void message(GtkWindow* parent, GtkMessageType type, const std::string& title,
             const std::string& body) {
    GtkWidget* d = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, type,
                                          GTK_BUTTONS_NONE, "%s", title.c_str());
    gtk_dialog_add_button(GTK_DIALOG(d), "确定", GTK_RESPONSE_OK);
    gtk_window_set_title(GTK_WINDOW(d), title.c_str());
    if (!body.empty())
        gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(d), "%s", body.c_str());
    g_signal_connect(d, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
    gtk_widget_show_all(d);
}

// Runs in the forked child before the exporter is executed; the setting survives the exec, so the
// exporter itself gets the signal.
void childsetup(gpointer) {
    // The export ends with the program, whatever way the program ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}

void readnextline(animationexport* x);
void complete(animationexport* x);

void online(GObject* source, GAsyncResult* res, gpointer data) {
    auto* x = static_cast<animationexport*>(data);
    exportrun* running = x->running;
    if (!running) return;
    gsize n = 0;
    gchar* line =
        g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), res, &n, nullptr);
    // A null line means the end of the output or a failed read; no error is asked for, so both end
    // the reading.
    if (!line) {
        running->eof = true;
        complete(x);
        return;
    }
    int done = 0, count = 0;
    // "progress 30 120" sets the bar to 0.25 and its text to "30 / 120 帧". The test on count keeps
    // the division valid: "progress 5 0" is kept as a message like other text, while blank lines
    // are dropped.
    if (sscanf(line, "progress %d %d", &done, &count) == 2 && count > 0) {
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(running->bar), double(done) / count);
        std::string text = std::to_string(done) + " / " + std::to_string(count) + " 帧";
        gtk_progress_bar_set_text(GTK_PROGRESS_BAR(running->bar), text.c_str());
    } else if (line[0]) {
        if (!running->messages.empty()) running->messages += "\n";
        running->messages += line;
    }
    g_free(line);
    // The next read starts only after this line is handled, so one read is pending at a time and
    // the lines stay in order.
    readnextline(x);
}

void readnextline(animationexport* x) {
    g_data_input_stream_read_line_async(x->running->lines, G_PRIORITY_DEFAULT, nullptr, online, x);
}

void onfinished(GObject* source, GAsyncResult* res, gpointer data) {
    auto* x = static_cast<animationexport*>(data);
    g_subprocess_wait_finish(G_SUBPROCESS(source), res, nullptr);
    if (!x->running) return;
    // Output may still wait in the pipe after the exit, so this only records it and lets complete
    // decide.
    x->running->exited = true;
    complete(x);
}

// The exporter has ended and all it said is read: report.
void complete(animationexport* x) {
    // Called at the end of the output and again at the exit; the first call returns here and the
    // second does the work. That way the messages are whole before they are shown.
    exportrun* r = x->running;
    if (!r->eof || !r->exited) return;
    // Cleared before the dialog goes, so handlers that look at running find null and not a struct
    // about to be deleted, and a new export can start.
    x->running = nullptr;
    // The exit status has a meaning only after a normal exit, so that is asked first; an exporter
    // ended by a signal counts as failed.
    bool ok =
        g_subprocess_get_if_exited(r->process) && g_subprocess_get_exit_status(r->process) == 0;
    gtk_widget_destroy(r->dialog);
    if (r->cancelled) {
        // Nothing to report: the exporter removed what it had written.
    } else if (ok) {
        message(r->parent, GTK_MESSAGE_INFO, "动画已导出", r->output);
    } else {
        message(r->parent, GTK_MESSAGE_ERROR, "导出动画失败", r->messages);
    }
    g_object_unref(r->lines);
    g_object_unref(r->process);
    delete r;
}

// Any response cancels, since the dialog has no other button. The run stays in place until the
// exporter has ended, and the cancelled flag keeps a second click from sending another signal.
void onprogressresponse(GtkDialog*, gint, gpointer data) {
    exportrun* running = static_cast<animationexport*>(data)->running;
    if (!running || running->cancelled) return;
    running->cancelled = true;
    gtk_label_set_text(GTK_LABEL(running->label), "正在取消…");
    g_subprocess_send_signal(running->process, SIGTERM);
}

gboolean onprogressdelete(GtkWidget*, GdkEvent*, gpointer data) {
    onprogressresponse(nullptr, 0, data);
    return TRUE;  // the dialog goes when the exporter has ended
}

// The kinds of file offered, by extension.
struct exportkind {
    // The extension is lower case with its dot, because names are lowered before they are compared
    // with it.
    const char* name;
    const char* pattern;
    const char* extension;
};
const exportkind exportkinds[] = {
    {"GIF 动画(*.gif)", "*.gif", ".gif"},     {"MP4 视频(*.mp4)", "*.mp4", ".mp4"},
    {"WebM 视频(*.webm)", "*.webm", ".webm"}, {"WebP 动画(*.webp)", "*.webp", ".webp"},
    {"PNG 图片序列(*.png)", "*.png", ".png"},
};
// The texts of the choices, in the order of their numbers.
const char* const parttexts[] = {"全程 45 秒", "飞出：从布局到到达"};
const char* const backgroundtexts[] = {"白色", "透明"};
const char* const speedtexts[] = {"1×", "2×", "4×"};
// A choice added without its text stops the build here. Only the counts are compared, so the order
// of the texts has to be kept by hand.
static_assert(std::size(parttexts) == exportpartchoices);
static_assert(std::size(backgroundtexts) == exportbackgroundchoices);
static_assert(std::size(speedtexts) == exportspeedchoices);
static_assert(std::size(exportkinds) == std::size(exportextensions));

// A combo box of the texts, the choice at active.
GtkWidget* choicebox(GtkWidget* box, const char* label, const std::vector<std::string>& texts,
                     int32_t active) {
    if (label) gtk_box_pack_start(GTK_BOX(box), gtk_label_new(label), FALSE, FALSE, 4);
    GtkWidget* c = gtk_combo_box_text_new();
    for (const std::string& t : texts)
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(c), t.c_str());
    // A stored choice outside the list falls back to the first: with three texts, both -1 and 3
    // select entry 0.
    gtk_combo_box_set_active(GTK_COMBO_BOX(c),
                             active >= 0 && size_t(active) < texts.size() ? active : 0);
    gtk_box_pack_start(GTK_BOX(box), c, FALSE, FALSE, 0);
    return c;
}

// The extension a file filter stands for.
const char* filterextension(GtkFileChooser* chooser) {
    GtkFileFilter* f = gtk_file_chooser_get_filter(chooser);
    const char* ext =
        f ? static_cast<const char*>(g_object_get_data(G_OBJECT(f), "extension")) : nullptr;
    // .gif stands in when no filter is chosen or the filter carries no extension.
    return ext ? ext : ".gif";
}

void addfilter(GtkFileChooser* chooser, const char* name, const char* pattern, const char* ext) {
    GtkFileFilter* f = gtk_file_filter_new();
    gtk_file_filter_set_name(f, name);
    gtk_file_filter_add_pattern(f, pattern);
    // The filter keeps the bare pointer, so ext must outlive it; the literals of exportkinds do.
    g_object_set_data(G_OBJECT(f), "extension", const_cast<char*>(ext));
    gtk_file_chooser_add_filter(chooser, f);
}

bool knownextension(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    // A dot in a folder's name is no extension: in "/a.b/show" the last dot is at 2 and the last
    // slash at 4, so the answer is false. "/a/show.GIF" is lowered below and is known.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    gchar* ext = g_ascii_strdown(path.c_str() + dot, -1);
    bool known = false;
    for (const exportkind& k : exportkinds) known = known || !strcmp(ext, k.extension);
    g_free(ext);
    return known;
}

// A name typed without a known extension takes the chosen filter's; the
// file's kind follows the name as it then stands.
void onfilterchanged(GObject* chooser, GParamSpec*, gpointer) {
    gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(chooser));
    if (!name) return;
    std::string n = name;
    g_free(name);
    size_t dot = n.rfind('.');
    // Only a known extension is replaced. On a change to MP4, "show.gif" becomes "show.mp4", while
    // "show.v2" keeps its ending and becomes "show.v2.mp4".
    if (dot != std::string::npos && knownextension(n)) n = n.substr(0, dot);
    n += filterextension(GTK_FILE_CHOOSER(chooser));
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), n.c_str());
}

// What "飞字" would fly now, with its settings, and the program's size.
exportline readflownline(CquillarcDlg& program) {
    char line[flighttextsize], params[flighttextsize];
    exportline f;
    {
        // Held only while the line, its parameters and the canvas size are copied out; the
        // conversions below work on the copies without the lock.
        holdcanvas hold(program.window.lock);
        editview* e = program.editor;
        if (e)
            cursorflightline(e->text.get(), e->length, e->cursor, line, params);
        else
            cursorflightline(nullptr, 0, 0, line, params);
        f.canvaswidth = program.window.winwidth;
        f.canvasheight = program.window.winheight;
    }
    f.text = gbktoutf8(line, badbytes::drop);
    flightsettings(params, f.stroke, f.charwidth, f.charheight);
    f.style = program.window.set.fontnumber.load();
    return f;
}

// The save dialog: the kinds of file, the last one chosen, in the last
// export's folder (the first time the user's Videos folder).
GtkWidget* newsavedialog(GtkWindow* parent, const exportchoices& last) {
    GtkWidget* d =
        gtk_file_chooser_dialog_new("导出动画", parent, GTK_FILE_CHOOSER_ACTION_SAVE, "取消",
                                    GTK_RESPONSE_CANCEL, "导出", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(d);
    for (const exportkind& k : exportkinds) {
        addfilter(chooser, k.name, k.pattern, k.extension);
        // The filter just added is the last in the chooser's list, which is how it is found again.
        // g_slist_free frees the list only; the filters stay the chooser's.
        if (last.kind == k.extension) {
            GSList* filters = gtk_file_chooser_list_filters(chooser);
            gtk_file_chooser_set_filter(chooser, GTK_FILE_FILTER(g_slist_last(filters)->data));
            g_slist_free(filters);
        }
    }
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    std::string folder = last.folder;
    if (folder.empty()) {
        const char* videos = g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS);
        // The Videos folder may be unset or name a directory that does not exist; the home folder
        // serves then.
        folder = videos && g_file_test(videos, G_FILE_TEST_IS_DIR) ? videos : g_get_home_dir();
    }
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    gtk_file_chooser_set_current_name(chooser, ("quillarc" + last.kind).c_str());
    // Connected last, so that choosing the filter and setting the name above do not set off the
    // renaming.
    g_signal_connect(d, "notify::filter", G_CALLBACK(onfilterchanged), nullptr);
    return d;
}

// The size and part of the show, below the file chooser.
void addshowoptions(const exportchoices& last, exportdialog& d) {
    GtkWidget* extra = gtk_box_new(GTK_ORIENTATION_VERTICAL, 4);
    GtkWidget* row1 = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    GtkWidget* row2 = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_box_pack_start(GTK_BOX(extra), row1, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(extra), row2, FALSE, FALSE, 0);
    std::vector<std::string> sizetexts;
    for (const exportsize& s : exportsizes)
        sizetexts.push_back(std::to_string(s.width) + "×" + std::to_string(s.height));
    // The window's size comes after the fixed ones, so its number is the count of exportsizes. d
    // must already hold the canvas size here.
    sizetexts.push_back("窗口大小 " + std::to_string(d.canvaswidth) + "×" +
                        std::to_string(d.canvasheight));
    d.sizes = choicebox(row1, "大小", sizetexts, last.size);
    d.part = choicebox(row1, "内容", {std::begin(parttexts), std::end(parttexts)}, last.part);
    d.loop = gtk_check_button_new_with_label("往返循环");
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.loop), last.loop);
    gtk_box_pack_start(GTK_BOX(row1), d.loop, FALSE, FALSE, 0);
    d.fit = gtk_check_button_new_with_label("整行适应画面");
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.fit), last.fit);
    gtk_box_pack_start(GTK_BOX(row2), d.fit, FALSE, FALSE, 0);
    d.background = choicebox(row2, "背景", {std::begin(backgroundtexts), std::end(backgroundtexts)},
                             last.background);
    d.speed = choicebox(row2, "速度", {std::begin(speedtexts), std::end(speedtexts)}, last.speed);
    // Running the dialog shows the dialog itself but not widgets added to it, so these are shown
    // here.
    gtk_widget_show_all(extra);
    gtk_file_chooser_set_extra_widget(GTK_FILE_CHOOSER(d.dialog), extra);
}

// The chooser asked about NAME.png only; the pictures written are
// NAME-NNNN.png, each asked about here. False when the user keeps them;
// replace tells whether there are pictures to replace.
bool mayreplaceframes(GtkWindow* parent, const std::string& output, bool& replace) {
    replace = false;
    std::vector<std::string> there = existingframes(output);
    // With no pictures there, the export may go on without a question, and replace stays false.
    if (there.empty()) return true;
    gchar* first = g_path_get_basename(there[0].c_str());
    std::string question = std::string("已有") + std::to_string(there.size()) + "张图片（" + first +
                           "…），导出会替换它们。要替换吗？";
    g_free(first);
    GtkWidget* ask = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                            GTK_BUTTONS_NONE, "%s", question.c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(ask), "取消", GTK_RESPONSE_CANCEL, "替换",
                           GTK_RESPONSE_ACCEPT, nullptr);
    // Closing the box or pressing Escape counts as keeping the pictures, as 取消 does.
    replace = gtk_dialog_run(GTK_DIALOG(ask)) == GTK_RESPONSE_ACCEPT;
    gtk_widget_destroy(ask);
    return replace;
}

// The exporter started, its output piped and its errors merged into it;
// null (and the error shown) when it cannot start.
GSubprocess* spawnexporter(GtkWindow* parent, const std::vector<std::string>& args) {
    std::vector<const gchar*> argv;
    // argv borrows the strings of args, so args must stay unchanged until the spawn; the closing
    // null marks the end of the list.
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    // Merging the errors into the output lets one reader collect both, and that text becomes the
    // body of the failure box.
    GSubprocessLauncher* launcher = g_subprocess_launcher_new(
        GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_MERGE));
    g_subprocess_launcher_set_child_setup(launcher, childsetup, nullptr, nullptr);
    GError* error = nullptr;
    GSubprocess* process = g_subprocess_launcher_spawnv(launcher, argv.data(), &error);
    g_object_unref(launcher);
    if (!process) {
        message(parent, GTK_MESSAGE_ERROR, "导出动画失败", error ? error->message : "");
        if (error) g_error_free(error);
    }
    return process;
}

// The progress dialog of the run: not modal, so the window goes on
// meanwhile; its Cancel and close go to x.
void showprogress(exportrun& r, animationexport* x) {
    r.dialog = gtk_dialog_new_with_buttons("导出动画", r.parent, GTK_DIALOG_DESTROY_WITH_PARENT,
                                           "取消", GTK_RESPONSE_CANCEL, nullptr);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_container_set_border_width(GTK_CONTAINER(box), 16);
    gchar* base = g_path_get_basename(r.output.c_str());
    std::string what = std::string("正在导出 ") + base;
    g_free(base);
    r.label = gtk_label_new(what.c_str());
    gtk_widget_set_halign(r.label, GTK_ALIGN_START);
    r.bar = gtk_progress_bar_new();
    gtk_progress_bar_set_show_text(GTK_PROGRESS_BAR(r.bar), TRUE);
    // An empty text keeps the bar blank until the first progress line; with no text set GTK would
    // show a percentage.
    gtk_progress_bar_set_text(GTK_PROGRESS_BAR(r.bar), "");
    gtk_box_pack_start(GTK_BOX(box), r.label, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), r.bar, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(r.dialog))), box, TRUE, TRUE,
                       0);
    gtk_window_set_default_size(GTK_WINDOW(r.dialog), 360, -1);
    // The handlers get x rather than r, because r is deleted at the end of the run and x->running
    // tells them whether one is left.
    g_signal_connect(r.dialog, "response", G_CALLBACK(onprogressresponse), x);
    g_signal_connect(r.dialog, "delete-event", G_CALLBACK(onprogressdelete), x);
    gtk_widget_show_all(r.dialog);
}

}  // namespace

void newexportdialog(GtkWindow* parent, const exportchoices& last, int32_t canvaswidth,
                     int32_t canvasheight, exportdialog& d) {
    d.dialog = newsavedialog(parent, last);
    // These must be set before addshowoptions, which writes them into the window-size entry. The
    // dialog is left for the caller to run and destroy.
    d.canvaswidth = canvaswidth;
    d.canvasheight = canvasheight;
    addshowoptions(last, d);
}

// Must run before the dialog is destroyed, as it reads the widgets. The options go into c even
// when no file name comes back; the kind then keeps its old value.
std::string readexportdialog(const exportdialog& d, exportchoices& c) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(d.dialog);
    std::string output;
    gchar* name = gtk_file_chooser_get_filename(chooser);
    if (name) output = name;
    g_free(name);
    c.size = gtk_combo_box_get_active(GTK_COMBO_BOX(d.sizes));
    c.part = gtk_combo_box_get_active(GTK_COMBO_BOX(d.part));
    c.loop = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(d.loop));
    c.fit = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(d.fit));
    c.background = gtk_combo_box_get_active(GTK_COMBO_BOX(d.background));
    c.speed = gtk_combo_box_get_active(GTK_COMBO_BOX(d.speed));
    gchar* now = gtk_file_chooser_get_current_folder(chooser);
    if (now) c.folder = now;
    g_free(now);
    if (output.empty()) return output;
    // After this the name has a known extension, so the search for the last dot below always finds
    // one. "/v/show" under the GIF filter becomes "/v/show.gif"; "/v/show.MP4" keeps its name and
    // gives the kind ".mp4".
    if (!knownextension(output)) output += filterextension(chooser);
    gchar* ext = g_ascii_strdown(output.c_str() + output.rfind('.'), -1);
    c.kind = ext;
    g_free(ext);
    return output;
}

void animationexport::start(GtkWindow* parent, CquillarcDlg& program) {
    // One export at a time: a second request brings the progress dialog of the first to the front.
    if (running) {
        gtk_window_present(GTK_WINDOW(running->dialog));
        return;
    }
    // Read before the dialog opens, which needs the canvas size for its list; the line exported is
    // the one at this moment.
    exportline f = readflownline(program);
    std::string exporter = findexporter();
    if (exporter.empty()) {
        message(parent, GTK_MESSAGE_ERROR, "导出动画失败",
                std::string("找不到程序 ") + exporterprogram);
        return;
    }

    // The file, and the size and part of the show.
    exportdialog d;
    newexportdialog(parent, last, f.canvaswidth, f.canvasheight, d);
    std::string output;
    if (gtk_dialog_run(GTK_DIALOG(d.dialog)) == GTK_RESPONSE_ACCEPT)
        output = readexportdialog(d, last);
    gtk_widget_destroy(d.dialog);
    if (output.empty()) return;
    // The choices are checked before the question about existing pictures and before a process is
    // started.
    if (const char* why = exportrefusal(last)) {
        message(parent, GTK_MESSAGE_ERROR, "导出动画失败", why);
        return;
    }
    bool replace;
    if (!mayreplaceframes(parent, output, replace)) return;

    // The exporter, its output read line by line.
    std::vector<std::string> args = exportarguments(last, f, replace, output);
    // The exporter's path goes first because the launcher runs the first argument.
    args.insert(args.begin(), exporter);
    GSubprocess* process = spawnexporter(parent, args);
    if (!process) return;
    // Set before the first read and the progress dialog, since readnextline and the handlers reach
    // the run through it.
    running = new exportrun;
    running->process = process;
    running->parent = parent;
    running->output = output;
    running->lines = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process));
    showprogress(*running, this);
    readnextline(this);
    // The run now belongs to the two callbacks. Both get this object as a bare pointer, so it must
    // live until they have been called.
    g_subprocess_wait_async(process, nullptr, onfinished, this);
}

void animationexport::cancel() {
    if (running && running->process) {
        g_subprocess_send_signal(running->process, SIGTERM);
        // Blocks the calling thread until the exporter has exited, so it has finished its own
        // cleanup on return. running is not cleared here; complete does that when the main loop
        // delivers the callbacks.
        g_subprocess_wait(running->process, nullptr, nullptr);
    }
}
