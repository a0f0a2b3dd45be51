// The editor's redraw that leaves unchanged strips of its band alone gives
// the picture of the straightforward redraw (clear the band, draw every row
// and the scroll thumb), after edits, cursor moves, selections, scrolling,
// size, style and width changes, resizes and other drawings over the band.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "canvas/mybitmap.h"
#include "editor/editview.h"
#include "font/settings.h"
#include "testprogram.h"

namespace {

// Mixed text over many lines: hanzi, Latin words, tabs, spaces, line breaks.
std::string pagetext() {
    std::string t;
    for (int i = 0; i < 30; i++) {
        t += "\xd6\xd0\xce\xc4 Quill arc\t";
        // Zero to six more hanzi, by i % 7, so neighbouring lines differ in length and wrap at
        // different places.
        for (int k = 0; k < i % 7; k++) t += "\xd7\xd6";
        t += i % 3 ? "x\r\n" : "\r\n";
    }
    return t;
}

using action = std::function<void(testprogram&)>;

editview& editor(testprogram& p) {
    return *p.window().editor;
}
// The GBK character goes in as two events, one per byte, sign-widened by the int8_t cast. The
// editor holds the lead byte until the second one completes the character, so both calls are
// needed.
void typehanzi(testprogram& p, const char* gbk) {
    editor(p).onevent(evchar, int8_t(gbk[0]), 0, 0, 0, 0);
    editor(p).onevent(evchar, int8_t(gbk[1]), 0, 0, 0, 0);
}
void typebyte(testprogram& p, char b) {
    editor(p).onevent(evchar, b, 0, 0, 0, 0);
}
void key(testprogram& p, int32_t vk) {
    editor(p).onevent(evkey, vk, 0, 1, 0, 0);
}
// A setting as the buttons change it: the editor laid out and drawn again.
void setsize(testprogram& p, int32_t size, double width) {
    p.window().set.charsize = size;
    p.window().set.strokewidth = width;
    editor(p).relayout();
    editor(p).draw();
}

// One change to a program. It runs once on each of the two programs, so it must work on its
// argument alone and keep no state of its own between calls.
struct step {
    const char* name;
    action run;
};

// Steps run in order on the same pair of programs, so each starts from the text, cursor and
// settings the ones before it left.
struct sequence {
    const char* name;
    int32_t size;
    double width;
    int32_t style;
    std::vector<step> steps;
};

// Two programs, one drawing only what changed and one drawing everything,
// given the same steps; after every step the canvases must be the same.
void runsequence(const sequence& s) {
    testprogram fast(900, 640), full(900, 640);
    for (testprogram* p : {&fast, &full}) {
        editview& e = editor(*p);
        std::string t = pagetext();
        e.settext(t);
        p->window().set.fontnumber = s.style;
        setsize(*p, s.size, s.width);
        // locate places the cursor but the first visible line is a separate field, so both are set
        // to bring the two programs to the same view.
        e.locate(0);
        e.firstline = 0;
        e.draw();
    }
    // Switched off after the first drawing, so up to here both programs took the same path. The
    // check below shows that they start equal; the steps then compare the two ways of drawing. The
    // fast program keeps the editor's default.
    editor(full).drawonlychanges = false;
    ASSERT_EQ(firstdifference(fast.canvas(), full.canvas()), "") << s.name << ", at the start";
    for (const step& st : s.steps) {
        st.run(fast);
        st.run(full);
        // An ASSERT leaves this function at the first difference, as later steps would build on
        // canvases that already differ. The caller's loop still goes on to the next sequence.
        ASSERT_EQ(firstdifference(fast.canvas(), full.canvas()), "")
            << s.name << ", after " << st.name;
    }
}

const char* const hanzi[] = {"\xce\xd2", "\xc3\xc7", "\xd7\xd6", "\xcc\xec"};

// Edits and moves through the editor itself, starting with the cursor at the text's start. The
// order matters: End, for example, puts the cursor where the next hanzi is typed.
std::vector<step> typing() {
    std::vector<step> v;
    for (const char* h : hanzi)
        v.push_back({"a hanzi typed", [h](testprogram& p) { typehanzi(p, h); }});
    v.push_back({"a letter", [](testprogram& p) { typebyte(p, 'q'); }});
    v.push_back({"a space", [](testprogram& p) { typebyte(p, ' '); }});
    v.push_back({"a tab", [](testprogram& p) { typebyte(p, '\t'); }});
    v.push_back({"Enter", [](testprogram& p) { key(p, vkenter); }});
    // Right after Enter the cursor is at a line's start, so the first Backspace takes the whole CR
    // LF and joins the lines again; the second takes the tab typed before it.
    v.push_back({"Backspace", [](testprogram& p) { typebyte(p, bytebackspace); }});
    v.push_back({"Backspace", [](testprogram& p) { typebyte(p, bytebackspace); }});
    v.push_back({"Delete", [](testprogram& p) { key(p, vkdelete); }});
    v.push_back({"Right", [](testprogram& p) { key(p, vkright); }});
    v.push_back({"Down", [](testprogram& p) { key(p, vkdown); }});
    v.push_back({"End", [](testprogram& p) { key(p, vkend); }});
    v.push_back({"a hanzi at the end of a line", [](testprogram& p) { typehanzi(p, hanzi[0]); }});
    v.push_back({"Enter", [](testprogram& p) { key(p, vkenter); }});
    v.push_back({"Page Down", [](testprogram& p) { key(p, vkpagedown); }});
    v.push_back({"a hanzi", [](testprogram& p) { typehanzi(p, hanzi[1]); }});
    v.push_back({"Page Up", [](testprogram& p) { key(p, vkpageup); }});
    v.push_back({"select all", [](testprogram& p) { editor(p).selectall(); }});
    // Typing over the whole selected text leaves a single letter, so nearly every row on screen
    // changes at once; the undo after it is the same jump the other way.
    v.push_back({"a letter over the selection", [](testprogram& p) { typebyte(p, 'z'); }});
    v.push_back({"undo", [](testprogram& p) { editor(p).undoedit(); }});
    v.push_back({"the wheel", [](testprogram& p) { editor(p).stepline(false); }});
    v.push_back({"the end of the text", [](testprogram& p) {
                     editor(p).locate(editor(p).length());
                     editor(p).draw();
                 }});
    v.push_back({"a hanzi at the end", [](testprogram& p) { typehanzi(p, hanzi[2]); }});
    v.push_back({"the start", [](testprogram& p) {
                     editor(p).locate(0);
                     editor(p).firstline = 0;
                     editor(p).draw();
                 }});
    return v;
}

// Changes from outside the editor's own editing: writes to the canvas, pen state, settings and
// window size. After them the editor can't rely on its last drawing still being on the canvas,
// even where the text is the same.
std::vector<step> others() {
    std::vector<step> v;
    v.push_back({"a hanzi", [](testprogram& p) { typehanzi(p, hanzi[0]); }});
    v.push_back({"a line over the band", [](testprogram& p) {
                     p.canvas().pencolour = colourred;
                     p.canvas().drawline(10, 300, 500, 320);
                     // The text is unchanged here, so a redraw that compared text alone would
                     // leave the red line standing.
                     editor(p).draw();
                 }});
    v.push_back({"a span over the band", [](testprogram& p) {
                     // The span is on the canvas's bottom row, far from the character typed near
                     // the top, so its strip has to be redrawn for the outside write and not for
                     // the edit.
                     p.canvas().plotspan(p.canvas().height - 1, 0, 50, colourblue);
                     typehanzi(p, hanzi[1]);
                 }});
    v.push_back({"the input line", [](testprogram& p) {
                     p.window().input->draw();
                     typehanzi(p, hanzi[2]);
                 }});
    v.push_back({"a thick canvas pen", [](testprogram& p) {
                     // The pen width stays set on the canvas for the steps that follow, until
                     // another step changes it.
                     p.canvas().thickness = 5;
                     editor(p).draw();
                 }});
    v.push_back({"a thick canvas pen and a letter", [](testprogram& p) {
                     p.canvas().thickness = 3;
                     typebyte(p, 'k');
                 }});
    v.push_back({"a cleared canvas", [](testprogram& p) {
                     p.canvas().clearwhite();
                     editor(p).draw();
                 }});
    v.push_back({"a restored backup", [](testprogram& p) {
                     p.canvas().savebackup();
                     p.canvas().fill(colourgreen);
                     // The canvas is overwritten and then put back, so the editor's redraw follows
                     // writes that cover all of it.
                     p.canvas().restorebackup();
                     editor(p).draw();
                 }});
    v.push_back({"another style", [](testprogram& p) {
                     // The remainder keeps the number within 0 .. brushstyle: from brushstyle
                     // itself it goes round to 0.
                     p.window().set.fontnumber = (p.window().set.fontnumber + 1) % (brushstyle + 1);
                     // There is no relayout in this step or the next, so draw itself has to notice
                     // that the setting differs from the last drawing.
                     editor(p).draw();
                 }});
    v.push_back({"another stroke width", [](testprogram& p) {
                     p.window().set.strokewidth = p.window().set.strokewidth + 2;
                     editor(p).draw();
                 }});
    v.push_back({"another size", [](testprogram& p) { setsize(p, 60, 4); }});
    v.push_back({"a hanzi", [](testprogram& p) { typehanzi(p, hanzi[3]); }});
    v.push_back({"a resize", [](testprogram& p) {
                     // From 900 x 640 to narrower and taller: the width for wrapping and the
                     // height of the band both change.
                     p.dialog.onsize(800, 700);
                     p.plat.settle();
                     editor(p).draw();
                 }});
    v.push_back({"a hanzi", [](testprogram& p) { typehanzi(p, hanzi[0]); }});
    v.push_back({"a text colour", [](testprogram& p) {
                     editor(p).textcolour = colourblue;
                     editor(p).draw();
                 }});
    v.push_back({"a scroll click", [](testprogram& p) {
                     editview& e = editor(p);
                     // Half the editor's height is the middle of the scroll strip, so the first
                     // visible line jumps about halfway down the text.
                     e.scrollto((e.port.bottom - e.port.top) / 2);
                     e.draw();
                 }});
    // Scrolling leaves the cursor where it was, so this character goes in near the text's start,
    // above the rows the scroll click brought into view.
    v.push_back({"a hanzi", [](testprogram& p) { typehanzi(p, hanzi[1]); }});
    return v;
}

TEST(editorredraw, changedStripsOnlyGiveTheWholeRedrawsPicture) {
    const sequence table[] = {
        {"size 50, style 1", 50, 3, 1, typing()},
        {"size 100, style 0", 100, 6, 0, typing()},
        {"size 100, style 4", 100, 6, 4, typing()},
        {"size 200, style 2", 200, 12, 2, typing()},
        {"size 40, style 3, others", 40, 2.4, 3, others()},
        {"size 100, style 0, others", 100, 6, 0, others()},
        // Pens so wide that rows draw over their neighbours' strips.
        {"size 50, width 40", 50, 40, 1, typing()},
        {"size 30, width 25, others", 30, 25, 4, others()},
        // Antialiased brush characters, whose strips are cleared, not drawn over.
        {"size 50, brush", 50, 3, brushstyle, typing()},
        {"size 120, brush, others", 120, 7, brushstyle, others()},
    };
    // Each sequence builds its own two programs, so nothing carries over from one row of the table
    // to the next.
    for (const sequence& s : table) runsequence(s);
}

// A character typed at the start of a page redraws the first screen row
// only: a pixel put into the second row's strip behind the canvas's back
// (so that nobody noted the write) stays until a whole redraw.
TEST(editorredraw, unchangedStripsAreNotWritten) {
    testprogram p(900, 640);
    editview& e = *p.window().editor;
    // The line break keeps the edit apart from the second row: a third hanzi on the first line
    // still fits the width, so "abc" stays on the same row with the same content.
    std::string t = "\xd6\xd0\xce\xc4\r\nabc";
    e.settext(t);
    setsize(p, 100, 6);
    e.locate(0);
    e.draw();
    mybitmap& c = p.canvas();
    // One and a half line heights down is the middle of the second row: with 62-pixel lines, 93
    // lies within 62 .. 123.
    int32_t second = e.port.top + e.lineheight * 3 / 2;
    // Stored straight into the row, past the canvas's drawing methods. Column 700 is well to the
    // right of "abc", where a whole redraw leaves white.
    c.rows[second][700] = colourred;
    typehanzi(p, hanzi[0]);
    EXPECT_EQ(c.rows[second][700], colourred);
    e.drawonlychanges = false;
    e.draw();
    // Shows that the pixel does lie in the band the editor clears; without this the check above
    // would also pass for a pixel the editor doesn't reach at all.
    EXPECT_EQ(c.rows[second][700], colourwhite);
}

}  // namespace
