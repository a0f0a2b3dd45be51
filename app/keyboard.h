// Keyboard translation shared by the desktop window and the headless player:
// key names to virtual-key codes and scan codes, key-data flags with the
// repeat bit, the characters a key press types (as the Windows message
// loop would produce them), and the Ctrl and left Shift state.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "app/shortcuts.h"

struct amybitmapwin;

// One key of the keyboard.
struct keydef {
    const char* name;     // the player's name: "A", "7", "Left", "ShiftR", "Semicolon", ...
    int32_t vk;           // virtual-key code
    int32_t scan;         // PC scan code (the evdev code for the main block)
    bool extended;        // bit 8 of the key-data flags
    char plain;           // the character it types without Shift (0 for none)
    char shifted;         // the character it types with Shift (0 for none)
    uint32_t keysym = 0;  // for a key that types nothing, its X key symbol (GDK's key value)
};

// The key of a player name, or nullptr.
const keydef* findkey(const std::string& name);
// The key that types nothing whose X key symbol this is, or nullptr.
const keydef* findkeysym(uint32_t keysym);
// The key that types an ASCII character, and whether Shift is needed.
const keydef* keyfortyping(char c, bool& needshift);

class keyboard {
  public:
    // A key press. scan is the hardware scan code (keycode - 8), or -1 to
    // take the key's own; extended keys always take their own. typed is the
    // Unicode character the desktop says the press types (0 for none).
    // Sends the key message and then the character messages to win; a
    // shortcut's key (app/shortcuts.h) sends neither but runs its command,
    // and what the desktop has to run is returned.
    deskcommand press(amybitmapwin& win, const keydef* key, int32_t scan, uint32_t typed);
    // A key press the table does not know: only its characters are sent,
    // with flags 0.
    void typeonly(amybitmapwin& win, uint32_t typed);
    // A key let go. The right Shift key let go without another key pressed
    // while it was held is the input method's switch: its key message goes
    // to the window of its press only now.
    void release(const keydef* key, int32_t scan);
    // Sets the modifier state from the desktop's own record of it (for keys
    // pressed while the window had no focus); shift is either Shift key.
    void setmodifiers(bool ctrl, bool leftshift, bool shift, bool alt = false);
    // Forgets every key held (the window lost the keyboard).
    void releaseall();

    int16_t ctrlstate() const { return ctrlheld ? int16_t(-128) : int16_t(0); }
    // Negative while a Shift key is held for selecting: the left one, or
    // the right one (which selects with the arrows and then switches
    // nothing).
    int16_t leftshiftstate() const {
        return leftshiftheld || rightshiftheld ? int16_t(-128) : int16_t(0);
    }

  private:
    void sendchars(amybitmapwin& win, const keydef* key, uint32_t typed, int32_t flags);
    std::set<int32_t> down;  // key-data flags of the keys held
    bool ctrlheld = false;
    bool altheld = false;
    bool leftshiftheld = false;
    bool rightshiftheld = false;
    // The window of the right Shift key's press, while no other key has
    // been pressed since.
    amybitmapwin* rightshiftalone = nullptr;
};
