/*
 * Works directly on the fields of the editview it refers to. Positions arrive as 64-bit values,
 * and most methods clamp them to the text before narrowing them to the editor's 32-bit ones. A
 * selection runs from an anchor to a cursor standing on its last character, so an exclusive end is
 * turned into that form with charbefore. The bulk replacement builds the new text aside, checks
 * that it fits, notes the undo, then overwrites the buffer, lays it out and places the cursor, in
 * that order.
 */
#include "editor/textaccess.h"

#include <algorithm>
#include <cstring>

#include "editor/editview.h"

namespace {

constexpr char cr = '\r';
constexpr char lf = '\n';

// A replacement whose old and new bytes together stay below this is kept
// for undo as one edit over the whole stretch it changed; a larger one as
// an edit per range, which costs only the ranges' bytes.
constexpr size_t wholestretchbytes = maxundobytes / 4;

}  // namespace

// The starts must rise without overlap, since the kept text runs from the end of one range to the
// start of the next. "abcabc" with starts 0 and 3, m 1 and a two-byte `with` reserves 6 + 1 * 2 =
// 8 bytes, the exact result.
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
    return e.length;
}

// The buffer is contiguous, so the whole text goes out as one piece whatever range is asked for.
void editortext::pieces(int64_t, int64_t, const piecefn& take) const {
    take(0, e.text.get(), size_t(e.length));
}

uint8_t editortext::byte(int64_t p) const {
    return p >= 0 && p < e.length ? uint8_t(e.text[p]) : 0;
}

std::string editortext::bytes(int64_t from, int64_t to) const {
    from = std::clamp<int64_t>(from, 0, e.length);
    to = std::clamp<int64_t>(to, from, e.length);
    return std::string(e.text.get() + from, size_t(to - from));
}

int64_t editortext::charstart(int64_t p) const {
    return e.characterstart(int32_t(std::clamp<int64_t>(p, 0, e.length)));
}

int64_t editortext::charend(int64_t p) const {
    return e.characterend(int32_t(std::clamp<int64_t>(p, 0, e.length)));
}

int64_t editortext::charbefore(int64_t p) const {
    if (p <= 0) return 0;
    int64_t q = std::min<int64_t>(p, e.length) - 1;
    // In "a\r\nb", position 3 gives q = 2, a LF after a CR, so the answer is 1 and the pair is
    // stepped over whole.
    if (byte(q) == lf && q > 0 && byte(q - 1) == cr) return q - 1;
    return charstart(q);
}

void editortext::placecursor(int64_t p) {
    e.selecting = false;
    e.locate(int32_t(std::clamp<int64_t>(p, 0, e.length)));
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
    // With 20 visible lines, 105 in the text and the cursor on 100, top is 90 and is held to 85.
    // The max keeps the bounds in order when the text is shorter than the view.
    e.firstline = std::clamp(top, 0, std::max(e.linecount - e.visiblelines, 0));
}

void editortext::remove(int64_t from, int64_t to) {
    from = std::clamp<int64_t>(from, 0, e.length);
    to = std::clamp<int64_t>(to, from, e.length);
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
    int64_t grow = int64_t(with.size()) - m;
    int64_t newlength = e.length + grow * int64_t(starts.size());
    if (newlength > maxtext) return false;
    // A view into the editor's buffer, not a copy: the undo notes must take their bytes before
    // memcpy overwrites it.
    std::string_view old(e.text.get(), size_t(e.length));
    std::string now = replacedtext(old, starts, m, with);
    if (!e.fits(now.data(), int32_t(now.size()))) return false;
    e.undo.breaktyping();
    e.undo.begin(stepkind::other, e.cursor, e.anchor);
    int64_t first = starts.front(), last = starts.back() + m;
    // The sum is the old stretch plus the new one: 10 ranges of 2 bytes replaced by 5, within 60
    // bytes, cost 2 * 60 + 3 * 10 = 60 + 90 = 150.
    if (size_t(2 * (last - first) + grow * int64_t(starts.size())) <= wholestretchbytes) {
        e.undo.note(
            int32_t(first), std::string(old.substr(size_t(first), size_t(last - first))),
            now.substr(size_t(first), size_t(last - first + grow * int64_t(starts.size()))));
    } else {
        // Each range where it stands once the ones before it are replaced.
        for (size_t i = 0; i < starts.size(); i++)
            e.undo.note(int32_t(starts[i] + grow * int64_t(i)),
                        std::string(old.substr(size_t(starts[i]), size_t(m))), with);
    }
    e.edits++;
    memcpy(e.text.get(), now.data(), now.size());
    if (now.size() < old.size()) memset(e.text.get() + now.size(), 0, old.size() - now.size());
    e.length = int32_t(now.size());
    e.text[e.length] = 0;
    e.pendingbytes = 0;
    e.layout();
    e.selecting = false;
    e.locate(int32_t(first));
    // Closed after locate, so that the step records where the cursor ends up.
    e.undo.end(e.cursor, e.anchor);
    return true;
}

int64_t editortext::lines() const {
    return e.linecount;
}

void editortext::gotoline(int64_t i) {
    e.selecting = false;
    e.movecursorto(0, int32_t(std::clamp<int64_t>(i, 0, e.linecount - 1)));
    e.anchor = e.cursor;
    showcursor();
}
