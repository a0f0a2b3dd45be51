/*
 * Builds GTK's shortcuts window from XML text put together anew at each call, so the list follows
 * the tables it is read from. The helpers nest from the inside out: entries go into a group, and
 * two groups into one section, which GtkBuilder then turns into widgets. The window is presented
 * without waiting for it to close.
 */
#include "app/gtkshortcuts.h"

#include <gtk/gtk.h>

#include <string>

#include "app/gtkshell.h"
#include "app/shortcuts.h"

namespace {

// The editor's keys that are control bytes (views/keys.h), for the list.
const struct {
    const char* accel;
    const char* what;
} editingkeys[] = {
    {"<Primary>z", "撤销"},
    {"<Primary>y", "重做"},
    {"<Primary>a", "全选"},
    {"<Primary>c", "复制"},
    {"<Primary>x", "剪切"},
    {"<Primary>v", "粘贴"},
    {"<Shift>Left <Shift>Right", "扩展选择"},
    {"<Primary>Left <Primary>Right", "按词移动"},
    {"<Primary>BackSpace <Primary>Delete", "按词删除"},
    {"<Primary>Home <Primary>End", "到文本开头或末尾"},
};

// Accelerators hold angle brackets, which the XML parser would take for tags if they went in raw.
std::string escaped(const char* s) {
    gchar* e = g_markup_escape_text(s, -1);
    std::string r = e;
    g_free(e);
    return r;
}

std::string shortcutxml(const std::string& accel, const char* what) {
    return "<child><object class='GtkShortcutsShortcut'><property name='visible'>1</property>"
           "<property name='accelerator'>" +
           escaped(accel.c_str()) + "</property><property name='title'>" + escaped(what) +
           "</property></object></child>";
}

// children is XML already, with its texts escaped, so only the title is escaped here.
std::string groupxml(const char* title, const std::string& children) {
    return "<child><object class='GtkShortcutsGroup'><property name='visible'>1</property>"
           "<property name='title'>" +
           escaped(title) + "</property>" + children + "</object></child>";
}

// The window's description: rows of the table with the same text share
// one entry.
std::string windowxml() {
    std::string commands;
    for (size_t i = 0; i < shortcutcount;) {
        std::string accel = shortcuts[i].accel;
        size_t j = i + 1;
        // Only neighbouring rows are joined: if rows 0 and 1 have equal text, they give one entry
        // with both accelerators, parted by a space, and i moves on to 2. Equal rows further apart
        // give separate entries.
        while (j < shortcutcount && std::string(shortcuts[j].what) == shortcuts[i].what)
            accel += std::string(" ") + shortcuts[j++].accel;
        commands += shortcutxml(accel, shortcuts[i].what);
        i = j;
    }
    std::string editing;
    for (const auto& k : editingkeys) editing += shortcutxml(k.accel, k.what);
    return "<interface><object class='GtkShortcutsWindow' id='window'>"
           "<property name='modal'>1</property>"
           "<child><object class='GtkShortcutsSection'><property name='visible'>1</property>"
           "<property name='section-name'>main</property>" +
           groupxml("命令", commands) + groupxml("编辑", editing) +
           "</object></child></object></interface>";
}

}  // namespace

void showshortcuts(gtkshell& shell) {
    GtkBuilder* b = gtk_builder_new();
    GError* error = nullptr;
    if (!gtk_builder_add_from_string(b, windowxml().c_str(), -1, &error)) {
        g_warning("shortcuts window: %s", error->message);
        g_error_free(error);
        g_object_unref(b);
        return;
    }
    GtkWidget* w = GTK_WIDGET(gtk_builder_get_object(b, "window"));
    gtk_window_set_transient_for(GTK_WINDOW(w), GTK_WINDOW(shell.mainwindow));
    gtk_window_present(GTK_WINDOW(w));
    // GTK holds its own reference to a toplevel window, so the window outlives the builder.
    g_object_unref(b);
}
