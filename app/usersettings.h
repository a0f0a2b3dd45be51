// The settings the desktop program remembers between runs, in
// $XDG_CONFIG_HOME/quillarc/settings.ini (a GLib key file; README lists the
// keys). The desktop program reads the file at start, hands the values to
// the program record (applysettings) and writes what the record holds back
// (capturesettings) whenever it changed and at exit. The core never reads
// the file: a program record built without it, as the player's is, starts
// in its own start-up state.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/controller.h"
#include "font/settings.h"

struct CquillarcDlg;

struct usersettings {
    // [editor]
    int32_t fontnumber = 1;               // stroke style 0 .. brushstyle
    int32_t sizestep = 3;                 // place in the size cycle of "大小" (400, 200, 100, 50)
    int32_t charsize = firstruncharsize;  // pixels, any in the bounds the file allows
    int32_t widthstep = 0;                // place in the cycle of "粗细"
    double strokewidth = charsize * firststrokefactor;  // pixels
    std::string encoding = "UTF-8";  // a new text's form: UTF-8, GBK, GB18030, UTF-16
    bool crlf = false;               // and its line breaks: LF, or CR LF
    std::string lastfolder;          // where the file dialogs open, empty for none
    bool glyphlessboxes = true;  // characters without a glyph as boxes (settings::glyphlessboxes)
    // [input]
    int32_t inputmode = 1;  // 0 English, 1 Pinyin, 2 Wubi, 3 the desktop's
    bool fullwidth = false;
    bool chinesepunctuation = true;
    bool widesentence = true;  // a long sentence candidate in wider cells (pyinput::widesentence)
    // [window]
    int32_t width = 1200;  // the un-maximised size
    int32_t height = 800;
    bool maximised = true;
    bool showevents = false;  // the last event on the status line's right half
    // [writing]: the pace of 写字, milliseconds (seconds in the file)
    int32_t writestrokems = defaultwritestrokems;
    int32_t writepausems = defaultwritepausems;
    // [export]: the export dialog's choices (app/exportchoices.h), key by key.
    std::map<std::string, std::string> exportchoices;

    bool operator==(const usersettings&) const = default;
};

// $XDG_CONFIG_HOME/quillarc/settings.ini ($HOME/.config when unset).
std::string usersettingsfile();

enum class settingsread {
    read,     // the file's values (keys it lacks keep their defaults)
    missing,  // no file: the defaults
    damaged,  // not a key file: the defaults; the file was moved to PATH.bad
};
// Reads the file at path into s, which holds the defaults before. Values
// out of range keep their defaults.
settingsread readsettings(const std::string& path, usersettings& s);
// Writes s to path (its folder made if need be) under a temporary name,
// renamed over the old file once complete. False when it could not.
bool writesettings(const std::string& path, const usersettings& s);

// The settings into the program record: the drawing settings and the
// controller's cycles, the new text's form and the input method's mode and
// switches (the input method exists only after start-up, so call it after
// oninitdialog, before the first paint). Redraws what changed.
void applysettings(const usersettings& s, CquillarcDlg& d);
// The record's present state over s (the window's size, the last folder,
// show-events and the export choices stay as s has them).
usersettings capturesettings(const CquillarcDlg& d, usersettings s);

// The status message for a damaged file (GBK).
std::string damagedsettingsmessage();
