/*
 * Builds a modal dialog from the application icon and a column of wrapped, left-aligned labels,
 * runs it through the shell and then destroys it. The labels come from fixed texts and the credits
 * constants. The content is complete before the dialog is shown, and the handler returns only
 * after the dialog has been answered.
 */
#include "app/gtkabout.h"

#include <string>

#include "app/credits.h"
#include "app/gtkicon.h"
#include "app/gtkshell.h"

void showabout(GtkWidget*, gpointer data) {
    gtkshell& shell = shellof(data);
    GtkWidget* d = gtk_dialog_new_with_buttons("关于 quillarc", GTK_WINDOW(shell.mainwindow),
                                               GTK_DIALOG_MODAL, "确定", GTK_RESPONSE_OK, nullptr);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_container_set_border_width(GTK_CONTAINER(box), 16);
    GtkWidget* frame = gtk_frame_new(nullptr);
    gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
    GdkPixbuf* icon = makeappicon(48);
    GtkWidget* image = icon ? gtk_image_new_from_pixbuf(icon) : gtk_image_new();
    // The image holds its own reference, so this one is given up.
    if (icon) g_object_unref(icon);
    gtk_container_add(GTK_CONTAINER(frame), image);
    gtk_widget_set_halign(frame, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(box), frame, FALSE, FALSE, 0);
    // Kept in a named string because the loop below uses its c_str().
    const std::string version = std::string("quillarc，版本 ") + creditsversion;
    auto line = [&](const char* t) {
        GtkWidget* l = gtk_label_new(t);
        gtk_widget_set_halign(l, GTK_ALIGN_START);
        gtk_label_set_xalign(GTK_LABEL(l), 0);
        gtk_label_set_line_wrap(GTK_LABEL(l), TRUE);
        gtk_label_set_max_width_chars(GTK_LABEL(l), 60);
        gtk_box_pack_start(GTK_BOX(box), l, FALSE, FALSE, 0);
    };
    for (const char* t : {version.c_str(), "矢量汉字笔划游走程序", "2024年11月4日", creditslicence})
        line(t);
    line("数据来源：");
    for (const char* t : creditslines) line(t);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(d))), box, TRUE, TRUE, 0);
    // The -1 leaves the height to the content.
    gtk_window_set_default_size(GTK_WINDOW(d), 300, -1);
    gtk_widget_show_all(d);
    shell.rundialog(GTK_DIALOG(d));
    gtk_widget_destroy(d);
}
