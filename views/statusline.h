// The status line: the band at the top of the canvas where the program says
// what it is doing. Two messages side by side: the left one (the editor's)
// and the right one (the controller's, always starting with "|").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class canvaslock;
struct surface;
struct viewport;

struct statusline {
    std::string left;
    std::string right;
    // The status line's viewport; nothing is drawn while it is null.
    viewport* statusport = nullptr;
    canvaslock* lock = nullptr;  // held while the line is drawn

    explicit statusline(canvaslock* l) : lock(l) {}

    // Remembers the message (a leading "|" chooses the right half, anything
    // else, the empty message included, the left) and redraws the whole
    // line into `statusport` when it exists. GBK text.
    void showstatus(const std::string& message);
    // Adds a note to the left message, after a "，" (alone when the message
    // is empty), and redraws the line; nothing for an empty note. GBK text.
    void addnote(const std::string& note);
    // Draws the line again as it stands.
    void draw();
    // The line's text: the left message followed by the right one.
    std::string text() const { return left + right; }
};

// A status message from a UTF-8 printf format, in GBK. The arguments are
// GBK text or numbers.
std::string gbkmessage(const char* utf8format, ...) __attribute__((format(printf, 1, 2)));

// Whether drawing on `on` shows the characters without a glyph
// (font/glyphless.h) as boxes (its settings ask for it), and then says how
// many text that comes in holds.
bool glyphlessboxed(const surface& on);
// What is said of count such characters when drawing on `on` shows them
// as boxes: "有3个字符没有字形，显示为□" (GBK); empty for none, or when
// they stay blank.
std::string glyphlessnote(const surface& on, int32_t count);
// The same for those among the n bytes of GBK text at gbk.
std::string glyphlessnote(const surface& on, const char* gbk, size_t n);
