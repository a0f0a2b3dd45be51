/*
 * Carries the user's choices between a GLib key file, a plain usersettings record and the running
 * dialog. readsettings lays the file's acceptable values over a record, and applysettings puts the
 * record into the window, the editor and the input method. On the way back, capturesettings copies
 * live values into a record and writesettings stores it. Reader and writer must agree on group
 * names, key names and units, or a saved value is not found or is misread at the next start.
 */
#include "app/usersettings.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/quillarcdlg.h"
#include "editor/editview.h"
#include "editor/files.h"
#include "font/gbk.h"
#include "font/settings.h"
#include "ime/pyinput.h"
#include "views/statusline.h"

namespace {

// These names are part of the file format: renaming one makes the values already saved under it
// unreadable.
constexpr const char* editorgroup = "editor";
constexpr const char* inputgroup = "input";
constexpr const char* windowgroup = "window";
constexpr const char* exportgroup = "export";
constexpr const char* writinggroup = "writing";

// Bounds a read value must keep, else its default stands.
constexpr int32_t smallestcharsize = 8, largestcharsize = 1000;
constexpr double largeststroke = 500.0;
constexpr int32_t largestwindow = 100000;

// Frees the key file on each way out of a function, the early returns included.
struct keyfilefree {
    void operator()(GKeyFile* k) const { g_key_file_free(k); }
};
using keyfile = std::unique_ptr<GKeyFile, keyfilefree>;

// The value of a key through the key file's getter, false when the key is
// missing or its value is not of the kind.
template <class T, class getter>
bool readvalue(GKeyFile* k, const char* group, const char* key, getter get, T& r) {
    // GLib sets e when the lookup or the conversion fails. Success is judged by e alone, since a
    // returned 0 or FALSE may be the stored value.
    GError* e = nullptr;
    r = get(k, group, key, &e);
    if (!e) return true;
    g_error_free(e);
    return false;
}

// Each reader leaves v as it was when the key is missing or its value is
// not of the kind or out of bounds.
void readint(GKeyFile* k, const char* group, const char* key, int32_t lo, int32_t hi, int32_t& v) {
    gint r = 0;
    // A value out of bounds is dropped, not clamped: character-size=2000 leaves v as it was and
    // does not give 1000.
    if (readvalue(k, group, key, g_key_file_get_integer, r) && r >= lo && r <= hi) v = r;
}

void readdouble(GKeyFile* k, const char* group, const char* key, double lo, double hi, double& v) {
    gdouble r = 0;
    if (readvalue(k, group, key, g_key_file_get_double, r) && std::isfinite(r) && r >= lo &&
        r <= hi)
        v = r;
}

// Seconds in the file, lo .. hi milliseconds in v.
void readseconds(GKeyFile* k, const char* group, const char* key, int32_t lo, int32_t hi,
                 int32_t& v) {
    // Stays -1 when readdouble accepts nothing, and v is then left alone.
    double seconds = -1;
    readdouble(k, group, key, lo / 1000.0, hi / 1000.0, seconds);
    // Rounded because the product can fall just short of a whole number: 1.005 * 1000.0 gives
    // 1004.999..., which a plain cast would cut to 1004.
    if (seconds >= 0) v = int32_t(std::lround(seconds * 1000.0));
}

void readbool(GKeyFile* k, const char* group, const char* key, bool& v) {
    // gboolean is an int, so the getter cannot fill the bool directly.
    gboolean r = FALSE;
    if (readvalue(k, group, key, g_key_file_get_boolean, r)) v = r != FALSE;
}

void readstring(GKeyFile* k, const char* group, const char* key, std::string& v) {
    // The getter returns a new string, which must be freed, or null when there is none to read. A
    // key present with an empty value still replaces v.
    if (gchar* r = g_key_file_get_string(k, group, key, nullptr)) {
        v = r;
        g_free(r);
    }
}

}  // namespace

std::string usersettingsfile() {
    const char* config = getenv("XDG_CONFIG_HOME");
    std::string base;
    // A relative path counts as unset. With HOME=/home/u the result is then
    // /home/u/.config/quillarc/settings.ini.
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = getenv("HOME");
        base = std::string(home ? home : "") + "/.config";
    }
    return base + "/quillarc/settings.ini";
}

// Whatever s holds on entry stands for every setting the file lacks or gives wrongly, so the
// caller passes in the defaults. When the result is missing or damaged, s is unchanged.
settingsread readsettings(const std::string& path, usersettings& s) {
    keyfile k(g_key_file_new());
    GError* e = nullptr;
    if (!g_key_file_load_from_file(k.get(), path.c_str(), G_KEY_FILE_NONE, &e)) {
        // No file at all is the normal first start. Any other failure, in reading or in parsing,
        // counts as damage. The domain is compared as well because error codes are unique only
        // within one, and both are read before the error is freed.
        bool missing = e->domain == G_FILE_ERROR && e->code == G_FILE_ERROR_NOENT;
        g_error_free(e);
        if (missing) return settingsread::missing;
        // Kept aside, so that the next save does not destroy what the user
        // may want to mend.
        g_rename(path.c_str(), (path + ".bad").c_str());
        return settingsread::damaged;
    }
    GKeyFile* f = k.get();
    readint(f, editorgroup, "stroke-style", 0, brushstyle, s.fontnumber);
    // The step is the place in the controller's cycle, while character-size is the size in use;
    // they are stored apart and not checked against each other. The stroke width below is kept the
    // same way.
    readint(f, editorgroup, "size-step", 0, 3, s.sizestep);
    readint(f, editorgroup, "character-size", smallestcharsize, largestcharsize, s.charsize);
    readint(f, editorgroup, "width-step", 0, 3, s.widthstep);
    readdouble(f, editorgroup, "stroke-width", 0.0, largeststroke, s.strokewidth);
    // Begins as the present name, so a missing key changes nothing. The name is taken only if
    // formbyname knows it; the form it fills in is thrown away.
    std::string encoding = s.encoding;
    readstring(f, editorgroup, "new-text-encoding", encoding);
    fileform known;
    if (formbyname(encoding, known)) s.encoding = encoding;
    std::string breaks = s.crlf ? "CRLF" : "LF";
    readstring(f, editorgroup, "new-text-line-breaks", breaks);
    if (breaks == "CRLF" || breaks == "LF") s.crlf = breaks == "CRLF";
    readstring(f, editorgroup, "last-folder", s.lastfolder);
    readbool(f, editorgroup, "glyphless-boxes", s.glyphlessboxes);
    // An empty or unknown name matches none of the tests below, and the mode in s stands.
    std::string mode;
    readstring(f, inputgroup, "mode", mode);
    if (mode == "english") s.inputmode = modeenglish;
    if (mode == "pinyin") s.inputmode = modepinyin;
    if (mode == "wubi") s.inputmode = modewubi;
    if (mode == "system") s.inputmode = modesystem;
    readbool(f, inputgroup, "full-width", s.fullwidth);
    readbool(f, inputgroup, "chinese-punctuation", s.chinesepunctuation);
    readbool(f, inputgroup, "wide-sentence", s.widesentence);
    readint(f, windowgroup, "width", 1, largestwindow, s.width);
    readint(f, windowgroup, "height", 1, largestwindow, s.height);
    readbool(f, windowgroup, "maximised", s.maximised);
    readbool(f, windowgroup, "show-events", s.showevents);
    readseconds(f, writinggroup, "stroke-time", minwritestrokems, maxwritestrokems,
                s.writestrokems);
    readseconds(f, writinggroup, "character-pause", 0, maxwritepausems, s.writepausems);
    gsize n = 0;
    // This group has no fixed keys: each one found goes into the map under its own name, as text.
    // The call gives null when the file has no such group.
    if (gchar** keys = g_key_file_get_keys(f, exportgroup, &n, nullptr)) {
        for (gsize i = 0; i < n; i++) readstring(f, exportgroup, keys[i], s.exportchoices[keys[i]]);
        g_strfreev(keys);
    }
    return settingsread::read;
}

// Builds the file afresh from s, so comments and unknown keys in an existing file do not survive a
// save.
bool writesettings(const std::string& path, const usersettings& s) {
    keyfile k(g_key_file_new());
    GKeyFile* f = k.get();
    g_key_file_set_integer(f, editorgroup, "stroke-style", s.fontnumber);
    g_key_file_set_integer(f, editorgroup, "size-step", s.sizestep);
    g_key_file_set_integer(f, editorgroup, "character-size", s.charsize);
    g_key_file_set_integer(f, editorgroup, "width-step", s.widthstep);
    g_key_file_set_double(f, editorgroup, "stroke-width", s.strokewidth);
    g_key_file_set_string(f, editorgroup, "new-text-encoding", s.encoding.c_str());
    g_key_file_set_string(f, editorgroup, "new-text-line-breaks", s.crlf ? "CRLF" : "LF");
    g_key_file_set_string(f, editorgroup, "last-folder", s.lastfolder.c_str());
    g_key_file_set_boolean(f, editorgroup, "glyphless-boxes", s.glyphlessboxes);
    const char* modes[] = {"english", "pinyin", "wubi", "system"};
    // The mode number indexes modes, whose order must therefore follow the mode constants. A
    // number outside 0 .. modesystem is written as pinyin, which keeps the index within the array.
    int32_t m = s.inputmode >= 0 && s.inputmode <= modesystem ? s.inputmode : modepinyin;
    g_key_file_set_string(f, inputgroup, "mode", modes[m]);
    g_key_file_set_boolean(f, inputgroup, "full-width", s.fullwidth);
    g_key_file_set_boolean(f, inputgroup, "chinese-punctuation", s.chinesepunctuation);
    g_key_file_set_boolean(f, inputgroup, "wide-sentence", s.widesentence);
    g_key_file_set_integer(f, windowgroup, "width", s.width);
    g_key_file_set_integer(f, windowgroup, "height", s.height);
    g_key_file_set_boolean(f, windowgroup, "maximised", s.maximised);
    g_key_file_set_boolean(f, windowgroup, "show-events", s.showevents);
    // Stored in seconds, as readseconds expects: 250 ms becomes 0.25. The divisor must be a
    // double, or the fraction would be lost.
    g_key_file_set_double(f, writinggroup, "stroke-time", s.writestrokems / 1000.0);
    g_key_file_set_double(f, writinggroup, "character-pause", s.writepausems / 1000.0);
    for (const auto& [key, value] : s.exportchoices)
        g_key_file_set_string(f, exportgroup, key.c_str(), value.c_str());
    gchar* folder = g_path_get_dirname(path.c_str());
    // The folder may not exist before the first save; one made here is open to the user alone. If
    // it cannot be made, the save below fails and returns false.
    g_mkdir_with_parents(folder, 0700);
    g_free(folder);
    // g_key_file_save_to_file writes a temporary file and renames it.
    return g_key_file_save_to_file(f, path.c_str(), nullptr) != FALSE;
}

// The editor and the input method exist only after oninitdialog; before it just the window's
// values are set. The lock is held throughout, so that no paint shows the settings half applied.
void applysettings(const usersettings& s, CquillarcDlg& d) {
    amybitmapwin& w = d.window;
    holdcanvas hold(w.lock);
    w.set.fontnumber = s.fontnumber;
    w.sizestep = s.sizestep;
    w.set.charsize = s.charsize;
    w.widthstep = s.widthstep;
    w.set.strokewidth = s.strokewidth;
    w.set.glyphlessboxes = s.glyphlessboxes;
    w.showevents = s.showevents;
    w.set.writestrokems = s.writestrokems;
    w.set.writepausems = s.writepausems;
    if (editview* e = d.editor) {
        // A record that did not come through readsettings may name an unknown encoding; UTF-8 then
        // takes its place.
        if (!formbyname(s.encoding, e->form)) formbyname("UTF-8", e->form);
        e->form.breaks = s.crlf ? linebreakstyle::crlf : linebreakstyle::lf;
        // The character size set above may have changed, so the layout is redone before drawing.
        e->relayout();
        e->draw();
    }
    if (pyinput* p = d.inputmethod()) {
        p->startmode(s.inputmode);
        p->fullwidth = s.fullwidth;
        p->chinesepunctuation = s.chinesepunctuation;
        p->widesentence = s.widesentence;
        p->draw();
    }
}

// The record comes in by value and goes back with the live values laid over it. What is not copied
// here, such as the encoding, the last folder, the window size and the export choices, keeps the
// caller's values; so do the input settings while there is no input method.
usersettings capturesettings(const CquillarcDlg& d, usersettings s) {
    const amybitmapwin& w = d.window;
    s.fontnumber = w.set.fontnumber;
    s.sizestep = w.sizestep;
    s.charsize = w.set.charsize;
    s.widthstep = w.widthstep;
    s.strokewidth = w.set.strokewidth;
    s.glyphlessboxes = w.set.glyphlessboxes;
    s.writestrokems = w.set.writestrokems;
    s.writepausems = w.set.writepausems;
    if (const pyinput* p = d.inputmethod()) {
        s.inputmode = p->mode;
        s.fullwidth = p->fullwidth;
        s.chinesepunctuation = p->chinesepunctuation;
        s.widesentence = p->widesentence;
    }
    return s;
}

// The file name in the text must match the ".bad" name that readsettings gives the damaged file.
std::string damagedsettingsmessage() {
    return gbkmessage("设置文件已损坏，另存为settings.ini.bad，用默认设置");
}
