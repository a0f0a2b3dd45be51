#include "editor/history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "editortesting.h"

namespace {

using answer = headlessplatform::answer;
using action = std::function<void(editorprogram&)>;

constexpr int32_t ctrlz = 0x1A, ctrly = 0x19, ctrla = 0x01, ctrls = 0x13;
constexpr int32_t backspace = 8;

action typed(const std::string& s) {
    return [s](editorprogram& t) { t.type(s); };
}
action pressed(int32_t vk) {
    return [vk](editorprogram& t) { t.key(vk); };
}
action ch(int32_t b) {
    return [b](editorprogram& t) { t.send(evchar, b); };
}
action button(int32_t i) {
    return [i](editorprogram& t) { t.button(i); };
}
action clip(const std::string& utf8) {
    return [utf8](editorprogram& t) {
        t.p.plat.clipboard = utf8;
        t.p.plat.cliphastext = true;
    };
}
action select(int32_t cursor, int32_t anchor) {
    return [cursor, anchor](editorprogram& t) { t.at(cursor, anchor); };
}

struct state {
    std::string text;
    int32_t cursor, anchor;
};

state now(editorprogram& t) {
    return {t.text(), t.e.cursor, t.e.anchor};
}

}  // namespace

// Each case is a start text and a list of steps (the actions that make one
// undo step). Undo walks back through every state, redo forwards again.
TEST(history, undoAndRedoWalkEveryStep) {
    struct {
        const char* name;
        std::string start;
        std::vector<std::vector<action>> steps;
    } cases[] = {
        {"typing groups, Enter does not", "", {{typed("abc")}, {pressed(vkenter)}, {typed("de")}}},
        {"a move ends the group",
         "xy",
         {{select(2, 2), typed("ab")}, {pressed(vkleft), typed("c")}}},
        {"input-method commits type", "", {{ch(0xD6), ch(0xD0), ch(0xCE), ch(0xC4)}}},
        {"backspace and delete",
         "abc\r\ndef",
         {{select(3, 3), ch(backspace)}, {pressed(vkdelete)}, {select(1, 0), pressed(vkdelete)}}},
        {"a line-break repair goes with its typing",
         "ab\ncd\r\r\r\nef",
         {{select(2, 2), typed("x")}, {select(9, 9), typed("y")}}},
        {"cut and paste",
         "one two",
         {{select(2, 0), button(6)},
          {select(4, 4), button(5)},
          {clip("中\nz"), select(2, 1), ch(22)}}},
        {"select all, then delete",
         "ab\r\n" + g("中"),
         {{ch(ctrla), pressed(vkdelete)}, {typed("q")}}},
        {"clear", "text", {{[](editorprogram& t) {
             t.p.plat.answers.push_back({answer::yes, ""});
             t.button(3);
         }}}},
    };
    for (const auto& c : cases) {
        editorprogram t;
        t.put(c.start);
        std::vector<state> states{now(t)};
        for (const auto& step : c.steps) {
            for (const action& a : step) a(t);
            states.push_back(now(t));
        }
        for (size_t i = states.size() - 1; i > 0; i--) {
            t.send(evchar, ctrlz);
            state s = now(t);
            // (The cursor goes back to where the step's edit began, which
            // a test's move before it may have changed.)
            EXPECT_EQ(s.text, states[i - 1].text) << c.name << " undo to " << i - 1;
        }
        t.send(evchar, ctrlz);
        EXPECT_EQ(t.status(), "没有可撤销的操作") << c.name;
        EXPECT_EQ(t.text(), c.start) << c.name;
        for (size_t i = 1; i < states.size(); i++) {
            t.send(evchar, ctrly);
            state s = now(t);
            EXPECT_EQ(s.text, states[i].text) << c.name << " redo to " << i;
            EXPECT_EQ(s.cursor, states[i].cursor) << c.name << " redo to " << i;
            EXPECT_EQ(s.anchor, states[i].anchor) << c.name << " redo to " << i;
        }
        t.send(evchar, ctrly);
        EXPECT_EQ(t.status(), "没有可重做的操作") << c.name;
    }
}

TEST(history, undoRestoresTheSelection) {
    editorprogram t;
    t.put("abcdef");
    t.at(4, 1);
    t.key(vkdelete);
    EXPECT_EQ(t.text(), "af");
    t.send(evchar, ctrlz);
    EXPECT_EQ(t.text(), "abcdef");
    EXPECT_EQ(t.e.cursor, 4);  // as the user left them
    EXPECT_EQ(t.e.anchor, 1);
    EXPECT_TRUE(t.e.selecting);
}

// A new edit drops the redo steps.
TEST(history, anEditAfterUndoDropsRedo) {
    editorprogram t;
    t.type("ab");
    t.key(vkenter);
    t.send(evchar, ctrlz);
    t.type("c");
    t.send(evchar, ctrly);
    EXPECT_EQ(t.status(), "没有可重做的操作");
    EXPECT_EQ(t.text(), "abc");
    t.send(evchar, ctrlz);
    EXPECT_EQ(t.text(), "ab");  // typing after an undo starts a step of its own
    t.send(evchar, ctrlz);
    EXPECT_EQ(t.text(), "");
}

// The unsaved state follows undo; a load starts a new history; a cleared
// file comes back with its name.
TEST(history, theSavedStateFollowsUndoAndLoadStartsAfresh) {
    tempdir dir;
    {
        std::ofstream f(dir / "a.txt", std::ios::binary);
        f << "abc";
    }
    editorprogram t;
    t.p.plat.answers.push_back({answer::path, dir / "a.txt"});
    t.button(0);
    t.send(evchar, ctrlz);
    EXPECT_EQ(t.status(), "没有可撤销的操作");  // the load itself is no step
    t.at(3);
    t.type("d");
    EXPECT_TRUE(t.e.changed());
    t.send(evchar, ctrlz);
    EXPECT_EQ(t.text(), "abc");
    EXPECT_FALSE(t.e.changed());
    t.send(evchar, ctrly);
    t.send(evchar, ctrls);  // Ctrl+S saves
    EXPECT_FALSE(t.e.changed());
    t.send(evchar, ctrlz);
    EXPECT_TRUE(t.e.changed());
    t.send(evchar, ctrly);
    EXPECT_FALSE(t.e.changed());
    // "清空" and its undo: the file comes back, unchanged.
    t.button(3);
    EXPECT_EQ(t.text(), "");
    EXPECT_STREQ(t.e.filename.get(), "");
    t.send(evchar, ctrlz);
    EXPECT_EQ(t.text(), "abcd");
    EXPECT_EQ(std::string(t.e.filename.get()), dir / "a.txt");
    EXPECT_FALSE(t.e.changed());
}

// Across the buffer's limit: a paste cut short and a refused character
// undo to exactly the text before.
TEST(history, undoAcrossTheTextCapacity) {
    editorprogram t(4000, 383);
    const int32_t capacity = 100000;
    t.e.text.setcapacity(capacity);
    std::string full(capacity - 3, '1');
    t.put(full);
    t.at(0);
    t.p.plat.clipboard = "中中";
    t.p.plat.cliphastext = true;
    t.button(5);
    EXPECT_EQ(t.e.length(), capacity - 1);
    t.type("ab");  // a fits, b does not
    EXPECT_EQ(t.e.length(), capacity);
    t.send(evchar, ctrlz);
    EXPECT_EQ(t.e.length(), capacity - 1);
    t.send(evchar, ctrlz);
    EXPECT_EQ(t.text(), full);
    t.send(evchar, ctrly);
    t.send(evchar, ctrly);
    EXPECT_EQ(t.text(), g("中") + "a" + full);
}

// At most maxundosteps steps and maxundobytes bytes are kept.
TEST(history, memoryIsBounded) {
    editorprogram t(4000, 383);
    for (int i = 0; i < 150; i++) {
        t.type("a");
        t.key(vkenter);
    }
    EXPECT_EQ(t.e.undo.undos.size(), maxundosteps);
    int undone = 0;
    while (t.e.undoedit()) undone++;
    EXPECT_EQ(undone, int(maxundosteps));
    EXPECT_EQ(t.e.length(), 150 * 3 - 100 * 2 + 50);  // the oldest steps stay done
    // Big steps: the bytes bound.
    t.put("");
    const int32_t half = 500000;
    t.p.plat.clipboard = std::string(half, 'x');
    t.p.plat.cliphastext = true;
    for (int i = 0; i < 30; i++) {
        t.send(evchar, ctrla);
        t.button(5);
    }
    EXPECT_LE(t.e.undo.bytes, maxundobytes);
    EXPECT_LT(t.e.undo.undos.size(), 30u);
    EXPECT_EQ(t.e.length(), half);
}

// Replacing many ranges (a replace-all) is one undo step, and the display
// lines follow every range.
TEST(history, replacedRangesUndoAsOneStep) {
    editorprogram t;
    const std::string zhong = g("中"), start = "ab" + zhong + "cd\r\n" + zhong + zhong + "e";
    t.put(start);
    std::vector<std::pair<int32_t, int32_t>> found;
    for (size_t p = start.find(zhong); p != std::string::npos; p = start.find(zhong, p + 2))
        found.push_back({int32_t(p), int32_t(p + 2)});
    ASSERT_EQ(found.size(), 3u);
    ASSERT_TRUE(t.e.replaceranges(found, "xyz"));
    EXPECT_EQ(t.text(), "abxyzcd\r\nxyzxyze");
    EXPECT_EQ(t.e.cursor, 2);  // at the first one
    editorprogram fresh;
    fresh.put(t.text());
    EXPECT_EQ(t.lines(), fresh.lines());
    t.send(evchar, ctrlz);
    EXPECT_EQ(t.text(), start);
    fresh.put(start);
    EXPECT_EQ(t.lines(), fresh.lines());
    t.send(evchar, ctrly);
    EXPECT_EQ(t.text(), "abxyzcd\r\nxyzxyze");
    t.e.text.setcapacity(t.e.length() + 2);
    EXPECT_FALSE(t.e.replaceranges({{0, 1}, {2, 3}}, "123"));  // four more bytes: no room
    EXPECT_EQ(t.text(), "abxyzcd\r\nxyzxyze");
}
