#include "app/gtkeditmenu.h"

#include "app/gtkshell.h"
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
    e.draw();
}

GtkWidget* buildmenu(gtkshell& shell) {
    GtkWidget* menu = gtk_menu_new();
    for (const entry& en : entries) {
        GtkWidget* item = gtk_menu_item_new_with_label(en.label);
        g_signal_connect(item, "activate", G_CALLBACK(onentry), const_cast<entry*>(&en));
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_widget_show_all(menu);
    gtk_menu_attach_to_widget(GTK_MENU(menu), shell.canvaswidget, nullptr);
    return menu;
}

}  // namespace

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
    if (x < e.port.left || x >= e.port.right || y < e.port.top || y >= e.port.bottom) return;
    e.pasteprimary(x - e.port.left, y - e.port.top);
}
