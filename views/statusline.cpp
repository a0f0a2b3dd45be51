#include "views/statusline.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "app/mybitmapwin.h"
#include "font/viewport.h"

namespace {

// Character cell of the status line, pixels.
constexpr int32_t statuscell = 50;

std::string left, right;

}  // namespace

void showstatus(const std::string& message) {
    if (!message.empty() && message[0] == '|')
        right = message;
    else
        left = message;
    viewport* port = canvaswindow ? canvaswindow->statusport : nullptr;
    if (!port) return;
    holdcanvas hold(canvaswindow->lock);
    port->clear();
    std::string text = left + right;
    int32_t x = 1;
    for (size_t i = 0; i < text.size();) {
        port->portchar(x, 1, text.c_str() + i, statuscell, statuscell);
        bool wide = (unsigned char)text[i] >= 0x80;
        i += wide ? 2 : 1;
        x += wide ? statuscell : statuscell / 2;
    }
}

void showstatusf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int n = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::vector<char> buf(size_t(n > 0 ? n : 0) + 1);
    vsnprintf(buf.data(), buf.size(), format, again);
    va_end(again);
    showstatus(std::string(buf.data(), size_t(n > 0 ? n : 0)));
}

std::string statustext() { return left + right; }
const std::string& statusleft() { return left; }
const std::string& statusright() { return right; }

void resetstatus() {
    left.clear();
    right.clear();
}
