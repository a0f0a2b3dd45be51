// Random user sessions: each step is one thing a person does to the program
// (a click, a key, a typed character, a button, a resize, an answer to a
// dialog, text put on the clipboard by another program, a switch of input
// mode, time passing), chosen and shaped by a stream of bytes. The fuzz
// targets take the bytes from the fuzzer; the stress test from a seeded
// generator.
//
// Steps run on the calling thread, which plays the window's UI thread: the
// input calls take the canvas lock as the desktop's event handlers do.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>

#include "app/headless.h"
#include "app/keyboard.h"
#include "app/quillarcdlg.h"
#include "views/buttongroup.h"

// Bytes read one at a time; zeros once they run out.
struct sessionbytes {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;

    bool done() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    uint32_t below(uint32_t n) {  // 0 .. n - 1, from as few bytes as n needs
        uint32_t v = byte();
        if (n > 256) v = v << 8 | byte();
        return n ? v % n : 0;
    }
    std::string text(size_t most) {
        size_t n = std::min<size_t>(below(uint32_t(most) + 1), size - std::min(at, size));
        std::string s(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return s;
    }
};

// What a session needs besides the program: where file dialogs point, and
// how time passes (program time on the headless platform, a real sleep on
// a threaded one).
struct sessionhost {
    headlessplatform& plat;
    std::string folder;             // the folder the file dialogs answer in
    std::function<void(int)> wait;  // let ms milliseconds pass
    int32_t largest = 1600;         // largest side a resize asks for
};

// Steps a session knows, as numbered by sessionstep.
constexpr uint32_t sessionsteps = 12;

namespace sessiondetail {

inline const char* const keynames[] = {
    "A",     "B",     "C",     "D",      "E",         "F",          "G",      "H",
    "I",     "J",     "K",     "L",      "M",         "N",          "O",      "P",
    "Q",     "R",     "S",     "T",      "U",         "V",          "W",      "X",
    "Y",     "Z",     "1",     "2",      "3",         "4",          "5",      "6",
    "7",     "8",     "9",     "0",      "Minus",     "Equal",      "Comma",  "Period",
    "Slash", "Space", "Enter", "Escape", "Backspace", "Tab",        "Home",   "End",
    "Up",    "Down",  "Left",  "Right",  "PageUp",    "PageDown",   "Delete", "Insert",
    "F1",    "F5",    "F12",   "ShiftR", "Semicolon", "Apostrophe",
};

inline const char* const filenames[] = {"a.txt", "b.txt", "gone/c.txt", "", "link.txt"};

inline void chord(CquillarcDlg& d, keyboard& keys, const keydef* k, bool shift, bool ctrl) {
    const keydef* sh = findkey("ShiftL");
    const keydef* ct = findkey("CtrlL");
    if (ctrl) keys.press(d.window, ct, -1, 0);
    if (shift) keys.press(d.window, sh, -1, 0);
    uint32_t typed = uint32_t(uint8_t(shift ? k->shifted : k->plain));
    if (ctrl) typed = 0;
    keys.press(d.window, k, -1, typed);
    keys.release(k, -1);
    if (shift) keys.release(sh, -1);
    if (ctrl) keys.release(ct, -1);
}

inline int32_t coordinate(sessionbytes& in, int32_t side) {
    switch (in.below(8)) {
        case 0:
            return -int32_t(in.below(1000)) - 1;  // left of or above the window
        case 1:
            return side + int32_t(in.below(1000));  // past the far edge
        case 2:
            return in.byte() & 1 ? INT32_MAX : INT32_MIN;  // absurd
        default:
            return side > 0 ? int32_t(in.below(uint32_t(side))) : 0;
    }
}

}  // namespace sessiondetail

// One step of a session (step = in.below(sessionsteps) unless given).
inline void sessionstep(CquillarcDlg& d, sessionhost& host, sessionbytes& in) {
    using namespace sessiondetail;
    amybitmapwin& w = d.window;
    int32_t width = w.winwidth, height = w.winheight;
    switch (in.below(sessionsteps)) {
        case 0: {  // a click
            int32_t x = coordinate(in, width), y = coordinate(in, height);
            w.onlbuttondown(1, x, y);
            break;
        }
        case 1: {  // a move, the button held or not
            int32_t flags = in.byte() & 1;
            int32_t x = coordinate(in, width), y = coordinate(in, height);
            w.onmousemove(flags, x, y);
            break;
        }
        case 2: {  // a wheel turn
            int32_t delta = int32_t(in.below(65536)) - 32768;
            int32_t x = coordinate(in, width), y = coordinate(in, height);
            w.onmousewheel(0, delta, x, y);
            break;
        }
        case 3:
        case 4: {  // a key, with Shift or Ctrl
            const keydef* k = findkey(keynames[in.below(std::size(keynames))]);
            uint8_t mods = in.byte();
            if (k) chord(d, host.plat.keys, k, mods & 1, (mods & 6) == 6);
            break;
        }
        case 5: {  // a character the keyboard table does not know (Chinese, say)
            uint32_t c = in.byte() & 1 ? 0x4E00 + in.below(0x51A6) : in.below(0x110000);
            host.plat.keys.typeonly(w, c);
            break;
        }
        case 6: {  // a button of the bar
            uint32_t k = in.below(12);
            if (d.buttonbar && int32_t(k) < d.buttonbar->buttoncount) {
                const viewport& p = d.buttonbar->buttons[k]->port;
                w.onlbuttondown(1, (p.left + p.right) / 2, (p.top + p.bottom) / 2);
            }
            break;
        }
        case 7: {  // a size change
            int32_t nw = int32_t(in.below(uint32_t(host.largest) + 1));
            int32_t nh = int32_t(in.below(uint32_t(host.largest) + 1));
            d.onsize(nw, nh);
            break;
        }
        case 8: {  // the answer to the next question or file dialog
            switch (in.below(4)) {
                case 0:
                    host.plat.answers.push_back({headlessplatform::answer::yes, ""});
                    break;
                case 1:
                    host.plat.answers.push_back({headlessplatform::answer::no, ""});
                    break;
                case 2:
                    host.plat.answers.push_back({headlessplatform::answer::cancel, ""});
                    break;
                default:
                    host.plat.answers.push_back(
                        {headlessplatform::answer::path,
                         host.folder + "/" + filenames[in.below(std::size(filenames))]});
            }
            break;
        }
        case 9:  // bytes another program puts on the clipboard
            host.plat.clipboard = in.text(400);
            host.plat.cliphastext = true;
            break;
        case 10: {  // a switch of input mode: the right Shift alone, or a click on the mode
            if (in.byte() & 1) {
                chord(d, host.plat.keys, findkey("ShiftR"), false, false);
            } else {
                w.onlbuttondown(1, int32_t(in.below(200)), 150);
            }
            break;
        }
        default:  // time passes
            host.wait(int(in.below(3000)));
            break;
    }
}
