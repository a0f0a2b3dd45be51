/*
 * Turns key presses into messages for a window, or into a command when a shortcut matches. press
 * settles the scan code, updates the held keys and modifiers, looks for a shortcut, then sends the
 * key message and, through sendchars, the characters; release has to rebuild the same flags to let
 * the key go. Both share the pending right Shift press, which release delivers only if no other
 * key came through press in between.
 */
#include "app/keyboard.h"

#include <X11/keysym.h>

#include <cstring>
#include <utility>

#include "app/mybitmapwin.h"
#include "editor/encoding.h"
#include "views/keys.h"

namespace {

// The extended flag sits at bit 8, just above the scan code, so the scan code sharing the integer
// must stay within 0 to 0xFF.
constexpr int32_t extendedflag = keyextended;
constexpr int32_t repeatflag = keywasdown;

// Rows may share a virtual-key code or a scan code: Enter and KeypadEnter both have 0x1C and
// differ in the extended column. Rows of typing keys leave out the last field, so their keysym is
// 0. The lookups return pointers into this table, which stay valid while the program runs.
const keydef keys[] = {
    {"A", 'A', 0x1E, false, 'a', 'A'},
    {"B", 'B', 0x30, false, 'b', 'B'},
    {"C", 'C', 0x2E, false, 'c', 'C'},
    {"D", 'D', 0x20, false, 'd', 'D'},
    {"E", 'E', 0x12, false, 'e', 'E'},
    {"F", 'F', 0x21, false, 'f', 'F'},
    {"G", 'G', 0x22, false, 'g', 'G'},
    {"H", 'H', 0x23, false, 'h', 'H'},
    {"I", 'I', 0x17, false, 'i', 'I'},
    {"J", 'J', 0x24, false, 'j', 'J'},
    {"K", 'K', 0x25, false, 'k', 'K'},
    {"L", 'L', 0x26, false, 'l', 'L'},
    {"M", 'M', 0x32, false, 'm', 'M'},
    {"N", 'N', 0x31, false, 'n', 'N'},
    {"O", 'O', 0x18, false, 'o', 'O'},
    {"P", 'P', 0x19, false, 'p', 'P'},
    {"Q", 'Q', 0x10, false, 'q', 'Q'},
    {"R", 'R', 0x13, false, 'r', 'R'},
    {"S", 'S', 0x1F, false, 's', 'S'},
    {"T", 'T', 0x14, false, 't', 'T'},
    {"U", 'U', 0x16, false, 'u', 'U'},
    {"V", 'V', 0x2F, false, 'v', 'V'},
    {"W", 'W', 0x11, false, 'w', 'W'},
    {"X", 'X', 0x2D, false, 'x', 'X'},
    {"Y", 'Y', 0x15, false, 'y', 'Y'},
    {"Z", 'Z', 0x2C, false, 'z', 'Z'},
    {"1", '1', 0x02, false, '1', '!'},
    {"2", '2', 0x03, false, '2', '@'},
    {"3", '3', 0x04, false, '3', '#'},
    {"4", '4', 0x05, false, '4', '$'},
    {"5", '5', 0x06, false, '5', '%'},
    {"6", '6', 0x07, false, '6', '^'},
    {"7", '7', 0x08, false, '7', '&'},
    {"8", '8', 0x09, false, '8', '*'},
    {"9", '9', 0x0A, false, '9', '('},
    {"0", '0', 0x0B, false, '0', ')'},
    {"Minus", vkminus, 0x0C, false, '-', '_'},
    {"Equal", vkequal, 0x0D, false, '=', '+'},
    {"BracketLeft", vkbracketleft, 0x1A, false, '[', '{'},
    {"BracketRight", vkbracketright, 0x1B, false, ']', '}'},
    {"Semicolon", vksemicolon, 0x27, false, ';', ':'},
    {"Apostrophe", vkapostrophe, 0x28, false, '\'', '"'},
    {"Grave", vkgrave, 0x29, false, '`', '~'},
    {"Backslash", vkbackslash, 0x2B, false, '\\', '|'},
    {"Comma", vkcomma, 0x33, false, ',', '<'},
    {"Period", vkperiod, 0x34, false, '.', '>'},
    {"Slash", vkslash, 0x35, false, '/', '?'},
    {"Space", vkspace, 0x39, false, ' ', ' '},
    {"Enter", vkenter, 0x1C, false, 0, 0, XK_Return},
    {"Escape", vkescape, 0x01, false, 0, 0, XK_Escape},
    {"Backspace", vkback, 0x0E, false, 0, 0, XK_BackSpace},
    {"Tab", vktab, 0x0F, false, 0, 0, XK_Tab},
    {"ShiftL", vkshift, scanleftshift, false, 0, 0, XK_Shift_L},
    {"ShiftR", vkshift, scanrightshift, false, 0, 0, XK_Shift_R},
    {"CtrlL", vkcontrol, 0x1D, false, 0, 0, XK_Control_L},
    {"CtrlR", vkcontrol, 0x1D, true, 0, 0, XK_Control_R},
    {"AltL", vkalt, 0x38, false, 0, 0, XK_Alt_L},
    {"AltR", vkalt, 0x38, true, 0, 0, XK_Alt_R},
    {"CapsLock", vkcapslock, 0x3A, false, 0, 0, XK_Caps_Lock},
    {"Home", vkhome, 0x47, true, 0, 0, XK_Home},
    {"Up", vkup, 0x48, true, 0, 0, XK_Up},
    {"PageUp", vkpageup, 0x49, true, 0, 0, XK_Page_Up},
    {"Left", vkleft, 0x4B, true, 0, 0, XK_Left},
    {"Right", vkright, 0x4D, true, 0, 0, XK_Right},
    {"End", vkend, 0x4F, true, 0, 0, XK_End},
    {"Down", vkdown, 0x50, true, 0, 0, XK_Down},
    {"PageDown", vkpagedown, 0x51, true, 0, 0, XK_Page_Down},
    {"Insert", vkinsert, 0x52, true, 0, 0, XK_Insert},
    {"Delete", vkdelete, 0x53, true, 0, 0, XK_Delete},
    {"KeypadEnter", vkenter, 0x1C, true, 0, 0, XK_KP_Enter},
    {"F1", vkf1, 0x3B, false, 0, 0, XK_F1},
    {"F2", vkf2, 0x3C, false, 0, 0, XK_F2},
    {"F3", vkf3, 0x3D, false, 0, 0, XK_F3},
    {"F4", vkf4, 0x3E, false, 0, 0, XK_F4},
    {"F5", vkf5, 0x3F, false, 0, 0, XK_F5},
    {"F6", vkf6, 0x40, false, 0, 0, XK_F6},
    {"F7", vkf7, 0x41, false, 0, 0, XK_F7},
    {"F8", vkf8, 0x42, false, 0, 0, XK_F8},
    {"F9", vkf9, 0x43, false, 0, 0, XK_F9},
    {"F10", vkf10, 0x44, false, 0, 0, XK_F10},
    {"F11", vkf11, 0x57, false, 0, 0, XK_F11},
    {"F12", vkf12, 0x58, false, 0, 0, XK_F12},
};

}  // namespace

const keydef* findkey(const std::string& name) {
    for (const keydef& k : keys)
        if (name == k.name) return &k;
    return nullptr;
}

const keydef* findkeysym(uint32_t keysym) {
    // Without the zero test, keysym 0 would match the first row, since typing keys carry 0.
    for (const keydef& k : keys)
        if (k.keysym != 0 && k.keysym == keysym) return &k;
    return nullptr;
}

// For '!' this gives the key named 1 with needshift true; for a space needshift is false, since
// the plain column is tried first. The null character is refused because keys that type nothing
// hold 0 in both columns. When nothing is found, needshift keeps its value.
const keydef* keyfortyping(char c, bool& needshift) {
    for (const keydef& k : keys) {
        if (k.plain == c && c != 0) {
            needshift = false;
            return &k;
        }
        if (k.shifted == c && c != 0) {
            needshift = true;
            return &k;
        }
    }
    return nullptr;
}

// leftshift counts only while shift is set too; shift without leftshift is taken as the right key.
// The set of held keys is not touched, so repeats are still recognised.
void keyboard::setmodifiers(bool ctrl, bool leftshift, bool shift, bool alt) {
    ctrlheld = ctrl;
    altheld = alt;
    leftshiftheld = leftshift && shift;
    rightshiftheld = shift && !leftshift;
}

void keyboard::releaseall() {
    down.clear();
    ctrlheld = altheld = leftshiftheld = rightshiftheld = false;
    // With the pending press dropped as well, a later release of the right Shift key sends
    // nothing.
    rightshiftalone = nullptr;
}

deskcommand keyboard::press(amybitmapwin& win, const keydef* key, int32_t scan, uint32_t typed) {
    if (key->extended || scan < 0 || scan > 0xFF) scan = key->scan;
    int32_t flags = scan | (key->extended ? extendedflag : 0);
    // The set holds flags without the repeat bit, so a second press of a key still held finds its
    // entry. Left and right Ctrl share 0x1D, but the extended flag keeps their entries apart.
    bool again = !down.insert(flags).second;
    if (key->vk == vkcontrol) ctrlheld = true;
    if (key->vk == vkalt) altheld = true;
    // Both Shift keys have one virtual-key code, so the scan code decides the side.
    if (key->vk == vkshift) (scan == scanleftshift ? leftshiftheld : rightshiftheld) = true;
    // The right Shift key pressed alone waits for its release (the input
    // method's switch); any other key makes it a plain Shift.
    if (key->vk == vkshift && scan == scanrightshift) {
        if (!again) {
            // Nothing is sent yet, but rightshiftheld is already set, so an arrow key pressed next
            // sees Shift held.
            rightshiftalone = &win;
            return deskcommand::none;
        }
    } else {
        rightshiftalone = nullptr;
    }
    // Comes after the modifier updates, so the lookup sees the state with this key included.
    if (const shortcut* s = findshortcut(key, ctrlheld, leftshiftheld || rightshiftheld, altheld)) {
        // A held shortcut key does not repeat its command.
        if (again) return deskcommand::none;
        return runshortcut(win, *s);
    }
    int32_t f = flags | (again ? repeatflag : 0);
    win.onkeydown(key->vk, 1, f, ctrlstate());
    sendchars(win, key, typed, f);
    return deskcommand::none;
}

void keyboard::typeonly(amybitmapwin& win, uint32_t typed) {
    // Such keys (characters of the layout without a key of their own, or
    // keys remapped by a test driver) carry no meaningful scan code.
    sendchars(win, nullptr, typed, 0);
}

void keyboard::release(const keydef* key, int32_t scan) {
    // Settles the scan code as press does. The caller has to give both calls the same scan, or the
    // entry stays in the set and the next press looks like a repeat.
    if (key->extended || scan < 0 || scan > 0xFF) scan = key->scan;
    down.erase(scan | (key->extended ? extendedflag : 0));
    if (key->vk == vkcontrol) ctrlheld = false;
    if (key->vk == vkalt) altheld = false;
    if (key->vk == vkshift) (scan == scanleftshift ? leftshiftheld : rightshiftheld) = false;
    if (key->vk == vkshift && scan == scanrightshift) {
        // The pointer is cleared before the call, so the message goes out once and the handler
        // finds nothing pending.
        if (amybitmapwin* win = std::exchange(rightshiftalone, nullptr))
            win->onkeydown(vkshift, 1, scanrightshift, ctrlstate());
    }
}

// The characters of a key press, as the Windows message loop translates it:
// control characters for Backspace, Tab, Enter and Escape, Ctrl+letter as
// letter - 64, printable ASCII as itself, other characters as their GBK
// bytes ("□" when GBK lacks them).
void keyboard::sendchars(amybitmapwin& win, const keydef* key, uint32_t typed, int32_t flags) {
    if (key) {
        switch (key->vk) {
            case vkback:
                // Ctrl+Backspace deletes a word by its key alone.
                if (!ctrlheld) win.onchar(bytebackspace, 1, flags);
                return;
            case vktab:
                win.onchar(bytetab, 1, flags);
                return;
            case vkenter:
                win.onchar(byteenter, 1, flags);
                return;
            case vkescape:
                win.onchar(byteescape, 1, flags);
                return;
        }
        // Ctrl+C gives 67 - 64 = 3. With Ctrl held, a key that is no letter and has no case above
        // sends nothing, whatever typed holds.
        if (ctrlheld) {
            if (key->vk >= 'A' && key->vk <= 'Z') win.onchar(key->vk - 64, 1, flags);
            return;
        }
    }
    if (typed == 0) return;
    if (typed >= 0x20 && typed <= 0x7E) {
        win.onchar(int32_t(typed), 1, flags);
        return;
    }
    // Control characters below 0x20 and 0x7F end here and are dropped.
    if (typed < 0x80) return;
    // Encode the character as UTF-8, then as GBK.
    char u[5] = {};
    // U+00E9 becomes 0xC3 0xA9. The array is zeroed and has five places, so a zero byte ends even
    // the four-byte form.
    if (typed < 0x800) {
        u[0] = char(0xC0 | (typed >> 6));
        u[1] = char(0x80 | (typed & 0x3F));
    } else if (typed < 0x10000) {
        // U+4E2D becomes 0xE4 0xB8 0xAD: its top four bits, then six and six.
        u[0] = char(0xE0 | (typed >> 12));
        u[1] = char(0x80 | ((typed >> 6) & 0x3F));
        u[2] = char(0x80 | (typed & 0x3F));
    } else {
        u[0] = char(0xF0 | (typed >> 18));
        u[1] = char(0x80 | ((typed >> 12) & 0x3F));
        u[2] = char(0x80 | ((typed >> 6) & 0x3F));
        u[3] = char(0x80 | (typed & 0x3F));
    }
    // GB18030 keeps every GBK character whole (the euro sign is a pair, not
    // a lone 0x80); one that GBK cannot hold arrives as the visible "□".
    int32_t replaced = 0;
    // Each GBK byte is a message of its own: U+4E2D arrives as 0xD6, then 0xD0. The unsigned type
    // keeps bytes above 0x7F from turning negative.
    for (unsigned char b : utf8togbk(u, badbytes::replace, &replaced)) win.onchar(b, 1, flags);
}
