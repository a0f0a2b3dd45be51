// The program's input vocabulary, shared by the window, the views, the
// tests and the end-to-end scripts (which read the values from here): event
// types, virtual-key codes, key-data flags, control bytes and the button
// commands.
#pragma once

#include <cstdint>

// Event types (views/myview.h describes their arguments).
constexpr int32_t evclick = 0;
constexpr int32_t evmove = 1;
constexpr int32_t evwheel = 2;
constexpr int32_t evkey = 100;
constexpr int32_t evchar = 101;
constexpr int32_t evbutton = 300;  // + the button's index

// Button commands: evbutton + the button's place in the bar.
constexpr int32_t evopen = 300;    // "读入"
constexpr int32_t evsave = 301;    // "保存"
constexpr int32_t evsaveas = 302;  // "另存"
constexpr int32_t evclear = 303;   // "清空"
constexpr int32_t evcopy = 304;    // "复制"
constexpr int32_t evpaste = 305;   // "粘贴"
constexpr int32_t evcut = 306;     // "剪切"
constexpr int32_t evfly = 307;     // "飞字"
constexpr int32_t evreplay = 308;  // "显示"
constexpr int32_t evfont = 309;    // "字体"
constexpr int32_t evsize = 310;    // "大小"
constexpr int32_t evwidth = 311;   // "粗细"
// Commands without a button, run by their shortcut keys (app/shortcuts.h)
// and menus.
constexpr int32_t evwrite = 312;         // "写字": the cursor line in stroke order
constexpr int32_t evfind = 320;          // open the find line
constexpr int32_t evreplace = 321;       // open the find line with the replacement
constexpr int32_t evgotoline = 322;      // open the line number line
constexpr int32_t evfindnext = 323;      // the next match
constexpr int32_t evfindprevious = 324;  // the match before
constexpr int32_t evmatchcase = 325;     // case folding of the find line on or off

// Mouse flags an event's c carries.
constexpr int32_t mouseleftheld = 1;
constexpr int32_t mouseshiftheld = 4;
constexpr int32_t mousectrlheld = 8;
// A click that is the second or third of a quick series (a click of its
// own comes first for each): the editor selects a word or a line.
constexpr int32_t mousedoubleclick = 16;
constexpr int32_t mousetripleclick = 32;

// Virtual-key codes.
constexpr int32_t vkback = 0x08;
constexpr int32_t vktab = 0x09;
constexpr int32_t vkenter = 0x0D;
constexpr int32_t vkshift = 0x10;
constexpr int32_t vkcontrol = 0x11;
constexpr int32_t vkalt = 0x12;
constexpr int32_t vkcapslock = 0x14;
constexpr int32_t vkescape = 0x1B;
constexpr int32_t vkspace = 0x20;
constexpr int32_t vkpageup = 0x21;
constexpr int32_t vkpagedown = 0x22;
constexpr int32_t vkend = 0x23;
constexpr int32_t vkhome = 0x24;
constexpr int32_t vkleft = 0x25;
constexpr int32_t vkup = 0x26;
constexpr int32_t vkright = 0x27;
constexpr int32_t vkdown = 0x28;
constexpr int32_t vkinsert = 0x2D;
constexpr int32_t vkdelete = 0x2E;
constexpr int32_t vkf1 = 0x70;
constexpr int32_t vkf2 = 0x71;
constexpr int32_t vkf3 = 0x72;
constexpr int32_t vkf4 = 0x73;
constexpr int32_t vkf5 = 0x74;
constexpr int32_t vkf6 = 0x75;
constexpr int32_t vkf7 = 0x76;
constexpr int32_t vkf8 = 0x77;
constexpr int32_t vkf9 = 0x78;
constexpr int32_t vkf10 = 0x79;
constexpr int32_t vkf11 = 0x7A;
constexpr int32_t vkf12 = 0x7B;
// The punctuation keys of a US layout (letters and digits are their
// upper-case ASCII).
constexpr int32_t vksemicolon = 0xBA;
constexpr int32_t vkequal = 0xBB;
constexpr int32_t vkcomma = 0xBC;
constexpr int32_t vkminus = 0xBD;
constexpr int32_t vkperiod = 0xBE;
constexpr int32_t vkslash = 0xBF;
constexpr int32_t vkgrave = 0xC0;
constexpr int32_t vkbracketleft = 0xDB;
constexpr int32_t vkbackslash = 0xDC;
constexpr int32_t vkbracketright = 0xDD;
constexpr int32_t vkapostrophe = 0xDE;

// Key-data flags: the scan code in bits 0-7, then these.
constexpr int32_t keyextended = 0x100;    // an extended key
constexpr int32_t keywasdown = 0x4000;    // a repeat: the key was already down
constexpr int32_t scanleftshift = 0x2A;   // the left Shift key's scan code
constexpr int32_t scanrightshift = 0x36;  // the right Shift key's scan code

// Control bytes a character event carries.
constexpr uint8_t byteselectall = 1;  // Ctrl+A
constexpr uint8_t bytecopy = 3;       // Ctrl+C
constexpr uint8_t bytebackspace = 8;
constexpr uint8_t bytetab = 9;
constexpr uint8_t byteenter = 13;
constexpr uint8_t bytesave = 19;   // Ctrl+S
constexpr uint8_t bytepaste = 22;  // Ctrl+V
constexpr uint8_t byteredo = 25;   // Ctrl+Y
constexpr uint8_t byteundo = 26;   // Ctrl+Z
constexpr uint8_t bytecut = 24;    // Ctrl+X
constexpr uint8_t byteescape = 27;

// Bytes below 0x20 and DEL: typed, they are commands or nothing, never text
// (TAB is the one the editor inserts).
constexpr bool iscontrolbyte(uint8_t b) {
    return b < 0x20 || b == 0x7F;
}
