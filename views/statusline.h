// The status line: the band at the top of the canvas where the program says
// what it is doing. Two messages side by side: the left one (the editor's)
// and the right one (the controller's, always starting with "|").
#pragma once

#include <string>

class canvaslock;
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
    // The line's text: the left message followed by the right one.
    std::string text() const { return left + right; }
};

// A status message from a UTF-8 printf format, in GBK. The arguments are
// GBK text or numbers.
std::string gbkmessage(const char* utf8format, ...) __attribute__((format(printf, 1, 2)));
