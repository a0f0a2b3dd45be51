/*
 * Turns a pressed key into a command by way of one table. A caller finds the row with findshortcut
 * and hands it to runshortcut, which either sends the row's event to the window's controller or
 * returns the desktop command for the caller to carry out.
 */
#include "app/shortcuts.h"

#include <cstring>

#include "app/keyboard.h"
#include "app/mybitmapwin.h"
#include "views/keys.h"

// Ctrl+A, C, V, X, Y and Z are the editor's own (their control bytes,
// views/keys.h).
const shortcut shortcuts[] = {
    {"O", true, false, evopen, deskcommand::none, "<Primary>o", "读入文件"},
    {"S", true, false, evsave, deskcommand::none, "<Primary>s", "保存"},
    {"S", true, true, evsaveas, deskcommand::none, "<Primary><Shift>s", "另存"},
    {"N", true, false, evclear, deskcommand::none, "<Primary>n", "清空"},
    {"W", true, false, evclear, deskcommand::none, "<Primary>w", "清空"},
    {"F4", false, false, evwrite, deskcommand::none, "F4", "写字：按笔顺写光标所在的行"},
    {"F5", false, false, evfly, deskcommand::none, "F5", "飞字：飞光标所在的行"},
    {"F6", false, false, evreplay, deskcommand::none, "F6", "显示：重画上次飞行的笔划"},
    {"F7", false, false, evfont, deskcommand::none, "F7", "字体：下一种笔划样式"},
    {"F8", false, false, evsize, deskcommand::none, "F8", "大小：下一种字号"},
    {"F9", false, false, evwidth, deskcommand::none, "F9", "粗细：下一种笔划粗细"},
    {"E", true, false, 0, deskcommand::exportdialog, "<Primary>e", "导出动画"},
    {"Q", true, false, 0, deskcommand::quit, "<Primary>q", "退出"},
    {"F10", false, false, 0, deskcommand::menu, "F10", "打开菜单"},
    {"F1", false, false, 0, deskcommand::shortcuts, "F1", "键盘快捷键"},
    {"Slash", true, true, 0, deskcommand::shortcuts, "<Primary>question", "键盘快捷键"},
    {"F1", false, true, 0, deskcommand::about, "<Shift>F1", "关于 quillarc"},
    {"Tab", true, false, 0, deskcommand::nextfocus, "<Primary>Tab", "焦点移到下一个控件"},
    {"F", true, false, evfind, deskcommand::none, "<Primary>f", "查找"},
    {"H", true, false, evreplace, deskcommand::none, "<Primary>h", "替换"},
    {"L", true, false, evgotoline, deskcommand::none, "<Primary>l", "转到行"},
    {"G", true, false, evgotoline, deskcommand::none, "<Primary>g", "转到行"},
    {"F3", false, false, evfindnext, deskcommand::none, "F3", "查找下一处"},
    {"F3", false, true, evfindprevious, deskcommand::none, "<Shift>F3", "查找上一处"},
    {"C", false, false, evmatchcase, deskcommand::none, "<Alt>c", "查找时区分大小写或不分", true},
};
// sizeof needs the complete array, and the header declares it without a size, so the count is
// taken here.
const size_t shortcutcount = sizeof shortcuts / sizeof shortcuts[0];

// The modifiers must match exactly: Ctrl+Shift+S finds 另存 and not 保存, and Alt+F3 finds nothing.
// The first matching row wins, so a second row with the same key and modifiers would not be
// reached.
const shortcut* findshortcut(const keydef* key, bool ctrl, bool shift, bool alt) {
    if (!key) return nullptr;
    for (const shortcut& s : shortcuts)
        if (s.ctrl == ctrl && s.shift == shift && s.alt == alt && strcmp(s.key, key->name) == 0)
            return &s;
    return nullptr;
}

deskcommand runshortcut(amybitmapwin& win, const shortcut& s) {
    // A command of 0 marks a row for the desktop, so no program event numbered 0 can be put in the
    // table.
    if (!s.command) return s.desk;
    // The window's own input methods hold this lock around onevent too; it keeps the command from
    // running in the middle of a paint or a resize.
    holdcanvas hold(win.lock);
    win.onevent(s.command, 0, 0, 0, 0, 0);
    return deskcommand::none;
}
