// The peer of startup_bench: an empty GTK 3 application window, its
// application registered on the session bus as the program's is, with the program's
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

struct windowoptions {
    bool latin = false;
};

void onactivate(GtkApplication* app, gpointer data) {
    const windowoptions& o = *static_cast<const windowoptions*>(data);
    GtkWidget* window = gtk_application_window_new(app);
    // --latin-title: the Latin title of the earlier runs, which needs no
    // CJK font.
    const char* title = o.latin ? "quillarc" : "字符飞行程序";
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
    gtk_window_maximize(GTK_WINDOW(window));
    gtk_widget_show_all(window);
}

}  // namespace

int main(int argc, char** argv) {
    trace = getenv("QUILLARC_TRACE") != nullptr;
    // As quillarc does: no OpenGL probing when the display opens.
    setenv("GDK_GL", "disable", 0);
    windowoptions o;
    o.latin = argc > 1 && strcmp(argv[1], "--latin-title") == 0;
    // Registered under an ID of its own, as the program registers its own.
    GtkApplication* app =
        gtk_application_new("org.quillarc.EmptyWindow", G_APPLICATION_DEFAULT_FLAGS);
    g_signal_connect(app, "activate", G_CALLBACK(onactivate), &o);
    char* plain[] = {argv[0], nullptr};
    int status = g_application_run(G_APPLICATION(app), 1, plain);
    g_object_unref(app);
    return status;
}
