// The editor's text on its own: the buffer's edits and attributes, undo
// and redo replayed through them, and the display lines kept edit by edit.
#include "editor/textbuffer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "editor/displaylines.h"
#include "editor/history.h"
#include "font/gbk.h"

namespace {

std::string g(const char* utf8) {
    return utf8togbk(utf8, badbytes::drop);
}

// The attributes of t[0, n] character by character (the one at n: a lone
// lead byte's second).
std::vector<uint8_t> attrsof(const std::string& t) {
    std::vector<uint8_t> a(t.size() + 1, 0);
    for (size_t j = 0; j < t.size();) {
        uint8_t b = uint8_t(t[j]);
        if (b < 0x80) {
            a[j] = b == '\n' ? attrlf : b == '\t' ? attrtab : 0;
            j++;
            continue;
        }
        size_t k = gbkfourbytes(t.data() + j, t.size() - j) ? 4 : 2;
        a[j] = attrlead;
        for (size_t q = 1; q < k; q++) a[j + q] = attrtrail;
        j += k;
    }
    return a;
}

void expectsame(const textbuffer& b, const std::string& t, const std::string& where) {
    ASSERT_EQ(b.size(), int32_t(t.size())) << where;
    ASSERT_EQ(b.str(), t) << where;
    std::vector<uint8_t> want = attrsof(t);
    for (int32_t p = 0; p <= b.size(); p++)
        ASSERT_EQ(b.attr(p), want[size_t(p)]) << where << " @" << p;
}

// A buffer with undo: each edit one step, replayed through the buffer.
struct undoable : textedits {
    textbuffer text;
    history undo;
    void put(int32_t at, const std::string& bytes, const std::vector<linebreakstyle>&) override {
        text.insert(at, bytes.data(), int32_t(bytes.size()));
    }
    void take(int32_t start, int32_t end) override { text.remove(start, end); }
    void edit(int32_t at, int32_t removed, const std::string& inserted) {
        undo.begin(stepkind::other, 0, 0);
        undo.note(at, text.slice(at, at + removed), inserted);
        take(at, at + removed);
        put(at, inserted, {});
        undo.end(0, 0);
    }
};

TEST(TextBuffer, EditSequences) {
    // Each op: 'i' insert bytes at p, 'r' remove [p, q), 'u' undo, 'd' redo.
    struct op {
        char kind;
        int32_t p = 0, q = 0;
        std::string bytes;
    };
    const std::string zhong = g("中"), wen = g("文"), four = "\x81\x30\x81\x30";
    const struct {
        const char* name;
        std::string start;
        std::vector<op> ops;
        std::string result;
        int32_t breaks;  // line feeds in the result
    } cases[] = {
        {"insert into empty", "", {{'i', 0, 0, "ab\r\ncd"}}, "ab\r\ncd", 1},
        {"insert at both ends", "mid", {{'i', 0, 0, "<"}, {'i', 4, 0, ">"}}, "<mid>", 0},
        {"remove across a break", "ab\r\ncd", {{'r', 1, 5, ""}}, "ad", 0},
        {"a lead byte pairs with what follows it",
         "a" + zhong,
         {{'i', 1, 0, "\xB0"}},
         "a\xB0" + zhong,
         0},
        {"a removed trail pairs the lead anew",
         zhong + "x",
         {{'r', 1, 2, ""}},
         zhong.substr(0, 1) + "x",
         0},
        {"four bytes made by an insertion", "\x81\x30\x81", {{'i', 3, 0, "0"}}, four, 0},
        {"four bytes split by an insertion", four, {{'i', 2, 0, "z"}}, "\x81\x30z\x81\x30", 0},
        {"undo gives back the text",
         "abc",
         {{'i', 1, 0, wen}, {'r', 0, 1, ""}, {'u', 0, 0, ""}, {'u', 0, 0, ""}},
         "abc",
         0},
        {"redo after undo",
         "abc",
         {{'i', 3, 0, "\r\nd"}, {'u', 0, 0, ""}, {'d', 0, 0, ""}},
         "abc\r\nd",
         1},
        {"a new edit drops the redo",
         "abc",
         {{'r', 0, 1, ""}, {'u', 0, 0, ""}, {'i', 0, 0, "x"}, {'d', 0, 0, ""}},
         "xabc",
         0},
        {"undo with nothing to undo", "abc", {{'u', 0, 0, ""}, {'d', 0, 0, ""}}, "abc", 0},
        {"remove all, then undo",
         zhong + "\r\n" + wen,
         {{'r', 0, 6, ""}, {'u', 0, 0, ""}},
         zhong + "\r\n" + wen,
         1},
    };
    for (const auto& c : cases) {
        undoable u;
        ASSERT_TRUE(u.text.settext(c.start));
        for (const op& o : c.ops) {
            if (o.kind == 'i') u.edit(o.p, 0, o.bytes);
            if (o.kind == 'r') u.edit(o.p, o.q - o.p, "");
            if (o.kind == 'u') u.undo.undo(u);
            if (o.kind == 'd') u.undo.redo(u);
        }
        expectsame(u.text, c.result, c.name);
        EXPECT_EQ(u.text.linebreaksbefore(u.text.size()), c.breaks) << c.name;
    }
}

TEST(TextBuffer, SetTextCopiesAndSpansCoverTheText) {
    std::string t;
    for (int i = 0; t.size() < size_t(3 * textblockbytes + 100); i++)
        t += (i % 7 == 0 ? "\r\n" : i % 3 ? g("汉字") : "ab\t");
    textbuffer b;
    ASSERT_TRUE(b.settext(t));
    expectsame(b, t, "set");
    // Forwards and backwards, the spans of any range are the range.
    for (auto [lo, hi] : {std::pair{0, int32_t(t.size())},
                          {textblockbytes - 3, 2 * textblockbytes + 5},
                          {10, 11},
                          {5, 5}}) {
        std::string fwd, back;
        b.forspans(lo, hi, [&](const textbuffer::span& s) {
            fwd.append(s.bytes, size_t(s.n));
            return true;
        });
        b.forspansback(lo, hi, [&](const textbuffer::span& s) {
            back.insert(0, s.bytes, size_t(s.n));
            return true;
        });
        EXPECT_EQ(fwd, t.substr(size_t(lo), size_t(hi - lo)));
        EXPECT_EQ(back, fwd);
        std::string out(size_t(hi - lo), '\0');
        b.copyout(lo, hi - lo, out.data());
        EXPECT_EQ(out, fwd);
    }
    EXPECT_TRUE(b.equals(t.data(), t.size()));
    EXPECT_FALSE(b.settext(nullptr, size_t(maxtext) + 1));
    EXPECT_EQ(b.str(), t);  // a refused text leaves the old one
    EXPECT_FALSE(b.insert(0, "x", maxtext));
    EXPECT_EQ(b.size(), int32_t(t.size()));
}

// Random edits of a text of several blocks, against a plain string: the
// bytes, the attributes, the line feeds before a position, the change the
// buffer reports and its fingerprint.
TEST(TextBuffer, RandomEditsMatchAPlainString) {
    std::mt19937 rng(20240611);
    const std::vector<std::string> pieces = {"a",        "Zq",    "\r\n",    "\n",
                                             "\t",       g("中"), g("文字"), "\x81\x30\x81\x30",
                                             "\x81\x30", "\xB0",  "0",       " "};
    auto randomtext = [&](size_t n) {
        std::string s;
        while (s.size() < n) s += pieces[rng() % pieces.size()];
        return s;
    };
    undoable u;
    std::string ref = randomtext(size_t(2 * textblockbytes + 777));
    ASSERT_TRUE(u.text.settext(ref));
    u.text.takechange();
    // The texts of the last steps, which undo gives back one by one.
    std::vector<std::pair<std::string, textfingerprint>> recent;
    const int count = 3000;
    for (int i = 0; i < count; i++) {
        int32_t n = int32_t(ref.size());
        int32_t p = int32_t(rng() % uint32_t(n + 1));
        // Now and then near a block's edge, or a long piece.
        if (i % 5 == 0)
            p = std::min(n, int32_t(rng() % 3 + 1) * textblockbytes - 2 + int32_t(rng() % 5));
        std::string before = ref;
        // (Fingerprints only for the steps undo reaches.)
        textfingerprint was =
            count - i <= 2 * int(maxundosteps) ? u.text.fingerprint() : textfingerprint{};
        if (rng() % 2) {
            std::string s = randomtext(i % 97 == 0 ? size_t(textblockbytes + 1234) : rng() % 6 + 1);
            u.edit(p, 0, s);
            ref.insert(size_t(p), s);
        } else {
            int32_t len = std::min(n - p, int32_t(i % 89 == 0 ? textblockbytes * 2 : rng() % 9));
            u.edit(p, len, "");
            ref.erase(size_t(p), size_t(len));
        }
        ASSERT_EQ(u.text.size(), int32_t(ref.size()));
        // What the change leaves out is as it was, attributes included (a
        // window at each of its edges looked at).
        bufferchange c = u.text.takechange();
        ASSERT_EQ(c.any, ref != before);
        if (!c.any) continue;
        if (count - i <= 2 * int(maxundosteps)) recent.push_back({before, was});
        ASSERT_EQ(c.oldsize, int32_t(before.size()));
        ASSERT_LE(c.from, p);
        ASSERT_EQ(ref.compare(0, size_t(c.from), before, 0, size_t(c.from)), 0) << i;
        ASSERT_EQ(ref.compare(ref.size() - size_t(c.tail), size_t(c.tail), before,
                              before.size() - size_t(c.tail), size_t(c.tail)),
                  0)
            << i;
        if (i % 8) continue;
        std::vector<uint8_t> old = attrsof(before), now = attrsof(ref);
        for (int32_t q = std::max(c.from - 16, 0); q < c.from; q++)
            ASSERT_EQ(old[size_t(q)], now[size_t(q)]) << i;
        for (int32_t q = 1; q <= std::min(c.tail, 16); q++)
            ASSERT_EQ(u.text.attr(int32_t(ref.size()) - q), old[before.size() - size_t(q)]) << i;
        if (i % 100 == 0) {
            expectsame(u.text, ref, "step " + std::to_string(i));
            int32_t q = int32_t(rng() % uint32_t(ref.size() + 1));
            EXPECT_EQ(u.text.linebreaksbefore(q),
                      int32_t(std::count(ref.begin(), ref.begin() + q, '\n')));
        }
    }
    expectsame(u.text, ref, "end");
    // Undo gives back each of the last texts with its fingerprint, redo
    // the last again.
    recent.erase(recent.begin(), recent.end() - std::ptrdiff_t(maxundosteps));
    for (auto r = recent.rbegin(); r != recent.rend(); ++r) {
        ASSERT_TRUE(u.undo.undo(u));
        ASSERT_EQ(u.text.fingerprint(), r->second);
        ASSERT_EQ(u.text.str(), r->first);
    }
    EXPECT_FALSE(u.undo.undo(u));
    while (u.undo.redo(u)) {
    }
    expectsame(u.text, ref, "redone");
}

TEST(TextBuffer, FingerprintIsTheBytes) {
    // Equal texts made by different edits in different blocks agree; one
    // byte's difference does not.
    std::string t(size_t(3 * textblockbytes), 'a');
    textbuffer x, y;
    ASSERT_TRUE(x.settext(t));
    ASSERT_TRUE(y.settext("b" + t));
    y.remove(0, 1);
    y.insert(textblockbytes + 5, "q", 1);
    y.remove(textblockbytes + 5, textblockbytes + 6);
    EXPECT_EQ(x.fingerprint(), y.fingerprint());
    y.remove(0, 1);
    y.insert(int32_t(t.size()) - 1, "b", 1);
    EXPECT_NE(x.fingerprint(), y.fingerprint());
    textbuffer empty;
    EXPECT_EQ(empty.fingerprint(), textfingerprint{});
}

// The display lines kept edit by edit are those of laying the text out
// anew, at widths down to one column.
TEST(DisplayLines, UpdatesMatchAFreshLayout) {
    std::mt19937 rng(7);
    const std::vector<std::string> pieces = {"a",    "abcdefgh", "\r\n",    "\n",
                                             "\t",   g("中"),    g("文字"), "\x81\x30\x81\x30",
                                             "\xB0", "1",        " ",       "\r"};
    auto randomtext = [&](size_t n) {
        std::string s;
        while (s.size() < n) s += pieces[rng() % pieces.size()];
        return s;
    };
    for (int32_t columns : {-1, 1, 2, 3, 7, 40}) {
        textbuffer t;
        ASSERT_TRUE(t.settext(randomtext(size_t(textblockbytes / 8))));
        displaylines lines;
        lines.layout(t, columns);
        t.takechange();
        for (int i = 0; i < 400; i++) {
            int32_t n = t.size();
            int32_t p = int32_t(rng() % uint32_t(n + 1));
            if (rng() % 2) {
                std::string s = randomtext(rng() % (i % 50 == 0 ? 500 : 5) + 1);
                t.insert(p, s.data(), int32_t(s.size()));
            } else {
                t.remove(p, p + int32_t(rng() % 7));
            }
            if (i % 3 == 0) continue;  // two edits between updates now and then
            lines.update(t, t.takechange());
            displaylines fresh;
            fresh.layout(t, columns);
            ASSERT_EQ(lines.count(), fresh.count()) << columns << " " << i;
            for (int32_t k = 0; k <= fresh.count(); k++)
                ASSERT_EQ(lines.start(k), fresh.start(k)) << columns << " " << i << " line " << k;
        }
        // Every position lies in the line lineof names.
        for (int32_t p = 0; p <= t.size(); p += 7) {
            int32_t k = lines.lineof(p);
            EXPECT_LE(lines.start(k), p);
            EXPECT_TRUE(k == lines.count() - 1 || lines.start(k + 1) > p);
        }
    }
}

}  // namespace
