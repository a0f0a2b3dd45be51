#include "font/glyphless.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "canvas/mybitmap.h"
#include "editortesting.h"
#include "exporttesting.h"
#include "fly/layout.h"
#include "font/extrafont.h"
#include "font/font.h"
#include "font/fontdata.h"
#include "font/fontdataext.h"
#include "font/settings.h"
#include "font/viewport.h"
#include "testfiles.h"
#include "testprogram.h"

namespace {

// GBK bytes of the characters the tests use.
const std::string yi = "\xD2\xBB";                 // 一, GB2312
const std::string ge = "\x82\x80";                 // 個, a further hanzi
const std::string rare = "\x81\x42";               // 丅, a GBK hanzi neither font has
const std::string copyright = "\x81\x30\x84\x38";  // ©, four bytes
const std::string ideographicspace = "\xA1\xA1";

using answer = headlessplatform::answer;

// The editor's band of the canvas, row by row.
std::vector<uint32_t> editorband(editorprogram& t) {
    const mybitmap& c = t.p.canvas();
    std::vector<uint32_t> out;
    for (int32_t y = t.e.port.top; y < c.height; y++)
        out.insert(out.end(), c.rows[y], c.rows[y] + c.width);
    return out;
}

}  // namespace

TEST(glyphless, charactersWithoutAGlyphAreKnownByTheirFirstTwoBytes) {
    const struct {
        std::string text;
        bool glyphless;
    } cases[] = {
        {yi, false},
        {ge, false},  // from the further hanzi's font
        {rare, true},
        {"\xA6\xE0", true},         // a GBK symbol (a vertical form) the font lacks
        {copyright, true},          // no font has a four-byte character
        {"\x94\x39", true},         // known by a lead byte and a digit alone
        {ideographicspace, false},  // blank by design
        {"\xA3\xA0", false},        // the full-width space: an empty glyph
        {"\xA1\xF5", false},        // □
        {"A", false},
        {" ", false},
        {"\t", false},
        {"\x81", false},      // a lone lead byte before the end
        {"\x81\x20", false},  // a lead byte and a byte that cannot follow it
        {"\x81\x7F", false},
        {"\x80\x40", false},  // no GBK lead byte
        {"\xFF\x40", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(glyphless(builtinfont(), c.text.c_str()), c.glyphless) << c.text;
    EXPECT_FALSE(glyphless(builtinfont(), nullptr));
    // A font that is no font has no glyph and throws nothing.
    currentfont none;
    EXPECT_FALSE(hasglyph(none, 0xBBD2));
    EXPECT_TRUE(glyphless(none, yi.c_str()));
}

TEST(glyphless, everyCodeOfEitherFontHasItsGlyph) {
    for (int32_t i = 0; i < int32_t(storedglyphcount); i++) {
        uint16_t c = glyphcodes[i];
        ASSERT_TRUE(hasglyph(builtinfont(), c)) << std::hex << c;
        char s[3] = {char(c & 0xFF), char(c >> 8), 0};
        ASSERT_FALSE(glyphless(builtinfont(), s)) << std::hex << c;
    }
    for (int32_t i = 0; i < int32_t(extglyphcount); i++) {
        uint16_t c = extglyphcodes[i];
        char s[3] = {char(c & 0xFF), char(c >> 8), 0};
        ASSERT_FALSE(glyphless(builtinfont(), s)) << std::hex << c;
    }
}

TEST(glyphless, countsTheCharactersAsTheEditorPairsTheBytes) {
    const struct {
        std::string text;
        size_t n;  // bytes looked at; npos: all
        int32_t count;
    } cases[] = {
        {"", std::string::npos, 0},
        {yi + ge + "abc", std::string::npos, 0},
        {rare + yi + rare, std::string::npos, 2},
        {"a" + copyright + rare + "\r\n" + ideographicspace, std::string::npos, 2},
        // A four-byte character counts once; its second pair is no
        // character of its own.
        {copyright + copyright, std::string::npos, 2},
        {rare + "\x81", std::string::npos, 1},  // the lone lead byte at the end is none
        {rare + rare, 3, 1},                    // only the bytes given
        {rare, 1, 0},
        // Bytes after a zero are characters too.
        {std::string("\0", 1) + rare, std::string::npos, 1},
    };
    for (const auto& c : cases) {
        size_t n = c.n == std::string::npos ? c.text.size() : c.n;
        EXPECT_EQ(glyphlesscount(builtinfont(), c.text.data(), n), c.count) << c.text;
    }
    EXPECT_EQ(glyphlesscount(builtinfont(), nullptr, 5), 0);
}

// Handed over in pieces, cut anywhere (inside a four-byte character too),
// the text counts as it does whole.
TEST(glyphless, aTextInPiecesCountsAsItDoesWhole) {
    const std::string texts[] = {
        rare + copyright + yi + "\x81\x35" + "A" + rare + "\x81\x35\x81" + "B" + ge + "\x81",
        copyright + copyright + rare,
        "a" + rare + "\x81\x30",  // a four-byte character's start at the end
    };
    for (const std::string& t : texts) {
        int32_t whole = glyphlesscount(builtinfont(), t.data(), t.size());
        EXPECT_GT(whole, 1) << t;
        for (size_t a = 0; a <= t.size(); a++)
            for (size_t b = a; b <= t.size(); b++) {
                glyphlesstally tally(builtinfont());
                tally.add(t.data(), a);
                tally.add(t.data() + a, b - a);
                tally.add(t.data() + b, t.size() - b);
                ASSERT_EQ(tally.count(), whole) << t << " cut at " << a << ", " << b;
            }
        // Byte by byte.
        glyphlesstally bytes(builtinfont());
        for (char c : t) bytes.add(&c, 1);
        EXPECT_EQ(bytes.count(), whole) << t;
    }
}

// In the editor a glyphless character shows the box a four-byte character
// shows; with the boxes off (the start value) it stays as blank as the
// ideographic space; characters with a glyph draw the same either way.
TEST(glyphless, theEditorDrawsABoxForAGlyphlessCharacterInEveryStyle) {
    editorprogram t(400, 383, 50);
    settings& set = t.p.window().set;
    EXPECT_FALSE(set.glyphlessboxes.load());
    for (int32_t style : {0, 1, 3, brushstyle}) {
        SCOPED_TRACE("style " + std::to_string(style));
        set.fontnumber = style;
        auto draw = [&](const std::string& text, bool boxes) {
            set.glyphlessboxes = boxes;
            t.put(text);
            t.e.relayout();
            t.e.draw();
            return editorband(t);
        };
        const std::string glyphs = yi + ge + "Ab";
        std::vector<uint32_t> plain = draw(glyphs, false);
        ASSERT_NE(plain, draw("", false));
        EXPECT_EQ(draw(glyphs, true), plain);
        EXPECT_EQ(draw(rare + yi + ge, true), draw(copyright + yi + ge, true));
        EXPECT_NE(draw(rare + yi + ge, true), draw(ideographicspace + yi + ge, true));
        EXPECT_EQ(draw(rare + yi + ge, false), draw(ideographicspace + yi + ge, false));
    }
}

// The flight's text phase shows the box as well (in the brush style too),
// and the flight flies nothing for it.
TEST(glyphless, theFlightShowsTheBoxAndFliesNothingForIt) {
    settings set;
    set.flightcharwidth = 16;
    set.flightcharheight = 16;
    mybitmap canvas(32, 16);
    auto text = [&](const std::string& t, bool boxes) {
        set.glyphlessboxes = boxes;
        canvas.clearwhite();
        drawflighttext(builtinfont(), canvas, set, t.c_str());
        return std::vector<uint32_t>(canvas.pixels.get(), canvas.pixels.get() + 32 * 16);
    };
    for (int32_t style : {1, brushstyle}) {
        set.fontnumber = style;
        SCOPED_TRACE("style " + std::to_string(style));
        std::vector<uint32_t> blank = text(ideographicspace + yi, true);
        EXPECT_EQ(text(rare + yi, false), blank);
        EXPECT_EQ(text(copyright + yi, false), blank);
        std::vector<uint32_t> boxed = text(rare + yi, true);
        EXPECT_NE(boxed, blank);
        EXPECT_EQ(text(copyright + yi, true), boxed);
        // The box's top edge, inset by an eighth of the cell.
        for (int32_t x = 0; x < 16; x++)
            EXPECT_EQ(canvas.rows[2][x] != colourwhite, x >= 2 && x <= 13) << x;
    }
    flightstores st;
    ASSERT_TRUE(st.reserve());
    set.fontnumber = 1;
    set.glyphlessboxes = true;
    ASSERT_TRUE(layoutflightstrokes(builtinfont(), st, set, (rare + yi).c_str()));
    ASSERT_EQ(st.flightcount, 1);
    EXPECT_EQ(st.flightstrokes[0].originx, 16);
}

// Opening and pasting say how many characters have no glyph after what
// they say anyway; with the boxes off nothing more is said.
TEST(glyphless, openAndPasteSayHowManyCharactersHaveNoGlyph) {
    tempdir dir;
    writebytes(dir / "rare.txt", rare + yi + copyright + "\r\n" + rare);
    const std::string note = "，有3个字符没有字形，显示为□";
    std::string said[2];
    for (bool boxes : {false, true}) {
        editorprogram t;
        t.p.window().set.glyphlessboxes = boxes;
        t.p.plat.answers.push_back({answer::path, dir / "rare.txt"});
        t.button(0);
        said[boxes] = t.status();
    }
    EXPECT_EQ(said[1], said[0] + note);
    EXPECT_EQ(said[0].find("字形"), std::string::npos);

    const struct {
        std::string clipboard;
        const char* note;
    } pastes[] = {
        {"丅a一", "，有1个字符没有字形，显示为□"},
        {"丅" + std::string(1, '\0') + "©",
         "，有2个字符没有字形，显示为□"},  // after the NUL's note
        {"一個", ""},
    };
    for (const auto& c : pastes) {
        std::string pasted[2];
        for (bool boxes : {false, true}) {
            editorprogram t;
            t.p.window().set.glyphlessboxes = boxes;
            t.p.plat.clipboard = c.clipboard;
            t.p.plat.cliphastext = true;
            t.button(5);
            pasted[boxes] = t.status();
        }
        EXPECT_EQ(pasted[1], pasted[0] + c.note) << c.clipboard;
    }
}

TEST(glyphless, flyingSaysHowManyCharactersHaveNoGlyph) {
    const struct {
        std::string text;
        bool boxes;
        const char* says;
    } cases[] = {
        {rare + yi + copyright + "\r\n20,100", true, "|飞字的文字中有2个字符没有字形，显示为□"},
        {rare + yi, false, ""},
        {yi + ge, true, ""},
        {"", true, ""},  // the default line
    };
    for (const auto& c : cases) {
        tempdir dir;
        programfiles files;
        files.strokedump = dir / "temp.txt";
        testprogram p(640, 480, files);
        amybitmapwin& w = p.window();
        w.set.glyphlessboxes = c.boxes;
        editview& e = *w.editor;
        ASSERT_TRUE(e.settext(c.text));
        w.status.showstatus("|");
        w.onevent(evfly, 0, 0, 0, 0, 0);
        p.plat.settle();
        EXPECT_EQ(gbktoutf8(w.status.right, badbytes::drop), *c.says ? c.says : "|") << c.text;
    }
}

TEST(glyphless, theExporterSaysHowManyCharactersHaveNoGlyph) {
    const std::vector<std::string> quick = {"--size", "64x32", "-w", "16",     "--fps",
                                            "10",     "--to",  "0",  "--quiet"};
    const struct {
        const char* text;
        bool quiet;
        const char* says;
    } cases[] = {
        {"丅一", false, "quillarc-export: 1 character has no glyph; it shows as a box\n"},
        {"丅丅😀一", false, "quillarc-export: 3 characters have no glyph; they show as boxes\n"},
        {"個", false, ""},  // a further hanzi is drawn
        {"丅一", true, ""},
    };
    for (const auto& c : cases) {
        tempdir dir;
        std::vector<std::string> args(quick.begin(), quick.end() - (c.quiet ? 0 : 1));
        args.push_back(c.text);
        args.push_back("x.png");
        result r = run(dir, "quillarc-export", args);
        EXPECT_EQ(r.status, 0) << c.text << r.err;
        EXPECT_EQ(r.err, c.says) << c.text;
    }
    // The first picture shows the box the four-byte character shows.
    tempdir a("a"), b("b");
    std::vector<std::string> args(quick);
    args.insert(args.end(), {"丅一", "x.png"});
    ASSERT_EQ(run(a, "quillarc-export", args).status, 0);
    args[args.size() - 2] = "😀一";
    ASSERT_EQ(run(b, "quillarc-export", args).status, 0);
    EXPECT_EQ(readall(a / "x-0000.png"), readall(b / "x-0000.png"));
    // A text of glyphless characters alone draws nothing the font draws.
    tempdir c("c");
    args[args.size() - 2] = "丅";
    result r = run(c, "quillarc-export", args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no character the font draws"), std::string::npos) << r.err;
}
