/*
 * Runs the line at the editor's top that takes text to find, its replacement or a line number.
 * Commands reach onevent even while the line is closed; key presses and character bytes go on to
 * key and character only while it is focused. These change the string that typing() picks, and a
 * change to what ends in searchastyped, which searches the whole text again from origin. Replacing
 * and stepping also work from a fresh list of matches, so no offsets are kept across edits.
 * layoutnow serves both draw and click, which keeps what is seen and what is clicked in step.
 */
#include "editor/findbar.h"

#include <algorithm>
#include <optional>

#include "editor/editview.h"
#include "editor/textaccess.h"
#include "font/gbk.h"
#include "font/screen.h"
#include "views/host.h"
#include "views/keys.h"
#include "views/statusline.h"

namespace {

// The line's character size is the canvas width over this, as the input
// line's is; text is statuscell pixels high.
constexpr int32_t unitsacross = 50;
// A selection longer than this does not become what to find.
constexpr int64_t longestprefill = 200;
// The field's cursor bar, as the editor's.
constexpr uint32_t fieldbar = 0x640000FF;

const char* modelabel(findmode m) {
    switch (m) {
        case findmode::replace:
            return "替换";
        case findmode::gotoline:
            return "行号";
        default:
            return "查找";
    }
}

// Pixels the text takes at unit u: u for a wide character, u / 2 for a
// narrow one.
int32_t textwidth(const std::string& s, int32_t u) {
    // Summed in 64 bits and capped on return, so a very long string cannot overflow into a
    // negative width that would seem to fit.
    int64_t w = 0;
    for (size_t j = 0; j < s.size();) {
        bool wide = gbklead(s[j]);
        w += wide ? u : u / 2;
        j += size_t(gbkcharbytes(s.data() + j, s.size() - j));
    }
    return int32_t(std::min<int64_t>(w, INT32_MAX));
}

// The start of the last character of s (s is whole characters).
size_t lastcharacter(const std::string& s) {
    // Walks from the front because a trail byte can look like a lead byte, so stepping back from
    // the end could split a character. For "a" and a two-byte character the answer is 1; for an
    // empty string it is 0.
    size_t last = 0;
    for (size_t j = 0; j < s.size(); j += size_t(gbkcharbytes(s.data() + j, s.size() - j)))
        last = j;
    return last;
}

// A line number typed with ASCII or full-width digits; -1 when it is none.
int64_t parselinenumber(const std::string& s) {
    int64_t v = 0;
    size_t digits = 0;
    for (size_t j = 0; j < s.size();) {
        uint8_t b = uint8_t(s[j]);
        int d = -1;
        // A full-width digit is 0xA3 followed by 0xB0 to 0xB9, so 0xA3 0xB5 counts as 5. Spaces
        // are passed over only before the first digit; one after it makes the whole text no
        // number.
        if (b >= '0' && b <= '9') {
            d = b - '0';
            j++;
        } else if (b == 0xA3 && j + 1 < s.size() && uint8_t(s[j + 1]) >= 0xB0 &&
                   uint8_t(s[j + 1]) <= 0xB9) {
            d = uint8_t(s[j + 1]) - 0xB0;
            j += 2;
        } else if (b == ' ' && digits == 0) {
            j++;
            continue;
        } else {
            return -1;
        }
        // Checked before multiplying: up to this limit v * 10 + 9 still fits, so a number too long
        // gives -1 instead of overflowing.
        if (v > (INT64_MAX - 9) / 10) return -1;
        v = v * 10 + d;
        digits++;
    }
    // Nothing typed, or spaces alone, is no number; "0" is one, and gotoline turns it down by its
    // range.
    return digits ? v : -1;
}

}  // namespace

// The port has no width until relayout is called; layoutnow keeps its unit at 1 or more for that
// case.
findbar::findbar(program* w, editview& e) : editor(e) {
    window = w;
    port = viewport(w ? &w->drawing : nullptr, 0, editortop, 0, editortop + findlineheight);
}

void findbar::relayout(int32_t width) {
    port.left = 0;
    port.top = editortop;
    port.right = width;
    port.bottom = editortop + findlineheight;
}

// The right part is laid out from the right edge inwards, so a longer message leaves the fields
// less room. At width 1000 with no message, u is 20, toggle 896 and message 886; in find mode the
// field runs from 60 to 876. In replace mode label1 is 400, field1 450, end1 786, and the first
// field stops at 390.
findbar::geometry findbar::layoutnow() const {
    geometry g{};
    int32_t w = port.right - port.left;
    int32_t u = std::max(w / unitsacross, 1);
    g.unit = u;
    g.label = 1;
    g.field0 = 3 * u;
    // Five wide characters and a small margin for the case label; the line-number mode has no such
    // label and uses the full width.
    g.toggle = mode == findmode::gotoline ? w : w - 5 * u - 4;
    g.message = g.toggle - textwidth(message, u) - u / 2;
    if (mode == findmode::replace) {
        // "换成" and the replacement from the middle, "全部替换" after it.
        g.label1 = w * 2 / 5;
        g.field1 = g.label1 + 5 * u / 2;
        // Four units for the "全部替换" label, which starts at end1, and one more as a gap before the
        // message.
        g.end1 = g.message - 4 * u - u;
        g.end0 = g.label1 - u / 2;
    } else {
        g.label1 = g.field1 = g.end1 = g.message;
        g.end0 = g.message - u / 2;
    }
    return g;
}

// --- events -------------------------------------------------------------------

bool findbar::onevent(int32_t type, int32_t a, int32_t b, int32_t, int32_t d, int32_t) {
    // The commands (nobody else has a use for them, so they go on).
    switch (type) {
        case evfind:
            show(findmode::find);
            return false;
        case evreplace:
            show(findmode::replace);
            return false;
        case evgotoline:
            show(findmode::gotoline);
            return false;
        case evfindnext:
        case evfindprevious:
            // With nothing to find yet, find next opens the line so that it can be typed.
            if (what.empty()) {
                show(findmode::find);
                return false;
            }
            findstep(type == evfindnext);
            redrawall();
            return false;
        case evmatchcase:
            matchcase = !matchcase;
            // The set of matches depends on the case setting, so an open line searches again from
            // origin; a closed one only leaves a message, which redrawall hands to the status
            // line.
            if (open && mode != findmode::gotoline) searchastyped();
            if (!open) message = gbkmessage(matchcase ? "查找时区分大小写" : "查找时不分大小写");
            redrawall();
            return false;
    }
    if (!open) return false;
    if (type == evclick) {
        bool inside = a >= port.left && a <= port.right && b >= port.top && b < port.bottom;
        if (!inside) {
            // A click elsewhere gives the keyboard back; the line stays.
            if (focused) {
                focused = false;
                draw();
            }
            // Answering false lets the click go on to the view it was meant for.
            return false;
        }
        focused = true;
        click(a - port.left);
        return true;
    }
    // Escape closes the line even when the editor has the keyboard. composing may be unset, so it
    // is tested before it is called.
    if (type == evkey && a == vkescape && !(composing && composing())) {
        close();
        return true;
    }
    if (!focused) return false;
    // Ctrl comes in as the sign of d: negative means held.
    if (type == evkey) return key(a, d < 0);
    if (type == evchar) return character(uint8_t(a));
    return false;
}

// True means the key is used up here; false lets it go on. Enter's meaning depends on mode, Ctrl
// and field, and Shift matters only where it ends in findstep.
bool findbar::key(int32_t vk, bool ctrl) {
    switch (vk) {
        case vkenter: {
            bool shift = window && window->desk.leftshiftstate() < 0;
            if (mode == findmode::gotoline) {
                gotoline();
            } else if (mode == findmode::replace && ctrl) {
                replaceall();
            } else if (mode == findmode::replace && field == 1) {
                replaceone();
            } else {
                findstep(!shift);
            }
            redrawall();
            return true;
        }
        case vktab:
            // Tabbing counts as accepting the text from the selection, so typing afterwards adds
            // to it.
            fresh = false;
            if (mode == findmode::replace) field = 1 - field;
            draw();
            return true;
        case vkback:
            // Without Ctrl the key is only taken; the deletion happens in character, when the
            // backspace byte arrives.
            if (ctrl) {
                typing().clear();
                pending.clear();
                if (mode != findmode::gotoline && field == 0) searchastyped();
                redrawall();
            }
            return true;
        // Taken without effect, so that the editor's cursor and text do not change while the field
        // has the keyboard. Text is added and removed at the field's end only.
        case vkleft:
        case vkright:
        case vkhome:
        case vkend:
        case vkdelete:
        case vkinsert:
            return true;
        default:
            // Up, Down and the pages scroll the text meanwhile.
            return false;
    }
}

// Takes one byte of input at a time; false leaves the byte to the editor. Bytes of a longer
// character gather in pending, and the field changes only once the character is complete.
bool findbar::character(uint8_t b) {
    std::string& f = typing();
    // A character typed over what came from the selection replaces it.
    if (fresh && field == 0 && mode != findmode::gotoline && b != bytepaste &&
        (b == bytebackspace || !iscontrolbyte(b))) {
        fresh = false;
        f.clear();
        if (b == bytebackspace) {
            searchastyped();
            redrawall();
            return true;
        }
    }
    if (!pending.empty() || b >= 0x80) {
        // A two- or four-byte character comes a byte at a time.
        pending += char(b);
        size_t m = pending.size();
        bool digit = b >= '0' && b <= '9';
        // Waits while the bytes can still become a character. 0xD6 0xD0 is whole at two bytes;
        // 0x81 0x30 needs two more, a byte 0x81 to 0xFE and then a digit.
        if (m == 1 || (m == 2 && digit) || (m == 3 && b >= 0x81 && b <= 0xFE)) return true;
        // pending is emptied first, since the calls below go through this method again and must
        // not find the broken bytes still waiting.
        std::string c = std::exchange(pending, std::string());
        if ((m == 2 && b >= 0x40) || (m == 4 && digit)) {
            if (!searchable(c)) return true;
            f += c;
        } else {
            // No character: what came after the lead byte counts alone.
            for (size_t j = 1; j < c.size(); j++) character(uint8_t(c[j]));
            return true;
        }
    } else {
        switch (b) {
            case bytebackspace:
                if (!f.empty()) f.erase(lastcharacter(f));
                break;
            case bytepaste:
                paste();
                return true;
            case byteselectall:
            case bytecopy:
            case bytecut:
            case bytesave:
            case byteundo:
            case byteredo:
                // The editor's own commands.
                return false;
            default:
                if (iscontrolbyte(b)) return true;
                f += char(b);
        }
    }
    // Only what to find affects the matches; typing a replacement or a line number leaves the
    // selection where it is.
    if (mode != findmode::gotoline && field == 0) searchastyped();
    redrawall();
    return true;
}

// x is counted from the line's left edge, as layoutnow's positions are. The two labels are tested
// before the fields, because the second field's test is simply everything from label1 on.
void findbar::click(int32_t x) {
    geometry g = layoutnow();
    if (mode != findmode::gotoline && x >= g.toggle) {
        matchcase = !matchcase;
        searchastyped();
        redrawall();
        return;
    }
    if (mode == findmode::replace && x >= g.end1 && x < g.message) {
        replaceall();
        redrawall();
        return;
    }
    fresh = false;
    int32_t now = mode == findmode::replace && x >= g.label1 ? 1 : 0;
    // A half-received character belongs to the field it was begun in, so it is not carried into
    // the other one.
    if (now != field) pending.clear();
    field = now;
    draw();
}

void findbar::paste() {
    if (!window) return;
    window->desk.clipget([this](clipanswer a, std::string got) {
        holdcanvas hold(window->lock);
        // The answer comes through a callback, so the line is checked again for having been closed
        // meanwhile.
        if (a != clipanswer::text || !open) return;
        // The first line of it, as characters the field can hold.
        std::string gbk = utf8togbk(got.substr(0, got.find_first_of("\r\n")), badbytes::replace);
        std::string clean;
        for (size_t j = 0; j < gbk.size();) {
            size_t k = size_t(gbkcharbytes(gbk.data() + j, gbk.size() - j));
            std::string c = gbk.substr(j, k);
            // Characters that cannot be searched for, and single control bytes, are left out one
            // by one; the rest is still pasted.
            if (searchable(c) && !(c.size() == 1 && iscontrolbyte(uint8_t(c[0])))) clean += c;
            j += k;
        }
        typing() += clean;
        if (mode != findmode::gotoline && field == 0) searchastyped();
        redrawall();
    });
}

// field plays no part in the line-number mode. The reference follows mode and field as they are at
// the call, so fetch it anew after changing either.
std::string& findbar::typing() {
    if (mode == findmode::gotoline) return linenumber;
    return field == 1 ? with : what;
}

// --- commands -----------------------------------------------------------------

void findbar::show(findmode m) {
    editortext t(editor);
    int64_t from = 0, to = 0;
    t.selection(from, to);
    // A selection that is too long or not searchable leaves the earlier what in place.
    if (to > from && to - from <= longestprefill && m != findmode::gotoline) {
        std::string s = t.bytes(from, to);
        if (searchable(s)) {
            what = s;
            fresh = true;
        }
    }
    if (to <= from || m == findmode::gotoline) fresh = false;
    // Searching starts at the selection's beginning, so the text just taken from it is found where
    // it stands and not at its next occurrence.
    origin = from;
    mode = m;
    field = 0;
    pending.clear();
    message.clear();
    focused = true;
    if (!open) {
        open = true;
        editor.topinset = findlineheight;
        editor.relayout();
    }
    if (m == findmode::gotoline) {
        linenumber.clear();
        message = gbkmessage("共%lld行", (long long)t.lines());
    } else if (!what.empty()) {
        // Text kept from an earlier search is looked for at once, which may move the selection.
        searchastyped();
    }
    redrawall();
}

// what and with are kept, so find next still works with the line closed and the next show offers
// them again.
void findbar::close() {
    if (!open) return;
    // Cleared before the drawing below, as draw does nothing once open is false.
    open = focused = false;
    pending.clear();
    editor.topinset = 0;
    editor.relayout();
    editor.draw();
    if (redrawinput) redrawinput();
}

searchpattern findbar::pattern() const {
    return searchpattern(what, !matchcase);
}

// Offsets are those of the text at this moment and go stale with any edit. The callers search the
// list by halves, so it has to be in ascending order.
std::vector<int64_t> findbar::matches() const {
    return findall(editortext(editor), pattern());
}

// i counts from 0 and must be below all.size(); the message counts from 1. The note is UTF-8 and
// is converted before it joins the GBK message.
void findbar::selectmatch(const std::vector<int64_t>& all, size_t i, const char* note) {
    editortext t(editor);
    t.select(all[i], all[i] + int64_t(what.size()));
    t.showcursor();
    message = gbkmessage("第%zu处，共%zu处", i + 1, all.size()) + utf8togbk(note, badbytes::drop);
}

// origin is not moved here, so each added or deleted character searches from the same place, and
// the cursor returns there when nothing matches.
void findbar::searchastyped() {
    if (what.empty()) {
        message.clear();
        editortext(editor).placecursor(origin);
        return;
    }
    const std::vector<int64_t> all = matches();
    if (all.empty()) {
        message = gbkmessage("找不到");
        editortext(editor).placecursor(origin);
        return;
    }
    // With matches at 10, 50 and 90, origin 60 selects 90; origin 95 is past them all, so 10 is
    // selected with the note that the search went round.
    auto it = std::lower_bound(all.begin(), all.end(), origin);
    bool round = it == all.end();
    selectmatch(all, round ? 0 : size_t(it - all.begin()), round ? "，已从头找起" : "");
}

bool findbar::findstep(bool forwards) {
    if (what.empty()) return false;
    const std::vector<int64_t> all = matches();
    if (all.empty()) {
        message = gbkmessage("找不到");
        return false;
    }
    editortext t(editor);
    int64_t from = 0, to = 0;
    t.selection(from, to);
    size_t i;
    const char* note = "";
    if (forwards) {
        // After the selection; from the cursor when there is none.
        int64_t after = to > from ? from + 1 : from;
        auto it = std::lower_bound(all.begin(), all.end(), after);
        if (it == all.end()) {
            it = all.begin();
            note = "，已从头找起";
        }
        i = size_t(it - all.begin());
    } else {
        // The first match at or after from, less one, is the last that starts before it. With
        // matches at 10, 50 and 90, from 50 gives 10, and from 10 goes round to 90.
        auto it = std::lower_bound(all.begin(), all.end(), from);
        if (it == all.begin()) {
            it = all.end();
            note = "，已从末尾找起";
        }
        i = size_t(it - all.begin()) - 1;
    }
    selectmatch(all, i, note);
    // Typing more after a step then narrows the search from this match instead of from where the
    // line was opened.
    origin = all[i];
    return true;
}

void findbar::replaceone() {
    if (what.empty()) return;
    editortext t(editor);
    int64_t from = 0, to = 0;
    t.selection(from, to);
    const std::vector<int64_t> all = matches();
    // The selection must start at a match and have its length; otherwise nothing is replaced and
    // the call only moves to the next match. The first Enter may thus select and the second
    // replace.
    bool onmatch =
        to - from == int64_t(what.size()) && std::binary_search(all.begin(), all.end(), from);
    if (onmatch) {
        if (!t.replaceranges({from}, int64_t(what.size()), with)) {
            message = gbkmessage("替换后内容太长，没有替换");
            return;
        }
        // On after the replacement.
        t.placecursor(from + int64_t(with.size()));
    }
    findstep(true);
}

int64_t findbar::replaceall() {
    if (what.empty()) return 0;
    std::vector<int64_t> all = matches();
    if (all.empty()) {
        message = gbkmessage("找不到");
        return 0;
    }
    editortext t(editor);
    // The offsets all refer to the text before the change, so they are handed over in one call;
    // replacing one by one would shift the later ones whenever the lengths differ.
    if (!t.replaceranges(all, int64_t(what.size()), with)) {
        message = gbkmessage("替换后内容太长，没有替换");
        return 0;
    }
    t.showcursor();
    message = gbkmessage("已替换%zu处", all.size());
    return int64_t(all.size());
}

bool findbar::gotoline() {
    editortext t(editor);
    int64_t n = parselinenumber(linenumber);
    // Covers empty input, anything but digits and numbers too large to hold; 0 and lines past the
    // end get the other message below.
    if (linenumber.empty() || n < 0) {
        message = gbkmessage("行号应为数字，共%lld行", (long long)t.lines());
        return false;
    }
    if (n < 1 || n > t.lines()) {
        message = gbkmessage("没有第%lld行，共%lld行", (long long)n, (long long)t.lines());
        return false;
    }
    // Typed lines count from 1, the editor's from 0.
    t.gotoline(n - 1);
    message = gbkmessage("第%lld行，共%lld行", (long long)n, (long long)t.lines());
    return true;
}

// --- drawing ------------------------------------------------------------------

void findbar::redrawall() {
    // Does both because a search or replacement changes the editor's selection or text as well as
    // the line.
    editor.draw();
    draw();
    // With the line closed, its message goes to the status line.
    if (!open && !message.empty() && window) window->status.showstatus(message);
}

void findbar::draw() {
    if (!open) return;
    // Optional because the line can exist without a window, and then there is no lock to take.
    std::optional<holdcanvas> hold;
    if (window) hold.emplace(window->lock);
    mybitmap* c = port.canvas();
    if (!c) return;
    port.clear();
    geometry g = layoutnow();
    int32_t u = g.unit, h = statuscell;
    auto text = [&](int32_t x, const std::string& s) {
        c->pencolour = colourblack;
        port.portstring(x, 1, s.c_str(), u, h);
    };
    // A field: its end when it is wider than its room, "<" before it.
    auto fieldtext = [&](int32_t x, int32_t end, const std::string& s, bool typing) {
        std::string shown = s;
        // The field being typed in keeps half a unit free for its cursor bar.
        int32_t room = end - x - (typing ? u / 2 : 0);
        if (textwidth(shown, u) > room) {
            size_t j = 0;
            // Whole characters go from the front until "<" and the rest fit. At u 20 and room 60,
            // "abcdefgh" is 80 wide and shows as "<defgh", exactly 60. If not even the last
            // character fits, nothing is shown.
            while (j < shown.size() && textwidth("<" + shown.substr(j), u) > room)
                j += size_t(gbkcharbytes(shown.data() + j, shown.size() - j));
            shown = j < shown.size() ? "<" + shown.substr(j) : std::string();
        }
        if (!shown.empty() && room > 0) text(x, shown);
        if (typing && focused && fresh) {
            // Fresh from the selection: under a bar, as a selection is.
            c->pencolour = fieldbar;
            int32_t w = textwidth(shown, u);
            for (int32_t y = h - u / 2; y <= h; y++) port.portline(x, y, x + w, y);
            return;
        }
        if (typing && focused) {
            // The field's cursor: a bar under the cell after its text.
            int32_t bx = x + textwidth(shown, u);
            c->pencolour = fieldbar;
            for (int32_t y = h - u / 2; y <= h; y++) port.portline(bx, y, bx + u / 2, y);
        }
    };
    text(g.label, utf8togbk(modelabel(mode), badbytes::drop));
    const std::string& first = mode == findmode::gotoline ? linenumber : what;
    // show sets field to 0, so in the line-number mode the number is the one drawn with the
    // cursor.
    fieldtext(g.field0, g.end0, first, field == 0);
    if (mode == findmode::replace) {
        text(g.label1, gbkmessage("换成"));
        fieldtext(g.field1, g.end1, with, field == 1);
        text(g.end1, gbkmessage("全部替换"));
    }
    if (!message.empty()) text(g.message, message);
    if (mode != findmode::gotoline)
        text(g.toggle, gbkmessage(matchcase ? "区分大小写" : "不分大小写"));
}
