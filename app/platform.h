// The services the program needs from the desktop it runs on, and nothing
// more. The core (canvas, font, views, editor, input method, flight,
// controller) reaches the desktop only through this interface; the GTK
// program and the headless player each provide one.
//
// Text crossing this interface is GBK unless said otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "views/host.h"  // reply

struct platform {
    // The canvas window's screen surface (w x h pixels 0xXXRRGGBB, row 0 at
    // the top) now holds a new frame: show it as soon as possible. Called
    // from any thread with the canvas lock held; never blocks on the UI
    // thread.
    virtual void present(const uint32_t* screen, int32_t w, int32_t h) = 0;
    // False when the platform keeps a screen surface of its own and copies
    // the canvas into it when it paints: the canvas window then keeps no
    // copy, and present() and paints are handed the canvas itself.
    virtual bool wantsscreencopy() const { return true; }
    // Ask for a repaint of the whole canvas window (a paint copies the canvas
    // to the screen surface on the UI thread). Callable from any thread.
    virtual void requestrepaint() = 0;
    // Sleep ms milliseconds of program time. Returns false when the program
    // is being shut down, so that endless loops can end.
    virtual bool sleep(int ms) = 0;
    // Start a detached thread at normal priority.
    virtual void startthread(std::function<void()> body) = 0;

    // A modal Yes/No question whose title is the question; true for Yes.
    virtual bool askyesno(const std::string& question) = 0;
    // The same question, telling No from a dismissed box.
    virtual reply ask(const std::string& question) {
        return askyesno(question) ? reply::yes : reply::no;
    }
    // A question with buttons of its own (host::choose); by default the first
    // two as Yes and No.
    virtual int32_t choose(const std::string& question, const std::vector<std::string>& buttons) {
        (void)buttons;
        reply r = ask(question);
        return r == reply::yes ? 0 : r == reply::no ? 1 : -1;
    }
    // Open and Save file dialogs (text files, all files); true with a path
    // (UTF-8, as the file system takes it) when the user confirms.
    virtual bool opendialog(std::string& path) = 0;
    virtual bool savedialog(std::string& path) = 0;
    // The clipboard as plain text, in UTF-8 (the editor converts). clipput
    // returns false when it could not be set; clipget gives false when the
    // clipboard holds no text.
    virtual bool clipput(const std::string& text) = 0;
    virtual bool clipget(std::string& text) = 0;

  protected:
    ~platform() = default;
};
