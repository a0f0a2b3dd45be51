#include "ime/pyinput.h"

#include <cstring>
#include <string>

#include "font/font.h"
#include "font/gbk.h"
#include "font/screen.h"
#include "ime/dictdata.h"
#include "views/host.h"
#include "views/keys.h"

namespace {

// masks[n] keeps the first n letters of a code cell.
constexpr uint64_t masks[8] = {0,          0xFF,         0xFFFF,         0xFFFFFF,
                               0xFFFFFFFF, 0xFFFFFFFFFF, 0xFFFFFFFFFFFF, 0xFFFFFFFFFFFFFF};
constexpr int32_t maxcodeletters = 7;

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

int32_t widened(unsigned char byte) {
    return int32_t(int8_t(byte));
}

// The letters of a code cell, at most 7.
int32_t codeletters(uint64_t code, char* out) {
    int32_t n = 0;
    while (n < maxcodeletters && ((code >> (8 * n)) & 0xFF) != 0) {
        out[n] = char((code >> (8 * n)) & 0xFF);
        n++;
    }
    return n;
}

}  // namespace

pyinput::pyinput(program* w, const viewport& line, phraselearning* learnt)
    : charlist(::charlist),
      charcount(dictcharcount),
      pinyincodes(::pinyincodes),
      wubicodes(::wubicodes),
      pinyinchar(::pinyinchar),
      wubichar(::wubichar),
      wordtext(::wordtext),
      wordcount(dictwordcount),
      wordstarts(::wordstarts),
      wordcodes(::wordcodes),
      pagestarts(new int32_t[size_t(dictcharcount) + 1]),
      learning(learnt),
      model(new pinyinmodel(pinyinmodel::defaultmodule(), sentencedictfile)) {
    window = w;
    engine = std::make_unique<pinyinengine>(
        [this]() -> phraselearning& { return *learning; }, model.get(),
        [w](uint16_t code) {
            try {
                return !w || w->drawing.drawfont().findglyph(code) != noglyph;
            } catch (const std::exception&) {
                return false;
            }
        });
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
    int32_t m = w / 5 + (w - w / 5) / 2;
    selector1.port = viewport(port.on, w / 5, port.top, m - 1, port.bottom);
    selector2.port = viewport(port.on, m, port.top, w, port.bottom);
}

void pyinput::inputlayout(int32_t top, int32_t bottom) {
    port.top = top;
    port.bottom = bottom;
    unit = inputunit;
    layoutselectors();
    selector1.cellwidth = selectorcellwidth;
    selector2.cellwidth = selectorcellwidth;
}

int32_t pyinput::compositionlength() const {
    return int32_t(strnlen(composition, compositionbytes));
}

uint64_t pyinput::compositioncode() const {
    uint64_t k = 0;
    int32_t n = compositionlength();
    if (n > maxcodeletters) n = maxcodeletters;
    for (int32_t i = 0; i < n; i++) k |= uint64_t((unsigned char)composition[i]) << (8 * i);
    return k;
}

uint64_t pyinput::wubicodeof(int32_t ci) const {
    for (int32_t i = 0; i < charcount; i++)
        if (wubichar[i] == ci) return wubicodes[i];
    return 0;
}

void pyinput::restartpages() {
    pageposition = 0;
    pagecount = 0;
}

void pyinput::setmode(int32_t m) {
    if (compositionlength() > 0) commitletters();
    // The system's mode only while the desktop offers it.
    if (m == modesystem && !systemoffered) m = lastchinese;
    mode = m >= 0 && m <= modesystem ? m : modeenglish;
    if (mode == modepinyin || mode == modewubi) lastchinese = mode;
    if (mode == modepinyin) preparepinyin();
    draw();
}

void pyinput::clearcomposition() {
    memset(composition, 0, sizeof composition);
    tempenglish = false;
    phraseshown = false;
    selector1.reset();
    selector2.reset();
    restartpages();
    draw();
}

bool pyinput::offer(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    selector1.picked = selector2.picked = -1;
    bool claimed = selector1.onevent(type, a, b, c, d, 0) || selector2.onevent(type, a, b, c, d, 0);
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
        unsigned char lead = 0xA3, trail = (unsigned char)(a + 0x80);
        for (const fullwidthexception& x : fullwidthexceptions)
            if (x.ascii == a && chinese) {
                lead = x.lead;
                trail = x.trail;
            }
        if (a == '"' && chinese) {
            if (!doublequoteopens) trail = doublequoteclose;
            doublequoteopens = !doublequoteopens;
        } else if (a == '\'' && chinese) {
            if (!singlequoteopens) trail = singlequoteclose;
            singlequoteopens = !singlequoteopens;
        }
        if (!w) return false;
        w->onevent(evchar, widened(lead), 0, 0, 0, 0);
        return w->onevent(evchar, widened(trail), 0, 0, 0, 0);
    }
    return w && w->onevent(type, a, b, c, d, e);
}

void pyinput::pinyinpage() {
    if (compositionlength() == 0) return;
    // Remember where this page starts, once for the pages past the end.
    if (pagecount == 0 || pagestarts[pagecount - 1] != pageposition) {
        if (pagecount <= charcount) pagestarts[pagecount++] = pageposition;
    }
    scanpage();
}

void pyinput::scanpage() {
    int32_t n = compositionlength();
    if (n == 0) return;
    if (n > maxcodeletters) n = maxcodeletters;
    uint64_t k = compositioncode();
    uint64_t mask = masks[n];
    int32_t s = selector1.first;
    int32_t j = pageposition < 0 ? 0 : pageposition;
    for (; j < charcount; j++) {
        if ((pinyincodes[j] & mask) != k) continue;
        int32_t ci = pinyinchar[j];
        char item[2 + pinyinhintbytes];
        item[0] = char(charlist[ci][0]);
        item[1] = char(charlist[ci][1]);
        char letters[maxcodeletters];
        int32_t m = codeletters(wubicodeof(ci), letters);
        if (m > pinyinhintbytes) m = pinyinhintbytes;
        for (int32_t i = 0; i < pinyinhintbytes; i++) item[2 + i] = i < m ? letters[i] : ' ';
        selector1.setitem('0' + s, item, int32_t(sizeof item));
        candidatechars[s] = uint16_t(charlist[ci][0] | (charlist[ci][1] << 8));
        s++;
        if (s > selector1.last) break;
    }
    pageposition = j + 1 < charcount ? j + 1 : charcount;
    wordposition = 0;
    ringindex = 0;
    candidatesshown = true;
}

void pyinput::previouspage() {
    if (compositionlength() == 0) return;
    if (pagecount >= 2) {
        pagecount--;
        pageposition = pagestarts[pagecount - 1];
        scanpage();
        return;
    }
    restartpages();
    pinyinpage();
}

const wordindex& pyinput::wordsbyfirst() {
    if (!words) words = &builtinwordindex();
    return *words;
}

void pyinput::wordpage() {
    if (compositionlength() == 0) return;
    // Merge the rising entry lists of the slots' characters.
    const int32_t* next[pagecandidates];
    const int32_t* end[pagecandidates];
    int32_t from = wordposition < 0 ? 0 : wordposition;
    for (int32_t s = 0; s < pagecandidates; s++)
        wordsbyfirst().after(candidatechars[s], from, &next[s], &end[s]);
    int32_t i = 0;
    while (i < wordsuggestions) {
        int32_t w = wordcount;
        for (int32_t s = 0; s < pagecandidates; s++)
            if (next[s] != end[s] && *next[s] < w) w = *next[s];
        if (w >= wordcount) {
            if (from < wordcount) wordposition = wordcount;
            break;
        }
        for (int32_t s = 0; s < pagecandidates; s++)
            if (next[s] != end[s] && *next[s] == w) next[s]++;
        // The slot the ring would stop on.
        const uint8_t* word = wordtext + wordstarts[w];
        uint16_t head = uint16_t(word[0] | (word[1] << 8));
        for (int32_t tries = 0; tries < pagecandidates && candidatechars[ringindex] != head;
             tries++)
            ringindex = (ringindex + 1) % pagecandidates;
        selector2.setitem('0' + selector2.first + i, (const char*)word,
                          wordstarts[w + 1] - wordstarts[w]);
        i++;
        wordposition = w + 1;
    }
    candidatesshown = true;
}

void pyinput::wordpagescan() {
    if (compositionlength() == 0) return;
    int32_t i = 0;
    for (int32_t w = wordposition < 0 ? 0 : wordposition; w < wordcount && i < wordsuggestions;
         w++) {
        const uint8_t* word = wordtext + wordstarts[w];
        uint16_t head = uint16_t(word[0] | (word[1] << 8));
        bool match = false;
        for (int32_t tries = 0; tries < pagecandidates; tries++) {
            if (candidatechars[ringindex] == head) {
                match = true;
                break;
            }
            ringindex = (ringindex + 1) % pagecandidates;
        }
        if (match) {
            selector2.setitem('0' + selector2.first + i, (const char*)word,
                              wordstarts[w + 1] - wordstarts[w]);
            i++;
        }
        wordposition = w + 1;
    }
    candidatesshown = true;
}

namespace {

// Candidate text of a Wubi entry: its bytes, its code's letters, one space.
int32_t wubiitem(const pyinput& p, int32_t w, char* out) {
    int32_t m = p.wordstarts[w + 1] - p.wordstarts[w];
    memcpy(out, p.wordtext + p.wordstarts[w], size_t(m));
    m += codeletters(p.wordcodes[w], out + m);
    out[m++] = ' ';
    return m;
}

}  // namespace

bool pyinput::wubilookup() {
    int32_t n = compositionlength();
    if (n == 0) return false;
    int32_t lo, hi;
    wordsbyfirst().coderange(compositioncode(), n < maxcodeletters ? n : maxcodeletters, &lo, &hi);
    return wubilookupover(lo, hi);
}

bool pyinput::wubilookupscan() {
    return wubilookupover(0, wordcount);
}

bool pyinput::wubilookupover(int32_t lo, int32_t hi) {
    int32_t n = compositionlength();
    if (n == 0) return false;
    if (n > maxcodeletters) n = maxcodeletters;
    uint64_t k = compositioncode();
    uint64_t mask = masks[n];
    char item[selectortextbytes];
    // Entries of exactly this code.
    int32_t s = selector1.first, found = 0;
    for (int32_t w = lo; w < hi && s <= selector1.last; w++) {
        if (wordcodes[w] != k) continue;
        selector1.setitem('0' + s, item, wubiitem(*this, w, item));
        s++;
        found++;
    }
    if (found == 1 && n == wubifullcode) return true;
    // Entries whose code only begins with it.
    s = selector2.first;
    for (int32_t w = lo; w < hi && s <= selector2.last; w++) {
        if (wordcodes[w] == k || (wordcodes[w] & mask) != k) continue;
        selector2.setitem('0' + s, item, wubiitem(*this, w, item));
        s++;
    }
    candidatesshown = true;
    return false;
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
    for (int32_t d = selector1.first; d <= last; d++) {
        const digiselview& s = d <= selector1.last ? selector1 : selector2;
        if (s.itemlengths[d] > 0 && (unsigned char)s.item(d)[0] >= 0x80) return d;
    }
    return -1;
}

void pyinput::commitletters() {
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
    phraseshown = false;
    if (mode == modewubi) {
        // A unique full code: pick it at once, as if "0" had been typed.
        if (wubilookup()) return offer(evchar, '0', b, c, d, e);
    } else if (phrasecomposition()) {
        phraselookup();
    } else {
        pinyinpage();
        wordpage();
    }
    candidatesshown = true;
    draw();
    return true;
}

bool pyinput::composeenglish(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    int32_t n = compositionlength();
    if (a > 0x20 && a <= 0x7E) {
        if (n >= compositionbytes - 1) commitletters();
        n = compositionlength();
        composition[n] = char(a);
        composition[n + 1] = 0;
        tempenglish = true;
        draw();
        return true;
    }
    switch (a) {
        case ' ':
            commitletters();
            return true;
        case 8:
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
    if (tempenglish) return composeenglish(a, b, c, d, e);
    if (a >= 'A' && a <= 'Z') {
        // A capital starts temporary English after what is composing.
        if (compositionlength() > 0) commitfirst();
        memset(composition, 0, sizeof composition);
        selector1.reset();
        selector2.reset();
        restartpages();
        candidatesshown = false;
        return composeenglish(a, b, c, d, e);
    }
    int32_t n = compositionlength();
    // In Pinyin mode an apostrophe after letters splits syllables.
    bool split = a == '\'' && mode == modepinyin && n > 0;
    if ((a >= 'a' && a <= 'z') || split) {
        if (mode == modepinyin) preparepinyin();
        if (n >= (mode == modewubi ? wubifullcode : phraseletters)) {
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
        composition[n] = char(a);
        composition[n + 1] = 0;
        selector1.reset();
        selector2.reset();
        restartpages();
        wordposition = 0;
        return lookup(a, b, c, d, e);
    }
    switch (a) {
        case ' ':
            if (candidatesshown) return offer(evchar, '0', b, c, d, e);
            return offer(evchar, a, b, c, d, e);
        case '.':
            if (!candidatesshown) return pass(evchar, a, b, c, d, e);
            if (phraseshown) {
                engine->nextpage();
                showphrases();
                draw();
                return true;
            }
            pinyinpage();
            wordpage();
            draw();
            return true;
        case ',':
            if (!candidatesshown) return pass(evchar, a, b, c, d, e);
            if (phraseshown) {
                engine->previouspage();
                showphrases();
                draw();
                return true;
            }
            previouspage();
            wordpage();
            draw();
            return true;
        case 8:
            if (n > 0) {
                composition[n - 1] = 0;
                selector1.reset();
                selector2.reset();
                restartpages();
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
            if (candidatesshown) return offer(evchar, a, b, c, d, e);
            return pass(evchar, a, b, c, d, e);
    }
}

bool pyinput::onevent(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) {
    int64_t x = int64_t(a) - port.left, y = int64_t(b) - port.top;
    int64_t u = unit;
    switch (type) {
        case evclick:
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
            int32_t step = charstep;
            charstep = step == 0   ? (byte >= 0x80 ? 1 : 0)
                       : step == 1 ? (byte >= '0' && byte <= '9' ? 2 : 0)
                       : step == 2 ? (byte >= 0x81 && byte <= 0xFE ? 3 : 0)
                                   : 0;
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
    unit = selector1.port.left / 10;
    int32_t u = unit;
    port.portstring(1, 1, modelabel(), u, inputtextheight);
    if (mybitmap* c = port.canvas()) c->pencolour = colourblack;
    if (u >= mincell && u <= maxcell) {
        const char* label = fullwidth ? fullwidthlabel : halfwidthlabel;
        int32_t x = u * 50 / 24;
        for (int32_t i = 0; label[i]; i += 2, x += u)
            port.portchar(x, 1, label + i, u, inputtextheight);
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
    int64_t room = int64_t(selector1.port.left) - port.left - 5 * int64_t(u);
    if (n == 0 || u < mincell) return;
    if (int64_t(n) * (u / 2) <= room) {
        port.portstring(5 * u, 1, composition, u, inputtextheight);
        return;
    }
    // Smaller letters, centred on the line, as long as they stay readable.
    int64_t size = 2 * room / n;
    if (size >= smallestcompositionsize) {
        int32_t h = int32_t(size * inputtextheight / u);
        port.portstring(5 * u, 1 + (inputtextheight - h) / 2, composition, int32_t(size), h);
        return;
    }
    // Else the end, where typing goes on, with "<" before it.
    int32_t small = smallestcompositionsize < u ? smallestcompositionsize : u;
    int64_t fit = room / (small / 2);
    if (fit < 2) return;
    if (fit > n) fit = n;
    char tail[compositionbytes];
    tail[0] = '<';
    memcpy(tail + 1, composition + n - (fit - 1), size_t(fit - 1));
    tail[fit] = 0;
    int32_t h = small * inputtextheight / u;
    port.portstring(5 * u, 1 + (inputtextheight - h) / 2, tail, small, h);
}

int32_t pyinput::nextmode() const {
    return (mode + 1) % (systemoffered ? modesystem + 1 : modesystem);
}

bool pyinput::phrasecomposition() const {
    if (mode != modepinyin) return false;
    int32_t n = compositionlength();
    if (memchr(composition, '\'', size_t(n))) return true;
    if (n < 2) return false;
    if (n > maxcodeletters) return true;
    uint64_t k = compositioncode();
    for (int32_t j = 0; j < charcount; j++)
        if ((pinyincodes[j] & masks[n]) == k) return false;
    return true;
}

void pyinput::preparepinyin() {
    if (!window) return;
    host& desk = window->desk;
    model->preload(
        [&desk](std::function<void()> body) {
            desk.startthread(
                [&desk, body = std::move(body)] {
                    body();
                    desk.sentencemodelloaded();
                },
                threadkind::program);
        },
        desk.waitsforloads());
}

void pyinput::phraselookup() {
    std::string said = learning->load();
    if (!said.empty() && window) window->status.showstatus(utf8togbk(said, badbytes::drop));
    engine->compose(composition, compositionlength());
    std::string message = engine->takemessage();
    if (window && !message.empty()) window->status.showstatus("|" + message);
    phraseshown = true;
    showphrases();
}

void pyinput::showphrases() {
    selector1.reset();
    selector2.reset();
    // A candidate that does not fit into what is left of its selector's
    // line leaves its digit empty.
    for (int32_t d = 0; d < phrasepageslots; d++) {
        phraseslots[d] = -1;
        int32_t i = engine->page() * phrasepageslots + d;
        if (i >= int32_t(engine->candidates().size())) continue;
        digiselview& s = d <= selector1.last ? selector1 : selector2;
        const std::string& t = engine->candidates()[size_t(i)].text;
        if (s.textlength() + int32_t(t.size()) >= selectortextbytes) continue;
        s.setitem('0' + d, t.data(), int32_t(t.size()));
        if (s.itemlengths[d] == int32_t(t.size())) phraseslots[d] = i;
    }
    candidatesshown = true;
}

bool pyinput::phrasepicked(int32_t d) {
    if (d < 0 || d >= phrasepageslots || phraseslots[d] < 0) return false;
    int32_t n = compositionlength();
    int32_t used = engine->pick(phraseslots[d]);
    if (used <= 0 || used >= n) return false;
    memmove(composition, composition + used, size_t(n - used));
    memset(composition + (n - used), 0, size_t(compositionbytes - (n - used)));
    selector1.reset();
    selector2.reset();
    restartpages();
    wordposition = 0;
    phraseshown = false;
    if (phrasecomposition()) {
        phraselookup();
    } else {
        pinyinpage();
        wordpage();
    }
    candidatesshown = true;
    draw();
    return true;
}
