/*
 * Turns typed characters and clicks into text for the window in English, Pinyin, Wubi or the
 * system's mode, and draws the input line. onevent handles clicks on the labels and the mode keys
 * itself; in the Chinese modes characters go to composechar, which keeps the letters in core and
 * has lookup fill the two selectors. offer lets the selectors see an event first, and pass sends
 * on what they leave, widened where needed. The selectors share candidatesshown by pointer, and
 * offer takes a false there as a phrase pick or the end of the composition.
 */
#include "ime/pyinput.h"

#include <cstring>
#include <string>

#include "font/font.h"
#include "font/gbk.h"
#include "font/glyphless.h"
#include "font/screen.h"
#include "views/host.h"
#include "views/keys.h"

namespace {

// GBK texts of the line.
const char* const modelabels[4] = {"\xd3\xa2\xce\xc4",   // 英文
                                   "\xc6\xb4\xd2\xf4",   // 拼音
                                   "\xce\xe5\xb1\xca",   // 五笔
                                   "\xcf\xb5\xcd\xb3"};  // 系统
const char* const fullwidthlabel = "\xc8\xab\xbd\xc7";   // 全角
const char* const halfwidthlabel = "\xb0\xeb\xbd\xc7";   // 半角
// After the width label when the punctuation does not follow the width:
// Chinese punctuation with half width, or none with full width.
const char* const chinesepunctuationlabel = "\xa1\xa3";  // 。
const char* const plainpunctuationlabel = "\xa3\xae";    // ．
// The composition's letters are drawn no smaller than this.
constexpr int32_t smallestcompositionsize = 12;

// Full-width form of a printable ASCII byte c (0x20 .. 0x7E): lead byte 0xA3
// and c + 0x80, except for these. The quotation marks give their opening
// forms here; pass turns every second one into the closing form.
struct fullwidthexception {
    char ascii;
    unsigned char lead, trail;
};
constexpr fullwidthexception fullwidthexceptions[] = {
    {'"', 0xA1, 0xB0}, {'\'', 0xA1, 0xAE}, {'.', 0xA1, 0xA3},  {'<', 0xA1, 0xB6},
    {'>', 0xA1, 0xB7}, {'[', 0xA1, 0xBE},  {'\\', 0xA1, 0xA2}, {']', 0xA1, 0xBF},
};
constexpr unsigned char doublequoteclose = 0xB1;  // ” = A1 B1
constexpr unsigned char singlequoteclose = 0xAF;  // ’ = A1 AF

bool ispunctuation(int32_t a) {
    return a > 0x20 && a <= 0x7E && !(a >= '0' && a <= '9') && !(a >= 'a' && a <= 'z') &&
           !(a >= 'A' && a <= 'Z');
}

// The window is sent the bytes of a GBK character as signed values: 0xA3 goes as -93.
int32_t widened(unsigned char byte) {
    return int32_t(int8_t(byte));
}

}  // namespace

pyinput::pyinput(program* w, const viewport& line, phraselearning* learnt)
    : learning(learnt),
      model(new pinyinmodel(pinyinmodel::defaultmodule(), sentencedictfile)),
      core([this]() -> phraselearning& { return *learning; }, model.get(),
           [w](uint16_t code) {
               // Without a window every character counts as drawable. An exception counts as a
               // missing glyph, so the candidate is left out.
               try {
                   return !w || hasglyph(w->drawing.drawfont(), code);
               } catch (const std::exception&) {
                   return false;
               }
           }) {
    window = w;
    selector1.window = selector2.window = w;
    selector1.candidatesshown = selector2.candidatesshown = &candidatesshown;
    port = line;
    layoutselectors();
    selector1.cellwidth = selectorcellwidth;
    selector2.cellwidth = selectorcellwidth;
    selector1.reset();
    selector2.reset();
}

void pyinput::layoutselectors() {
    int32_t w = port.right;
    // The left fifth is for the labels and the composition, and the selectors halve the rest. With
    // a right edge of 1000, selector1 spans 200 to 599 and selector2 600 to 1000.
    int32_t m = w / 5 + (w - w / 5) / 2;
    selector1.port = viewport(port.on, w / 5, port.top, m - 1, port.bottom);
    selector2.port = viewport(port.on, m, port.top, w, port.bottom);
}

void pyinput::inputlayout(int32_t top, int32_t bottom) {
    port.top = top;
    port.bottom = bottom;
    // Clicks are measured with this value until draw works unit out again from selector1's left
    // edge.
    unit = inputunit;
    layoutselectors();
    selector1.cellwidth = selectorcellwidth;
    selector2.cellwidth = selectorcellwidth;
}

int32_t pyinput::compositionlength() const {
    return core.length();
}

// Choosing Pinyin here starts the model's load at once; after startmode alone it waits for the
// first letter.
void pyinput::setmode(int32_t m) {
    startmode(m);
    if (mode == modepinyin) preparepinyin();
}

void pyinput::startmode(int32_t m) {
    // The letters go out before the mode changes, or they would be read by the rules of another
    // mode.
    if (compositionlength() > 0) commitletters();
    // The system's mode only while the desktop offers it.
    if (m == modesystem && !systemoffered) m = lastchinese;
    mode = m >= 0 && m <= modesystem ? m : modeenglish;
    if (mode == modepinyin || mode == modewubi) lastchinese = mode;
    draw();
}

// Leaves candidatesshown to the callers; those that need it false set it themselves.
void pyinput::clearcomposition() {
    core.clear();
    tempenglish = false;
    selector1.reset();
    selector2.reset();
    draw();
}

bool pyinput::offer(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    // Cleared first, so that a digit left from an earlier event is not taken for a pick of this
    // one.
    selector1.picked = selector2.picked = -1;
    bool claimed = selector1.onevent(type, a, b, c, d, 0) || selector2.onevent(type, a, b, c, d, 0);
    // In a phrase composition a picked digit goes to phrasepicked, which may keep the remaining
    // letters and show new candidates for them. In every other case the composition is over.
    if (!candidatesshown) {
        int32_t digit = selector1.picked >= 0 ? selector1.picked : selector2.picked;
        if (!(phraseshown && digit >= 0 && phrasepicked(digit))) clearcomposition();
    }
    if (claimed) return true;
    return pass(type, a, b, c, d, e);
}

bool pyinput::pass(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    program* w = window;
    bool chinese = type == evchar && ispunctuation(a) && chinesepunctuation &&
                   (mode != modeenglish || fullwidth);
    // The system's input method types its characters as they come.
    if ((fullwidth || chinese) && mode != modesystem && type == evchar && a >= 0x20 && a <= 0x7E) {
        // Adding 0x80 gives the trail byte: ! is 0x21 and goes out as A3 A1. The exceptions hold
        // for Chinese punctuation only, so a full stop is A1 A3 with it and A3 AE without.
        unsigned char lead = 0xA3, trail = (unsigned char)(a + 0x80);
        for (const fullwidthexception& x : fullwidthexceptions)
            if (x.ascii == a && chinese) {
                lead = x.lead;
                trail = x.trail;
            }
        if (a == '"' && chinese) {
            // The flag tells whether the next mark opens. While it is set the mark goes out as A1
            // B0, and the one after it as A1 B1. Single quotes keep a flag of their own, so one
            // kind inside the other does not upset the order.
            if (!doublequoteopens) trail = doublequoteclose;
            doublequoteopens = !doublequoteopens;
        } else if (a == '\'' && chinese) {
            if (!singlequoteopens) trail = singlequoteclose;
            singlequoteopens = !singlequoteopens;
        }
        if (!w) return false;
        // The character goes as two events, lead byte first, and the answer to the second one is
        // returned.
        w->onevent(evchar, widened(lead), 0, 0, 0, 0);
        return w->onevent(evchar, widened(trail), 0, 0, 0, 0);
    }
    return w && w->onevent(type, a, b, c, d, e);
}

int32_t pyinput::firstcandidate() const {
    if (!candidatesshown) return -1;
    if (phraseshown) {
        for (int32_t d = 0; d < phrasepageslots; d++)
            if (phraseslots[d] >= 0) return d;
        return -1;
    }
    // Pinyin words follow the characters of the page; Wubi's longer codes
    // stand alone when no code is exactly the one typed.
    int32_t last = mode == modewubi ? selector2.last : selector1.last;
    // In Pinyin mode the search ends with selector1; in Wubi mode it runs on into selector2. An
    // item counts when its first byte is 0x80 or more, so one that starts with a plain letter is
    // never picked.
    for (int32_t d = selector1.first; d <= last; d++) {
        const digiselview& s = d <= selector1.last ? selector1 : selector2;
        if (s.itemlengths[d] > 0 && (unsigned char)s.item(d)[0] >= 0x80) return d;
    }
    return -1;
}

void pyinput::commitletters() {
    // Copied before clearcomposition empties the source. The letters then go to the window
    // directly and not through pass, so they stay plain ASCII at full width too.
    std::string letters(composition, size_t(compositionlength()));
    clearcomposition();
    candidatesshown = false;
    if (window)
        for (char ch : letters) window->onevent(evchar, ch, 0, 0, 0, 0);
}

void pyinput::commitfirst() {
    // Each pick takes one letter at least; one that took none would leave
    // the letters to go as typed.
    for (int32_t n = compositionlength(); n > 0;) {
        int32_t d = firstcandidate();
        // The digit is offered as if typed, so this pick takes the same path as one by hand. When
        // it covers 3 of 5 letters, the next round picks for the 2 that are left.
        if (d >= 0) offer(evchar, '0' + d, 0, 0, 0, 0);
        int32_t left = compositionlength();
        if (d < 0 || left >= n) {
            if (left > 0) commitletters();
            return;
        }
        n = left;
    }
}

bool pyinput::lookup(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    (void)a;
    // A unique full Wubi code goes at once, as if "0" had been typed.
    bool unique = core.lookup(mode == modewubi);
    if (phraseshown) shownotices();
    showcandidates();
    // The 0 is offered after showcandidates, because the selector needs its item in place to pick
    // it.
    if (unique) return offer(evchar, '0', b, c, d, e);
    candidatesshown = true;
    draw();
    return true;
}

bool pyinput::composeenglish(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    int32_t n = compositionlength();
    if (a > 0x20 && a <= 0x7E) {
        // One byte is kept for the final zero. When the letters fill the rest they are committed,
        // and the new one starts an empty composition.
        if (n >= compositionbytes - 1) commitletters();
        n = compositionlength();
        composition[n] = char(a);
        composition[n + 1] = 0;
        // Set again for each character, since commitletters above clears it by way of
        // clearcomposition.
        tempenglish = true;
        draw();
        return true;
    }
    switch (a) {
        case ' ':
            commitletters();
            return true;
        case 8:
            // At n = 0 this writes to index 0 and not before the array. n is still the length
            // before the cut, so n <= 1 below means that no letter is left.
            composition[n > 0 ? n - 1 : 0] = 0;
            if (n <= 1) {
                clearcomposition();  // draws
                return true;
            }
            draw();
            return true;
        case 27:
            clearcomposition();  // draws
            return true;
        default:
            commitletters();
            return pass(evchar, a, b, c, d, e);
    }
}

bool pyinput::composechar(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    // From the first capital on, each character belongs to the English word until clearcomposition
    // ends it.
    if (tempenglish) return composeenglish(a, b, c, d, e);
    if (a >= 'A' && a <= 'Z') {
        // A capital starts temporary English after what is composing.
        if (compositionlength() > 0) commitfirst();
        // commitfirst may not have run, so the state is emptied here in any case; the capital must
        // land at the start of the composition.
        core.clear();
        selector1.reset();
        selector2.reset();
        candidatesshown = false;
        return composeenglish(a, b, c, d, e);
    }
    int32_t n = compositionlength();
    // In Pinyin mode an apostrophe after letters splits syllables.
    bool split = a == '\'' && mode == modepinyin && n > 0;
    if ((a >= 'a' && a <= 'z') || split) {
        // preload ignores repeated calls, so asking at every letter costs little. It also covers a
        // Pinyin mode that was entered through startmode.
        if (mode == modepinyin) preparepinyin();
        if (core.full(mode == modewubi)) {
            // A full composition goes first; the letter starts the next
            // one, and an apostrophe is punctuation.
            commitfirst();
            if (split) return pass(evchar, a, b, c, d, e);
            n = 0;
        } else if (split && composition[n - 1] == '\'') {
            // A second apostrophe in a row adds nothing.
            draw();
            return true;
        }
        core.append(char(a));
        selector1.reset();
        selector2.reset();
        return lookup(a, b, c, d, e);
    }
    switch (a) {
        case ' ':
            if (candidatesshown) return offer(evchar, '0', b, c, d, e);
            return offer(evchar, a, b, c, d, e);
        case '.':
            // The full stop and the comma turn pages only while candidates are shown; otherwise
            // they are punctuation and go through pass.
            if (!candidatesshown) return pass(evchar, a, b, c, d, e);
            core.nextpage();
            showcandidates();
            draw();
            return true;
        case ',':
            if (!candidatesshown) return pass(evchar, a, b, c, d, e);
            core.previouspage();
            showcandidates();
            draw();
            return true;
        case 8:
            // n is the length before the erasure, so the lookup may run with no letters left. With
            // nothing composing, the backspace goes on to the window.
            if (n > 0) {
                core.erase();
                selector1.reset();
                selector2.reset();
                return lookup(a, b, c, d, e);
            }
            clearcomposition();  // draws
            candidatesshown = false;
            return pass(evchar, a, b, c, d, e);
        case 27:
            clearcomposition();  // draws
            candidatesshown = false;
            return true;
        default:
            // Digits pick; any other character but a control byte comes
            // after the composition, which goes first.
            if (n > 0 && !iscontrolbyte(uint8_t(a)) && !(a >= '0' && a <= '9')) {
                commitfirst();
                return pass(evchar, a, b, c, d, e);
            }
            // Digits arrive here: they pick while candidates are shown and are typed as they are
            // otherwise.
            if (candidatesshown) return offer(evchar, a, b, c, d, e);
            return pass(evchar, a, b, c, d, e);
    }
}

bool pyinput::onevent(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    // Widened before the subtraction, which could overflow in 32 bits for extreme coordinates.
    int64_t x = int64_t(a) - port.left, y = int64_t(b) - port.top;
    int64_t u = unit;
    switch (type) {
        case evclick:
            // The label areas are measured in 24ths of unit. With a unit of 24, x from 2 to 47 is
            // the mode label, 51 to 97 the width label and 98 to 121 the punctuation label.
            if (u * 50 / 24 < x && x < u * 98 / 24 && 3 <= y && y <= 51) {
                fullwidth = !fullwidth;
                draw();
                return true;
            }
            if (u * 98 / 24 <= x && x < u * 122 / 24 && 3 <= y && y <= 51) {
                chinesepunctuation = !chinesepunctuation;
                draw();
                return true;
            }
            if (u / 24 < x && x < 2 * u && 3 <= y && y <= 51) {
                setmode(nextmode());
                return true;
            }
            return offer(type, a, b, c, d, e);
        case evkey:
            if (a == vkshift && b == scanrightshift) {
                // Ctrl cycles every mode; alone it goes between English
                // and the last Chinese mode.
                if (d < 0)
                    setmode(nextmode());
                else
                    setmode(mode == modeenglish ? lastchinese : modeenglish);
                return true;
            }
            if (a == vkenter) {
                // The letters as typed, and no line break.
                if (mode == modeenglish || mode == modesystem || compositionlength() == 0)
                    return pass(type, a, b, c, d, e);
                commitletters();
                return true;
            }
            return offer(type, a, b, c, d, e);
        case evchar: {
            uint8_t byte = uint8_t(a);
            // charstep follows characters of several bytes. A four-byte GB18030 character such as
            // 81 30 81 30 takes it through 1, 2, 3 and back to 0; a two-byte one is over after its
            // trail byte.
            int32_t step = charstep;
            charstep = step == 0   ? (byte >= 0x80 ? 1 : 0)
                       : step == 1 ? (byte >= '0' && byte <= '9' ? 2 : 0)
                       : step == 2 ? (byte >= 0x81 && byte <= 0xFE ? 3 : 0)
                                   : 0;
            // Bytes after the lead go straight to the window, because they can look like ASCII
            // letters or digits and would compose or pick. The lead byte takes the usual way, so a
            // composition in progress is committed before the character.
            if (step == 1 || step == 3 || charstep == 3)
                return window && window->onevent(type, a, b, c, d, e);
            if (mode == modeenglish || mode == modesystem) return pass(type, a, b, c, d, e);
            return composechar(a, b, c, d, e);
        }
        default:
            return offer(type, a, b, c, d, e);
    }
}

const char* pyinput::modelabel() const {
    return modelabels[mode >= 0 && mode <= modesystem ? mode : 0];
}

void pyinput::draw() {
    port.clear();
    selector1.widefirst = widesentence && phraseshown;
    selector1.draw();
    selector2.draw();
    // selector1 starts ten units from the left: about five for the labels, the rest for the
    // composition. With its left edge at 240 the unit is 24.
    unit = selector1.port.left / 10;
    int32_t u = unit;
    port.portstring(1, 1, modelabel(), u, inputtextheight);
    if (mybitmap* c = port.canvas()) c->pencolour = colourblack;
    if (u >= mincell && u <= maxcell) {
        const char* label = fullwidth ? fullwidthlabel : halfwidthlabel;
        // The same offset that onevent tests for clicks, so the two must change together. After
        // the two characters x has moved on by 2 * u, to the place of the punctuation label.
        int32_t x = u * 50 / 24;
        for (int32_t i = 0; label[i]; i += 2, x += u)
            port.portchar(x, 1, label + i, u, inputtextheight);
        // Punctuation is expected to follow the width, so a label appears only when the two
        // differ.
        if (chinesepunctuation != fullwidth)
            port.portchar(x, 1,
                          chinesepunctuation ? chinesepunctuationlabel : plainpunctuationlabel, u,
                          inputtextheight);
    }
    drawcomposition(u);
}

void pyinput::drawcomposition(int32_t u) {
    // In modesystem, what the desktop's input method is composing.
    if (mode == modesystem) {
        port.portstring(5 * u, 1, preedit.c_str(), u, inputtextheight);
        return;
    }
    // The room between the labels and selector1; letters advance by half
    // their size.
    int32_t n = compositionlength();
    // With selector1 at 240, the port at 0 and u = 24, the room is 240 - 120 = 120. Letters 12
    // wide fit up to ten of them.
    int64_t room = int64_t(selector1.port.left) - port.left - 5 * int64_t(u);
    if (n == 0 || u < mincell) return;
    if (int64_t(n) * (u / 2) <= room) {
        port.portstring(5 * u, 1, composition, u, inputtextheight);
        return;
    }
    // Smaller letters, centred on the line, as long as they stay readable.
    int64_t size = 2 * room / n;
    // With that room, 15 letters get the size 2 * 120 / 15 = 16, and 20 letters get 12, the
    // smallest allowed. At 21 it would be 11, so the tail is drawn below.
    if (size >= smallestcompositionsize) {
        int32_t h = int32_t(size * inputtextheight / u);
        port.portstring(5 * u, 1 + (inputtextheight - h) / 2, composition, int32_t(size), h);
        return;
    }
    // Else the end, where typing goes on, with "<" before it.
    int32_t small = smallestcompositionsize < u ? smallestcompositionsize : u;
    // fit counts the < as well: a room of 120 at size 12 holds 20 cells, the < and the last 19
    // letters. Below 2 there would be no letter beside it.
    int64_t fit = room / (small / 2);
    if (fit < 2) return;
    // Capped at n, so that the copy starts inside the composition and tail has room for its final
    // zero.
    if (fit > n) fit = n;
    char tail[compositionbytes];
    tail[0] = '<';
    memcpy(tail + 1, composition + n - (fit - 1), size_t(fit - 1));
    tail[fit] = 0;
    int32_t h = small * inputtextheight / u;
    port.portstring(5 * u, 1 + (inputtextheight - h) / 2, tail, small, h);
}

int32_t pyinput::nextmode() const {
    // Relies on modesystem being the highest mode: the smaller modulus leaves it out of the cycle
    // while the desktop does not offer it.
    return (mode + 1) % (systemoffered ? modesystem + 1 : modesystem);
}

bool pyinput::phrasecomposition() const {
    return mode == modepinyin && core.phrasecomposition();
}

void pyinput::preparepinyin() {
    // Without a window there is no host to run the thread; the model is then loaded by the first
    // composition that asks for it.
    if (!window) return;
    host& desk = window->desk;
    model->preload(
        [&desk](std::function<void()> body) {
            // The thread holds desk by reference, so the host must outlive it. By the time
            // sentencemodelloaded is called there, body has marked the load as done.
            desk.startthread(
                [&desk, body = std::move(body)] {
                    body();
                    desk.sentencemodelloaded();
                },
                threadkind::program);
        },
        desk.waitsforloads());
}

void pyinput::shownotices() {
    std::string said = core.takelearningnotice();
    // The notice is UTF-8 and is turned into GBK for the status line; characters that do not
    // convert are dropped.
    if (!said.empty() && window) window->status.showstatus(utf8togbk(said, badbytes::drop));
    std::string message = core.takemodelnotice();
    if (window && !message.empty()) window->status.showstatus("|" + message);
}

void pyinput::showcandidates() {
    selector1.reset();
    selector2.reset();
    if (!phraseshown) {
        for (int32_t d = 0; d < candidateslots; d++) {
            // Outside a phrase composition the digits stand for core's slots directly, and an
            // empty slot leaves its digit without an item.
            const std::string& t = core.slots[d];
            digiselview& s = d <= selector1.last ? selector1 : selector2;
            if (!t.empty()) s.setitem('0' + d, t.data(), int32_t(t.size()));
        }
        return;
    }
    // A candidate that does not fit into what is left of its selector's
    // line leaves its digit empty.
    for (int32_t d = 0; d < phrasepageslots; d++) {
        phraseslots[d] = -1;
        // On page 2 the digit 3 stands for candidate 2 * 10 + 3 = 23.
        int32_t i = engine->page() * phrasepageslots + d;
        if (i >= int32_t(engine->candidates().size())) continue;
        digiselview& s = d <= selector1.last ? selector1 : selector2;
        const std::string& t = engine->candidates()[size_t(i)].text;
        if (s.textlength() + int32_t(t.size()) >= selectortextbytes) continue;
        s.setitem('0' + d, t.data(), int32_t(t.size()));
        // The digit is bound only when the selector kept the whole text, so a candidate that was
        // cut short cannot be picked.
        if (s.itemlengths[d] == int32_t(t.size())) phraseslots[d] = i;
    }
    // Set even when no candidate was placed, because offer would take a false for the end of the
    // composition and clear the letters.
    candidatesshown = true;
}

bool pyinput::phrasepicked(int32_t d) {
    // A digit with no candidate behind it returns false, and offer then clears the composition.
    if (d < 0 || d >= phrasepageslots || phraseslots[d] < 0) return false;
    // The slot is read before showcandidates below binds the digits anew.
    if (!core.pickphrase(phraseslots[d])) return false;
    selector1.reset();
    selector2.reset();
    if (phraseshown) shownotices();
    showcandidates();
    // offer calls this with candidatesshown false, and showcandidates sets it only for phrases, so
    // it is set here for the other case.
    candidatesshown = true;
    draw();
    return true;
}
