/*
 * Keeps two messages, draws them as one line under the canvas lock, and builds GBK messages from
 * printf formats. Both ways of changing a message end in draw, which clears the viewport first, so
 * a shorter text leaves nothing of a longer one.
 */
#include "views/statusline.h"

#include <cstdarg>
#include <cstdio>

#include "canvas/canvaslock.h"
#include "font/gbk.h"
#include "font/glyphless.h"
#include "font/screen.h"
#include "font/settings.h"
#include "font/viewport.h"

void statusline::showstatus(const std::string& message) {
    if (!message.empty() && message[0] == '|')
        right = message;
    else
        left = message;
    draw();
}

void statusline::addnote(const std::string& note) {
    if (note.empty()) return;
    left += (left.empty() ? "" : utf8togbk("，", badbytes::drop)) + note;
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
        // A wide character takes a full cell, others half: in "a" and then a wide one, the second
        // starts at 1 + statuscell / 2.
        x += wide ? statuscell : statuscell / 2;
        return true;
    });
}

std::string gbkmessage(const char* utf8format, ...) {
    std::string format = utf8togbk(utf8format, badbytes::drop);
    va_list args;
    va_start(args, utf8format);
    // The measuring pass uses up args, so the writing pass needs its own copy.
    va_list again;
    va_copy(again, args);
    int n = vsnprintf(nullptr, 0, format.c_str(), args);
    va_end(args);
    // One byte more for vsnprintf's NUL, cut off below; a failed format gives an empty string.
    std::string out(size_t(n > 0 ? n : 0) + 1, '\0');
    vsnprintf(out.data(), out.size(), format.c_str(), again);
    va_end(again);
    out.resize(size_t(n > 0 ? n : 0));
    return out;
}

bool glyphlessboxed(const surface& on) {
    return on.set && on.set->glyphlessboxes.load();
}

std::string glyphlessnote(const surface& on, int32_t count) {
    if (count <= 0 || !glyphlessboxed(on)) return {};
    return gbkmessage("有%d个字符没有字形，显示为□", count);
}

std::string glyphlessnote(const surface& on, const char* gbk, size_t n) {
    // Asked first, so the text is not scanned when no note would follow.
    return glyphlessboxed(on) ? glyphlessnote(on, glyphlesscount(on.drawfont(), gbk, n))
                              : std::string();
}
