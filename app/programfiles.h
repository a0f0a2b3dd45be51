// The files a program keeps, chosen by whoever builds it: the desktop
// program keeps them in the user's folders (desktopfiles), a test in its own
// temporary folder, a tool wherever its job wants them. The default keeps
// nothing but the stroke dump, in the working folder.
#pragma once

#include <string>

#include "fly/layout.h"

struct programfiles {
    // The Pinyin input method's learnt words (ime/phraselearning.h); empty:
    // learnt for the session only.
    std::string learning;
    // The stroke dump that "飞字" writes and "显示" reads (fly/layout.h);
    // empty: none is written.
    std::string strokedump = strokedumpname;
    // The program's private state folder: the save journal lives in its
    // "saves" folder (editor/files.h), the recovery files in "recovery"
    // (editor/recovery.h). Empty: none, saves that could only be made in
    // place are refused, and no recovery file is kept.
    std::string state;
};

// The desktop program's files: $XDG_DATA_HOME/quillarc/pinyin-learned.txt
// (by default ~/.local/share/...), $XDG_STATE_HOME/quillarc/temp.txt and
// $XDG_STATE_HOME/quillarc (by default ~/.local/state/...). A variable that
// is unset or not an absolute path falls back to the default under $HOME;
// without an absolute $HOME each is empty but the dump, which then is not
// written.
programfiles desktopfiles();

// The save journal's folder within the state folder ("" without one).
std::string savejournalfolder(const programfiles& files);
// The recovery files' folder within the state folder ("" without one:
// none is kept).
std::string recoveryfolder(const programfiles& files);
