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
    // gtk_clipboard_request_text with a timer of clipboardwaitms.
    void clipget(cliptaker take) override;
    int16_t leftshiftstate() const override { return keys.leftshiftstate(); }
    bool sleep(int ms) override;
    // A program thread: wakes the canvas first, so that the thread never
    // finds it parked, and it is not parked again until every program
    // thread started here has ended. A worker is neither: it works only
    // while a thread that woke the canvas and holds its lock waits for it,
    // and only reads the canvas, so a helper waiting for pages never keeps
    // the canvas from parking.
    void startthread(std::function<void()> body, threadkind kind) override;
    // Into GTK's recent files (recently-used.xbel).
    void recentfile(const std::string& path) override;
    void sentencemodelloaded() override;
    bool waitsforloads() const override { return false; }
};
