// quillarc-play: runs the program on the headless platform from a session
// script (a file, or standard input), one command a line, # starting a
// comment. See usage() for the commands.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless.h"
#include "app/keyboard.h"
#include "app/png.h"
#include "app/quillarcdlg.h"
#include "font/gbk.h"
#include "ime/pyinput.h"
#include "views/numbers.h"
#include "views/statusline.h"

namespace {

const char* usage() {
    return "usage: quillarc-play [SCRIPT]   (standard input without SCRIPT)\n"
           "       quillarc-play --help | --version\n"
           "commands:\n"
           "  size W H            client area at start (before any other command)\n"
           "  resize W H          a size change\n"
           "  click X Y           left click at a canvas point\n"
           "  move X Y [held]     mouse move, the left button held or not\n"
           "  wheel X Y DELTA     wheel turn, 120 a notch (up positive)\n"
           "  key NAME [shift] [ctrl]\n"
           "  type TEXT           typed text (UTF-8; \\n \\t \\\\ escapes)\n"
           "  answer yes|no|dismiss  answer to the next question\n"
           "  open PATH | save PATH | cancel   answer to the next file dialog\n"
           "  clip TEXT           text put on the clipboard by another program\n"
           "  wait MS             let MS milliseconds of program time pass\n"
           "  shot FILE.png       write the canvas as the window shows it\n"
           "  status              print the status line's two messages\n";
}

// A bad script line (exit status 2), or one that failed to write its
// file (status 1).
struct scripterror {
    // Left to the catch in run(), which prints it behind the number of the line being run.
    std::string message;
    // Throwing with the message alone gives 2; doshot passes 1 when the PNG cannot be written.
    int status = 2;
};

std::string unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char n = s[i + 1];
            if (n == 'n' || n == 't' || n == '\\') {
                out += n == 'n' ? '\n' : n == 't' ? '\t' : '\\';
                i++;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Decodes one UTF-8 character at s[i], advancing i; 0 for a bad byte.
uint32_t nextchar(const std::string& s, size_t& i) {
    // Read as unsigned, so that bytes from 80 up do not turn negative and spoil the comparisons
    // and shifts below.
    unsigned char c = s[i++];
    if (c < 0x80) return c;
    // The lead byte's top bits give the number of continuation bytes: 110 means one, 1110 two,
    // 11110 three. Anything else, a stray continuation byte included, is bad.
    int n = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0) return 0;
    // Keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for n of 1, 2 or 3. Each continuation
    // byte then adds six bits: E4 BD A0 goes 4, 0x13D, 0x4F60.
    uint32_t v = c & (0x3F >> n);
    for (int k = 0; k < n; k++) {
        // A character cut off by the end of the text is as bad as a wrong byte. The length is
        // tested first, so s[i] is read only inside the text.
        if (i >= s.size() || (s[i] & 0xC0) != 0x80) return 0;
        v = v << 6 | (s[i++] & 0x3F);
    }
    return v;
}

// Owns the platform and the dialog, and drives the dialog by calling its message handlers
// directly. A script line goes from run() to command(), which looks the word up in a table and
// calls one of the do... methods. Those either queue something on the platform for the program to
// find later or hand the window an input event.
class player {
  public:
    // Runs lines until the input ends or one throws; the first error stops the script, and what
    // earlier lines did stays done. The platform settles after each line, blank ones too, before
    // the next is read.
    int run(std::istream& in) {
        std::string line;
        int number = 0;
        try {
            while (std::getline(in, line)) {
                number++;
                // A script with CRLF line ends would otherwise carry the \r into texts and paths.
                if (!line.empty() && line.back() == '\r') line.pop_back();
                command(line, number);
                plat.settle();
            }
            // Starts the program even if no command did, for instance with an empty script or one
            // that only queues answers.
            start();
            plat.settle();
        } catch (const scripterror& e) {
            fprintf(stderr, "quillarc-play: line %d: %s\n", number, e.message.c_str());
            return e.status;
        }
        return 0;
    }

  private:
    // Initialises the dialog once, at the first command whose table entry asks for it. The width
    // and height of that moment are used, so later changes go through doresize.
    void start() {
        if (started) return;
        started = true;
        dialog.oninitdialog(width, height);
    }

    mybitmapwin& win() { return dialog.window; }

    // Builds the flags word of a mouse message: 1 for the left button, 4 for shift, 8 for ctrl. A
    // negative key state means the key is down, so a held button with shift gives 5.
    int32_t flags(bool held) {
        return (held ? 1 : 0) | (plat.keys.leftshiftstate() < 0 ? 4 : 0) |
               (plat.keys.ctrlstate() < 0 ? 8 : 0);
    }

    void presskey(const keydef* k, uint32_t typed) {
        plat.keys.press(dialog.window, k, -1, typed);
        plat.keys.release(k, -1);
    }

    // A key press with modifiers, as a person types it: modifiers down, the
    // key, modifiers up.
    void chord(const keydef* k, bool shift, bool ctrl) {
        // Modifiers are released in the reverse order of pressing, so ctrl encloses shift and both
        // enclose the key.
        const keydef* sh = findkey("ShiftL");
        const keydef* ct = findkey("CtrlL");
        if (ctrl) plat.keys.press(dialog.window, ct, -1, 0);
        if (shift) plat.keys.press(dialog.window, sh, -1, 0);
        // The cast through unsigned char keeps a character above 7F from being sign-extended into
        // a huge code. Only shift chooses the character; ctrl leaves it as it is.
        uint32_t typed = uint32_t((unsigned char)(shift ? k->shifted : k->plain));
        plat.keys.press(dialog.window, k, -1, typed);
        plat.keys.release(k, -1);
        if (shift) plat.keys.release(sh, -1);
        if (ctrl) plat.keys.release(ct, -1);
    }

    // Types character by character while decoding, so a bad byte in the middle throws after the
    // characters before it have already reached the window.
    void typetext(const std::string& text) {
        for (size_t i = 0; i < text.size();) {
            uint32_t c = nextchar(text, i);
            // nextchar gives 0 for a bad byte and also for a real NUL, so a NUL in the text is
            // refused too.
            if (c == 0) throw scripterror{"text is not UTF-8"};
            if (c == '\n') {
                presskey(findkey("Enter"), 0);
            } else if (c == '\t') {
                presskey(findkey("Tab"), 0);
            } else if (c < 0x80) {
                bool shift = false;
                // Also sets shift when the character sits on the shifted side of its key, and
                // chord then presses shift around it.
                const keydef* k = keyfortyping(char(c), shift);
                if (!k) throw scripterror{"no key types this character"};
                chord(k, shift, false);
            } else {
                // Characters beyond ASCII are not looked up as keys; the code point is delivered
                // without a chord.
                plat.keys.typeonly(dialog.window, c);
            }
        }
    }

    // One command line, split: the command word, the words after it up to
    // a "#", and the line as written (the texts and paths keep it whole).
    struct call {
        std::string word;
        std::vector<std::string> args;
        std::string raw;
        std::string rest;  // everything after the word and one blank

        // Accepts the whole int32_t range, negative values included, so a script can point outside
        // the canvas. The index is not checked here: command() has compared the word count with
        // the table before a handler runs.
        int32_t coord(size_t i) const {
            int64_t v;
            if (!readwholenumber(args[i].c_str(), INT32_MIN, INT32_MAX, v))
                throw scripterror{"bad number '" + args[i] + "'"};
            return int32_t(v);
        }
        int32_t size(size_t i) const {
            int64_t v;
            if (!readwholenumber(args[i].c_str(), 0, maxcanvasside, v))
                throw scripterror{"bad size '" + args[i] + "'"};
            return int32_t(v);
        }
    };

    // A command: its word, how many words may follow it (-1: a text or a
    // path, taken whole), whether it needs the program started, and what it
    // does.
    struct commanddef {
        const char* word;
        // With minargs at -1 the count is not checked at all and the handler reads raw or rest
        // itself.
        int minargs, maxargs;
        bool started;
        void (player::*run)(const call&);
    };

    // Splits the line, finds its command, checks the count of its words and
    // runs it; blank lines and comments do nothing.
    void command(const std::string& raw, int) {
        call c;
        c.raw = raw;
        size_t a = raw.find_first_not_of(" \t");
        if (a == std::string::npos || raw[a] == '#') return;
        size_t b = raw.find_first_of(" \t", a);
        c.word = raw.substr(a, b == std::string::npos ? std::string::npos : b - a);
        // Just one blank is dropped, so further blanks belong to the text: "type", two blanks and
        // "a" types a blank and an a.
        if (b != std::string::npos) c.rest = raw.substr(b + 1);
        // The comment is cut off only for the split words; raw and rest keep it, so a # in a typed
        // text or a path is taken literally. "click 10 20 # ok" has two arguments.
        size_t hash = raw.find('#');
        std::istringstream words(hash == std::string::npos ? raw : raw.substr(0, hash));
        std::string w;
        // Reads past the command word, so that args[0] is the first word after it.
        words >> w;
        while (words >> w) c.args.push_back(w);
        static constexpr commanddef commands[] = {
            {"size", 2, 2, false, &player::dosize},     {"answer", 1, 1, false, &player::doanswer},
            {"open", -1, -1, false, &player::dopath},   {"save", -1, -1, false, &player::dopath},
            {"cancel", 0, 0, false, &player::docancel}, {"type", -1, -1, true, &player::dotype},
            {"clip", -1, -1, true, &player::doclip},    {"resize", 2, 2, true, &player::doresize},
            {"click", 2, 2, true, &player::doclick},    {"move", 2, 3, true, &player::domove},
            {"wheel", 3, 3, true, &player::dowheel},    {"key", 1, 3, true, &player::dokey},
            {"wait", 1, 1, true, &player::dowait},      {"shot", 1, 1, true, &player::doshot},
            {"status", 0, 0, true, &player::dostatus},
        };
        for (const commanddef& d : commands) {
            if (c.word != d.word) continue;
            if (d.minargs >= 0 &&
                (c.args.size() < size_t(d.minargs) || c.args.size() > size_t(d.maxargs)))
                throw scripterror{"wrong number of arguments for " + c.word};
            // Comes after the count check, so a malformed line does not start the program, and
            // before the handler, which needs an initialised dialog.
            if (d.started) start();
            (this->*d.run)(c);
            return;
        }
        throw scripterror{"unknown command '" + c.word + "'"};
    }

    // Commands that script the platform before the program starts.
    void dosize(const call& c) {
        // The size only reaches the dialog through start(), so setting it afterwards would have no
        // effect.
        if (started) throw scripterror{"size must come before every other command"};
        width = c.size(0);
        height = c.size(1);
    }
    void doanswer(const call& c) {
        const std::string& a = c.args[0];
        if (a != "yes" && a != "no" && a != "dismiss")
            throw scripterror{"answer yes, no or dismiss"};
        // Answers are appended, so several lines can prepare several questions in script order,
        // ahead of the command that raises them.
        plat.answers.push_back({a == "yes"  ? headlessplatform::answer::yes
                                : a == "no" ? headlessplatform::answer::no
                                            : headlessplatform::answer::dismiss,
                                ""});
    }
    void dopath(const call& c) {
        // Only blanks can stand before the command word, so the first match is the word itself.
        // The path runs to the end of the line: inner and trailing blanks and any # are part of
        // it.
        size_t p = c.raw.find(c.word) + c.word.size();
        std::string path = c.raw.substr(p);
        size_t f = path.find_first_not_of(" \t");
        if (f == std::string::npos) throw scripterror{c.word + " needs a path"};
        plat.answers.push_back({headlessplatform::answer::path, path.substr(f)});
    }
    void docancel(const call&) { plat.answers.push_back({headlessplatform::answer::cancel, ""}); }

    // Texts: everything after the command word and one blank.
    void dotype(const call& c) { typetext(unescape(c.rest)); }
    // Raises the has-text flag along with the text, even when the text is empty.
    void doclip(const call& c) {
        plat.clipboard = unescape(c.rest);
        plat.cliphastext = true;
    }

    // Input and the window.
    void doresize(const call& c) { dialog.onsize(c.size(0), c.size(1)); }
    // Sends the button-down message alone, with the left button marked as held in its flags.
    void doclick(const call& c) {
        dialog.window.onlbuttondown(flags(true), c.coord(0), c.coord(1));
    }
    void domove(const call& c) {
        if (c.args.size() == 3 && c.args[2] != "held") throw scripterror{"move X Y [held]"};
        dialog.window.onmousemove(flags(c.args.size() == 3), c.coord(0), c.coord(1));
    }
    void dowheel(const call& c) {
        int64_t d;
        // The range is that of a signed 16-bit number, about 273 notches of 120 either way. The
        // script gives the delta last, while the handler takes it before the coordinates.
        if (!readwholenumber(c.args[2].c_str(), -32768, 32767, d))
            throw scripterror{"bad wheel delta"};
        dialog.window.onmousewheel(flags(false), int32_t(d), c.coord(0), c.coord(1));
    }
    void dokey(const call& c) {
        const keydef* k = findkey(c.args[0]);
        if (!k) throw scripterror{"unknown key '" + c.args[0] + "'"};
        bool shift = false, ctrl = false;
        // The modifiers may come in either order. All words are checked before chord runs, so a
        // bad one leaves no key pressed.
        for (size_t i = 1; i < c.args.size(); i++) {
            if (c.args[i] == "shift")
                shift = true;
            else if (c.args[i] == "ctrl")
                ctrl = true;
            else
                throw scripterror{"key NAME [shift] [ctrl]"};
        }
        chord(k, shift, ctrl);
    }

    // Time and what the program shows.
    void dowait(const call& c) {
        int64_t ms;
        // At most 86400000 ms, which is 24 hours, in one command; 0 is allowed.
        if (!readwholenumber(c.args[0].c_str(), 0, 86400000, ms)) throw scripterror{"bad time"};
        plat.advance(ms);
    }
    void doshot(const call& c) {
        // Held until the method ends, through the writing of the PNG, so the pixels are read under
        // the window's lock. A throw releases it as well.
        holdcanvas hold(dialog.window.lock);
        mybitmap& canvas = dialog.window.canvas;
        if (canvas.empty()) throw scripterror{"the canvas is empty"};
        if (!writepng(c.args[0], canvas.pixels.get(), canvas.width, canvas.height))
            throw scripterror{"cannot write " + c.args[0], 1};
    }
    void dostatus(const call&) {
        // The status text is GBK and is printed as UTF-8. The flush lets a reader on a pipe see
        // each status as soon as its command has run.
        printf("%s\n", gbktoutf8(dialog.window.status.text(), badbytes::drop).c_str());
        fflush(stdout);
    }

  public:
    // The program's threads use the dialog: end them before it goes.
    ~player() { plat.shutdown(); }

  private:
    // Must stay declared before dialog, which is built with a reference to it: members are
    // constructed in this order and destroyed in reverse.
    headlessplatform plat;
    CquillarcDlg dialog{plat};
    int32_t width = 1280, height = 800;
    bool started = false;
};

}  // namespace

int main(int argc, char** argv) {
    // Stays empty unless there is exactly one argument, so the option tests below cannot match
    // when several are given.
    const std::string arg = argc == 2 ? argv[1] : "";
    if (arg == "--version") {
        printf("quillarc-play %s\n", QUILLARC_VERSION);
        return 0;
    }
    if (arg == "-h" || arg == "--help") {
        fputs(usage(), stdout);
        return 0;
    }
    // A usage error: more than one script, or an option it does not know
    // (never taken for a file name; "./-x" names such a file).
    if (argc > 2 || (arg.size() > 1 && arg[0] == '-')) {
        if (argc == 2) fprintf(stderr, "quillarc-play: unknown option %s\n", arg.c_str());
        fputs(usage(), stderr);
        return 2;
    }
    player p;
    if (argc == 2) {
        std::ifstream f(argv[1]);
        if (!f) {
            fprintf(stderr, "quillarc-play: cannot read %s\n", argv[1]);
            return 1;
        }
        return p.run(f);
    }
    return p.run(std::cin);
}
