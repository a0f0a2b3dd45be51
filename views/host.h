// The host and the program.
//
// `host` is what the program needs of the desktop it runs on, and nothing
// more: verbs only, implemented by the GTK desktop (app/gtkdesktop.h) and by
// the headless platform (app/headless.h). `program` is the part of the
// program record the views, the editor, the input method and the flight
// share: the canvas with its lock, the settings, the surface viewports draw
// on, the status line, the command controller's entry and the host.
//
// Threads: the UI thread calls everything; a flight thread calls refresh,
// sleep and the canvas under the lock. Text crossing the host is GBK unless
// said otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "canvas/canvaslock.h"
#include "canvas/mybitmap.h"
#include "font/brushdraw.h"
#include "font/cachefill.h"
#include "font/charcache.h"
#include "font/settings.h"
#include "font/viewport.h"
#include "views/statusline.h"

// What a thread the program starts does with its time.
enum class threadkind {
    // Lives in program time: it runs until it sleeps through host::sleep
    // or ends, and may draw on the canvas under the lock (the flight, the
    // load of the sentence model). The headless platform's clock waits for
    // it while it runs; the desktop does not park the canvas meanwhile.
    program,
    // Waits on its own work between jobs and works only while a thread of
    // the program that holds the canvas lock waits for it; it never sleeps
    // in program time and never writes the canvas (the fill pool's
    // helpers). Neither the headless clock nor the desktop's parking waits
    // for it.
    worker,
};

// The answer to a question; dismissed when the box was closed, Escape
// pressed or Cancel chosen.
enum class reply { yes, no, dismissed };

// What a question's answers do, each named by its action (UTF-8): yes, and
// no when the question has a second answer besides Cancel (null when not).
// Cancel is always offered. When yes gives something up (the text, a file,
// characters), Cancel is the default answer, else yes is.
struct choices {
    const char* yes;
    const char* no = nullptr;
    bool yesdiscards = false;
};

// What the clipboard answered: its text, no text, or nothing within
// clipboardwaitms.
enum class clipanswer { text, none, silent };
using cliptaker = std::function<void(clipanswer, std::string)>;
constexpr int clipboardwaitms = 2000;

struct host {
    // Shows the canvas on the screen as soon as possible. Any thread, with
    // or without the canvas lock; never blocks on the UI thread.
    virtual void refresh() = 0;
    // A modal question (GBK) with its answers; Cancel answers dismissed.
    // Called through `program::modal`, which lets the canvas lock go
    // meanwhile.
    virtual reply ask(const std::string& question, const choices& offered) = 0;
    // Open and Save file dialogs (text files, all files); true with a path
    // (UTF-8, as the file system takes it) when the user confirms. Modal,
    // like ask.
    virtual bool opendialog(std::string& path) = 0;
    virtual bool savedialog(std::string& path) = 0;
    // The Save dialog offering the encoding (a name of editor/files.h) and
    // the line breaks, starting from the ones given; by default the plain
    // dialog, which leaves both.
    virtual bool savedialogwithform(std::string& path, std::string& encoding, bool& crlf) {
        (void)encoding;
        (void)crlf;
        return savedialog(path);
    }
    // The clipboard as plain text, in UTF-8 (the editor converts): clipput
    // false when it could not be set. clipget asks for the text without
    // waiting for it: take is called once, on the UI thread, maybe before
    // clipget returns, with the text, with none when the clipboard holds no
    // text, or with silent when its owner has not answered within
    // clipboardwaitms (a later answer is dropped). Input goes on meanwhile.
    virtual bool clipput(const std::string& text) = 0;
    virtual void clipget(cliptaker take) = 0;
    // The PRIMARY selection, the same way: every selection made in the
    // editor is offered there, and a middle click pastes it. A desktop
    // without one keeps nothing.
    virtual bool primaryput(const std::string& text) {
        (void)text;
        return false;
    }
    virtual bool primaryget(std::string& text) {
        (void)text;
        return false;
    }
    // The left Shift key: negative while held.
    virtual int16_t leftshiftstate() const = 0;
    // Sleeps ms milliseconds of program time; false when the program is
    // shutting down, so that endless loops can end.
    virtual bool sleep(int ms) = 0;
    // Starts a detached thread of the given kind at normal priority. Every
    // thread the program starts is started here.
    virtual void startthread(std::function<void()> body, threadkind kind) = 0;
    // A file was opened from, or written to, path (UTF-8): the desktop's
    // list of recent files records it under that name.
    virtual void recentfile(const std::string& path) = 0;
    // The sentence model of Pinyin phrases has loaded, well or not (called
    // on the thread that loaded it).
    virtual void sentencemodelloaded() {}
    // Whether what is typed while the sentence model loads waits for it:
    // yes where every picture follows from the events alone (the headless
    // platforms); the desktop program composes with the phrase builder
    // meanwhile.
    virtual bool waitsforloads() const { return true; }

  protected:
    ~host() = default;
};

struct program {
    // The canvas the program draws into; replaced in place by resizes,
    // under the lock. Every drawing of either thread holds the lock.
    mybitmap canvas{200, 200};
    canvaslock lock;
    // The drawing settings, written by the command controller.
    settings set;
    // The character cache and the threads that fill it ahead of a page,
    // started as workers on the first page that needs them.
    charcache chars;
    // The brush style's coverage masks.
    brushcache brushes;
    fillpool fillers{[this](std::function<void()> body) {
        desk.startthread(std::move(body), threadkind::worker);
    }};
    // What the views' viewports draw on: this canvas with these settings,
    // in the built-in font unless a test or tool gives it another. The
    // flight draws in the same font.
    surface drawing{&canvas, &set, nullptr, &chars, &fillers, true, &brushes};
    // The status line's messages and its viewport (`statusport`).
    statusline status{&lock};
    // The desktop's services.
    host& desk;

    explicit program(host& desk) : desk(desk) {}
    program(const program&) = delete;
    program& operator=(const program&) = delete;

    // The command controller: runs the window's own commands and offers the
    // event to the registered views; true when a view claimed it.
    virtual bool onevent(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) = 0;
    // The flight has put the picture from before it back (the flight
    // thread, with the lock held): the views draw what they took in while
    // it flew.
    virtual void pictureback() {}

    // Runs one of the host's modal dialogs, verb(desk), with the canvas
    // lock let go meanwhile, so that a flight goes on.
    template <class fn>
    auto modal(fn verb) {
        releasecanvas let(lock);
        return verb(desk);
    }

  protected:
    ~program() = default;
};
