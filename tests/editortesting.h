// A whole program with its editor laid out small, for the editor's tests.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "app/keyboard.h"
#include "editor/editview.h"
#include "font/gbk.h"
#include "font/settings.h"
#include "testprogram.h"
#include "views/keys.h"
#include "views/statusline.h"

// GBK text from the source's UTF-8.
inline std::string g(const char* utf8) {
    return utf8togbk(utf8, badbytes::drop);
}

// The editor of a w x h program at character size `size`: by default
// 200 x 383 at size 50, which gives 25-pixel columns, 62-pixel lines,
// 7 display columns (6 usable) and 3 visible lines, the editor's top at
// canvas row 187.
struct editorprogram {
    testprogram p;
    editview& e;

    explicit editorprogram(int32_t w = 200, int32_t h = 383, int32_t size = 50)
        : p(w, h), e(*p.dialog.editor) {
        p.window().set.charsize = size;
        e.relayout();
        e.draw();
    }

    // Replaces the text (bytes as given), cursor and anchor at the start.
    void put(const std::string& s) {
        memcpy(e.text.get(), s.data(), s.size());
        e.text[s.size()] = 0;
        e.length = int32_t(s.size());
        e.layout();
        e.selecting = false;
        e.firstline = 0;
        e.locate(0);
    }
    // Cursor and anchor at positions (as locate places the cursor: a LF
    // after a CR is the CR), then the layout's line and column.
    void at(int32_t cursor, int32_t anchor = -1) {
        e.selecting = false;
        e.locate(cursor);
        e.anchor = anchor < 0 ? e.cursor : anchor;
    }
    std::string text() const { return std::string(e.text.get(), size_t(e.length)); }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (int32_t i = 0; i < e.linecount; i++)
            out.emplace_back(e.text.get() + e.linestarts[i],
                             size_t(e.linestarts[i + 1] - e.linestarts[i]));
        return out;
    }
    // An event through the window's controller, as the program delivers it.
    bool send(int32_t type, int32_t a = 0, int32_t b = 0, int32_t c = 0, int32_t d = 0) {
        return p.window().onevent(type, a, b, c, d, 0);
    }
    bool key(int32_t vk) { return send(evkey, vk, 0, 1, 0); }
    // Typed bytes; '\n' is the Enter key.
    void type(const std::string& bytes) {
        for (unsigned char b : bytes) {
            if (b == '\n')
                key(vkenter);
            else
                send(evchar, b);
        }
    }
    void button(int32_t i) { send(evbutton + i); }
    // A key pressed and let go through the keyboard, as the player presses
    // it, with Ctrl and the left Shift held as asked.
    void chord(const char* name, bool ctrl = false, bool shift = false) {
        keyboard& k = p.plat.keys;
        amybitmapwin& w = p.window();
        if (ctrl) k.press(w, findkey("CtrlL"), -1, 0);
        if (shift) k.press(w, findkey("ShiftL"), -1, 0);
        k.press(w, findkey(name), -1, 0);
        k.release(findkey(name), -1);
        if (shift) k.release(findkey("ShiftL"), -1);
        if (ctrl) k.release(findkey("CtrlL"), -1);
    }
    // Left status message in UTF-8.
    std::string status() { return gbktoutf8(p.window().status.left, badbytes::drop); }
    // Canvas pixel at (x, y) relative to the editor's top-left corner.
    uint32_t pixel(int32_t x, int32_t y) { return p.pixel(e.port.left + x, e.port.top + y); }
};
