#include "views/statusline.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "canvas/canvaslock.h"
#include "font/gbk.h"
#include "font/screen.h"
#include "font/viewport.h"

void statusline::showstatus(const std::string& message) {
    if (!message.empty() && message[0] == '|')
        right = message;
    else
        left = message;
    draw();
}

void statusline::draw() {
    if (!statusport) return;
    holdcanvas hold(*lock);
    statusport->clear();
    std::string line = text();
    int32_t x = 1;
    forgbkchars(line.c_str(), [&](const char* at, bool wide) {
        statusport->portchar(x, 1, at, statuscell, statuscell);
        x += wide ? statuscell : statuscell / 2;
        return true;
    });
}

void statusline::showstatusf(const char* format, ...) {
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
