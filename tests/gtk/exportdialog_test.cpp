// The window's export dialog, built as "导出动画…" builds it (on a display of
// the test's own): it offers the last choices again, each of its widgets set
// as a user sets it gives its own choice and exporter option, and the
// choices come back the same through the settings' keys.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/exportchoices.h"
#include "app/gtkexport.h"

namespace {

// A folder of the test's own, removed afterwards.
struct folder {
    std::string path;
    folder() {
        const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
        path = (std::filesystem::temp_directory_path() /
                ("quillarc-gtk-" + std::string(t->name()) + "-" + std::to_string(getpid())))
                   .string();
        std::filesystem::create_directories(path);
    }
    ~folder() { std::filesystem::remove_all(path); }
};

// Lets GTK do what it has queued (the file chooser loads its folder).
void settle() {
    for (int i = 0; i < 20; i++) {
        while (gtk_events_pending()) gtk_main_iteration();
        g_usleep(5000);
    }
}

// A dialog offering last, settled, destroyed with the object.
struct shown {
    exportdialog d;
    shown(const exportchoices& last, int32_t w, int32_t h) {
        newexportdialog(nullptr, last, w, h, d);
        gtk_widget_show(d.dialog);
        settle();
    }
    ~shown() { gtk_widget_destroy(d.dialog); }
    // The file and the choices as the widgets stand.
    std::string read(exportchoices& c) const {
        std::string out = readexportdialog(d, c);
        return out;
    }
};

// The filter of the file chooser whose kind has extension ext.
GtkFileFilter* filterof(GtkFileChooser* chooser, const std::string& ext) {
    GSList* filters = gtk_file_chooser_list_filters(chooser);
    GtkFileFilter* found = nullptr;
    for (GSList* f = filters; f; f = f->next) {
        const char* e = static_cast<const char*>(g_object_get_data(G_OBJECT(f->data), "extension"));
        if (e && ext == e) found = GTK_FILE_FILTER(f->data);
    }
    g_slist_free(filters);
    return found;
}

const exportline line{.text = "飞字",
                      .stroke = 6.5,
                      .charwidth = 40,
                      .charheight = 48,
                      .canvaswidth = 801,
                      .canvasheight = 451};

// The user's folders as GLib reads them, once: Videos a folder of the
// tests' own.
const std::string userdirs =
    (std::filesystem::temp_directory_path() / ("quillarc-gtk-dirs-" + std::to_string(getpid())))
        .string();
const std::string videos = userdirs + "/films";

class exportdialogtest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        std::filesystem::create_directories(videos);
        std::ofstream(userdirs + "/user-dirs.dirs") << "XDG_VIDEOS_DIR=\"" << videos << "\"\n";
        setenv("XDG_CONFIG_HOME", userdirs.c_str(), 1);
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display";
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(userdirs); }
};

}  // namespace

TEST_F(exportdialogtest, offersTheLastChoicesAgain) {
    folder f;
    exportchoices last;
    last.folder = f.path;
    last.kind = ".webm";
    last.size = 2;
    last.part = 1;
    last.background = 1;
    last.speed = 2;
    last.fit = false;
    last.loop = true;
    shown s(last, line.canvaswidth, line.canvasheight);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(s.d.dialog);
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(s.d.sizes)), 2);
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(s.d.part)), 1);
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(s.d.background)), 1);
    EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(s.d.speed)), 2);
    EXPECT_FALSE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(s.d.fit)));
    EXPECT_TRUE(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(s.d.loop)));
    EXPECT_EQ(gtk_file_chooser_get_filter(chooser), filterof(chooser, ".webm"));
    gchar* name = gtk_file_chooser_get_current_name(chooser);
    EXPECT_STREQ(name, "quillarc.webm");
    g_free(name);
    // The window's own size is offered last, with its numbers.
    gtk_combo_box_set_active(GTK_COMBO_BOX(s.d.sizes), exportsizechoices - 1);
    gchar* text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(s.d.sizes));
    EXPECT_STREQ(text, "窗口大小 801×451");
    g_free(text);
    gtk_combo_box_set_active(GTK_COMBO_BOX(s.d.sizes), 2);
    // Accepted as it stands, the choices are the last ones.
    exportchoices got;
    EXPECT_EQ(s.read(got), f.path + "/quillarc.webm");
    EXPECT_EQ(got, last);
}

TEST_F(exportdialogtest, eachWidgetGivesItsOwnChoiceAndOption) {
    folder f;
    exportchoices start;
    start.folder = f.path;
    struct row {
        const char* what;
        std::function<void(exportdialog&)> set;        // as the user would
        std::function<void(exportchoices&)> expected;  // the choice it changes
        std::vector<std::string> options;              // options it adds
    } rows[] = {
        {"size",
         [](exportdialog& d) { gtk_combo_box_set_active(GTK_COMBO_BOX(d.sizes), 1); },
         [](exportchoices& c) { c.size = 1; },
         {"--size=640x360"}},
        {"the window's size",
         [](exportdialog& d) { gtk_combo_box_set_active(GTK_COMBO_BOX(d.sizes), 3); },
         [](exportchoices& c) { c.size = 3; },
         {"--size=801x451"}},
        {"part",
         [](exportdialog& d) { gtk_combo_box_set_active(GTK_COMBO_BOX(d.part), 1); },
         [](exportchoices& c) { c.part = 1; },
         {"--part=out"}},
        {"loop",
         [](exportdialog& d) { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.loop), TRUE); },
         [](exportchoices& c) { c.loop = true; },
         {"--loop=out-and-back"}},
        {"fit",
         [](exportdialog& d) { gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(d.fit), FALSE); },
         [](exportchoices& c) { c.fit = false; },
         {"--stroke-width=6.5", "--char-width=40", "--char-height=48"}},
        {"background",
         [](exportdialog& d) { gtk_combo_box_set_active(GTK_COMBO_BOX(d.background), 1); },
         [](exportchoices& c) { c.background = 1; },
         {"--background=transparent"}},
        {"speed",
         [](exportdialog& d) { gtk_combo_box_set_active(GTK_COMBO_BOX(d.speed), 1); },
         [](exportchoices& c) { c.speed = 1; },
         {"--speed=2"}},
        // The kind of file: a filter chosen renames the file; a name typed
        // without an extension takes the filter's.
        {"filter",
         [](exportdialog& d) {
             GtkFileChooser* chooser = GTK_FILE_CHOOSER(d.dialog);
             gtk_file_chooser_set_filter(chooser, filterof(chooser, ".mp4"));
         },
         [](exportchoices& c) { c.kind = ".mp4"; },
         {}},
        {"name",
         [](exportdialog& d) {
             GtkFileChooser* chooser = GTK_FILE_CHOOSER(d.dialog);
             gtk_file_chooser_set_filter(chooser, filterof(chooser, ".webp"));
             gtk_file_chooser_set_current_name(chooser, "film");
         },
         [](exportchoices& c) { c.kind = ".webp"; },
         {}},
    };
    // The options of the choices as they start.
    exportchoices plainchoices = start;
    std::vector<std::string> plain;
    {
        shown s(start, line.canvaswidth, line.canvasheight);
        std::string out = s.read(plainchoices);
        EXPECT_EQ(out, f.path + "/quillarc.gif");
        EXPECT_EQ(plainchoices, start);
        plain = exportarguments(plainchoices, line, false, out);
    }
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        shown s(start, line.canvaswidth, line.canvasheight);
        r.set(s.d);
        settle();
        exportchoices got = start, want = start;
        std::string out = s.read(got);
        r.expected(want);
        EXPECT_EQ(got, want);
        EXPECT_EQ(out.substr(out.size() - want.kind.size()), want.kind);
        std::vector<std::string> args = exportarguments(got, line, false, out);
        for (const std::string& o : r.options) {
            EXPECT_NE(std::find(args.begin(), args.end(), o), args.end()) << o;
            EXPECT_EQ(std::find(plain.begin(), plain.end(), o), plain.end()) << o;
        }
        // Nothing else changes: the options the plain choices give stay,
        // but for the one this widget replaces.
        size_t kept = 0;
        for (const std::string& a : plain)
            kept += std::find(args.begin(), args.end(), a) != args.end();
        EXPECT_GE(kept + 2, plain.size()) << "more than one option and the file changed";
    }
}

TEST_F(exportdialogtest, theChoicesComeBackThroughTheSettings) {
    folder f;
    exportchoices start;
    start.folder = f.path;
    exportchoices chosen;
    {
        shown s(start, line.canvaswidth, line.canvasheight);
        gtk_combo_box_set_active(GTK_COMBO_BOX(s.d.sizes), 3);
        gtk_combo_box_set_active(GTK_COMBO_BOX(s.d.speed), 2);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(s.d.loop), TRUE);
        gtk_file_chooser_set_filter(GTK_FILE_CHOOSER(s.d.dialog),
                                    filterof(GTK_FILE_CHOOSER(s.d.dialog), ".png"));
        settle();
        s.read(chosen);
    }
    exportchoices back;
    readexportchoices(exportchoicekeys(chosen), back);
    EXPECT_EQ(back, chosen);
    EXPECT_EQ(back.kind, ".png");
    EXPECT_EQ(back.speed, 2);
    // The next dialog offers them.
    shown again(back, line.canvaswidth, line.canvasheight);
    exportchoices offered;
    EXPECT_EQ(again.read(offered), f.path + "/quillarc.png");
    EXPECT_EQ(offered, chosen);
}

TEST_F(exportdialogtest, opensInTheVideosFolderUntilAnotherIsChosen) {
    exportchoices first;  // no folder yet
    shown s(first, line.canvaswidth, line.canvasheight);
    exportchoices got;
    EXPECT_EQ(s.read(got), videos + "/quillarc.gif");
    EXPECT_EQ(got.folder, videos);
}
