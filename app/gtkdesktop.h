// The desktop's services on GTK (views/host.h): the window's repaint,
// the questions and the file dialogs, the clipboard, the keyboard,
// sleeps and threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/keyboard.h"
#include "views/host.h"

struct gtkshell;

struct gtkdesktop : host {
    gtkshell& shell;
    // The keyboard as GDK reports it (Ctrl and left Shift held).
    keyboard keys;

    explicit gtkdesktop(gtkshell& s) : shell(s) {}
    // Queues a paint of the window; the paint shows the canvas itself (its
    // pixels are the window's image, or are copied into one).
    void refresh() override;
    reply ask(const std::string& question, const choices& offered) override;
    bool opendialog(std::string& path) override;
    bool savedialog(std::string& path) override;
    bool clipput(const std::string& text) override;
    bool clipget(std::string& text) override;
    int16_t leftshiftstate() const override { return keys.leftshiftstate(); }
    bool sleep(int ms) override;
    // Wakes the canvas first: a thread never finds it parked, and it is not
    // parked again until every thread started here has ended.
    void startthread(std::function<void()> body) override;
    // Into GTK's recent files (recently-used.xbel).
    void recentfile(const std::string& path) override;
    void sentencemodelloaded() override;
    bool waitsforloads() const override { return false; }
};
