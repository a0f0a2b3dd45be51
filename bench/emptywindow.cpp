// The peer of startup_bench: an empty GTK 3 window with the program's
// header bar (its title in Chinese, so drawn with the same CJK font, the
// close button, a menu button with the window menu's icon) and a drawing
// area, maximised and shown the way quillarc shows its
// window, painting the area white. With QUILLARC_TRACE set it reports its
// first painted frame on stderr as "quillarc: first frame shown", so that
// the same harness times both programs.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool trace = false;

gboolean ondraw(GtkWidget*, cairo_t* cr, gpointer) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    static bool first = true;
    if (first && trace) fprintf(stderr, "quillarc: first frame shown\n");
    first = false;
    return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
    trace = getenv("QUILLARC_TRACE") != nullptr;
    // As quillarc does: no OpenGL probing when the display opens.
    setenv("GDK_GL", "disable", 0);
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // --latin-title: the Latin title of the earlier runs, which needs no
    // CJK font.
    bool latin = argc > 1 && strcmp(argv[1], "--latin-title") == 0;
    const char* title = latin ? "quillarc" : "字符飞行程序";
    gtk_window_set_title(GTK_WINDOW(window), title);
    GtkWidget* header = gtk_header_bar_new();
    gtk_header_bar_set_title(GTK_HEADER_BAR(header), title);
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(header), TRUE);
    GtkWidget* menubutton = gtk_menu_button_new();
    gtk_button_set_image(GTK_BUTTON(menubutton),
                         gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_BUTTON));
    gtk_header_bar_pack_end(GTK_HEADER_BAR(header), menubutton);
    gtk_window_set_titlebar(GTK_WINDOW(window), header);
    GtkWidget* area = gtk_drawing_area_new();
    g_signal_connect(area, "draw", G_CALLBACK(ondraw), nullptr);
    gtk_container_add(GTK_CONTAINER(window), area);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_window_maximize(GTK_WINDOW(window));
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
