/*
 * Builds the editor's context menu, runs what is chosen in it and handles the middle-click paste.
 * The menu is made on the first right click and kept; each popup first stores the shell in
 * menushell, where both activate handlers find it. Every path to the editor or the window checks
 * ready() first, then calls use(), then works under the canvas lock.
 */
#include "app/gtkeditmenu.h"

#include <string>

#include "app/gtkshell.h"
#include "app/trace.h"
#include "editor/editview.h"
#include "views/keys.h"

namespace {

// The entries and the editor's commands they run.
struct entry {
    const char* label;
    void (*run)(editview& e);
};
const entry entries[] = {
    {"复制", [](editview& e) { e.copy(); }},     {"粘贴", [](editview& e) { e.paste(); }},
    {"剪切", [](editview& e) { e.cut(); }},      {"全选", [](editview& e) { e.selectall(); }},
    {"撤销", [](editview& e) { e.undoedit(); }}, {"重做", [](editview& e) { e.redoedit(); }},
};

gtkshell* menushell = nullptr;

void onentry(GtkMenuItem*, gpointer data) {
    const entry* en = static_cast<const entry*>(data);
    gtkshell* shell = menushell;
    if (!shell || !shell->ready() || !shell->dialog->editor) return;
    shell->use();
    holdcanvas hold(shell->dialog->window.lock);
    editview& e = *shell->dialog->editor;
    en->run(e);
    // Still under the lock taken above, so the command and the drawing of its result are one step
    // for other holders of the lock.
    e.draw();
}

void onwrite(GtkMenuItem*, gpointer) {
    if (menushell) runmenucommand(*menushell, evwrite, "the editor's menu");
}

GtkWidget* buildmenu(gtkshell& shell) {
    GtkWidget* menu = gtk_menu_new();
    for (const entry& en : entries) {
        GtkWidget* item = gtk_menu_item_new_with_label(en.label);
        // The handler gets a pointer into the static table, which outlives the menu, so nothing is
        // copied or freed.
        g_signal_connect(item, "activate", G_CALLBACK(onentry), const_cast<entry*>(&en));
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
    GtkWidget* write = gtk_menu_item_new_with_label("写字");
    g_signal_connect(write, "activate", G_CALLBACK(onwrite), nullptr);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), write);
    gtk_widget_show_all(menu);
    gtk_menu_attach_to_widget(GTK_MENU(menu), shell.canvaswidget, nullptr);
    return menu;
}

}  // namespace

void runmenucommand(gtkshell& shell, int32_t command, const char* from) {
    if (!shell.ready()) return;
    shell.use();
    if (shell.trace) trace::command(std::to_string(command).c_str(), from);
    holdcanvas hold(shell.dialog->window.lock);
    shell.dialog->window.onevent(command, 0, 0, 0, 0, 0);
}

void popupeditmenu(gtkshell& shell, GdkEventButton* e) {
    static GtkWidget* menu = nullptr;
    menushell = &shell;
    if (!menu) menu = buildmenu(shell);
    gtk_menu_popup_at_pointer(GTK_MENU(menu), reinterpret_cast<GdkEvent*>(e));
}

void middleclickpaste(gtkshell& shell, int x, int y) {
    if (!shell.ready() || !shell.dialog->editor) return;
    shell.use();
    holdcanvas hold(shell.dialog->window.lock);
    editview& e = *shell.dialog->editor;
    // The port is half open: with left 10 and right 110, x = 109 pastes at 99 in the editor's own
    // coordinates and x = 110 does nothing.
    if (x < e.port.left || x >= e.port.right || y < e.port.top || y >= e.port.bottom) return;
    e.pasteprimary(x - e.port.left, y - e.port.top);
}
