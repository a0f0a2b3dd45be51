// The editor: one GBK text in a fixed buffer, laid out into display lines,
// drawn below the input line, with a cursor, a selection, files and the
// clipboard.
//
// Glossary:
//   position      an index into `text`, 0 .. length (length is the end).
//   character     one byte below 0x80, a four-byte GB18030 sequence, or a
//                 lead byte with the high bit set and the byte after it (the
//                 layout pairs them whatever the second byte is); attrs
//                 marks the first byte lead and the others trail.
//   line break    the pair CR LF; the LF ends a display line, the CR takes
//                 a layout column but is never drawn.
//   display line  a stretch of text shown on one screen row: display line
//                 i is text[linestarts[i] .. linestarts[i + 1]).
//   selection     the characters from min(cursor, anchor) through
//                 max(cursor, anchor), both ends included; empty while
//                 anchor == cursor.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/encoding.h"
#include "editor/history.h"
#include "editor/pageredraw.h"
#include "views/myview.h"

struct recoveryrecord;

// The write that saving uses, with the contract of POSIX write(2).
using filewritefn = ssize_t (*)(int fd, const void* data, size_t n);

// Editor capacities.
constexpr int32_t maxtext = 1000000;  // bytes of text
// Entries of linestarts: room for a display line per byte of text and the
// closing entry, so that any text that fits the buffer lays out at every
// size and width (calloc'd, so resident only as far as lines are written).
constexpr int32_t maxlinestarts = maxtext + 3;
constexpr int32_t wheellines = 3;        // display lines a wheel notch scrolls
constexpr int32_t maxfilename = 500;     // bytes of filename, the terminating zero included
constexpr int32_t maxdrawcolumns = 300;  // more display columns than this draw no text

// Attribute bits, one byte per text byte, set by layout.
constexpr uint8_t attrlead = 0x04;   // first byte of a two- or four-byte character
constexpr uint8_t attrtrail = 0x08;  // a later byte of a two- or four-byte character
constexpr uint8_t attrtab = 0x10;
constexpr uint8_t attrlf = 0x20;

// Colours of the editor, 0xAARRGGBB.
constexpr uint32_t editorbackground = 0xFFFFFFFF;
constexpr uint32_t editormarker = 0xFFFF0000;  // line breaks and the end block
constexpr uint32_t editorbar = 0x640000FF;     // cursor and selection bars
constexpr uint32_t editorthumb = 0x6400FF00;   // scroll thumb

// The editor's buffers come from calloc: zero, and resident only where the
// text has been written.
struct freebuffer {
    void operator()(void* p) const { free(p); }
};
template <class T>
using zeroedbuffer = std::unique_ptr<T[], freebuffer>;
template <class T>
zeroedbuffer<T> zeroed(size_t n) {
    return zeroedbuffer<T>(static_cast<T*>(calloc(n, sizeof(T))));
}

struct editview : amyview, private pagepainter {
    // The record. Positions are indices into text.
    bool active = false;
    // Rows at the band's top given to the find line (editor/findbar.h)
    // while it is open.
    int32_t topinset = 0;
    zeroedbuffer<char> filename;  // maxfilename bytes, NUL-terminated, UTF-8 path
    int32_t moveskip = 10;
    int32_t cursor = 0;
    int32_t anchor = 0;
    bool selecting = false;
    // text, savedtext and attrs hold maxtext bytes and two spare ones:
    // text[length] is always zero (the text is also a C string), and a lead
    // byte at the end never pairs with a byte outside the buffer.
    zeroedbuffer<char> text;
    zeroedbuffer<char> savedtext;
    zeroedbuffer<uint8_t> attrs;
    int32_t length = 0;
    int32_t savedlength = 0;
    int32_t linecount = 0;
    zeroedbuffer<int32_t> linestarts;  // maxlinestarts entries
    int32_t columns = 0;
    int32_t visiblelines = 0;
    int32_t firstline = 0;
    int32_t charwidth = 25;
    int32_t charheight = 50;
    int32_t lineheight = 62;
    uint32_t textcolour = 0xFF000000;
    int32_t column = 0;
    int32_t line = 0;
    // Set by layout when the text needs more display lines than linestarts
    // holds: the last display line then holds the rest of the text. The
    // table holds a line per byte, so this never happens to a text that
    // fits the buffer.
    bool linesfull = false;
    // The first bytes of a two- or four-byte character whose last byte has
    // not come yet (pendingbytes of them).
    char pending[4] = {};
    int32_t pendingbytes = 0;
    // The write that saving uses (files.h); tests put in one that fails.
    filewritefn savewrite = ::write;
    // The save journal (files.h): the program's private state folder, given
    // by whoever builds the program; empty: saves in place are refused.
    std::string savejournal;
    // How the current file stored its text (a new text: GBK, CR LF), and
    // whether loading it replaced characters that GBK cannot hold.
    fileform form;
    bool lossy = false;
    // Undo and redo of every change of the text.
    history undo;
    // Counts the changes of the text (the recovery file notices them).
    uint64_t edits = 0;
    // The file on disk as it was when this program last read or wrote it
    // (path as given, device, inode, size, modification time): a save
    // notices when another program changed it meanwhile.
    struct diskstamp {
        std::string path;
        uint64_t dev = 0, ino = 0;
        int64_t size = -1, mtimens = 0;
        bool operator==(const diskstamp&) const = default;
    } ondisk;

    // A new editor (0, 0, 30, 30) of the program w (null: one standing
    // alone, which draws nothing and asks nobody), empty text.
    explicit editview(program* w = nullptr);
    ~editview() = default;
    editview(const editview&) = delete;
    editview& operator=(const editview&) = delete;

    // --- text buffer and cursor -------------------------------------------
    // Recomputes columns and visiblelines from port and the character
    // metrics, then attrs, linestarts and linecount from the text. Returns
    // false (and sets linesfull) when the text needs more display lines
    // than linestarts holds.
    bool layout();
    // Whether a text t[0, n) would fit linestarts at the current columns.
    bool fits(const char* t, int32_t n) const;
    // Cursor at byte offset col of display line ln (ln limited to the
    // lines), never on a second byte or a CR. Leaves anchor and firstline.
    void movecursorto(int32_t col, int32_t ln);
    // Cursor at position p (clamped to 0 .. length); works out line and
    // column; moves firstline only for the end of the text. Sets anchor too
    // unless selecting.
    void locate(int32_t p);
    // Cursor at screen column sc, screen row sr of the view (TAB four
    // columns wide).
    void clickto(int32_t sc, int32_t sr);
    // Where new text goes; repairs the line break at the cursor first (a LF
    // without CR gets one, a run of CRs before a LF shrinks to one). A
    // repair moves cursor and anchor with the bytes they stand on.
    int32_t insertionpoint();
    // Insert one byte, or the bytes of a two- or four-byte character; false when
    // the text would pass maxtext bytes or maxlinestarts display lines (the
    // text is then unchanged but for a line-break repair).
    bool insertbytes(uint8_t b1);
    bool insertbytes(const char* s, int32_t m);
    // Insert CR LF; false as for insertbytes.
    bool insertlinebreak();
    // Delete the character before the cursor, or the selection.
    void backspace();
    // Delete the selection, or the character at the cursor.
    void deleterange();

    // --- view ----------------------------------------------------------------
    // Places the editor at (0, editortop, canvas width, canvas height) for the
    // current charsize; inactive while the canvas is lower than editorminheight.
    void relayout();
    bool onevent(int32_t type, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override;
    // Draws the whole editor and sends the position message. The picture is
    // that of clearing the band and drawing every row and the scroll thumb;
    // strips of the band that would come out the same as the canvas holds
    // are left as they are.
    void draw() override;
    // The switches of the page redraw's fast paths (redrawrequest in
    // editor/pageredraw.h), for tests. Off: every draw clears and draws the
    // whole band.
    bool drawonlychanges = true;
    // Off: characters missing from the cache are recorded one by one as the
    // page is drawn, not all before it on several threads.
    bool recordahead = true;
    // firstline from a y (pixels from the editor's top) in the scroll strip.
    void scrollto(int32_t y);
    // Cursor one display line up or down (the wheel).
    void stepline(bool up);
    // Scrolls the view n display lines down (up for n < 0), no further than
    // the last line at the bottom; the cursor stays where it is.
    void scrolllines(int32_t n);

    // --- files and clipboard (files.cpp) ---------------------------------
    bool changed() const;
    void open();
    // A file dropped on the window: opened as open would, after the same
    // question about a changed text, without the dialog.
    void dropfile(const std::string& path);
    // Each save returns true when the text is on disk (or was unchanged).
    bool save();
    bool saveto(const std::string& path);
    bool saveas();
    bool loadfile(const std::string& path);
    // Opens path, or when no file has that name, an empty text that saves
    // under it.
    bool openorname(const std::string& path);
    void cleartext();
    void copy();
    void cut();
    // Pastes the clipboard's text once the clipboard answers, at the
    // cursor as it is then.
    void paste();
    // A recovered text (editor/recovery.h) in place of the current one, as
    // a change of the file it names (read again as the saved text when it
    // can be), in its form, with its cursor.
    void restore(const recoveryrecord& r);
    // A middle click at (x, y) relative to the view: the PRIMARY selection
    // pasted there.
    void pasteprimary(int32_t x, int32_t y);
    // Offers a selection that changed since the last offer as the PRIMARY
    // selection (every draw does).
    void offerprimary();
    // Asked before the program closes: offers to save a changed text; false
    // keeps the program open (the question was dismissed, or the save was
    // cancelled or failed).
    bool mayclose();

    // Undo and redo one step: the text, cursor and selection as they were;
    // false when there is no step.
    bool undoedit();
    bool redoedit();
    // The whole text selected.
    void selectall();

    // The buttons "保存" and "清空".
    void savebutton();
    void clearbutton();

    // [start, end) of the selected characters for copy, cut and paste.
    void selectedrange(int32_t& start, int32_t& end) const;
    // The position just past the character at r (a CR LF pair counts as
    // one character); length for the end.
    int32_t characterend(int32_t r) const;
    // The first byte of the character that holds position r.
    int32_t characterstart(int32_t r) const;
    // The cursor's column as the status line counts it (bytes, but two for
    // a four-byte character).
    int32_t showncolumn() const;

  private:
    // Gathers the edits made while it lives into one undo step.
    struct step {
        editview& e;
        step(editview& v, stepkind kind) : e(v) { e.undo.begin(kind, e.cursor, e.anchor); }
        ~step() { e.undo.end(e.cursor, e.anchor); }
        step(const step&) = delete;
        step& operator=(const step&) = delete;
    };
    filestate currentfile() const;
    void setfile(const filestate& f);
    // Opens path (after the question about a changed text).
    void openpath(const std::string& path);
    // Applies a step's edits forwards or backwards, without noting them.
    void replay(const undostep& s, bool forwards);
    // attrs beyond this many bytes are zero (layout writes only the text's
    // bytes and the one after it).
    int32_t attrsextent = 0;
    // The selection last offered as PRIMARY, -1 for none.
    int32_t primarystart = -1, primaryend = -1;
    // Why the last insertion was refused: the display lines (true) or the
    // bytes (false) ran out.
    bool refusedforlines = false;
    // The page redraw and its record of the last page.
    pageredraw redraw;

    void setpen(uint32_t colour);
    void setthickness(int32_t t);
    // The page as draw would draw it now (rows left empty).
    drawnpage pagenow() const;
    // The record of screen row r drawn with the canvas thickness t.
    drawnrow rownow(int32_t r, int32_t t) const;
    // The pieces of a page (see pagepainter).
    void rowsnow(drawnpage& page, int32_t t) const override;
    void clearrows(int32_t top, int32_t bottom) override;
    void paintrow(const drawnrow& row, int32_t r, bool erase) override;
    void paintthumb(int32_t top, int32_t bottom, bool erase) override;
    // The message on the left half of the status line.
    void showstatus(const std::string& message);

    // The steps of onevent: the mouse at (x, y) relative to the view, a
    // key, a typed byte, a button command.
    bool mouse(int32_t type, int32_t x, int32_t y, int32_t flags);
    void key(int32_t vk, bool ctrl);
    void button(int32_t type);
    // Cursor moves of the keys; false when the key does nothing.
    void stepright();
    bool stepleft();
    bool page(bool up);
    // firstline moved so that the cursor's line is visible.
    void scrolltocursor();
    void saveasbutton() { saveas(); }
    void character(uint8_t b);
    void scrollbarclick(int32_t y);
    void afterinsertion();
    // The paste once the clipboard answered: its text (UTF-8) when have.
    void pastetext(bool have, const std::string& got);
    // Draws and tells the user why the insertion was refused.
    void refuse();
    bool needsrepair(int32_t p) const;
    // Inserts m bytes at the insertion point (returned in at); false, with
    // the text as it was, when the bytes or the display lines run out.
    bool insertsome(const char* s, int32_t m, int32_t& at);
    // Raw buffer edits: m bytes in at p (false without room), [start, end)
    // out. Every change of the text goes through these two, which note it
    // for undo.
    bool insertat(int32_t p, const char* s, int32_t m);
    void removerange(int32_t start, int32_t end);
};
