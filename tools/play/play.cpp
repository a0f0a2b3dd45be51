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

#include "app/gbk.h"
#include "app/headless.h"
#include "app/keyboard.h"
#include "app/png.h"
#include "app/quillarcdlg.h"
#include "ime/pyinput.h"
#include "views/statusline.h"

namespace {

const char* usage() {
    return "usage: quillarc-play [SCRIPT]   (standard input without SCRIPT)\n"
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

struct scripterror {
    std::string message;
};

bool parseint(const std::string& s, long lo, long hi, long& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    v = strtol(s.c_str(), &end, 10);
    return errno == 0 && *end == 0 && v >= lo && v <= hi;
}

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
    unsigned char c = s[i++];
    if (c < 0x80) return c;
    int n = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0) return 0;
    uint32_t v = c & (0x3F >> n);
    for (int k = 0; k < n; k++) {
        if (i >= s.size() || (s[i] & 0xC0) != 0x80) return 0;
        v = v << 6 | (s[i++] & 0x3F);
    }
    return v;
}

class player {
public:
    int run(std::istream& in) {
        std::string line;
        int number = 0;
        try {
            while (std::getline(in, line)) {
                number++;
                if (!line.empty() && line.back() == '\r') line.pop_back();
                command(line, number);
                plat.settle();
            }
            start();
            plat.settle();
        } catch (const scripterror& e) {
            fprintf(stderr, "quillarc-play: line %d: %s\n", number, e.message.c_str());
            return 2;
        }
        return 0;
    }

private:
    void start() {
        if (started) return;
        started = true;
        dialog.oninitdialog(width, height);
        // The pictures depend on the script alone: Pinyin picks are learnt
        // for this run only, none read from the user's data folder.
        if (auto* in = static_cast<pyinput*>(dialog.window.input))
            in->learning = std::make_unique<phraselearning>("");
    }

    mybitmapwin& win() { return dialog.window; }

    int32_t flags(bool held) {
        return (held ? 1 : 0) | (programkeyboard.leftshiftstate() < 0 ? 4 : 0) |
               (programkeyboard.ctrlstate() < 0 ? 8 : 0);
    }

    void presskey(const keydef* k, uint32_t typed) {
        programkeyboard.press(dialog.window, k, -1, typed);
        programkeyboard.release(k, -1);
    }

    // A key press with modifiers, as a person types it: modifiers down, the
    // key, modifiers up.
    void chord(const keydef* k, bool shift, bool ctrl) {
        const keydef* sh = findkey("ShiftL");
        const keydef* ct = findkey("CtrlL");
        if (ctrl) programkeyboard.press(dialog.window, ct, -1, 0);
        if (shift) programkeyboard.press(dialog.window, sh, -1, 0);
        uint32_t typed = uint32_t((unsigned char)(shift ? k->shifted : k->plain));
        programkeyboard.press(dialog.window, k, -1, typed);
        programkeyboard.release(k, -1);
        if (shift) programkeyboard.release(sh, -1);
        if (ctrl) programkeyboard.release(ct, -1);
    }

    void typetext(const std::string& text) {
        for (size_t i = 0; i < text.size();) {
            uint32_t c = nextchar(text, i);
            if (c == 0) throw scripterror{"text is not UTF-8"};
            if (c == '\n') {
                presskey(findkey("Enter"), 0);
            } else if (c == '\t') {
                presskey(findkey("Tab"), 0);
            } else if (c < 0x80) {
                bool shift = false;
                const keydef* k = keyfortyping(char(c), shift);
                if (!k) throw scripterror{"no key types this character"};
                chord(k, shift, false);
            } else {
                programkeyboard.typeonly(dialog.window, c);
            }
        }
    }

    void command(const std::string& raw, int) {
        size_t hash = raw.find('#');
        std::string word, rest;
        {
            size_t a = raw.find_first_not_of(" \t");
            if (a == std::string::npos || raw[a] == '#') return;
            size_t b = raw.find_first_of(" \t", a);
            word = raw.substr(a, b == std::string::npos ? std::string::npos : b - a);
            if (b != std::string::npos) rest = raw.substr(b + 1);
        }
        // Texts keep everything after the command word and one blank.
        if (word == "type" || word == "clip") {
            std::string text = unescape(rest);
            start();
            if (word == "type") {
                typetext(text);
            } else {
                plat.clipboard = text;
                plat.cliphastext = true;
            }
            return;
        }
        std::string body = hash == std::string::npos ? raw : raw.substr(0, hash);
        std::istringstream ss(body);
        std::vector<std::string> args;
        std::string a;
        ss >> a;
        while (ss >> a) args.push_back(a);
        auto need = [&](size_t lo, size_t hi) {
            if (args.size() < lo || args.size() > hi)
                throw scripterror{"wrong number of arguments for " + word};
        };
        auto coord = [&](size_t i) {
            long v;
            if (!parseint(args[i], INT32_MIN, INT32_MAX, v))
                throw scripterror{"bad number '" + args[i] + "'"};
            return int32_t(v);
        };
        auto size = [&](size_t i) {
            long v;
            if (!parseint(args[i], 0, maxcanvasside, v))
                throw scripterror{"bad size '" + args[i] + "'"};
            return int32_t(v);
        };
        if (word == "size") {
            need(2, 2);
            if (started) throw scripterror{"size must come before every other command"};
            width = size(0);
            height = size(1);
            return;
        }
        if (word == "answer") {
            need(1, 1);
            if (args[0] != "yes" && args[0] != "no" && args[0] != "dismiss")
                throw scripterror{"answer yes, no or dismiss"};
            plat.answers.push_back({args[0] == "yes"  ? headlessplatform::answer::yes
                                    : args[0] == "no" ? headlessplatform::answer::no
                                                      : headlessplatform::answer::dismiss,
                                    ""});
            return;
        }
        if (word == "open" || word == "save") {
            size_t p = raw.find(word) + word.size();
            std::string path = raw.substr(p);
            size_t f = path.find_first_not_of(" \t");
            if (f == std::string::npos) throw scripterror{word + " needs a path"};
            path = path.substr(f);
            plat.answers.push_back({headlessplatform::answer::path, path});
            return;
        }
        if (word == "cancel") {
            need(0, 0);
            plat.answers.push_back({headlessplatform::answer::cancel, ""});
            return;
        }
        start();
        if (word == "resize") {
            need(2, 2);
            dialog.onsize(size(0), size(1));
        } else if (word == "click") {
            need(2, 2);
            dialog.window.onlbuttondown(flags(true), coord(0), coord(1));
        } else if (word == "move") {
            need(2, 3);
            if (args.size() == 3 && args[2] != "held") throw scripterror{"move X Y [held]"};
            dialog.window.onmousemove(flags(args.size() == 3), coord(0), coord(1));
        } else if (word == "wheel") {
            need(3, 3);
            long d;
            if (!parseint(args[2], -32768, 32767, d)) throw scripterror{"bad wheel delta"};
            dialog.window.onmousewheel(flags(false), int32_t(d), coord(0), coord(1));
        } else if (word == "key") {
            need(1, 3);
            const keydef* k = findkey(args[0]);
            if (!k) throw scripterror{"unknown key '" + args[0] + "'"};
            bool shift = false, ctrl = false;
            for (size_t i = 1; i < args.size(); i++) {
                if (args[i] == "shift")
                    shift = true;
                else if (args[i] == "ctrl")
                    ctrl = true;
                else
                    throw scripterror{"key NAME [shift] [ctrl]"};
            }
            chord(k, shift, ctrl);
        } else if (word == "wait") {
            need(1, 1);
            long ms;
            if (!parseint(args[0], 0, 86400000, ms)) throw scripterror{"bad time"};
            plat.advance(ms);
        } else if (word == "shot") {
            need(1, 1);
            holdcanvas hold(dialog.window.lock);
            mybitmap& c = dialog.window.canvas;
            if (c.empty()) throw scripterror{"the canvas is empty"};
            if (!writepng(args[0], c.pixels.get(), c.width, c.height))
                throw scripterror{"cannot write " + args[0]};
        } else if (word == "status") {
            need(0, 0);
            printf("%s\n", gbktoutf8(statustext()).c_str());
            fflush(stdout);
        } else {
            throw scripterror{"unknown command '" + word + "'"};
        }
    }

public:
    // The program's threads use the dialog: end them before it goes.
    ~player() { plat.shutdown(); }

private:
    headlessplatform plat;
    CquillarcDlg dialog{&plat};
    int32_t width = 1280, height = 800;
    bool started = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "-h" ||
                                   std::string(argv[1]) == "--help"))) {
        fputs(usage(), argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    player p;
    if (argc == 2) {
        std::ifstream f(argv[1]);
        if (!f) {
            fprintf(stderr, "quillarc-play: cannot read %s\n", argv[1]);
            return 2;
        }
        return p.run(f);
    }
    return p.run(std::cin);
}
