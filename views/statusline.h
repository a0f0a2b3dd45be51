// The status line: the band at the top of the canvas where the program says
// what it is doing. Two messages side by side: the left one (the editor's)
// and the right one (the controller's, always starting with "|").
#pragma once

#include <string>

// Remembers the message (a leading "|" chooses the right half, anything
// else, the empty message included, the left) and redraws the whole line
// into `statusport` when it exists. GBK text.
void showstatus(const std::string& message);
// printf-style formatting, then showstatus.
void showstatusf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The line's text: the left message followed by the right one.
std::string statustext();
const std::string& statusleft();
const std::string& statusright();
// Forgets both messages (a new program starts).
void resetstatus();
