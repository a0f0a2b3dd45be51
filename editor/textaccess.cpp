#include "editor/textaccess.h"

#include <algorithm>

#include "editor/editview.h"
#include "font/glyphless.h"
#include "views/host.h"
#include "views/statusline.h"

namespace {

constexpr char cr = '\r';
constexpr char lf = '\n';

}  // namespace

std::string replacedtext(std::string_view text, const std::vector<int64_t>& starts, int64_t m,
                         std::string_view with) {
    std::string out;
    int64_t grow = int64_t(with.size()) - m;
    out.reserve(size_t(std::max<int64_t>(int64_t(text.size()) + grow * int64_t(starts.size()), 0)));
    size_t from = 0;
    for (int64_t s : starts) {
        out.append(text.substr(from, size_t(s) - from));
        out.append(with);
        from = size_t(s + m);
    }
    out.append(text.substr(std::min(from, text.size())));
    return out;
}

int64_t editortext::size() const {
    return e.length();
}

void editortext::pieces(int64_t from, int64_t to, const piecefn& take) const {
    e.text.forspans(int32_t(std::clamp<int64_t>(from, 0, e.length())),
                    int32_t(std::clamp<int64_t>(to, 0, e.length())),
                    [&](const textbuffer::span& s) { return take(s.at, s.bytes, size_t(s.n)); });
}

uint8_t editortext::byte(int64_t p) const {
    return p >= 0 && p < e.length() ? uint8_t(e.text[p]) : 0;
}

std::string editortext::bytes(int64_t from, int64_t to) const {
    from = std::clamp<int64_t>(from, 0, e.length());
    to = std::clamp<int64_t>(to, from, e.length());
    return e.text.slice(int32_t(from), int32_t(to));
}

int64_t editortext::charstart(int64_t p) const {
    return e.characterstart(int32_t(std::clamp<int64_t>(p, 0, e.length())));
}

int64_t editortext::charend(int64_t p) const {
    return e.characterend(int32_t(std::clamp<int64_t>(p, 0, e.length())));
}

int64_t editortext::charbefore(int64_t p) const {
    if (p <= 0) return 0;
    int64_t q = std::min<int64_t>(p, e.length()) - 1;
    if (byte(q) == lf && q > 0 && byte(q - 1) == cr) return q - 1;
    return charstart(q);
}

void editortext::placecursor(int64_t p) {
    e.selecting = false;
    e.locate(int32_t(std::clamp<int64_t>(p, 0, e.length())));
}

void editortext::select(int64_t from, int64_t to) {
    if (to <= from) {
        placecursor(from);
        return;
    }
    e.selecting = true;
    e.anchor = int32_t(from);
    e.locate(int32_t(charbefore(to)));
}

void editortext::selection(int64_t& from, int64_t& to) const {
    if (e.cursor == e.anchor) {
        from = to = e.cursor;
        return;
    }
    int32_t s = 0, t = 0;
    e.selectedrange(s, t);
    from = s;
    to = t;
}

void editortext::showcursor() {
    if (e.line >= e.firstline && e.line < e.firstline + e.visiblelines) return;
    int32_t top = e.line - e.visiblelines / 2;
    e.firstline = std::clamp(top, 0, std::max(e.linecount() - e.visiblelines, 0));
}

void editortext::remove(int64_t from, int64_t to) {
    from = std::clamp<int64_t>(from, 0, e.length());
    to = std::clamp<int64_t>(to, from, e.length());
    if (to == from) return;
    // The editor's own deletion of a selection: it keeps the line breaks'
    // record and the undo step.
    e.cursor = int32_t(from);
    e.anchor = int32_t(charbefore(to));
    e.deleterange();
}

bool editortext::replaceranges(const std::vector<int64_t>& starts, int64_t m,
                               const std::string& with) {
    if (starts.empty() || m <= 0) return true;
    std::vector<std::pair<int32_t, int32_t>> ranges;
    ranges.reserve(starts.size());
    for (int64_t s : starts) ranges.push_back({int32_t(s), int32_t(s + m)});
    e.undo.breaktyping();
    e.pendingbytes = 0;
    return e.replaceranges(ranges, with);
}

int64_t editortext::lines() const {
    return e.linecount();
}

void editortext::gotoline(int64_t i) {
    e.selecting = false;
    e.movecursorto(0, int32_t(std::clamp<int64_t>(i, 0, e.linecount() - 1)));
    e.anchor = e.cursor;
    showcursor();
}

std::string editortext::glyphlessnote() const {
    if (!e.window || !glyphlessboxed(e.window->drawing)) return {};
    glyphlesstally t(e.window->drawing.drawfont());
    pieces(0, size(), [&](int64_t, const char* bytes, size_t n) {
        t.add(bytes, n);
        return true;
    });
    return ::glyphlessnote(e.window->drawing, t.count());
}
