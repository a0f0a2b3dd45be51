/*
 * Works out the program's file paths from the XDG variables and $HOME; it creates nothing on disk.
 * An empty string means "no place" and is passed on through each step, so that a missing state
 * folder does not turn into a path such as "/saves" at the root.
 */
#include "app/programfiles.h"

#include <cstdlib>

namespace {

constexpr const char* programfolder = "quillarc";
constexpr const char* learningname = "pinyin-learned.txt";
constexpr const char* journalname = "saves";
constexpr const char* recoveryname = "recovery";

// $variable, or $HOME/fallback, each only when absolute; with "/quillarc".
std::string xdgfolder(const char* variable, const char* fallback) {
    const char* v = getenv(variable);
    if (v && v[0] == '/') return std::string(v) + "/" + programfolder;
    // With XDG_STATE_HOME unset and HOME=/home/u, the state folder becomes
    // /home/u/.local/state/quillarc.
    const char* home = getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/" + fallback + "/" + programfolder;
    return {};
}

}  // namespace

programfiles desktopfiles() {
    programfiles f;
    std::string data = xdgfolder("XDG_DATA_HOME", ".local/share");
    f.state = xdgfolder("XDG_STATE_HOME", ".local/state");
    f.learning = data.empty() ? "" : data + "/" + learningname;
    f.strokedump = f.state.empty() ? "" : f.state + "/" + strokedumpname;
    return f;
}

std::string savejournalfolder(const programfiles& files) {
    return files.state.empty() ? "" : files.state + "/" + journalname;
}

std::string recoveryfolder(const programfiles& files) {
    return files.state.empty() ? "" : files.state + "/" + recoveryname;
}
